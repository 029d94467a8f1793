/*
 * Converts a UTF-16 string to UTF-8 byte by byte, first joining each high surrogate with the low
 * one after it into a single code point and then emitting one to four bytes by the code point's
 * range; any lone surrogate makes the whole result empty.
 */
#include "tests/support/reference_utf8.h"

#include <cstdint>

namespace {

bool IsHigh(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::optional<std::string> ReferenceUtf8(const std::wstring& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast keeps the 16-bit code unit and stops sign extension.
    uint32_t code = static_cast<uint16_t>(text[i]);
    // A low surrogate can only come right after a high one, which consumes it, so meeting one here
    // means it is unpaired.
    if (IsLow(code)) return std::nullopt;
    if (IsHigh(code)) {
      if (i + 1 == text.size()) return std::nullopt;
      const uint32_t low = static_cast<uint16_t>(text[i + 1]);
      if (!IsLow(low)) return std::nullopt;
      // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which the four-byte
      // branch writes as F0 9F 98 80.
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}
