// Appends numbered lines to the stand-in engine's journal file (the one that
// NYVEL_STAND_IN_JOURNAL names) through StandInRecord, for the tests of
// several processes appending to it at once.
//
//   journal_writer WRITER LINES STEP START END
//     releases the semaphore STEP once ready, waits for the event START,
//     records LINES lines "JournalLine writer=WRITER seq=0..LINES-1",
//     releases STEP again and keeps running until the event END, as a
//     running host does.
//   journal_writer hold STEP
//     takes the journal file's lock, releases STEP and waits to be ended.
//
// STEP, START and END are the values of handles inherited from the test.
// Exit codes: 0 done, 2 bad arguments, 3 no start signal, 4 no lock, 5 not
// ended within a minute.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "stand_ins/engine/stand_in_control.h"

namespace {

// Long enough for a busy machine; a writer that nobody ends goes by itself,
// lest it outlive its test.
constexpr DWORD kWaitMs = 60000;

HANDLE HandleArgument(const char* text) {
  return reinterpret_cast<HANDLE>(
      static_cast<uintptr_t>(std::strtoull(text, nullptr, 10)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "hold") == 0) {
    if (!StandInHoldJournalLock()) return 4;
    ReleaseSemaphore(HandleArgument(argv[2]), 1, nullptr);
    Sleep(kWaitMs);
    return 5;
  }
  if (argc != 6) return 2;
  const unsigned long writer = std::strtoul(argv[1], nullptr, 10);
  const unsigned long lines = std::strtoul(argv[2], nullptr, 10);
  const HANDLE step = HandleArgument(argv[3]);
  ReleaseSemaphore(step, 1, nullptr);
  if (WaitForSingleObject(HandleArgument(argv[4]), kWaitMs) != WAIT_OBJECT_0) {
    return 3;
  }
  for (unsigned long seq = 0; seq < lines; ++seq) {
    char fields[64];
    std::snprintf(fields, sizeof(fields), "writer=%lu\tseq=%lu", writer, seq);
    StandInRecord("JournalLine", fields);
  }
  ReleaseSemaphore(step, 1, nullptr);
  if (WaitForSingleObject(HandleArgument(argv[5]), kWaitMs) != WAIT_OBJECT_0) {
    return 5;
  }
  return 0;
}
