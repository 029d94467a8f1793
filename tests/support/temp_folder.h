// Temporary folders that belong to one test: made fresh under a name nobody
// else has, and removed with everything in them.
#ifndef NYVEL_TESTS_SUPPORT_TEMP_FOLDER_H_
#define NYVEL_TESTS_SUPPORT_TEMP_FOLDER_H_

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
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

// A new file in the system's temporary folder, under a name nobody else has,
// for what a child process writes: its handle appends and is inherited by
// children. The system deletes the file once the last handle to it is closed,
// this object's and every child's.
//
// NOTE: not in a folder of the test's: a process that the child starts in
// turn (the console host of a console that it allocates) inherits the handle
// too and may close it only after the test has ended, which would keep such a
// folder from being removed.
class OutputFile {
 public:
  // |prefix| starts the file's name, to tell whose it is.
  explicit OutputFile(const std::wstring& prefix);

  // Success, or why no file could be made.
  const ::testing::AssertionResult& made() const { return made_; }
  // The handle to give a child; null when there is no file.
  HANDLE handle() const { return handle_.get(); }
  // What the file holds so far.
  std::string Read() const;

 private:
  struct Closer {
    using pointer = HANDLE;
    void operator()(HANDLE file) const { CloseHandle(file); }
  };

  std::wstring path_;
  std::unique_ptr<void, Closer> handle_;
  ::testing::AssertionResult made_;
};

// What the file at |path| holds so far, while other processes may still be
// writing it; empty when there is no such file.
std::string ReadSharedFile(const std::wstring& path);

// Deletes |folder| and everything below it, as far as nothing holds it open.
void RemoveTree(const std::wstring& folder);

#endif  // NYVEL_TESTS_SUPPORT_TEMP_FOLDER_H_
