// Writes the arguments that the host collects from this process's command
// line to standard output: their number on the first line, then one line per
// argument with its length in bytes and its bytes in hexadecimal.
#include <windows.h>

#include <string>
#include <vector>

#include "host/command_line.h"

int main() {
  const std::vector<std::string> arguments = CommandLineUtf8Arguments();
  static const char kDigits[] = "0123456789abcdef";
  std::string out = std::to_string(arguments.size()) + "\n";
  for (const std::string& argument : arguments) {
    out += std::to_string(argument.size()) + " ";
    for (unsigned char byte : argument) {
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xF];
    }
    out += "\n";
  }
  DWORD written = 0;
  const bool complete =
      WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(),
                static_cast<DWORD>(out.size()), &written, nullptr) &&
      written == out.size();
  return complete ? 0 : 1;
}
