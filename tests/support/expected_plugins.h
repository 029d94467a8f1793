// The 25 plugins as the tests expect the host to register them, written out
// by hand. Deliberately not read from the host's own plugin table: a test
// that took its expectations from that table could not catch a slip in it.
#ifndef NYVEL_TESTS_SUPPORT_EXPECTED_PLUGINS_H_
#define NYVEL_TESTS_SUPPORT_EXPECTED_PLUGINS_H_

#include <cstddef>
#include <iterator>

struct ExpectedPlugin {
  // The name the engine's registrar is looked up by.
  const char* registrar_name;
  // The function the registrar is handed to.
  const char* registration_function;
  // The plugin library the executable imports that function from; null for
  // the Firebase plugins, whose functions the executable exports itself.
  const char* library;
};

// In registration order: ascending bytes of the registrar names.
inline constexpr ExpectedPlugin kExpectedPlugins[] = {
    {"AppLinksPluginCApi", "AppLinksPluginCApiRegisterWithRegistrar",
     "app_links_plugin.dll"},
    {"BonsoirWindowsPluginCApi",
     "BonsoirWindowsPluginCApiRegisterWithRegistrar",
     "bonsoir_windows_plugin.dll"},
    {"CloudFirestorePluginCApi",
     "CloudFirestorePluginCApiRegisterWithRegistrar", nullptr},
    {"ConnectivityPlusWindowsPlugin",
     "ConnectivityPlusWindowsPluginRegisterWithRegistrar",
     "connectivity_plus_plugin.dll"},
    {"DesktopWebviewWindowPlugin",
     "DesktopWebviewWindowPluginRegisterWithRegistrar",
     "desktop_webview_window_plugin.dll"},
    {"FileSelectorWindows", "FileSelectorWindowsRegisterWithRegistrar",
     "file_selector_windows_plugin.dll"},
    {"FirebaseAuthPluginCApi", "FirebaseAuthPluginCApiRegisterWithRegistrar",
     nullptr},
    {"FirebaseCorePluginCApi", "FirebaseCorePluginCApiRegisterWithRegistrar",
     nullptr},
    {"FirebaseStoragePluginCApi",
     "FirebaseStoragePluginCApiRegisterWithRegistrar", nullptr},
    {"FlutterInappwebviewWindowsPluginCApi",
     "FlutterInappwebviewWindowsPluginCApiRegisterWithRegistrar",
     "flutter_inappwebview_windows_plugin.dll"},
    {"FlutterSecureStorageWindowsPlugin",
     "FlutterSecureStorageWindowsPluginRegisterWithRegistrar",
     "flutter_secure_storage_windows_plugin.dll"},
    {"FlutterTimezonePluginCApi",
     "FlutterTimezonePluginCApiRegisterWithRegistrar",
     "flutter_timezone_plugin.dll"},
    {"IrondashEngineContextPluginCApi",
     "IrondashEngineContextPluginCApiRegisterWithRegistrar",
     "irondash_engine_context_plugin.dll"},
    {"LocalNotifierPlugin", "LocalNotifierPluginRegisterWithRegistrar",
     "local_notifier_plugin.dll"},
    {"MediaKitLibsWindowsAudioPluginCApi",
     "MediaKitLibsWindowsAudioPluginCApiRegisterWithRegistrar",
     "media_kit_libs_windows_audio_plugin.dll"},
    {"PermissionHandlerWindowsPlugin",
     "PermissionHandlerWindowsPluginRegisterWithRegistrar",
     "permission_handler_windows_plugin.dll"},
    {"ScreenRetrieverWindowsPluginCApi",
     "ScreenRetrieverWindowsPluginCApiRegisterWithRegistrar",
     "screen_retriever_windows_plugin.dll"},
    {"SharePlusWindowsPluginCApi",
     "SharePlusWindowsPluginCApiRegisterWithRegistrar",
     "share_plus_plugin.dll"},
    {"SpeechToTextWindows", "SpeechToTextWindowsRegisterWithRegistrar",
     "speech_to_text_windows_plugin.dll"},
    {"Sqlite3FlutterLibsPlugin",
     "Sqlite3FlutterLibsPluginRegisterWithRegistrar",
     "sqlite3_flutter_libs_plugin.dll"},
    {"SuperNativeExtensionsPluginCApi",
     "SuperNativeExtensionsPluginCApiRegisterWithRegistrar",
     "super_native_extensions_plugin.dll"},
    {"SystemThemePlugin", "SystemThemePluginRegisterWithRegistrar",
     "system_theme_plugin.dll"},
    {"TrayManagerPlugin", "TrayManagerPluginRegisterWithRegistrar",
     "tray_manager_plugin.dll"},
    {"UrlLauncherWindows", "UrlLauncherWindowsRegisterWithRegistrar",
     "url_launcher_windows_plugin.dll"},
    {"WindowManagerPlugin", "WindowManagerPluginRegisterWithRegistrar",
     "window_manager_plugin.dll"},
};

// The app-links library's second export, which a second start calls.
inline constexpr char kAppLinksLibrary[] = "app_links_plugin.dll";
inline constexpr char kSendAppLink[] = "SendAppLink";

// The number of plugins that live in a library of their own.
constexpr size_t PluginLibraryCount() {
  size_t count = 0;
  for (const ExpectedPlugin& plugin : kExpectedPlugins) {
    count += plugin.library ? 1 : 0;
  }
  return count;
}

namespace expected_plugins_internal {

constexpr int Compare(const char* a, const char* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

// Whether |function| is |name| followed by "RegisterWithRegistrar".
constexpr bool IsRegistrationOf(const char* function, const char* name) {
  while (*name && *name == *function) {
    ++name;
    ++function;
  }
  return *name == '\0' && Compare(function, "RegisterWithRegistrar") == 0;
}

constexpr bool RowsAreSortedAndNamedAlike() {
  for (size_t i = 0; i < std::size(kExpectedPlugins); ++i) {
    const ExpectedPlugin& plugin = kExpectedPlugins[i];
    if (!IsRegistrationOf(plugin.registration_function,
                          plugin.registrar_name)) {
      return false;
    }
    if (i > 0 && Compare(kExpectedPlugins[i - 1].registrar_name,
                         plugin.registrar_name) >= 0) {
      return false;
    }
  }
  return true;
}

}  // namespace expected_plugins_internal

// A typing slip in the table itself stops the build instead of becoming
// what the tests demand.
static_assert(std::size(kExpectedPlugins) == 25, "25 plugins");
static_assert(PluginLibraryCount() == 21, "21 of them in libraries");
static_assert(expected_plugins_internal::RowsAreSortedAndNamedAlike(),
              "rows in ascending byte order, each function its name followed "
              "by RegisterWithRegistrar");

#endif  // NYVEL_TESTS_SUPPORT_EXPECTED_PLUGINS_H_
