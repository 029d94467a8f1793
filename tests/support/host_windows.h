// Finding the windows of the host's class, in any process.
#ifndef NYVEL_TESTS_SUPPORT_HOST_WINDOWS_H_
#define NYVEL_TESTS_SUPPORT_HOST_WINDOWS_H_

#include <windows.h>

#include <vector>

// The host's window class and title, written out here rather than taken from
// the host, so that a slip in the host's own shows.
inline constexpr wchar_t kHostWindowClass[] = L"FLUTTER_RUNNER_WIN32_WINDOW";
inline constexpr wchar_t kHostTitle[] = L"Nyvel";

inline constexpr DWORD kAnyProcess = 0;
inline constexpr const wchar_t* kAnyTitle = nullptr;

// The top-level windows of the host's class that belong to |process_id|
// (kAnyProcess: to any) and carry the title |title| (kAnyTitle: any), in
// Z order.
std::vector<HWND> HostClassWindows(DWORD process_id, const wchar_t* title);

#endif  // NYVEL_TESTS_SUPPORT_HOST_WINDOWS_H_
