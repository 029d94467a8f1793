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
  engine = FlutterDesktopEngineCreate(&record);
  if (engine) {
    // Nothing of the messenger is needed yet; asking keeps the engine's
    // set-up the same as for clients that use it.
    FlutterDesktopEngineGetMessenger(engine);
  }
}

FlutterDesktopPluginRegistrarRef FlutterEngine::LookUpPluginRegistrar(
    const std::string& plugin_name) {
  if (!engine) {
    std::cerr << "Cannot get plugin registrar on an engine that isn't "
                 "running; call Run first."
              << std::endl;
    return nullptr;
  }
  return FlutterDesktopEngineGetPluginRegistrar(engine, plugin_name.c_str());
}

void FlutterEngine::ReloadSystemFonts() {
  if (engine) {
    FlutterDesktopEngineReloadSystemFonts(engine);
  }
}

FlutterViewController::FlutterViewController(int width, int height,
                                             const EngineProject& project)
    : engine(std::make_unique<FlutterEngine>(project)) {
  // NOTE: without an engine there is nothing to hand over; the engine DLL
  // would dereference a null engine.
  if (engine->GetHandle()) {
    controller =
        FlutterDesktopViewControllerCreate(width, height, engine->GetHandle());
  }
  if (!controller) {
    // A failed creation has already ended the engine it was given.
    engine->Forget();
    std::cerr << "Failed to create view controller." << std::endl;
    return;
  }
  view = std::make_unique<FlutterView>(
      FlutterDesktopViewControllerGetView(controller));
}

FlutterViewController::~FlutterViewController() {
  if (controller) {
    FlutterDesktopViewControllerDestroy(controller);
  }
}

std::optional<LRESULT> FlutterViewController::HandleTopLevelWindowProc(
    HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // A controller whose creation failed has nothing to offer the message to.
  if (!controller) {
    return std::nullopt;
  }
  LRESULT result = 0;
  if (FlutterDesktopViewControllerHandleTopLevelWindowProc(
          controller, window, message, wparam, lparam, &result)) {
    return result;
  }
  return std::nullopt;
}

}  // namespace flutter
