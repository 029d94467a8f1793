// Standard streams of a host started without a console: left alone, or,
// under a debugger, reopened on a console of the host's own.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "tests/support/host_windows.h"
#include "tests/support/process.h"

namespace {

// Standard error is a text stream: its line end arrives as CR LF.
constexpr char kFailureLine[] = "Failed to create view controller.\r\n";

// Serves |host| as its debugger until it exits or |timeout_ms| passes (then
// it is ended); |idle| runs whenever no debug event is waiting. Returns the
// exit code.
DWORD DebugUntilExit(const HostProcess& host, const std::function<void()>& idle,
                     DWORD timeout_ms = 20000) {
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  for (;;) {
    DEBUG_EVENT event;
    if (!WaitForDebugEvent(&event, 50)) {
      if (GetTickCount64() > end) TerminateProcess(host.handle(), 255);
      idle();
      continue;
    }
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        CloseHandle(event.u.LoadDll.hFile);
        break;
      case EXCEPTION_DEBUG_EVENT:
        // The loader's initial breakpoint is the debugger's to swallow; any
        // other exception is the program's own.
        if (event.u.Exception.ExceptionRecord.ExceptionCode !=
            EXCEPTION_BREAKPOINT) {
          status = DBG_EXCEPTION_NOT_HANDLED;
        }
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
      return event.u.ExitProcess.dwExitCode;
    }
  }
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ProcessConsole, WithoutConsoleOrDebuggerTheStreamsStayAsInherited) {
  StagedBundle bundle;
  HostProcess host(bundle, L"", {{L"NYVEL_STAND_IN_FAIL", L"controller"}},
                   DETACHED_PROCESS);
  ASSERT_TRUE(host.started());
  EXPECT_EQ(host.WaitForExit(), 1u);
  EXPECT_TRUE(EntriesOf(host.Journal(), "ResyncOutputStreams").empty());
  EXPECT_EQ(host.StandardError(), kFailureLine);
}

TEST(ProcessConsoleForeground, UnderADebuggerTheStreamsMoveToANewConsole) {
  StagedBundle bundle;
  HostProcess host(bundle, L"", {{L"NYVEL_STAND_IN_FAIL", L"controller"}},
                   DETACHED_PROCESS | DEBUG_ONLY_THIS_PROCESS);
  ASSERT_TRUE(host.started());
  EXPECT_EQ(DebugUntilExit(host, [] {}), 1u);

  // The engine is told once, before it is created, and the failure line went
  // to the new console instead of the inherited standard error.
  const std::vector<std::string> calls =
      CallsOf(host.Journal(), {"GetDpiForMonitor"});
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "ResyncOutputStreams");
  EXPECT_EQ(calls[1], "EngineCreate");
  EXPECT_EQ(EntriesOf(host.Journal(), "ResyncOutputStreams").size(), 1u);
  EXPECT_FALSE(Contains(host.StandardError(), "Failed"))
      << host.StandardError();
}

TEST(ProcessConsoleForeground, UnderADebuggerTheHostRunsAndClosesNormally) {
  StagedBundle bundle;
  HostProcess host(bundle, L"", {}, DETACHED_PROCESS | DEBUG_ONLY_THIS_PROCESS);
  ASSERT_TRUE(host.started());
  bool closed = false;
  const DWORD code = DebugUntilExit(host, [&] {
    if (closed || EntriesOf(host.Journal(), "ViewFocus").empty()) return;
    const std::vector<HWND> windows = HostClassWindows(host.id(), kHostTitle);
    if (windows.empty()) return;
    PostMessageW(windows.front(), WM_CLOSE, 0, 0);
    closed = true;
  });
  EXPECT_TRUE(closed);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(EntriesOf(host.Journal(), "ResyncOutputStreams").size(), 1u);
  EXPECT_EQ(EntriesOf(host.Journal(), "ViewControllerDestroy").size(), 1u);
}

}  // namespace
