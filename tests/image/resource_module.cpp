/*
 * Loads a file as a data and image-resource module rather than as code, and copies single
 * resources out of it with the system's resource functions. The handle lives as long as the object
 * and is freed by its destructor.
 */
#include "tests/image/resource_module.h"

ResourceModule::ResourceModule(const std::wstring& path)
    : module_(LoadLibraryExW(
          path.c_str(), nullptr,
          LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}

ResourceModule::~ResourceModule() {
  if (module_) FreeLibrary(module_);
}

std::optional<std::vector<uint8_t>> ResourceModule::Bytes(const wchar_t* type,
                                                          const wchar_t* name,
                                                          WORD language) const {
  HRSRC info = FindResourceExW(module_, type, name, language);
  if (!info) return std::nullopt;
  HGLOBAL loaded = LoadResource(module_, info);
  const auto* data = static_cast<const uint8_t*>(LockResource(loaded));
  if (!data) return std::nullopt;
  // The bytes are copied, so the result stays valid after the module is freed.
  return std::vector<uint8_t>(data, data + SizeofResource(module_, info));
}
