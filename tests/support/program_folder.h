// Where the build puts the programs: the test programs, nyvel.exe, the
// stand-in DLLs and the helper programs, side by side.
#ifndef NYVEL_TESTS_SUPPORT_PROGRAM_FOLDER_H_
#define NYVEL_TESTS_SUPPORT_PROGRAM_FOLDER_H_

#include <windows.h>

#include <string>

// The folder of the running test program.
inline std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring program(path, length);
  return program.substr(0, program.find_last_of(L"\\/"));
}

#endif  // NYVEL_TESTS_SUPPORT_PROGRAM_FOLDER_H_
