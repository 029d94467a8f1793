// What scripts/run needs from inside Wine to show a new user the first run:
//   first_run_helper wait-shown TIMEOUT_MS  waits until the host's window is
//       shown and painted, then prints "x y width height", its place on the
//       screen; exit code 1 when that does not happen in time
//   first_run_helper close                  asks the window to close, as its
//       close button would (WM_CLOSE); exit code 1 when there is none
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/window_names.h"

namespace {

HWND HostWindow() { return FindWindowW(kWindowClassName, kWindowTitle); }

int WaitShown(DWORD timeout_ms) {
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  HWND window = nullptr;
  while (!(window = HostWindow()) || !IsWindowVisible(window)) {
    if (GetTickCount64() >= end) return 1;
    Sleep(50);
  }
  // Paints the window and its view now, in the host's thread, and waits
  // until that thread has finished with it.
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  DWORD_PTR unused;
  if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000,
                           &unused)) {
    return 1;
  }
  RECT frame;
  GetWindowRect(window, &frame);
  std::printf("%ld %ld %ld %ld\n", frame.left, frame.top,
              frame.right - frame.left, frame.bottom - frame.top);
  return 0;
}

int Close() {
  HWND window = HostWindow();
  return window && PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "wait-shown") == 0) {
    return WaitShown(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
  }
  if (argc == 2 && std::strcmp(argv[1], "close") == 0) {
    return Close();
  }
  std::fprintf(stderr, "usage: first_run_helper wait-shown TIMEOUT_MS | close\n");
  return 2;
}
