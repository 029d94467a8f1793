// The message pump of the robustness tests that open windows in-process.
#ifndef NYVEL_TESTS_ROBUSTNESS_PENDING_MESSAGES_H_
#define NYVEL_TESTS_ROBUSTNESS_PENDING_MESSAGES_H_

#include <windows.h>

// Dispatches every message queued for this thread, as the host's loop would.
inline void DispatchPendingMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

#endif  // NYVEL_TESTS_ROBUSTNESS_PENDING_MESSAGES_H_
