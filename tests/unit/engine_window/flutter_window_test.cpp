// FlutterWindow on real windows, with the stand-in engine in-process. The
// stand-in's journal is the evidence of what reached the engine and in which
// order.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "host/flutter_window.h"
#include "stand_ins/engine/stand_in_control.h"
#include "tests/support/expected_plugins.h"
#include "tests/support/journal.h"
#include "tests/unit/engine_window/engine_fixture.h"

namespace {

// The exact stderr text of a failed controller creation.
constexpr char kFailedController[] = "Failed to create view controller.\n";

// Makes the hooks callable from a test, as Win32Window calls them.
class ExposedFlutterWindow : public FlutterWindow {
 public:
  using FlutterWindow::FlutterWindow;
  using FlutterWindow::OnWindowCreated;
  using FlutterWindow::OnWindowDestroyed;
};

// Every opening uses this origin and size; views are checked against the client area that results,
// not against kSize.
class FlutterWindowTest : public EngineTest {
 protected:
  static constexpr Win32Window::Point kOrigin = {10, 10};
  static constexpr Win32Window::Size kSize = {1200, 800};
};

// Journal entries store handles as integers; this turns one back into a window.
HWND AsWindow(uintptr_t handle) { return reinterpret_cast<HWND>(handle); }

// Starts zeroed, so a failed GetClientRect gives a 0 by 0 area. A client rectangle's left and top
// are 0, so right and bottom are its width and height.
RECT ClientOf(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  return client;
}

// The view of the journal's last created controller.
HWND LastView(const std::vector<JournalEntry>& journal) {
  // Takes the last creation, because a further opening replaces earlier views; returns nullptr
  // when none was created.
  const std::vector<JournalEntry> created =
      EntriesOf(journal, "ViewControllerCreate");
  return created.empty() ? nullptr : AsWindow(created.back().Handle("view"));
}

// Number of entries whose call is |call|.
int CountOf(const std::vector<JournalEntry>& journal, const std::string& call) {
  return static_cast<int>(EntriesOf(journal, call).size());
}

// Records in the journal when the top-level window receives its destruction
// messages, so that they can be ordered against the engine's calls.
WNDPROC g_host_procedure = nullptr;

// Journals WM_DESTROY and WM_NCDESTROY as TopWindow entries, then passes every message to the
// saved procedure, so the window behaves as before.
LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wparam,
                                    LPARAM lparam) {
  if (message == WM_DESTROY || message == WM_NCDESTROY) {
    StandInRecord("TopWindow",
                  ("message=" + std::to_string(message)).c_str());
  }
  return CallWindowProcW(g_host_procedure, window, message, wparam, lparam);
}

// Swaps in RecordingProcedure and keeps the old procedure for forwarding; the single global allows
// one recorded window at a time.
void RecordDestructionOf(HWND window) {
  g_host_procedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProcedure)));
}

// After a first opening there is one controller sized to the client area. Plugins are registered
// on the new engine before the view is fetched and attached, the view is placed at the origin and
// focused, and the window stays hidden.
TEST_F(FlutterWindowTest, FirstOpeningHostsTheViewInTheHiddenWindow) {
  FlutterWindow window(BundleProject({"--flag"}));
  ASSERT_TRUE(window.OpenWindow(UniqueTitle(), kOrigin, kSize));
  HWND top = window.GetHandle();
  ASSERT_NE(top, nullptr);
  const RECT client = ClientOf(top);
  ASSERT_GT(client.right, 0);
  ASSERT_GT(client.bottom, 0);

  const std::vector<JournalEntry> journal = InProcessJournal();
  ExpectNoControllerUseAfterDestroy(journal);
  ASSERT_EQ(CountOf(journal, "ViewControllerCreate"), 1);
  EXPECT_EQ(CountOf(journal, "ViewControllerDestroy"), 0);
  EXPECT_EQ(StandInLiveControllerCount(), 1);
  const int create = IndexOf(journal, "ViewControllerCreate");
  // The messages of the window's creation came before any controller, so
  // none of them went to the hook.
  const int first_offer = IndexOf(journal, "TopLevelWindowProc");
  EXPECT_TRUE(first_offer < 0 || first_offer > create) << first_offer;
  EXPECT_EQ(journal[create].Number("width"), client.right);
  EXPECT_EQ(journal[create].Number("height"), client.bottom);

  // Each lookup must go to the engine that EngineCreate returned.
  const uintptr_t engine =
      journal[IndexOf(journal, "EngineCreate")].Handle("result");
  const std::vector<JournalEntry> lookups =
      EntriesOf(journal, "EngineGetPluginRegistrar");
  EXPECT_EQ(lookups.size(), std::size(kExpectedPlugins));
  for (const JournalEntry& lookup : lookups) {
    EXPECT_EQ(lookup.Handle("engine"), engine) << lookup.Get("name");
  }
  // One registration per plugin library, a count that can differ from the number of lookups.
  EXPECT_EQ(CountOf(journal, "PluginRegister"),
            static_cast<int>(PluginLibraryCount()));
  // Each plugin got the registrar of the lookup just before it.
  uintptr_t last_registrar = 0;
  int last_registration = -1;
  // From the creation onward, each PluginRegister must carry the result of the most recent lookup;
  // the last registration's index is kept for the order checks below.
  for (int i = create; i < static_cast<int>(journal.size()); ++i) {
    if (journal[i].call == "EngineGetPluginRegistrar") {
      last_registrar = journal[i].Handle("result");
    } else if (journal[i].call == "PluginRegister") {
      EXPECT_EQ(journal[i].Handle("registrar"), last_registrar)
          << journal[i].Get("function");
      last_registration = i;
    }
  }

  HWND view = LastView(journal);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(GetParent(view), top);
  int attached = -1;
  // Every placement in the top window must fill its client area from (0, 0); the first one counts
  // as the attachment.
  for (int i = 0; i < static_cast<int>(journal.size()); ++i) {
    if (journal[i].call == "ViewPlaced" &&
        AsWindow(journal[i].Handle("parent")) == top) {
      if (attached < 0) attached = i;
      EXPECT_EQ(journal[i].Number("x"), 0);
      EXPECT_EQ(journal[i].Number("y"), 0);
      EXPECT_EQ(journal[i].Number("width"), client.right);
      EXPECT_EQ(journal[i].Number("height"), client.bottom);
    }
  }
  ASSERT_GE(attached, 0) << "the view was never placed in the window";
  // All registrations come before the view's window is fetched and before it is attached.
  EXPECT_LT(last_registration, IndexOf(journal, "ViewGetHWND"));
  EXPECT_LT(last_registration, attached);
  // The focus is searched for only from the attachment on.
  const int focus = IndexOf(journal, "ViewFocus", attached);
  ASSERT_GE(focus, 0) << "the view never got the focus";
  EXPECT_EQ(AsWindow(journal[focus].Handle("view")), view);
  EXPECT_FALSE(IsWindowVisible(top));
}

// A second opening on the same FlutterWindow must destroy the first controller before making a new
// engine, give that engine exactly the same project, and host the new view in a new top window.
TEST_F(FlutterWindowTest, FurtherOpeningReplacesTheControllerFromTheSameProject) {
  FlutterWindow window(BundleProject({"one", ""}));
  ASSERT_TRUE(window.OpenWindow(UniqueTitle(), kOrigin, kSize));
  HWND first_top = window.GetHandle();
  // The journal length after the first opening, where the second opening's entries start.
  const int first_end = StandInJournalCount();

  ASSERT_TRUE(window.OpenWindow(UniqueTitle(), kOrigin, kSize));

  const std::vector<JournalEntry> journal = InProcessJournal();
  ExpectNoControllerUseAfterDestroy(journal);
  const JournalEntry& first_engine = journal[IndexOf(journal, "EngineCreate")];
  const uintptr_t first_controller =
      journal[IndexOf(journal, "ViewControllerCreate")].Handle("result");
  const std::vector<JournalEntry> second(journal.begin() + first_end,
                                         journal.end());
  ASSERT_EQ(CountOf(second, "ViewControllerDestroy"), 1);
  ASSERT_EQ(CountOf(second, "EngineCreate"), 1);
  ASSERT_EQ(CountOf(second, "ViewControllerCreate"), 1);
  const int destroy = IndexOf(second, "ViewControllerDestroy");
  EXPECT_EQ(second[destroy].Handle("controller"), first_controller);
  EXPECT_LT(destroy, IndexOf(second, "EngineCreate"))
      << "the old controller must go before the new engine is made";

  const JournalEntry& second_engine = second[IndexOf(second, "EngineCreate")];
  // The paths, entry point, argc, both arguments (including the empty arg1) and the settings must
  // all match.
  for (const char* key : {"assets", "icu", "aot", "entry", "argc", "arg0",
                          "arg1", "first_setting", "second_setting"}) {
    EXPECT_TRUE(second_engine.Has(key)) << key;
    EXPECT_EQ(second_engine.Get(key), first_engine.Get(key)) << key;
  }
  EXPECT_EQ(CountOf(second, "PluginRegister"),
            static_cast<int>(PluginLibraryCount()));
  EXPECT_EQ(StandInLiveControllerCount(), 1);
  // The first top window is gone and a new one holds the view.
  EXPECT_FALSE(IsWindow(first_top));
  HWND top = window.GetHandle();
  ASSERT_NE(top, nullptr);
  EXPECT_NE(top, first_top);
  EXPECT_EQ(GetParent(LastView(second)), top);
}

class RecreationTest : public FlutterWindowTest,
                       public testing::WithParamInterface<bool> {};

// Runs the creation hook on a window that is already open, once with success and once with a
// refused controller. Either way the new controller must be created before the old one is
// destroyed.
TEST_P(RecreationTest, StoresTheNewControllerBeforeDeletingTheOld) {
  const bool new_one_fails = GetParam();
  ExposedFlutterWindow window(BundleProject());
  ASSERT_TRUE(window.OpenWindow(UniqueTitle(), kOrigin, kSize));
  const std::vector<JournalEntry> opened = InProcessJournal();
  const uintptr_t old_controller =
      EntriesOf(opened, "ViewControllerCreate").back().Handle("result");
  // Armed after the first opening, so only the recreation meets the failure.
  if (new_one_fails) StandInSetFailure(kStandInFailController);
  StandInJournalClear();

  testing::internal::CaptureStderr();
  // OnWindowCreated reports whether the new controller came up.
  EXPECT_EQ(window.OnWindowCreated(), !new_one_fails);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            new_one_fails ? kFailedController : "");

  const std::vector<JournalEntry> journal = InProcessJournal();
  // Messages that the old view's destruction sends to the window (its parent
  // notification) must meet the new controller, never the dying one.
  ExpectNoControllerUseAfterDestroy(journal);
  const int create = IndexOf(journal, "ViewControllerCreate");
  const int destroy = IndexOf(journal, "ViewControllerDestroy");
  ASSERT_GE(create, 0);
  ASSERT_GE(destroy, 0);
  // Creation before destruction: the new controller is stored first.
  EXPECT_LT(create, destroy);
  EXPECT_EQ(journal[destroy].Handle("controller"), old_controller);
  EXPECT_EQ(CountOf(journal, "ViewControllerDestroy"), 1);
  EXPECT_EQ(CountOf(journal, "PluginRegister"),
            new_one_fails ? 0 : static_cast<int>(PluginLibraryCount()));
  // On failure no controller lives, because the old one is destroyed all the same.
  EXPECT_EQ(StandInLiveControllerCount(), new_one_fails ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(NewController, RecreationTest,
                         testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Fails"
                                                         : "Succeeds");
                         });

struct MessageCase {
  const char* name;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  // What the host's own handling of the message leaves in the journal; for
  // WM_CLOSE, the window's destruction shows instead.
  const char* handled_evidence;
  // Resize the window, which delivers the message, instead of sending it.
  bool by_resize;
};

std::ostream& operator<<(std::ostream& out, const MessageCase& message) {
  return out << message.name;
}

class MessageHandlingTest
    : public FlutterWindowTest,
      public testing::WithParamInterface<std::tuple<MessageCase, bool>> {};

// For each message, with the hook set to consume it or not, the hook always sees it first with the
// top window and its parameters. The host's own handling runs only when the message was left.
TEST_P(MessageHandlingTest, ConsumedMessagesStopAtTheHook) {
  const MessageCase& message = std::get<0>(GetParam());
  const bool consumed = std::get<1>(GetParam());
  // A nonzero result the host would not return by itself, so its arrival shows the hook's answer.
  constexpr LRESULT kHookResult = 0x5EED;
  FlutterWindow window(BundleProject());
  ASSERT_TRUE(window.OpenWindow(UniqueTitle(), kOrigin, kSize));
  HWND top = window.GetHandle();
  // Taken from the journal before it is cleared.
  HWND view = LastView(InProcessJournal());
  // Away from the view, so that giving it the focus again shows.
  SetFocus(top);
  const RECT view_before = ClientOf(view);
  // Consumption is armed only for this message, with kHookResult as the hook's answer.
  if (consumed) StandInConsumeMessage(message.message, kHookResult);
  StandInJournalClear();

  LRESULT result = 0;
  if (message.by_resize) {
    // Resizing makes the system send WM_SIZE to the window; |result| stays 0 on this path.
    ASSERT_TRUE(SetWindowPos(top, nullptr, 0, 0, 700, 500,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
  } else {
    result = SendMessageW(top, message.message, message.wparam, message.lparam);
  }

  const std::vector<JournalEntry> journal = InProcessJournal();
  ExpectNoControllerUseAfterDestroy(journal);
  int offered = -1;
  // Only the first offer of this message is taken, since other messages may be offered too.
  for (int i = 0; i < static_cast<int>(journal.size()) && offered < 0; ++i) {
    if (journal[i].call == "TopLevelWindowProc" &&
        journal[i].Number("message") == message.message) {
      offered = i;
    }
  }
  ASSERT_GE(offered, 0) << "the hook never saw the message";
  EXPECT_EQ(AsWindow(journal[offered].Handle("window")), top);
  // A resize's parameters come from the system, so only sent messages have theirs compared.
  if (!message.by_resize) {
    EXPECT_EQ(static_cast<WPARAM>(journal[offered].Number("wparam")),
              message.wparam);
    EXPECT_EQ(journal[offered].Number("lparam"), message.lparam);
  }
  // An empty evidence name means WM_CLOSE, whose handling shows as the window no longer existing.
  const bool evidence = message.handled_evidence[0]
                            ? IndexOf(journal, message.handled_evidence) >= 0
                            : !IsWindow(top);
  if (consumed) {
    if (!message.by_resize) {
      EXPECT_EQ(result, kHookResult);
    }
    EXPECT_FALSE(evidence) << "a consumed message went on to the host";
    EXPECT_TRUE(IsWindow(top));
    // A consumed WM_SIZE must leave the view at its old size.
    if (message.by_resize) {
      const RECT view_after = ClientOf(view);
      EXPECT_EQ(view_after.right, view_before.right);
      EXPECT_EQ(view_after.bottom, view_before.bottom);
    }
  } else {
    // Left messages return 0 from the host; for a resize the result was never set.
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(evidence) << "the message never reached the host's handling";
    // A WM_SIZE that was left stretches the view over the new client area.
    if (message.by_resize) {
      const RECT view_after = ClientOf(view);
      const RECT client = ClientOf(top);
      EXPECT_EQ(view_after.right, client.right);
      EXPECT_EQ(view_after.bottom, client.bottom);
    }
  }
}

// Four messages, each consumed or left, make eight tests with names such as FontChangeConsumed.
INSTANTIATE_TEST_SUITE_P(
    Messages, MessageHandlingTest,
    testing::Combine(
        testing::Values(
            MessageCase{"FontChange", WM_FONTCHANGE, 0, 0,
                        "EngineReloadSystemFonts", false},
            MessageCase{"Size", WM_SIZE, 0, 0, "ViewPlaced", true},
            MessageCase{"Activate", WM_ACTIVATE, WA_ACTIVE, 0, "ViewFocus",
                        false},
            // The base would hand WM_CLOSE to DefWindowProcW, which destroys
            // the window.
            MessageCase{"Close", WM_CLOSE, 0, 0, "", false}),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<MessageCase, bool>>& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "Consumed" : "Left");
    });

// A sent WM_FONTCHANGE is offered to the hook first and then reloads, exactly once, the fonts of
// the engine that EngineCreate returned.
TEST_F(FlutterWindowTest, FontChangeReloadsTheEngineFontsOnceAfterTheHook) {
  FlutterWindow window(BundleProject());
  ASSERT_TRUE(window.OpenWindow(UniqueTitle(), kOrigin, kSize));
  const uintptr_t engine =
      EntriesOf(InProcessJournal(), "EngineCreate").back().Handle("result");
  StandInJournalClear();

  EXPECT_EQ(SendMessageW(window.GetHandle(), WM_FONTCHANGE, 0, 0), 0);

  const std::vector<JournalEntry> journal = InProcessJournal();
  EXPECT_EQ(CallsOf(journal), (std::vector<std::string>{
                                  "TopLevelWindowProc",
                                  "EngineReloadSystemFonts"}));
  ASSERT_EQ(CountOf(journal, "EngineReloadSystemFonts"), 1);
  EXPECT_EQ(EntriesOf(journal, "EngineReloadSystemFonts")[0].Handle("engine"),
            engine);
}

// Calling the destruction hook twice destroys the controller once and leaves the top window alive.
TEST_F(FlutterWindowTest, OnWindowDestroyedDropsTheControllerOnce) {
  ExposedFlutterWindow window(BundleProject());
  ASSERT_TRUE(window.OpenWindow(UniqueTitle(), kOrigin, kSize));
  HWND top = window.GetHandle();
  const uintptr_t controller =
      EntriesOf(InProcessJournal(), "ViewControllerCreate")
          .back()
          .Handle("result");
  StandInJournalClear();

  window.OnWindowDestroyed();
  window.OnWindowDestroyed();
  std::vector<JournalEntry> journal = InProcessJournal();
  // Cleared before the deletion: the view's destruction notifies the window,
  // and that notification must not reach the dying controller.
  ExpectNoControllerUseAfterDestroy(journal);
  ASSERT_EQ(CountOf(journal, "ViewControllerDestroy"), 1);
  EXPECT_EQ(EntriesOf(journal, "ViewControllerDestroy")[0].Handle("controller"),
            controller);
  EXPECT_EQ(StandInLiveControllerCount(), 0);
  // The hook only releases; the window is the base's to destroy.
  EXPECT_TRUE(IsWindow(top));

  // Without a controller a font change is the base's alone.
  StandInJournalClear();
  EXPECT_EQ(SendMessageW(top, WM_FONTCHANGE, 0, 0), 0);
  EXPECT_EQ(CallsOf(InProcessJournal()), std::vector<std::string>{});
}

// Destroying the window from outside still offers WM_DESTROY to the engine before the controller
// is destroyed and clears the handle. The later deletion of the FlutterWindow then destroys
// nothing more.
TEST_F(FlutterWindowTest, DestroyingTheWindowDeletesTheControllerOnce) {
  auto window = std::make_unique<FlutterWindow>(BundleProject());
  ASSERT_TRUE(window->OpenWindow(UniqueTitle(), kOrigin, kSize));
  HWND top = window->GetHandle();
  // Subclassed so the window's destruction messages appear in the journal.
  RecordDestructionOf(top);
  StandInJournalClear();

  ASSERT_TRUE(DestroyWindow(top));
  std::vector<JournalEntry> journal = InProcessJournal();
  ExpectNoControllerUseAfterDestroy(journal);
  ASSERT_EQ(CountOf(journal, "ViewControllerDestroy"), 1);
  // The engine still had the first look at WM_DESTROY.
  int offered = -1;
  // Keeps the last offer of WM_DESTROY.
  for (int i = 0; i < static_cast<int>(journal.size()); ++i) {
    if (journal[i].call == "TopLevelWindowProc" &&
        journal[i].Number("message") == WM_DESTROY) {
      offered = i;
    }
  }
  EXPECT_GE(offered, 0);
  EXPECT_LT(offered, IndexOf(journal, "ViewControllerDestroy"));
  EXPECT_EQ(StandInLiveControllerCount(), 0);
  EXPECT_EQ(window->GetHandle(), nullptr);

  StandInJournalClear();
  // The controller is already gone, so the deletion must not destroy it again.
  window.reset();
  EXPECT_EQ(CountOf(InProcessJournal(), "ViewControllerDestroy"), 0);
}

// Deleting the FlutterWindow destroys its controller before the window receives WM_DESTROY or
// WM_NCDESTROY, and none of those messages is offered to the engine.
TEST_F(FlutterWindowTest, DestructionDeletesTheControllerBeforeTheWindowGoes) {
  auto window = std::make_unique<FlutterWindow>(BundleProject());
  ASSERT_TRUE(window->OpenWindow(UniqueTitle(), kOrigin, kSize));
  HWND top = window->GetHandle();
  RecordDestructionOf(top);
  StandInJournalClear();

  window.reset();

  const std::vector<JournalEntry> journal = InProcessJournal();
  ExpectNoControllerUseAfterDestroy(journal);
  const int destroy = IndexOf(journal, "ViewControllerDestroy");
  // The first TopWindow entry, which RecordingProcedure writes on WM_DESTROY or WM_NCDESTROY.
  const int top_destroyed = IndexOf(journal, "TopWindow");
  ASSERT_GE(destroy, 0);
  ASSERT_GE(top_destroyed, 0) << "the window was never destroyed";
  EXPECT_LT(destroy, top_destroyed);
  EXPECT_EQ(CountOf(journal, "ViewControllerDestroy"), 1);
  // The destruction's messages reached Win32Window's handler, not the engine.
  EXPECT_EQ(CountOf(journal, "TopLevelWindowProc"), 0);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_EQ(StandInLiveControllerCount(), 0);
}

struct OpeningFailureCase {
  const char* name;
  int failure;
  bool break_bundle;
};

std::ostream& operator<<(std::ostream& out, const OpeningFailureCase& failure) {
  return out << failure.name;
}

class FailedOpeningTest
    : public FlutterWindowTest,
      public testing::WithParamInterface<OpeningFailureCase> {};

// After a failed creation the opening returns false and prints the failure, leaving a hidden
// window with no child and no plugin or view calls. Later messages and the deletion reach nothing
// in the engine.
TEST_P(FailedOpeningTest, LeavesTheWindowHiddenWithoutPluginsOrView) {
  ASSERT_TRUE(FailNextCreation(GetParam().failure, GetParam().break_bundle));
  auto window = std::make_unique<FlutterWindow>(BundleProject());

  testing::internal::CaptureStderr();
  EXPECT_FALSE(window->OpenWindow(UniqueTitle(), kOrigin, kSize));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kFailedController);

  HWND top = window->GetHandle();
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(IsWindow(top));
  EXPECT_FALSE(IsWindowVisible(top));
  // No view window was parented to it.
  EXPECT_EQ(GetWindow(top, GW_CHILD), nullptr);
  std::vector<JournalEntry> journal = InProcessJournal();
  for (const char* call :
       {"EngineGetPluginRegistrar", "PluginRegister", "ViewControllerGetView",
        "ViewGetHWND", "ViewPlaced", "ViewFocus"}) {
    EXPECT_EQ(CountOf(journal, call), 0) << call;
  }
  // Without an engine, neither a messenger nor a controller is asked for.
  if (GetParam().failure == kStandInFailEngine) {
    EXPECT_EQ(CountOf(journal, "EngineGetMessenger"), 0);
    EXPECT_EQ(CountOf(journal, "ViewControllerCreate"), 0);
  }

  // The failed controller is held but has nothing to offer messages to, and
  // no engine whose fonts could be reloaded.
  StandInJournalClear();
  // WM_FONTCHANGE is armed for consumption by FailNextCreation, yet the host returns 0 and the
  // journal stays empty.
  EXPECT_EQ(SendMessageW(top, WM_FONTCHANGE, 0, 0), 0);
  window.reset();
  EXPECT_FALSE(IsWindow(top));
  EXPECT_EQ(CallsOf(InProcessJournal()), std::vector<std::string>{});
}

// The same three failures as for the controller on its own.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailedOpeningTest,
    testing::Values(
        OpeningFailureCase{"Engine", kStandInFailEngine, false},
        OpeningFailureCase{"Controller", kStandInFailController, false},
        OpeningFailureCase{"IncompleteBundle", kStandInFailNothing, true}),
    [](const testing::TestParamInfo<OpeningFailureCase>& info) {
      return std::string(info.param.name);
    });

// The window's copy is whole and its own: the caller's description may change
// and go before the window opens. The texts are long enough to live on the
// heap and are written over in place before they are freed, so that a copy
// sharing any of them would show it.
TEST_F(FlutterWindowTest, KeepsItsOwnCopyOfTheProject) {
  const std::string long_argument(300, 'k');
  // Held on the heap so it can be freed before the window opens.
  auto caller =
      std::make_unique<EngineProject>(BundleProject({long_argument, ""}));
  caller->first_engine_setting = 7;
  caller->second_engine_setting = -3;
  FlutterWindow window(*caller);
  // Overwrites the texts in place, so a copy that shared their buffers would read '#'.
  for (std::wstring* path : {&caller->assets_folder, &caller->icu_data_file,
                             &caller->app_library}) {
    std::fill(path->begin(), path->end(), L'#');
  }
  for (std::string& argument : caller->entry_point_arguments) {
    std::fill(argument.begin(), argument.end(), '#');
  }
  // Growing the caller's list must not add a third argument to the window's copy.
  caller->entry_point_arguments.push_back("more");
  caller->first_engine_setting = 9;
  caller.reset();
  // Allocates memory filled with '#' after the free, so a copy still pointing at freed buffers
  // would likely read '#'.
  const std::vector<std::string> reuse(64, std::string(512, '#'));

  ASSERT_TRUE(window.OpenWindow(UniqueTitle(), kOrigin, kSize));

  const std::vector<JournalEntry> created =
      EntriesOf(InProcessJournal(), "EngineCreate");
  ASSERT_EQ(created.size(), 1u);
  const std::string folder = kBundleFolderUtf8;
  EXPECT_EQ(created[0].Get("assets"), folder + "\\flutter_assets");
  EXPECT_EQ(created[0].Get("icu"), folder + "\\icudtl.dat");
  EXPECT_EQ(created[0].Get("aot"), folder + "\\app.so");
  EXPECT_TRUE(created[0].Has("entry"));
  EXPECT_EQ(created[0].Get("entry"), "");
  // Two arguments with the empty second one kept, and the settings as they were when the window
  // was made.
  EXPECT_EQ(created[0].Number("argc"), 2);
  EXPECT_EQ(created[0].Get("arg0"), long_argument);
  EXPECT_TRUE(created[0].Has("arg1"));
  EXPECT_EQ(created[0].Get("arg1"), "");
  EXPECT_EQ(created[0].Number("first_setting"), 7);
  EXPECT_EQ(created[0].Number("second_setting"), -3);
}

}  // namespace
