// The check that a test which takes the desktop's one foreground, or shows a
// window that can take it, holds the ctest lock "foreground"
// (tests/CMakeLists.txt says why and how the lock is given).
//
// ctest tells each case in NYVEL_FOREGROUND_LOCK whether it holds the lock
// ("held" or "not-held"). A case that does not hold it fails when, during
// the case:
// - a top-level window of the test thread was shown, or activated while its
//   thread held the foreground (WM_NCACTIVATE with TRUE), or still had the
//   foreground when it was destroyed;
// - a nyvel.exe the case started showed its window or activated it as the
//   foreground window, handed over to a running window, opened a console of
//   its own (what its journal says, read as the HostProcess goes), or had
//   the foreground window when it was ended;
// - any window of this process or of a nyvel.exe the case started was the
//   foreground window (polled every few milliseconds: Wine gives the
//   foreground without any message to a window that is already its thread's
//   active window, which a hidden window becomes when its child takes the
//   focus).
// A case of a suite whose name ends in kForegroundSuffix must hold the lock,
// and any other must not: a mismatch means the rule here and the one in
// tests/CMakeLists.txt differ, and fails the case too. Without the variable
// (a test program run by hand, one case after another) nothing is checked.
#ifndef NYVEL_TESTS_SUPPORT_FOREGROUND_CHECK_H_
#define NYVEL_TESTS_SUPPORT_FOREGROUND_CHECK_H_

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

// How the suites that hold the lock "foreground" end their names.
inline constexpr char kForegroundSuffix[] = "Foreground";

// The listener that checks each case; the test programs' main installs it.
testing::TestEventListener* NewForegroundCheck();

// Counts the windows of |process| as the running case's, for the poll, until
// StopWatchingForegroundOf(|process|): call that while a handle still keeps
// the process id from going to another process.
void WatchForegroundOf(DWORD process);
void StopWatchingForegroundOf(DWORD process);

// Records that the running case used the foreground as |what| says.
void NoteForegroundUse(const std::string& what);

#endif  // NYVEL_TESTS_SUPPORT_FOREGROUND_CHECK_H_
