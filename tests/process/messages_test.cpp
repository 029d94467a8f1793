// Messages for the running host's window, sent from outside: the view
// follows size and DPI changes, a font change reaches the engine, what the
// engine's hook consumes goes no further, and keys reach the view as
// characters.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/process/host_journal.h"
#include "tests/support/process.h"

namespace {

// Answered only after the main thread has handled everything sent before.
::testing::AssertionResult Synchronize(HWND window) {
  DWORD_PTR unused;
  if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000,
                          &unused)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "the host's main thread did not answer: error " << GetLastError();
}

void ExpectWindowRect(HWND window, const RECT& expected) {
  RECT frame = {};
  GetWindowRect(window, &frame);
  EXPECT_EQ(frame.left, expected.left);
  EXPECT_EQ(frame.top, expected.top);
  EXPECT_EQ(frame.right, expected.right);
  EXPECT_EQ(frame.bottom, expected.bottom);
}

class ProcessMessages : public testing::Test {
 protected:
  // Starts the host with |environment| and waits until it hosts its view.
  void Start(const std::vector<std::pair<std::wstring, std::wstring>>&
                 environment = {}) {
    host_ = std::make_unique<HostProcess>(bundle_, L"", environment);
    ASSERT_TRUE(host_->WaitUntilHosted(&window_));
    initial_ = FillingClientArea(window_);
    mark_ = host_->Journal().size();
  }

  // The journal since the host finished starting, once the main thread has
  // handled everything sent to it before.
  ::testing::AssertionResult Recent(std::vector<JournalEntry>* recent) const {
    ::testing::AssertionResult synchronized = Synchronize(window_);
    *recent = Since(host_->Journal(), mark_);
    return synchronized;
  }

  // Whether the client area changed since the start and the view was last
  // placed to fill it as it is now.
  ::testing::AssertionResult ViewFillsTheChangedClientArea() const {
    const Placement filling = FillingClientArea(window_);
    if (filling == initial_) {
      return ::testing::AssertionFailure()
             << "the client area did not change: " << filling;
    }
    std::vector<JournalEntry> recent;
    if (::testing::AssertionResult synchronized = Recent(&recent);
        !synchronized) {
      return synchronized;
    }
    const std::optional<JournalEntry> placed = LastViewPlaced(recent);
    if (!placed) {
      return ::testing::AssertionFailure() << "the view was not placed again";
    }
    if (!(PlacementOf(*placed) == filling)) {
      return ::testing::AssertionFailure()
             << "the view was last placed " << PlacementOf(*placed)
             << ", not " << filling;
    }
    return ::testing::AssertionSuccess();
  }

  StagedBundle bundle_;
  std::unique_ptr<HostProcess> host_;
  HWND window_ = nullptr;
  Placement initial_ = {};
  size_t mark_ = 0;
};

TEST_F(ProcessMessages, ViewFollowsResize) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(SetWindowPos(window_, nullptr, 60, 40, 1000, 640,
                           SWP_NOZORDER | SWP_NOACTIVATE));

  ExpectWindowRect(window_, {60, 40, 1060, 680});
  EXPECT_TRUE(ViewFillsTheChangedClientArea());
}

TEST_F(ProcessMessages, FontChangeReloadsFontsAfterTheHookDeclines) {
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(SendMessageW(window_, WM_FONTCHANGE, 0, 0), 0);

  std::vector<JournalEntry> recent;
  ASSERT_TRUE(Recent(&recent));
  std::vector<std::string> actual;
  for (const JournalEntry& entry : recent) {
    if (entry.call == "TopLevelWindowProc" &&
        entry.Number("message") == WM_FONTCHANGE) {
      actual.push_back(HookLine(entry));
    } else if (entry.call == "EngineReloadSystemFonts") {
      actual.push_back(entry.call);
    }
  }
  const std::vector<std::string> expected = {
      "TopLevelWindowProc 0x1d consumed=0", "EngineReloadSystemFonts"};
  EXPECT_EQ(actual, expected);
}

TEST_F(ProcessMessages, DpiChangeTakesTheSuggestedRectangle) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const RECT suggested = {37, 21, 37 + 1013, 21 + 707};
  // NOTE: Wine does not carry WM_DPICHANGED's lParam across processes; the
  // rectangle has to be in the host's own memory already.
  void* remote = host_->CopyIntoProcess(&suggested, sizeof(suggested));
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(SendMessageW(window_, WM_DPICHANGED, MAKEWPARAM(144, 144),
                         reinterpret_cast<LPARAM>(remote)),
            0);

  ExpectWindowRect(window_, suggested);
  EXPECT_TRUE(ViewFillsTheChangedClientArea());
}

struct ConsumedCase {
  const char* name;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  // What the hook answers the message with, for the host to return.
  LRESULT result;
  // Then resize the window, which sends the message once more.
  bool resize;
  // The hook's lines for the message, each consumed.
  std::vector<std::string> offered;
  // The journal call that the message brings when the hook declines it.
  const char* must_not_follow;
};

void PrintTo(const ConsumedCase& test_case, std::ostream* out) {
  *out << test_case.name;
}

class ConsumedMessageTest : public ProcessMessages,
                            public testing::WithParamInterface<ConsumedCase> {
};

TEST_P(ConsumedMessageTest, GoesNoFurtherThanTheHook) {
  const ConsumedCase& test_case = GetParam();
  ASSERT_NO_FATAL_FAILURE(
      Start({{L"NYVEL_STAND_IN_CONSUME",
              std::to_wstring(test_case.message) + L"=" +
                  std::to_wstring(test_case.result)}}));
  EXPECT_EQ(SendMessageW(window_, test_case.message, test_case.wparam,
                         test_case.lparam),
            test_case.result);
  if (test_case.resize) {
    ASSERT_TRUE(SetWindowPos(window_, nullptr, 60, 40, 1000, 640,
                             SWP_NOZORDER | SWP_NOACTIVATE));
    ExpectWindowRect(window_, {60, 40, 1060, 680});
  }

  std::vector<JournalEntry> recent;
  ASSERT_TRUE(Recent(&recent));
  std::vector<std::string> offered;
  for (const JournalEntry& entry : EntriesOf(recent, "TopLevelWindowProc")) {
    if (entry.Number("message") == test_case.message) {
      offered.push_back(HookLine(entry));
    }
  }
  EXPECT_EQ(offered, test_case.offered);
  EXPECT_TRUE(EntriesOf(recent, test_case.must_not_follow).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Process, ConsumedMessageTest,
    testing::Values(
        // The view stays where it was: the one sent here and the one the
        // resize brings both stop at the hook.
        ConsumedCase{"Size",
                     WM_SIZE,
                     SIZE_RESTORED,
                     MAKELPARAM(500, 400),
                     7,
                     true,
                     {"TopLevelWindowProc 0x5 consumed=1",
                      "TopLevelWindowProc 0x5 consumed=1"},
                     "ViewPlaced"},
        ConsumedCase{"FontChange",
                     WM_FONTCHANGE,
                     0,
                     0,
                     11,
                     false,
                     {"TopLevelWindowProc 0x1d consumed=1"},
                     "EngineReloadSystemFonts"}),
    [](const testing::TestParamInfo<ConsumedCase>& info) {
      return std::string(info.param.name);
    });

// The message loop translates every key it takes into the characters it
// types, as a key press from the keyboard would be. Posted to the view
// straight away, the key needs neither the foreground nor the focus.
TEST_F(ProcessMessages, KeyForTheViewAlsoBringsItsCharacter) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const HWND view = GetWindow(window_, GW_CHILD);
  ASSERT_NE(view, nullptr);
  const UINT scan_code = MapVirtualKeyW('A', MAPVK_VK_TO_VSC);
  ASSERT_NE(scan_code, 0u);
  // One press of the A key, no modifier held: a lower-case a.
  ASSERT_TRUE(PostMessageW(view, WM_KEYDOWN, 'A', MAKELPARAM(1, scan_code)));

  const bool typed =
      host_->WaitForJournal([](const std::vector<JournalEntry>& journal) {
        return !EntriesOf(journal, "ViewChar").empty();
      });
  std::vector<JournalEntry> recent;
  ASSERT_TRUE(Recent(&recent));
  std::vector<std::string> keyboard;
  for (const JournalEntry& entry : recent) {
    if (entry.call == "ViewKeyDown") {
      keyboard.push_back("key " + entry.Get("key"));
    } else if (entry.call == "ViewChar") {
      keyboard.push_back("character " + entry.Get("code"));
    }
  }
  EXPECT_TRUE(typed) << "no character reached the view";
  EXPECT_EQ(keyboard, (std::vector<std::string>{"key 65", "character 97"}));
}

}  // namespace
