// What nyvel.exe imports and exports: the loader refuses to start it when an
// imported DLL or function is missing, so the tables must name exactly what
// the real platform DLLs provide.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "tests/image/pe_file.h"
#include "tests/support/expected_plugins.h"

namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;

// The engine functions the host calls. FlutterDesktopEngineDestroy is left
// out on purpose: the view controller owns the engine and ends it.
const char* const kEngineFunctions[] = {
    "FlutterDesktopEngineCreate",
    "FlutterDesktopEngineGetMessenger",
    "FlutterDesktopEngineGetPluginRegistrar",
    "FlutterDesktopEngineReloadSystemFonts",
    "FlutterDesktopGetDpiForMonitor",
    "FlutterDesktopResyncOutputStreams",
    "FlutterDesktopViewControllerCreate",
    "FlutterDesktopViewControllerDestroy",
    "FlutterDesktopViewControllerGetView",
    "FlutterDesktopViewControllerHandleTopLevelWindowProc",
    "FlutterDesktopViewGetHWND",
};

// DLLs that every Windows installation has. Anything else beside the platform
// DLLs would have to ship in the release bundle.
const std::set<std::string> kSystemDlls = {
    "kernel32.dll", "user32.dll", "gdi32.dll",
    "shell32.dll",  "ole32.dll",  "msvcrt.dll",
};

class ImageLinkage : public ::testing::Test {
 protected:
  void SetUp() override {
    auto error = pe_.Load(NyvelExePath());
    ASSERT_FALSE(error) << *error;
    auto imports = pe_.Imports();
    ASSERT_TRUE(imports) << "malformed import table";
    imports_ = std::move(*imports);
  }
  PeFile pe_;
  ImportTable imports_;
};

TEST_F(ImageLinkage, ImportsExactlyTheEngineFunctionsTheHostCalls) {
  ASSERT_EQ(imports_.count("flutter_windows.dll"), 1u);
  EXPECT_THAT(imports_["flutter_windows.dll"],
              UnorderedElementsAreArray(kEngineFunctions));
}

// The registration function of each plugin with a library of its own, from
// that library and nothing else from it but the app-links library's
// SendAppLink.
TEST_F(ImageLinkage, ImportsEachPluginLibraryWithItsOwnFunctions) {
  for (const ExpectedPlugin& plugin : kExpectedPlugins) {
    if (!plugin.library) continue;
    SCOPED_TRACE(plugin.library);
    std::vector<std::string> functions = {plugin.registration_function};
    if (std::string(plugin.library) == kAppLinksLibrary) {
      functions.push_back(kSendAppLink);
    }
    ASSERT_EQ(imports_.count(plugin.library), 1u) << "not imported";
    EXPECT_THAT(imports_[plugin.library],
                UnorderedElementsAreArray(functions));
  }
}

TEST_F(ImageLinkage, EveryOtherImportIsASystemDll) {
  std::set<std::string> platform = {"flutter_windows.dll"};
  for (const ExpectedPlugin& plugin : kExpectedPlugins) {
    if (plugin.library) platform.insert(plugin.library);
  }
  for (const auto& [dll, functions] : imports_) {
    if (platform.count(dll)) continue;
    EXPECT_TRUE(kSystemDlls.count(dll)) << dll << " is not a system DLL";
  }
  // The MinGW runtime is linked in; a release bundle does not carry its DLLs.
  for (const char* runtime :
       {"libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll"}) {
    EXPECT_EQ(imports_.count(runtime), 0u) << runtime;
  }
}

// A DLL that is delay-loaded, or loaded by name at run time, would be missing
// at its first call instead of at start. Either way the executable would carry
// the DLL's name a second time, beside the import table (a delay-load
// descriptor's name, or the text handed to LoadLibrary). So each platform
// DLL's name may stand in the file just once, as narrow text: in its import
// descriptor. (GNU ld never fills the delay-import directory, so that
// directory alone could not tell.)
TEST_F(ImageLinkage, NamesEachPlatformDllOnlyInItsImport) {
  auto bytes = ReadWholeFile(NyvelExePath());
  ASSERT_TRUE(bytes);
  std::string lower(bytes->begin(), bytes->end());
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return static_cast<char>(std::tolower(c)); });
  // Counts |text| in the file as ASCII, or as UTF-16 when |wide|.
  auto occurrences = [&](const std::string& text, bool wide) {
    std::string pattern;
    for (char c : text) {
      pattern += c;
      if (wide) pattern += '\0';
    }
    size_t count = 0;
    for (size_t at = lower.find(pattern); at != std::string::npos;
         at = lower.find(pattern, at + 1)) {
      ++count;
    }
    return count;
  };

  std::vector<std::string> dlls = {"flutter_windows.dll"};
  for (const ExpectedPlugin& plugin : kExpectedPlugins) {
    if (plugin.library) dlls.push_back(plugin.library);
  }
  for (const std::string& dll : dlls) {
    SCOPED_TRACE(dll);
    ASSERT_EQ(imports_.count(dll), 1u) << "not imported";
    EXPECT_EQ(occurrences(dll, /*wide=*/false), 1u);
    EXPECT_EQ(occurrences(dll, /*wide=*/true), 0u);
  }
}

// The plugins without a library of their own are entered through the
// executable: their functions are its exports, and nothing else is.
TEST_F(ImageLinkage, ExportsExactlyTheFirebaseRegistrationFunctions) {
  uint32_t function_count = 0;
  auto exports = pe_.Exports(&function_count);
  ASSERT_TRUE(exports) << "malformed export table";

  std::vector<std::string> names;
  for (const Export& entry : *exports) {
    names.push_back(entry.name);
    // A forwarder or a data export would not be a function to call.
    const IMAGE_SECTION_HEADER* section = pe_.SectionOf(entry.rva);
    ASSERT_TRUE(section) << entry.name;
    EXPECT_TRUE(section->Characteristics & IMAGE_SCN_MEM_EXECUTE)
        << entry.name << " does not lead to code";
  }
  std::vector<std::string> plain;
  for (const ExpectedPlugin& plugin : kExpectedPlugins) {
    if (!plugin.library) plain.push_back(plugin.registration_function);
  }
  EXPECT_EQ(function_count, plain.size()) << "exports without a name count too";
  ASSERT_EQ(names.size(), plain.size());

  // The core plugin's function has C++ linkage: its name carries its
  // parameter's type after the plain name. The others have C linkage.
  const std::string core = "FirebaseCorePluginCApiRegisterWithRegistrar";
  for (const std::string& function : plain) {
    SCOPED_TRACE(function);
    if (function != core) {
      EXPECT_THAT(names, ::testing::Contains(function));
      continue;
    }
    auto decorated = std::find_if(names.begin(), names.end(), [&](auto& name) {
      return name.find(core) != std::string::npos;
    });
    ASSERT_NE(decorated, names.end()) << "no export for the core plugin";
    EXPECT_NE(*decorated, core);
    EXPECT_THAT(decorated->substr(decorated->find(core) + core.size()),
                HasSubstr("FlutterDesktopPluginRegistrar"));
  }
}

}  // namespace
