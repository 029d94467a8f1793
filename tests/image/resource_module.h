// nyvel.exe loaded as a resource module: its resources, read through the
// system's resource functions, without running or linking anything of it.
#ifndef NYVEL_TESTS_IMAGE_RESOURCE_MODULE_H_
#define NYVEL_TESTS_IMAGE_RESOURCE_MODULE_H_

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// US English: the language of every resource of the executable.
constexpr WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

class ResourceModule {
 public:
  explicit ResourceModule(const std::wstring& path);
  ~ResourceModule();
  ResourceModule(const ResourceModule&) = delete;
  ResourceModule& operator=(const ResourceModule&) = delete;

  HMODULE get() const { return module_; }
  // The bytes of one resource; nullopt when it is not there.
  std::optional<std::vector<uint8_t>> Bytes(const wchar_t* type,
                                            const wchar_t* name,
                                            WORD language) const;

 private:
  HMODULE module_;
};

// Little-endian fields of resource data.
inline uint16_t U16(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
}
inline uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
  return U16(bytes, at) | static_cast<uint32_t>(U16(bytes, at + 2)) << 16;
}

#endif  // NYVEL_TESTS_IMAGE_RESOURCE_MODULE_H_
