#include "host/win32_window.h"

#include "engine/flutter_windows.h"
#include "host/single_instance.h"
#include "resources/resource.h"

int32_t g_live_window_count = 0;
bool g_window_class_state = false;

namespace {

// Lets the system scale the non-client area with the monitor's DPI, where the
// system has the call; it is looked up because older systems lack it.
void EnableNonClientDpiScalingIfAvailable(HWND window) {
  HMODULE user32 = LoadLibraryA("User32.dll");
  if (!user32) {
    return;
  }
  using EnableNonClientDpiScalingProc = BOOL(WINAPI*)(HWND);
  auto enable_non_client_dpi_scaling =
      reinterpret_cast<EnableNonClientDpiScalingProc>(reinterpret_cast<void*>(
          GetProcAddress(user32, "EnableNonClientDpiScaling")));
  if (enable_non_client_dpi_scaling) {
    enable_non_client_dpi_scaling(window);
  }
  FreeLibrary(user32);
}

void RegisterWindowClass() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW window_class = {};
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = Win32Window::WindowProcedure;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP_ICON));
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kWindowClassName;
  RegisterClassW(&window_class);
}

// Scales a logical value by |scale|, truncating toward zero.
int32_t Scale(int32_t value, double scale) {
  return static_cast<int32_t>(static_cast<double>(value) * scale);
}

}  // namespace

Win32Window::Win32Window() { ++g_live_window_count; }

Win32Window::~Win32Window() {
  // Counted down first, so that the last object's teardown unregisters the
  // class.
  --g_live_window_count;
  TearDown();
}

bool Win32Window::OpenWindow(const std::wstring& title, const Point& origin,
                             const Size& size) {
  if (HandOverToRunningInstance(kWindowClassName, title)) {
    return false;
  }

  TearDown();

  if (!g_window_class_state) {
    RegisterWindowClass();
    g_window_class_state = true;
  }

  const POINT target = {origin.x, origin.y};
  HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
  const double scale = FlutterDesktopGetDpiForMonitor(monitor) / 96.0;

  HWND window = CreateWindowExW(
      0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
      Scale(origin.x, scale), Scale(origin.y, scale), Scale(size.width, scale),
      Scale(size.height, scale), /*parent=*/nullptr, /*menu=*/nullptr,
      GetModuleHandleW(nullptr), this);
  if (!window) {
    // A creation refused after WM_NCCREATE leaves a handle the system has
    // already destroyed; a later TearDown must not destroy whatever reuses it.
    top_window = nullptr;
    return false;
  }
  return OnWindowCreated();
}

void Win32Window::SetQuitAfterClose(bool quit_after_close) {
  this->quit_after_close = quit_after_close;
}

void Win32Window::TearDown() {
  OnWindowDestroyed();
  if (top_window) {
    // Sends WM_DESTROY, whose handling runs a nested TearDown.
    DestroyWindow(top_window);
    top_window = nullptr;
  }
  if (g_live_window_count == 0) {
    // NOTE: when the last object goes with its window still there, this runs
    // twice, since WM_DESTROY's handling does the same steps as TearDown by
    // design. Only this outer call succeeds: while the nested one runs, a
    // window of the class still exists.
    UnregisterClassW(kWindowClassName, nullptr);
    g_window_class_state = false;
  }
}

// static
LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message,
                                              WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create_struct = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Win32Window*>(create_struct->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    EnableNonClientDpiScalingIfAvailable(window);
    self->top_window = window;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  // Messages before WM_NCCREATE (WM_GETMINMAXINFO) find no object yet.
  if (auto* self = reinterpret_cast<Win32Window*>(
          GetWindowLongPtrW(window, GWLP_USERDATA))) {
    return self->HandleMessage(window, message, wparam, lparam);
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam,
                                   LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      top_window = nullptr;
      TearDown();
      if (quit_after_close) {
        PostQuitMessage(0);
      }
      return 0;

    case WM_SIZE: {
      const RECT client = QueryClientRect();
      if (child_view) {
        MoveWindow(child_view, client.left, client.top,
                   client.right - client.left, client.bottom - client.top,
                   TRUE);
      }
      return 0;
    }

    case WM_ACTIVATE:
      // Deactivation too: the child keeps the focus for when it comes back.
      if (child_view) {
        SetFocus(child_view);
      }
      return 0;

    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      // NOTE: any code can send this message: another program, or code in
      // this process (a plugin, the engine). Only a null lParam is guarded: a
      // wrong non-null pointer is still read and can fault. In a FlutterWindow
      // the engine's top-level hook has been offered the message first.
      if (!suggested) {
        return 0;
      }
      // NOTE: SetWindowPos sends a nested WM_SIZE, through which the child
      // follows the new size.
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left,
                   suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

bool Win32Window::OnWindowCreated() { return true; }

void Win32Window::OnWindowDestroyed() {}

void Win32Window::AttachChildView(HWND content) {
  child_view = content;
  SetParent(content, top_window);
  const RECT client = QueryClientRect();
  MoveWindow(content, client.left, client.top, client.right - client.left,
             client.bottom - client.top, TRUE);
  SetFocus(child_view);
}

RECT Win32Window::QueryClientRect() const {
  // An empty rectangle when there is no window, rather than garbage.
  RECT client = {};
  GetClientRect(top_window, &client);
  return client;
}
