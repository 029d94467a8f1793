#include "tests/support/foreground_check.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

namespace {

// What the running case did with the foreground, and the processes whose
// windows count as its own besides this one.
struct CaseRecord {
  std::mutex mutex;
  std::vector<std::string> uses;
  std::set<DWORD> processes;
};

CaseRecord& record() {
  static CaseRecord* const instance = new CaseRecord;
  return *instance;
}

std::string Narrow(const wchar_t* text) {
  char narrow[256] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, sizeof(narrow) - 1,
                      nullptr, nullptr);
  return narrow;
}

// "the window 0000000000010052 of class FLUTTER_RUNNER_WIN32_WINDOW, process
// 36".
std::string Describe(HWND window) {
  wchar_t name[128] = {};
  GetClassNameW(window, name, 128);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char handle[32];
  std::snprintf(handle, sizeof(handle), "%p", static_cast<void*>(window));
  return std::string("the window ") + handle + " of class " + Narrow(name) +
         ", process " + std::to_string(process);
}

bool IsTopLevel(HWND window) {
  return GetAncestor(window, GA_PARENT) == GetDesktopWindow();
}

// Sees the messages sent to the test thread's windows. A top-level window is
// shown through WM_WINDOWPOSCHANGING with SWP_SHOWWINDOW, whether by
// ShowWindow, SetWindowPos or its creation with WS_VISIBLE.
// NOTE: Wine activates a hidden window whenever its child takes the focus
// (WM_ACTIVATE with WA_ACTIVE, WM_NCACTIVATE with FALSE) without giving it
// the foreground, so only WM_NCACTIVATE with TRUE counts.
LRESULT CALLBACK SentMessageHook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION) {
    const CWPSTRUCT& sent = *reinterpret_cast<const CWPSTRUCT*>(lparam);
    if (sent.message == WM_WINDOWPOSCHANGING && IsTopLevel(sent.hwnd) &&
        (reinterpret_cast<const WINDOWPOS*>(sent.lParam)->flags &
         SWP_SHOWWINDOW)) {
      NoteForegroundUse(Describe(sent.hwnd) + " was shown");
    } else if (sent.message == WM_NCACTIVATE && sent.wParam &&
               IsTopLevel(sent.hwnd)) {
      NoteForegroundUse(Describe(sent.hwnd) +
                        " was activated as the foreground window");
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// Sees the test thread's windows go. A window can take the foreground without
// any message (see the poll below); one that still has it when it goes shows
// here.
LRESULT CALLBACK DestroyHook(int code, WPARAM wparam, LPARAM lparam) {
  const HWND window = reinterpret_cast<HWND>(wparam);
  if (code == HCBT_DESTROYWND && window == GetForegroundWindow()) {
    NoteForegroundUse(Describe(window) +
                      " was the foreground window when it was destroyed");
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// Whether |window| belongs to this process or to one the case watches.
bool OfTheCase(HWND window) {
  DWORD process = 0;
  if (!GetWindowThreadProcessId(window, &process)) return false;
  if (process == GetCurrentProcessId()) return true;
  std::lock_guard<std::mutex> lock(record().mutex);
  return record().processes.count(process) != 0;
}

// Looks at the foreground window every few milliseconds while it lives.
class ForegroundPoll {
 public:
  ForegroundPoll()
      : stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        thread_([this] { Run(); }) {}
  ~ForegroundPoll() {
    SetEvent(stop_);
    thread_.join();
    CloseHandle(stop_);
  }
  ForegroundPoll(const ForegroundPoll&) = delete;
  ForegroundPoll& operator=(const ForegroundPoll&) = delete;

 private:
  void Run() {
    HWND last = nullptr;
    do {
      const HWND foreground = GetForegroundWindow();
      if (foreground != last) {
        last = foreground;
        if (foreground && OfTheCase(foreground)) {
          NoteForegroundUse(Describe(foreground) +
                            " was the foreground window");
        }
      }
    } while (WaitForSingleObject(stop_, 2) == WAIT_TIMEOUT);
  }

  const HANDLE stop_;
  std::thread thread_;
};

enum class Lock { kNotTold, kHeld, kNotHeld, kUnreadable };

// What ctest told the case about the lock "foreground".
Lock LockFromEnvironment(std::string* value) {
  char text[32] = {};
  const DWORD length =
      GetEnvironmentVariableA("NYVEL_FOREGROUND_LOCK", text, sizeof(text));
  if (length == 0) return Lock::kNotTold;
  *value = length < sizeof(text) ? text : "(too long)";
  if (*value == "held") return Lock::kHeld;
  if (*value == "not-held") return Lock::kNotHeld;
  return Lock::kUnreadable;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class ForegroundCheck : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    lock_ = LockFromEnvironment(&told_);
    if (lock_ == Lock::kNotTold) return;
    {
      std::lock_guard<std::mutex> lock(record().mutex);
      record().uses.clear();
      record().processes.clear();
    }
    hooks_error_ = 0;
    for (const auto& [kind, procedure] :
         {std::pair<int, HOOKPROC>{WH_CALLWNDPROC, SentMessageHook},
          {WH_CBT, DestroyHook}}) {
      const HHOOK hook =
          SetWindowsHookExW(kind, procedure, nullptr, GetCurrentThreadId());
      if (hook) {
        hooks_.push_back(hook);
      } else {
        hooks_error_ = GetLastError();
      }
    }
    poll_ = std::make_unique<ForegroundPoll>();
  }

  // Runs before the result is printed: a failure added here is the case's.
  void OnTestEnd(const testing::TestInfo& test) override {
    if (lock_ == Lock::kNotTold) return;
    poll_.reset();
    for (const HHOOK hook : hooks_) UnhookWindowsHookEx(hook);
    hooks_.clear();
    EXPECT_EQ(hooks_error_, 0u)
        << "the check could not watch the test thread's windows";
    if (lock_ == Lock::kUnreadable) {
      ADD_FAILURE() << "NYVEL_FOREGROUND_LOCK is \"" << told_
                    << "\", neither \"held\" nor \"not-held\"";
      return;
    }
    const bool held = lock_ == Lock::kHeld;
    const bool named = EndsWith(test.test_suite_name(), kForegroundSuffix);
    EXPECT_EQ(held, named)
        << "the suite " << test.test_suite_name() << " is "
        << (named ? "" : "not ") << "named for the lock \"foreground\", but "
        << "ctest " << (held ? "gave" : "did not give") << " it: the rule in "
        << "tests/CMakeLists.txt and the one in "
        << "tests/support/foreground_check.h differ";
    std::vector<std::string> uses;
    {
      std::lock_guard<std::mutex> lock(record().mutex);
      uses = record().uses;
    }
    if (held || uses.empty()) return;
    std::ostringstream text;
    text << "this case used the desktop's one foreground without the lock "
            "\"foreground\"; name its suite ..."
         << kForegroundSuffix << " (tests/CMakeLists.txt says why):";
    for (const std::string& use : uses) text << "\n  " << use;
    ADD_FAILURE() << text.str();
  }

 private:
  Lock lock_ = Lock::kNotTold;
  std::string told_;
  std::vector<HHOOK> hooks_;
  // Why a hook could not be set; 0 when none failed.
  DWORD hooks_error_ = 0;
  std::unique_ptr<ForegroundPoll> poll_;
};

}  // namespace

testing::TestEventListener* NewForegroundCheck() {
  return new ForegroundCheck;
}

void WatchForegroundOf(DWORD process) {
  std::lock_guard<std::mutex> lock(record().mutex);
  record().processes.insert(process);
}

void StopWatchingForegroundOf(DWORD process) {
  std::lock_guard<std::mutex> lock(record().mutex);
  record().processes.erase(process);
}

void NoteForegroundUse(const std::string& what) {
  std::lock_guard<std::mutex> lock(record().mutex);
  std::vector<std::string>& uses = record().uses;
  if (std::find(uses.begin(), uses.end(), what) == uses.end()) {
    uses.push_back(what);
  }
}
