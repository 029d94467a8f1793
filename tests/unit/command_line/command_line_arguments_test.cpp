#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "tests/support/program_folder.h"
#include "tests/support/temp_folder.h"

namespace {

// The program beside this test that prints its CommandLineUtf8Arguments.
std::wstring PrintArgumentsPath() {
  return ProgramFolder() + L"\\print_arguments.exe";
}

// Reads what print_arguments wrote: a count line, then "length hex" lines.
std::optional<std::vector<std::string>> ParsePrinted(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) return std::nullopt;
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.empty() || std::to_string(lines.size() - 1) != lines[0]) {
    return std::nullopt;
  }
  std::vector<std::string> arguments;
  for (size_t i = 1; i < lines.size(); ++i) {
    const size_t blank = lines[i].find(' ');
    if (blank == std::string::npos) return std::nullopt;
    const std::string hex = lines[i].substr(blank + 1);
    if (std::to_string(hex.size() / 2) != lines[i].substr(0, blank) ||
        hex.size() % 2 != 0) {
      return std::nullopt;
    }
    std::string bytes;
    for (size_t j = 0; j < hex.size(); j += 2) {
      bytes +=
          static_cast<char>(std::strtol(hex.substr(j, 2).c_str(), nullptr, 16));
    }
    arguments.push_back(bytes);
  }
  return arguments;
}

// Starts print_arguments with exactly |command_line| as its process command
// line and returns the arguments it printed; nothing when it failed.
std::optional<std::vector<std::string>> ArgumentsOf(
    const std::wstring& command_line) {
  const OutputFile output(L"nyvel-arguments");
  if (!output.made()) {
    ADD_FAILURE() << "no output file: " << output.made().message();
    return std::nullopt;
  }

  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output.handle();
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command line, so it gets a copy.
  std::wstring writable = command_line;
  const std::wstring program = PrintArgumentsPath();
  if (!CreateProcessW(program.c_str(), writable.data(), nullptr, nullptr,
                      /*bInheritHandles=*/TRUE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    ADD_FAILURE() << "cannot start print_arguments: " << GetLastError();
    return std::nullopt;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 1;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  const std::string text = output.Read();

  if (exit_code != 0) {
    ADD_FAILURE() << "print_arguments exited with " << exit_code;
    return std::nullopt;
  }
  std::optional<std::vector<std::string>> arguments = ParsePrinted(text);
  if (!arguments) ADD_FAILURE() << "unreadable output: " << text;
  return arguments;
}

struct CommandLineCase {
  const char* what;
  const wchar_t* command_line;
  std::vector<std::string> arguments;
};

// Command lines as the process receives them, and the UTF-8 arguments the
// host must collect, written out by hand. The program path is whatever comes
// first; print_arguments is started by its real path regardless.
const CommandLineCase kCases[] = {
    {"only the program path", L"print_arguments", {}},
    {"empty command line", L"", {}},
    {"program path and blanks", L"print_arguments \t ", {}},
    {"quoted program path with blanks",
     L"\"C:\\Program Files\\Nyvel App\\print_arguments.exe\"",
     {}},
    {"quoted program path with blanks, then arguments",
     L"\"C:\\Program Files\\Nyvel App\\print_arguments.exe\" one two",
     {"one", "two"}},
    // The program path ends at the first blank, quotes or not.
    {"program path holding a quote",
     L"C:\\odd\"dir\\print_arguments.exe first",
     {"first"}},
    {"program path holding non-ASCII and an unpaired surrogate",
     L"C:\\d\u00e9j\u00e0\\\xD800.exe x",
     {"x"}},
    {"ten plain arguments in order",
     L"p one two three four five six seven eight nine ten",
     {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
      "ten"}},
    {"three ASCII letters", L"p abc", {"abc"}},
    {"runs of blanks and tabs separate", L"p  a\t\tb \t c ", {"a", "b", "c"}},
    {"quotes hold blanks", L"p \"a b\" c\"d e\"f", {"a b", "cd ef"}},
    {"empty quoted argument keeps its place", L"p a \"\" b", {"a", "", "b"}},
    {"empty quoted argument last", L"p a \"\"", {"a", ""}},
    // Raw: a\\b c\ \\ .
    {"backslashes not before a quote stay",
     L"p a\\\\b c\\ \\\\",
     {"a\\\\b", "c\\", "\\\\"}},
    // Raw: a\\"b c" \\\\"x" .
    {"2n backslashes and a quote: n backslashes, the quote delimits",
     L"p a\\\\\"b c\" \\\\\\\\\"x\"",
     {"a\\b c", "\\\\x"}},
    // Raw: a\"b \\\"c "d \" e" .
    {"2n+1 backslashes and a quote: n backslashes and a literal quote",
     L"p a\\\"b \\\\\\\"c \"d \\\" e\"",
     {"a\"b", "\\\"c", "d \" e"}},
    // Raw: "C:\dir\sub dir\\" next .
    {"quoted path ending in a backslash",
     L"p \"C:\\dir\\sub dir\\\\\" next",
     {"C:\\dir\\sub dir\\", "next"}},
    {"two- and three-byte characters",
     L"p caf\u00e9 \u20ac \u07ff\u0800",
     {"caf\xC3\xA9", "\xE2\x82\xAC", "\xDF\xBF\xE0\xA0\x80"}},
    {"surrogate pairs",
     L"p \xD83D\xDE00 x\xDBFF\xDFFFy",
     {"\xF0\x9F\x98\x80", "x\xF4\x8F\xBF\xBFy"}},
    {"unpaired high surrogate in the middle of an argument",
     L"p before mid\xD800" L"dle after",
     {"before", "", "after"}},
    {"unpaired low surrogate in a quoted argument",
     L"p a \"\xDC00 x\" \u00e9",
     {"a", "", "\xC3\xA9"}},
    {"unpaired surrogates in the first and last arguments",
     L"p \xDBFF" L"a b c\xDC00",
     {"", "b", ""}},
    {"reversed surrogate pair", L"p \xDE00\xD83D z", {"", "z"}},
};

TEST(CommandLineUtf8Arguments, CollectsTheArgumentsOfTheProcessCommandLine) {
  for (const CommandLineCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::vector<std::string>> arguments =
        ArgumentsOf(c.command_line);
    if (!arguments) continue;
    EXPECT_EQ(*arguments, c.arguments);
  }
}

}  // namespace
