#include "tests/support/temp_folder.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstdio>
#include <cstring>

#include "tests/support/reference_utf8.h"

namespace {

// Sixteen random hexadecimal digits; the clock's, should the system have no
// random bytes to give.
std::wstring RandomSuffix() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  unsigned char bytes[8];
  static_assert(sizeof(bytes) == sizeof(now.QuadPart), "one clock reading");
  std::memcpy(bytes, &now.QuadPart, sizeof(bytes));
  BCryptGenRandom(nullptr, bytes, sizeof(bytes),
                  BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  wchar_t text[17];
  for (int i = 0; i < 8; ++i) {
    std::swprintf(text + 2 * i, 3, L"%02x", bytes[i]);
  }
  return text;
}

}  // namespace

TempFolder::TempFolder(const std::wstring& prefix)
    : made_(::testing::AssertionFailure()) {
  wchar_t temp[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, temp);
  if (length == 0 || length >= MAX_PATH) {
    made_ << "no temporary folder: error " << GetLastError();
    return;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring candidate =
        std::wstring(temp, length) + prefix + L"-" + RandomSuffix();
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate;
      made_ = ::testing::AssertionSuccess();
      return;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
      made_ << "CreateDirectoryW(" << ReferenceUtf8(candidate).value_or("?")
            << ") failed: error " << error;
      return;
    }
  }
  made_ << "every name drawn for a folder in "
        << ReferenceUtf8(temp).value_or("?") << " was taken";
}

TempFolder::~TempFolder() {
  if (!path_.empty()) RemoveTree(path_);
}

void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
          SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}
