// The module's time stamp and checksum as a crash dump and Windows read them: the stamp comes
// from the image's own bytes (cmake/windows/stamp_image.py), so two builds of different bytes
// carry different stamps while one build's bytes stay reproducible.
#include <windows.h>

#include <imagehlp.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

namespace {

uint32_t U32(const std::vector<unsigned char>& bytes, size_t at) {
  return uint32_t(bytes.at(at)) | (uint32_t(bytes.at(at + 1)) << 8) |
         (uint32_t(bytes.at(at + 2)) << 16) | (uint32_t(bytes.at(at + 3)) << 24);
}

void Zero32(std::vector<unsigned char>* bytes, size_t at) {
  for (size_t i = 0; i < 4; ++i) bytes->at(at + i) = 0;
}

// CRC-32 (IEEE 802.3, reflected, as zlib computes it), bit by bit.
uint32_t Crc32(const std::vector<unsigned char>& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

struct Image {
  std::vector<unsigned char> bytes;
  size_t stamp_at = 0;     // COFF header TimeDateStamp
  size_t checksum_at = 0;  // optional header CheckSum
  uint32_t debug_directory_size = 0;
};

Image ReadModule() {
  Image image;
  std::ifstream file(WF_MODULE_FILE, std::ios::binary);
  image.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  const size_t pe = U32(image.bytes, 0x3C);
  image.stamp_at = pe + 8;
  image.checksum_at = pe + 24 + 64;
  image.debug_directory_size = U32(image.bytes, pe + 24 + 96 + 6 * 8 + 4);  // PE32
  return image;
}

TEST(ImageStamp, TheStampIsTheCrcOfTheImageWithoutStampAndChecksum) {
  Image image = ReadModule();
  ASSERT_GT(image.bytes.size(), 4096u) << WF_MODULE_FILE;
  // A debug directory carries stamps of its own, which this check would have to zero as well.
  ASSERT_EQ(image.debug_directory_size, 0u);
  const uint32_t stamp = U32(image.bytes, image.stamp_at);
  EXPECT_NE(stamp, 0u) << "no time stamp: dumps of two builds of one size look alike";
  Zero32(&image.bytes, image.stamp_at);
  Zero32(&image.bytes, image.checksum_at);
  EXPECT_EQ(stamp, Crc32(image.bytes));
}

TEST(ImageStamp, TheChecksumIsTheOneWindowsComputes) {
  DWORD inHeader = 0;
  DWORD computed = 0;
  ASSERT_EQ(MapFileAndCheckSumA(WF_MODULE_FILE, &inHeader, &computed),
            static_cast<DWORD>(CHECKSUM_SUCCESS));
  EXPECT_NE(inHeader, 0u);
  EXPECT_EQ(inHeader, computed);
}

}  // namespace
