// An application bundle staged for one test: in a fresh temporary folder,
// laid out as a release bundle is, and gone with the object.
#ifndef NYVEL_TESTS_SUPPORT_BUNDLE_H_
#define NYVEL_TESTS_SUPPORT_BUNDLE_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

// nyvel.exe with the stand-in DLLs beside it, and the data folder with
// flutter_assets, icudtl.dat and app.so.
class StagedBundle {
 public:
  struct Options {
    // Copy nyvel.exe and the stand-in DLLs, to launch the host from the
    // bundle.
    bool program = true;
    // The data folder's name.
    std::wstring data_folder_name = L"data";
    // Make the data folder at all.
    bool data_folder = true;
    // Fill it with flutter_assets, icudtl.dat and app.so.
    bool bundle_files = true;
    // What the stand-in application finds in app.so ("show-window" shows
    // the window once its view is hosted).
    std::string app_library;
    // DLL file names to leave out of the bundle.
    std::vector<std::wstring> omitted_dlls;
  };

  // Just the data folder: for windows the test process opens itself.
  static Options DataOnly();

  StagedBundle();
  explicit StagedBundle(const Options& options);
  StagedBundle(const StagedBundle&) = delete;
  StagedBundle& operator=(const StagedBundle&) = delete;

  // Success, or what could not be staged.
  const ::testing::AssertionResult& staged() const { return staged_; }

  const std::wstring& folder() const { return folder_.path(); }
  // The data folder's absolute path.
  std::wstring data() const;
  std::wstring executable() const { return folder() + L"\\nyvel.exe"; }
  // The journal file every process started from this bundle appends to.
  std::wstring journal() const { return folder() + L"\\journal.txt"; }

 private:
  // Stages everything; the first failure, or success.
  ::testing::AssertionResult Stage(const Options& options);

  TempFolder folder_;
  std::wstring data_folder_name_;
  ::testing::AssertionResult staged_;
};

#endif  // NYVEL_TESTS_SUPPORT_BUNDLE_H_
