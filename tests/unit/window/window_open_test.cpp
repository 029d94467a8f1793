// Opening, class registration, teardown and the single-instance hand-over of
// Win32Window, on real windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/win32_window.h"
#include "stand_ins/engine/stand_in_control.h"
#include "tests/support/host_windows.h"
#include "tests/support/journal.h"
#include "tests/support/message_log.h"
#include "tests/support/scoped_window.h"
#include "tests/unit/window/test_window.h"

namespace {

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right &&
         a.bottom == b.bottom;
}

std::string Show(const RECT& rect) {
  return "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) +
         ", " + std::to_string(rect.right) + ", " +
         std::to_string(rect.bottom) + ")";
}

// --- DPI scaling -----------------------------------------------------------

struct ScalingCase {
  const char* name;
  UINT dpi;
  Win32Window::Point origin;
  Win32Window::Size size;
  RECT expected;  // the window rectangle: scaled origin, origin + scaled size
};

// Each value is multiplied by dpi / 96.0 on its own and truncated toward
// zero: rounding, flooring or an integer product each break some row.
const ScalingCase kScalingCases[] = {
    {"Dpi96", 96, {10, 10}, {1200, 800}, {10, 10, 1210, 810}},
    {"Dpi120", 120, {10, 10}, {1200, 800}, {12, 12, 1512, 1012}},
    {"Dpi144", 144, {10, 10}, {1200, 800}, {15, 15, 1815, 1215}},
    {"Dpi192", 192, {10, 10}, {1200, 800}, {20, 20, 2420, 1620}},
    // 833.33 truncated.
    {"Dpi100", 100, {10, 10}, {1200, 800}, {10, 10, 1260, 843}},
    // 240 * (98 / 96.0) is 244.99999999999997; the integer product is 245.
    {"Dpi98", 98, {240, 10}, {240, 800}, {244, 10, 488, 826}},
    {"Dpi98NegativeOrigin", 98, {-240, -240}, {1200, 800},
     {-244, -244, 981, 572}},
    {"Dpi120NegativeOrigin", 120, {-10, -20}, {1200, 800},
     {-12, -25, 1488, 975}},
    // -10.4 truncates toward zero, where flooring gives -11.
    {"Dpi100NegativeOrigin", 100, {-10, -10}, {1200, 800},
     {-10, -10, 1240, 823}},
    // The nearest monitor is taken; the window still opens where it was put.
    {"OriginOutsideEveryMonitor", 96, {-30000, 40000}, {1200, 800},
     {-30000, 40000, -28800, 40800}},
};

// Names the case in test lists instead of its bytes.
void PrintTo(const ScalingCase& test, std::ostream* out) { *out << test.name; }

class Win32WindowScalingTest : public WindowTest,
                    public ::testing::WithParamInterface<ScalingCase> {};

TEST_P(Win32WindowScalingTest, CreatesTheWindowHiddenAtTheScaledRectangle) {
  const ScalingCase& test = GetParam();
  StandInSetDpi(test.dpi);
  TestWindow window(&log_);
  ASSERT_TRUE(window.OpenWindow(title_, test.origin, test.size));

  RECT actual;
  ASSERT_TRUE(GetWindowRect(window.GetHandle(), &actual));
  EXPECT_TRUE(SameRect(actual, test.expected))
      << "expected " << Show(test.expected) << ", got " << Show(actual);
  EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
  EXPECT_EQ(GetWindowLongW(window.GetHandle(), GWL_STYLE) &
                ~(WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
            static_cast<LONG>(WS_OVERLAPPEDWINDOW));
  wchar_t text[128] = {};
  GetWindowTextW(window.GetHandle(), text, 128);
  EXPECT_EQ(text, title_);

  // The DPI comes from the monitor at the unscaled origin.
  const auto asked = EntriesOf(InProcessJournal(), "GetDpiForMonitor");
  ASSERT_EQ(asked.size(), 1u);
  const POINT origin = {test.origin.x, test.origin.y};
  EXPECT_EQ(asked[0].Handle("monitor"),
            reinterpret_cast<uintptr_t>(
                MonitorFromPoint(origin, MONITOR_DEFAULTTONEAREST)));
}

INSTANTIATE_TEST_SUITE_P(
    Dpi, Win32WindowScalingTest, ::testing::ValuesIn(kScalingCases),
    [](const ::testing::TestParamInfo<ScalingCase>& info) {
      return std::string(info.param.name);
    });

// --- Binding on WM_NCCREATE --------------------------------------------------

// The send hook sees every message the window gets; the handler only those
// after WM_NCCREATE, and never WM_NCCREATE itself.
const LoggedMessage kOpening[] = {
    {kDestroyedHook, kEvent | kWParam, 0},  // the opening's own TearDown
    {WM_GETMINMAXINFO, kSent},
    {WM_NCCREATE, kSent},
    {WM_NCCALCSIZE, kSent},
    {WM_NCCALCSIZE, 0},
    {WM_CREATE, kSent},
    {WM_CREATE, 0},
    {kCreatedHook, kEvent},
};

using Win32WindowBindingTest = WindowTest;

TEST_F(Win32WindowBindingTest, HandlerSeesTheMessagesAfterWmNcCreate) {
  log_.StartSendHook(kWindowClassName);
  TestWindow window(&log_);
  ASSERT_TRUE(window.OpenWindow(title_, {10, 10}, {1200, 800}));
  log_.StopSendHook();

  EXPECT_TRUE(MatchesSequence(log_, kOpening));
  const HWND handle = window.GetHandle();
  EXPECT_EQ(GetWindowLongPtrW(handle, GWLP_USERDATA),
            reinterpret_cast<LONG_PTR>(static_cast<Win32Window*>(&window)));
  for (const LoggedMessage& entry : log_.From(0)) {
    EXPECT_EQ(entry.window, handle) << log_.NameOf(entry);
  }
  // The object holds the window by the time the created hook runs.
  const auto hooks = log_.From(kEvent);
  ASSERT_FALSE(hooks.empty());
  EXPECT_EQ(hooks.back().wparam, reinterpret_cast<WPARAM>(handle));
}

// --- Window class ----------------------------------------------------------

using Win32WindowClassTest = WindowTest;

TEST_F(Win32WindowClassTest, FirstOpeningRegistersTheClass) {
  TestWindow window(&log_);
  ASSERT_TRUE(window.OpenWindow(title_, {10, 10}, {1200, 800}));
  EXPECT_TRUE(g_window_class_state);

  const HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW registered = {};
  registered.cbSize = sizeof(registered);
  ASSERT_TRUE(GetClassInfoExW(module, kWindowClassName, &registered));
  EXPECT_EQ(registered.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(registered.lpfnWndProc, &Win32Window::WindowProcedure);
  EXPECT_EQ(registered.cbClsExtra, 0);
  EXPECT_EQ(registered.cbWndExtra, 0);
  EXPECT_EQ(registered.hInstance, module);
  EXPECT_NE(registered.hIcon, nullptr);
  EXPECT_EQ(registered.hIcon, LoadIconW(module, MAKEINTRESOURCEW(101)));
  EXPECT_EQ(registered.hCursor, LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_EQ(registered.hbrBackground, nullptr);
  EXPECT_EQ(registered.lpszMenuName, nullptr);
}

// While the flag says registered, no opening registers again: with the class
// taken away behind the host's back, the next opening cannot create its
// window. That holds for the object that registered and for any other.
TEST_F(Win32WindowClassTest, RegistersOnlyWhileTheFlagIsClear) {
  for (const bool same_object : {true, false}) {
    SCOPED_TRACE(same_object ? "same object" : "another object");
    auto first = std::make_unique<TestWindow>(&log_);
    auto second = std::make_unique<TestWindow>(&log_);
    ASSERT_TRUE(first->OpenWindow(title_, {10, 10}, {1200, 800}));

    // A window closed while its object lives leaves the class registered.
    DestroyWindow(first->GetHandle());
    EXPECT_EQ(first->GetHandle(), nullptr);
    EXPECT_TRUE(WindowClassRegistered());
    EXPECT_TRUE(g_window_class_state);

    ASSERT_TRUE(UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr)));
    TestWindow& opener = same_object ? *first : *second;
    EXPECT_FALSE(opener.OpenWindow(title_, {10, 10}, {1200, 800}));
    EXPECT_EQ(opener.GetHandle(), nullptr);
    EXPECT_FALSE(WindowClassRegistered());
    EXPECT_TRUE(g_window_class_state);

    second.reset();
    first.reset();
    EXPECT_FALSE(g_window_class_state);
  }
}

TEST_F(Win32WindowClassTest, LastObjectUnregistersAndANewOneRegistersAgain) {
  auto first = std::make_unique<TestWindow>(&log_);
  auto second = std::make_unique<TestWindow>(&log_);
  ASSERT_TRUE(first->OpenWindow(title_ + L" first", {10, 10}, {1200, 800}));
  ASSERT_TRUE(second->OpenWindow(title_ + L" second", {10, 10}, {1200, 800}));
  const HWND first_window = first->GetHandle();

  second.reset();
  EXPECT_TRUE(WindowClassRegistered());
  EXPECT_TRUE(g_window_class_state);

  // The last object goes with its window open: the window must be gone
  // before the class can be unregistered, so only a teardown that
  // unregisters after DestroyWindow returned leaves the class unregistered.
  log_.Clear();
  log_.StartSendHook(kWindowClassName);
  first.reset();
  log_.StopSendHook();
  EXPECT_FALSE(IsWindow(first_window));
  EXPECT_FALSE(WindowClassRegistered());
  EXPECT_FALSE(g_window_class_state);
  // Within the base destructor only the base handler and hooks are left.
  const LoggedMessage kDestroyedByTheDestructor[] = {
      {WM_DESTROY, kSent},
      {WM_NCDESTROY, kSent},
  };
  EXPECT_TRUE(MatchesSequence(log_, kDestroyedByTheDestructor));

  TestWindow third(&log_);
  ASSERT_TRUE(third.OpenWindow(title_, {10, 10}, {1200, 800}));
  EXPECT_TRUE(WindowClassRegistered());
  EXPECT_TRUE(g_window_class_state);
}

// --- TearDown ------------------------------------------------------------------

using Win32WindowTearDownTest = WindowTest;

// The destroyed hook runs first in TearDown, again in the TearDown nested in
// WM_DESTROY; WM_NCDESTROY then reaches the handler with the object already
// let go of its window.
TEST_F(Win32WindowTearDownTest, DestroysTheWindowWithTheHookAroundWmDestroy) {
  TestWindow window(&log_);
  ASSERT_TRUE(window.OpenWindow(title_, {10, 10}, {1200, 800}));
  const HWND handle = window.GetHandle();
  log_.Clear();
  log_.StartSendHook(kWindowClassName);

  window.TearDown();
  log_.StopSendHook();

  const LoggedMessage expected[] = {
      {kDestroyedHook, kEvent | kWParam, reinterpret_cast<WPARAM>(handle)},
      {WM_DESTROY, kSent},
      {WM_DESTROY, 0},
      {kDestroyedHook, kEvent | kWParam, 0},
      {WM_NCDESTROY, kSent},
      {WM_NCDESTROY, 0},
  };
  EXPECT_TRUE(MatchesSequence(log_, expected));
  EXPECT_EQ(window.GetHandle(), nullptr);
  EXPECT_FALSE(IsWindow(handle));
  // The object lives on: the class stays.
  EXPECT_TRUE(WindowClassRegistered());
  EXPECT_TRUE(g_window_class_state);
}

TEST_F(Win32WindowTearDownTest, WithoutAWindowRunsOnlyTheHook) {
  TestWindow opened(&log_);
  ASSERT_TRUE(opened.OpenWindow(title_, {10, 10}, {1200, 800}));
  TestWindow never_opened(&log_);
  log_.Clear();
  log_.StartSendHook(kWindowClassName);

  never_opened.TearDown();
  log_.StopSendHook();

  const LoggedMessage kOnlyTheHook[] = {{kDestroyedHook, kEvent | kWParam, 0}};
  EXPECT_TRUE(MatchesSequence(log_, kOnlyTheHook));
  EXPECT_TRUE(IsWindow(opened.GetHandle()));
  EXPECT_TRUE(WindowClassRegistered());
  EXPECT_TRUE(g_window_class_state);
}

// A window closed from outside: WM_DESTROY lets go of the window and runs
// the hook, once.
TEST_F(Win32WindowTearDownTest, WindowDestroyedFromOutsideRunsTheHookOnce) {
  TestWindow window(&log_);
  ASSERT_TRUE(window.OpenWindow(title_, {10, 10}, {1200, 800}));
  log_.Clear();

  DestroyWindow(window.GetHandle());

  const LoggedMessage expected[] = {
      {WM_DESTROY, 0},
      {kDestroyedHook, kEvent | kWParam, 0},
      {WM_NCDESTROY, 0},
  };
  EXPECT_TRUE(MatchesSequence(log_, expected));
  EXPECT_EQ(window.GetHandle(), nullptr);
}

// --- Failed openings ---------------------------------------------------------

using Win32WindowFailureTest = WindowTest;

// NOTE: until then an opening with the same title finds the refused window
// and hands over to it, since the hand-over comes before the TearDown.
TEST_F(Win32WindowFailureTest, RefusedByTheHookKeepsTheWindowHiddenUntilTearDown) {
  TestWindow window(&log_);
  window.accept_creation = false;
  EXPECT_FALSE(window.OpenWindow(title_, {10, 10}, {1200, 800}));
  const HWND kept = window.GetHandle();
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(IsWindow(kept));
  EXPECT_FALSE(IsWindowVisible(kept));
  EXPECT_EQ(HostClassWindows(GetCurrentProcessId(), kAnyTitle),
            std::vector<HWND>{kept});

  window.TearDown();
  EXPECT_FALSE(IsWindow(kept));
  EXPECT_EQ(window.GetHandle(), nullptr);
}

// A window that refuses its WM_CREATE makes CreateWindowExW fail; the system
// destroys it again, the created hook is not asked, and the class stays.
TEST_F(Win32WindowFailureTest, NoWindowFromCreateWindowLeavesTheClassRegistered) {
  TestWindow window(&log_);
  window.refused_message = WM_CREATE;
  EXPECT_FALSE(window.OpenWindow(title_, {10, 10}, {1200, 800}));

  const LoggedMessage expected[] = {
      {kDestroyedHook, kEvent | kWParam, 0},
      {WM_NCCALCSIZE, 0},
      {WM_CREATE, 0},
      // Wine sends no WM_DESTROY for a window that failed its creation.
      {WM_DESTROY, kOptional},
      {kDestroyedHook, kEvent | kOptional},
      {WM_NCDESTROY, 0},
  };
  EXPECT_TRUE(MatchesSequence(log_, expected));
  // No stale handle is kept for a later TearDown to destroy.
  EXPECT_EQ(window.GetHandle(), nullptr);
  EXPECT_TRUE(HostClassWindows(GetCurrentProcessId(), kAnyTitle).empty());
  EXPECT_TRUE(WindowClassRegistered());
  EXPECT_TRUE(g_window_class_state);
}

// --- Single-instance hand-over -----------------------------------------------

struct HandOverCase {
  const char* name;
  // Shows the running window into the state the case starts from.
  void (*prepare)(HWND running);
  bool visible_at_link;
  bool zoomed_after;
};

const HandOverCase kHandOverCases[] = {
    {"Hidden", [](HWND) {}, false, false},
    {"Normal", [](HWND w) { ShowWindow(w, SW_SHOWNORMAL); }, true, false},
    {"Minimised", [](HWND w) { ShowWindow(w, SW_SHOWMINIMIZED); }, true,
     false},
    {"Maximised", [](HWND w) { ShowWindow(w, SW_SHOWMAXIMIZED); }, true, true},
    // Restoring a minimised window brings back the maximised state it had.
    {"MaximisedThenMinimised",
     [](HWND w) {
       ShowWindow(w, SW_SHOWMAXIMIZED);
       ShowWindow(w, SW_SHOWMINIMIZED);
     },
     true, true},
};

void PrintTo(const HandOverCase& test, std::ostream* out) {
  *out << test.name;
}

// A suite of the foreground lock (tests/CMakeLists.txt), as are the edge
// cases below: the hand-over shows the running window and makes it the
// foreground window.
class Win32WindowHandOverForeground : public WindowTest,
                     public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(Win32WindowHandOverForeground, ShowsTheRunningWindowAndOpensNothing) {
  const HandOverCase& test = GetParam();
  TestWindow running(&log_);
  ASSERT_TRUE(running.OpenWindow(title_, {10, 10}, {1200, 800}));
  const HWND window = running.GetHandle();
  test.prepare(window);
  OtherWindow other;
  ASSERT_TRUE(IsAbove(other.get(), window));
  StandInJournalClear();
  log_.Clear();

  TestWindow second(&log_);
  EXPECT_FALSE(second.OpenWindow(title_, {10, 10}, {1200, 800}));

  const auto links = EntriesOf(InProcessJournal(), "SendAppLink");
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].Handle("window"), reinterpret_cast<uintptr_t>(window));
  // Linked before being shown: a hidden window was still hidden then.
  EXPECT_EQ(links[0].Number("visible"), test.visible_at_link ? 1 : 0);

  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_FALSE(IsIconic(window));
  EXPECT_EQ(IsZoomed(window) != FALSE, test.zoomed_after);
  EXPECT_TRUE(IsAbove(window, other.get()));
  EXPECT_EQ(GetForegroundWindow(), window);
  // Raised to the top, not made a window that stays on top of all others.
  EXPECT_EQ(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

  // The second object neither tore down nor created anything.
  EXPECT_EQ(second.GetHandle(), nullptr);
  EXPECT_TRUE(log_.From(kEvent).empty());
  EXPECT_EQ(HostClassWindows(GetCurrentProcessId(), kAnyTitle),
            std::vector<HWND>{window});
}

INSTANTIATE_TEST_SUITE_P(
    State, Win32WindowHandOverForeground, ::testing::ValuesIn(kHandOverCases),
    [](const ::testing::TestParamInfo<HandOverCase>& info) {
      return std::string(info.param.name);
    });

using Win32WindowHandOverEdgeForeground = WindowTest;

// Opening again on an object whose window is open finds that very window:
// it is handed over to and stays open.
TEST_F(Win32WindowHandOverEdgeForeground, ReopeningFindsTheObjectsOwnWindow) {
  TestWindow window(&log_);
  ASSERT_TRUE(window.OpenWindow(title_, {10, 10}, {1200, 800}));
  const HWND handle = window.GetHandle();
  log_.Clear();

  EXPECT_FALSE(window.OpenWindow(title_, {10, 10}, {1200, 800}));

  EXPECT_EQ(window.GetHandle(), handle);
  EXPECT_TRUE(IsWindow(handle));
  EXPECT_TRUE(IsWindowVisible(handle));
  EXPECT_TRUE(log_.From(kEvent).empty());
  const auto links = EntriesOf(InProcessJournal(), "SendAppLink");
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].Handle("window"), reinterpret_cast<uintptr_t>(handle));
}

// A window class registered by the test itself; unregistered again when the
// object goes, unless someone has done that already.
class ScopedWindowClass {
 public:
  explicit ScopedWindowClass(const wchar_t* name) : name_(name) {
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = name;
    registered_ = RegisterClassW(&window_class) != 0;
  }
  ~ScopedWindowClass() {
    if (registered_) UnregisterClassW(name_, GetModuleHandleW(nullptr));
  }
  ScopedWindowClass(const ScopedWindowClass&) = delete;
  ScopedWindowClass& operator=(const ScopedWindowClass&) = delete;
  bool registered() const { return registered_; }

 private:
  const wchar_t* name_;
  bool registered_;
};

// A running window that no object of this process made, as another
// instance's is: the hand-over registers nothing.
TEST_F(Win32WindowHandOverEdgeForeground, ForeignRunningWindowIsHandedOverWithoutRegistering) {
  const ScopedWindowClass foreign_class(kWindowClassName);
  ASSERT_TRUE(foreign_class.registered());
  ScopedWindow foreign(CreateWindowExW(
      0, kWindowClassName, title_.c_str(), WS_OVERLAPPEDWINDOW, 10, 10, 600,
      400, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
  ASSERT_NE(foreign.get(), nullptr);

  {
    TestWindow second(&log_);
    EXPECT_FALSE(second.OpenWindow(title_, {10, 10}, {1200, 800}));
    EXPECT_FALSE(g_window_class_state);
    EXPECT_EQ(second.GetHandle(), nullptr);
    EXPECT_TRUE(log_.From(kEvent).empty());
    EXPECT_TRUE(IsWindowVisible(foreign.get()));
    const auto links = EntriesOf(InProcessJournal(), "SendAppLink");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].Handle("window"),
              reinterpret_cast<uintptr_t>(foreign.get()));
    EXPECT_EQ(links[0].Number("visible"), 0);

    foreign.reset();
  }
  // The object's destructor, the last, unregistered the class.
  EXPECT_FALSE(WindowClassRegistered());
}

// The key is class and title together: another title is no running instance.
TEST_F(Win32WindowHandOverEdgeForeground, WindowWithAnotherTitleIsNoRunningInstance) {
  TestWindow first(&log_);
  ASSERT_TRUE(first.OpenWindow(title_ + L" first", {10, 10}, {1200, 800}));
  TestWindow second(&log_);
  ASSERT_TRUE(second.OpenWindow(title_ + L" second", {10, 10}, {1200, 800}));
  EXPECT_TRUE(EntriesOf(InProcessJournal(), "SendAppLink").empty());
  EXPECT_FALSE(IsWindowVisible(first.GetHandle()));
  EXPECT_EQ(HostClassWindows(GetCurrentProcessId(), kAnyTitle).size(), 2u);
}

}  // namespace
