// Starts with a file of the bundle or the platform missing or failing: each
// must end at once with its exit status, leave no window and nothing running.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/host_windows.h"
#include "tests/support/process.h"

namespace {

// What the Windows loader ends a process with when an imported DLL is
// missing (STATUS_DLL_NOT_FOUND); Wine reports the same.
constexpr DWORD kDllNotFound = 0xC0000135;

struct MissingCase {
  const char* name;
  StagedBundle::Options options;
  std::vector<std::pair<std::wstring, std::wstring>> environment;
  // The loader refuses the start: the host's entry never runs.
  bool refused_by_loader;
};

StagedBundle::Options Whole() { return {}; }

StagedBundle::Options WithoutDataFolder() {
  StagedBundle::Options options;
  options.data_folder = false;
  return options;
}

StagedBundle::Options WithEmptyDataFolder() {
  StagedBundle::Options options;
  options.bundle_files = false;
  return options;
}

StagedBundle::Options Without(const wchar_t* dll) {
  StagedBundle::Options options;
  options.omitted_dlls = {dll};
  return options;
}

// Names the case in test output instead of dumping its bytes.
void PrintTo(const MissingCase& test_case, std::ostream* out) {
  *out << test_case.name;
}

std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

class MissingFiles : public testing::TestWithParam<MissingCase> {};

TEST_P(MissingFiles, StartEndsWithoutAWindow) {
  const MissingCase& test_case = GetParam();
  // A real Windows loader would ask the user about the missing DLL; the
  // error mode is inherited, so the started process fails quietly instead.
  SetErrorMode(SEM_FAILCRITICALERRORS);
  StagedBundle bundle(test_case.options);
  HostProcess host(bundle, L"", test_case.environment);
  ASSERT_TRUE(host.started());

  const std::optional<DWORD> exit_code = host.WaitForExit(20000);
  ASSERT_TRUE(exit_code.has_value()) << "still running";
  const std::vector<JournalEntry> journal = host.Journal();
  if (test_case.refused_by_loader) {
    EXPECT_EQ(*exit_code, kDllNotFound);
    EXPECT_EQ(host.StandardError(), "");
    EXPECT_TRUE(journal.empty());
  } else {
    EXPECT_EQ(*exit_code, 1u);
    EXPECT_EQ(WithoutCarriageReturns(host.StandardError()),
              "Failed to create view controller.\n");
    EXPECT_EQ(EntriesOf(journal, "EngineCreate").size(), 1u);
    EXPECT_TRUE(EntriesOf(journal, "PluginRegister").empty());
    EXPECT_TRUE(EntriesOf(journal, "ViewFocus").empty());
  }
  EXPECT_TRUE(HostClassWindows(kAnyProcess, kHostTitle).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, MissingFiles,
    testing::Values(
        MissingCase{"NoDataFolder", WithoutDataFolder(), {}, false},
        MissingCase{"EmptyDataFolder", WithEmptyDataFolder(), {}, false},
        MissingCase{"EngineFails",
                    Whole(),
                    {{L"NYVEL_STAND_IN_FAIL", L"engine"}},
                    false},
        MissingCase{"ControllerFails",
                    Whole(),
                    {{L"NYVEL_STAND_IN_FAIL", L"controller"}},
                    false},
        MissingCase{"PluginDll", Without(L"window_manager_plugin.dll"), {},
                    true},
        MissingCase{"EngineDll", Without(L"flutter_windows.dll"), {}, true}),
    [](const testing::TestParamInfo<MissingCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
