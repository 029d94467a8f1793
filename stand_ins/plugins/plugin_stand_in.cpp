// One stand-in plugin library, built once per plugin DLL of the plugin table
// with PLUGIN_LIBRARY and PLUGIN_FUNCTION set, and STAND_IN_EXPORTS_<name> for
// each further function the executable imports from it. It records its
// registration in the stand-in engine's journal.
#include <windows.h>

#include <cstdio>

#include "engine/flutter_windows.h"
#include "stand_ins/engine/stand_in_control.h"

#define STRINGIFY_(x) #x
#define STRINGIFY(x) STRINGIFY_(x)

extern "C" __declspec(dllexport) void PLUGIN_FUNCTION(
    FlutterDesktopPluginRegistrarRef registrar) {
  const char* function = STRINGIFY(PLUGIN_FUNCTION);
  if (StandInPluginIsInert(function)) {
    return;
  }
  char fields[512];
  std::snprintf(fields, sizeof(fields), "library=%s\tfunction=%s\tregistrar=0x%llx",
                STRINGIFY(PLUGIN_LIBRARY), function,
                static_cast<unsigned long long>(
                    reinterpret_cast<uintptr_t>(registrar)));
  StandInRecord("PluginRegister", fields);
}

#ifdef STAND_IN_EXPORTS_SendAppLink
// Records the window a second start hands over to, and whether it was
// visible at that moment.
extern "C" __declspec(dllexport) int SendAppLink(HWND window) {
  char fields[128];
  std::snprintf(fields, sizeof(fields), "window=0x%llx\tvisible=%d",
                static_cast<unsigned long long>(
                    reinterpret_cast<uintptr_t>(window)),
                IsWindowVisible(window) ? 1 : 0);
  StandInRecord("SendAppLink", fields);
  return 0;
}
#endif
