// The engine work every host of the engine must do, without the host's own
// classes: the baselines the host is measured against.
#ifndef NYVEL_BENCH_BARE_VIEW_H_
#define NYVEL_BENCH_BARE_VIEW_H_

#include <windows.h>

#include "engine/flutter_windows.h"

// Creates the engine from the bundle in data\, runs it in a view of the size
// of |window|'s client area and makes that view the focused child filling it.
// Stores the view in |view|; null when the engine or the controller fails.
inline FlutterDesktopViewControllerRef HostBareView(HWND window, HWND* view) {
  RECT client;
  GetClientRect(window, &client);
  FlutterDesktopEngineCreationRecord record = {};
  record.assets_folder = L"data\\flutter_assets";
  record.icu_data_file = L"data\\icudtl.dat";
  record.app_library = L"data\\app.so";
  record.entry_point = "";
  FlutterDesktopEngineRef engine = FlutterDesktopEngineCreate(&record);
  if (!engine) return nullptr;
  FlutterDesktopViewControllerRef controller =
      FlutterDesktopViewControllerCreate(client.right, client.bottom, engine);
  if (!controller) return nullptr;
  *view = FlutterDesktopViewGetHWND(
      FlutterDesktopViewControllerGetView(controller));
  SetParent(*view, window);
  MoveWindow(*view, 0, 0, client.right, client.bottom, TRUE);
  SetFocus(*view);
  return controller;
}

#endif  // NYVEL_BENCH_BARE_VIEW_H_
