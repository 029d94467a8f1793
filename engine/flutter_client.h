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

  // Makes the engine pick up a change of the system's fonts.
  void ReloadSystemFonts();

  // The engine's handle; null when creation failed or after Forget().
  FlutterDesktopEngineRef engine() const { return engine_; }

 private:
  friend class FlutterViewController;

  // Drops the handle once the engine has ended elsewhere.
  void Forget() { engine_ = nullptr; }

  FlutterDesktopEngineRef engine_ = nullptr;
};

// The engine's view, a window the engine created and paints.
class FlutterView {
 public:
  explicit FlutterView(FlutterDesktopViewRef view) : view_(view) {}

  FlutterDesktopViewRef view() const { return view_; }
  HWND GetNativeWindow() const { return FlutterDesktopViewGetHWND(view_); }

 private:
  FlutterDesktopViewRef view_;
};

// Creates an engine from a project description and runs it in a view of the
// given size. On failure it reports on standard error and has no view.
class FlutterViewController {
 public:
  FlutterViewController(int width, int height, const EngineProject& project);
  ~FlutterViewController();
  FlutterViewController(const FlutterViewController&) = delete;
  FlutterViewController& operator=(const FlutterViewController&) = delete;

  // The engine; present as an object always, with a handle only while the
  // controller runs it.
  FlutterEngine* engine() const { return engine_.get(); }

  // The view; null when creation failed.
  FlutterView* view() const { return view_.get(); }

  // Offers a top-level window message to the engine; a value when the engine
  // consumed it.
  std::optional<LRESULT> HandleTopLevelWindowProc(HWND window, UINT message,
                                                  WPARAM wparam,
                                                  LPARAM lparam);

 private:
  std::unique_ptr<FlutterEngine> engine_;
  FlutterDesktopViewControllerRef controller_ = nullptr;
  std::unique_ptr<FlutterView> view_;
};

}  // namespace flutter

#endif  // NYVEL_ENGINE_FLUTTER_CLIENT_H_
