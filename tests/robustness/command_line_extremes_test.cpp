// Command lines at the system's limits, given to the whole executable: the
// engine must receive every argument the system's own split yields, in order,
// each converted to UTF-8 exactly, and an empty text for ill-formed UTF-16.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/robustness/numbers.h"
#include "tests/support/process.h"
#include "tests/support/reference_utf8.h"

namespace {

// CreateProcessW's limit, the terminating NUL included.
constexpr size_t kMaximumCommandLine = 32767;

// The arguments after the program path as the system splits |command_line|.
std::vector<std::wstring> SystemSplit(const std::wstring& command_line) {
  int count = 0;
  wchar_t** split = CommandLineToArgvW(command_line.c_str(), &count);
  std::vector<std::wstring> arguments;
  if (!split) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(split[i]);
  LocalFree(split);
  return arguments;
}

// A blank, then |pieces| drawn until the text is exactly |length| long.
std::wstring Drawn(size_t length, const std::vector<std::wstring>& pieces) {
  Numbers numbers(4242);
  std::wstring text = L" ";
  while (text.size() < length) {
    std::wstring piece = pieces[numbers.Next(pieces.size())];
    if (text.size() + piece.size() > length) piece = L"a";
    text += piece;
  }
  return text;
}

// Blanks, quotes, backslashes, letters of every UTF-8 length, and lone or
// misordered surrogates.
std::wstring MixedText(size_t length) {
  return Drawn(length, {L" ", L" ", L"\t", L"\"", L"\\", L"\\\\\"", L"a",
                        L"Z", L"0", L"\x00E9", L"\x20AC", L"\xD83D\xDE00",
                        L"%", L"\xD800", L"\xDFFF", L"\xDC00\xD800"});
}

// One argument as long as the limit allows, in letters of every UTF-8 length.
std::wstring LongestArgument(size_t length) {
  return Drawn(length, {L"a", L"\x00E9", L"\x20AC", L"\xD83D\xDE00"});
}

std::wstring ThousandsOfArguments(size_t room) {
  std::wstring text;
  for (int i = 0; i < 5000; ++i) text += L" " + std::to_wstring(i);
  return text.size() <= room ? text : std::wstring();
}

std::wstring QuotesAndBackslashes(size_t) {
  Numbers numbers(4242);
  std::wstring text;
  for (int i = 0; i < 600; ++i) {
    text += L' ';
    for (uint32_t n = 1 + numbers.Next(12); n > 0; --n) {
      text += numbers.Next(2) ? L'"' : L'\\';
    }
  }
  return text;
}

std::wstring IllFormedEverywhere(size_t) {
  std::wstring text;
  // Around every lone surrogate, in every place of an argument and of the
  // list, a well-formed neighbour that must survive untouched.
  static const wchar_t* const kArguments[] = {
      L"\xD800",          L"ok1",          L"\xDC00x",
      L"x\xDBFFy",        L"ok\xD83D\xDE00", L"xy\xDFFF",
      L"\xDC00\xD800",    L"\"\xD801 in quotes\"",
      L"\\\\\xDB00\\\"",  L"\xD83D\xDE00\xD83D", L"\"\"",
      L"caf\x00E9",       L"\xDBFF\xDFFF\xDC01",
  };
  for (int repeat = 0; repeat < 40; ++repeat) {
    for (const wchar_t* argument : kArguments) {
      text += L' ';
      text += argument;
    }
  }
  // Ending the whole line with a lone high surrogate.
  return text + L" tail\xD800";
}

struct ExtremeCase {
  const char* name;
  // The text after the program path, given the room the limit leaves.
  std::function<std::wstring(size_t room)> arguments;
  // What the case must hold to be worth its name.
  bool fills_the_limit;
  size_t least_arguments;
  size_t least_ill_formed;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ExtremeCase& test_case, std::ostream* out) {
  *out << test_case.name;
}

class CommandLineExtremes : public testing::TestWithParam<ExtremeCase> {};

TEST_P(CommandLineExtremes, EngineReceivesTheSystemSplitConverted) {
  StagedBundle bundle;
  // HostProcess puts the quoted program path in front.
  const std::wstring program = L"\"" + bundle.executable() + L"\"";
  const size_t room = kMaximumCommandLine - 1 - program.size();
  const std::wstring arguments = GetParam().arguments(room);
  ASSERT_FALSE(arguments.empty());
  ASSERT_LE(arguments.size(), room);

  std::vector<std::string> expected;
  size_t ill_formed = 0;
  for (const std::wstring& argument : SystemSplit(program + arguments)) {
    // Ill-formed UTF-16 arrives as an empty text.
    expected.push_back(ReferenceUtf8(argument).value_or(""));
    ill_formed += !argument.empty() && expected.back().empty() ? 1 : 0;
  }
  if (GetParam().fills_the_limit) {
    ASSERT_EQ(program.size() + arguments.size() + 1, kMaximumCommandLine);
  }
  ASSERT_GE(expected.size(), GetParam().least_arguments);
  ASSERT_GE(ill_formed, GetParam().least_ill_formed);

  HostProcess host(bundle, arguments);
  JournalEntry record;
  ASSERT_TRUE(host.WaitForEngineCreation(&record));

  EXPECT_EQ(record.Number("argc"), static_cast<long long>(expected.size()));
  size_t mismatches = 0;
  for (size_t i = 0; i < expected.size() && mismatches < 5; ++i) {
    const std::string key = "arg" + std::to_string(i);
    if (!record.Has(key) || record.Get(key) != expected[i]) {
      ++mismatches;
      ADD_FAILURE() << key << ": received \"" << record.Get(key)
                    << "\", expected \"" << expected[i] << "\"";
    }
  }
  EXPECT_FALSE(record.Has("arg" + std::to_string(expected.size())));

  HWND window = host.WaitForWindow();
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(host.WaitForExit(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, CommandLineExtremes,
    testing::Values(
        ExtremeCase{"MaximumLength", MixedText, true, 1000, 100},
        ExtremeCase{"LongestArgument", LongestArgument, true, 1, 0},
        ExtremeCase{"ThousandsOfArguments", ThousandsOfArguments, false, 5000,
                    0},
        ExtremeCase{"QuotesAndBackslashes", QuotesAndBackslashes, false, 100,
                    0},
        ExtremeCase{"IllFormedUtf16", IllFormedEverywhere, false, 500, 300}),
    [](const testing::TestParamInfo<ExtremeCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
