// Hundreds of window objects opened and destroyed in one process, with
// lifetimes that overlap: the window class and every view controller must
// live exactly as long as what owns them, whichever road the object takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/engine_project.h"
#include "host/flutter_window.h"
#include "host/win32_window.h"
#include "stand_ins/engine/stand_in_control.h"
#include "tests/robustness/numbers.h"
#include "tests/robustness/pending_messages.h"
#include "tests/support/bundle.h"
#include "tests/support/host_windows.h"
#include "tests/support/journal.h"

namespace {

bool ClassRegistered() {
  WNDCLASSW info = {};
  return GetClassInfoW(GetModuleHandleW(nullptr), kWindowClassName, &info) !=
         FALSE;
}

struct LiveWindow {
  std::unique_ptr<FlutterWindow> object;
  // Its window is open and hosts a view controller.
  bool hosting = false;
};

TEST(OpenCloseCycles, ClassAndControllersLiveExactlyAsLongAsTheirOwners) {
  StagedBundle bundle(StagedBundle::DataOnly());
  ASSERT_TRUE(bundle.staged());
  // Described by its absolute path, so that the current folder does not
  // matter.
  const EngineProject project = MakeProject(bundle.data());
  StandInJournalClear();

  Numbers numbers(77);
  std::vector<LiveWindow> live;
  int titles = 0;
  int successful_openings = 0;
  int failed_openings = 0;
  int reopenings = 0;
  int closed_first = 0;
  int destroyed_open = 0;

  // Opens under a title of its own (a shared one would be a hand-over),
  // with the engine or the controller failing now and then.
  auto open = [&](LiveWindow& window) {
    const int failure = numbers.Next(6) == 0 ? int(1 + numbers.Next(2))
                                             : kStandInFailNothing;
    StandInSetFailure(failure);
    const bool opened = window.object->OpenWindow(
        L"Nyvel cycle " + std::to_wstring(++titles), {10, 10}, {400, 300});
    StandInSetFailure(kStandInFailNothing);
    EXPECT_EQ(opened, failure == kStandInFailNothing) << "opening " << titles;
    window.hosting = opened;
    ++(opened ? successful_openings : failed_openings);
  };

  constexpr int kSteps = 400;
  for (int step = 0; step < kSteps; ++step) {
    const uint32_t choice = numbers.Next(10);
    if (live.empty() || (choice < 4 && live.size() < 6)) {
      // Now and then two objects exist before either opens.
      const size_t count = numbers.Next(4) == 0 ? 2 : 1;
      for (size_t i = 0; i < count; ++i) {
        live.push_back({std::make_unique<FlutterWindow>(project), false});
      }
      for (size_t i = live.size() - count; i < live.size(); ++i) {
        open(live[i]);
      }
    } else if (choice < 6) {
      // Opening again tears down whatever the object had, open or not.
      open(live[numbers.Next(live.size())]);
      ++reopenings;
    } else {
      const size_t index = numbers.Next(live.size());
      LiveWindow& window = live[index];
      HWND handle = window.object->GetHandle();
      if (handle && numbers.Next(2) == 0) {
        // Closed as the user would; the object may live on for a while.
        SendMessageW(handle, WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindow(handle)) << "step " << step;
        EXPECT_EQ(window.object->GetHandle(), nullptr) << "step " << step;
        window.hosting = false;
        ++closed_first;
      } else {
        destroyed_open += handle ? 1 : 0;
        live.erase(live.begin() + index);
        EXPECT_FALSE(handle && IsWindow(handle)) << "step " << step;
      }
    }
    DispatchPendingMessages();

    int hosting = 0;
    for (const LiveWindow& window : live) hosting += window.hosting ? 1 : 0;
    ASSERT_EQ(ClassRegistered(), !live.empty()) << "step " << step;
    ASSERT_EQ(g_window_class_state, !live.empty()) << "step " << step;
    ASSERT_EQ(g_live_window_count, static_cast<int32_t>(live.size()));
    ASSERT_EQ(StandInLiveControllerCount(), hosting) << "step " << step;
  }
  live.clear();

  EXPECT_FALSE(ClassRegistered());
  EXPECT_FALSE(g_window_class_state);
  EXPECT_EQ(StandInLiveControllerCount(), 0);
  EXPECT_TRUE(HostClassWindows(GetCurrentProcessId(), kAnyTitle).empty());

  // Replayed in order, since a freed controller's address comes back.
  std::set<uintptr_t> controllers;
  int created = 0;
  for (const JournalEntry& entry : InProcessJournal()) {
    if (entry.call == "ViewControllerCreate" && entry.Handle("result") != 0) {
      EXPECT_TRUE(controllers.insert(entry.Handle("result")).second);
      ++created;
    } else if (entry.call == "ViewControllerDestroy") {
      EXPECT_EQ(controllers.erase(entry.Handle("controller")), 1u)
          << "a controller destroyed twice, or one never created";
    }
  }
  EXPECT_TRUE(controllers.empty()) << controllers.size() << " never destroyed";
  EXPECT_EQ(created, successful_openings);

  // Every road was taken, many times.
  EXPECT_GT(failed_openings, 10);
  EXPECT_GT(reopenings, 10);
  EXPECT_GT(closed_first, 10);
  EXPECT_GT(destroyed_open, 10);
}

}  // namespace
