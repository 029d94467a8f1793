/*
 * Starts the host on a staged bundle, waits for its window and the view's focus, closes the
 * window, then checks for exit code zero and a single controller destruction.
 */
#include <gtest/gtest.h>

#include "tests/support/process.h"

TEST(Process, ClosingTheWindowEndsWithExitCodeZero) {
  StagedBundle bundle;
  HostProcess host(bundle);
  ASSERT_TRUE(host.started());
  HWND window = host.WaitForWindow();
  ASSERT_NE(window, nullptr);
  // The close is posted only once the journal records the view's focus, so it reaches a host that
  // has finished starting.
  ASSERT_TRUE(host.WaitForJournal([](const std::vector<JournalEntry>& journal) {
    return !EntriesOf(journal, "ViewFocus").empty();
  }));
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(host.WaitForExit(), 0u);
  EXPECT_EQ(EntriesOf(host.Journal(), "ViewControllerDestroy").size(), 1u);
}
