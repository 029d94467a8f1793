// Client classes over the engine's C interface: the view controller that
// owns an engine and its view, and the engine as a plugin registry.
#ifndef NYVEL_ENGINE_FLUTTER_CLIENT_H_
#define NYVEL_ENGINE_FLUTTER_CLIENT_H_

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/engine_project.h"
#include "engine/flutter_windows.h"

namespace flutter {

// Hands out the registrar that belongs to a plugin's registrar name.
class PluginRegistry {
 public:
  virtual ~PluginRegistry() = default;

  // The registrar for |plugin_name|; null when the engine is not running.
  virtual FlutterDesktopPluginRegistrarRef LookUpPluginRegistrar(
      const std::string& plugin_name) = 0;
};

// An engine created from a project description. It never destroys the
// engine: the view controller it is handed to owns it.
class FlutterEngine : public PluginRegistry {
 public:
  explicit FlutterEngine(const EngineProject& project);
  FlutterEngine(const FlutterEngine&) = delete;
  FlutterEngine& operator=(const FlutterEngine&) = delete;

  FlutterDesktopPluginRegistrarRef LookUpPluginRegistrar(
      const std::string& plugin_name) override;

  // Asks the engine to reload the system's fonts.
  void ReloadSystemFonts();

  // The engine's handle; null when creation failed or after Forget().
  FlutterDesktopEngineRef GetHandle() const { return engine; }

  // Whether there is an engine behind this object to hand work to.
  bool IsRunning() const { return engine != nullptr; }

 private:
  friend class FlutterViewController;

  // Drops the handle once the engine has ended elsewhere.
  void Forget() { engine = nullptr; }

  // The engine's handle; owned by the view controller it was handed to.
  FlutterDesktopEngineRef engine = nullptr;
};

// The engine's view, a window the engine created and paints.
class FlutterView {
 public:
  // Wraps the view that a view controller handed out.
  explicit FlutterView(FlutterDesktopViewRef view) : view(view) {}

  // The view's handle.
  FlutterDesktopViewRef GetHandle() const { return view; }

  // The view's window, which the engine created.
  HWND GetNativeWindow() const { return FlutterDesktopViewGetHWND(view); }

 private:
  // Owned by the view controller, and ends with it.
  FlutterDesktopViewRef view;
};

// Creates an engine from a project description and a view controller with a
// view of the given size for it. On failure it reports on standard error and
// has no view.
class FlutterViewController {
 public:
  FlutterViewController(int width, int height, const EngineProject& project);
  ~FlutterViewController();
  FlutterViewController(const FlutterViewController&) = delete;
  FlutterViewController& operator=(const FlutterViewController&) = delete;

  // The engine; present as an object always, with a handle only while the
  // controller runs it.
  FlutterEngine* GetEngine() const { return engine.get(); }

  // The view; null when creation failed.
  FlutterView* GetView() const { return view.get(); }

  // Offers a top-level window message to the engine; a value when the engine
  // consumed it.
  std::optional<LRESULT> HandleTopLevelWindowProc(HWND window, UINT message,
                                                  WPARAM wparam,
                                                  LPARAM lparam);

 private:
  // The engine it was created with; ends with the controller.
  std::unique_ptr<FlutterEngine> engine;
  // The engine's view controller; null when creation failed.
  FlutterDesktopViewControllerRef controller = nullptr;
  // The engine's view; null when creation failed.
  std::unique_ptr<FlutterView> view;
};

}  // namespace flutter

#endif  // NYVEL_ENGINE_FLUTTER_CLIENT_H_
