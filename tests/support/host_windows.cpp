/*
 * Walks every top-level window with EnumWindows and keeps, in enumeration order, those whose
 * owning process, class and, when a title is given, exact title all match; Inspect judges one
 * window at a time and adds to the Search reached through the LPARAM.
 */
#include "tests/support/host_windows.h"

#include <cwchar>

namespace {

struct Search {
  DWORD process_id;
  const wchar_t* title;
  std::vector<HWND> found;
};

BOOL CALLBACK Inspect(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // kAnyProcess is 0, so a zero id skips the owner test and every process matches.
  if (search->process_id != kAnyProcess && owner != search->process_id) {
    return TRUE;
  }
  wchar_t name[64] = {};
  if (!GetClassNameW(window, name, 64) ||
      std::wcscmp(name, kHostWindowClass) != 0) {
    return TRUE;
  }
  if (search->title) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    if (std::wcscmp(text, search->title) != 0) return TRUE;
  }
  search->found.push_back(window);
  return TRUE;
}

}  // namespace

std::vector<HWND> HostClassWindows(DWORD process_id, const wchar_t* title) {
  Search search = {process_id, title, {}};
  EnumWindows(Inspect, reinterpret_cast<LPARAM>(&search));
  return search.found;
}
