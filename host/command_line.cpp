#include "host/command_line.h"

#include <windows.h>
#include <shellapi.h>

std::vector<std::string> CommandLineUtf8Arguments() {
  int count = 0;
  wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!split) {
    return {};
  }
  std::vector<std::string> arguments;
  // Element 0 is the program path.
  for (int index = 1; index < count; ++index) {
    arguments.push_back(WideToUtf8(split[index]));
  }
  LocalFree(split);
  return arguments;
}

std::string WideToUtf8(const wchar_t* text) {
  if (!text) {
    return {};
  }
  // Ill-formed UTF-16 fails as a whole instead of turning into U+FFFD.
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1,
                                       nullptr, 0, nullptr, nullptr);
  if (size == 0) {
    return {};
  }
  std::string utf8(size, '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, utf8.data(),
                          size, nullptr, nullptr) == 0) {
    return {};
  }
  // The count includes the terminating NUL.
  utf8.resize(size - 1);
  return utf8;
}
