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
  // Deletes a view controller still held before the base tears down.
  ~FlutterWindow() override;

 protected:
  // Offers each message to the engine first and has it reload its fonts
  // when the system's fonts change; what the engine leaves goes on to
  // Win32Window's handling.
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam,
                        LPARAM lparam) override;
  // Builds the view controller, registers the plugins and hosts the view;
  // false when the engine or its view could not be created.
  bool OnWindowCreated() override;
  // Drops the view controller, and the engine with it.
  void OnWindowDestroyed() override;

 private:
  // The description every view controller is built from; never changed.
  EngineProject project;
  // The engine's view controller, while the window has one.
  std::unique_ptr<flutter::FlutterViewController> view_controller;
};

#endif  // NYVEL_HOST_FLUTTER_WINDOW_H_
