// Many second starts against one running instance, one after another and
// then at once: each must hand over and leave, and the running instance must
// stay exactly as it was.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/host_windows.h"
#include "tests/support/process.h"

namespace {

TEST(StartStormForeground, EverySecondStartHandsOverToTheOneRunningInstance) {
  StagedBundle bundle;
  HostProcess running(bundle);
  HWND window = nullptr;
  ASSERT_TRUE(running.WaitUntilHosted(&window));

  // Kept until the end: a process id is not reused while its process object
  // is still open, so each id in the journal stays one start.
  std::vector<std::unique_ptr<HostProcess>> second_starts;
  // Whether |second| ended, as a hand-over does at once.
  auto handed_over = [](const HostProcess& second) {
    const std::optional<DWORD> exit_code = second.WaitForExit(30000);
    EXPECT_EQ(exit_code, 1u) << "pid " << second.id();
    EXPECT_EQ(second.StandardError(), "") << "pid " << second.id();
    return exit_code.has_value();
  };
  for (int i = 0; i < 50; ++i) {
    second_starts.push_back(std::make_unique<HostProcess>(bundle));
    ASSERT_TRUE(second_starts.back()->started());
    ASSERT_TRUE(handed_over(*second_starts.back()));
  }
  const size_t burst_begin = second_starts.size();
  for (int i = 0; i < 10; ++i) {
    second_starts.push_back(std::make_unique<HostProcess>(bundle));
    ASSERT_TRUE(second_starts.back()->started());
  }
  for (size_t i = burst_begin; i < second_starts.size(); ++i) {
    ASSERT_TRUE(handed_over(*second_starts[i]));
  }

  const std::vector<JournalEntry> journal = ReadJournalFile(bundle.journal());
  std::map<DWORD, std::vector<JournalEntry>> by_process;
  for (const JournalEntry& entry : journal) {
    by_process[static_cast<DWORD>(entry.Number("pid"))].push_back(entry);
  }
  for (const auto& second : second_starts) {
    // The hand-over and the process's end, nothing else: no engine, no
    // window, no plugin.
    const std::vector<JournalEntry>& lines = by_process[second->id()];
    ASSERT_EQ(CallsOf(lines),
              (std::vector<std::string>{"SendAppLink", "ProcessDetach"}))
        << "pid " << second->id();
    EXPECT_EQ(lines.front().Handle("window"),
              reinterpret_cast<uintptr_t>(window))
        << "pid " << second->id();
  }
  EXPECT_EQ(EntriesOf(journal, "SendAppLink").size(), second_starts.size());
  EXPECT_TRUE(EntriesOf(by_process[running.id()], "SendAppLink").empty());

  // One window in all, still the running instance's, still hosting its view.
  EXPECT_EQ(HostClassWindows(kAnyProcess, kHostTitle),
            std::vector<HWND>{window});
  EXPECT_TRUE(IsWindowVisible(window));
  const std::vector<JournalEntry> created =
      EntriesOf(running.Journal(), "ViewControllerCreate");
  ASSERT_EQ(created.size(), 1u);
  HWND view = reinterpret_cast<HWND>(created.front().Handle("view"));
  EXPECT_TRUE(IsWindow(view));
  EXPECT_EQ(GetParent(view), window);
  EXPECT_TRUE(EntriesOf(running.Journal(), "ViewControllerDestroy").empty());

  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(running.WaitForExit(), 0u);
  EXPECT_EQ(EntriesOf(running.Journal(), "ViewControllerDestroy").size(), 1u);
}

}  // namespace
