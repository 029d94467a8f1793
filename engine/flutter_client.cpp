#include "engine/flutter_client.h"

#include <iostream>
#include <vector>

namespace flutter {

FlutterEngine::FlutterEngine(const EngineProject& project) {
  std::vector<const char*> arguments;
  arguments.reserve(project.entry_point_arguments.size());
  for (const std::string& argument : project.entry_point_arguments) {
    arguments.push_back(argument.c_str());
  }
  FlutterDesktopEngineCreationRecord record = {};
  record.assets_folder = project.assets_folder.c_str();
  record.icu_data_file = project.icu_data_file.c_str();
  record.app_library = project.app_library.c_str();
  record.entry_point = project.entry_point.c_str();
  record.argument_count = static_cast<int>(arguments.size());
  record.arguments = arguments.empty() ? nullptr : arguments.data();
  record.first_setting = project.first_engine_setting;
  record.second_setting = project.second_engine_setting;
  engine_ = FlutterDesktopEngineCreate(&record);
  if (engine_) {
    // Nothing of the messenger is needed yet; asking keeps the engine's
    // set-up the same as for clients that use it.
    FlutterDesktopEngineGetMessenger(engine_);
  }
}

FlutterDesktopPluginRegistrarRef FlutterEngine::LookUpPluginRegistrar(
    const std::string& plugin_name) {
  if (!engine_) {
    std::cerr << "Cannot get plugin registrar on an engine that isn't "
                 "running; call Run first."
              << std::endl;
    return nullptr;
  }
  return FlutterDesktopEngineGetPluginRegistrar(engine_, plugin_name.c_str());
}

void FlutterEngine::ReloadSystemFonts() {
  if (engine_) {
    FlutterDesktopEngineReloadSystemFonts(engine_);
  }
}

FlutterViewController::FlutterViewController(int width, int height,
                                             const EngineProject& project)
    : engine_(std::make_unique<FlutterEngine>(project)) {
  // NOTE: without an engine there is nothing to hand over; the engine DLL
  // would dereference a null engine.
  if (engine_->engine()) {
    controller_ =
        FlutterDesktopViewControllerCreate(width, height, engine_->engine());
  }
  if (!controller_) {
    // A failed creation has already ended the engine it was given.
    engine_->Forget();
    std::cerr << "Failed to create view controller." << std::endl;
    return;
  }
  view_ = std::make_unique<FlutterView>(
      FlutterDesktopViewControllerGetView(controller_));
}

FlutterViewController::~FlutterViewController() {
  if (controller_) {
    FlutterDesktopViewControllerDestroy(controller_);
  }
}

std::optional<LRESULT> FlutterViewController::HandleTopLevelWindowProc(
    HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // A controller whose creation failed has nothing to offer the message to.
  if (!controller_) {
    return std::nullopt;
  }
  LRESULT result = 0;
  if (FlutterDesktopViewControllerHandleTopLevelWindowProc(
          controller_, window, message, wparam, lparam, &result)) {
    return result;
  }
  return std::nullopt;
}

}  // namespace flutter
