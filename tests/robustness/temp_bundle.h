// An application bundle in a temporary folder, for hosting windows opened in
// the test process itself.
#ifndef NYVEL_TESTS_ROBUSTNESS_TEMP_BUNDLE_H_
#define NYVEL_TESTS_ROBUSTNESS_TEMP_BUNDLE_H_

#include <windows.h>

#include <string>
#include <vector>

#include "engine/engine_project.h"

// flutter_assets, icudtl.dat and an app.so that leaves the window hidden, in
// a fresh folder that goes with the object.
class TempBundle {
 public:
  TempBundle();
  ~TempBundle();
  TempBundle(const TempBundle&) = delete;
  TempBundle& operator=(const TempBundle&) = delete;

  // The bundle described by its absolute path, so that the current folder
  // does not matter.
  EngineProject Project() const { return MakeProject(folder_); }

 private:
  std::wstring folder_;
};

// The top-level windows of the host's class that belong to this process.
std::vector<HWND> OwnHostClassWindows();

// Dispatches every message queued for this thread.
void DispatchPendingMessages();

#endif  // NYVEL_TESTS_ROBUSTNESS_TEMP_BUNDLE_H_
