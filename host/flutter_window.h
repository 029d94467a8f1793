#ifndef NYVEL_HOST_FLUTTER_WINDOW_H_
#define NYVEL_HOST_FLUTTER_WINDOW_H_

#include <windows.h>

#include <memory>

#include "engine/engine_project.h"
#include "engine/flutter_client.h"
#include "host/win32_window.h"

// The host's main window: its whole client area is the engine's view. The
// engine sees every message first while a view controller is held.
class FlutterWindow : public Win32Window {
 public:
  // Keeps its own copy of |project| for every view controller it builds.
  explicit FlutterWindow(const EngineProject& project);
  ~FlutterWindow() override;

 protected:
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam,
                        LPARAM lparam) override;
  bool OnWindowCreated() override;
  void OnWindowDestroyed() override;

 private:
  EngineProject project;
  std::unique_ptr<flutter::FlutterViewController> view_controller;
};

#endif  // NYVEL_HOST_FLUTTER_WINDOW_H_
