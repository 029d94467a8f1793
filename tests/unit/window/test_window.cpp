#include "tests/unit/window/test_window.h"

#include <vector>

#include "stand_ins/engine/stand_in_control.h"
#include "tests/support/reference_utf8.h"

namespace {

// The windows of the classes the window tests make that this thread still
// has: top-level ones, and those still under the message-only window.
std::vector<HWND> WindowsLeftBehind() {
  std::vector<HWND> candidates;
  // EnumThreadWindows walks only this thread's top-level windows, so a child view still parked
  // under the message-only window is not among them; the loop below adds those.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM candidates) {
        // The LPARAM carries the vector's address; returning TRUE keeps the enumeration going.
        reinterpret_cast<std::vector<HWND>*>(candidates)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&candidates));
  // NOTE: this finds the message-only windows of every process.
  for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr);
       window; window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr)) {
    candidates.push_back(window);
  }
  std::vector<HWND> left;
  for (HWND window : candidates) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    // The thread test drops the message-only windows of other processes, and the class test drops
    // windows that the tests did not make.
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() &&
        (std::wstring(name) == kWindowClassName ||
         std::wstring(name) == kRecordedWindowClass)) {
      left.push_back(window);
    }
  }
  return left;
}

}  // namespace

bool WindowClassRegistered() {
  WNDCLASSW window_class;
  return GetClassInfoW(GetModuleHandleW(nullptr), kWindowClassName,
                       &window_class) != FALSE;
}

bool IsAbove(HWND upper, HWND lower) {
  // GW_HWNDNEXT steps downward from |upper|, so the result is false when both are the same window
  // or |lower| is not in |upper|'s sibling list.
  for (HWND next = GetWindow(upper, GW_HWNDNEXT); next;
       next = GetWindow(next, GW_HWNDNEXT)) {
    if (next == lower) return true;
  }
  return false;
}

RECT RectInParent(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  // Both corners are mapped as two POINTs; for a top-level window without an owner, GetParent
  // gives null and the rectangle stays in screen coordinates.
  MapWindowPoints(HWND_DESKTOP, GetParent(window),
                  reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

OtherWindow::OtherWindow()
    : window_(CreateRecordedWindow(/*log=*/nullptr, /*flags=*/0,
                                   WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                   /*parent=*/nullptr, {200, 150, 700, 550})) {
  SetForegroundWindow(window_.get());
  SetActiveWindow(window_.get());
}

WindowTest::~WindowTest() {
  for (HWND left : WindowsLeftBehind()) {
    wchar_t name[64] = {};
    GetClassNameW(left, name, 64);
    wchar_t text[128] = {};
    InternalGetWindowText(left, text, 128);
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(left, &process);
    ADD_FAILURE() << "the test left a window of the class "
                  << ReferenceUtf8(name).value_or("?") << " behind: \""
                  << ReferenceUtf8(text).value_or("?") << "\", thread "
                  << thread << " (this one " << GetCurrentThreadId()
                  << "), visible " << IsWindowVisible(left) << ", iconic "
                  << IsIconic(left) << ", style 0x" << std::hex
                  << GetWindowLongW(left, GWL_STYLE) << std::dec;
    // Destroyed after the report, so that the next SetUp's checks start from nothing.
    DestroyWindow(left);
  }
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
