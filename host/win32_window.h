#ifndef NYVEL_HOST_WIN32_WINDOW_H_
#define NYVEL_HOST_WIN32_WINDOW_H_

#include <windows.h>

#include <cstdint>
#include <string>

#include "host/window_names.h"

// The number of live Win32Window objects. Main thread only.
extern int32_t g_live_window_count;
// Whether the window class is registered. Main thread only.
extern bool g_window_class_state;

// A top-level window bound to this object: created hidden at a DPI-scaled
// position, it forwards every message to HandleMessage and can host one child
// view that fills its client area.
class Win32Window {
 public:
  // A position in logical pixels at 96 DPI.
  struct Point {
    int32_t x;
    int32_t y;
  };
  // A size in logical pixels at 96 DPI.
  struct Size {
    int32_t width;
    int32_t height;
  };

  // Counts the object; creates no window yet.
  Win32Window();
  // Uncounts the object, then tears down, so that the last one unregisters
  // the class.
  virtual ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Hands a start over to a running window of the same class and title, or
  // creates this object's window, hidden. True when the window exists and
  // OnWindowCreated accepted it.
  bool OpenWindow(const std::wstring& title, const Point& origin,
                  const Size& size);

  // Whether destroying the window posts the quit message.
  void SetQuitAfterClose(bool quit_after_close);

  // Runs the destroyed hook, destroys the window if there is one, and
  // unregisters the class once no object is left.
  void TearDown();

  // The top-level window; null when there is none.
  HWND GetHandle() const { return top_window; }

  // The procedure of the window class.
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message,
                                          WPARAM wparam, LPARAM lparam);

 protected:
  // Handles every message after WM_NCCREATE.
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam,
                                LPARAM lparam);

  // Decides whether an opening succeeds; runs once the window exists.
  virtual bool OnWindowCreated();

  // Releases what a derived class attached to the window.
  virtual void OnWindowDestroyed();

  // Makes |content| the child that fills the client area and has the focus.
  void AttachChildView(HWND content);

  // The client rectangle of the top-level window.
  RECT QueryClientRect() const;

 private:
  // Whether WM_DESTROY ends the message loop.
  bool quit_after_close = false;
  // The top-level window; null before WM_NCCREATE and from WM_DESTROY on.
  HWND top_window = nullptr;
  // The hosted view that fills the client area; null until attached.
  HWND child_view = nullptr;
};

#endif  // NYVEL_HOST_WIN32_WINDOW_H_
