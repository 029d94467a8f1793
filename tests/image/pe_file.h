// Reading the built nyvel.exe as a file: its headers, and its import and
// export tables by relative virtual address, every access bounds-checked so
// that a malformed image fails a test instead of crashing it.
#ifndef NYVEL_TESTS_IMAGE_PE_FILE_H_
#define NYVEL_TESTS_IMAGE_PE_FILE_H_

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

// nyvel.exe in the folder of the running test program (both are built into
// the same bin folder).
std::wstring NyvelExePath();

// The bytes of |path|, read with ReadFile; nullopt when it cannot be read.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::wstring& path);

// The functions imported from each DLL. Keys are DLL names in lower case (the
// loader compares them without case); an import by ordinal reads "#<n>".
using ImportTable = std::map<std::string, std::vector<std::string>>;

// One named export and the address it leads to.
struct Export {
  std::string name;
  uint32_t rva;
};

class PeFile {
 public:
  // Reads |path|; an error message when it is not a well-formed PE32+ file.
  std::optional<std::string> Load(const std::wstring& path);

  const IMAGE_NT_HEADERS64& nt() const { return nt_; }
  const IMAGE_DATA_DIRECTORY& Directory(int index) const {
    return nt_.OptionalHeader.DataDirectory[index];
  }
  // The section that holds |rva| in its file data, or null.
  const IMAGE_SECTION_HEADER* SectionOf(uint32_t rva) const;
  // |size| bytes at |rva|, or null unless all of them lie in one section's
  // file data.
  const uint8_t* AtRva(uint32_t rva, size_t size) const;
  // A |T| copied from |rva|; nullopt when it does not lie in one section.
  template <typename T>
  std::optional<T> Read(uint32_t rva) const {
    const uint8_t* at = AtRva(rva, sizeof(T));
    if (!at) return std::nullopt;
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
  }
  // The NUL-terminated narrow string at |rva|; nullopt when it runs off its
  // section.
  std::optional<std::string> StringAt(uint32_t rva) const;

  // The import table; nullopt when it is malformed.
  std::optional<ImportTable> Imports() const;
  // The named exports and the number of exported functions (named or not);
  // nullopt when the export table is malformed.
  std::optional<std::vector<Export>> Exports(uint32_t* function_count) const;

 private:
  std::vector<uint8_t> bytes_;
  IMAGE_NT_HEADERS64 nt_ = {};
  std::vector<IMAGE_SECTION_HEADER> sections_;
};

#endif  // NYVEL_TESTS_IMAGE_PE_FILE_H_
