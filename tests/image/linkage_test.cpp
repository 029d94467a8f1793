// What nyvel.exe imports and exports: the loader refuses to start it when an
// imported DLL or function is missing, so the tables must name exactly what
// the real platform DLLs provide.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "tests/image/pe_file.h"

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

// Written out here rather than read from plugins/plugin_libraries.txt, so that
// a wrong row in that table shows up as a wrong import.
const struct {
  const char* library;
  std::vector<std::string> functions;
} kPluginLibraries[] = {
    {"app_links_plugin.dll",
     {"AppLinksPluginCApiRegisterWithRegistrar", "SendAppLink"}},
    {"bonsoir_windows_plugin.dll",
     {"BonsoirWindowsPluginCApiRegisterWithRegistrar"}},
    {"connectivity_plus_plugin.dll",
     {"ConnectivityPlusWindowsPluginRegisterWithRegistrar"}},
    {"desktop_webview_window_plugin.dll",
     {"DesktopWebviewWindowPluginRegisterWithRegistrar"}},
    {"file_selector_windows_plugin.dll",
     {"FileSelectorWindowsRegisterWithRegistrar"}},
    {"flutter_inappwebview_windows_plugin.dll",
     {"FlutterInappwebviewWindowsPluginCApiRegisterWithRegistrar"}},
    {"flutter_secure_storage_windows_plugin.dll",
     {"FlutterSecureStorageWindowsPluginRegisterWithRegistrar"}},
    {"flutter_timezone_plugin.dll",
     {"FlutterTimezonePluginCApiRegisterWithRegistrar"}},
    {"irondash_engine_context_plugin.dll",
     {"IrondashEngineContextPluginCApiRegisterWithRegistrar"}},
    {"local_notifier_plugin.dll", {"LocalNotifierPluginRegisterWithRegistrar"}},
    {"media_kit_libs_windows_audio_plugin.dll",
     {"MediaKitLibsWindowsAudioPluginCApiRegisterWithRegistrar"}},
    {"permission_handler_windows_plugin.dll",
     {"PermissionHandlerWindowsPluginRegisterWithRegistrar"}},
    {"screen_retriever_windows_plugin.dll",
     {"ScreenRetrieverWindowsPluginCApiRegisterWithRegistrar"}},
    {"share_plus_plugin.dll",
     {"SharePlusWindowsPluginCApiRegisterWithRegistrar"}},
    {"speech_to_text_windows_plugin.dll",
     {"SpeechToTextWindowsRegisterWithRegistrar"}},
    {"sqlite3_flutter_libs_plugin.dll",
     {"Sqlite3FlutterLibsPluginRegisterWithRegistrar"}},
    {"super_native_extensions_plugin.dll",
     {"SuperNativeExtensionsPluginCApiRegisterWithRegistrar"}},
    {"system_theme_plugin.dll", {"SystemThemePluginRegisterWithRegistrar"}},
    {"tray_manager_plugin.dll", {"TrayManagerPluginRegisterWithRegistrar"}},
    {"url_launcher_windows_plugin.dll",
     {"UrlLauncherWindowsRegisterWithRegistrar"}},
    {"window_manager_plugin.dll", {"WindowManagerPluginRegisterWithRegistrar"}},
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

TEST_F(ImageLinkage, ImportsEachPluginLibraryWithItsOwnFunctions) {
  ASSERT_EQ(std::size(kPluginLibraries), 21u);
  for (const auto& plugin : kPluginLibraries) {
    SCOPED_TRACE(plugin.library);
    ASSERT_EQ(imports_.count(plugin.library), 1u) << "not imported";
    EXPECT_THAT(imports_[plugin.library],
                UnorderedElementsAreArray(plugin.functions));
  }
}

TEST_F(ImageLinkage, EveryOtherImportIsASystemDll) {
  std::set<std::string> platform = {"flutter_windows.dll"};
  for (const auto& plugin : kPluginLibraries) platform.insert(plugin.library);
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

// A delay-loaded DLL would be missing at its first call instead of at start.
// MSVC's linker records delay loads here; GNU ld leaves this entry empty for
// dlltool's delay libraries, but their DLLs then drop out of the import table,
// which the tests above check.
TEST_F(ImageLinkage, HasNoDelayLoadImports) {
  const IMAGE_DATA_DIRECTORY& delay =
      pe_.Directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT);
  EXPECT_EQ(delay.VirtualAddress, 0u);
  EXPECT_EQ(delay.Size, 0u);
}

TEST_F(ImageLinkage, ExportsExactlyTheFourFirebaseRegistrationFunctions) {
  uint32_t function_count = 0;
  auto exports = pe_.Exports(&function_count);
  ASSERT_TRUE(exports) << "malformed export table";
  EXPECT_EQ(function_count, 4u) << "exports without a name count too";

  std::vector<std::string> names;
  std::string core;
  for (const Export& entry : *exports) {
    names.push_back(entry.name);
    if (entry.name.find("FirebaseCore") != std::string::npos) core = entry.name;
    // A forwarder or a data export would not be a function to call.
    const IMAGE_SECTION_HEADER* section = pe_.SectionOf(entry.rva);
    ASSERT_TRUE(section) << entry.name;
    EXPECT_TRUE(section->Characteristics & IMAGE_SCN_MEM_EXECUTE)
        << entry.name << " does not lead to code";
  }
  ASSERT_EQ(names.size(), 4u);
  EXPECT_THAT(names, ::testing::IsSupersetOf(
                         {"CloudFirestorePluginCApiRegisterWithRegistrar",
                          "FirebaseAuthPluginCApiRegisterWithRegistrar",
                          "FirebaseStoragePluginCApiRegisterWithRegistrar"}));
  // The core plugin's function has C++ linkage: its name carries its
  // parameter's type after the plain name.
  const std::string plain = "FirebaseCorePluginCApiRegisterWithRegistrar";
  const size_t at = core.find(plain);
  ASSERT_NE(at, std::string::npos) << "no export for the core plugin";
  EXPECT_NE(core, plain);
  EXPECT_THAT(core.substr(at + plain.size()),
              HasSubstr("FlutterDesktopPluginRegistrar"));
}

}  // namespace
