#include "platform/memory/large_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

}  // namespace
}  // namespace kordal::memory
