// An independent UTF-16 to UTF-8 encoder, written from the two encodings'
// rules, to hold the host's conversion against.
#ifndef NYVEL_TESTS_SUPPORT_REFERENCE_UTF8_H_
#define NYVEL_TESTS_SUPPORT_REFERENCE_UTF8_H_

#include <optional>
#include <string>

// The UTF-8 form of |text|; nothing when it holds an unpaired surrogate.
std::optional<std::string> ReferenceUtf8(const std::wstring& text);

#endif  // NYVEL_TESTS_SUPPORT_REFERENCE_UTF8_H_
