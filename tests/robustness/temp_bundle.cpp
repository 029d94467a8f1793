/*
 * Builds a throwaway bundle in the user's temp folder, holding an empty flutter_assets folder, an
 * empty icudtl.dat and an empty app.so, and the destructor removes those same entries. The file
 * also finds this process's top-level windows of the host's class, and empties this thread's
 * message queue.
 */
#include "tests/robustness/temp_bundle.h"

#include "host/win32_window.h"

namespace {

// CREATE_ALWAYS leaves a zero-byte file whether or not one was already there.
void MakeEmptyFile(const std::wstring& path) {
  CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

TempBundle::TempBundle() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The process id in the name keeps test processes that run at once out of each other's folders.
  folder_ = std::wstring(temp) + L"nyvel-robust-" +
            std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder_.c_str(), nullptr);
  CreateDirectoryW((folder_ + L"\\flutter_assets").c_str(), nullptr);
  MakeEmptyFile(folder_ + L"\\icudtl.dat");
  MakeEmptyFile(folder_ + L"\\app.so");
}

// Files go before folders, since RemoveDirectoryW fails on a folder that is not empty.
TempBundle::~TempBundle() {
  DeleteFileW((folder_ + L"\\icudtl.dat").c_str());
  DeleteFileW((folder_ + L"\\app.so").c_str());
  RemoveDirectoryW((folder_ + L"\\flutter_assets").c_str());
  RemoveDirectoryW(folder_.c_str());
}

std::vector<HWND> OwnHostClassWindows() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t name[64];
        if (owner == GetCurrentProcessId() &&
            GetClassNameW(window, name, 64) &&
            wcscmp(name, kWindowClassName) == 0) {
          // EnumWindows hands |found| back through |context|; the captureless lambda converts to
          // the callback type.
          reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
        }
        // Returning TRUE keeps the enumeration going over every top-level window.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

void DispatchPendingMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}
