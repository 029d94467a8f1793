/*
 * Opens a window over a scratch project directory that holds empty asset and library files, then
 * checks that the window stays hidden and counts the plugin registrations and registrar lookups in
 * the journal.
 */
#include <gtest/gtest.h>

#include "host/engine_project.h"
#include "host/flutter_window.h"
#include "stand_ins/engine/stand_in_control.h"
#include "tests/support/journal.h"

TEST(Smoke, OpensAWindowHostingTheStandInView) {
  CreateDirectoryW(L"smoke", nullptr);
  CreateDirectoryW(L"smoke\\flutter_assets", nullptr);
  // CREATE_ALWAYS makes or truncates each file, and its handle is closed at once.
  CloseHandle(CreateFileW(L"smoke\\icudtl.dat", GENERIC_WRITE, 0, nullptr,
                          CREATE_ALWAYS, 0, nullptr));
  CloseHandle(CreateFileW(L"smoke\\app.so", GENERIC_WRITE, 0, nullptr,
                          CREATE_ALWAYS, 0, nullptr));
  FlutterWindow window(MakeProject(L"smoke"));
  ASSERT_TRUE(window.OpenWindow(L"smoke", {10, 10}, {1200, 800}));
  EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
  auto journal = InProcessJournal();
  EXPECT_EQ(EntriesOf(journal, "PluginRegister").size(), 21u);
  EXPECT_EQ(EntriesOf(journal, "EngineGetPluginRegistrar").size(), 25u);
}
