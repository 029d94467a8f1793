// What the engine-side tests share: a bundle the stand-in engine accepts, a
// clean stand-in, and readings of its journal.
#ifndef NYVEL_TESTS_UNIT_ENGINE_WINDOW_ENGINE_FIXTURE_H_
#define NYVEL_TESTS_UNIT_ENGINE_WINDOW_ENGINE_FIXTURE_H_

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "engine/engine_project.h"
#include "tests/support/bundle.h"
#include "tests/support/journal.h"

// The bundle folder inside the fixture's working directory. Not ASCII, so
// that a path narrowed on its way to the engine shows.
inline constexpr wchar_t kBundleFolder[] = L"d\u00e4ta";
// The same, as the stand-in journals it: UTF-8.
inline constexpr char kBundleFolderUtf8[] = "d\xC3\xA4ta";

// Runs each test with a fresh bundle in kBundleFolder of its working
// directory, with the stand-in engine reset and its journal empty.
class EngineTest : public testing::Test {
 protected:
  EngineTest();

  void SetUp() override;
  void TearDown() override;

  // The project of the fixture's bundle, with |arguments| for the entry point.
  static EngineProject BundleProject(std::vector<std::string> arguments = {});

  // Makes the next creation fail: the stand-in's |failure|, or else, with
  // |break_bundle|, an incomplete bundle (no ICU data file). From then on the
  // engine's hook consumes WM_FONTCHANGE, so that an offer that did reach the
  // engine would come back consumed.
  ::testing::AssertionResult FailNextCreation(int failure, bool break_bundle);

  // A window title no other test process uses, so that no opening mistakes
  // another test's window for a running instance.
  static std::wstring UniqueTitle();

 private:
  // Removed when the fixture goes, after TearDown has moved the working
  // directory out of it.
  StagedBundle bundle_;
  std::wstring previous_directory_;
};

// The index of the first entry at or after |from| whose call is |call|; -1
// when there is none.
int IndexOf(const std::vector<JournalEntry>& journal, const std::string& call,
            int from = 0);

// Fails the test when the journal shows a view controller used after its
// ViewControllerDestroy, or destroyed twice.
void ExpectNoControllerUseAfterDestroy(const std::vector<JournalEntry>& journal);

#endif  // NYVEL_TESTS_UNIT_ENGINE_WINDOW_ENGINE_FIXTURE_H_
