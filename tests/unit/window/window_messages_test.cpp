// Win32Window's own message handling and its hosted child view, on real
// windows: the child is a plain window recorded through its own procedure.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/win32_window.h"
#include "tests/support/message_log.h"
#include "tests/support/scoped_window.h"
#include "tests/unit/window/test_window.h"

namespace {

::testing::AssertionResult SameRect(const RECT& expected, const RECT& actual) {
  if (EqualRect(&expected, &actual)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected (" << expected.left << ", " << expected.top << ", "
         << expected.right << ", " << expected.bottom << "), got ("
         << actual.left << ", " << actual.top << ", " << actual.right << ", "
         << actual.bottom << ")";
}

RECT ClientRect(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  return client;
}

// An opened, shown window and a child view that, like the engine's, starts
// under the message-only window until it is attached. The child is the
// fixture's whether or not a case attaches it, and goes before the window.
//
// A suite of the foreground lock (tests/CMakeLists.txt): the window is shown
// with activation, and the cases check the focus.
class Win32WindowChildViewForeground : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (HasFatalFailure()) return;
    window_ = std::make_unique<TestWindow>(&log_);
    ASSERT_TRUE(window_->OpenWindow(title_, {10, 10}, {1200, 800}));
    top_ = window_->GetHandle();
    ShowWindow(top_, SW_SHOWNORMAL);
    child_ = NewChild();
    ASSERT_NE(child_.get(), nullptr);
  }

  ScopedWindow NewChild() {
    return CreateRecordedWindow(&log_, kChild, WS_CHILD | WS_VISIBLE,
                                HWND_MESSAGE, {0, 0, 100, 100});
  }

  std::unique_ptr<TestWindow> window_;
  HWND top_ = nullptr;
  // Declared after the window: destroyed first, while its parent stands.
  ScopedWindow child_;
};

TEST_F(Win32WindowChildViewForeground, AttachingFillsTheClientAreaAndFocusesTheChild) {
  window_->AttachChildView(child_.get());

  EXPECT_EQ(GetParent(child_.get()), top_);
  EXPECT_TRUE(SameRect(ClientRect(top_), RectInParent(child_.get())));
  EXPECT_TRUE(SameRect(ClientRect(top_), window_->QueryClientRect()));
  EXPECT_EQ(GetFocus(), child_.get());
  // Styles stay as the child came.
  EXPECT_EQ(GetWindowLongW(child_.get(), GWL_STYLE) & (WS_CHILD | WS_VISIBLE),
            static_cast<LONG>(WS_CHILD | WS_VISIBLE));
}

// Whatever changes the client area, the child follows through the WM_SIZE
// that the change sends, to the client rectangle of that moment (empty when
// minimised).
TEST_F(Win32WindowChildViewForeground, ChildFollowsEveryResize) {
  struct Change {
    const char* name;
    void (*apply)(HWND top);
    WPARAM kind;
  };
  const Change kChanges[] = {
      {"move and resize",
       [](HWND top) { MoveWindow(top, 30, 40, 800, 600, TRUE); },
       SIZE_RESTORED},
      {"minimise", [](HWND top) { ShowWindow(top, SW_MINIMIZE); },
       SIZE_MINIMIZED},
      {"maximise", [](HWND top) { ShowWindow(top, SW_MAXIMIZE); },
       SIZE_MAXIMIZED},
      {"restore", [](HWND top) { ShowWindow(top, SW_RESTORE); },
       SIZE_RESTORED},
  };
  window_->AttachChildView(child_.get());
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.name);
    log_.Clear();
    change.apply(top_);

    const RECT client = ClientRect(top_);
    EXPECT_TRUE(SameRect(client, RectInParent(child_.get())));
    // The top-level window's WM_SIZE, then, nested in it, the child's.
    log_.KeepOnly({WM_SIZE});
    const std::vector<LoggedMessage> expected = {
        {WM_SIZE, kWParam, change.kind},
        {WM_SIZE, kChild | kWParam | kLParam, SIZE_RESTORED,
         MAKELPARAM(client.right, client.bottom)},
    };
    EXPECT_TRUE(MatchesSequence(log_, expected));
  }
}

// The whole exchange of one resize: the child is moved from inside the
// top-level window's WM_SIZE, before that returns.
const LoggedMessage kResize[] = {
    {WM_WINDOWPOSCHANGING, 0},
    {WM_GETMINMAXINFO, kOptional},
    {WM_NCCALCSIZE, kWParam, TRUE},
    {WM_GETTEXT, kOptional},  // Wine reads the title at every placement
    {WM_WINDOWPOSCHANGED, 0},
    {WM_MOVE, kOptional},
    {WM_SIZE, kWParam | kLParam, SIZE_RESTORED, MAKELPARAM(700, 500)},
    {WM_WINDOWPOSCHANGING, kChild},
    {WM_NCCALCSIZE, kChild | kWParam, TRUE},
    {WM_WINDOWPOSCHANGED, kChild},
    {WM_SIZE, kChild | kWParam | kLParam, SIZE_RESTORED, MAKELPARAM(700, 500)},
};

TEST_F(Win32WindowChildViewForeground, ResizeMovesTheChildWithinWmSize) {
  window_->AttachChildView(child_.get());
  // The outer size that gives a 700 x 500 client area.
  RECT outer = {0, 0, 700, 500};
  AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
  log_.Clear();

  SetWindowPos(top_, nullptr, 0, 0, outer.right - outer.left,
               outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER);

  ASSERT_TRUE(SameRect({0, 0, 700, 500}, ClientRect(top_)));
  EXPECT_TRUE(MatchesSequence(log_, kResize));
}

// WM_SIZE's own size is not what the child gets: a hand-sent one with a
// made-up size still puts the child on the client rectangle.
TEST_F(Win32WindowChildViewForeground, SizeTakesTheClientRectangleNotLParam) {
  window_->AttachChildView(child_.get());
  MoveWindow(child_.get(), 0, 0, 10, 10, TRUE);

  EXPECT_EQ(SendMessageW(top_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(123, 45)),
            0);

  EXPECT_TRUE(SameRect(ClientRect(top_), RectInParent(child_.get())));
}

struct ActivationCase {
  const char* name;
  WPARAM state;
};

// WA_INACTIVE too: the child gets the focus on every WM_ACTIVATE, and the
// top-level window's default handling never takes it back.
TEST_F(Win32WindowChildViewForeground, EveryActivationFocusesTheChild) {
  const ActivationCase kActivations[] = {
      {"WA_ACTIVE", WA_ACTIVE},
      {"WA_CLICKACTIVE", WA_CLICKACTIVE},
      {"WA_INACTIVE", WA_INACTIVE},
  };
  window_->AttachChildView(child_.get());
  for (const ActivationCase& activation : kActivations) {
    SCOPED_TRACE(activation.name);
    SetFocus(top_);
    ASSERT_EQ(GetFocus(), top_);
    log_.Clear();

    EXPECT_EQ(SendMessageW(top_, WM_ACTIVATE, activation.state, 0), 0);

    EXPECT_EQ(GetFocus(), child_.get());
    const LoggedMessage expected[] = {
        {WM_ACTIVATE, kWParam, activation.state},
        {WM_KILLFOCUS, kWParam, reinterpret_cast<WPARAM>(child_.get())},
        {WM_SETFOCUS, kChild | kWParam, reinterpret_cast<WPARAM>(top_)},
    };
    EXPECT_TRUE(MatchesSequence(log_, expected));
  }
}

// Before any child: WM_SIZE and WM_ACTIVATE answer 0 and neither move a
// window nor touch the focus (a null child would take it away).
TEST_F(Win32WindowChildViewForeground, WithoutAChildSizeAndActivateChangeNothing) {
  const ScopedWindow bystander = CreateRecordedWindow(
      &log_, kChild, WS_CHILD | WS_VISIBLE, top_, {5, 6, 55, 66});
  SetFocus(top_);
  log_.Clear();

  EXPECT_EQ(SendMessageW(top_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200)),
            0);
  EXPECT_EQ(SendMessageW(top_, WM_ACTIVATE, WA_ACTIVE, 0), 0);
  EXPECT_EQ(SendMessageW(top_, WM_ACTIVATE, WA_INACTIVE, 0), 0);

  const LoggedMessage kOnlyTheSent[] = {
      {WM_SIZE, kWParam | kLParam, SIZE_RESTORED, MAKELPARAM(300, 200)},
      {WM_ACTIVATE, kWParam, WA_ACTIVE},
      {WM_ACTIVATE, kWParam, WA_INACTIVE},
  };
  EXPECT_TRUE(MatchesSequence(log_, kOnlyTheSent));
  EXPECT_EQ(GetFocus(), top_);
  EXPECT_TRUE(SameRect({5, 6, 55, 66}, RectInParent(bystander.get())));
}

// The window takes exactly the suggested rectangle, stays where it was in
// the Z order and does not take the activation; the child follows through
// the nested WM_SIZE.
TEST_F(Win32WindowChildViewForeground, DpiChangeTakesTheSuggestedRectangle) {
  window_->AttachChildView(child_.get());
  OtherWindow other;
  ASSERT_TRUE(IsAbove(other.get(), top_));
  ASSERT_EQ(GetActiveWindow(), other.get());

  const RECT kSuggested[] = {{30, 40, 930, 740}, {-100, -50, 1400, 1150}};
  for (const RECT& suggested : kSuggested) {
    log_.Clear();
    const WPARAM dpi = MAKEWPARAM(144, 144);

    EXPECT_EQ(SendMessageW(top_, WM_DPICHANGED, dpi,
                           reinterpret_cast<LPARAM>(&suggested)),
              0);

    RECT placed;
    GetWindowRect(top_, &placed);
    EXPECT_TRUE(SameRect(suggested, placed));
    EXPECT_TRUE(IsAbove(other.get(), top_));
    EXPECT_EQ(GetActiveWindow(), other.get());
    const RECT client = ClientRect(top_);
    EXPECT_TRUE(SameRect(client, RectInParent(child_.get())));
    const LoggedMessage expected[] = {
        {WM_DPICHANGED, kWParam, dpi},
        {WM_WINDOWPOSCHANGING, 0},
        {WM_GETMINMAXINFO, kOptional},
        {WM_NCCALCSIZE, kWParam, TRUE},
        {WM_GETTEXT, kOptional},
        {WM_WINDOWPOSCHANGED, 0},
        {WM_MOVE, 0},
        {WM_SIZE, kWParam | kLParam, SIZE_RESTORED,
         MAKELPARAM(client.right, client.bottom)},
        {WM_WINDOWPOSCHANGING, kChild},
        {WM_NCCALCSIZE, kChild | kWParam, TRUE},
        {WM_WINDOWPOSCHANGED, kChild},
        {WM_SIZE, kChild | kWParam | kLParam, SIZE_RESTORED,
         MAKELPARAM(client.right, client.bottom)},
    };
    EXPECT_TRUE(MatchesSequence(log_, expected));
  }
}

struct DeliveryCase {
  const char* name;
  WNDPROC deliver;
};

// Any program can send WM_DPICHANGED without a suggested rectangle: it is
// answered with 0 and moves nothing, neither the window nor, through a nested
// WM_SIZE, the child, and a well-formed one afterwards is still obeyed.
TEST_F(Win32WindowChildViewForeground, DpiChangeWithoutARectangleMovesNothing) {
  const DeliveryCase kDeliveries[] = {
      {"SendMessageW", &SendMessageW},
      {"WindowProcedure", &Win32Window::WindowProcedure},
  };
  window_->AttachChildView(child_.get());
  const RECT kSuggested = {30, 40, 930, 740};
  for (const DeliveryCase& delivery : kDeliveries) {
    SCOPED_TRACE(delivery.name);
    MoveWindow(top_, 50, 60, 800, 600, TRUE);
    // Off the client rectangle, so that any WM_SIZE would show on it.
    MoveWindow(child_.get(), 1, 2, 10, 20, TRUE);
    RECT before;
    GetWindowRect(top_, &before);
    log_.Clear();
    const WPARAM dpi = MAKEWPARAM(144, 144);

    EXPECT_EQ(delivery.deliver(top_, WM_DPICHANGED, dpi, /*lparam=*/0), 0);

    RECT after;
    GetWindowRect(top_, &after);
    EXPECT_TRUE(SameRect(before, after));
    EXPECT_TRUE(SameRect({1, 2, 11, 22}, RectInParent(child_.get())));
    const LoggedMessage kOnlyTheSent[] = {
        {WM_DPICHANGED, kWParam | kLParam, dpi, 0},
    };
    EXPECT_TRUE(MatchesSequence(log_, kOnlyTheSent));

    EXPECT_EQ(delivery.deliver(top_, WM_DPICHANGED, dpi,
                               reinterpret_cast<LPARAM>(&kSuggested)),
              0);

    GetWindowRect(top_, &after);
    EXPECT_TRUE(SameRect(kSuggested, after));
    EXPECT_TRUE(SameRect(ClientRect(top_), RectInParent(child_.get())));
  }
}

// The newer child is the one that fills and gets the focus; the earlier one
// stays a child of the window, where and as large as it last was.
TEST_F(Win32WindowChildViewForeground, SecondAttachLeavesTheEarlierChildInPlace) {
  window_->AttachChildView(child_.get());
  const RECT first_place = RectInParent(child_.get());
  const ScopedWindow second_child = NewChild();
  const HWND second = second_child.get();
  window_->AttachChildView(second);
  MoveWindow(top_, 30, 40, 700, 500, TRUE);
  SetFocus(top_);
  SendMessageW(top_, WM_ACTIVATE, WA_ACTIVE, 0);

  EXPECT_TRUE(SameRect(ClientRect(top_), RectInParent(second)));
  EXPECT_EQ(GetFocus(), second);
  EXPECT_EQ(GetParent(child_.get()), top_);
  EXPECT_TRUE(SameRect(first_place, RectInParent(child_.get())));
  const RECT client = ClientRect(top_);
  EXPECT_FALSE(EqualRect(&first_place, &client));
}

// A GDI region, deleted with the object.
class ScopedRegion {
 public:
  explicit ScopedRegion(const RECT& rect)
      : region_(CreateRectRgnIndirect(&rect)) {}
  ~ScopedRegion() { DeleteObject(region_); }
  ScopedRegion(const ScopedRegion&) = delete;
  ScopedRegion& operator=(const ScopedRegion&) = delete;
  HRGN get() const { return region_; }

 private:
  HRGN region_;
};

std::string Describe(const RECT& rect) {
  return "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) +
         ", " + std::to_string(rect.right) + ", " +
         std::to_string(rect.bottom) + ")";
}

// The rectangles that make up |region|.
std::string Describe(HRGN region) {
  const DWORD size = GetRegionData(region, 0, nullptr);
  std::vector<char> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  if (size == 0 || GetRegionData(region, size, data) == 0) return "?";
  const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
  std::string text;
  for (DWORD i = 0; i < data->rdh.nCount; ++i) {
    text += (i ? " " : "") + Describe(rects[i]);
  }
  return text.empty() ? "nothing" : text;
}

// Whether |area| of |window|'s client area waits for a repaint: it lies in
// the window's update region.
::testing::AssertionResult WaitsForRepaint(HWND window, HRGN area) {
  const ScopedRegion update({});
  GetUpdateRgn(window, update.get(), /*erase=*/FALSE);
  const ScopedRegion missing({});
  if (CombineRgn(missing.get(), area, update.get(), RGN_DIFF) == NULLREGION) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "not due for a repaint: " << Describe(missing.get())
         << "; the update region: " << Describe(update.get());
}

struct GrowthCase {
  const char* name;
  // Brings the child to where the growth starts.
  void (*prepare)(TestWindow* window, HWND top, HWND child);
  // Makes the child larger through the host.
  void (*grow)(TestWindow* window, HWND top, HWND child);
};

// Each move of the child repaints it (MoveWindow's repaint flag): the part
// that a growth adds is due for a repaint at once, else it shows stale pixels
// until the engine next draws. Checked on the update region before any paint,
// which would empty it.
// NOTE: a hidden window has no update region; the fixture's window is shown.
TEST_F(Win32WindowChildViewForeground, GrowingTheChildLeavesItsNewPartToRepaint) {
  const GrowthCase kGrowths[] = {
      // From 100 x 100 under the message-only window to the client area.
      {"attach", [](TestWindow*, HWND, HWND) {},
       [](TestWindow* window, HWND, HWND child) {
         window->AttachChildView(child);
       }},
      // Through WM_SIZE, from everything validated, as after a paint.
      {"resize",
       [](TestWindow* window, HWND top, HWND child) {
         window->AttachChildView(child);
         RedrawWindow(top, nullptr, nullptr,
                      RDW_VALIDATE | RDW_NOERASE | RDW_ALLCHILDREN);
       },
       [](TestWindow*, HWND top, HWND) {
         SetWindowPos(top, nullptr, 0, 0, 1400, 900,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
       }},
  };
  for (const GrowthCase& growth : kGrowths) {
    SCOPED_TRACE(growth.name);
    const ScopedWindow child_window = NewChild();
    const HWND child = child_window.get();
    growth.prepare(window_.get(), top_, child);
    ASSERT_EQ(GetUpdateRect(child, nullptr, FALSE), FALSE);
    const RECT before = ClientRect(child);

    growth.grow(window_.get(), top_, child);

    ASSERT_TRUE(SameRect(ClientRect(top_), RectInParent(child)));
    const ScopedRegion added(ClientRect(child));
    const ScopedRegion old_part(before);
    ASSERT_NE(CombineRgn(added.get(), added.get(), old_part.get(), RGN_DIFF),
              NULLREGION)
        << "the child did not grow";
    EXPECT_TRUE(WaitsForRepaint(child, added.get()));
  }
}

// --- Default handling --------------------------------------------------------

using Win32WindowDefaultTest = WindowTest;

struct UnhandledCase {
  const char* name;
  UINT message;
  // Built from the window, for points on it.
  LPARAM (*lparam)(HWND window);
};

POINT ClientCentre(HWND window) {
  RECT client = ClientRect(window);
  POINT centre = {client.right / 2, client.bottom / 2};
  ClientToScreen(window, &centre);
  return centre;
}

// Of the foreground lock (tests/CMakeLists.txt): the window is shown with
// activation, for hit tests on its caption.
using Win32WindowDefaultForeground = WindowTest;

// Messages the host leaves alone come back with DefWindowProcW's answer; each
// row's answer is non-zero, so a flat 0 fails.
TEST_F(Win32WindowDefaultForeground, OtherMessagesAnswerWhatDefWindowProcAnswers) {
  const UnhandledCase kUnhandled[] = {
      {"WM_GETTEXTLENGTH", WM_GETTEXTLENGTH, [](HWND) -> LPARAM { return 0; }},
      {"WM_NCHITTEST client", WM_NCHITTEST,
       [](HWND w) -> LPARAM {
         const POINT p = ClientCentre(w);
         return MAKELPARAM(p.x, p.y);
       }},
      {"WM_NCHITTEST caption", WM_NCHITTEST,
       [](HWND w) -> LPARAM {
         POINT p = {100, 0};
         ClientToScreen(w, &p);
         return MAKELPARAM(p.x, p.y - GetSystemMetrics(SM_CYCAPTION) / 2);
       }},
      {"WM_QUERYOPEN", WM_QUERYOPEN, [](HWND) -> LPARAM { return 0; }},
      {"WM_QUERYENDSESSION", WM_QUERYENDSESSION,
       [](HWND) -> LPARAM { return 0; }},
  };
  TestWindow window(&log_);
  ASSERT_TRUE(window.OpenWindow(title_, {10, 10}, {1200, 800}));
  const HWND top = window.GetHandle();
  ShowWindow(top, SW_SHOWNORMAL);

  std::vector<LRESULT> hit_tests;
  for (const UnhandledCase& unhandled : kUnhandled) {
    SCOPED_TRACE(unhandled.name);
    const LPARAM lparam = unhandled.lparam(top);
    const LRESULT expected = DefWindowProcW(top, unhandled.message, 0, lparam);
    ASSERT_NE(expected, 0);
    EXPECT_EQ(SendMessageW(top, unhandled.message, 0, lparam), expected);
    if (unhandled.message == WM_NCHITTEST) hit_tests.push_back(expected);
  }
  EXPECT_EQ(hit_tests, (std::vector<LRESULT>{HTCLIENT, HTCAPTION}));

  wchar_t text[128] = {};
  EXPECT_EQ(SendMessageW(top, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(text)),
            static_cast<LRESULT>(title_.size()));
  EXPECT_EQ(text, title_);
}

// The default handling is for the window the message came with, which need
// not be the object's: WM_NCDESTROY, which arrives after WM_DESTROY let go
// of the window, is the case that matters.
TEST_F(Win32WindowDefaultTest, DefaultHandlingUsesTheMessagesOwnWindow) {
  TestWindow window(&log_);
  ASSERT_TRUE(window.OpenWindow(title_, {10, 10}, {1200, 800}));
  const ScopedWindow other_window = CreateRecordedWindow(
      nullptr, 0, WS_OVERLAPPEDWINDOW, nullptr, {0, 0, 300, 200});
  const HWND other = other_window.get();
  SetWindowTextW(other, L"other");

  wchar_t text[64] = {};
  EXPECT_EQ(window.HandleMessage(other, WM_GETTEXT, 64,
                                 reinterpret_cast<LPARAM>(text)),
            5);
  EXPECT_STREQ(text, L"other");

  // Default WM_NCDESTROY frees the window text.
  EXPECT_EQ(window.HandleMessage(other, WM_NCDESTROY, 0, 0), 0);
  EXPECT_EQ(GetWindowTextLengthW(other), 0);
  EXPECT_EQ(GetWindowTextLengthW(window.GetHandle()),
            static_cast<int>(title_.size()));
}

// --- Quit after close ----------------------------------------------------------

struct QuitCase {
  const char* name;
  std::vector<bool> settings;  // SetQuitAfterClose calls, in order
  bool posts_quit;
};

TEST_F(Win32WindowDefaultTest, DestroyingPostsQuitOnlyWhenLastAskedTo) {
  const QuitCase kCases[] = {
      {"never set", {}, false},
      {"true", {true}, true},
      {"true then false", {true, false}, false},
      {"false then true", {false, true}, true},
  };
  for (const QuitCase& test : kCases) {
    SCOPED_TRACE(test.name);
    TestWindow window(&log_);
    ASSERT_TRUE(window.OpenWindow(title_, {10, 10}, {1200, 800}));
    for (bool setting : test.settings) window.SetQuitAfterClose(setting);

    DestroyWindow(window.GetHandle());

    MSG quit = {};
    const bool posted =
        PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
    EXPECT_EQ(posted, test.posts_quit);
    if (posted) {
      EXPECT_EQ(quit.message, static_cast<UINT>(WM_QUIT));
      EXPECT_EQ(quit.wParam, 0u);
    }
  }
}

}  // namespace
