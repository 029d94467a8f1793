// A Win32Window that records what reaches it, and the fixture of the window
// tests.
#ifndef NYVEL_TESTS_UNIT_WINDOW_TEST_WINDOW_H_
#define NYVEL_TESTS_UNIT_WINDOW_TEST_WINDOW_H_

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "host/win32_window.h"
#include "tests/support/message_log.h"
#include "tests/support/scoped_window.h"

// Events in the log, beside the messages.
enum WindowEvent : UINT {
  // The created hook ran; wParam: the window it found.
  kCreatedHook = 1,
  // The destroyed hook ran; wParam: the window the object held then.
  kDestroyedHook = 2,
};

// Records every HandleMessage and hook call into a log, then does what the
// base does, unless told to fail.
class TestWindow : public Win32Window {
 public:
  explicit TestWindow(MessageLog* log) : log_(log) {}

  // The created hook's result.
  bool accept_creation = true;
  // A message that the handler answers with -1 instead of handling it, as a
  // window that refuses its WM_CREATE does.
  UINT refused_message = 0;

  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam,
                        LPARAM lparam) override {
    log_->Record(0, window, message, wparam, lparam);
    if (refused_message != 0 && message == refused_message) return -1;
    return Win32Window::HandleMessage(window, message, wparam, lparam);
  }

  using Win32Window::AttachChildView;
  using Win32Window::QueryClientRect;

 protected:
  bool OnWindowCreated() override {
    log_->RecordEvent(kCreatedHook, reinterpret_cast<WPARAM>(GetHandle()));
    return accept_creation;
  }
  void OnWindowDestroyed() override {
    log_->RecordEvent(kDestroyedHook, reinterpret_cast<WPARAM>(GetHandle()));
  }

 private:
  MessageLog* log_;
};

// Whether the host's window class is registered for this module.
bool WindowClassRegistered();

// Whether |upper| lies above |lower| in the Z order.
bool IsAbove(HWND upper, HWND lower);

// |window|'s rectangle in its parent's client coordinates.
RECT RectInParent(HWND window);

// A top-level window of another class, visible, active, the foreground
// window and above the windows opened before it; destroyed with the object.
class OtherWindow {
 public:
  OtherWindow();
  HWND get() const { return window_.get(); }

 private:
  ScopedWindow window_;
};

// Starts each test with no window object, the class unregistered, the
// stand-in reporting 96 DPI and an empty journal; the log names the events.
// Ends it with no window of the test's left: one that is left is reported and
// destroyed, so that it cannot disturb the next test of the program.
class WindowTest : public ::testing::Test {
 protected:
  ~WindowTest() override;
  void SetUp() override;
  void TearDown() override;

  // A title no window of another test process has, so that only the
  // hand-over tests find a running window.
  const std::wstring title_ =
      L"Nyvel window test " + std::to_wstring(GetCurrentProcessId());
  // Declared first among the windows' owners: it outlives them.
  MessageLog log_;
};

#endif  // NYVEL_TESTS_UNIT_WINDOW_TEST_WINDOW_H_
