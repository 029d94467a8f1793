/*
 * Builds, at compile time, a table pairing each plugin's registrar name with its registration
 * function from the plugin table's list, checks that it has 25 rows in strictly ascending byte
 * order, and registers the plugins in that order, each with the registrar the registry has for its
 * name.
 */
#include "host/plugin_registrant.h"

#include <string_view>

#include "plugins/firebase_plugins.h"
#include "plugins/plugin_table.h"

namespace {

struct PluginRow {
  std::string_view registrar_name;
  void (*register_with_registrar)(FlutterDesktopPluginRegistrarRef);
};

// In ascending byte order of the registrar names, as the plugin table lists
// them.
#define NYVEL_PLUGIN_ROW(name) {#name, name##RegisterWithRegistrar},
constexpr PluginRow kPlugins[] = {NYVEL_FOR_EACH_PLUGIN(NYVEL_PLUGIN_ROW)};
#undef NYVEL_PLUGIN_ROW

constexpr bool InByteOrder() {
  for (size_t i = 1; i < std::size(kPlugins); ++i) {
    // Strict less-than rejects equal neighbours too, so a name listed twice fails the check.
    if (!(kPlugins[i - 1].registrar_name < kPlugins[i].registrar_name)) {
      return false;
    }
  }
  return true;
}
static_assert(std::size(kPlugins) == 25, "one row per plugin");
static_assert(InByteOrder(), "rows in ascending byte order, each name once");

}  // namespace

void RegisterAllPlugins(flutter::PluginRegistry* registry) {
  for (const PluginRow& plugin : kPlugins) {
    plugin.register_with_registrar(registry->LookUpPluginRegistrar(
        std::string(plugin.registrar_name)));
  }
}
