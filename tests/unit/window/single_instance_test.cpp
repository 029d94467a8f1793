// The single-instance hand-over on its own: what counts as a running
// instance. What the hand-over does to the running window is tested through
// OpenWindow, in window_open_test.cpp.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "host/single_instance.h"
#include "stand_ins/engine/stand_in_control.h"
#include "tests/support/journal.h"
#include "tests/support/message_log.h"
#include "tests/support/scoped_window.h"
#include "tests/unit/window/test_window.h"

namespace {

struct InstanceKeyCase {
  const char* name;
  bool same_class;
  bool same_title;
  bool found;
};

using SingleInstanceForeground = WindowTest;

// Class and title together are the key: either alone finds nothing, and
// nothing is linked or shown then.
TEST_F(SingleInstanceForeground, OnlyTheSameClassAndTitleIsARunningInstance) {
  const InstanceKeyCase kCases[] = {
      {"same class and title", true, true, true},
      {"another title", true, false, false},
      {"another class", false, true, false},
  };
  for (const InstanceKeyCase& test : kCases) {
    SCOPED_TRACE(test.name);
    const ScopedWindow owned = CreateRecordedWindow(
        /*log=*/nullptr, /*flags=*/0, WS_OVERLAPPEDWINDOW, /*parent=*/nullptr,
        {10, 10, 610, 410});
    const HWND window = owned.get();
    ASSERT_NE(window, nullptr);
    SetWindowTextW(window, title_.c_str());
    wchar_t window_class[64] = {};
    ASSERT_GT(GetClassNameW(window, window_class, 64), 0);
    StandInJournalClear();

    EXPECT_EQ(HandOverToRunningInstance(
                  test.same_class ? window_class : L"NyvelNoSuchClass",
                  test.same_title ? title_ : title_ + L" other"),
              test.found);

    const auto links = EntriesOf(InProcessJournal(), "SendAppLink");
    ASSERT_EQ(links.size(), test.found ? 1u : 0u);
    if (test.found) {
      EXPECT_EQ(links[0].Handle("window"), reinterpret_cast<uintptr_t>(window));
    }
    EXPECT_EQ(IsWindowVisible(window) != FALSE, test.found);
  }
}

}  // namespace
