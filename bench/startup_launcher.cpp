// Times start-up: from CreateProcessW to the stand-in engine's ViewPlaced
// line with a non-null parent (the view hosted in the top-level window),
// for nyvel.exe and the baseline program, alternated.
//
//   startup_launcher HOST.exe BASELINE.exe PAIRS WARMUP
//
// Both programs run in the current folder, which holds the bundle. The end
// time is the engine's own timestamp; both ends are QueryPerformanceCounter
// ticks, which all processes share (under Wine the system monotonic clock),
// and every sample is checked to lie between the launch and the moment the
// line was read.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_stats.h"

namespace {

struct Sample {
  bool ok = false;
  double milliseconds = 0.0;
  // Up to the engine's first journal line (the DPI query just before the
  // window is created), and from there to the hosted view.
  double before_engine = 0.0;
  double from_engine = 0.0;
};

// Appends what was added to |file| since the last call to |text|.
void ReadMore(HANDLE file, std::string* text) {
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read) {
    text->append(buffer, read);
  }
}

// The value of |key| in a journal line, or empty.
std::string Field(const std::string& line, const char* key) {
  const std::string tag = std::string("\t") + key + "=";
  const size_t start = line.find(tag);
  if (start == std::string::npos) return {};
  const size_t begin = start + tag.size();
  const size_t end = line.find('\t', begin);
  return line.substr(begin, end == std::string::npos ? end : end - begin);
}

// Finds the line of |pid| that marks the hosted view: its tick and the
// window that hosts it.
bool FindHostedView(const std::string& journal, DWORD pid, long long* tick,
                    HWND* parent, long long* first_tick) {
  const std::string pid_text = std::to_string(pid);
  size_t begin = 0;
  *first_tick = 0;
  while (begin < journal.size()) {
    size_t end = journal.find('\n', begin);
    if (end == std::string::npos) break;  // a line still being written
    const std::string line = journal.substr(begin, end - begin);
    begin = end + 1;
    if (Field(line, "pid") != pid_text) continue;
    const long long t = std::strtoll(Field(line, "t").c_str(), nullptr, 10);
    if (!*first_tick) *first_tick = t;
    if (line.compare(0, 11, "ViewPlaced\t") != 0) continue;
    const std::string parent_text = Field(line, "parent");
    const unsigned long long handle =
        std::strtoull(parent_text.c_str(), nullptr, 16);
    if (!handle) continue;
    HWND candidate = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
    // A message-only parent is not the top-level window.
    if (GetAncestor(candidate, GA_ROOT) != candidate) continue;
    *tick = t;
    *parent = candidate;
    return true;
  }
  return false;
}

Sample Launch(const std::wstring& program, const std::wstring& journal) {
  Sample sample;
  DeleteFileW(journal.c_str());
  // Opened once and read on from where the last read stopped: each open
  // would be a round trip to the wineserver that the starting child needs.
  HANDLE file = CreateFileW(
      journal.c_str(), GENERIC_READ,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot create the journal: %lu\n", GetLastError());
    return sample;
  }
  std::string text;
  SetEnvironmentVariableW(L"NYVEL_STAND_IN_JOURNAL", journal.c_str());
  // One program at a time. The lock that writers sharing a journal take costs
  // two wineserver round trips a line, and before its view is hosted the host
  // writes some fifty lines more than the baseline (its plugin registrations).
  SetEnvironmentVariableW(L"NYVEL_STAND_IN_JOURNAL_SOLE_WRITER", L"1");
  std::wstring command_line = L"\"" + program + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  const long long start = bench::Now();
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr,
                      FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "CreateProcessW failed: %lu\n", GetLastError());
    CloseHandle(file);
    return sample;
  }
  CloseHandle(process.hThread);

  long long placed = 0;
  long long first = 0;
  HWND window = nullptr;
  const long long deadline =
      start + static_cast<long long>(30.0 / bench::SecondsPerTick());
  bool found = false;
  while (!found) {
    // Polling latency does not enter the sample: the line carries its time.
    ReadMore(file, &text);
    found = FindHostedView(text, process.dwProcessId, &placed, &window, &first);
    if (found) break;
    if (WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0 ||
        bench::Now() > deadline) {
      break;
    }
  }
  const long long seen = bench::Now();
  if (found) {
    if (start < first && first <= placed && placed < seen) {
      sample.ok = true;
      const double to_ms = 1000.0 * bench::SecondsPerTick();
      sample.milliseconds = static_cast<double>(placed - start) * to_ms;
      sample.before_engine = static_cast<double>(first - start) * to_ms;
      sample.from_engine = static_cast<double>(placed - first) * to_ms;
    } else {
      std::fprintf(stderr,
                   "clock not shared: launch %lld, first line %lld, view "
                   "hosted %lld, read %lld\n",
                   start, first, placed, seen);
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
  } else {
    std::fprintf(stderr, "no hosted view from %ls\n", program.c_str());
  }
  if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 2);
    WaitForSingleObject(process.hProcess, 10000);
  }
  CloseHandle(process.hProcess);
  CloseHandle(file);
  // Lets the ended process's teardown (its windows on the display, its
  // handles in the wineserver) finish before the next start is timed.
  Sleep(50);
  return sample;
}

std::wstring FullPath(const wchar_t* path) {
  wchar_t buffer[MAX_PATH];
  GetFullPathNameW(path, MAX_PATH, buffer, nullptr);
  return buffer;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: startup_launcher HOST.exe BASELINE.exe PAIRS WARMUP\n");
    return 2;
  }
  const std::wstring host = FullPath(argv[1]);
  const std::wstring baseline = FullPath(argv[2]);
  const int pairs = _wtoi(argv[3]);
  const int warmup = _wtoi(argv[4]);
  const std::wstring journal = FullPath(L"startup-journal.txt");

  std::vector<double> host_samples;
  std::vector<double> baseline_samples;
  std::vector<double> host_before, baseline_before;
  std::vector<double> host_from, baseline_from;
  int failures = 0;
  for (int pair = -warmup; pair < pairs && failures < 5; ++pair) {
    const Sample a = Launch(host, journal);
    const Sample b = Launch(baseline, journal);
    if (!a.ok || !b.ok) {
      ++failures;
      continue;
    }
    if (pair < 0) continue;
    host_samples.push_back(a.milliseconds);
    baseline_samples.push_back(b.milliseconds);
    host_before.push_back(a.before_engine);
    baseline_before.push_back(b.before_engine);
    host_from.push_back(a.from_engine);
    baseline_from.push_back(b.from_engine);
  }
  DeleteFileW(journal.c_str());
  if (failures >= 5 || host_samples.empty()) {
    std::fprintf(stderr, "start-up benchmark failed\n");
    return 1;
  }
  char name[96];
  std::snprintf(name, sizeof(name),
                "Start-up: CreateProcessW to view hosted (%zu pairs)",
                host_samples.size());
  bench::PrintRow(name, host_samples, baseline_samples, "ms", 1.05);
  bench::PrintRow("Start-up, part: launch to the DPI query before the window", host_before,
                  baseline_before, "ms", 0);
  bench::PrintRow("Start-up, part: window, engine and view hosted",
                  host_from, baseline_from, "ms", 0);
  return 0;
}
