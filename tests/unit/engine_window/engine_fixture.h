// What the engine-side tests share: a bundle the stand-in engine accepts, a
// clean stand-in, and readings of its journal.
#ifndef NYVEL_TESTS_UNIT_ENGINE_WINDOW_ENGINE_FIXTURE_H_
#define NYVEL_TESTS_UNIT_ENGINE_WINDOW_ENGINE_FIXTURE_H_

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "engine/engine_project.h"
#include "tests/support/journal.h"

// The bundle folder inside the fixture's working directory. Not ASCII, so
// that a path narrowed on its way to the engine shows.
inline constexpr wchar_t kBundleFolder[] = L"d\u00e4ta";

// Runs each test in a fresh temporary working directory holding a bundle in
// kBundleFolder, with the stand-in engine reset and its journal empty.
class EngineTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The project of the fixture's bundle, with |arguments| for the entry point.
  static EngineProject BundleProject(std::vector<std::string> arguments = {});

  // Removes the bundle's ICU data file, so the engine finds the bundle
  // incomplete.
  void BreakBundle();

  // A window title no other test process uses, so that no opening mistakes
  // another test's window for a running instance.
  static std::wstring UniqueTitle();

 private:
  std::wstring previous_directory_;
  std::wstring directory_;
};

// The UTF-8 form of |text|, as the stand-in journals wide strings.
std::string Utf8(const std::wstring& text);

// The index of the first entry at or after |from| whose call is |call|; -1
// when there is none.
int IndexOf(const std::vector<JournalEntry>& journal, const std::string& call,
            int from = 0);

// Fails the test when the journal shows a view controller used after its
// ViewControllerDestroy, or destroyed twice.
void ExpectNoControllerUseAfterDestroy(const std::vector<JournalEntry>& journal);

#endif  // NYVEL_TESTS_UNIT_ENGINE_WINDOW_ENGINE_FIXTURE_H_
