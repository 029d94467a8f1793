/*
 * Loads a whole PE32+ file into memory, copies its NT headers and section table, then maps
 * relative virtual addresses to file bytes through those sections. Load must succeed before any
 * other method is used, because SectionOf, AtRva and StringAt read the bytes_ and sections_ it
 * fills. AtRva bounds each read by one section's file data, and StringAt bounds its search the
 * same way. Imports and Exports read through Read<T> and StringAt, and return nullopt at the first
 * entry that does not resolve.
 */
#include "tests/image/pe_file.h"

#include <algorithm>
#include <cctype>

#include "tests/support/program_folder.h"

std::wstring NyvelExePath() { return ProgramFolder() + L"\\nyvel.exe"; }

// The file is opened with FILE_SHARE_READ only, so the open fails while another handle holds it
// for writing.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER size;
  std::optional<std::vector<uint8_t>> bytes;
  // A size of 1 << 30 bytes or more yields nullopt, which keeps the length within the DWORD of a
  // single ReadFile call. A short read also yields nullopt.
  if (GetFileSizeEx(file, &size) && size.QuadPart < (1 << 30)) {
    bytes.emplace(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read,
                  nullptr) ||
        read != bytes->size()) {
      bytes.reset();
    }
  }
  CloseHandle(file);
  return bytes;
}

// The bytes are kept in bytes_, and every later lookup reads that buffer instead of the file.
std::optional<std::string> PeFile::Load(const std::wstring& path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) return "cannot read the file";
  bytes_ = std::move(*bytes);
  IMAGE_DOS_HEADER dos;
  if (bytes_.size() < sizeof(dos)) return "shorter than a DOS header";
  std::memcpy(&dos, bytes_.data(), sizeof(dos));
  if (dos.e_magic != IMAGE_DOS_SIGNATURE) return "no MZ signature";
  // e_lfanew is a signed LONG. Casting it through uint32_t turns a negative value into a large
  // offset, which the bounds check below then rejects.
  const size_t nt_offset = static_cast<uint32_t>(dos.e_lfanew);
  if (nt_offset + sizeof(nt_) > bytes_.size()) return "NT headers cut off";
  std::memcpy(&nt_, bytes_.data() + nt_offset, sizeof(nt_));
  if (nt_.Signature != IMAGE_NT_SIGNATURE) return "no PE signature";
  // Only the 64-bit layout is accepted, since nt_ is IMAGE_NT_HEADERS64 and the import thunks are
  // read as 8-byte entries.
  if (nt_.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    return "not a PE32+ optional header";
  }
  // The section table follows the optional header, whose size the file
  // header gives.
  const size_t table = nt_offset +
                       offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                       nt_.FileHeader.SizeOfOptionalHeader;
  // NumberOfSections is a WORD, so count is at most 65535 and the table size below cannot
  // overflow.
  const size_t count = nt_.FileHeader.NumberOfSections;
  if (table + count * sizeof(IMAGE_SECTION_HEADER) > bytes_.size()) {
    return "section table cut off";
  }
  sections_.resize(count);
  std::memcpy(sections_.data(), bytes_.data() + table,
              count * sizeof(IMAGE_SECTION_HEADER));
  // The sum is widened to 64 bits, so a pointer plus a size beyond 2^32 cannot wrap around and
  // pass.
  for (const auto& section : sections_) {
    if (uint64_t{section.PointerToRawData} + section.SizeOfRawData >
        bytes_.size()) {
      return "a section's data runs past the end of the file";
    }
  }
  return std::nullopt;
}

// Returns the first section in table order whose file-backed range contains rva. Example: with
// VirtualAddress 0x1000, SizeOfRawData 0x600 and VirtualSize 0x5F0, the usable size is 0x5F0, so
// rva 0x1000 through 0x15EF match. Subtracting after the >= test avoids overflowing VirtualAddress
// plus a size.
const IMAGE_SECTION_HEADER* PeFile::SectionOf(uint32_t rva) const {
  for (const auto& section : sections_) {
    // Past its file data a section is zero-filled memory: no table lives there.
    const uint32_t file_size =
        std::min(section.SizeOfRawData, section.Misc.VirtualSize);
    if (rva >= section.VirtualAddress &&
        rva - section.VirtualAddress < file_size) {
      return &section;
    }
  }
  return nullptr;
}

const uint8_t* PeFile::AtRva(uint32_t rva, size_t size) const {
  const IMAGE_SECTION_HEADER* section = SectionOf(rva);
  if (!section) return nullptr;
  // offset is 64-bit, so offset + size cannot wrap. Continuing the example, rva 0x15EC with size 8
  // gives 0x5EC + 8 > 0x5F0, and the result is null.
  const uint64_t offset = rva - section->VirtualAddress;
  const uint32_t file_size =
      std::min(section->SizeOfRawData, section->Misc.VirtualSize);
  if (offset + size > file_size) return nullptr;
  return bytes_.data() + section->PointerToRawData + offset;
}

std::optional<std::string> PeFile::StringAt(uint32_t rva) const {
  const IMAGE_SECTION_HEADER* section = SectionOf(rva);
  if (!section) return std::nullopt;
  const uint32_t file_size =
      std::min(section->SizeOfRawData, section->Misc.VirtualSize);
  const char* begin = reinterpret_cast<const char*>(AtRva(rva, 1));
  // room counts the bytes left in the section's file data from rva. memchr searches only those
  // bytes, so a string with no terminator there yields nullopt.
  const size_t room = file_size - (rva - section->VirtualAddress);
  const char* end = static_cast<const char*>(std::memchr(begin, '\0', room));
  if (!end) return std::nullopt;
  return std::string(begin, end);
}

std::optional<ImportTable> PeFile::Imports() const {
  ImportTable table;
  const IMAGE_DATA_DIRECTORY& directory =
      Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  // An image with no import directory gets an empty table, not an error.
  if (directory.VirtualAddress == 0) return table;
  // Descriptors are read until one whose Name and FirstThunk are both zero.
  for (uint32_t at = directory.VirtualAddress;;
       at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    auto descriptor = Read<IMAGE_IMPORT_DESCRIPTOR>(at);
    if (!descriptor) return std::nullopt;
    if (descriptor->Name == 0 && descriptor->FirstThunk == 0) break;
    auto dll = StringAt(descriptor->Name);
    if (!dll) return std::nullopt;
    // Passing unsigned char to tolower keeps bytes of 128 and above out of the negative range.
    std::transform(dll->begin(), dll->end(), dll->begin(),
                   [](unsigned char c) { return std::tolower(c); });
    std::vector<std::string>& functions = table[*dll];
    // The lookup table keeps the names; the address table may be bound.
    uint32_t thunk = descriptor->OriginalFirstThunk
                         ? descriptor->OriginalFirstThunk
                         : descriptor->FirstThunk;
    for (;; thunk += sizeof(uint64_t)) {
      auto entry = Read<uint64_t>(thunk);
      if (!entry) return std::nullopt;
      if (*entry == 0) break;
      // An import by ordinal keeps its ordinal in the low 16 bits; for example, 0x8000000000000005
      // becomes "#5".
      if (*entry & IMAGE_ORDINAL_FLAG64) {
        functions.push_back("#" + std::to_string(*entry & 0xFFFF));
        continue;
      }
      // IMAGE_IMPORT_BY_NAME: a two-byte hint, then the name.
      auto name = StringAt(static_cast<uint32_t>(*entry) + 2);
      if (!name) return std::nullopt;
      functions.push_back(*name);
    }
  }
  return table;
}

// function_count is set to zero before the first return, so it reads 0 for an image without
// exports.
std::optional<std::vector<Export>> PeFile::Exports(
    uint32_t* function_count) const {
  std::vector<Export> exports;
  *function_count = 0;
  const IMAGE_DATA_DIRECTORY& directory =
      Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
  if (directory.VirtualAddress == 0) return exports;
  auto table = Read<IMAGE_EXPORT_DIRECTORY>(directory.VirtualAddress);
  if (!table) return std::nullopt;
  *function_count = table->NumberOfFunctions;
  // Names pair by position with 16-bit indexes into the address table. Exports without a name
  // appear only in function_count.
  for (uint32_t i = 0; i < table->NumberOfNames; ++i) {
    auto name_rva = Read<uint32_t>(table->AddressOfNames + 4 * i);
    auto index = Read<uint16_t>(table->AddressOfNameOrdinals + 2 * i);
    // The index is checked against NumberOfFunctions before the address table is read at that
    // position.
    if (!name_rva || !index || *index >= table->NumberOfFunctions) {
      return std::nullopt;
    }
    auto name = StringAt(*name_rva);
    auto rva = Read<uint32_t>(table->AddressOfFunctions + 4 * *index);
    if (!name || !rva) return std::nullopt;
    exports.push_back({*name, *rva});
  }
  return exports;
}
