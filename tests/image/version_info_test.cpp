// The version information of nyvel.exe: through the system's version API,
// and, for what that API cannot tell (which keys exist and in which order),
// by walking the raw VS_VERSIONINFO block.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/image/pe_file.h"
#include "tests/image/resource_module.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAre;

// The one string table's entries, in their order in the block.
const std::pair<std::wstring, std::wstring> kStrings[] = {
    {L"CompanyName", L"Nyvel"},
    {L"FileDescription", L"Nyvel"},
    {L"FileVersion", L"1.0.12+42"},
    {L"InternalName", L"nyvel"},
    {L"LegalCopyright", L"Copyright (C) 2026 Nyvel. All rights reserved."},
    {L"OriginalFilename", L"nyvel.exe"},
    {L"ProductName", L"Nyvel"},
    {L"ProductVersion", L"1.0.12+42"},
};

// One node of a version block: a key, a value and child nodes.
struct VersionNode {
  std::wstring key;
  uint16_t type = 0;  // 1: the value is text, 0: binary.
  std::vector<uint8_t> value;
  std::vector<VersionNode> children;

  // The text value up to its terminator.
  std::wstring Text() const {
    std::wstring text;
    for (size_t i = 0; i + 1 < value.size(); i += 2) {
      const wchar_t c = static_cast<wchar_t>(U16(value, i));
      if (c == L'\0') break;
      text += c;
    }
    return text;
  }
  std::vector<std::wstring> ChildKeys() const {
    std::vector<std::wstring> keys;
    for (const auto& child : children) keys.push_back(child.key);
    return keys;
  }
  const VersionNode* Child(const std::wstring& key) const {
    for (const auto& child : children) {
      if (child.key == key) return &child;
    }
    return nullptr;
  }
};

size_t Align4(size_t at) { return (at + 3) & ~size_t{3}; }

// Parses the node at |at|, which must end by |end|. Every node is laid out
// as wLength, wValueLength, wType, the key with its terminator, padding to
// 32 bits, the value, padding, then children up to wLength.
std::optional<std::string> ParseNode(const std::vector<uint8_t>& block,
                                     size_t at, size_t end, VersionNode* node) {
  if (at % 4 != 0) return "node not on a 32-bit boundary";
  if (at + 6 > end) return "node header runs past its parent";
  const size_t node_end = at + U16(block, at);
  const size_t value_length = U16(block, at + 2);
  node->type = U16(block, at + 4);
  if (node_end > end || node_end < at + 6) return "bad wLength";
  if (node->type > 1) return "bad wType";
  size_t p = at + 6;
  for (;; p += 2) {
    if (p + 2 > node_end) return "key without terminator";
    const wchar_t c = static_cast<wchar_t>(U16(block, p));
    if (c == L'\0') break;
    node->key += c;
  }
  p = Align4(p + 2);
  // Text values count in 16-bit units, binary ones in bytes.
  const size_t value_bytes = node->type == 1 ? 2 * value_length : value_length;
  if (value_bytes > 0) {
    if (p + value_bytes > node_end) return "value runs past its node";
    node->value.assign(block.begin() + p, block.begin() + p + value_bytes);
    p = Align4(p + value_bytes);
  }
  while (p < node_end) {
    VersionNode child;
    if (auto error = ParseNode(block, p, node_end, &child)) {
      return "in " + std::string(node->key.begin(), node->key.end()) + ": " +
             *error;
    }
    p = Align4(p + U16(block, p));
    node->children.push_back(std::move(child));
  }
  return std::nullopt;
}

class ImageVersionInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD unused;
    const DWORD size = GetFileVersionInfoSizeW(path_.c_str(), &unused);
    ASSERT_GT(size, 0u) << "no version information: " << GetLastError();
    info_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, size, info_.data()));
  }

  // The value under |sub_block|, through VerQueryValueW.
  std::pair<const void*, UINT> Query(const std::wstring& sub_block) {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info_.data(), sub_block.c_str(), &value, &length)) {
      return {nullptr, 0};
    }
    return {value, length};
  }

  const std::wstring path_ = NyvelExePath();
  std::vector<uint8_t> info_;
};

TEST_F(ImageVersionInfo, FixedPart) {
  auto [value, length] = Query(L"\\");
  ASSERT_TRUE(value);
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto& fixed = *static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
  // 1.0.12.42: the build number of 1.0.12+42 is the fourth component.
  EXPECT_EQ(fixed.dwFileVersionMS, MAKELONG(0, 1));
  EXPECT_EQ(fixed.dwFileVersionLS, MAKELONG(42, 12));
  EXPECT_EQ(fixed.dwProductVersionMS, MAKELONG(0, 1));
  EXPECT_EQ(fixed.dwProductVersionLS, MAKELONG(42, 12));
  EXPECT_EQ(fixed.dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(fixed.dwFileFlags, 0u);
  EXPECT_EQ(fixed.dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
  EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed.dwFileSubtype, 0u);
  EXPECT_EQ(fixed.dwFileDateMS, 0u);
  EXPECT_EQ(fixed.dwFileDateLS, 0u);
}

TEST_F(ImageVersionInfo, SystemFindsEveryStringAndTheTranslation) {
  for (const auto& [key, expected] : kStrings) {
    auto [value, length] = Query(L"\\StringFileInfo\\040904e4\\" + key);
    ASSERT_TRUE(value) << std::string(key.begin(), key.end());
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), expected)
        << std::string(key.begin(), key.end());
  }
  auto [value, length] = Query(L"\\VarFileInfo\\Translation");
  ASSERT_TRUE(value);
  ASSERT_EQ(length, 4u) << "one language and code page pair";
  const auto* translation = static_cast<const WORD*>(value);
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 1252);
}

TEST_F(ImageVersionInfo, BlockHoldsExactlyOneTableWithTheKeysInOrder) {
  ResourceModule exe(path_);
  auto block =
      exe.Bytes(RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO), kEnglishUs);
  ASSERT_TRUE(block);
  VersionNode root;
  auto error = ParseNode(*block, 0, block->size(), &root);
  ASSERT_FALSE(error) << *error;

  EXPECT_EQ(root.key, L"VS_VERSION_INFO");
  EXPECT_EQ(root.value.size(), sizeof(VS_FIXEDFILEINFO));
  EXPECT_THAT(root.ChildKeys(),
              UnorderedElementsAre(L"StringFileInfo", L"VarFileInfo"));

  const VersionNode* strings = root.Child(L"StringFileInfo");
  ASSERT_TRUE(strings);
  ASSERT_THAT(strings->ChildKeys(), ElementsAre(L"040904e4"));
  std::vector<std::pair<std::wstring, std::wstring>> entries;
  for (const auto& entry : strings->children[0].children) {
    EXPECT_EQ(entry.type, 1) << "a string's value is text";
    EXPECT_TRUE(entry.children.empty());
    entries.emplace_back(entry.key, entry.Text());
  }
  EXPECT_THAT(entries, ElementsAreArray(kStrings));

  const VersionNode* vars = root.Child(L"VarFileInfo");
  ASSERT_TRUE(vars);
  ASSERT_THAT(vars->ChildKeys(), ElementsAre(L"Translation"));
  // 0x0409, 1252 as two little-endian WORDs.
  EXPECT_THAT(vars->children[0].value, ElementsAre(0x09, 0x04, 0xE4, 0x04));
}

}  // namespace
