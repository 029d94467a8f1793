// The resources of nyvel.exe as the system's resource functions see them,
// and the application icon.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "tests/image/pe_file.h"
#include "tests/image/resource_module.h"

namespace {

using ::testing::Contains;

// kIconGroup is also the identifier LoadImageW is given. kIconImage is the RT_ICON name the group
// entry must point to. kIconBytes must equal both the entry's byte count and the RT_ICON
// resource's size.
constexpr int kIconGroup = 101;
constexpr int kIconImage = 1;
constexpr uint32_t kIconBytes = 2843;

// A type or name as "#<n>" for a numeric identifier, else the name itself.
std::string Identifier(const wchar_t* id) {
  // Values up to 0xFFFF are numeric identifiers; for example, RT_MANIFEST becomes "#24". A string
  // name is narrowed by truncating each character.
  if (IS_INTRESOURCE(id)) {
    return "#" + std::to_string(reinterpret_cast<uintptr_t>(id));
  }
  return std::string(id, id + wcslen(id));
}

// Every resource of |module| as "type name language".
std::set<std::string> EveryResource(HMODULE module) {
  std::set<std::string> found;
  // Three nested enumerations run: types, then the names of each type, then the languages of each
  // name. The set's address travels through each LONG_PTR parameter. The lambdas capture nothing,
  // so they convert to the callback pointers, and returning TRUE keeps each enumeration going.
  EnumResourceTypesW(
      module,
      [](HMODULE module, LPWSTR type, LONG_PTR found) -> BOOL {
        EnumResourceNamesW(
            module, type,
            [](HMODULE module, LPCWSTR type, LPWSTR name,
               LONG_PTR found) -> BOOL {
              EnumResourceLanguagesW(
                  module, type, name,
                  [](HMODULE, LPCWSTR type, LPCWSTR name, WORD language,
                     LONG_PTR found) -> BOOL {
                    // The manifest, for example, yields "#24 #1 1033".
                    reinterpret_cast<std::set<std::string>*>(found)->insert(
                        Identifier(type) + " " + Identifier(name) + " " +
                        std::to_string(language));
                    return TRUE;
                  },
                  found);
              return TRUE;
            },
            found);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&found));
  return found;
}

class ImageResources : public ::testing::Test {
 protected:
  // The module is created for each test. get() is null when loading fails, which the first test
  // asserts.
  ResourceModule exe_{NyvelExePath()};
};

TEST_F(ImageResources, AreExactlyIconVersionAndManifestInUsEnglish) {
  ASSERT_TRUE(exe_.get()) << "LoadLibraryExW failed: " << GetLastError();
  EXPECT_THAT(
      EveryResource(exe_.get()),
      ::testing::UnorderedElementsAre("#3 #1 1033",     // RT_ICON 1
                                      "#14 #101 1033",  // RT_GROUP_ICON 101
                                      "#16 #1 1033",    // RT_VERSION 1
                                      "#24 #1 1033"));  // RT_MANIFEST 1
}

TEST_F(ImageResources, IconGroupHoldsOne48PixelImage) {
  auto group =
      exe_.Bytes(RT_GROUP_ICON, MAKEINTRESOURCEW(kIconGroup), kEnglishUs);
  ASSERT_TRUE(group);
  // GRPICONDIR (reserved, type 1 = icon, count) and one 14-byte entry.
  ASSERT_EQ(group->size(), 6u + 14u);
  EXPECT_EQ(U16(*group, 0), 0);
  EXPECT_EQ(U16(*group, 2), 1);
  ASSERT_EQ(U16(*group, 4), 1);
  const std::vector<uint8_t> entry(group->begin() + 6, group->end());
  EXPECT_EQ(entry[0], 48) << "width";
  EXPECT_EQ(entry[1], 48) << "height";
  EXPECT_EQ(entry[2], 0) << "colour count";
  EXPECT_EQ(entry[3], 0) << "reserved";
  EXPECT_EQ(U16(entry, 4), 1) << "planes";
  EXPECT_EQ(U16(entry, 6), 32) << "bits per pixel";
  // The same count is checked against the RT_ICON resource's size in the next test.
  EXPECT_EQ(U32(entry, 8), kIconBytes) << "bytes in the image";
  EXPECT_EQ(U16(entry, 12), kIconImage) << "image resource";
}

// The image must be a complete PNG: a chunk that runs short or past the end
// would leave the system with no icon at all.
TEST_F(ImageResources, IconImageIsA48PixelRgbaPng) {
  auto png = exe_.Bytes(RT_ICON, MAKEINTRESOURCEW(kIconImage), kEnglishUs);
  ASSERT_TRUE(png);
  ASSERT_EQ(png->size(), kIconBytes);
  const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_TRUE(
      std::equal(std::begin(kSignature), std::end(kSignature), png->begin()));

  auto big_endian = [&](size_t at) {
    return static_cast<uint32_t>(png->at(at)) << 24 | png->at(at + 1) << 16 |
           png->at(at + 2) << 8 | png->at(at + 3);
  };
  std::vector<std::string> chunks;
  size_t at = 8;
  // Each chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC, so it
  // occupies 12 + length bytes. The walk stops once fewer than 12 bytes remain.
  while (at + 12 <= png->size()) {
    const uint32_t length = big_endian(at);
    chunks.emplace_back(png->begin() + at + 4, png->begin() + at + 8);
    // IHDR must come first with 13 data bytes. Width and height start its data at at+8 and at+12,
    // followed by bit depth and colour type.
    if (chunks.size() == 1) {
      ASSERT_EQ(chunks[0], "IHDR");
      ASSERT_EQ(length, 13u);
      EXPECT_EQ(big_endian(at + 8), 48u) << "width";
      EXPECT_EQ(big_endian(at + 12), 48u) << "height";
      EXPECT_EQ(png->at(at + 16), 8) << "bit depth";
      EXPECT_EQ(png->at(at + 17), 6) << "colour type (RGBA)";
    }
    // A length larger than what remains moves at past the end, which the check after the loop then
    // reports.
    at += 12 + uint64_t{length};
  }
  EXPECT_EQ(at, png->size()) << "the chunks do not end with the data";
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(chunks.back(), "IEND");
  EXPECT_THAT(chunks, Contains("IDAT"));
}

// The window class takes its icon from the executable by this identifier.
TEST_F(ImageResources, IconLoadsAt48Pixels) {
  // With a size of 0 by 0 and no LR_DEFAULTSIZE, the icon loads at the size of its resource image,
  // which is what the checks below expect.
  auto icon =
      static_cast<HICON>(LoadImageW(exe_.get(), MAKEINTRESOURCEW(kIconGroup),
                                    IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
  ASSERT_TRUE(icon) << "LoadImageW failed: " << GetLastError();
  // GetIconInfo creates colour and mask bitmaps that the caller owns, which is why both are
  // deleted at the end.
  ICONINFO info = {};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP colour = {};
  ASSERT_TRUE(info.hbmColor);
  ASSERT_TRUE(GetObjectW(info.hbmColor, sizeof(colour), &colour));
  EXPECT_EQ(colour.bmWidth, 48);
  EXPECT_EQ(colour.bmHeight, 48);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
}

}  // namespace
