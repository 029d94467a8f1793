// Controls and journal of the stand-in engine library, for tests and for the
// stand-in plugins. The real engine has none of these exports.
//
// Environment variables read when the library loads:
//   NYVEL_STAND_IN_JOURNAL  file the journal is appended to, a line per call;
//                           processes that name the same file take turns
//                           under a lock, so each line arrives whole, once
//   NYVEL_STAND_IN_JOURNAL_SOLE_WRITER  "1": no other process writes that file
//                           meanwhile, so lines go without the lock
//   NYVEL_STAND_IN_FAIL     "engine" or "controller": that creation fails
//   NYVEL_STAND_IN_CONSUME  "MSG=RESULT,..." (numbers, 0x allowed): messages
//                           the top-level window hook consumes
//   NYVEL_STAND_IN_DPI      the DPI every monitor reports
//
// A journal line is a call name followed by tab-separated key=value fields;
// in values, bytes outside printable ASCII and '%' are written as %XX. Besides
// the engine's calls it records what its view receives (ViewPlaced,
// ViewFocus, ViewKeyDown, ViewChar), the COM apartment of the calling thread
// at the engine's creation and the controller's destruction ("apartment"),
// and the end of the process (ProcessDetach, with the apartment that the
// ending thread leaves).
#ifndef NYVEL_STAND_INS_ENGINE_STAND_IN_CONTROL_H_
#define NYVEL_STAND_INS_ENGINE_STAND_IN_CONTROL_H_

#include <windows.h>

#ifdef NYVEL_STAND_IN_ENGINE_BUILD
#define STAND_IN_API __declspec(dllexport)
#else
#define STAND_IN_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum StandInFailure {
  kStandInFailNothing = 0,
  kStandInFailEngine = 1,
  kStandInFailController = 2,
};

// Which creation fails from now on (a StandInFailure).
STAND_IN_API void StandInSetFailure(int failure);

// The DPI that every monitor reports from now on; 0 asks the system.
STAND_IN_API void StandInSetDpi(UINT dpi);

// Whether the top-level window hook records each message it is offered (on
// at load); benchmarks switch it off to keep the journal out of their timing.
STAND_IN_API void StandInRecordTopLevelMessages(BOOL record);

// The top-level window hook consumes |message| with |result| from now on.
STAND_IN_API void StandInConsumeMessage(UINT message, LRESULT result);
// The hook consumes nothing from now on.
STAND_IN_API void StandInConsumeNothing(void);

// The plugin whose registration function is |function| returns at once,
// recording nothing; null makes every plugin record again.
STAND_IN_API void StandInSetInertPlugin(const char* function);
STAND_IN_API BOOL StandInPluginIsInert(const char* function);

// Appends a line: |call| and already escaped tab-separated |fields|.
STAND_IN_API void StandInRecord(const char* call, const char* fields);

// Takes the journal file's lock and keeps it until the calling thread ends:
// no process appends to that file meanwhile. For tests of a writer that ends
// while holding it. FALSE when there is no journal file.
STAND_IN_API BOOL StandInHoldJournalLock(void);

// The in-process journal.
STAND_IN_API int StandInJournalCount(void);
// Copies line |index| (NUL-terminated) into |buffer|; returns its length, or
// -1 when there is no such line. A too small buffer receives nothing.
STAND_IN_API int StandInJournalLine(int index, char* buffer, int size);
STAND_IN_API void StandInJournalClear(void);

// The 56 bytes of the last engine creation record, as received.
STAND_IN_API void StandInLastCreationRecord(unsigned char bytes[56]);

// The number of view controllers created and not yet destroyed.
STAND_IN_API int StandInLiveControllerCount(void);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // NYVEL_STAND_INS_ENGINE_STAND_IN_CONTROL_H_
