#include "tests/unit/engine_window/engine_fixture.h"

#include <set>

#include "stand_ins/engine/stand_in_control.h"

namespace {

StagedBundle::Options FixtureBundle() {
  StagedBundle::Options options = StagedBundle::DataOnly();
  options.data_folder_name = kBundleFolder;
  return options;
}

// Run at both ends of a test, so settings one test armed never leak into the next.
void ResetStandIn() {
  StandInSetFailure(kStandInFailNothing);
  StandInConsumeNothing();
  StandInSetInertPlugin(nullptr);
}

}  // namespace

EngineTest::EngineTest() : bundle_(FixtureBundle()) {}

void EngineTest::SetUp() {
  ASSERT_TRUE(bundle_.staged());
  wchar_t previous[MAX_PATH];
  // GetCurrentDirectoryW returns 0 on failure and the needed size when the path does not fit, so
  // only 1 to MAX_PATH - 1 means the whole path was read.
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(length > 0 && length < MAX_PATH);
  // The engine resolves the bundle's relative paths against this directory.
  ASSERT_TRUE(SetCurrentDirectoryW(bundle_.folder().c_str()));
  // Recorded only after the move succeeded, so TearDown restores only a directory the test
  // actually left.
  previous_directory_.assign(previous, length);

  ResetStandIn();
  StandInSetDpi(96);
  StandInJournalClear();
}

void EngineTest::TearDown() {
  ResetStandIn();
  // Out of the bundle's folder, so that it can be removed.
  if (!previous_directory_.empty()) {
    SetCurrentDirectoryW(previous_directory_.c_str());
  }
}

// static
EngineProject EngineTest::BundleProject(std::vector<std::string> arguments) {
  EngineProject project = MakeProject(kBundleFolder);
  project.entry_point_arguments = std::move(arguments);
  return project;
}

::testing::AssertionResult EngineTest::FailNextCreation(int failure,
                                                        bool break_bundle) {
  // Removing the file is what makes the bundle incomplete. If removal fails, nothing is armed and
  // the error code goes into the assertion message.
  if (break_bundle &&
      !DeleteFileW((bundle_.data() + L"\\icudtl.dat").c_str())) {
    return ::testing::AssertionFailure()
           << "the ICU data file could not be removed: error "
           << GetLastError();
  }
  StandInSetFailure(failure);
  StandInConsumeMessage(WM_FONTCHANGE, 1);
  return ::testing::AssertionSuccess();
}

// static
std::wstring EngineTest::UniqueTitle() {
  static int serial = 0;
  // The process id plus a per-process counter keeps titles distinct across concurrent test
  // processes and across calls within one.
  return L"Nyvel engine window test " + std::to_wstring(GetCurrentProcessId()) +
         L"." + std::to_wstring(++serial);
}

int IndexOf(const std::vector<JournalEntry>& journal, const std::string& call,
            int from) {
  // Linear scan; a |from| at or past the end returns -1.
  for (int i = from; i < static_cast<int>(journal.size()); ++i) {
    if (journal[i].call == call) return i;
  }
  return -1;
}

void ExpectNoControllerUseAfterDestroy(
    const std::vector<JournalEntry>& journal) {
  // Addresses of controllers destroyed so far.
  std::set<uintptr_t> destroyed;
  for (size_t i = 0; i < journal.size(); ++i) {
    const JournalEntry& entry = journal[i];
    // The heap may hand a new controller a destroyed one's address.
    if (entry.call == "ViewControllerCreate") {
      destroyed.erase(entry.Handle("result"));
    }
    if (!entry.Has("controller")) continue;
    const uintptr_t controller = entry.Handle("controller");
    // Checked before the destroy is recorded, so a second ViewControllerDestroy of the same
    // address fails here too.
    EXPECT_EQ(destroyed.count(controller), 0u)
        << entry.call << " at journal line " << i << " uses controller 0x"
        << std::hex << controller << ", which was already destroyed";
    if (entry.call == "ViewControllerDestroy") destroyed.insert(controller);
  }
}
