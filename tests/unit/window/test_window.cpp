#include "tests/unit/window/test_window.h"

#include "stand_ins/engine/stand_in_control.h"

bool WindowClassRegistered() {
  WNDCLASSW window_class;
  return GetClassInfoW(GetModuleHandleW(nullptr), kWindowClassName,
                       &window_class) != FALSE;
}

bool IsAbove(HWND upper, HWND lower) {
  for (HWND next = GetWindow(upper, GW_HWNDNEXT); next;
       next = GetWindow(next, GW_HWNDNEXT)) {
    if (next == lower) return true;
  }
  return false;
}

RECT RectInParent(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  MapWindowPoints(HWND_DESKTOP, GetParent(window),
                  reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

OtherWindow::OtherWindow()
    : window_(CreateRecordedWindow(/*log=*/nullptr, /*flags=*/0,
                                   WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                   /*parent=*/nullptr, {200, 150, 700, 550})) {
  SetForegroundWindow(window_);
  SetActiveWindow(window_);
}

void WindowTest::SetUp() {
  ASSERT_EQ(g_live_window_count, 0);
  ASSERT_FALSE(g_window_class_state);
  ASSERT_FALSE(WindowClassRegistered());
  StandInSetDpi(96);
  StandInJournalClear();
  log_.NameEvent(kCreatedHook, "created hook");
  log_.NameEvent(kDestroyedHook, "destroyed hook");
}

void WindowTest::TearDown() {
  StandInSetDpi(0);
  // A quit message left by a test would end the next one's loop.
  MSG quit;
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}
