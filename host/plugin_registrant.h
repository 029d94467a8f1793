#ifndef NYVEL_HOST_PLUGIN_REGISTRANT_H_
#define NYVEL_HOST_PLUGIN_REGISTRANT_H_

#include "engine/flutter_client.h"

// Hands every plugin the registrar that |registry| has for its name, in the
// fixed order of the plugin table.
void RegisterAllPlugins(flutter::PluginRegistry* registry);

#endif  // NYVEL_HOST_PLUGIN_REGISTRANT_H_
