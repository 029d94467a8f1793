// The C interface of the engine library flutter_windows.dll, as far as the
// host uses it. Declared here from the DLL's binary interface; the import
// library comes from flutter_windows.def beside this file.
#ifndef NYVEL_ENGINE_FLUTTER_WINDOWS_H_
#define NYVEL_ENGINE_FLUTTER_WINDOWS_H_

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// Opaque handles: distinct incomplete types so the compiler keeps them apart.
typedef struct FlutterDesktopEngine* FlutterDesktopEngineRef;
typedef struct FlutterDesktopViewControllerState* FlutterDesktopViewControllerRef;
typedef struct FlutterDesktopView* FlutterDesktopViewRef;
typedef struct FlutterDesktopPluginRegistrar* FlutterDesktopPluginRegistrarRef;
typedef struct FlutterDesktopMessenger* FlutterDesktopMessengerRef;

// What the engine is created from. Valid only during the creation call.
typedef struct {
  const wchar_t* assets_folder;
  const wchar_t* icu_data_file;
  const wchar_t* app_library;
  // Never null; the host passes an empty name.
  const char* entry_point;
  int argument_count;
  // Null when argument_count is 0.
  const char** arguments;
  int32_t first_setting;
  int32_t second_setting;
} FlutterDesktopEngineCreationRecord;

#ifdef __cplusplus
static_assert(sizeof(FlutterDesktopEngineCreationRecord) == 56, "record size");
static_assert(offsetof(FlutterDesktopEngineCreationRecord, entry_point) == 24,
              "entry point offset");
static_assert(offsetof(FlutterDesktopEngineCreationRecord, argument_count) == 32,
              "argument count offset");
static_assert(offsetof(FlutterDesktopEngineCreationRecord, arguments) == 40,
              "argument array offset");
static_assert(offsetof(FlutterDesktopEngineCreationRecord, first_setting) == 48,
              "first setting offset");
static_assert(offsetof(FlutterDesktopEngineCreationRecord, second_setting) == 52,
              "second setting offset");
#endif

// Creates an engine from |record|; null on failure.
FlutterDesktopEngineRef FlutterDesktopEngineCreate(
    const FlutterDesktopEngineCreationRecord* record);

// Destroys an engine that no view controller owns. The host never needs it.
bool FlutterDesktopEngineDestroy(FlutterDesktopEngineRef engine);

FlutterDesktopMessengerRef FlutterDesktopEngineGetMessenger(
    FlutterDesktopEngineRef engine);

// The registrar of the plugin |plugin_name| (NUL-terminated UTF-8).
FlutterDesktopPluginRegistrarRef FlutterDesktopEngineGetPluginRegistrar(
    FlutterDesktopEngineRef engine, const char* plugin_name);

void FlutterDesktopEngineReloadSystemFonts(FlutterDesktopEngineRef engine);

// Creates a view controller with a view of the given size for |engine|. The
// engine belongs to the controller from this call on, also when creation
// fails (null).
FlutterDesktopViewControllerRef FlutterDesktopViewControllerCreate(
    int width, int height, FlutterDesktopEngineRef engine);

// Ends the controller together with its view and its engine.
void FlutterDesktopViewControllerDestroy(
    FlutterDesktopViewControllerRef controller);

FlutterDesktopViewRef FlutterDesktopViewControllerGetView(
    FlutterDesktopViewControllerRef controller);

// Offers a message of the top-level window to the engine. True when the
// engine consumed it, with the message's result stored in |result|.
bool FlutterDesktopViewControllerHandleTopLevelWindowProc(
    FlutterDesktopViewControllerRef controller, HWND window, UINT message,
    WPARAM wparam, LPARAM lparam, LRESULT* result);

HWND FlutterDesktopViewGetHWND(FlutterDesktopViewRef view);

UINT FlutterDesktopGetDpiForMonitor(HMONITOR monitor);

// Points the engine's own output at the process's current standard streams.
void FlutterDesktopResyncOutputStreams(void);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // NYVEL_ENGINE_FLUTTER_WINDOWS_H_
