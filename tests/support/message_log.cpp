/*
 * Records window messages into a MessageLog from three places: a subclassing procedure installed
 * per window through a window property, a WH_CALLWNDPROC hook on this thread, and test events the
 * test adds itself. Record is the one point where noise is dropped and the flags are cut down to
 * their source bits. MatchesSequence then walks an expected table against the log, skipping
 * optional entries, and on a mismatch builds a side-by-side report using NameOf. A subclassed
 * window must be let go before its log ends, either by its own destruction (WM_NCDESTROY) or by
 * StopRecording.
 */
#include "tests/support/message_log.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <sstream>

namespace {

// The bits that say where an entry came from; the expected-only bits kWParam, kLParam and
// kOptional are masked off against these.
constexpr unsigned kSourceFlags = kChild | kSent | kEvent;
constexpr wchar_t kRecorderProperty[] = L"NyvelMessageRecorder";

// Messages whose arrival depends on painting, the pointer, input methods or
// the rest of the desktop rather than on the code under test.
bool IsNoise(UINT message) {
  switch (message) {
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_ERASEBKGND:
    case WM_SYNCPAINT:
    case WM_GETICON:
    case WM_GETOBJECT:
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_TIMER:
    case WM_IME_SETCONTEXT:
    case WM_IME_NOTIFY:
    case WM_IME_SELECT:
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
    case WM_TIMECHANGE:
    case WM_DEVICECHANGE:
    case WM_DISPLAYCHANGE:
    case 0x0093:  // undocumented non-client drawing messages of newer systems
    case 0x0094:
    case 0x0095:
    case 0x031F:  // WM_DWMNCRENDERINGCHANGED
      return true;
  }
  return false;
}

const char* MessageName(UINT message) {
  switch (message) {
#define NAME(m) \
  case m:       \
    return #m;
    NAME(WM_CREATE)
    NAME(WM_DESTROY)
    NAME(WM_MOVE)
    NAME(WM_SIZE)
    NAME(WM_ACTIVATE)
    NAME(WM_SETFOCUS)
    NAME(WM_KILLFOCUS)
    NAME(WM_ENABLE)
    NAME(WM_SETTEXT)
    NAME(WM_GETTEXT)
    NAME(WM_GETTEXTLENGTH)
    NAME(WM_CLOSE)
    NAME(WM_QUIT)
    NAME(WM_SHOWWINDOW)
    NAME(WM_ACTIVATEAPP)
    NAME(WM_FONTCHANGE)
    NAME(WM_CHILDACTIVATE)
    NAME(WM_GETMINMAXINFO)
    NAME(WM_WINDOWPOSCHANGING)
    NAME(WM_WINDOWPOSCHANGED)
    NAME(WM_STYLECHANGING)
    NAME(WM_STYLECHANGED)
    NAME(WM_NCCREATE)
    NAME(WM_NCDESTROY)
    NAME(WM_NCCALCSIZE)
    NAME(WM_NCHITTEST)
    NAME(WM_NCACTIVATE)
    NAME(WM_PARENTNOTIFY)
    NAME(WM_QUERYOPEN)
    NAME(WM_SYSCOMMAND)
    NAME(WM_ENTERSIZEMOVE)
    NAME(WM_EXITSIZEMOVE)
    NAME(WM_DPICHANGED)
    NAME(WM_QUERYENDSESSION)
    NAME(WM_SETREDRAW)
    NAME(WM_CANCELMODE)
#undef NAME
  }
  return nullptr;
}

const char* SourceName(unsigned flags) {
  if (flags & kEvent) return "event ";
  if (flags & kChild) return "child ";
  if (flags & kSent) return "sent  ";
  return "      ";
}

// Heap state of one subclassed window, kept as its kRecorderProperty property; |previous| is the
// procedure it had before, to which every message goes on.
struct Recorder {
  MessageLog* log;
  unsigned flags;
  WNDPROC previous;
};

LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wparam,
                                    LPARAM lparam) {
  auto* recorder =
      static_cast<Recorder*>(GetPropW(window, kRecorderProperty));
  // Without a property, for instance after StopRecording, the message goes straight to
  // DefWindowProcW.
  if (!recorder) return DefWindowProcW(window, message, wparam, lparam);
  recorder->log->Record(recorder->flags, window, message, wparam, lparam);
  // previous is copied out first, because on WM_NCDESTROY the recorder is freed before the message
  // is passed on.
  const WNDPROC previous = recorder->previous;
  if (message == WM_NCDESTROY) {
    RemovePropW(window, kRecorderProperty);
    delete recorder;
  }
  return CallWindowProcW(previous, window, message, wparam, lparam);
}

// The log that the thread's send hook records into; one at a time.
MessageLog* g_hooked_log = nullptr;

// The source bits must be equal, so an expected entry with no source flag matches only what the
// top-level handler recorded; wParam and lParam are compared only on request.
bool Matches(const LoggedMessage& expected, const LoggedMessage& actual) {
  if (expected.message != actual.message) return false;
  if ((expected.flags & kSourceFlags) != (actual.flags & kSourceFlags)) {
    return false;
  }
  if ((expected.flags & kWParam) && expected.wparam != actual.wparam) {
    return false;
  }
  if ((expected.flags & kLParam) && expected.lparam != actual.lparam) {
    return false;
  }
  return true;
}

std::string Describe(const MessageLog& log, const LoggedMessage& entry,
                     bool expected) {
  std::string text = SourceName(entry.flags) + log.NameOf(entry);
  char buffer[64];
  // Recorded entries always show both parameters, and expected ones show only those they compare.
  if (!expected || (entry.flags & kWParam)) {
    std::snprintf(buffer, sizeof(buffer), " w=%llx",
                  static_cast<unsigned long long>(entry.wparam));
    text += buffer;
  }
  if (!expected || (entry.flags & kLParam)) {
    std::snprintf(buffer, sizeof(buffer), " l=%llx",
                  static_cast<unsigned long long>(entry.lparam));
    text += buffer;
  }
  if (expected && (entry.flags & kOptional)) text += " (optional)";
  return text;
}

}  // namespace

MessageLog::~MessageLog() { StopSendHook(); }

void MessageLog::Record(unsigned flags, HWND window, UINT message,
                        WPARAM wparam, LPARAM lparam) {
  if (IsNoise(message)) return;
  // The window is kept with the entry, but Matches never compares it.
  entries_.push_back({message, flags & kSourceFlags, wparam, lparam, window});
}

void MessageLog::RecordEvent(UINT id, WPARAM wparam, LPARAM lparam) {
  entries_.push_back({id, kEvent, wparam, lparam, nullptr});
}

void MessageLog::NameEvent(UINT id, const std::string& name) {
  event_names_[id] = name;
}

void MessageLog::StartSendHook(const std::wstring& class_name) {
  // Unhooks any earlier hook of this log so that only one is installed; g_hooked_log is what the
  // static SendHook reads.
  StopSendHook();
  hooked_class_ = class_name;
  g_hooked_log = this;
  // Hooks the calling thread only, so messages sent to windows of other threads are never seen.
  send_hook_ = SetWindowsHookExW(WH_CALLWNDPROC, SendHook, nullptr,
                                 GetCurrentThreadId());
}

void MessageLog::StopSendHook() {
  if (!send_hook_) return;
  UnhookWindowsHookEx(send_hook_);
  send_hook_ = nullptr;
  g_hooked_log = nullptr;
}

// static
LRESULT CALLBACK MessageLog::SendHook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION && g_hooked_log) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
    wchar_t class_name[256] = {};
    GetClassNameW(sent->hwnd, class_name, 256);
    // The hook compares the class name rather than handles, which is why windows not yet bound to
    // any object are caught too.
    if (g_hooked_log->hooked_class_ == class_name) {
      g_hooked_log->Record(kSent, sent->hwnd, sent->message, sent->wParam,
                           sent->lParam);
    }
  }
  // Every message goes on down the chain, whether or not it was recorded.
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// Erases, in order, every entry whose id is not listed, so events and messages sharing an id are
// kept or dropped together.
void MessageLog::KeepOnly(std::initializer_list<UINT> messages) {
  entries_.erase(
      std::remove_if(entries_.begin(), entries_.end(),
                     [&](const LoggedMessage& entry) {
                       return std::find(messages.begin(), messages.end(),
                                        entry.message) == messages.end();
                     }),
      entries_.end());
}

std::vector<LoggedMessage> MessageLog::From(unsigned flags) const {
  std::vector<LoggedMessage> found;
  for (const LoggedMessage& entry : entries_) {
    // The comparison is exact, so From(0) gives just the top-level handler's entries and
    // From(kChild) excludes kSent ones.
    if ((entry.flags & kSourceFlags) == flags) found.push_back(entry);
  }
  return found;
}

std::string MessageLog::NameOf(const LoggedMessage& entry) const {
  if (entry.flags & kEvent) {
    auto name = event_names_.find(entry.message);
    if (name != event_names_.end()) return name->second;
    // An unnamed event shows its id in decimal, while an unnamed message shows it in hex, as in
    // "0x0400".
    return "event " + std::to_string(entry.message);
  }
  if (const char* name = MessageName(entry.message)) return name;
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), "0x%04x", entry.message);
  return buffer;
}

void RecordMessagesOf(HWND window, MessageLog* log, unsigned flags) {
  // Clearing any earlier recorder first keeps a second call from chaining the recording procedure
  // to itself and leaking the old Recorder.
  StopRecording(window);
  auto* recorder = new Recorder{log, flags & kSourceFlags, nullptr};
  // The property is set before the procedure is swapped, so RecordingProcedure finds its recorder
  // from the first message on.
  SetPropW(window, kRecorderProperty, recorder);
  recorder->previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProcedure)));
}

void StopRecording(HWND window) {
  auto* recorder =
      static_cast<Recorder*>(GetPropW(window, kRecorderProperty));
  if (!recorder) return;
  // This puts back the procedure saved at subclassing time.
  SetWindowLongPtrW(window, GWLP_WNDPROC,
                    reinterpret_cast<LONG_PTR>(recorder->previous));
  RemovePropW(window, kRecorderProperty);
  delete recorder;
}

ScopedWindow CreateRecordedWindow(MessageLog* log, unsigned flags, DWORD style,
                                  HWND parent, const RECT& rect) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW window_class = {};
  // The class is registered only the first time in the process; later calls reuse it.
  if (!GetClassInfoW(instance, kRecordedWindowClass, &window_class)) {
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = kRecordedWindowClass;
    RegisterClassW(&window_class);
  }
  HWND window = CreateWindowExW(
      0, kRecordedWindowClass, L"", style, rect.left, rect.top,
      rect.right - rect.left, rect.bottom - rect.top, parent,
      /*menu=*/nullptr, instance, /*param=*/nullptr);
  // Recording starts only once CreateWindowExW has returned, so creation messages such as
  // WM_NCCREATE and WM_CREATE are never in the log.
  if (window && log) RecordMessagesOf(window, log, flags);
  return ScopedWindow(window);
}

::testing::AssertionResult MatchesSequence(const MessageLog& log,
                                           const LoggedMessage* expected,
                                           size_t count) {
  const std::vector<LoggedMessage>& actual = log.entries();
  size_t e = 0;
  size_t a = 0;
  // Greedy walk: a matching pair moves both sides on, and a non-matching optional entry moves only
  // the expected side. With expected {A, B optional, C} and actual {A, C}, B is skipped and C
  // matches C; a required mismatch stops the walk.
  while (e < count && a < actual.size()) {
    if (Matches(expected[e], actual[a])) {
      ++e;
      ++a;
    } else if (expected[e].flags & kOptional) {
      ++e;
    } else {
      break;
    }
  }
  while (e < count && (expected[e].flags & kOptional)) ++e;
  // Success needs both sides used up, so an extra recorded entry after the expected ones fails
  // too.
  if (e == count && a == actual.size()) return ::testing::AssertionSuccess();

  // Side by side, the first unmatched pair marked.
  std::ostringstream report;
  report << "message sequence differs at expected #" << e << ", actual #" << a
         << "\n  #\t" << std::left << std::setw(44) << "expected" << "actual\n";
  // Rows run to the longer of the two lists, with empty cells past the shorter; the '>' marks row
  // e and row a, which can be two different rows.
  const size_t rows = std::max(count, actual.size());
  for (size_t row = 0; row < rows; ++row) {
    std::string left =
        row < count ? Describe(log, expected[row], /*expected=*/true) : "";
    std::string right =
        row < actual.size() ? Describe(log, actual[row], /*expected=*/false)
                            : "";
    left.resize(std::max<size_t>(left.size(), 42), ' ');
    report << (row == e || row == a ? "> " : "  ") << row << "\t" << left
           << "  " << right << "\n";
  }
  return ::testing::AssertionFailure() << report.str();
}
