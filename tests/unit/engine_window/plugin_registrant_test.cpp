// RegisterAllPlugins against a registry of the test's own, with the stand-in
// plugin libraries recording their registrations in the same journal.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "engine/flutter_client.h"
#include "host/plugin_registrant.h"
#include "stand_ins/engine/stand_in_control.h"
#include "tests/support/expected_plugins.h"
#include "tests/support/journal.h"

namespace {

// Answers each lookup with a handle of its own (or null) and notes it in the
// stand-in's journal, where the plugins note their registrations.
class RecordingRegistry : public flutter::PluginRegistry {
 public:
  explicit RecordingRegistry(bool answer_null) : answer_null_(answer_null) {}

  FlutterDesktopPluginRegistrarRef LookUpPluginRegistrar(
      const std::string& plugin_name) override {
    names_.push_back(plugin_name);
    const uintptr_t handle =
        answer_null_ ? 0 : 0x5100 + 0x10 * static_cast<uintptr_t>(names_.size());
    char fields[64];
    std::snprintf(fields, sizeof(fields), "index=%zu\thandle=0x%llx",
                  names_.size() - 1, static_cast<unsigned long long>(handle));
    StandInRecord("Lookup", fields);
    return reinterpret_cast<FlutterDesktopPluginRegistrarRef>(handle);
  }

  const std::vector<std::string>& names() const { return names_; }

 private:
  const bool answer_null_;
  std::vector<std::string> names_;
};

class RegisterAllPluginsTest : public testing::Test {
 protected:
  void SetUp() override {
    StandInSetInertPlugin(nullptr);
    StandInJournalClear();
  }
  void TearDown() override { StandInSetInertPlugin(nullptr); }
};

// One journal line, reduced to what the comparison needs.
std::string Describe(const JournalEntry& entry) {
  if (entry.call == "Lookup") {
    return "Lookup " + entry.Get("index") + " -> " + entry.Get("handle");
  }
  if (entry.call == "PluginRegister") {
    return "Register " + entry.Get("library") + " " + entry.Get("function") +
           " with " + entry.Get("registrar");
  }
  return entry.call;
}

// What the journal must read: each lookup, then its plugin's registration
// with the handle that lookup gave, from the plugin's own library. The
// plugins in the executable, and an inert one, record nothing.
std::vector<std::string> Expected(bool null_handles,
                                  const char* inert_function = nullptr) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < std::size(kExpectedPlugins); ++i) {
    char handle[32];
    std::snprintf(handle, sizeof(handle), "0x%llx",
                  null_handles ? 0ull : 0x5100ull + 0x10ull * (i + 1));
    lines.push_back("Lookup " + std::to_string(i) + " -> " + handle);
    const ExpectedPlugin& plugin = kExpectedPlugins[i];
    const bool inert = inert_function && std::string(inert_function) ==
                                             plugin.registration_function;
    if (plugin.library && !inert) {
      lines.push_back(std::string("Register ") + plugin.library + " " +
                      plugin.registration_function + " with " + handle);
    }
  }
  return lines;
}

std::vector<std::string> DescribedJournal() {
  std::vector<std::string> lines;
  for (const JournalEntry& entry : InProcessJournal()) {
    lines.push_back(Describe(entry));
  }
  return lines;
}

// The names as the registry receives them: whole strings compare bytes and
// lengths, so a stray terminator, a lost digit or a changed character shows,
// and so does a name out of its place.
TEST_F(RegisterAllPluginsTest, AsksForEachNameOnceInTableOrder) {
  std::vector<std::string> expected;
  for (const ExpectedPlugin& plugin : kExpectedPlugins) {
    expected.push_back(plugin.registrar_name);
  }

  RecordingRegistry registry(/*answer_null=*/false);
  RegisterAllPlugins(&registry);

  EXPECT_EQ(registry.names(), expected);
}

struct RegistrationCase {
  const char* name;
  // Whether the registry answers every lookup with a null handle.
  bool null_handles;
  // The registration function of a plugin that does nothing; none when every
  // plugin registers.
  const char* inert_function;
};

void PrintTo(const RegistrationCase& test_case, std::ostream* out) {
  *out << test_case.name;
}

class RegistrationJournalTest
    : public RegisterAllPluginsTest,
      public testing::WithParamInterface<RegistrationCase> {};

TEST_P(RegistrationJournalTest, HandsEachPluginTheHandleOfItsOwnLookup) {
  const RegistrationCase& test_case = GetParam();
  StandInSetInertPlugin(test_case.inert_function);
  RecordingRegistry registry(test_case.null_handles);
  RegisterAllPlugins(&registry);
  EXPECT_EQ(DescribedJournal(),
            Expected(test_case.null_handles, test_case.inert_function));
}

INSTANTIATE_TEST_SUITE_P(
    Registry, RegistrationJournalTest,
    testing::Values(
        // Distinct handles, so that a handle reaching the wrong plugin shows.
        RegistrationCase{"DistinctHandles", false, nullptr},
        // A null registrar is still handed on: the host does not judge it.
        RegistrationCase{"NullHandles", true, nullptr},
        // NOTE: RegisterAllPlugins cannot see that a plugin did nothing, so
        // no fault of the host fails these rows; they record that a plugin
        // doing nothing changes nothing for the others: the first, one in
        // the middle and the last of the plugin DLLs.
        RegistrationCase{"InertAppLinksPluginCApi", false,
                         "AppLinksPluginCApiRegisterWithRegistrar"},
        RegistrationCase{
            "InertFlutterSecureStorageWindowsPlugin", false,
            "FlutterSecureStorageWindowsPluginRegisterWithRegistrar"},
        RegistrationCase{"InertWindowManagerPlugin", false,
                         "WindowManagerPluginRegisterWithRegistrar"}),
    [](const testing::TestParamInfo<RegistrationCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
