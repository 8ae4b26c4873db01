#include "platform/memory/large_block.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/resident_pages.h"

namespace kordal::memory {
namespace {

// Every byte asked for is usable and the block goes back with std::free; large blocks start on a
// huge-page boundary so that the advice covers all of them.
TEST(LargeBlock, GivesUsableBlocksThatFreeReleases) {
  const std::size_t sizes[] = {0, 1, 4096, kHugePageSize - 1, kHugePageSize, 3 * kHugePageSize + 3};
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    auto* block = static_cast<unsigned char*>(AllocateLargeBlock(size));
    ASSERT_NE(block, nullptr);
    if (size > 0) {
      std::memset(block, 0xA5, size);
      EXPECT_EQ(block[0], 0xA5);
      EXPECT_EQ(block[size - 1], 0xA5);
    }
    if (size >= kHugePageSize) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePageSize, 0u);
    }
    std::free(block);
  }
}

TEST(LargeBlock, ImpossibleSizeGivesNull) {
  EXPECT_EQ(AllocateLargeBlock(SIZE_MAX - 5), nullptr);
  EXPECT_EQ(AllocateLargeBlock(SIZE_MAX / 2), nullptr);
}

using kordal::testing::ResidentPages;

// Every byte reads 0 afterwards, the bytes around the array are untouched, and a large
// array's inner pages are no longer held until written again.
TEST(LargeBlock, ZeroArrayClearsAndGivesLargeArraysPagesBack) {
  const std::size_t sizes[] = {1, 4095, kHugePageSize - 1, kHugePageSize + 5, 5 * kHugePageSize + 123};
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    auto* block = static_cast<unsigned char*>(std::malloc(size + 2));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, size + 2);
    ZeroArray(block + 1, size);
    EXPECT_EQ(block[0], 0x5A);
    EXPECT_EQ(block[size + 1], 0x5A);
    size_t non_zero = 0;
    for (size_t i = 1; i <= size; ++i) non_zero += block[i] != 0;
    EXPECT_EQ(non_zero, 0u);
    std::free(block);
  }
  const size_t bytes = 8 * kHugePageSize;
  auto* ring = static_cast<unsigned char*>(std::malloc(bytes));
  ASSERT_NE(ring, nullptr);
  std::memset(ring, 1, bytes);
  ZeroArray(ring, bytes);
  EXPECT_LE(ResidentPages(ring, bytes), 2u);  // the partial pages at either end
  ring[bytes / 2] = 7;
  EXPECT_EQ(ring[bytes / 2], 7);
  EXPECT_EQ(ring[bytes / 2 + 1], 0);
  std::free(ring);
  ZeroArray(nullptr, 10);  // nothing to do
}

// A large block the allocator serves from memory freed before reads as zeros and holds none of
// its inner pages until written; a small one is zeroed as calloc does.
TEST(LargeBlock, ZeroedBlockFromReusedMemoryIsNotWritten) {
  // Large blocks from the allocator's own heap, kept there when freed: the next one of the
  // same size reuses the pages just written.
  ASSERT_EQ(mallopt(M_MMAP_THRESHOLD, 64 << 20), 1);
  ASSERT_EQ(mallopt(M_TRIM_THRESHOLD, 256 << 20), 1);
  const size_t bytes = 4 * kHugePageSize;
  for (int round = 0; round < 2; ++round) {
    auto* used = static_cast<unsigned char*>(std::malloc(bytes));
    ASSERT_NE(used, nullptr);
    std::memset(used, 0x77, bytes);
    std::free(used);
    auto* block = static_cast<unsigned char*>(AllocateZeroedBlock(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_LE(ResidentPages(block, bytes), 2u) << round;
    size_t non_zero = 0;
    for (size_t i = 0; i < bytes; ++i) non_zero += block[i] != 0;
    EXPECT_EQ(non_zero, 0u);
    std::free(block);
  }
  auto* small = static_cast<unsigned char*>(AllocateZeroedBlock(100));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(std::count(small, small + 100, 0), 100);
  std::free(small);
  EXPECT_NE(AllocateZeroedBlock(0), nullptr);
}

// Once large blocks are kept mapped, a zeroed block of the size just freed starts untouched
// even through calloc, run after run.
TEST(LargeBlock, KeptMappedBlocksStartUntouched) {
  ASSERT_TRUE(KeepLargeBlocksMapped());
  const size_t bytes = 3 * kHugePageSize;
  for (int round = 0; round < 3; ++round) {
    auto* used = static_cast<unsigned char*>(std::malloc(bytes));
    ASSERT_NE(used, nullptr);
    std::memset(used, 0x33, bytes);
    std::free(used);
    auto* block = static_cast<unsigned char*>(std::calloc(bytes, 1));
    ASSERT_NE(block, nullptr);
    EXPECT_LE(ResidentPages(block, bytes), 2u) << round;
    std::free(block);
  }
  ReturnFreeMemory();
}

}  // namespace
}  // namespace kordal::memory
