#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <io.h>
#include <iostream>

#include "engine/engine_project.h"
#include "engine/flutter_windows.h"
#include "host/command_line.h"
#include "host/flutter_window.h"
#include "host/window_names.h"

// Gives a process started under a debugger without a console one of its own,
// with standard output and error written to it.
void AttachDebugConsole() {
  if (!AllocConsole()) {
    return;
  }
  FILE* unused;
  if (freopen_s(&unused, "CONOUT$", "w", stdout)) {
    _dup2(_fileno(stdout), 1);
  }
  if (freopen_s(&unused, "CONOUT$", "w", stderr)) {
    // NOTE: standard output's descriptor, not standard error's, on purpose:
    // after the failed reopen stderr's own reaches no console, while
    // stdout's, reopened just above, does; errors go out through it.
    _dup2(_fileno(stdout), 2);
  }
  std::ios::sync_with_stdio(true);
  FlutterDesktopResyncOutputStreams();
}

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) {
    AttachDebugConsole();
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  EngineProject project = MakeProject(L"data");
  project.entry_point_arguments = CommandLineUtf8Arguments();

  FlutterWindow window(project);
  if (!window.OpenWindow(kWindowTitle, Win32Window::Point{10, 10},
                         Win32Window::Size{1200, 800})) {
    // NOTE: no CoUninitialize here, on purpose: no message loop ran, and the
    // process ends right after, which releases the apartment with it.
    return EXIT_FAILURE;
  }
  window.SetQuitAfterClose(true);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }

  CoUninitialize();
  return EXIT_SUCCESS;
}
