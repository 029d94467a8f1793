/*
 * Builds an EngineProject from a bundle folder, leaving the entry point, arguments and settings at
 * their empty or zero defaults.
 */
#include "engine/engine_project.h"

EngineProject MakeProject(const std::wstring& folder) {
  EngineProject project;
  project.assets_folder = folder + L"\\flutter_assets";
  project.icu_data_file = folder + L"\\icudtl.dat";
  project.app_library = folder + L"\\app.so";
  return project;
}
