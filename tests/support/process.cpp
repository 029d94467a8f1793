#include "tests/support/process.h"

#include <tlhelp32.h>

#include <map>
#include <sstream>

#include "tests/support/foreground_check.h"
#include "tests/support/host_windows.h"

namespace {

// This process's environment with |changes| applied, as a sorted block.
std::wstring EnvironmentBlock(
    const std::vector<std::pair<std::wstring, std::wstring>>& changes) {
  std::map<std::wstring, std::wstring> variables;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
    const std::wstring text = entry;
    // The search starts after the first character because per-drive entries such as "=C:=C:\dir"
    // begin with '='.
    const size_t equals = text.find(L'=', 1);
    if (equals == std::wstring::npos) continue;
    variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  FreeEnvironmentStringsW(block);
  // Changes are applied in order over the inherited values, so a later entry with the same name
  // wins.
  for (const auto& change : changes) variables[change.first] = change.second;
  std::wstring result;
  for (const auto& variable : variables) {
    result += variable.first + L"=" + variable.second;
    result += L'\0';
  }
  // A second terminator ends the block, which the map keeps sorted by name.
  result += L'\0';
  return result;
}

// What a host's journal says it did that takes or offers the foreground.
// NOTE: not WM_ACTIVATE: the focus that the view takes activates the hidden
// window at every start (WM_NCACTIVATE with FALSE: not the foreground).
std::vector<std::string> ForegroundUsesIn(
    const std::vector<JournalEntry>& journal) {
  std::vector<std::string> uses;
  for (const JournalEntry& entry : journal) {
    // A zero or missing wparam is skipped: WM_SHOWWINDOW with FALSE hides, and WM_NCACTIVATE with
    // FALSE deactivates.
    if (entry.call == "SendAppLink") {
      uses.push_back("handed over to a running window");
    } else if (entry.call == "ResyncOutputStreams") {
      // Its console host shows a window, which takes the foreground.
      uses.push_back("opened a console of its own");
    } else if (entry.call == "TopLevelWindowProc" && entry.Number("wparam")) {
      if (entry.Number("message") == WM_SHOWWINDOW) {
        uses.push_back("showed its window");
      } else if (entry.Number("message") == WM_NCACTIVATE) {
        uses.push_back("activated its window as the foreground window");
      }
    }
  }
  return uses;
}

// The milliseconds left until |end|.
DWORD Left(ULONGLONG end) {
  const ULONGLONG now = GetTickCount64();
  // Clamps to zero once |end| has passed, so the later waits get no time rather than wrapping
  // around.
  return static_cast<DWORD>(now < end ? end - now : 0);
}

}  // namespace

HostProcess::HostProcess(
    const StagedBundle& bundle, const std::wstring& arguments,
    const std::vector<std::pair<std::wstring, std::wstring>>& environment,
    DWORD creation_flags)
    : journal_(bundle.journal()), started_(bundle.staged()) {
  // Each failure leaves process_ empty, so the destructor and every wait return at once and report
  // started_.
  if (!started_) {
    started_ << " (the bundle was not staged)";
    return;
  }
  if (!error_.made()) {
    started_ = error_.made();
    started_ << " (no file for standard error)";
    return;
  }
  // The NUL handle is made inheritable so that the child gets a standard input that reads as
  // empty.
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ,
                             &inheritable, OPEN_EXISTING, 0, nullptr);

  auto changes = environment;
  // Put first, so a caller's own NYVEL_STAND_IN_JOURNAL in |environment| would override it.
  changes.insert(changes.begin(), {L"NYVEL_STAND_IN_JOURNAL", journal_});
  std::wstring block = EnvironmentBlock(changes);

  // |arguments| is appended as it is, so it must begin with a space; the buffer is passed mutable
  // because CreateProcessW may write into it.
  std::wstring command_line = L"\"" + bundle.executable() + L"\"" + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = error_.handle();
  startup.hStdError = error_.handle();
  PROCESS_INFORMATION info = {};
  if (CreateProcessW(bundle.executable().c_str(), command_line.data(), nullptr,
                     nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT | creation_flags, block.data(),
                     bundle.folder().c_str(), &startup, &info)) {
    process_ = info.hProcess;
    id_ = info.dwProcessId;
    CloseHandle(info.hThread);
    // The watch starts at once, so the poll counts the host's windows from its very first one.
    WatchForegroundOf(id_);
  } else {
    started_ = ::testing::AssertionFailure()
               << "CreateProcessW failed: error " << GetLastError();
  }
  // The child holds its own copy of the NUL handle, so this one is closed whether or not the start
  // succeeded.
  CloseHandle(input);
}

HostProcess::~HostProcess() {
  if (!process_) return;
  // Only a process that is still running is checked for the foreground and terminated, with exit
  // code 255 and at most 5 s to end.
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    // A window can take the foreground without any message in the journal.
    DWORD owner = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &owner);
    if (owner == id_) {
      NoteForegroundUse("nyvel.exe (process " + std::to_string(id_) +
                        ") had the foreground window when it was ended");
    }
    TerminateProcess(process_, 255);
    WaitForSingleObject(process_, 5000);
  }
  // The journal is read after the host has ended, so no more lines can be added and it is
  // complete.
  for (const std::string& use : ForegroundUsesIn(Journal())) {
    NoteForegroundUse("nyvel.exe (process " + std::to_string(id_) + ") " +
                      use);
  }
  EndChildren();
  // This comes after EndChildren and before CloseHandle, while the handle still keeps the id from
  // being reused, as StopWatchingForegroundOf requires.
  StopWatchingForegroundOf(id_);
  CloseHandle(process_);
}

void HostProcess::EndChildren() const {
  // NOTE: the host's process id cannot have gone to another process yet:
  // this object still holds the host's handle.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    // Only direct children are ended; their own children are not looked for.
    if (entry.th32ParentProcessID != id_) continue;
    HANDLE child = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE,
                               entry.th32ProcessID);
    if (!child) continue;
    // A console host ends by itself once its last client has gone.
    if (WaitForSingleObject(child, 5000) == WAIT_TIMEOUT) {
      TerminateProcess(child, 255);
      WaitForSingleObject(child, 5000);
    }
    CloseHandle(child);
  }
  CloseHandle(snapshot);
}

HWND HostProcess::WaitForWindow(DWORD timeout_ms) const {
  if (!process_) return nullptr;
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  // The do-while looks at least once even with a zero timeout, and it stops early when the process
  // has ended.
  do {
    const std::vector<HWND> windows = HostClassWindows(id_, kHostTitle);
    if (!windows.empty()) return windows.front();
    if (WaitForSingleObject(process_, 20) == WAIT_OBJECT_0) break;
  } while (GetTickCount64() < end);
  return nullptr;
}

::testing::AssertionResult HostProcess::WaitUntilHosted(
    HWND* window, DWORD timeout_ms) const {
  *window = nullptr;
  if (!started_) return started_;
  // All three steps share this one deadline; Left(end) hands each later step only what remains of
  // |timeout_ms|.
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  const auto how_far = [this] {
    std::ostringstream text;
    if (const std::optional<DWORD> code = WaitForExit(0)) {
      text << "; it ended with exit code " << *code;
    }
    text << "; its calls:";
    for (const std::string& call : CallsOf(Journal())) text << " " << call;
    const std::string error = StandardError();
    if (!error.empty()) text << "; standard error: " << error;
    return text.str();
  };
  // This is the first of the host's windows with the host title, in Z order.
  const HWND found = WaitForWindow(timeout_ms);
  if (!found) {
    return ::testing::AssertionFailure()
           << "no window of the host within " << timeout_ms << " ms"
           << how_far();
  }
  if (!WaitForJournal(
          [](const std::vector<JournalEntry>& journal) {
            return !EntriesOf(journal, "ViewFocus").empty();
          },
          Left(end))) {
    return ::testing::AssertionFailure()
           << "the view never got the focus within " << timeout_ms << " ms"
           << how_far();
  }
  // A sent message is answered only once the main thread takes messages
  // again, which after the focus step means the opening has finished.
  DWORD_PTR unused;
  // This also fails when the window is gone or the time left is used up.
  if (!SendMessageTimeoutW(found, WM_NULL, 0, 0, SMTO_NORMAL, Left(end),
                           &unused)) {
    return ::testing::AssertionFailure()
           << "the main thread did not take messages within " << timeout_ms
           << " ms" << how_far();
  }
  *window = found;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult HostProcess::WaitForEngineCreation(
    JournalEntry* record, DWORD timeout_ms) const {
  if (!started_) return started_;
  std::vector<JournalEntry> created;
  WaitForJournal(
      [&](const std::vector<JournalEntry>& journal) {
        created = EntriesOf(journal, "EngineCreate");
        return !created.empty();
      },
      timeout_ms);
  // The wait stops at the first creation, so two only show if both were already in the journal; a
  // timeout leaves zero, and in either case |record| is left untouched.
  if (created.size() != 1) {
    return ::testing::AssertionFailure()
           << created.size() << " engine creations within " << timeout_ms
           << " ms, not one";
  }
  *record = created.front();
  return ::testing::AssertionSuccess();
}

std::optional<DWORD> HostProcess::WaitForExit(DWORD timeout_ms) const {
  // A zero timeout only asks whether the host has ended, without waiting.
  if (!process_ || WaitForSingleObject(process_, timeout_ms) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

std::string HostProcess::StandardError() const { return error_.Read(); }

std::vector<JournalEntry> HostProcess::Journal() const {
  std::vector<JournalEntry> mine;
  for (JournalEntry& entry : ReadJournalFile(journal_)) {
    // Lines that other processes wrote to the same file carry another pid and are left out; a line
    // with no pid reads as 0.
    if (static_cast<DWORD>(entry.Number("pid")) == id_) {
      mine.push_back(std::move(entry));
    }
  }
  return mine;
}

bool HostProcess::WaitForJournal(
    const std::function<bool(const std::vector<JournalEntry>&)>& done,
    DWORD timeout_ms) const {
  return WaitUntil([&] { return done(Journal()); }, timeout_ms);
}

void* HostProcess::CopyIntoProcess(const void* bytes, size_t size) const {
  // The address returned lies in the host's address space and is meaningful only there; nullptr
  // means the allocation or the copy failed.
  void* remote = VirtualAllocEx(process_, nullptr, size,
                                MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!remote) return nullptr;
  SIZE_T written = 0;
  if (!WriteProcessMemory(process_, remote, bytes, size, &written) ||
      written != size) {
    return nullptr;
  }
  return remote;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeout_ms) {
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  while (true) {
    // The condition is tested before the deadline, so it is tried at least once. Tests then repeat
    // every 20 ms until it holds or the time runs out, and the result can come up to one sleep
    // late.
    if (condition()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(20);
  }
}
