// What the engine's creation record holds for a given command line of the
// whole executable: the bundle's paths, the entry point and the arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

struct CommandLineCase {
  const char* name;
  // The text after the program path, as CreateProcessW receives it.
  std::wstring arguments;
  // What the application's entry point is to receive, UTF-8.
  std::vector<std::string> expected;
};

void PrintTo(const CommandLineCase& test_case, std::ostream* out) {
  *out << test_case.name;
}

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, EngineReceivesBundleAndArguments) {
  const CommandLineCase& test_case = GetParam();
  StagedBundle bundle;
  HostProcess host(bundle, test_case.arguments);
  JournalEntry record;
  ASSERT_TRUE(host.WaitForEngineCreation(&record));
  EXPECT_EQ(record.Get("assets"), "data\\flutter_assets");
  EXPECT_EQ(record.Get("icu"), "data\\icudtl.dat");
  EXPECT_EQ(record.Get("aot"), "data\\app.so");
  // Empty, but a text: the stand-in writes "(null)" for a null name.
  EXPECT_TRUE(record.Has("entry"));
  EXPECT_EQ(record.Get("entry"), "");
  EXPECT_EQ(record.Get("first_setting"), "0");
  EXPECT_EQ(record.Get("second_setting"), "0");

  EXPECT_EQ(record.Number("argc"),
            static_cast<long long>(test_case.expected.size()));
  // No arguments pass no array at all.
  EXPECT_EQ(record.Handle("argv") == 0, test_case.expected.empty());
  std::vector<std::string> received;
  for (size_t i = 0; record.Has("arg" + std::to_string(i)); ++i) {
    received.push_back(record.Get("arg" + std::to_string(i)));
  }
  EXPECT_EQ(received, test_case.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Process, CommandLineTest,
    testing::Values(
        CommandLineCase{"None", L"", {}},
        CommandLineCase{"Plain",
                        L" alpha \"two words\" 3",
                        {"alpha", "two words", "3"}},
        CommandLineCase{"EmptyQuoted", L" a \"\" b", {"a", "", "b"}},
        CommandLineCase{"LatinLetter", L" caf\x00E9", {"caf\xC3\xA9"}},
        CommandLineCase{"SurrogatePair",
                        L" \xD83D\xDE00!",
                        {"\xF0\x9F\x98\x80!"}},
        // Ill-formed UTF-16 empties its own argument only, in its place.
        CommandLineCase{"UnpairedHighSurrogate",
                        L" before x\xD800y after",
                        {"before", "", "after"}},
        CommandLineCase{"UnpairedLowSurrogate",
                        L" before \xDC00 after",
                        {"before", "", "after"}}),
    [](const testing::TestParamInfo<CommandLineCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
