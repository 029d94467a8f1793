/*
 * Makes test-owned temporary folders and output files under random names in the system temporary
 * folder, retrying on a name clash, and reads or removes them afterwards. TempFolder and
 * OutputFile both hand MakeUnderFreshName a callback that creates the actual object and records
 * the name through a pointer to their own path_ member. OutputFile's file is inheritable and
 * delete-on-close, and ReadSharedFile opens it with sharing broad enough to read while a child
 * still writes.
 */
#include "tests/support/temp_folder.h"

#include <bcrypt.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "tests/support/reference_utf8.h"

namespace {

// Sixteen random hexadecimal digits; the clock's, should the system have no
// random bytes to give.
std::wstring RandomSuffix() {
  // The bytes start as a clock reading, and the result of BCryptGenRandom is not checked, so if
  // that call fails, the clock bytes are what end up in the name.
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  unsigned char bytes[8];
  static_assert(sizeof(bytes) == sizeof(now.QuadPart), "one clock reading");
  std::memcpy(bytes, &now.QuadPart, sizeof(bytes));
  BCryptGenRandom(nullptr, bytes, sizeof(bytes),
                  BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  wchar_t text[17];
  for (int i = 0; i < 8; ++i) {
    // Each call writes two digits plus a terminator; the last call puts the terminator at
    // text[16].
    std::swprintf(text + 2 * i, 3, L"%02x", bytes[i]);
  }
  return text;
}

// Calls |make| with fresh names in the temporary folder, |prefix| followed by
// random digits and |suffix|, until it makes something under one of them
// (true) or fails for another reason than that the name is taken (false,
// with the error left for GetLastError). Stores the name it made in |made|.
::testing::AssertionResult MakeUnderFreshName(
    const std::wstring& prefix, const std::wstring& suffix,
    const std::function<bool(const std::wstring&)>& make, std::wstring* made) {
  wchar_t temp[MAX_PATH];
  // A length of MAX_PATH or more is the size GetTempPathW needs, not a path it wrote. The path it
  // returns ends in a backslash, so the prefix follows it directly.
  const DWORD length = GetTempPathW(MAX_PATH, temp);
  if (length == 0 || length >= MAX_PATH) {
    return ::testing::AssertionFailure()
           << "no temporary folder: error " << GetLastError();
  }
  // Only a name clash leads to another try, and after 100 clashes the function gives up.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring candidate =
        std::wstring(temp, length) + prefix + L"-" + RandomSuffix() + suffix;
    if (make(candidate)) {
      *made = candidate;
      return ::testing::AssertionSuccess();
    }
    const DWORD error = GetLastError();
    // CreateDirectoryW reports a taken name as ERROR_ALREADY_EXISTS and CreateFileW with
    // CREATE_NEW as ERROR_FILE_EXISTS; any other error ends the search.
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
      return ::testing::AssertionFailure()
             << "cannot make " << ReferenceUtf8(candidate).value_or("?")
             << ": error " << error;
    }
  }
  return ::testing::AssertionFailure()
         << "every name drawn in " << ReferenceUtf8(temp).value_or("?")
         << " was taken";
}

}  // namespace

// path_ is declared before made_, so it is already constructed when made_'s initializer writes the
// chosen name into it.
TempFolder::TempFolder(const std::wstring& prefix)
    : made_(MakeUnderFreshName(
          prefix, L"",
          [](const std::wstring& name) {
            return CreateDirectoryW(name.c_str(), nullptr) != FALSE;
          },
          &path_)) {}

TempFolder::~TempFolder() {
  // An empty path means no folder was made, so there is nothing to remove.
  if (!path_.empty()) RemoveTree(path_);
}

OutputFile::OutputFile(const std::wstring& prefix)
    : made_(MakeUnderFreshName(
          prefix, L".txt",
          [this](const std::wstring& name) {
            // The handle is inheritable so that a child started with handle inheritance gets it.
            SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr,
                                               TRUE};
            // FILE_APPEND_DATA makes every holder's writes go to the end. The file is deleted only
            // once the last handle, including those in children, is closed.
            HANDLE file = CreateFileW(
                name.c_str(), FILE_APPEND_DATA,
                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                &inheritable, CREATE_NEW,
                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (file == INVALID_HANDLE_VALUE) return false;
            // handle_ is declared before made_, so it already exists when this callback runs
            // during made_'s initialization.
            handle_.reset(file);
            return true;
          },
          &path_)) {}

std::string OutputFile::Read() const { return ReadSharedFile(path_); }

std::string ReadSharedFile(const std::wstring& path) {
  std::string content;
  if (path.empty()) return content;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE |
                                FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  // A reader opening a delete-on-close file has to share delete access, which the flags above
  // include.
  if (file == INVALID_HANDLE_VALUE) return content;
  char buffer[65536];
  DWORD read = 0;
  // The loop stops on a read error or on a zero-byte read at the end of the file.
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read) {
    content.append(buffer, read);
  }
  CloseHandle(file);
  return content;
}

void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // Skipping these entries keeps the recursion from walking into the folder itself or its
      // parent.
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        // DeleteFileW fails on a read-only file, so that attribute is cleared first.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
          SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  // Any failure is ignored, and the folder stays if something inside it could not be deleted.
  RemoveDirectoryW(folder.c_str());
}
