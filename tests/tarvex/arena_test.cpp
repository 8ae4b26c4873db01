// The memory the group caches live in: alignment, taking back the last allocation, reuse
// after a reset, and that mappings a round did not use go back to the system.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/arena.h"

namespace {

using tarvex::platform::Arena;

constexpr uint64_t kMiB = 1u << 20;

TEST(TarvexArena, AllocationsAreAlignedSeparateAndWritable) {
  Arena arena;
  uint8_t* previous = nullptr;
  for (uint64_t bytes : {uint64_t{1}, uint64_t{63}, uint64_t{64}, uint64_t{1000}, 5 * kMiB, 40 * kMiB}) {
    uint8_t* at = arena.Allocate(bytes);
    ASSERT_NE(at, nullptr) << bytes;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % 64, 0u) << bytes;
    std::memset(at, 0xA5, bytes);
    if (previous) {
      EXPECT_NE(at, previous);
    }
    previous = at;
  }
  EXPECT_EQ(arena.Allocate(UINT64_MAX), nullptr);
  EXPECT_EQ(arena.Allocate(UINT64_MAX - 100), nullptr);
}

TEST(TarvexArena, ReleaseTakesBackOnlyTheLastAllocation) {
  Arena arena;
  uint8_t* first = arena.Allocate(100);
  uint8_t* second = arena.Allocate(100);
  arena.Release(first, 100);  // not the last: stays
  EXPECT_NE(arena.Allocate(100), first);
  uint8_t* third = arena.Allocate(200);
  arena.Release(third, 200);
  EXPECT_EQ(arena.Allocate(200), third);
  EXPECT_NE(second, third);
}

TEST(TarvexArena, ResetReusesTheMappingsARoundUsedAndUnmapsTheRest) {
  Arena arena;
  uint8_t* small = arena.Allocate(1000);
  uint8_t* large = arena.Allocate(40 * kMiB);  // does not fit the first mapping's rest
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  std::memset(small, 1, 1000);
  std::memset(large, 2, 40 * kMiB);
  const uint64_t both = arena.MappedBytes();
  EXPECT_GE(both, 72 * kMiB);

  arena.Reset();
  EXPECT_EQ(arena.MappedBytes(), both);
  EXPECT_EQ(arena.Allocate(1000), small);  // front to back again
  // A round of small allocations only: the large mapping goes at the next reset.
  arena.Reset();
  EXPECT_LT(arena.MappedBytes(), both);
  EXPECT_GE(arena.MappedBytes(), 1000u);
  uint8_t* again = arena.Allocate(1000);
  ASSERT_NE(again, nullptr);
  std::memset(again, 3, 1000);
  EXPECT_EQ(again[999], 3);

  arena.Clear();
  EXPECT_EQ(arena.MappedBytes(), 0u);
  uint8_t* fresh = arena.Allocate(10);
  ASSERT_NE(fresh, nullptr);
  fresh[9] = 7;
  EXPECT_EQ(fresh[9], 7);
}

}  // namespace
