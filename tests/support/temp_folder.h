// Temporary folders that belong to one test: made fresh under a name nobody
// else has, and removed with everything in them.
#ifndef NYVEL_TESTS_SUPPORT_TEMP_FOLDER_H_
#define NYVEL_TESTS_SUPPORT_TEMP_FOLDER_H_

#include <gtest/gtest.h>

#include <string>

// A new folder in the system's temporary folder, removed with its whole tree
// when the object goes.
//
// NOTE: the Wine prefix's temporary folder outlives a run, and Wine hands out
// the same process ids in every run, so a name made of a process id meets the
// leftovers of a run that was cut short. The name carries random bits, and a
// name already taken is never reused: another is drawn.
class TempFolder {
 public:
  // |prefix| starts the folder's name, to tell whose it is.
  explicit TempFolder(const std::wstring& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Success, or why no folder could be made.
  const ::testing::AssertionResult& made() const { return made_; }
  // The folder's absolute path; empty when it could not be made.
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
  ::testing::AssertionResult made_;
};

// Deletes |folder| and everything below it, as far as nothing holds it open.
void RemoveTree(const std::wstring& folder);

#endif  // NYVEL_TESTS_SUPPORT_TEMP_FOLDER_H_
