// RegisterAllPlugins against a registry of the test's own, with the stand-in
// plugin libraries recording their registrations in the same journal.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "engine/flutter_client.h"
#include "host/plugin_registrant.h"
#include "stand_ins/engine/stand_in_control.h"
#include "tests/support/journal.h"

namespace {

struct Plugin {
  const char* registrar_name;
  // Null for the Firebase plugins, which live in the executable and record
  // nothing.
  const char* library;
  const char* function;
};

// In the order the engine must see them: ascending bytes of the names.
const Plugin kPlugins[] = {
    {"AppLinksPluginCApi", "app_links_plugin",
     "AppLinksPluginCApiRegisterWithRegistrar"},
    {"BonsoirWindowsPluginCApi", "bonsoir_windows_plugin",
     "BonsoirWindowsPluginCApiRegisterWithRegistrar"},
    {"CloudFirestorePluginCApi", nullptr,
     "CloudFirestorePluginCApiRegisterWithRegistrar"},
    {"ConnectivityPlusWindowsPlugin", "connectivity_plus_plugin",
     "ConnectivityPlusWindowsPluginRegisterWithRegistrar"},
    {"DesktopWebviewWindowPlugin", "desktop_webview_window_plugin",
     "DesktopWebviewWindowPluginRegisterWithRegistrar"},
    {"FileSelectorWindows", "file_selector_windows_plugin",
     "FileSelectorWindowsRegisterWithRegistrar"},
    {"FirebaseAuthPluginCApi", nullptr,
     "FirebaseAuthPluginCApiRegisterWithRegistrar"},
    {"FirebaseCorePluginCApi", nullptr,
     "FirebaseCorePluginCApiRegisterWithRegistrar"},
    {"FirebaseStoragePluginCApi", nullptr,
     "FirebaseStoragePluginCApiRegisterWithRegistrar"},
    {"FlutterInappwebviewWindowsPluginCApi",
     "flutter_inappwebview_windows_plugin",
     "FlutterInappwebviewWindowsPluginCApiRegisterWithRegistrar"},
    {"FlutterSecureStorageWindowsPlugin",
     "flutter_secure_storage_windows_plugin",
     "FlutterSecureStorageWindowsPluginRegisterWithRegistrar"},
    {"FlutterTimezonePluginCApi", "flutter_timezone_plugin",
     "FlutterTimezonePluginCApiRegisterWithRegistrar"},
    {"IrondashEngineContextPluginCApi", "irondash_engine_context_plugin",
     "IrondashEngineContextPluginCApiRegisterWithRegistrar"},
    {"LocalNotifierPlugin", "local_notifier_plugin",
     "LocalNotifierPluginRegisterWithRegistrar"},
    {"MediaKitLibsWindowsAudioPluginCApi",
     "media_kit_libs_windows_audio_plugin",
     "MediaKitLibsWindowsAudioPluginCApiRegisterWithRegistrar"},
    {"PermissionHandlerWindowsPlugin", "permission_handler_windows_plugin",
     "PermissionHandlerWindowsPluginRegisterWithRegistrar"},
    {"ScreenRetrieverWindowsPluginCApi", "screen_retriever_windows_plugin",
     "ScreenRetrieverWindowsPluginCApiRegisterWithRegistrar"},
    {"SharePlusWindowsPluginCApi", "share_plus_plugin",
     "SharePlusWindowsPluginCApiRegisterWithRegistrar"},
    {"SpeechToTextWindows", "speech_to_text_windows_plugin",
     "SpeechToTextWindowsRegisterWithRegistrar"},
    {"Sqlite3FlutterLibsPlugin", "sqlite3_flutter_libs_plugin",
     "Sqlite3FlutterLibsPluginRegisterWithRegistrar"},
    {"SuperNativeExtensionsPluginCApi", "super_native_extensions_plugin",
     "SuperNativeExtensionsPluginCApiRegisterWithRegistrar"},
    {"SystemThemePlugin", "system_theme_plugin",
     "SystemThemePluginRegisterWithRegistrar"},
    {"TrayManagerPlugin", "tray_manager_plugin",
     "TrayManagerPluginRegisterWithRegistrar"},
    {"UrlLauncherWindows", "url_launcher_windows_plugin",
     "UrlLauncherWindowsRegisterWithRegistrar"},
    {"WindowManagerPlugin", "window_manager_plugin",
     "WindowManagerPluginRegisterWithRegistrar"},
};

// Answers each lookup with a handle of its own (or null) and notes it in the
// stand-in's journal, where the plugins note their registrations.
class RecordingRegistry : public flutter::PluginRegistry {
 public:
  explicit RecordingRegistry(bool answer_null) : answer_null_(answer_null) {}

  FlutterDesktopPluginRegistrarRef LookUpPluginRegistrar(
      const std::string& plugin_name) override {
    names_.push_back(plugin_name);
    const uintptr_t handle =
        answer_null_ ? 0 : 0x5100 + 0x10 * static_cast<uintptr_t>(names_.size());
    char fields[64];
    std::snprintf(fields, sizeof(fields), "index=%zu\thandle=0x%llx",
                  names_.size() - 1, static_cast<unsigned long long>(handle));
    StandInRecord("Lookup", fields);
    return reinterpret_cast<FlutterDesktopPluginRegistrarRef>(handle);
  }

  const std::vector<std::string>& names() const { return names_; }

 private:
  const bool answer_null_;
  std::vector<std::string> names_;
};

class RegisterAllPluginsTest : public testing::Test {
 protected:
  void SetUp() override {
    StandInSetInertPlugin(nullptr);
    StandInJournalClear();
  }
  void TearDown() override { StandInSetInertPlugin(nullptr); }
};

// One journal line, reduced to what the comparison needs.
std::string Describe(const JournalEntry& entry) {
  if (entry.call == "Lookup") {
    return "Lookup " + entry.Get("index") + " -> " + entry.Get("handle");
  }
  if (entry.call == "PluginRegister") {
    return "Register " + entry.Get("library") + " " + entry.Get("function") +
           " with " + entry.Get("registrar");
  }
  return entry.call;
}

// What the journal must read: each lookup, then its plugin's registration
// with the handle that lookup gave, unless the plugin records nothing.
std::vector<std::string> Expected(bool null_handles,
                                  const char* inert_function = nullptr) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < std::size(kPlugins); ++i) {
    char handle[32];
    std::snprintf(handle, sizeof(handle), "0x%llx",
                  null_handles ? 0ull : 0x5100ull + 0x10ull * (i + 1));
    lines.push_back("Lookup " + std::to_string(i) + " -> " + handle);
    const Plugin& plugin = kPlugins[i];
    if (plugin.library && !(inert_function &&
                            std::string(inert_function) == plugin.function)) {
      lines.push_back(std::string("Register ") + plugin.library + " " +
                      plugin.function + " with " + handle);
    }
  }
  return lines;
}

std::vector<std::string> DescribedJournal() {
  std::vector<std::string> lines;
  for (const JournalEntry& entry : InProcessJournal()) {
    lines.push_back(Describe(entry));
  }
  return lines;
}

TEST_F(RegisterAllPluginsTest, AsksForEachNameOnceInTableOrder) {
  std::vector<std::string> expected;
  for (const Plugin& plugin : kPlugins) expected.push_back(plugin.registrar_name);
  // The table's own landmarks, so that a slip in it shows.
  ASSERT_EQ(expected.size(), 25u);
  EXPECT_EQ(expected[9], "FlutterInappwebviewWindowsPluginCApi");
  EXPECT_EQ(expected[9].size(), 36u);
  EXPECT_EQ(expected[21].size(), 17u);
  EXPECT_EQ(expected[22].size(), 17u);
  EXPECT_EQ(expected[19], "Sqlite3FlutterLibsPlugin");

  RecordingRegistry registry(/*answer_null=*/false);
  RegisterAllPlugins(&registry);

  // Whole strings compare bytes and lengths: a stray terminator or a changed
  // character shows.
  EXPECT_EQ(registry.names(), expected);
}

TEST_F(RegisterAllPluginsTest, HandsEachPluginTheHandleOfItsOwnLookup) {
  RecordingRegistry registry(/*answer_null=*/false);
  RegisterAllPlugins(&registry);
  EXPECT_EQ(DescribedJournal(), Expected(/*null_handles=*/false));
}

TEST_F(RegisterAllPluginsTest, RegistersEveryPluginEvenWithNullHandles) {
  RecordingRegistry registry(/*answer_null=*/true);
  RegisterAllPlugins(&registry);
  EXPECT_EQ(DescribedJournal(), Expected(/*null_handles=*/true));
}

class InertPluginTest : public RegisterAllPluginsTest,
                        public testing::WithParamInterface<const char*> {};

TEST_P(InertPluginTest, ChangesNothingForTheOthers) {
  StandInSetInertPlugin(GetParam());
  RecordingRegistry registry(/*answer_null=*/false);
  RegisterAllPlugins(&registry);
  EXPECT_EQ(DescribedJournal(), Expected(/*null_handles=*/false, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, InertPluginTest,
    testing::Values("AppLinksPluginCApiRegisterWithRegistrar",
                    "FlutterSecureStorageWindowsPluginRegisterWithRegistrar",
                    "WindowManagerPluginRegisterWithRegistrar"),
    [](const testing::TestParamInfo<const char*>& info) {
      return std::string(info.param).substr(
          0, std::string(info.param).find("RegisterWithRegistrar"));
    });

}  // namespace
