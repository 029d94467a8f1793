// The client classes against the stand-in engine: what the engine receives,
// and how a failed creation leaves the controller.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/flutter_client.h"
#include "stand_ins/engine/stand_in_control.h"
#include "tests/support/journal.h"
#include "tests/unit/engine_window/engine_fixture.h"

namespace {

// The exact stderr of a failed creation; tests compare the whole capture, so any extra output
// fails them.
constexpr char kFailedController[] = "Failed to create view controller.\n";
// Printed when a registrar is looked up on an engine that never started.
constexpr char kNotRunning[] =
    "Cannot get plugin registrar on an engine that isn't running; call Run "
    "first.\n";

// The creation record as the engine received it, read at its fixed offsets.
struct ReceivedRecord {
  uint64_t assets_folder;
  uint64_t icu_data_file;
  uint64_t app_library;
  uint64_t entry_point;
  int32_t argument_count;
  // Four bytes that align |arguments| at offset 40; the test expects them to be zero, so a record
  // filled without clearing first would show.
  uint32_t padding;
  uint64_t arguments;
  int32_t first_setting;
  int32_t second_setting;
};

// memcpy reads from any offset with no alignment or aliasing concerns; T must be trivially
// copyable.
template <typename T>
T ReadAt(const unsigned char* bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof(value));
  return value;
}

// 56 bytes: four 8-byte pointers at 0 to 31, the count and padding at 32 to 39, the argument array
// pointer at 40, and the two settings at 48 and 52.
ReceivedRecord LastCreationRecord() {
  unsigned char bytes[56];
  StandInLastCreationRecord(bytes);
  ReceivedRecord record;
  record.assets_folder = ReadAt<uint64_t>(bytes, 0);
  record.icu_data_file = ReadAt<uint64_t>(bytes, 8);
  record.app_library = ReadAt<uint64_t>(bytes, 16);
  record.entry_point = ReadAt<uint64_t>(bytes, 24);
  record.argument_count = ReadAt<int32_t>(bytes, 32);
  record.padding = ReadAt<uint32_t>(bytes, 36);
  record.arguments = ReadAt<uint64_t>(bytes, 40);
  record.first_setting = ReadAt<int32_t>(bytes, 48);
  record.second_setting = ReadAt<int32_t>(bytes, 52);
  return record;
}

struct ArgumentsCase {
  const char* name;
  std::vector<std::string> arguments;
};

// Lets gtest print a parameter by its name.
std::ostream& operator<<(std::ostream& out, const ArgumentsCase& arguments) {
  return out << arguments.name;
}

class CreationRecordTest : public EngineTest,
                           public testing::WithParamInterface<ArgumentsCase> {};

// Checks the record's fields and, through the EngineCreate journal entry, the texts they point to.
TEST_P(CreationRecordTest, CarriesTheProjectAsTheEngineExpects) {
  const std::vector<std::string>& arguments = GetParam().arguments;
  EngineProject project = BundleProject(arguments);
  // Distinct values, so that a swap or a constant shows.
  project.first_engine_setting = 3;
  project.second_engine_setting = -7;
  flutter::FlutterViewController controller(640, 480, project);

  const ReceivedRecord record = LastCreationRecord();
  EXPECT_NE(record.assets_folder, 0u);
  EXPECT_NE(record.icu_data_file, 0u);
  EXPECT_NE(record.app_library, 0u);
  EXPECT_NE(record.entry_point, 0u) << "an empty entry point is text, not null";
  EXPECT_EQ(record.argument_count, static_cast<int32_t>(arguments.size()));
  EXPECT_EQ(record.padding, 0u);
  // The array pointer is null exactly when there are no arguments.
  EXPECT_EQ(record.arguments == 0, arguments.empty());
  EXPECT_EQ(record.first_setting, 3);
  EXPECT_EQ(record.second_setting, -7);

  const std::vector<JournalEntry> created =
      EntriesOf(InProcessJournal(), "EngineCreate");
  ASSERT_EQ(created.size(), 1u);
  const JournalEntry& entry = created[0];
  // The project's paths are relative to the bundle folder and the journal holds them in UTF-8, so
  // a lossy narrowing of the non-ASCII folder name fails these comparisons.
  const std::string folder = kBundleFolderUtf8;
  EXPECT_EQ(entry.Get("assets"), folder + "\\flutter_assets");
  EXPECT_EQ(entry.Get("icu"), folder + "\\icudtl.dat");
  EXPECT_EQ(entry.Get("aot"), folder + "\\app.so");
  EXPECT_TRUE(entry.Has("entry"));
  EXPECT_EQ(entry.Get("entry"), "");
  // The journaled array address is the one the record carries.
  EXPECT_EQ(entry.Handle("argv"), record.arguments);
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string key = "arg" + std::to_string(i);
    ASSERT_TRUE(entry.Has(key)) << key;
    EXPECT_EQ(entry.Get(key), arguments[i]) << key;
  }
  // Nothing past the last argument was read as one.
  EXPECT_FALSE(entry.Has("arg" + std::to_string(arguments.size())));
  EXPECT_NE(controller.GetView(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CreationRecordTest,
    testing::Values(
        ArgumentsCase{"None", {}},
        ArgumentsCase{"One", {"--route=/home"}},
        // Empty arguments keep their places.
        ArgumentsCase{"EmptyOnesKeepTheirPlaces", {"", "second", ""}},
        ArgumentsCase{"Utf8", {"caf\xC3\xA9", "\xF0\x9F\x98\x80", "a b\tc"}}),
    [](const testing::TestParamInfo<ArgumentsCase>& info) {
      // Test names come from the case names, which use only letters so gtest accepts them.
      return std::string(info.param.name);
    });

using ViewControllerTest = EngineTest;

TEST_F(ViewControllerTest, RunsItsEngineInAViewOfTheGivenSize) {
  // Stderr is captured to check that a successful creation prints nothing.
  testing::internal::CaptureStderr();
  auto controller = std::make_unique<flutter::FlutterViewController>(
      640, 480, BundleProject({"x"}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  std::vector<JournalEntry> journal = InProcessJournal();
  // Exactly these four calls, in this order, each passing on a handle the previous one returned.
  EXPECT_EQ(CallsOf(journal),
            (std::vector<std::string>{"EngineCreate", "EngineGetMessenger",
                                      "ViewControllerCreate",
                                      "ViewControllerGetView"}));
  ASSERT_EQ(journal.size(), 4u);
  const uintptr_t engine = journal[0].Handle("result");
  ASSERT_NE(engine, 0u);
  EXPECT_EQ(journal[1].Handle("engine"), engine);
  EXPECT_EQ(journal[2].Handle("engine"), engine);
  EXPECT_EQ(journal[2].Number("width"), 640);
  EXPECT_EQ(journal[2].Number("height"), 480);
  const uintptr_t created = journal[2].Handle("result");
  ASSERT_NE(created, 0u);
  EXPECT_EQ(journal[3].Handle("controller"), created);

  EXPECT_TRUE(controller->GetEngine()->IsRunning());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(controller->GetEngine()->GetHandle()),
            engine);
  ASSERT_NE(controller->GetView(), nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(controller->GetView()->GetHandle()),
            journal[3].Handle("result"));
  // The native window is the view journaled at controller creation, not the view object's handle.
  EXPECT_EQ(
      reinterpret_cast<uintptr_t>(controller->GetView()->GetNativeWindow()),
      journal[2].Handle("view"));
  EXPECT_EQ(StandInLiveControllerCount(), 1);

  // Cleared so the journal holds only what the controller's destruction does.
  StandInJournalClear();
  controller.reset();
  journal = InProcessJournal();
  // The engine ends with its controller; nobody destroys it on its own.
  EXPECT_EQ(CallsOf(journal),
            std::vector<std::string>{"ViewControllerDestroy"});
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].Handle("controller"), created);
  EXPECT_EQ(StandInLiveControllerCount(), 0);
}

TEST_F(ViewControllerTest, LooksUpRegistrarsOfItsRunningEngine) {
  flutter::FlutterViewController controller(640, 480, BundleProject());
  StandInJournalClear();
  // Capture starts after construction, so only the lookup's output is checked.
  testing::internal::CaptureStderr();
  FlutterDesktopPluginRegistrarRef registrar =
      controller.GetEngine()->LookUpPluginRegistrar("Sqlite3FlutterLibsPlugin");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  const std::vector<JournalEntry> journal = InProcessJournal();
  ASSERT_EQ(CallsOf(journal),
            std::vector<std::string>{"EngineGetPluginRegistrar"});
  EXPECT_EQ(journal[0].Handle("engine"),
            reinterpret_cast<uintptr_t>(controller.GetEngine()->GetHandle()));
  EXPECT_EQ(journal[0].Get("name"), "Sqlite3FlutterLibsPlugin");
  ASSERT_NE(registrar, nullptr);
  EXPECT_EQ(journal[0].Handle("result"), reinterpret_cast<uintptr_t>(registrar));
}

struct HookCase {
  const char* name;
  bool consumed;
  LRESULT result;
};

std::ostream& operator<<(std::ostream& out, const HookCase& hook) {
  return out << hook.name;
}

class TopLevelHookTest : public EngineTest,
                         public testing::WithParamInterface<HookCase> {};

// Sends one message through HandleTopLevelWindowProc and checks that it reaches the engine's hook
// unchanged and that a result comes back only when the hook consumed it.
TEST_P(TopLevelHookTest, PassesTheMessageAsReceived) {
  flutter::FlutterViewController controller(640, 480, BundleProject());
  if (GetParam().consumed) {
    StandInConsumeMessage(WM_SETTINGCHANGE, GetParam().result);
  }
  StandInJournalClear();
  // A real window handle, used only as a value to pass through.
  HWND window = GetDesktopWindow();
  // wparam has bits above the low 32 and lparam is negative, so a narrowing or a lost sign on the
  // way shows.
  const WPARAM wparam = 0x1234567890ull;
  const LPARAM lparam = -5;

  const std::optional<LRESULT> result =
      controller.HandleTopLevelWindowProc(window, WM_SETTINGCHANGE, wparam,
                                          lparam);

  // An optional holding a value means consumed, even when that value is 0.
  if (GetParam().consumed) {
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, GetParam().result);
  } else {
    EXPECT_FALSE(result.has_value());
  }
  const std::vector<JournalEntry> journal = InProcessJournal();
  ASSERT_EQ(CallsOf(journal), std::vector<std::string>{"TopLevelWindowProc"});
  EXPECT_EQ(journal[0].Handle("window"), reinterpret_cast<uintptr_t>(window));
  EXPECT_EQ(journal[0].Number("message"), WM_SETTINGCHANGE);
  EXPECT_EQ(static_cast<WPARAM>(journal[0].Number("wparam")), wparam);
  EXPECT_EQ(journal[0].Number("lparam"), lparam);
}

INSTANTIATE_TEST_SUITE_P(
    Consumption, TopLevelHookTest,
    testing::Values(HookCase{"Left", false, 0},
                    // Zero is a value too: consumed, not left.
                    HookCase{"ConsumedWithZero", true, 0},
                    HookCase{"ConsumedWithNegative", true, -42}),
    [](const testing::TestParamInfo<HookCase>& info) {
      return std::string(info.param.name);
    });

struct FailureCase {
  const char* name;
  int failure;
  bool break_bundle;
  std::vector<std::string> calls;
  // Why the stand-in refused the controller; empty when it was never asked.
  const char* refusal;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& failure) {
  return out << failure.name;
}

class FailedCreationTest : public EngineTest,
                           public testing::WithParamInterface<FailureCase> {};

// After a failed creation the controller and its engine object still exist but are inert, and no
// later call reaches the engine library.
TEST_P(FailedCreationTest, ReportsAndLeavesAControllerWithoutView) {
  // Also arms WM_FONTCHANGE for consumption, so an offer that reached the engine would return a
  // value.
  ASSERT_TRUE(FailNextCreation(GetParam().failure, GetParam().break_bundle));

  testing::internal::CaptureStderr();
  auto controller = std::make_unique<flutter::FlutterViewController>(
      640, 480, BundleProject({"a"}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kFailedController);
  EXPECT_EQ(controller->GetView(), nullptr);
  // The engine object exists even though its handle is null.
  ASSERT_NE(controller->GetEngine(), nullptr);
  EXPECT_EQ(controller->GetEngine()->GetHandle(), nullptr);
  EXPECT_FALSE(controller->GetEngine()->IsRunning());
  const std::vector<JournalEntry> journal = InProcessJournal();
  EXPECT_EQ(CallsOf(journal), GetParam().calls);
  // In the Engine case no ViewControllerCreate was journaled, so this loop checks nothing.
  for (const JournalEntry& entry : EntriesOf(journal, "ViewControllerCreate")) {
    EXPECT_EQ(entry.Get("failure"), GetParam().refusal);
  }

  // Cleared so the journal afterwards holds only what these calls reach.
  StandInJournalClear();
  // Empty even though WM_FONTCHANGE is armed, so the offer stopped in the controller.
  EXPECT_FALSE(controller->HandleTopLevelWindowProc(GetDesktopWindow(),
                                                    WM_FONTCHANGE, 0, 0));
  controller->GetEngine()->ReloadSystemFonts();
  testing::internal::CaptureStderr();
  EXPECT_EQ(
      controller->GetEngine()->LookUpPluginRegistrar("AppLinksPluginCApi"),
      nullptr);
  // The lookup prints the not-running message instead of asking the engine.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kNotRunning);
  controller.reset();
  // Nothing reaches the engine library: not the hook, not the fonts, not the
  // lookup, and no destruction of a controller that never was.
  EXPECT_EQ(CallsOf(InProcessJournal()), std::vector<std::string>{});
  EXPECT_EQ(StandInLiveControllerCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailedCreationTest,
    testing::Values(
        // The engine is missing: nothing may be asked of a null engine.
        FailureCase{"Engine", kStandInFailEngine, false, {"EngineCreate"}, ""},
        FailureCase{"Controller",
                    kStandInFailController,
                    false,
                    {"EngineCreate", "EngineGetMessenger",
                     "ViewControllerCreate"},
                    "switched"},
        FailureCase{"IncompleteBundle",
                    kStandInFailNothing,
                    true,
                    {"EngineCreate", "EngineGetMessenger",
                     "ViewControllerCreate"},
                    "bundle"}),
    [](const testing::TestParamInfo<FailureCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
