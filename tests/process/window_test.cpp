// The window the executable opens: its scaled geometry, the view that fills
// it, the plugins registered before the view is placed, and who shows it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/process/host_journal.h"
#include "tests/support/expected_plugins.h"
#include "tests/support/process.h"

namespace {

struct DpiCase {
  UINT dpi;
  // (10, 10, 1200, 800) scaled by dpi / 96 and truncated, as a window rect.
  RECT expected;
};

void PrintTo(const DpiCase& test_case, std::ostream* out) {
  *out << test_case.dpi << " DPI";
}

class WindowGeometryTest : public testing::TestWithParam<DpiCase> {};

TEST_P(WindowGeometryTest, HiddenWindowAtScaledGeometryFilledByView) {
  const DpiCase& test_case = GetParam();
  StagedBundle bundle;
  HostProcess host(bundle, L"",
                   {{L"NYVEL_STAND_IN_DPI", std::to_wstring(test_case.dpi)}});
  HWND window = nullptr;
  ASSERT_TRUE(host.WaitUntilHosted(&window));

  RECT frame = {};
  GetWindowRect(window, &frame);
  EXPECT_EQ(frame.left, test_case.expected.left);
  EXPECT_EQ(frame.top, test_case.expected.top);
  EXPECT_EQ(frame.right, test_case.expected.right);
  EXPECT_EQ(frame.bottom, test_case.expected.bottom);

  const std::vector<JournalEntry> journal = host.Journal();
  const Placement filling = FillingClientArea(window);
  const std::vector<JournalEntry> created =
      EntriesOf(journal, "ViewControllerCreate");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].Number("width"), filling.width);
  EXPECT_EQ(created[0].Number("height"), filling.height);
  std::optional<JournalEntry> placed = LastViewPlaced(journal);
  ASSERT_TRUE(placed);
  EXPECT_EQ(PlacementOf(*placed), filling);

  // The opening is over and the application did not ask to be shown.
  EXPECT_FALSE(IsWindowVisible(window));
}

INSTANTIATE_TEST_SUITE_P(
    Process, WindowGeometryTest,
    testing::Values(DpiCase{96, {10, 10, 1210, 810}},
                    // 1200 * 97 / 96 = 1212.5 and 800 * 97 / 96 = 808.33
                    // are truncated, not rounded.
                    DpiCase{97, {10, 10, 1222, 818}},
                    DpiCase{120, {12, 12, 1512, 1012}},
                    DpiCase{144, {15, 15, 1815, 1215}}),
    [](const testing::TestParamInfo<DpiCase>& info) {
      return "Dpi" + std::to_string(info.param.dpi);
    });

// The plugins in the executable record nothing; each of the others records
// its registration from the library the executable imported it from.
TEST(Process, StartUpRegistersEveryPluginBeforeTheViewIsPlaced) {
  StagedBundle bundle;
  HostProcess host(bundle);
  HWND window = nullptr;
  ASSERT_TRUE(host.WaitUntilHosted(&window));
  const std::vector<JournalEntry> journal = host.Journal();

  std::vector<std::string> expected = {"GetDpiForMonitor", "EngineCreate",
                                       "EngineGetMessenger",
                                       "ViewControllerCreate"};
  for (const ExpectedPlugin& plugin : kExpectedPlugins) {
    expected.push_back(std::string("EngineGetPluginRegistrar ") +
                       plugin.registrar_name);
    if (plugin.library) {
      expected.push_back(std::string("PluginRegister ") + plugin.library + " " +
                         plugin.registration_function);
    }
  }
  expected.push_back("ViewPlaced in the window");

  // The start-up calls in order, up to the first placement of the view in
  // the window; each registration checked against the lookup before it.
  std::vector<std::string> actual;
  std::set<uintptr_t> registrars;
  uintptr_t looked_up = 0;
  std::string looked_up_name;
  const uintptr_t engine =
      EntriesOf(journal, "EngineCreate").empty()
          ? 0
          : EntriesOf(journal, "EngineCreate").front().Handle("result");
  for (const JournalEntry& entry : journal) {
    if (entry.call == "GetDpiForMonitor" || entry.call == "EngineCreate" ||
        entry.call == "EngineGetMessenger" ||
        entry.call == "ViewControllerCreate") {
      actual.push_back(entry.call);
    } else if (entry.call == "EngineGetPluginRegistrar") {
      looked_up = entry.Handle("result");
      looked_up_name = entry.Get("name");
      registrars.insert(looked_up);
      EXPECT_EQ(entry.Handle("engine"), engine) << looked_up_name;
      actual.push_back(entry.call + " " + looked_up_name);
    } else if (entry.call == "PluginRegister") {
      EXPECT_EQ(entry.Handle("registrar"), looked_up)
          << entry.Get("function") << " after the lookup of "
          << looked_up_name;
      actual.push_back(entry.call + " " + entry.Get("library") + " " +
                       entry.Get("function"));
    } else if (entry.call == "ViewPlaced" &&
               entry.Handle("parent") == Handle(window)) {
      actual.push_back("ViewPlaced in the window");
      break;
    }
  }
  EXPECT_EQ(actual, expected);
  // Distinct handles, so that a handle reaching the wrong plugin shows.
  EXPECT_EQ(registrars.size(), std::size(kExpectedPlugins));
  EXPECT_NE(engine, 0u);
}

TEST(ProcessForeground, ApplicationShowsTheWindowOnlyOnceTheViewIsHosted) {
  StagedBundle::Options options;
  options.app_library = "show-window";
  StagedBundle bundle(options);
  HostProcess host(bundle);
  ASSERT_TRUE(host.started());
  const HWND window = host.WaitForWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(host.WaitForJournal([](const std::vector<JournalEntry>& journal) {
    return !EntriesOf(journal, "ApplicationShowsWindow").empty();
  }));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; }));

  // The host places the view and focuses it; only after that is the window
  // shown, by the application. Repeats of a step are one step here, and the
  // sequence ends where the window first hears that it is shown.
  std::vector<std::string> actual;
  for (const JournalEntry& entry : host.Journal()) {
    std::string step;
    if (entry.call == "ViewPlaced" &&
        entry.Handle("parent") == Handle(window)) {
      step = "ViewPlaced";
    } else if (entry.call == "ViewFocus") {
      step = "ViewFocus";
    } else if (entry.call == "ApplicationShowsWindow" &&
               entry.Handle("window") == Handle(window)) {
      step = "ApplicationShowsWindow";
    } else if (entry.call == "TopLevelWindowProc" &&
               entry.Number("message") == WM_SHOWWINDOW &&
               entry.Number("wparam") == TRUE) {
      step = "WM_SHOWWINDOW shown";
    }
    if (step.empty() || (!actual.empty() && actual.back() == step)) continue;
    actual.push_back(step);
    if (step == "WM_SHOWWINDOW shown") break;
  }
  const std::vector<std::string> expected = {
      "ViewPlaced", "ViewFocus", "ApplicationShowsWindow",
      "WM_SHOWWINDOW shown"};
  EXPECT_EQ(actual, expected);
}

}  // namespace
