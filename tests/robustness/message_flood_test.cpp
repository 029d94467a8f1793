// Thousands of sizing, activation, DPI and font messages, sent and posted in
// a mix to a window that hosts the engine's view: every message must be
// handled as if it came alone, so the end state is what the last ones make.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <ostream>

#include "engine/engine_project.h"
#include "host/flutter_window.h"
#include "stand_ins/engine/stand_in_control.h"
#include "tests/robustness/numbers.h"
#include "tests/robustness/pending_messages.h"
#include "tests/support/bundle.h"
#include "tests/support/journal.h"

// In the global namespace, where the lookup for RECT finds them.
static bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right &&
         a.bottom == b.bottom;
}

static std::ostream& operator<<(std::ostream& out, const RECT& r) {
  return out << "(" << r.left << "," << r.top << ")-(" << r.right << ","
             << r.bottom << ")";
}

namespace {

TEST(MessageFlood, WindowAndViewEndAsTheLastMessagesLeftThem) {
  StagedBundle bundle(StagedBundle::DataOnly());
  ASSERT_TRUE(bundle.staged());
  // Described by its absolute path, so that the current folder does not
  // matter.
  FlutterWindow window(MakeProject(bundle.data()));
  ASSERT_TRUE(
      window.OpenWindow(L"Nyvel message flood", {10, 10}, {1200, 800}));
  HWND top = window.GetHandle();
  const std::vector<JournalEntry> created =
      EntriesOf(InProcessJournal(), "ViewControllerCreate");
  ASSERT_EQ(created.size(), 1u);
  HWND view = reinterpret_cast<HWND>(created.front().Handle("view"));
  ASSERT_TRUE(IsWindow(view));

  // A posted WM_DPICHANGED points here until it is dispatched: a deque never
  // moves what it holds.
  std::deque<RECT> suggested;
  RECT last_suggested = {};
  int reloading_font_changes = 0;
  int consumed_font_changes = 0;
  Numbers numbers(20240917);
  constexpr int kRounds = 60;
  constexpr int kMessagesPerRound = 60;
  for (int round = 0; round < kRounds; ++round) {
    // The hook decides when the message is dispatched, so the switch holds
    // for the whole round, posted messages included.
    const bool consume_fonts = round % 3 == 1;
    if (consume_fonts) {
      StandInConsumeMessage(WM_FONTCHANGE, 0);
    } else {
      StandInConsumeNothing();
    }
    // Sent messages take effect at once, posted ones at the pump below.
    const RECT* last_sent = nullptr;
    const RECT* last_posted = nullptr;
    for (int i = 0; i < kMessagesPerRound; ++i) {
      const bool post = numbers.Next(2) == 1;
      UINT message = 0;
      WPARAM wparam = 0;
      LPARAM lparam = 0;
      switch (numbers.Next(5)) {
        case 0:
          // A size that the window does not have: the view must follow the
          // client area, not the message.
          message = WM_SIZE;
          wparam = numbers.Next(3);  // restored, minimized, maximized
          lparam = MAKELPARAM(numbers.Next(5000), numbers.Next(5000));
          break;
        case 1:
          message = WM_ACTIVATE;
          wparam = WA_ACTIVE;
          break;
        case 2:
          message = WM_ACTIVATE;
          wparam = WA_INACTIVE;
          break;
        case 3: {
          const LONG left = numbers.Next(600);
          const LONG top_edge = numbers.Next(400);
          suggested.push_back({left, top_edge,
                               left + 300 + LONG(numbers.Next(1700)),
                               top_edge + 200 + LONG(numbers.Next(1100))});
          const UINT dpi = 96 + 24 * numbers.Next(5);
          message = WM_DPICHANGED;
          wparam = MAKEWPARAM(dpi, dpi);
          lparam = reinterpret_cast<LPARAM>(&suggested.back());
          (post ? last_posted : last_sent) = &suggested.back();
          break;
        }
        default:
          message = WM_FONTCHANGE;
          ++(consume_fonts ? consumed_font_changes : reloading_font_changes);
          break;
      }
      if (post) {
        ASSERT_TRUE(PostMessageW(top, message, wparam, lparam));
      } else {
        SendMessageW(top, message, wparam, lparam);
      }
    }
    DispatchPendingMessages();
    if (last_posted) {
      last_suggested = *last_posted;
    } else if (last_sent) {
      last_suggested = *last_sent;
    }
  }
  StandInConsumeNothing();
  // One more wrong size, sent and posted, after the last DPI change.
  SendMessageW(top, WM_SIZE, SIZE_RESTORED, MAKELPARAM(7, 7));
  PostMessageW(top, WM_SIZE, SIZE_RESTORED, MAKELPARAM(9, 9));
  DispatchPendingMessages();

  ASSERT_EQ(window.GetHandle(), top);
  ASSERT_TRUE(IsWindow(top));
  ASSERT_FALSE(suggested.empty());
  RECT frame = {};
  GetWindowRect(top, &frame);
  EXPECT_EQ(frame, last_suggested);

  EXPECT_EQ(GetParent(view), top);
  RECT client = {};
  GetClientRect(top, &client);
  RECT placed = {};
  GetWindowRect(view, &placed);
  MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed, client);
  EXPECT_EQ(GetFocus(), view);

  const std::vector<JournalEntry> journal = InProcessJournal();
  EXPECT_EQ(EntriesOf(journal, "EngineReloadSystemFonts").size(),
            static_cast<size_t>(reloading_font_changes));
  int consumed_seen = 0;
  for (const JournalEntry& offered : EntriesOf(journal, "TopLevelWindowProc")) {
    if (offered.Number("message") == WM_FONTCHANGE &&
        offered.Number("consumed") == 1) {
      ++consumed_seen;
    }
  }
  // Proves that the rounds with a consuming hook really did consume.
  EXPECT_EQ(consumed_seen, consumed_font_changes);
  EXPECT_GT(consumed_font_changes, 0);
  EXPECT_EQ(StandInLiveControllerCount(), 1);
  EXPECT_EQ(EntriesOf(journal, "ViewControllerCreate").size(), 1u);
  EXPECT_TRUE(EntriesOf(journal, "ViewControllerDestroy").empty());

  DestroyWindow(top);
  EXPECT_EQ(StandInLiveControllerCount(), 0);
}

}  // namespace
