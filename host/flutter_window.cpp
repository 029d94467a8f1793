#include "host/flutter_window.h"

#include <utility>

#include "host/plugin_registrant.h"

FlutterWindow::FlutterWindow(const EngineProject& project)
    : project(project) {}

FlutterWindow::~FlutterWindow() {
  // Before the base goes: from then on the base's own handlers run, and
  // nothing may reach a deleted controller.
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
  // Deleted only after the store, so that messages sent meanwhile never see a
  // dying controller.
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
  // Cleared before the deletion, for the same reason as in OnWindowCreated.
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
