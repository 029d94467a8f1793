// The PE headers of nyvel.exe: what the loader makes of the process.
#include <gtest/gtest.h>

#include "tests/image/pe_file.h"

namespace {

// Each test loads the executable afresh; a load error is a fatal failure in SetUp, so gtest skips
// the test body and never reads a half-loaded pe_.
class ImageHeader : public ::testing::Test {
 protected:
  void SetUp() override {
    auto error = pe_.Load(NyvelExePath());
    ASSERT_FALSE(error) << *error;
  }
  PeFile pe_;
};

TEST_F(ImageHeader, IsA64BitLargeAddressAwareExecutable) {
  const IMAGE_FILE_HEADER& file = pe_.nt().FileHeader;
  EXPECT_EQ(file.Machine, IMAGE_FILE_MACHINE_AMD64);
  EXPECT_TRUE(file.Characteristics & IMAGE_FILE_EXECUTABLE_IMAGE);
  EXPECT_TRUE(file.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE);
  EXPECT_FALSE(file.Characteristics & IMAGE_FILE_DLL);
  // Stripped relocations would pin the image to its preferred base.
  EXPECT_FALSE(file.Characteristics & IMAGE_FILE_RELOCS_STRIPPED);
}

TEST_F(ImageHeader, OptionalHeaderFields) {
  const IMAGE_OPTIONAL_HEADER64& header = pe_.nt().OptionalHeader;
  // The fields are table-driven and checked with EXPECT, so a single run reports every mismatch,
  // each with its field name and hex value.
  const struct {
    const char* field;
    uint64_t actual;
    uint64_t expected;
  } kFields[] = {
      {"Subsystem", header.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI},
      {"MajorSubsystemVersion", header.MajorSubsystemVersion, 6},
      {"MinorSubsystemVersion", header.MinorSubsystemVersion, 0},
      {"MajorOperatingSystemVersion", header.MajorOperatingSystemVersion, 6},
      {"MinorOperatingSystemVersion", header.MinorOperatingSystemVersion, 0},
      {"DllCharacteristics", header.DllCharacteristics,
       IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA |
           IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE |
           IMAGE_DLLCHARACTERISTICS_NX_COMPAT |
           IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE},
      {"SizeOfStackReserve", header.SizeOfStackReserve, 1 << 20},
      {"SizeOfStackCommit", header.SizeOfStackCommit, 4 << 10},
      {"SizeOfHeapReserve", header.SizeOfHeapReserve, 1 << 20},
      {"SizeOfHeapCommit", header.SizeOfHeapCommit, 4 << 10},
  };
  for (const auto& field : kFields) {
    EXPECT_EQ(field.actual, field.expected)
        << field.field << std::hex << " = 0x" << field.actual;
  }
}

// Dynamic base is only worth something when the loader can relocate the
// image: the relocation directory must be there and hold blocks.
TEST_F(ImageHeader, CarriesBaseRelocations) {
  const IMAGE_DATA_DIRECTORY& relocations =
      pe_.Directory(IMAGE_DIRECTORY_ENTRY_BASERELOC);
  // This guard makes sure the directory can hold at least one block header before that header is
  // read.
  ASSERT_GE(relocations.Size, sizeof(IMAGE_BASE_RELOCATION));
  auto block = pe_.Read<IMAGE_BASE_RELOCATION>(relocations.VirtualAddress);
  // An empty result means the directory's address falls outside the data the file holds.
  ASSERT_TRUE(block) << "the relocation directory is not in the file";
  // A block larger than its header carries at least one entry. The next check keeps that first
  // block inside the directory's bounds.
  EXPECT_GT(block->SizeOfBlock, sizeof(IMAGE_BASE_RELOCATION));
  EXPECT_LE(block->SizeOfBlock, relocations.Size);
}

}  // namespace
