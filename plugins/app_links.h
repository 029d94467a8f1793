// The app-links plugin's entry for handing a start over to a running instance.
#ifndef NYVEL_PLUGINS_APP_LINKS_H_
#define NYVEL_PLUGINS_APP_LINKS_H_

#include <windows.h>

extern "C" {
// Passes this start on to the instance that owns |window|. The result carries
// nothing the host needs.
int SendAppLink(HWND window);
}

#endif  // NYVEL_PLUGINS_APP_LINKS_H_
