// The single-instance hand-over: a second start passes itself on to the
// instance already running instead of opening a window of its own.
#ifndef NYVEL_HOST_SINGLE_INSTANCE_H_
#define NYVEL_HOST_SINGLE_INSTANCE_H_

#include <windows.h>

#include <string>

// Looks for a running instance, a top-level window of |window_class| titled
// |title|. When there is one, hands it this start through the app-links
// plugin, shows it again in the state it was left in, raises it and brings it
// to the foreground. True when a running instance was found.
bool HandOverToRunningInstance(const wchar_t* window_class,
                               const std::wstring& title);

#endif  // NYVEL_HOST_SINGLE_INSTANCE_H_
