/*
 * Checks WideToUtf8 against a reference encoder and against fixed cases. A seeded TextGenerator
 * builds 120000 texts of UTF-16 code units, about one in three with unpaired surrogates inserted.
 * Each text is compared with ReferenceUtf8, whose empty optional marks ill-formed input that must
 * yield an empty string. Hex renders bytes and code units for failure messages. A table of named
 * cases pins each encoding boundary and the rejection of misplaced surrogates, and a null pointer
 * must give an empty string.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "host/command_line.h"
#include "tests/support/reference_utf8.h"

namespace {


// Two lowercase hex digits and a space per byte, high nibble first, so the bytes 0xC3 0xA9 print
// as "c3 a9 ".
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
    hex += ' ';
  }
  return hex;
}

// Four hex digits and a space per code unit; the buffer holds those five characters plus the
// terminating NUL, and the cast keeps one 16-bit unit, so 0xD83D prints as "d83d ".
std::string Hex(const std::wstring& units) {
  char buffer[8];
  std::string hex;
  for (wchar_t unit : units) {
    snprintf(buffer, sizeof(buffer), "%04x ", static_cast<uint16_t>(unit));
    hex += buffer;
  }
  return hex;
}

// Makes texts of UTF-16 code units drawn from every class that UTF-8 encodes
// differently, its boundaries, and unpaired surrogates placed at the start,
// in the middle and at the end.
class TextGenerator {
 public:
  // A fixed seed makes every run produce the same texts, so a failing text index can be
  // reproduced.
  explicit TextGenerator(uint32_t seed) : random_(seed) {}

  // Whole characters are appended until |length| is reached, so a final pair can overshoot by one
  // unit. A lone low surrogate inserted at 0 and then a high one inserted at 0 form a valid pair,
  // so the flag does not decide well-formedness; the reference encoder does.
  std::wstring Next(size_t length, bool with_lone_surrogates) {
    std::wstring text;
    while (text.size() < length) AppendCharacter(&text);
    if (with_lone_surrogates) {
      for (int count = Pick(1, 3); count > 0; --count) {
        const int lone =
            Pick(0, 1) ? Pick(0xD800, 0xDBFF) : Pick(0xDC00, 0xDFFF);
        const int size = static_cast<int>(text.size());
        // Rebuilt from the current size for each insertion, so later insertions can land beside
        // earlier ones or split an existing pair.
        const int places[] = {0, size, Pick(0, size)};
        text.insert(places[Pick(0, 2)], 1, static_cast<wchar_t>(lone));
      }
    }
    return text;
  }

  size_t Length() {
    // Mostly short texts, now and then one far longer than any argument.
    if (Pick(0, 499) == 0) return Pick(1000, 5000);
    // Zero is possible and gives an empty text.
    return Pick(0, 64);
  }

  // True with probability 1/one_in, so Chance(3) holds for about one text in three.
  bool Chance(int one_in) { return Pick(1, one_in) == 1; }

 private:
  int Pick(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random_);
  }

  void AppendCharacter(std::wstring* text) {
    // One range per length of UTF-8 form (three bytes on either side of the
    // surrogates; no NUL, which would end the text), or one of the values
    // where the forms change.
    static const int kRanges[][2] = {{0x01, 0x7F},
                                     {0x80, 0x7FF},
                                     {0x800, 0xD7FF},
                                     {0xE000, 0xFFFF},
                                     {0x10000, 0x10FFFF}};
    static const int kBoundaries[] = {
        0x01,   0x7F,   0x80,   0x7FF,   0x800,    0xD7FF,  0xE000,
        0xFFFD, 0xFFFE, 0xFFFF, 0x10000, 0x10FFFF, 0xFFFFF, 0x100000};
    const int range_count = static_cast<int>(std::size(kRanges));
    const int boundary_count = static_cast<int>(std::size(kBoundaries));
    // Pick spans range_count + 1 values: 0 to 4 choose a range and 5 chooses the boundary list, so
    // each gets about one pick in six.
    const int pick = Pick(0, range_count);
    const int code = pick < range_count
                         ? Pick(kRanges[pick][0], kRanges[pick][1])
                         : kBoundaries[Pick(0, boundary_count - 1)];
    // Above U+FFFF the value becomes a pair. For U+1F600, 0x1F600 - 0x10000 = 0xF600; its top ten
    // bits, 0x3D, give 0xD83D and its low ten bits, 0x200, give 0xDE00, matching the named case
    // below.
    if (code < 0x10000) {
      *text += static_cast<wchar_t>(code);
    } else {
      *text += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
      *text += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }

  std::mt19937 random_;
};

TEST(WideToUtf8, MatchesAReferenceEncoderOnGeneratedTexts) {
  constexpr int kTexts = 120000;
  TextGenerator generator(/*seed=*/20240611);
  int well_formed = 0;
  int ill_formed = 0;
  int failures = 0;
  // Stops after ten mismatches so one fault does not flood the output.
  for (int i = 0; i < kTexts && failures < 10; ++i) {
    const size_t length = generator.Length();
    const std::wstring text = generator.Next(length, generator.Chance(3));
    const std::optional<std::string> expected = ReferenceUtf8(text);
    const std::string actual = WideToUtf8(text.c_str());
    // Ill-formed text gives nothing at all: no U+FFFD, no partial text.
    const std::string wanted = expected.value_or("");
    (expected ? well_formed : ill_formed)++;
    if (actual != wanted) {
      ++failures;
      ADD_FAILURE() << "text " << i << ": " << Hex(text) << "\n"
                    << (expected ? "expected " : "ill-formed, expected empty ")
                    << wanted.size() << " bytes: " << Hex(wanted) << "\n"
                    << "actual " << actual.size() << " bytes: " << Hex(actual);
    }
  }
  // The generator must really exercise both outcomes.
  EXPECT_GT(well_formed, kTexts / 2);
  EXPECT_GT(ill_formed, kTexts / 5);
}

struct NamedCase {
  const char* what;
  const wchar_t* text;
  std::string utf8;
};

TEST(WideToUtf8, EncodesBoundariesAndRejectsUnpairedSurrogates) {
  // A hex escape in a wide literal runs on while hex digits follow, so a following a or b goes
  // into a separate literal that concatenation joins.
  const NamedCase kCases[] = {
      {"empty", L"", ""},
      {"three ASCII letters", L"abc", "abc"},
      {"U+007F", L"\x007F", "\x7F"},
      {"U+0080", L"\x0080", "\xC2\x80"},
      {"U+00E9", L"\x00E9", "\xC3\xA9"},
      {"U+07FF", L"\x07FF", "\xDF\xBF"},
      {"U+0800", L"\x0800", "\xE0\xA0\x80"},
      {"U+D7FF", L"\xD7FF", "\xED\x9F\xBF"},
      {"U+E000", L"\xE000", "\xEE\x80\x80"},
      {"U+FFFE", L"\xFFFE", "\xEF\xBF\xBE"},
      {"U+FFFF", L"\xFFFF", "\xEF\xBF\xBF"},
      {"U+10000", L"\xD800\xDC00", "\xF0\x90\x80\x80"},
      {"U+1F600", L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {"U+10FFFF", L"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
      {"high surrogate alone", L"\xD800", ""},
      {"low surrogate alone", L"\xDFFF", ""},
      {"high surrogate at the end", L"ab\xDBFF", ""},
      {"low surrogate at the start", L"\xDC00" L"ab", ""},
      {"high surrogate before a letter", L"a\xD83D" L"b", ""},
      {"surrogates in reverse order", L"\xDE00\xD83D", ""},
      {"two high surrogates", L"\xD83D\xD83D\xDE00", ""},
      {"pair then a low surrogate", L"\xD83D\xDE00\xDE00", ""},
  };
  for (const NamedCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string actual = WideToUtf8(c.text);
    // Sizes first, then bytes in hex, so a mismatch prints readable bytes.
    EXPECT_EQ(actual.size(), c.utf8.size());
    EXPECT_EQ(Hex(actual), Hex(c.utf8));
  }
}

// Null is accepted and treated like an empty text.
TEST(WideToUtf8, NullIsEmpty) { EXPECT_EQ(WideToUtf8(nullptr), ""); }

}  // namespace
