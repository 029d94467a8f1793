// The description an engine is created from, and the one way the host builds
// it: from the folder that holds the application bundle.
#ifndef NYVEL_ENGINE_ENGINE_PROJECT_H_
#define NYVEL_ENGINE_ENGINE_PROJECT_H_

#include <cstdint>
#include <string>
#include <vector>

// Where the application bundle lies and what its entry point receives: the
// description the engine is created from. A plain value that owns its strings.
struct EngineProject {
  // The folder of the application's assets.
  std::wstring assets_folder;
  // The ICU data file.
  std::wstring icu_data_file;
  // The library that holds the application compiled ahead of time.
  std::wstring app_library;
  // The name of the application's entry point; the host leaves it empty.
  std::string entry_point;
  // UTF-8, in command-line order.
  std::vector<std::string> entry_point_arguments;
  // Engine creation settings, handed over unchanged.
  int32_t first_engine_setting = 0;
  int32_t second_engine_setting = 0;
};

// Describes the bundle in |folder|: its paths are the folder joined to the
// bundle's file names with a backslash, exactly as given (relative or not).
EngineProject MakeProject(const std::wstring& folder);

#endif  // NYVEL_ENGINE_ENGINE_PROJECT_H_
