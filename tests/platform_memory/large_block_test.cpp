#include "platform/memory/large_block.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// Pages of [p, p + bytes) the process holds in memory.
size_t ResidentPages(void* p, size_t bytes) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = reinterpret_cast<uintptr_t>(p) / page * page;
  const size_t count = (reinterpret_cast<uintptr_t>(p) + bytes - first + page - 1) / page;
  std::vector<unsigned char> in(count);
  if (mincore(reinterpret_cast<void*>(first), count * page, in.data()) != 0) return SIZE_MAX;
  size_t resident = 0;
  for (unsigned char c : in) resident += c & 1;
  return resident;
}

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

}  // namespace
}  // namespace kordal::memory
