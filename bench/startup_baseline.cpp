// The least a host must do to show the engine's view: the same load-time
// imports as nyvel.exe, one hidden top-level window of the same size, the
// engine's view controller, and its view made the window's child. The
// start-up benchmark times nyvel.exe against this program.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "bench/bare_view.h"
#include "engine/flutter_windows.h"
#include "plugins/plugin_table.h"

namespace {

FlutterDesktopViewControllerRef g_controller = nullptr;

// Referenced, never called: the loader then maps every DLL that nyvel.exe
// imports, so both programs pay the same load-time cost.
void* volatile g_imports[] = {
#define NYVEL_BENCH_IMPORT(name) \
  reinterpret_cast<void*>(&name##RegisterWithRegistrar),
    NYVEL_FOR_EACH_DLL_PLUGIN(NYVEL_BENCH_IMPORT)
#undef NYVEL_BENCH_IMPORT
    reinterpret_cast<void*>(&CoInitializeEx),
    reinterpret_cast<void*>(&CommandLineToArgvW),
};

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam,
                           LPARAM lparam) {
  if (g_controller) {
    LRESULT result = 0;
    if (FlutterDesktopViewControllerHandleTopLevelWindowProc(
            g_controller, window, message, wparam, lparam, &result)) {
      return result;
    }
  }
  if (message == WM_DESTROY) {
    FlutterDesktopViewControllerDestroy(g_controller);
    g_controller = nullptr;
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int APIENTRY wWinMain(HINSTANCE instance, HINSTANCE, wchar_t*, int) {
  (void)g_imports[0];
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = Procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"NyvelStartupBaseline";
  RegisterClassW(&window_class);

  const POINT origin = {10, 10};
  const double scale =
      FlutterDesktopGetDpiForMonitor(
          MonitorFromPoint(origin, MONITOR_DEFAULTTONEAREST)) /
      96.0;
  HWND window = CreateWindowExW(
      0, window_class.lpszClassName, L"Nyvel", WS_OVERLAPPEDWINDOW,
      static_cast<int>(10 * scale), static_cast<int>(10 * scale),
      static_cast<int>(1200 * scale), static_cast<int>(800 * scale), nullptr,
      nullptr, instance, nullptr);
  if (!window) return 1;

  HWND view = nullptr;
  g_controller = HostBareView(window, &view);
  if (!g_controller) return 1;

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
