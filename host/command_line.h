#ifndef NYVEL_HOST_COMMAND_LINE_H_
#define NYVEL_HOST_COMMAND_LINE_H_

#include <string>
#include <vector>

// The process's arguments after the program path, split by the system's rules
// and converted to UTF-8, one entry per argument (empty where the argument is
// not valid UTF-16).
std::vector<std::string> CommandLineUtf8Arguments();

// The UTF-8 form of a NUL-terminated UTF-16 text; empty for null, for an
// empty text and for ill-formed UTF-16.
std::string WideToUtf8(const wchar_t* text);

#endif  // NYVEL_HOST_COMMAND_LINE_H_
