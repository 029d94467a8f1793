// How the executable ends: closed, told to quit, failing to start (a file of
// the bundle or the platform missing or failing), or handing a second start
// over to the running instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/process/host_journal.h"
#include "tests/support/host_windows.h"
#include "tests/support/process.h"

namespace {

constexpr char kFailedToCreate[] = "Failed to create view controller.\n";

// How the window's life ends in the journal: the hook's WM_CLOSE, then
// everything the hook and the controller's destruction record from the
// hook's WM_DESTROY or the destruction on, whichever comes first.
std::vector<std::string> EndingOf(const std::vector<JournalEntry>& journal) {
  std::vector<std::string> ending;
  bool ending_began = false;
  for (const JournalEntry& entry : journal) {
    if (entry.call == "ViewControllerDestroy") {
      ending_began = true;
      ending.push_back(entry.call);
    } else if (entry.call == "TopLevelWindowProc") {
      const long long message = entry.Number("message");
      ending_began = ending_began || message == WM_DESTROY;
      if (ending_began || message == WM_CLOSE) {
        ending.push_back(HookLine(entry));
      }
    }
  }
  return ending;
}

// The main thread's COM apartment, as the engine sees it: single-threaded
// (the first of the process) from before the engine is made until the loop
// ends, then left.
constexpr char kMainApartment[] = "main-sta";
constexpr char kNoApartment[] = "none";

TEST(Process, ClosingTheWindowEndsWithExitCodeZero) {
  StagedBundle bundle;
  HostProcess host(bundle);
  HWND window = nullptr;
  ASSERT_TRUE(host.WaitUntilHosted(&window));
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(host.WaitForExit(), 0u);

  const std::vector<JournalEntry> journal = host.Journal();
  // The hook sees the close and the destruction; right then the controller
  // goes, once, and nothing reaches the hook any more.
  const std::vector<std::string> expected = {
      "TopLevelWindowProc 0x10 consumed=0", "TopLevelWindowProc 0x2 consumed=0",
      "ViewControllerDestroy"};
  EXPECT_EQ(EndingOf(journal), expected);
  const std::vector<JournalEntry> created =
      EntriesOf(journal, "ViewControllerCreate");
  const std::vector<JournalEntry> destroyed =
      EntriesOf(journal, "ViewControllerDestroy");
  ASSERT_EQ(created.size(), 1u);
  ASSERT_EQ(destroyed.size(), 1u);
  EXPECT_EQ(destroyed[0].Handle("controller"), created[0].Handle("result"));
  // The engine ends with its controller; nobody destroys it on its own.
  EXPECT_TRUE(EntriesOf(journal, "EngineDestroy").empty());

  // Shell dialogs and drag and drop need the single-threaded apartment, all
  // the time the window is served; COM is left once the loop is over.
  EXPECT_EQ(ApartmentAt(journal, "EngineCreate"), kMainApartment);
  EXPECT_EQ(ApartmentAt(journal, "ViewControllerDestroy"), kMainApartment);
  EXPECT_EQ(ApartmentAt(journal, "ProcessDetach"), kNoApartment);
}

TEST(Process, QuitMessageFromOutsideEndsWithExitCodeZero) {
  StagedBundle bundle;
  HostProcess host(bundle);
  HWND window = nullptr;
  ASSERT_TRUE(host.WaitUntilHosted(&window));
  const DWORD main_thread = GetWindowThreadProcessId(window, nullptr);
  ASSERT_TRUE(PostThreadMessageW(main_thread, WM_QUIT, 5, 0));
  // The quit message's own code is not the exit code.
  EXPECT_EQ(host.WaitForExit(), 0u);

  const std::vector<JournalEntry> journal = host.Journal();
  // The window object deletes the controller after the loop; the window's
  // destruction that follows reaches the hook no more.
  EXPECT_EQ(EndingOf(journal),
            std::vector<std::string>{"ViewControllerDestroy"});
  const std::vector<JournalEntry> created =
      EntriesOf(journal, "ViewControllerCreate");
  ASSERT_EQ(created.size(), 1u);
  const std::vector<JournalEntry> destroyed =
      EntriesOf(journal, "ViewControllerDestroy");
  ASSERT_EQ(destroyed.size(), 1u);
  EXPECT_EQ(destroyed[0].Handle("controller"), created[0].Handle("result"));
  // COM is left after this loop's end too.
  // NOTE: that COM is left before the window object goes does not show here:
  // Wine's input-method support holds the apartment of a thread with windows
  // as well, until its windows are gone.
  EXPECT_EQ(ApartmentAt(journal, "ProcessDetach"), kNoApartment);
}

// What the Windows loader ends a process with when an imported DLL is
// missing (STATUS_DLL_NOT_FOUND); Wine reports the same.
constexpr DWORD kDllNotFound = 0xC0000135;

struct StartFailureCase {
  const char* name;
  StagedBundle::Options bundle;
  // NYVEL_STAND_IN_FAIL, or empty.
  std::wstring fail;
  DWORD exit_code;
  // All of standard error, with LF line ends.
  std::string error;
  // Every call the failing host makes of the engine and the plugins; none
  // when the loader refuses the start and the host's entry never runs.
  std::vector<std::string> calls;
  // The failure ViewControllerCreate records; empty when it is not called.
  std::string controller_failure;
};

void PrintTo(const StartFailureCase& test_case, std::ostream* out) {
  *out << test_case.name;
}

StagedBundle::Options Whole() { return {}; }

StagedBundle::Options WithoutDataFolder() {
  StagedBundle::Options options;
  options.data_folder = false;
  return options;
}

StagedBundle::Options WithEmptyDataFolder() {
  StagedBundle::Options options;
  options.bundle_files = false;
  return options;
}

StagedBundle::Options Without(const wchar_t* dll) {
  StagedBundle::Options options;
  options.omitted_dlls = {dll};
  return options;
}

std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// A start with a file of the bundle or the platform missing or failing.
class StartFailureTest : public testing::TestWithParam<StartFailureCase> {};

TEST_P(StartFailureTest, EndsAtOnceWithoutAWindowOrAnyRegistration) {
  const StartFailureCase& test_case = GetParam();
  // A real Windows loader would ask the user about the missing DLL; the
  // error mode is inherited, so the started process fails quietly instead.
  SetErrorMode(SEM_FAILCRITICALERRORS);
  StagedBundle bundle(test_case.bundle);
  std::vector<std::pair<std::wstring, std::wstring>> environment;
  if (!test_case.fail.empty()) {
    environment.emplace_back(L"NYVEL_STAND_IN_FAIL", test_case.fail);
  }
  HostProcess host(bundle, L"", environment);
  ASSERT_TRUE(host.started());

  const std::optional<DWORD> exit_code = host.WaitForExit(20000);
  ASSERT_TRUE(exit_code.has_value()) << "still running";
  EXPECT_EQ(*exit_code, test_case.exit_code);
  // The failure line and nothing else: no complaint about plugin registrars.
  EXPECT_EQ(WithoutCarriageReturns(host.StandardError()), test_case.error);
  const std::vector<JournalEntry> journal = host.Journal();
  // No lookup, no registration, no focus, no hook and no destruction of a
  // controller that was never made.
  EXPECT_EQ(CallsOf(journal), test_case.calls);
  if (!test_case.calls.empty()) {
    // No loop ran, so COM was never left: the process ends in the apartment.
    EXPECT_EQ(ApartmentAt(journal, "ProcessDetach"), kMainApartment);
  }
  const std::vector<JournalEntry> created =
      EntriesOf(journal, "ViewControllerCreate");
  if (!test_case.controller_failure.empty()) {
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].Get("failure"), test_case.controller_failure);
    EXPECT_EQ(created[0].Handle("result"), 0u);
  }
  EXPECT_TRUE(HostClassWindows(kAnyProcess, kHostTitle).empty());
}

// The calls of a host whose engine is made but whose view controller is not.
const std::vector<std::string> kUpToTheController = {
    "GetDpiForMonitor", "EngineCreate", "EngineGetMessenger",
    "ViewControllerCreate", "ProcessDetach"};

INSTANTIATE_TEST_SUITE_P(
    Process, StartFailureTest,
    testing::Values(
        StartFailureCase{"EngineFails", Whole(), L"engine", 1, kFailedToCreate,
                         {"GetDpiForMonitor", "EngineCreate", "ProcessDetach"},
                         ""},
        StartFailureCase{"ControllerFails", Whole(), L"controller", 1,
                         kFailedToCreate, kUpToTheController, "switched"},
        // A bundle without its files still makes an engine; the controller,
        // which runs it, fails.
        StartFailureCase{"NoDataFolder", WithoutDataFolder(), L"", 1,
                         kFailedToCreate, kUpToTheController, "bundle"},
        StartFailureCase{"EmptyDataFolder", WithEmptyDataFolder(), L"", 1,
                         kFailedToCreate, kUpToTheController, "bundle"},
        // The loader refuses the start: nothing of the host runs.
        StartFailureCase{"PluginDll", Without(L"window_manager_plugin.dll"),
                         L"", kDllNotFound, "", {}, ""},
        StartFailureCase{"EngineDll", Without(L"flutter_windows.dll"), L"",
                         kDllNotFound, "", {}, ""}),
    [](const testing::TestParamInfo<StartFailureCase>& info) {
      return std::string(info.param.name);
    });

struct SecondStartCase {
  const char* name;
  // How the test leaves the running window first; 0 leaves it hidden.
  int show_first;
  // Whether SendAppLink finds the running window visible.
  bool visible_at_hand_over;
  // Whether the running window is maximised after the hand-over; it is
  // never left minimised.
  bool zoomed;
};

void PrintTo(const SecondStartCase& test_case, std::ostream* out) {
  *out << test_case.name;
}

class SecondStartForeground : public testing::TestWithParam<SecondStartCase> {};

TEST_P(SecondStartForeground, HandsOverToTheRunningWindowAndEndsWithExitCodeOne) {
  const SecondStartCase& test_case = GetParam();
  StagedBundle bundle;
  HostProcess first(bundle);
  HWND window = nullptr;
  ASSERT_TRUE(first.WaitUntilHosted(&window));
  if (test_case.show_first) {
    ShowWindow(window, test_case.show_first);
    ASSERT_EQ(IsIconic(window) != FALSE, test_case.show_first == SW_MINIMIZE);
    ASSERT_EQ(IsZoomed(window) != FALSE, test_case.show_first == SW_MAXIMIZE);
  }

  HostProcess second(bundle);
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.WaitForExit(), 1u);

  // The second process only hands over: no engine, no plugin, no window,
  // and it ends without leaving COM.
  const std::vector<JournalEntry> handed = second.Journal();
  EXPECT_EQ(CallsOf(handed),
            (std::vector<std::string>{"SendAppLink", "ProcessDetach"}));
  ASSERT_FALSE(handed.empty());
  EXPECT_EQ(handed[0].Handle("window"), Handle(window));
  EXPECT_EQ(handed[0].Number("visible"),
            test_case.visible_at_hand_over ? 1 : 0);
  EXPECT_EQ(ApartmentAt(handed, "ProcessDetach"), kMainApartment);

  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetForegroundWindow(), window);
  // Raised to the top, not made a window that stays on top of all others.
  EXPECT_EQ(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_FALSE(IsIconic(window));
  EXPECT_EQ(IsZoomed(window) != FALSE, test_case.zoomed);

  // The first runs on with its one window and its one view.
  EXPECT_FALSE(first.WaitForExit(0));
  EXPECT_EQ(HostClassWindows(first.id(), kHostTitle),
            std::vector<HWND>{window});
  const std::vector<JournalEntry> running = first.Journal();
  EXPECT_EQ(EntriesOf(running, "ViewControllerCreate").size(), 1u);
  EXPECT_TRUE(EntriesOf(running, "ViewControllerDestroy").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Process, SecondStartForeground,
    testing::Values(
        // Shown normal, which shows the hidden window.
        SecondStartCase{"Hidden", 0, false, false},
        SecondStartCase{"Minimised", SW_MINIMIZE, true, false},
        SecondStartCase{"Maximised", SW_MAXIMIZE, true, true}),
    [](const testing::TestParamInfo<SecondStartCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
