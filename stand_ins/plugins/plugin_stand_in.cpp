// One stand-in plugin library, built once per plugin DLL of the plugin table
// with PLUGIN_FUNCTION set, and STAND_IN_EXPORTS_<name> for each further
// function the executable imports from it. It records its registration in the
// stand-in engine's journal, under the file name it was loaded from.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "engine/flutter_windows.h"
#include "stand_ins/engine/stand_in_control.h"

#define STRINGIFY_(x) #x
#define STRINGIFY(x) STRINGIFY_(x)

namespace {

// The file name of this library as the loader found it, so that the journal
// names the DLL that was really called.
const char* LibraryFileName() {
  static char name[MAX_PATH] = "";
  if (name[0]) return name;
  HMODULE self = nullptr;
  char path[MAX_PATH] = "";
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<const char*>(&LibraryFileName),
                         &self) &&
      GetModuleFileNameA(self, path, MAX_PATH)) {
    const char* slash = std::strrchr(path, '\\');
    std::snprintf(name, sizeof(name), "%s", slash ? slash + 1 : path);
  }
  return name;
}

}  // namespace

extern "C" __declspec(dllexport) void PLUGIN_FUNCTION(
    FlutterDesktopPluginRegistrarRef registrar) {
  const char* function = STRINGIFY(PLUGIN_FUNCTION);
  if (StandInPluginIsInert(function)) {
    return;
  }
  char fields[512];
  std::snprintf(fields, sizeof(fields),
                "library=%s\tfunction=%s\tregistrar=0x%llx", LibraryFileName(),
                function,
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
