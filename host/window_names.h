// The names the application's top-level window is known by. A second start
// finds the running window by both, and so does tools/first_run_helper.
#ifndef NYVEL_HOST_WINDOW_NAMES_H_
#define NYVEL_HOST_WINDOW_NAMES_H_

// The class every host top-level window is of.
inline constexpr wchar_t kWindowClassName[] = L"FLUTTER_RUNNER_WIN32_WINDOW";

// The title of the application's window.
inline constexpr wchar_t kWindowTitle[] = L"Nyvel";

#endif  // NYVEL_HOST_WINDOW_NAMES_H_
