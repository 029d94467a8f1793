// Ownership of a window that a test makes itself.
#ifndef NYVEL_TESTS_SUPPORT_SCOPED_WINDOW_H_
#define NYVEL_TESTS_SUPPORT_SCOPED_WINDOW_H_

#include <windows.h>

#include <utility>

// Destroys its window, if that still exists, when the object goes: also when
// a failed assertion ends the test early, so that no window is left behind
// for the next test of the program.
class ScopedWindow {
 public:
  ScopedWindow() = default;
  explicit ScopedWindow(HWND window) : window_(window) {}
  ~ScopedWindow() { reset(); }
  ScopedWindow(ScopedWindow&& other) noexcept
      : window_(std::exchange(other.window_, nullptr)) {}
  ScopedWindow& operator=(ScopedWindow&& other) noexcept {
    if (this != &other) {
      reset();
      window_ = std::exchange(other.window_, nullptr);
    }
    return *this;
  }

  HWND get() const { return window_; }

  // Destroys the window now, unless something else already has (a window is
  // destroyed with its parent).
  void reset() {
    // NOTE: only a window of this thread: a handle of a destroyed window can
    // come back for a window of someone else's.
    if (window_ && IsWindow(window_) &&
        GetWindowThreadProcessId(window_, nullptr) == GetCurrentThreadId()) {
      DestroyWindow(window_);
    }
    window_ = nullptr;
  }

 private:
  HWND window_ = nullptr;
};

#endif  // NYVEL_TESTS_SUPPORT_SCOPED_WINDOW_H_
