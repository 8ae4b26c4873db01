/*
 * Tests the firing order table with the angle offsets taken from it, and the rounding of an
 * encoder resolution to a minimum resolution. Offsets grow with a cylinder's position in its row,
 * over a cycle of 720 degrees for four strokes and 360 for two.
 */
#include "daq/setup_rules.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(FiringOrder, OffsetsFollowThePositionInTheRow) {
  // Row 4 is 1-3-4-2: 180 degrees apart on a four-stroke engine.
  EXPECT_EQ(firing_order_offset(4, 1, 4), 0.0f);
  EXPECT_EQ(firing_order_offset(4, 3, 4), 180.0f);
  EXPECT_EQ(firing_order_offset(4, 4, 4), 360.0f);
  EXPECT_EQ(firing_order_offset(4, 2, 4), 540.0f);
  // Row 10 is 1-5-3-6-2-4; two strokes: 60 degrees apart, cylinder 6 at position 3.
  EXPECT_EQ(firing_order_offset(10, 6, 2), 180.0f);
}

TEST(FiringOrder, ArgumentsOutsideTheTableGiveZero) {
  struct Case {
    int32_t row;
    uint32_t cylinder, strokes;
  };
  // In turn: a row past the end, a negative row, cylinder 0, cylinder 17, a stroke count of 3, and
  // a cylinder that the four-cylinder row lacks.
  for (const Case& c : {Case{50, 1, 4}, Case{-1, 2, 4}, Case{4, 0, 4}, Case{4, 17, 4}, Case{4, 2, 3}, Case{4, 5, 4}})
    EXPECT_EQ(firing_order_offset(c.row, c.cylinder, c.strokes), 0.0f) << c.row << " " << c.cylinder;
}

TEST(FiringOrder, StepsAreAddedInSinglePrecision) {
  // Row 45 is 1-3-5-7-2-4-6: cylinder 6 fires last, six steps of 720/7 after cylinder 1.
  const float step = 720.0f / 7.0f;
  float expected = 0.0f;
  // Added step by step, because 6 * step may round differently and the comparison is exact.
  for (int i = 0; i < 6; ++i) expected += step;
  EXPECT_EQ(firing_order_offset(45, 6, 4), expected);
  // Row 48 is 1-12-4-9-2-11-6-7-3-10-5-8: cylinder 6 fires seventh, half a cycle after 1.
  EXPECT_EQ(firing_order_offset(48, 1, 4), 0.0f);
  EXPECT_EQ(firing_order_offset(48, 6, 4), 360.0f);
  EXPECT_EQ(firing_order_offset(48, 6, 2), 180.0f);
}

TEST(FiringOrder, EveryRowNamesEachOfItsCylindersOnce) {
  for (int32_t row = 0; row < static_cast<int32_t>(kFiringOrders); ++row) {
    const FiringOrder& order = FiringOrderTable[row];
    ASSERT_GE(order.cylinders, 1u);
    ASSERT_LE(order.cylinders, kFiringOrderSlots);
    // As many distinct numbers as cylinders, with 1 the smallest and the count the largest, leave
    // no room for a gap or a repeat.
    std::set<uint32_t> named(order.order, order.order + order.cylinders);
    EXPECT_EQ(named.size(), order.cylinders) << row;
    EXPECT_EQ(*named.begin(), 1u) << row;
    EXPECT_EQ(*named.rbegin(), order.cylinders) << row;
    for (uint32_t slot = order.cylinders; slot < kFiringOrderSlots; ++slot) EXPECT_EQ(order.order[slot], 0u) << row;
  }
  // The rows the hardware templates use for 1, 2, 3, 4, 5, 6, 8, 10, 12 and 16 cylinders.
  const uint32_t rows[] = {0, 1, 2, 4, 9, 10, 19, 31, 34, 38};
  const uint32_t cylinders[] = {1, 2, 3, 4, 5, 6, 8, 10, 12, 16};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(FiringOrderTable[rows[i]].cylinders, cylinders[i]);
}

TEST(MinimumResolution, RoundsToTheLiveFilesGrid) {
  struct Case {
    uint32_t encoder, expected;
  };
  // Zero gives 7200; any other result is a multiple of the encoder value. For 960 it is 14400, the
  // least common multiple with 7200, while 1000 is doubled twice to 4000.
  for (const Case& c : {Case{1800, 7200}, Case{3600, 7200}, Case{7200, 7200}, Case{960, 14400}, Case{4800, 14400},
                        Case{1000, 4000}, Case{3000, 6000}, Case{5000, 5000}, Case{10000, 10000}, Case{0, 7200},
                        Case{1, 7200}, Case{16, 7200}, Case{360, 7200}, Case{720, 7200}, Case{14400, 14400},
                        Case{76, 4864}, Case{9600, 9600}, Case{20000, 20000}, Case{28800, 28800}})
    EXPECT_EQ(round_min_resolution(c.encoder), c.expected) << c.encoder;
}

}  // namespace
