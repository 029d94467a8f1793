// Recording the messages windows receive and comparing them with expected
// tables, in the manner of Wine's user32 tests (msg.c, ok_sequence).
//
// An expected sequence is a static table:
//
//   const LoggedMessage kResize[] = {
//       {WM_WINDOWPOSCHANGING, 0},
//       {WM_SIZE, kWParam, SIZE_RESTORED},
//       {WM_WINDOWPOSCHANGED, kChild},
//       {WM_GETMINMAXINFO, kOptional},
//   };
//   EXPECT_TRUE(MatchesSequence(log, kResize));
//
// Where an entry was recorded (the top-level window's handler, a child's
// procedure, the send hook, or a test event) must match; wParam and lParam
// are compared only when the expected entry asks for it.
#ifndef NYVEL_TESTS_SUPPORT_MESSAGE_LOG_H_
#define NYVEL_TESTS_SUPPORT_MESSAGE_LOG_H_

#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scoped_window.h"

enum LoggedMessageFlags : unsigned {
  // Where the entry comes from; none of these: the top-level window's handler.
  kChild = 0x01,  // a child window's procedure
  kSent = 0x02,   // the send hook, before any window procedure ran
  kEvent = 0x04,  // not a message: a call the test marks; |message| is its id
  // Expected entries only.
  kWParam = 0x10,    // wParam must be equal
  kLParam = 0x20,    // lParam must be equal
  kOptional = 0x40,  // may be missing
};

// One message or event, recorded or expected.
struct LoggedMessage {
  UINT message;
  unsigned flags;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  HWND window = nullptr;  // recorded entries only
};

// The messages and events of one test, in the order they arrived. Main thread
// only.
class MessageLog {
 public:
  MessageLog() = default;
  ~MessageLog();
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  // Appends a message |window| received; noise is left out here and only
  // here. |flags| says where it was recorded (0, kChild or kSent).
  void Record(unsigned flags, HWND window, UINT message, WPARAM wparam,
              LPARAM lparam);
  // Appends a test event, such as a hook call.
  void RecordEvent(UINT id, WPARAM wparam = 0, LPARAM lparam = 0);
  // A name for event |id| in mismatch reports.
  void NameEvent(UINT id, const std::string& name);

  // Records every message sent to a window of |class_name| on this thread,
  // before any window procedure sees it (a WH_CALLWNDPROC hook), with kSent.
  // Windows not yet bound to any object are seen too. Until StopSendHook or
  // the log's end.
  void StartSendHook(const std::wstring& class_name);
  void StopSendHook();

  void Clear() { entries_.clear(); }
  // Leaves in the log only the entries of these messages or events.
  void KeepOnly(std::initializer_list<UINT> messages);
  const std::vector<LoggedMessage>& entries() const { return entries_; }
  // The recorded entries with exactly these source |flags|.
  std::vector<LoggedMessage> From(unsigned flags) const;
  // The name of |entry|'s message or event.
  std::string NameOf(const LoggedMessage& entry) const;

 private:
  static LRESULT CALLBACK SendHook(int code, WPARAM wparam, LPARAM lparam);

  std::vector<LoggedMessage> entries_;
  std::map<UINT, std::string> event_names_;
  HHOOK send_hook_ = nullptr;
  std::wstring hooked_class_;
};

// Subclasses |window| so that each message it receives is recorded into
// |log| with |flags| (kChild, say) and then goes on to its own procedure.
// Recording ends when the window is destroyed; the log must outlive that or
// StopRecording.
void RecordMessagesOf(HWND window, MessageLog* log, unsigned flags);
void StopRecording(HWND window);

// The class of the windows that CreateRecordedWindow makes.
inline constexpr wchar_t kRecordedWindowClass[] = L"NyvelRecordedWindow";

// A window of a class of its own that does nothing but DefWindowProcW, its
// messages recorded into |log| with |flags| from after its creation on (not
// at all when |log| is null). Destroyed with the object that is returned, or
// before with its parent.
[[nodiscard]] ScopedWindow CreateRecordedWindow(MessageLog* log,
                                                unsigned flags, DWORD style,
                                                HWND parent, const RECT& rect);

// Whether |log| holds |expected|, entry by entry; on a mismatch the message
// lists both side by side and marks where they part.
::testing::AssertionResult MatchesSequence(const MessageLog& log,
                                           const LoggedMessage* expected,
                                           size_t count);
template <size_t N>
::testing::AssertionResult MatchesSequence(const MessageLog& log,
                                           const LoggedMessage (&expected)[N]) {
  return MatchesSequence(log, expected, N);
}
inline ::testing::AssertionResult MatchesSequence(
    const MessageLog& log, const std::vector<LoggedMessage>& expected) {
  return MatchesSequence(log, expected.data(), expected.size());
}

#endif  // NYVEL_TESTS_SUPPORT_MESSAGE_LOG_H_
