#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_project.h"

namespace {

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
  ASSERT_EQ(GetFileAttributesW(kMissing), INVALID_FILE_ATTRIBUTES);
  const EngineProject project = MakeProject(kMissing);
  EXPECT_EQ(project.assets_folder,
            L"make_project_missing_folder\\flutter_assets");
  EXPECT_EQ(GetFileAttributesW(kMissing), INVALID_FILE_ATTRIBUTES);
}

TEST(EngineProject, CopyOutlivesItsSource) {
  // Long enough that every string lives on the heap, not inside the record.
  const std::wstring folder(200, L'f');
  const std::vector<std::string> arguments = {
      std::string(100, 'a'), "", "\xC3\xA9", std::string(300, 'z')};
  auto source = std::make_unique<EngineProject>(MakeProject(folder));
  source->entry_point = std::string(64, 'e');
  source->entry_point_arguments = arguments;
  source->first_engine_setting = 7;
  source->second_engine_setting = -3;

  const EngineProject copy = *source;

  // A copy that shared the source's text would see it overwritten here, and
  // then freed and reused.
  for (std::wstring* path :
       {&source->assets_folder, &source->icu_data_file, &source->app_library}) {
    std::fill(path->begin(), path->end(), L'#');
  }
  std::fill(source->entry_point.begin(), source->entry_point.end(), '#');
  for (std::string& argument : source->entry_point_arguments) {
    std::fill(argument.begin(), argument.end(), '#');
  }
  source.reset();
  std::vector<std::string> reuse(64, std::string(512, '#'));

  EXPECT_EQ(copy.assets_folder, folder + L"\\flutter_assets");
  EXPECT_EQ(copy.icu_data_file, folder + L"\\icudtl.dat");
  EXPECT_EQ(copy.app_library, folder + L"\\app.so");
  EXPECT_EQ(copy.entry_point, std::string(64, 'e'));
  EXPECT_EQ(copy.entry_point_arguments, arguments);
  EXPECT_EQ(copy.first_engine_setting, 7);
  EXPECT_EQ(copy.second_engine_setting, -3);
}

}  // namespace
