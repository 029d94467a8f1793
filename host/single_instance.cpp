#include "host/single_instance.h"

#include "plugins/app_links.h"

namespace {

static_assert(sizeof(WINDOWPLACEMENT) == 44, "WINDOWPLACEMENT layout");

// Shows a running instance's window again, in the state it was left in, on
// top.
void HandOverTo(HWND running) {
  // NOTE: the link goes first, while the running window is still in the
  // state it was left in (hidden, even); showing it comes after.
  SendAppLink(running);

  WINDOWPLACEMENT placement = {};
  placement.length = sizeof(placement);
  GetWindowPlacement(running, &placement);
  int command = SW_SHOWNORMAL;
  if (placement.showCmd == SW_SHOWMINIMIZED) {
    command = SW_RESTORE;
  } else if (placement.showCmd == SW_SHOWMAXIMIZED) {
    command = SW_SHOWMAXIMIZED;
  }
  ShowWindow(running, command);
  SetWindowPos(running, HWND_TOP, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
  SetForegroundWindow(running);
}

}  // namespace

bool HandOverToRunningInstance(const wchar_t* window_class,
                               const std::wstring& title) {
  // NOTE: windows of this very process count too.
  HWND running = FindWindowW(window_class, title.c_str());
  if (!running) {
    return false;
  }
  HandOverTo(running);
  return true;
}
