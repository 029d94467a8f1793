// Running the whole nyvel.exe from a staged bundle: a launched host process
// with its journal, window, standard error and exit.
#ifndef NYVEL_TESTS_SUPPORT_PROCESS_H_
#define NYVEL_TESTS_SUPPORT_PROCESS_H_

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/bundle.h"
#include "tests/support/journal.h"
#include "tests/support/temp_folder.h"

// nyvel.exe started from a bundle with CreateProcessW, in the bundle's
// folder; ended, if it still runs, when the object goes, and so are the
// processes it started. Until then the foreground check (foreground_check.h)
// counts its windows as the running case's; as it goes, it tells the check
// what its journal shows of the foreground.
class HostProcess {
 public:
  // |arguments| is the raw text after the program path, including the
  // separating blank (e.g. L" a \"b c\""); |environment| adds to or replaces
  // variables of this process's environment; |creation_flags| go to
  // CreateProcessW (e.g. DETACHED_PROCESS, DEBUG_ONLY_THIS_PROCESS: the
  // calling thread is then the debugger).
  HostProcess(const StagedBundle& bundle, const std::wstring& arguments = L"",
              const std::vector<std::pair<std::wstring, std::wstring>>&
                  environment = {},
              DWORD creation_flags = 0);
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // Success, or why there is no process (a bundle that was not staged
  // included).
  const ::testing::AssertionResult& started() const { return started_; }
  DWORD id() const { return id_; }
  HANDLE handle() const { return process_; }

  // The process's top-level window of the host's class titled "Nyvel";
  // null when none appears within |timeout_ms|.
  HWND WaitForWindow(DWORD timeout_ms = 10000) const;

  // Waits until the process's window hosts the engine's view (the view has
  // the focus) and the opening is over (the main thread answers a sent
  // message), and stores that window in |window|. On failure, says how far
  // the host got.
  ::testing::AssertionResult WaitUntilHosted(HWND* window,
                                             DWORD timeout_ms = 10000) const;

  // Waits until the process has created its engine and stores the one
  // EngineCreate line of its journal in |record|.
  ::testing::AssertionResult WaitForEngineCreation(
      JournalEntry* record, DWORD timeout_ms = 10000) const;

  // The exit code, once the process has ended within |timeout_ms|.
  std::optional<DWORD> WaitForExit(DWORD timeout_ms = 10000) const;

  // What the process wrote to standard error so far.
  std::string StandardError() const;

  // This process's journal lines (those with its pid).
  std::vector<JournalEntry> Journal() const;

  // Polls the journal until |done| holds for it or |timeout_ms| passes;
  // returns whether it held.
  bool WaitForJournal(
      const std::function<bool(const std::vector<JournalEntry>&)>& done,
      DWORD timeout_ms = 10000) const;

  // Copies |size| bytes into fresh memory of the process and returns their
  // address there (null on failure), for messages whose lParam points to
  // data that Wine does not carry across processes. The memory goes with the
  // process.
  void* CopyIntoProcess(const void* bytes, size_t size) const;

 private:
  // Waits for the processes that the host started to end, and ends those
  // that do not. A console host that the host's console brought along works
  // in the bundle's folder, which cannot be removed while it runs.
  void EndChildren() const;

  std::wstring journal_;
  // Standard output and error.
  OutputFile error_{L"nyvel-stderr"};
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
  ::testing::AssertionResult started_;
};

// Polls |condition| until it holds or |timeout_ms| passes; returns whether it
// held.
bool WaitUntil(const std::function<bool()>& condition,
               DWORD timeout_ms = 10000);

#endif  // NYVEL_TESTS_SUPPORT_PROCESS_H_
