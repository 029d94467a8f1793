// How the executable ends: closed, told to quit, failing to host the engine's
// view, or handing a second start over to the running instance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/process/host_journal.h"
#include "tests/support/host_windows.h"
#include "tests/support/process.h"

namespace {

constexpr char kFailedToCreate[] = "Failed to create view controller.";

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

struct FailureCase {
  const char* name;
  // NYVEL_STAND_IN_FAIL, or empty.
  std::wstring fail;
  bool data_folder;
  // Every call the failing host makes of the engine and the plugins.
  std::vector<std::string> calls;
  // The failure ViewControllerCreate records; empty when it is not called.
  std::string controller_failure;
};

void PrintTo(const FailureCase& test_case, std::ostream* out) {
  *out << test_case.name;
}

class StartFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(StartFailureTest, EndsWithExitCodeOneAndRegistersNothing) {
  const FailureCase& test_case = GetParam();
  StagedBundle::Options options;
  options.data_folder = test_case.data_folder;
  StagedBundle bundle(options);
  std::vector<std::pair<std::wstring, std::wstring>> environment;
  if (!test_case.fail.empty()) {
    environment.emplace_back(L"NYVEL_STAND_IN_FAIL", test_case.fail);
  }
  HostProcess host(bundle, L"", environment);
  ASSERT_TRUE(host.started());
  EXPECT_EQ(host.WaitForExit(), 1u);

  const std::string error = host.StandardError();
  EXPECT_NE(error.find(kFailedToCreate), std::string::npos) << error;
  EXPECT_EQ(error.find("Cannot get plugin registrar"), std::string::npos)
      << error;
  const std::vector<JournalEntry> journal = host.Journal();
  // No lookup, no registration, no hook and no destruction of a controller
  // that was never made.
  EXPECT_EQ(CallsOf(journal), test_case.calls);
  // No loop ran, so COM was never left: the process ends in the apartment.
  EXPECT_EQ(ApartmentAt(journal, "ProcessDetach"), kMainApartment);
  const std::vector<JournalEntry> created =
      EntriesOf(journal, "ViewControllerCreate");
  if (!test_case.controller_failure.empty()) {
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].Get("failure"), test_case.controller_failure);
    EXPECT_EQ(created[0].Handle("result"), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Process, StartFailureTest,
    testing::Values(
        FailureCase{"EngineFails",
                    L"engine",
                    true,
                    {"GetDpiForMonitor", "EngineCreate", "ProcessDetach"},
                    ""},
        FailureCase{"ControllerFails",
                    L"controller",
                    true,
                    {"GetDpiForMonitor", "EngineCreate", "EngineGetMessenger",
                     "ViewControllerCreate", "ProcessDetach"},
                    "switched"},
        FailureCase{"DataFolderMissing",
                    L"",
                    false,
                    {"GetDpiForMonitor", "EngineCreate", "EngineGetMessenger",
                     "ViewControllerCreate", "ProcessDetach"},
                    "bundle"}),
    [](const testing::TestParamInfo<FailureCase>& info) {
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
