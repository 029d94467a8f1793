/*
 * Checks that MakeProject builds each bundle path by plain string concatenation, with no
 * normalization and no file-system access, and leaves the other project fields at their empty or
 * zero values.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "engine/engine_project.h"

namespace {

// One input folder with the three paths MakeProject is expected to build from it.
struct FolderCase {
  const wchar_t* folder;
  const wchar_t* assets_folder;
  const wchar_t* icu_data_file;
  const wchar_t* app_library;
};

// The paths are the folder and a backslash-led name, concatenated and nothing
// else: no separator trimmed, added or changed, nothing made absolute.
const FolderCase kFolderCases[] = {
    {L"data", L"data\\flutter_assets", L"data\\icudtl.dat", L"data\\app.so"},
    {L"data\\", L"data\\\\flutter_assets", L"data\\\\icudtl.dat",
     L"data\\\\app.so"},
    {L"", L"\\flutter_assets", L"\\icudtl.dat", L"\\app.so"},
    {L"data/", L"data/\\flutter_assets", L"data/\\icudtl.dat",
     L"data/\\app.so"},
    {L".\\data", L".\\data\\flutter_assets", L".\\data\\icudtl.dat",
     L".\\data\\app.so"},
    {L"C:\\Program Files\\Nyvel\\data",
     L"C:\\Program Files\\Nyvel\\data\\flutter_assets",
     L"C:\\Program Files\\Nyvel\\data\\icudtl.dat",
     L"C:\\Program Files\\Nyvel\\data\\app.so"},
    {L"d\u00e9j\u00e0", L"d\u00e9j\u00e0\\flutter_assets",
     L"d\u00e9j\u00e0\\icudtl.dat", L"d\u00e9j\u00e0\\app.so"},
};

// Besides the joined paths, every case also requires the entry point, its arguments and both
// settings to stay empty or zero.
TEST(MakeProject, JoinsTheFolderToEachBundleFile) {
  for (const FolderCase& c : kFolderCases) {
    SCOPED_TRACE(testing::Message() << "folder \"" << c.folder << "\"");
    const EngineProject project = MakeProject(c.folder);
    EXPECT_EQ(project.assets_folder, c.assets_folder);
    EXPECT_EQ(project.icu_data_file, c.icu_data_file);
    EXPECT_EQ(project.app_library, c.app_library);
    EXPECT_EQ(project.entry_point, "");
    EXPECT_TRUE(project.entry_point_arguments.empty());
    EXPECT_EQ(project.first_engine_setting, 0);
    EXPECT_EQ(project.second_engine_setting, 0);
  }
}

TEST(MakeProject, LeavesTheFileSystemAlone) {
  // A folder that does not exist is described all the same, and not created.
  const wchar_t kMissing[] = L"make_project_missing_folder";
  // This is relative to the current directory, and a leftover folder with this name would make the
  // final check meaningless, so the test stops here if one exists.
  ASSERT_EQ(GetFileAttributesW(kMissing), INVALID_FILE_ATTRIBUTES);
  const EngineProject project = MakeProject(kMissing);
  EXPECT_EQ(project.assets_folder,
            L"make_project_missing_folder\\flutter_assets");
  // The folder still being absent shows that MakeProject neither created nor needed it.
  EXPECT_EQ(GetFileAttributesW(kMissing), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
