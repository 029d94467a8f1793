#include "host/flutter_window.h"

#include <utility>

#include "host/plugin_registrant.h"

FlutterWindow::FlutterWindow(const EngineProject& project)
    : project(project) {}

FlutterWindow::~FlutterWindow() {
  // NOTE: reset explicitly, not left to the member's destructor: a
  // unique_ptr's destructor deletes without clearing first, so messages that
  // the view's destruction sends to this window would still find the
  // half-deleted controller. reset() clears, then deletes.
  view_controller.reset();
}

bool FlutterWindow::OnWindowCreated() {
  if (!Win32Window::OnWindowCreated()) {
    return false;
  }
  const RECT frame = QueryClientRect();
  auto replaced = std::exchange(
      view_controller, std::make_unique<flutter::FlutterViewController>(
                           frame.right - frame.left, frame.bottom - frame.top,
                           project));
  // Deleted only after the store, so that messages the deletion sends meet
  // the new controller, never the dying one.
  replaced.reset();
  if (!view_controller->GetEngine()->IsRunning() ||
      !view_controller->GetView()) {
    return false;
  }
  RegisterAllPlugins(view_controller->GetEngine());
  AttachChildView(view_controller->GetView()->GetNativeWindow());
  return true;
}

void FlutterWindow::OnWindowDestroyed() {
  // Cleared before the deletion, so that messages the deletion sends find no
  // controller instead of the dying one.
  std::unique_ptr<flutter::FlutterViewController> old =
      std::move(view_controller);
  old.reset();
  Win32Window::OnWindowDestroyed();
}

LRESULT FlutterWindow::HandleMessage(HWND window, UINT message, WPARAM wparam,
                                     LPARAM lparam) {
  if (view_controller) {
    if (std::optional<LRESULT> result =
            view_controller->HandleTopLevelWindowProc(window, message, wparam,
                                                      lparam)) {
      return *result;
    }
    if (message == WM_FONTCHANGE) {
      view_controller->GetEngine()->ReloadSystemFonts();
    }
  }
  return Win32Window::HandleMessage(window, message, wparam, lparam);
}
