// Running the whole nyvel.exe: a bundle staged in a temporary folder, and a
// launched host process with its journal, window, standard error and exit.
#ifndef NYVEL_TESTS_SUPPORT_PROCESS_H_
#define NYVEL_TESTS_SUPPORT_PROCESS_H_

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/journal.h"

// The folder of the running test program, where nyvel.exe and the stand-in
// DLLs are built.
std::wstring ProgramFolder();

// A temporary folder with nyvel.exe, the stand-in DLLs and a data folder, as
// a release bundle is laid out. Removed again when the object goes.
class StagedBundle {
 public:
  struct Options {
    // Make the data folder at all.
    bool data_folder = true;
    // Fill it with flutter_assets, icudtl.dat and app.so.
    bool bundle_files = true;
    // What the stand-in application finds in app.so ("show-window" shows
    // the window once its view is hosted).
    std::string app_library;
    // DLL file names to leave out of the bundle.
    std::vector<std::wstring> omitted_dlls;
  };

  StagedBundle();
  explicit StagedBundle(const Options& options);
  ~StagedBundle();
  StagedBundle(const StagedBundle&) = delete;
  StagedBundle& operator=(const StagedBundle&) = delete;

  const std::wstring& folder() const { return folder_; }
  std::wstring executable() const { return folder_ + L"\\nyvel.exe"; }
  // The journal file every process started from this bundle appends to.
  std::wstring journal() const { return folder_ + L"\\journal.txt"; }

 private:
  std::wstring folder_;
};

// nyvel.exe started from a bundle with CreateProcessW, in the bundle's folder.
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
  // Ends the process if it still runs.
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  bool started() const { return process_ != nullptr; }
  DWORD id() const { return id_; }
  HANDLE handle() const { return process_; }

  // The process's top-level window of the host's class titled "Nyvel";
  // null when none appears within |timeout_ms|.
  HWND WaitForWindow(DWORD timeout_ms = 10000) const;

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

  // The window once the engine's view has been given the focus in it and the
  // main thread has answered a sent message; null when that does not happen
  // within |timeout_ms|.
  HWND WaitForHostedWindow(DWORD timeout_ms = 10000) const;

  // Copies |size| bytes into fresh memory of the process and returns their
  // address there (null on failure), for messages whose lParam points to
  // data that Wine does not carry across processes. The memory goes with the
  // process.
  void* CopyIntoProcess(const void* bytes, size_t size) const;

 private:
  std::wstring journal_;
  std::wstring error_file_;
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

// Polls |condition| until it holds or |timeout_ms| passes; returns whether it
// held.
bool WaitUntil(const std::function<bool()>& condition,
               DWORD timeout_ms = 10000);

// Every top-level window of the host's class with the title "Nyvel" that
// belongs to process |process_id| (any process when 0).
std::vector<HWND> HostWindows(DWORD process_id = 0);

#endif  // NYVEL_TESTS_SUPPORT_PROCESS_H_
