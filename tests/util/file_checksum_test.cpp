#include "util/file_checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include "tests/support/build_paths.h"

namespace {

using kordal::checksum::adler32;

// The definition of RFC 1950, one byte at a time.
uint32_t Reference(const std::vector<uint8_t>& bytes) {
  uint32_t a = 1, b = 0;
  for (uint8_t byte : bytes) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

// Python's zlib.adler32 of the bytes, written to a scratch file first.
uint32_t Python(const std::vector<uint8_t>& bytes) {
  const std::string path = std::string(KORDAL_BINARY_DIR) + "/adler32_test.bin";
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  const std::string command =
      "/usr/bin/python3 -c 'import sys,zlib; print(zlib.adler32(open(sys.argv[1],\"rb\").read()))' " + path;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return 0;
  unsigned long value = 0;
  if (std::fscanf(pipe, "%lu", &value) != 1) value = 0;
  pclose(pipe);
  std::remove(path.c_str());
  return static_cast<uint32_t>(value);
}

TEST(Adler32, NoBytesGiveOne) {
  EXPECT_EQ(adler32(nullptr, 0), 1u);
  const uint8_t byte = 7;
  EXPECT_EQ(adler32(&byte, 0), 1u);
  EXPECT_EQ(adler32(nullptr, 5), 1u);
}

TEST(Adler32, KnownTextHasItsPublishedChecksum) {
  const std::string text = "Wikipedia";
  EXPECT_EQ(adler32(text.data(), text.size()), 0x11E60398u);
}

TEST(Adler32, RandomBuffersMatchTheDefinitionAndPythonsZlib) {
  std::mt19937 random(20240917);
  // Lengths around the points where the sums must be reduced (5552 bytes) and a long run
  // of 0xFF bytes, the worst case for the reduction.
  for (std::size_t length : {1u, 2u, 255u, 5551u, 5552u, 5553u, 65536u, 1000003u}) {
    std::vector<uint8_t> bytes(length);
    for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
    EXPECT_EQ(adler32(bytes.data(), bytes.size()), Reference(bytes)) << length;
  }
  const std::vector<uint8_t> ones(200000, 0xFF);
  EXPECT_EQ(adler32(ones.data(), ones.size()), Reference(ones));

  std::vector<uint8_t> bytes(70001);
  for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
  EXPECT_EQ(adler32(bytes.data(), bytes.size()), Python(bytes));
}

TEST(Adler32, TheTwoFileKindsHaveDifferentMasks) {
  EXPECT_NE(kordal::checksum::kDAQFileMask, kordal::checksum::kProjectFileMask);
}

}  // namespace
