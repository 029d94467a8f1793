/*
 * Stages a bundle into a fresh temporary folder. The steps run in a fixed order: first the host
 * executable and the DLLs found beside the test program, then the data folder and its files. Each
 * step returns a gtest assertion result that names the path and the Win32 error, and the first
 * failure ends staging. The constructor keeps that result for staged().
 */
#include "tests/support/bundle.h"

#include <windows.h>

#include "tests/support/program_folder.h"
#include "tests/support/reference_utf8.h"

namespace {

// A path that does not convert to UTF-8 prints a placeholder, so the failure message is still
// written.
std::string Show(const std::wstring& path) {
  return ReferenceUtf8(path).value_or("(ill-formed path)");
}

::testing::AssertionResult MakeFolder(const std::wstring& path) {
  if (CreateDirectoryW(path.c_str(), nullptr)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "CreateDirectoryW(" << Show(path)
                                       << ") failed: error " << GetLastError();
}

::testing::AssertionResult WriteFile(const std::wstring& path,
                                     const std::string& content) {
  // CREATE_NEW fails on an existing file, so staging never overwrites anything.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return ::testing::AssertionFailure() << "CreateFileW(" << Show(path)
                                         << ") failed: error "
                                         << GetLastError();
  }
  DWORD written = 0;
  const BOOL wrote = ::WriteFile(file, content.data(),
                                 static_cast<DWORD>(content.size()), &written,
                                 nullptr);
  CloseHandle(file);
  // A short write fails just as a failed call does. Empty content writes zero bytes and passes.
  if (!wrote || written != content.size()) {
    return ::testing::AssertionFailure() << "writing " << Show(path)
                                         << " failed";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Copy(const std::wstring& from,
                                const std::wstring& to) {
  // Copying onto an existing file fails instead of replacing it.
  if (CopyFileW(from.c_str(), to.c_str(), /*bFailIfExists=*/TRUE)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "CopyFileW(" << Show(from)
                                       << ") failed: error " << GetLastError();
}

}  // namespace

// static
StagedBundle::Options StagedBundle::DataOnly() {
  Options options;
  options.program = false;
  return options;
}

// Default options stage the program, the data folder and all bundle files.
StagedBundle::StagedBundle() : StagedBundle(Options()) {}

// Members are set in declaration order, so folder_ and data_folder_name_ are ready before Stage,
// which uses both through folder() and data().
StagedBundle::StagedBundle(const Options& options)
    : folder_(L"nyvel-bundle"),
      data_folder_name_(options.data_folder_name),
      staged_(Stage(options)) {}

std::wstring StagedBundle::data() const {
  return folder() + L"\\" + data_folder_name_;
}

::testing::AssertionResult StagedBundle::Stage(const Options& options) {
  // A temporary folder that could not be made reports its own failure.
  if (!folder_.made()) return folder_.made();

  if (options.program) {
    const std::wstring source = ProgramFolder();
    if (auto copied = Copy(source + L"\\nyvel.exe", executable()); !copied) {
      return copied;
    }
    WIN32_FIND_DATAW found;
    // Every DLL beside the test program is a candidate. Finding none is a failure.
    HANDLE search = FindFirstFileW((source + L"\\*.dll").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      return ::testing::AssertionFailure() << "no DLL in " << Show(source);
    }
    ::testing::AssertionResult copied = ::testing::AssertionSuccess();
    do {
      bool omitted = false;
      for (const std::wstring& name : options.omitted_dlls) {
        // The comparison ignores case, as Windows file names do. An omitted name that matches no
        // file changes nothing.
        omitted = omitted || _wcsicmp(name.c_str(), found.cFileName) == 0;
      }
      if (!omitted) {
        copied = Copy(source + L"\\" + found.cFileName,
                      folder() + L"\\" + found.cFileName);
      }
    } while (copied && FindNextFileW(search, &found));
    FindClose(search);
    if (!copied) return copied;
  }

  // Without a data folder, staging ends here with success, and no data files are written.
  if (!options.data_folder) return ::testing::AssertionSuccess();
  if (auto made = MakeFolder(data()); !made) return made;
  if (!options.bundle_files) return ::testing::AssertionSuccess();
  if (auto made = MakeFolder(data() + L"\\flutter_assets"); !made) return made;
  // icudtl.dat stays empty. app.so gets options.app_library, which is empty by default.
  if (auto written = WriteFile(data() + L"\\icudtl.dat", ""); !written) {
    return written;
  }
  return WriteFile(data() + L"\\app.so", options.app_library);
}
