// Z-order, cascade, grid of minimised frames and mouse tracking geometry, without a display.
#include <gtest/gtest.h>

#include <limits>

#include "app/mdi/frame_metrics.h"
#include "app/mdi/mdi_layout.h"

namespace kordal::app {
namespace {

TEST(StackOrder, RaiseLowerRemove) {
  StackOrder<int> order;
  for (int i : {1, 2, 3}) order.Add(i);
  EXPECT_EQ(order.BottomFirst(), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(order.Raise(1));
  EXPECT_EQ(order.BottomFirst(), (std::vector<int>{2, 3, 1}));
  EXPECT_TRUE(order.Lower(3));
  EXPECT_EQ(order.BottomFirst(), (std::vector<int>{3, 2, 1}));
  order.Add(2);  // adding one already held raises it
  EXPECT_EQ(order.BottomFirst(), (std::vector<int>{3, 1, 2}));
  EXPECT_FALSE(order.Raise(9));
  EXPECT_FALSE(order.Remove(9));
  EXPECT_TRUE(order.Remove(1));
  EXPECT_EQ(order.BottomFirst(), (std::vector<int>{3, 2}));
}

TEST(StackOrder, TopAndBottomHonourTheFilter) {
  StackOrder<int> order;
  for (int i : {1, 2, 3, 4}) order.Add(i);
  auto odd = [](int i) { return i % 2 == 1; };
  EXPECT_EQ(order.Top(odd), 3);
  EXPECT_EQ(order.Top(odd, 3), 1);
  EXPECT_EQ(order.Bottom([](int i) { return i > 2; }), 3);
  EXPECT_FALSE(order.Top([](int) { return false; }).has_value());
}

TEST(Cascade, StepsAndStartsAgain) {
  const auto rects = CascadeRects(8, 800, 600, 26);
  ASSERT_EQ(rects.size(), 8u);
  // Each 3/4 of the area; (800 - 600) / 26 = 7 and (600 - 450) / 26 = 5 more steps fit.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rects[i], (LayoutRect{26 * i, 26 * i, 600, 450})) << i;
  EXPECT_EQ(rects[6], (LayoutRect{0, 0, 600, 450}));
  EXPECT_EQ(rects[7], (LayoutRect{26, 26, 600, 450}));
  EXPECT_TRUE(CascadeRects(0, 800, 600, 26).empty());
  // A tiny area still gives usable rectangles.
  EXPECT_EQ(CascadeRects(2, 1, 1, 26)[1], (LayoutRect{0, 0, 1, 1}));
}

TEST(IconGrid, FillsRowsFromTheBottomLeft) {
  // 400 wide with 160-wide slots: two per row; the third goes above the first.
  const int ch = 300, w = 160, h = 28;
  int x = 0, y = 0;
  IconSlotPosition(0, 400, ch, w, h, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, ch - h);
  IconSlotPosition(1, 400, ch, w, h, x, y);
  EXPECT_EQ(x, w);
  EXPECT_EQ(y, ch - h);
  IconSlotPosition(2, 400, ch, w, h, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, ch - 2 * h);
  for (int slot = 0; slot < 6; ++slot) {
    IconSlotPosition(slot, 400, ch, w, h, x, y);
    EXPECT_EQ(IconSlotOfPosition(x, y, 400, ch, w, h), slot);
  }
  // Less than a row below the bottom still maps to the bottom row; a full row below to none.
  EXPECT_EQ(IconSlotOfPosition(0, ch - h + 5, 400, ch, w, h), 0);
  EXPECT_EQ(IconSlotOfPosition(0, ch, 400, ch, w, h), -1);
  EXPECT_EQ(IconGridRows(3, 400, w), 2);
  EXPECT_EQ(IconGridRows(0, 400, w), 0);
  EXPECT_EQ(IconGridColumns(100, w), 1);  // narrower than a slot: still one column
}

TEST(IconGrid, PositionsFarAwayNeitherWrapNorOverflow) {
  const int ch = 300, w = 160, h = 28;
  EXPECT_EQ(IconSlotOfPosition(0, std::numeric_limits<int>::min(), 400, ch, w, h), (ch + 2147483648LL - h) / h * 2);
  EXPECT_EQ(IconSlotOfPosition(std::numeric_limits<int>::max(), 0, 400, ch, w, h),
            (ch - h) / h * 2 + std::numeric_limits<int>::max() / w);
  EXPECT_EQ(IconSlotOfPosition(0, std::numeric_limits<int>::max(), 400, ch, w, h), -1);
  const int huge = std::numeric_limits<int>::max();
  EXPECT_EQ(IconSlotOfPosition(0, std::numeric_limits<int>::min(), huge, huge, 1, 1), huge);
}

// n frames leave one of the slots 0..n free, so only slots below n need marking.
TEST(IconGrid, LowestFreeSlotLooksOnlyBelowTheCount) {
  struct Case {
    std::vector<int> occupied;
    int expected;
  };
  const Case cases[] = {
      {{}, 0},
      {{0, 1}, 2},
      {{1}, 0},
      {{0, 2}, 1},
      {{-1, 0}, 1},                               // a frame below the bottom row takes no slot
      {{0, std::numeric_limits<int>::max()}, 1},  // one parked far away takes none that matters
      {{1, 0, 0}, 2},                             // two frames on one slot
  };
  for (const Case& c : cases)
    EXPECT_EQ(LowestFreeIconSlot(c.occupied), c.expected) << ::testing::PrintToString(c.occupied);
}

TEST(DragRect, MovesAndSizesFromTheGrabbedEdge) {
  const LayoutRect start{100, 100, 200, 150};
  const LayoutSize none{}, min{120, 60}, max{300, 200};
  EXPECT_EQ(DragRect(start, HTCAPTION, -30, 20, none, none), (LayoutRect{70, 120, 200, 150}));
  EXPECT_EQ(DragRect(start, HTRIGHT, 40, 99, none, none), (LayoutRect{100, 100, 240, 150}));
  EXPECT_EQ(DragRect(start, HTBOTTOMRIGHT, 500, 500, min, max), (LayoutRect{100, 100, 300, 200}));
  // Sizing from the left or top keeps the right or bottom edge where it was.
  EXPECT_EQ(DragRect(start, HTLEFT, 20, 0, none, none), (LayoutRect{120, 100, 180, 150}));
  EXPECT_EQ(DragRect(start, HTTOPLEFT, 150, 150, min, none), (LayoutRect{180, 190, 120, 60}));
  EXPECT_EQ(DragRect(start, HTTOP, 0, -50, none, max), (LayoutRect{100, 50, 200, 200}));
  // Without a minimum a frame keeps at least one pixel.
  EXPECT_EQ(DragRect(start, HTBOTTOM, 0, -1000, none, none).height, 1);
}

TEST(KeepReachable, TopInsideAndAGripShowing) {
  EXPECT_EQ(KeepReachable({-500, -20, 200, 100}, 800, 600, 32), (LayoutRect{-168, 0, 200, 100}));
  EXPECT_EQ(KeepReachable({900, 700, 200, 100}, 800, 600, 32), (LayoutRect{768, 568, 200, 100}));
  EXPECT_EQ(KeepReachable({10, 10, 200, 100}, 800, 600, 32), (LayoutRect{10, 10, 200, 100}));
}

// Slots of 160 x 28 in an area that shrinks from 800 x 600 to 500 x 300: five columns become
// three, so slot 4 moves up a row.
TEST(FollowResizedArea, StripsKeepTheirSlotsAndFramesTheirCaptionsReachable) {
  const LayoutSize before{800, 600}, after{500, 300}, slot{160, 28};
  const struct {
    const char* what;
    LayoutRect rect;
    bool minimised;
    LayoutRect expected;
  } cases[] = {
      {"slot 0 at the new bottom", {0, 572, 160, 28}, true, {0, 272, 160, 28}},
      {"slot 4 wraps to the second row", {640, 572, 160, 28}, true, {160, 244, 160, 28}},
      {"slot 5 on the second row", {0, 544, 160, 28}, true, {320, 244, 160, 28}},
      {"a dragged strip keeps its distance from the bottom", {300, 500, 160, 28}, true, {300, 200, 160, 28}},
      {"a frame that fits stays", {10, 10, 200, 100}, false, {10, 10, 200, 100}},
      {"a frame below the new bottom comes up to show its caption", {100, 400, 300, 200}, false, {100, 268, 300, 200}},
      {"a frame right of the new edge keeps a grip inside", {600, 50, 150, 100}, false, {468, 50, 150, 100}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FollowResizedArea(c.rect, c.minimised, before, after, slot, 32), c.expected) << c.what;
  // Growing moves nothing that was reachable; a strip on its slot follows the bottom down.
  EXPECT_EQ(FollowResizedArea({10, 10, 200, 100}, false, after, before, slot, 32), (LayoutRect{10, 10, 200, 100}));
  EXPECT_EQ(FollowResizedArea({0, 272, 160, 28}, true, after, before, slot, 32), (LayoutRect{0, 572, 160, 28}));
}

}  // namespace
}  // namespace kordal::app
