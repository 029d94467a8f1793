// The stand-in engine's journal file under several processes appending to it
// at once, as a running host and its second starts do: every line must arrive
// whole and exactly once, also when a writer ends while holding the lock.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/journal.h"
#include "tests/support/program_folder.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr wchar_t kJournalVariable[] = L"NYVEL_STAND_IN_JOURNAL";

// The journal file's name in |folder|, spelt as writer |writer| names it: the
// spellings of one file must share one lock.
std::wstring Spelling(int writer, const std::wstring& folder) {
  std::wstring path = folder + L"\\journal.txt";
  switch (writer % 3) {
    case 0:
      return path;
    case 1:
      CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
      return path;
    default:
      // Relative to the writer's current folder, which is |folder|.
      return L"journal.txt";
  }
}

// journal_writer processes (see journal_writer.cpp) that share one step
// count, one start signal and one end signal. Those still running when the
// object goes are ended.
class JournalWriters {
 public:
  JournalWriters() {
    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
    step_ = CreateSemaphoreW(&inheritable, 0, 1000, nullptr);
    start_ = CreateEventW(&inheritable, /*bManualReset=*/TRUE,
                          /*bInitialState=*/FALSE, nullptr);
    end_ = CreateEventW(&inheritable, /*bManualReset=*/TRUE,
                        /*bInitialState=*/FALSE, nullptr);
  }
  ~JournalWriters() {
    for (const Process& process : processes_) {
      if (WaitForSingleObject(process.handle, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process.handle, 255);
        WaitForSingleObject(process.handle, 10000);
      }
      CloseHandle(process.handle);
    }
    for (HANDLE handle : {step_, start_, end_}) {
      if (handle) CloseHandle(handle);
    }
  }
  JournalWriters(const JournalWriters&) = delete;
  JournalWriters& operator=(const JournalWriters&) = delete;

  // Starts writer number |writer|, which records |lines| lines once the
  // writers are started, naming the journal file in |folder| as |journal|.
  ::testing::AssertionResult AddWriter(int writer, int lines,
                                       const std::wstring& journal,
                                       const std::wstring& folder) {
    return Launch(std::to_wstring(writer) + L" " + std::to_wstring(lines) +
                      L" " + Value(step_) + L" " + Value(start_) + L" " +
                      Value(end_),
                  writer, journal, folder);
  }

  // Starts a process that takes the lock of the journal file |journal| in
  // |folder| and holds it until it is ended.
  ::testing::AssertionResult AddHolder(const std::wstring& journal,
                                       const std::wstring& folder) {
    return Launch(L"hold " + Value(step_), kHolder, journal, folder);
  }

  // Waits until every process started so far is ready: a writer waits for the
  // start signal, a holder holds the lock.
  ::testing::AssertionResult WaitUntilReady() {
    const size_t more = processes_.size() - ready_;
    ready_ = processes_.size();
    return WaitForSteps(more, "ready");
  }

  // Lets every writer record its lines.
  void Start() { SetEvent(start_); }

  // Waits until every writer has recorded its lines; each keeps running.
  ::testing::AssertionResult WaitUntilWritten() {
    return WaitForSteps(WriterIds().size(), "done writing");
  }

  // Ends the holders, as a test may end a host at any time.
  void EndHolders() {
    for (const Process& process : processes_) {
      if (process.writer != kHolder) continue;
      TerminateProcess(process.handle, 255);
      WaitForSingleObject(process.handle, 10000);
    }
  }

  // Lets the writers end, and waits until each has ended with exit code 0.
  ::testing::AssertionResult End() {
    SetEvent(end_);
    for (const Process& process : processes_) {
      if (process.writer == kHolder) continue;
      DWORD code = 0;
      if (WaitForSingleObject(process.handle, 30000) != WAIT_OBJECT_0 ||
          !GetExitCodeProcess(process.handle, &code) || code != 0) {
        return ::testing::AssertionFailure()
               << "writer " << process.writer
               << " did not end with exit code 0 within 30 s (" << code << ")";
      }
    }
    return ::testing::AssertionSuccess();
  }

  // The process id of each writer, by its number.
  std::map<int, DWORD> WriterIds() const {
    std::map<int, DWORD> ids;
    for (const Process& process : processes_) {
      if (process.writer != kHolder) ids[process.writer] = process.id;
    }
    return ids;
  }

 private:
  static constexpr int kHolder = -1;

  struct Process {
    HANDLE handle;
    DWORD id;
    // Its number; kHolder for a holder.
    int writer;
  };

  // A handle's value, which an inheriting child shares.
  static std::wstring Value(HANDLE handle) {
    return std::to_wstring(reinterpret_cast<uintptr_t>(handle));
  }

  ::testing::AssertionResult WaitForSteps(size_t count, const char* what) {
    for (size_t taken = 0; taken < count; ++taken) {
      if (WaitForSingleObject(step_, 30000) != WAIT_OBJECT_0) {
        return ::testing::AssertionFailure()
               << count - taken << " of " << count << " not " << what
               << " within 30 s";
      }
    }
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult Launch(const std::wstring& arguments, int writer,
                                    const std::wstring& journal,
                                    const std::wstring& folder) {
    if (!step_ || !start_ || !end_) {
      return ::testing::AssertionFailure() << "no semaphore or events";
    }
    const std::wstring program = ProgramFolder() + L"\\journal_writer.exe";
    std::wstring command_line = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    // The stand-in engine reads the variable as it loads; this process's
    // copy loaded long ago.
    SetEnvironmentVariableW(kJournalVariable, journal.c_str());
    const BOOL started = CreateProcessW(
        program.c_str(), command_line.data(), nullptr, nullptr,
        /*bInheritHandles=*/TRUE, CREATE_NO_WINDOW, nullptr, folder.c_str(),
        &startup, &info);
    const DWORD error = GetLastError();
    SetEnvironmentVariableW(kJournalVariable, nullptr);
    if (!started) {
      return ::testing::AssertionFailure()
             << "cannot start journal_writer.exe: error " << error;
    }
    CloseHandle(info.hThread);
    processes_.push_back({info.hProcess, info.dwProcessId, writer});
    return ::testing::AssertionSuccess();
  }

  HANDLE step_ = nullptr;
  HANDLE start_ = nullptr;
  HANDLE end_ = nullptr;
  std::vector<Process> processes_;
  // How many processes have been seen ready.
  size_t ready_ = 0;
};

bool Digits(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    if (!std::isdigit(c)) return false;
  }
  return true;
}

// Whether |entry|, read from |line|, is |line| exactly, with the fields
// |keys| in that order.
bool Exactly(const JournalEntry& entry, const std::string& line,
             const std::vector<std::string>& keys) {
  if (entry.fields.size() != keys.size()) return false;
  std::string written = entry.call;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (entry.fields[i].first != keys[i]) return false;
    written += "\t" + entry.fields[i].first + "=" + entry.fields[i].second;
  }
  return written == line && Digits(entry.Get("pid")) && Digits(entry.Get("t"));
}

// Whether |journal| holds, each whole and exactly once, the |lines| lines of
// every writer of |writers| (number to process id) and the line of each
// writer's end, and nothing else.
::testing::AssertionResult EveryLineOnce(const std::string& journal,
                                         const std::map<int, DWORD>& writers,
                                         int lines) {
  std::map<DWORD, int> writer_of;
  for (const auto& [writer, id] : writers) writer_of[id] = writer;
  std::map<std::pair<int, int>, int> recorded;
  std::map<DWORD, int> ends;
  std::vector<std::string> not_whole;
  size_t start = 0;
  while (start < journal.size()) {
    size_t end = journal.find('\n', start);
    if (end == std::string::npos) end = journal.size();
    const std::string line = journal.substr(start, end - start);
    start = end + 1;
    const JournalEntry entry = ParseJournalLine(line);
    const auto writer = writer_of.find(static_cast<DWORD>(entry.Number("pid")));
    if (writer != writer_of.end() && entry.call == "JournalLine" &&
        Exactly(entry, line, {"writer", "seq", "pid", "t"}) &&
        entry.Get("writer") == std::to_string(writer->second) &&
        Digits(entry.Get("seq")) && entry.Number("seq") < lines) {
      ++recorded[{writer->second, static_cast<int>(entry.Number("seq"))}];
    } else if (writer != writer_of.end() && entry.call == "ProcessDetach" &&
               Exactly(entry, line, {"apartment", "pid", "t"})) {
      ++ends[writer->first];
    } else {
      not_whole.push_back(line);
    }
  }
  const size_t expected = writers.size() * (lines + 1);
  size_t lost = 0;
  size_t repeated = 0;
  const auto count = [&](int times) {
    if (times == 0) ++lost;
    if (times > 1) repeated += times - 1;
  };
  for (const auto& [writer, id] : writers) {
    for (int seq = 0; seq < lines; ++seq) {
      const auto found = recorded.find({writer, seq});
      count(found == recorded.end() ? 0 : found->second);
    }
    const auto found = ends.find(id);
    count(found == ends.end() ? 0 : found->second);
  }
  if (lost == 0 && repeated == 0 && not_whole.empty()) {
    return ::testing::AssertionSuccess();
  }
  std::ostringstream report;
  report << "of " << expected << " lines, " << lost << " lost, " << repeated
         << " repeated; " << not_whole.size() << " lines not whole";
  for (size_t i = 0; i < not_whole.size() && i < 3; ++i) {
    report << "\n  [" << not_whole[i] << "]";
  }
  return ::testing::AssertionFailure() << report.str();
}

// A fresh folder with an empty journal file in it.
class StandInJournal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.made());
    HANDLE file = CreateFileW(journal().c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    CloseHandle(file);
  }

  const std::wstring& folder() const { return folder_.path(); }
  std::wstring journal() const { return folder() + L"\\journal.txt"; }

 private:
  TempFolder folder_{L"nyvel-journal"};
};

TEST_F(StandInJournal, EveryLineOfWritersAtOnceArrivesWholeAndOnce) {
  constexpr int kWriters = 10;
  constexpr int kLines = 2000;
  JournalWriters writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    ASSERT_TRUE(writers.AddWriter(writer, kLines, Spelling(writer, folder()),
                                  folder()));
  }
  // Every writer waits at the start line, so that all of them write at once.
  ASSERT_TRUE(writers.WaitUntilReady());
  writers.Start();
  ASSERT_TRUE(writers.WaitUntilWritten());
  ASSERT_TRUE(writers.End());

  EXPECT_TRUE(
      EveryLineOnce(ReadSharedFile(journal()), writers.WriterIds(), kLines));
}

TEST_F(StandInJournal, AWriterEndedWhileHoldingTheLockHandsItOn) {
  constexpr int kWriters = 4;
  constexpr int kLines = 200;
  JournalWriters writers;
  ASSERT_TRUE(writers.AddHolder(Spelling(0, folder()), folder()));
  ASSERT_TRUE(writers.WaitUntilReady());
  for (int writer = 0; writer < kWriters; ++writer) {
    ASSERT_TRUE(writers.AddWriter(writer, kLines, Spelling(writer, folder()),
                                  folder()));
  }
  ASSERT_TRUE(writers.WaitUntilReady());
  writers.Start();

  // While the lock is held, however a writer spells the file's name, no line
  // gets through.
  Sleep(500);
  EXPECT_EQ(ReadJournalFile(journal()).size(), 0u)
      << "lines recorded while the lock was held";

  // The writers take turns from then on, each still running after its lines,
  // as a host does.
  writers.EndHolders();
  ASSERT_TRUE(writers.WaitUntilWritten());
  ASSERT_TRUE(writers.End());
  EXPECT_TRUE(
      EveryLineOnce(ReadSharedFile(journal()), writers.WriterIds(), kLines));
}

}  // namespace
