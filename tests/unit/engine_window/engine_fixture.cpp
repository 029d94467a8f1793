#include "tests/unit/engine_window/engine_fixture.h"

#include <set>

#include "stand_ins/engine/stand_in_control.h"

namespace {

std::wstring CurrentDirectory() {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, buffer);
  return std::wstring(buffer, length);
}

void WriteEmptyFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << Utf8(path);
  CloseHandle(file);
}

}  // namespace

void EngineTest::SetUp() {
  static int serial = 0;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  directory_ = std::wstring(temp) + L"nyvel-engine-window-" +
               std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(++serial);
  ASSERT_TRUE(CreateDirectoryW(directory_.c_str(), nullptr));
  previous_directory_ = CurrentDirectory();
  // The engine resolves the bundle's relative paths against this directory.
  ASSERT_TRUE(SetCurrentDirectoryW(directory_.c_str()));
  const std::wstring bundle = kBundleFolder;
  ASSERT_TRUE(CreateDirectoryW(bundle.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((bundle + L"\\flutter_assets").c_str(), nullptr));
  WriteEmptyFile(bundle + L"\\icudtl.dat");
  WriteEmptyFile(bundle + L"\\app.so");

  StandInSetFailure(kStandInFailNothing);
  StandInConsumeNothing();
  StandInSetInertPlugin(nullptr);
  StandInSetDpi(96);
  StandInJournalClear();
}

void EngineTest::TearDown() {
  StandInSetFailure(kStandInFailNothing);
  StandInConsumeNothing();
  StandInSetInertPlugin(nullptr);
  if (previous_directory_.empty()) return;
  SetCurrentDirectoryW(previous_directory_.c_str());
  const std::wstring bundle = directory_ + L"\\" + kBundleFolder;
  DeleteFileW((bundle + L"\\icudtl.dat").c_str());
  DeleteFileW((bundle + L"\\app.so").c_str());
  RemoveDirectoryW((bundle + L"\\flutter_assets").c_str());
  RemoveDirectoryW(bundle.c_str());
  RemoveDirectoryW(directory_.c_str());
}

// static
EngineProject EngineTest::BundleProject(std::vector<std::string> arguments) {
  EngineProject project = MakeProject(kBundleFolder);
  project.entry_point_arguments = std::move(arguments);
  return project;
}

void EngineTest::BreakBundle() {
  ASSERT_TRUE(DeleteFileW(
      (std::wstring(kBundleFolder) + L"\\icudtl.dat").c_str()));
}

// static
std::wstring EngineTest::UniqueTitle() {
  static int serial = 0;
  return L"Nyvel engine window test " + std::to_wstring(GetCurrentProcessId()) +
         L"." + std::to_wstring(++serial);
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                       static_cast<int>(text.size()), nullptr,
                                       0, nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      out.data(), size, nullptr, nullptr);
  return out;
}

int IndexOf(const std::vector<JournalEntry>& journal, const std::string& call,
            int from) {
  for (int i = from; i < static_cast<int>(journal.size()); ++i) {
    if (journal[i].call == call) return i;
  }
  return -1;
}

void ExpectNoControllerUseAfterDestroy(
    const std::vector<JournalEntry>& journal) {
  std::set<uintptr_t> destroyed;
  for (size_t i = 0; i < journal.size(); ++i) {
    const JournalEntry& entry = journal[i];
    // The heap may hand a new controller a destroyed one's address.
    if (entry.call == "ViewControllerCreate") {
      destroyed.erase(entry.Handle("result"));
    }
    if (!entry.Has("controller")) continue;
    const uintptr_t controller = entry.Handle("controller");
    EXPECT_EQ(destroyed.count(controller), 0u)
        << entry.call << " at journal line " << i << " uses controller 0x"
        << std::hex << controller << ", which was already destroyed";
    if (entry.call == "ViewControllerDestroy") destroyed.insert(controller);
  }
}
