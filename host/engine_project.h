#ifndef NYVEL_HOST_ENGINE_PROJECT_H_
#define NYVEL_HOST_ENGINE_PROJECT_H_

#include <cstdint>
#include <string>
#include <vector>

// Where the application bundle lies and what its entry point receives: the
// description the engine is created from. A plain value that owns its strings.
struct EngineProject {
  std::wstring assets_folder;
  std::wstring icu_data_file;
  std::wstring app_library;
  std::string entry_point;
  // UTF-8, in command-line order.
  std::vector<std::string> entry_point_arguments;
  int32_t first_engine_setting = 0;
  int32_t second_engine_setting = 0;
};

// Describes the bundle in |folder|: its paths are the folder joined to the
// bundle's file names with a backslash, exactly as given (relative or not).
EngineProject MakeProject(const std::wstring& folder);

#endif  // NYVEL_HOST_ENGINE_PROJECT_H_
