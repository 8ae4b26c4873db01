// The mouse tools without a display: hover zones, the border, wheel and drag zooms, the
// marquee, the cursor drags, the extra buttons and the point highlight.
#include "plot/mouse_tools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <thread>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "plot/axis_scale.h"
#include "plot_fixtures.h"

namespace kordal::plot {
namespace {

// The linear scale zoom_axis gives a zoom from low to high asking for `steps` steps.
struct Scale {
  float min = 0, max = 0;
  uint32_t steps = 0;
  int32_t magnitude = 0;
};
// The expected scales come from zoom_axis itself, so the drag tests check which ends and how many
// steps a gesture passes on, and do not repeat its rounding.
Scale Zoomed(float low, float high, int32_t steps) {
  Scale s;
  zoom_axis(low, high, steps, false, &s.min, &s.max, &s.steps, &s.magnitude);
  return s;
}

// Stands in for the real window: requests for resizes and menus are kept in order and the others
// are counted, so a test can check that something did not happen as well as that it did.
class FakeWindow : public MouseToolsWindow {
 public:
  bool HasFreeFrame() const override { return free_frame; }
  int BorderWidth() const override { return 5; }
  void StartFrameResize(FrameEdge edge) override { resized.push_back(edge); }
  void ActivateFrame() override { ++activations; }
  void TakeFocus() override { ++focus; }
  void ShowContextMenu(MenuKind kind) override { menus.push_back(kind); }
  void Repaint() override { ++refreshes; }

  // While this is false a press near the window's edge belongs to the plot; the border test turns
  // it on to get resizes.
  bool free_frame = false;
  std::vector<FrameEdge> resized;
  std::vector<MenuKind> menus;
  int activations = 0, focus = 0, refreshes = 0;
};

// A diagram of one plot, x and y from 0 to 100 over a plot area from (100, 50) to
// (500, 450): 4 pixels per unit on every axis.
class MouseToolsTest : public ::testing::Test {
 protected:
  // No layout pass runs in these tests, so the geometry is written by hand. A pixel converts as x
  // = (px - 100) / 4 and y = (450 - py) / 4, which is how the values in the tests are found.
  MouseToolsTest() {
    PlotData* p = AppendPlot(&list_);
    p->status = STATUS_OK;
    p->x_axis = NewPlotAxis();
    p->x_axis->data_source_type = PLOT_ABSCISSA;
    p->x_axis->abscissa_kind = ABSCISSA_CRANKANGLE;
    p->y_axis = NewPlotAxis();
    p->y_axis->data_source_type = PLOT_DATA;
    for (PlotAxis* a : {p->x_axis, p->y_axis}) {
      a->min = 0.0f;
      a->max = 100.0f;
      a->steps = 10;
    }
    state_ = std::make_unique<PlotState>(&host_, nullptr, list_);
    // The state has its own copy of the list by now, so the original can go. Tests must reach the
    // plot through First().
    FreePlotList(&list_);
    state_->plot_left_y_axis = true;
    state_->plot_right_y_axis = true;
    // Set by hand in place of a layout pass; a zoom clears it again.
    state_->geometry_calculated = true;
    layout_.x0 = 100;
    layout_.y0 = 50;
    layout_.x1 = 500;
    layout_.y1 = 450;
    layout_.x2 = 500;
    layout_.x_axis_y = 480;
    layout_.y_axis_x[0] = 60;
    layout_.y_axis_x[1] = 540;
    layout_.cursorbox_height = 0;
    layout_.x_axis.resize(1);
    layout_.y_axis.resize(2);
    layout_.x_axis[0].scaler = 4.0f;
    layout_.y_axis[0].scaler = layout_.y_axis[1].scaler = 4.0f;
    layout_.y_axis[0].tick_height = 5;
    // The tools work on the fixture's own layout, so a test may change layout_ after this point
    // and the next event sees it. They also depend on state_, and whoever replaces the state must
    // make new tools.
    tools_ = std::make_unique<MouseTools>(*state_, layout_, keys_, window_);
  }

  PlotData* First() { return state_->GetPlotList(); }

  // The window is 600 by 500, which matters for more than the zones: a drag zoom asks for one step
  // per 100 pixels, so 6 on x and 5 on y.
  MouseInput At(MouseAction action, MouseButton button, int x, int y) {
    MouseInput in;
    in.action = action;
    in.button = button;
    in.x = in.px = x;
    in.y = in.py = y;
    in.width = 600;
    in.height = 500;
    return in;
  }
  // A motion with the button held must pass dragging as true, since the event itself carries no
  // button.
  PointerShape Send(MouseAction action, MouseButton button, int x, int y, bool dragging = false) {
    MouseInput in = At(action, button, x, y);
    in.dragging = dragging;
    return tools_->OnEvent(in);
  }
  // The motion after the wheel step brings the hover zone up to date, and its pointer shape is
  // what the caller gets, not that of the wheel event.
  PointerShape Wheel(int x, int y, int rotation) {
    MouseInput in = At(MouseAction::kWheel, MouseButton::kNone, x, y);
    in.wheel_rotation = rotation;
    tools_->OnEvent(in);
    return tools_->OnEvent(At(MouseAction::kMotion, MouseButton::kNone, x, y));
  }
  // A full gesture in the order a window sends it: the hover comes first so that the press starts
  // from a known zone, and the release applies the zoom.
  void Drag(MouseButton button, int x0, int y0, int x1, int y1) {
    Send(MouseAction::kMotion, MouseButton::kNone, x0, y0);
    Send(MouseAction::kDown, button, x0, y0);
    Send(MouseAction::kMotion, MouseButton::kNone, x1, y1, true);
    Send(MouseAction::kUp, button, x1, y1);
  }

  PlotData* list_ = nullptr;
  test::FakePlotHost host_;
  std::unique_ptr<PlotState> state_;
  PlotLayout layout_;
  CursorKeyState keys_;
  FakeWindow window_;
  std::unique_ptr<MouseTools> tools_;
};

// The positions of both cursors are given even in mode 1, where the second one must be ignored.
struct ZoneCase {
  int cursor_mode, c1, c2, x, y, zone;
};

// 204 and 296 lie 4 pixels from a cursor and so hit it. Where both cursors stand at 200 the first
// one wins. In mode 1 the same point between them is plain plot area, as is 350, to the right of
// the pair.
TEST_F(MouseToolsTest, CursorZonesWithTolerance5) {
  const ZoneCase cases[] = {
      {2, 200, 300, 204, 200, kZoneCursor1}, {2, 200, 300, 250, 200, kZoneBetweenCursors},
      {2, 200, 300, 296, 200, kZoneCursor2}, {2, 200, 200, 200, 200, kZoneCursor1},
      {1, 200, 300, 250, 200, kZonePlot},    {2, 200, 300, 350, 200, kZonePlot},
  };
  const ZoneAxes axes{true, true, false};
  for (const ZoneCase& c : cases) {
    layout_.cursor_mode = c.cursor_mode;
    layout_.cursor_1_x = c.c1;
    layout_.cursor_2_x = c.c2;
    EXPECT_EQ(FindHoverZone(layout_, axes, c.x, c.y, 600, 500), c.zone) << c.c1 << "/" << c.c2 << " at " << c.x;
  }
}

// With x0 left at 100 the first cursor would stand exactly on the edge of the plot area, where the
// rule for parked cursors could come into play.
TEST_F(MouseToolsTest, TwinCursorsAt100And200) {
  // The cursor positions of the issue, with the plot area starting left of them.
  layout_.x0 = 50;
  layout_.cursor_mode = 2;
  layout_.cursor_1_x = 100;
  layout_.cursor_2_x = 200;
  const ZoneAxes axes{true, true, false};
  EXPECT_EQ(FindHoverZone(layout_, axes, 104, 200, 600, 500), kZoneCursor1);
  EXPECT_EQ(FindHoverZone(layout_, axes, 150, 200, 600, 500), kZoneBetweenCursors);
  EXPECT_EQ(FindHoverZone(layout_, axes, 196, 200, 600, 500), kZoneCursor2);
  layout_.cursor_2_x = 100;
  EXPECT_EQ(FindHoverZone(layout_, axes, 100, 200, 600, 500), kZoneCursor1);
}

// A cursor left of the plot area is picked up at the edge instead of at its own position. The
// reach is strictly less than 5 pixels, so 96 to 104 hit. A waterfall offset of 12 moves only the
// right limit, giving 96 to 116.
TEST_F(MouseToolsTest, ParkedCursorIsGrabbedAtTheEdgeAndDragsFromIt) {
  const ZoneAxes axes{true, true, false};
  layout_.cursor_mode = 1;
  layout_.cursor_1_x = 20;  // parked left of x0 = 100
  for (int wx : {0, 12}) {
    layout_.waterfall_x_offset = wx;
    const int t = 5;
    EXPECT_NE(FindHoverZone(layout_, axes, 100 - t, 200, 600, 500), kZoneCursor1) << wx;
    EXPECT_EQ(FindHoverZone(layout_, axes, 100 - t + 1, 200, 600, 500), kZoneCursor1) << wx;
    EXPECT_EQ(FindHoverZone(layout_, axes, 100 + wx + t - 1, 200, 600, 500), kZoneCursor1) << wx;
    EXPECT_NE(FindHoverZone(layout_, axes, 100 + wx + t, 200, 600, 500), kZoneCursor1) << wx;
  }
  layout_.waterfall_x_offset = 0;
  // The press at 98 is 2 pixels left of the edge. The drag counts from x0, so 30 pixels of
  // movement give 130: neither the pointer's 128 nor 50, which the parked position of 20 would
  // give.
  Send(MouseAction::kMotion, MouseButton::kNone, 98, 200);
  Send(MouseAction::kDown, MouseButton::kLeft, 98, 200);
  EXPECT_TRUE(layout_.dragging_cursor_1);
  Send(MouseAction::kMotion, MouseButton::kNone, 128, 200, true);
  EXPECT_EQ(layout_.cursor_1_x, 130);  // x0 plus the 30 pixels dragged
  Send(MouseAction::kUp, MouseButton::kLeft, 128, 200);
  EXPECT_FALSE(layout_.dragging_cursor_1);
}

// The window covers 0 to 599, so 600 is already outside. The axis positions split labels from
// titles: x_axis_y at 480 separates 460 from 490, 60 separates 80 from 30 on the left, and 540
// separates 520 from 560 on the right.
TEST_F(MouseToolsTest, ZonesAroundThePlotArea) {
  const ZoneAxes axes{true, true, false};
  layout_.show_title = true;
  EXPECT_EQ(FindHoverZone(layout_, axes, -1, 10, 600, 500), kZoneOutside);
  EXPECT_EQ(FindHoverZone(layout_, axes, 600, 10, 600, 500), kZoneOutside);
  EXPECT_EQ(FindHoverZone(layout_, axes, 300, 20, 600, 500), kZoneTitle);
  EXPECT_EQ(FindHoverZone(layout_, axes, 300, 460, 600, 500), kZoneXLabels);
  EXPECT_EQ(FindHoverZone(layout_, axes, 300, 490, 600, 500), kZoneXTitle);
  EXPECT_EQ(FindHoverZone(layout_, axes, 80, 200, 600, 500), kZoneLeftYLabels);
  EXPECT_EQ(FindHoverZone(layout_, axes, 30, 200, 600, 500), kZoneLeftYTitle);
  EXPECT_EQ(FindHoverZone(layout_, axes, 520, 200, 600, 500), kZoneRightYLabels);
  EXPECT_EQ(FindHoverZone(layout_, axes, 560, 200, 600, 500), kZoneRightYTitle);
  layout_.cursorbox_height = 40;
  layout_.cursorbox_width = 60;
  layout_.legend_style = 1;
  // The box begins 10 pixels inside the plot area's corner and covers 110 to 170 by 60 to 100; the
  // point tested is its centre.
  EXPECT_EQ(FindHoverZone(layout_, axes, 100 + 10 + 30, 50 + 10 + 20, 600, 500), kZoneCursorBox);
}

// The value under the pointer keeps its relative place. On x, 25 lies a quarter of the way along,
// so the halved range of 50 begins 12.5 below it. The wheel does not round the ends to whole
// steps, unlike a drag zoom.
TEST_F(MouseToolsTest, WheelForwardHalvesTheRangeAroundThePointer) {
  Wheel(200, 250, 120);  // x = 25
  EXPECT_FLOAT_EQ(First()->x_axis->min, 12.5f);
  EXPECT_FLOAT_EQ(First()->x_axis->max, 62.5f);
  // y under the pointer: (450 - 250) / 4 = 50 stays where it was.
  EXPECT_FLOAT_EQ(First()->y_axis->min, 25.0f);
  EXPECT_FLOAT_EQ(First()->y_axis->max, 75.0f);
  // The cleared flag shows that the old geometry no longer matches the axes, so it has to be
  // calculated again.
  EXPECT_FALSE(state_->geometry_calculated.load());
  EXPECT_TRUE(host_.modified);
}

TEST_F(MouseToolsTest, WheelOverTheLeftLabelsZoomsOnlyTheLeftAxis) {
  // A second plot on the right axis.
  PlotData* copy = CopyPlot(First());
  // Index 1 puts the copy on the right axis. It joins the state's list, so the tools visit both
  // plots and must pass over this one.
  copy->y_axis->axis_index = 1;
  First()->next = copy;
  Wheel(80, 250, 120);
  EXPECT_FLOAT_EQ(First()->x_axis->min, 0.0f);
  EXPECT_FLOAT_EQ(First()->x_axis->max, 100.0f);
  EXPECT_FLOAT_EQ(First()->y_axis->min, 25.0f);
  EXPECT_FLOAT_EQ(copy->y_axis->min, 0.0f);
  EXPECT_FLOAT_EQ(copy->y_axis->max, 100.0f);
  EXPECT_FLOAT_EQ(copy->x_axis->max, 100.0f);
}

// The point lies inside the box, which covers 110 to 170 by 60 to 100. The cursor is put at 400,
// well away from the pointer, so its own zone cannot be the one found.
TEST_F(MouseToolsTest, WheelOverTheCursorBoxDoesNothing) {
  layout_.cursor_mode = 1;
  layout_.cursor_1_x = 400;
  layout_.cursorbox_height = 40;
  layout_.cursorbox_width = 60;
  Wheel(130, 80, 120);
  EXPECT_EQ(tools_->Gesture().hover_zone, kZoneCursorBox);
  EXPECT_FLOAT_EQ(First()->x_axis->max, 100.0f);
  EXPECT_FLOAT_EQ(First()->y_axis->max, 100.0f);
}

// A logarithmic axis stores exponents of ten, so 0 to 3 means 1 to 1000. The wheel shifts both
// ends by one and keeps the width of three decades, and a step back undoes it.
TEST_F(MouseToolsTest, WheelOnALogAxisMovesByADecade) {
  First()->x_axis->logarithmic = 1;
  First()->x_axis->min = 0.0f;
  First()->x_axis->max = 3.0f;
  Wheel(300, 460, 120);
  EXPECT_FLOAT_EQ(First()->x_axis->min, -1.0f);
  EXPECT_FLOAT_EQ(First()->x_axis->max, 2.0f);
  Wheel(300, 460, -120);
  EXPECT_FLOAT_EQ(First()->x_axis->min, 0.0f);
}

TEST_F(MouseToolsTest, WheelZoomOutStopsAtFourTimesTheDataRange) {
  // x data from 0 to 100: one step out gives 200 (kept), the next 400 (kept: below
  // 410), the next 800 (refused).
  std::vector<float> values(11);
  for (int i = 0; i <= 10; ++i) values[i] = 10.0f * i;
  ChannelData channel{};
  channel.data = values.data();
  channel.samples_per_cycle = 11;
  First()->x_axis->channel_data = &channel;
  First()->point_count = 11;
  First()->cycle_count = 1;
  std::vector<float> widths;
  for (int i = 0; i < 4; ++i) {
    Wheel(300, 460, -120);
    widths.push_back(First()->x_axis->max - First()->x_axis->min);
  }
  // A step that would pass the limit is dropped as a whole and not cut down to it, so the width
  // stays at exactly 400 however often the wheel turns.
  EXPECT_FLOAT_EQ(widths[0], 200.0f);
  EXPECT_FLOAT_EQ(widths[1], 400.0f);
  EXPECT_FLOAT_EQ(widths[2], 400.0f);
  EXPECT_FLOAT_EQ(widths[3], 400.0f);
  // The channel lives on this test's stack, while the state is destroyed later by the fixture. The
  // axis must let go of it first.
  First()->x_axis->channel_data = nullptr;
}

// No float lies between these two ends, so halving the range could make them equal. An axis of
// zero width would have no usable scale, hence the strict comparison after repeated steps.
TEST_F(MouseToolsTest, WheelZoomInStopsBeforeTheEndsBecomeEqual) {
  First()->x_axis->min = 1.0f;
  First()->x_axis->max = std::nextafter(1.0f, 2.0f);
  for (int i = 0; i < 3; ++i) Wheel(300, 460, 120);
  EXPECT_LT(First()->x_axis->min, First()->x_axis->max);
}

TEST_F(MouseToolsTest, DragZoomIsTheSameInBothDirections) {
  Drag(MouseButton::kLeft, 300, 460, 200, 460);
  const float min_a = First()->x_axis->min, max_a = First()->x_axis->max;
  const uint32_t steps_a = First()->x_axis->steps;
  // The pixels are converted through the current axis, so the first zoom has to be undone before
  // the second drag. The layout keeps its scaler of 4, as nothing lays it out again.
  First()->x_axis->min = 0.0f;
  First()->x_axis->max = 100.0f;
  First()->x_axis->steps = 10;
  Drag(MouseButton::kLeft, 200, 460, 300, 460);
  EXPECT_FLOAT_EQ(First()->x_axis->min, min_a);
  EXPECT_FLOAT_EQ(First()->x_axis->max, max_a);
  EXPECT_EQ(First()->x_axis->steps, steps_a);
  // The x zoom from 25 to 50, as zoom_axis scales it for 600 / 100 = 6 steps.
  const Scale expected = Zoomed(25.0f, 50.0f, 6);
  EXPECT_FLOAT_EQ(min_a, expected.min);
  EXPECT_FLOAT_EQ(max_a, expected.max);
  EXPECT_FLOAT_EQ(First()->y_axis->max, 100.0f);
}

// 60 / 100 is 0 in whole numbers, and the step count must be held at 1 at least. No motion is sent
// between press and release, so the release alone supplies the second end and the width.
TEST_F(MouseToolsTest, NarrowWindowsZoomWithOneStep) {
  Send(MouseAction::kMotion, MouseButton::kNone, 300, 460);
  Send(MouseAction::kDown, MouseButton::kLeft, 300, 460);
  MouseInput up = At(MouseAction::kUp, MouseButton::kLeft, 200, 460);
  up.width = 60;  // below 100 pixels
  tools_->OnEvent(up);
  const Scale expected = Zoomed(25.0f, 50.0f, 1);
  EXPECT_FLOAT_EQ(First()->x_axis->min, expected.min);
  EXPECT_FLOAT_EQ(First()->x_axis->max, expected.max);
  EXPECT_EQ(First()->x_axis->steps, expected.steps);
  EXPECT_GE(expected.steps, 1u);
}

// Pixels grow downwards, so 250 is the higher value, (450 - 250) / 4 = 50, and 350 is 25. The ends
// must be put in order before the zoom.
TEST_F(MouseToolsTest, YDragZoomOnTheLeftLabels) {
  Drag(MouseButton::kLeft, 80, 250, 80, 350);  // y from 50 down to 25
  const Scale expected = Zoomed(25.0f, 50.0f, 5);
  EXPECT_FLOAT_EQ(First()->y_axis->min, expected.min);
  EXPECT_FLOAT_EQ(First()->y_axis->max, expected.max);
  EXPECT_FLOAT_EQ(First()->x_axis->max, 100.0f);
}

// The button may be released after the pointer has left. That late release must find no band and
// leave the axis alone.
TEST_F(MouseToolsTest, LeavingCancelsABand) {
  Send(MouseAction::kMotion, MouseButton::kNone, 300, 460);
  Send(MouseAction::kDown, MouseButton::kLeft, 300, 460);
  Send(MouseAction::kMotion, MouseButton::kNone, 200, 460, true);
  EXPECT_TRUE(tools_->Gesture().zooming_x);
  EXPECT_EQ(tools_->Gesture().point_x, 200);
  Send(MouseAction::kLeave, MouseButton::kNone, 200, 460);
  EXPECT_FALSE(tools_->Gesture().zooming_x);
  Send(MouseAction::kUp, MouseButton::kLeft, 200, 460);
  EXPECT_FLOAT_EQ(First()->x_axis->min, 0.0f);
  EXPECT_FLOAT_EQ(First()->x_axis->max, 100.0f);
}

// The marquee has a height of 100 pixels but no width, and that is enough to refuse it on both
// axes. The host must not be told of a change either.
TEST_F(MouseToolsTest, ABandReleasedWhereItBeganChangesNothing) {
  Drag(MouseButton::kLeft, 300, 460, 300, 460);
  Drag(MouseButton::kLeft, 300, 200, 300, 300);  // marquee without width
  EXPECT_FLOAT_EQ(First()->x_axis->max, 100.0f);
  EXPECT_FLOAT_EQ(First()->y_axis->max, 100.0f);
  EXPECT_FALSE(host_.modified);
}

TEST_F(MouseToolsTest, MarqueeOnASpectrumStaysWithinTheFrequencies) {
  // Frequencies 20 to 100 Hz; the axis shows 0 to 100.
  std::vector<float> frequencies = {20, 30, 40, 50, 60, 70, 80, 90, 100};
  ChannelData channel{};
  channel.data = frequencies.data();
  channel.samples_per_cycle = 9;
  First()->x_axis->abscissa_kind = ABSCISSA_FREQUENCY;
  First()->x_axis->channel_data = &channel;
  First()->point_count = 9;
  First()->cycle_count = 1;
  // With the axis starting at 15, pixel 104 reads 15 + 4 / 4 = 16 and pixel 340 reads 15 + 240 / 4
  // = 75.
  First()->x_axis->min = 15.0f;  // the axis begins a little left of the first frequency
  // From 16 (left of the first frequency) to 75: held at the lower of the first
  // frequency and the axis's minimum.
  // The held end stays there; the other goes out to whole steps of 10 from it: 15 to 85.
  Drag(MouseButton::kLeft, 104, 100, 340, 300);
  EXPECT_FLOAT_EQ(First()->x_axis->min, 15.0f);
  EXPECT_FLOAT_EQ(First()->x_axis->max, 85.0f);
  EXPECT_EQ(First()->x_axis->steps, 7u);
  First()->x_axis->channel_data = nullptr;
}

// Without a tolerance at the grid lines, pixel 179 would read 19.75 and push the minimum out to
// 10. A pixel either way must count as the line itself, while 190, which reads 22.5, lies between
// two lines and does go out to 20.
TEST_F(MouseToolsTest, AMarqueeViewHoldsTheBoxDrawn) {
  // The grid as the axes draw it: a line every 40 pixels, every 10 units.
  AxisLayout& xl = layout_.x_axis[0];
  AxisLayout& yl = layout_.y_axis[0];
  for (AxisLayout* l : {&xl, &yl}) {
    l->tick_spacing = 40.0;
    l->number_of_ticks = 11;
    l->step = 10.0f;
  }
  // The x grid counts from its first tick at the left and the y grid from its highest tick at the
  // top, so each axis gives a different end.
  xl.min = 0.0f;
  yl.max = 100.0f;
  struct Case {
    int x0, y0, x1, y1;  // the box's corners in pixels
    float x_min, x_max, y_min, y_max;
  } cases[] = {
      {180, 170, 420, 370, 20, 80, 20, 70},  // on the grid lines 20..80 and 70..20
      {179, 169, 421, 371, 20, 80, 20, 70},  // a pixel outside them: still the lines' values
      {181, 171, 419, 369, 20, 80, 20, 70},  // a pixel inside
      {190, 190, 410, 350, 20, 80, 20, 70},  // between lines: out to whole steps around 22.5..77.5, 25..65
  };
  for (const Case& c : cases) {
    // Each drag changes the axes, so they return to 0 to 100 before the next box; otherwise the
    // same pixels would mean other values.
    for (PlotAxis* a : {First()->x_axis, First()->y_axis}) {
      a->min = 0.0f;
      a->max = 100.0f;
      a->steps = 10;
    }
    Drag(MouseButton::kLeft, c.x0, c.y0, c.x1, c.y1);
    const PlotAxis& x = *First()->x_axis;
    const PlotAxis& y = *First()->y_axis;
    EXPECT_FLOAT_EQ(x.min, c.x_min) << c.x0;
    EXPECT_FLOAT_EQ(x.max, c.x_max) << c.x0;
    EXPECT_FLOAT_EQ(y.min, c.y_min) << c.y0;
    EXPECT_FLOAT_EQ(y.max, c.y_max) << c.y0;
    // The zoomed axes keep the old step of 10: a range of 60 takes 6 steps and one of 50 takes 5.
    EXPECT_FLOAT_EQ((x.max - x.min) / x.steps, 10.0f) << c.x0;
    EXPECT_FLOAT_EQ((y.max - y.min) / y.steps, 10.0f) << c.y0;
  }
}

// With the marquee off, a left drag inside the plot pans. 40 pixels to the right are 10 units and
// 20 pixels upwards are 5 units; both axes start lower by that much, so the data follows the
// pointer.
TEST_F(MouseToolsTest, HandToolPansWithThePointer) {
  host_.marquee = false;
  Drag(MouseButton::kLeft, 300, 250, 340, 230);
  // Dragging right by 10 units moves the data right: the axis starts 10 units lower.
  EXPECT_FLOAT_EQ(First()->x_axis->min, -10.0f);
  EXPECT_FLOAT_EQ(First()->y_axis->min, -5.0f);
}

// The right button has two meanings between the cursors, and the menu can be decided only on
// release. Once the pair has moved 20 pixels the menu must stay closed.
TEST_F(MouseToolsTest, RightDragBetweenTwinCursorsMovesBothWithoutAMenu) {
  layout_.cursor_mode = 2;
  layout_.cursor_1_x = 200;
  layout_.cursor_2_x = 300;
  Send(MouseAction::kMotion, MouseButton::kNone, 250, 200);
  EXPECT_EQ(Send(MouseAction::kDown, MouseButton::kRight, 250, 200), PointerShape::kSlide);
  Send(MouseAction::kMotion, MouseButton::kNone, 270, 200, true);
  Send(MouseAction::kUp, MouseButton::kRight, 270, 200);
  EXPECT_EQ(layout_.cursor_1_x, 220);
  EXPECT_EQ(layout_.cursor_2_x, 320);
  EXPECT_TRUE(window_.menus.empty());
  EXPECT_FALSE(tools_->Gesture().dragging_pair);
  // A right click without moving opens the plot menu.
  Send(MouseAction::kDown, MouseButton::kRight, 270, 200);
  // The pointer is still between the cursors, now at 220 and 320, so this also shows that nothing
  // of the finished drag remains to hold back the menu.
  Send(MouseAction::kUp, MouseButton::kRight, 270, 200);
  ASSERT_EQ(window_.menus.size(), 1u);
  EXPECT_EQ(window_.menus[0], MenuKind::kPlot);
}

// Only the release is sent, with no motion or press before it, so the zone has to come from the
// release's own position. Both y axes share one kind of menu, and (5, 5) counts as outside
// although it is within the window.
TEST_F(MouseToolsTest, MenusByZone) {
  struct {
    int x, y;
    MenuKind kind;
  } cases[] = {{300, 460, MenuKind::kXAxis},
               {80, 200, MenuKind::kYAxis},
               {520, 200, MenuKind::kYAxis},
               {300, 200, MenuKind::kPlot},
               {5, 5, MenuKind::kOutside}};
  for (const auto& c : cases) {
    window_.menus.clear();
    Send(MouseAction::kUp, MouseButton::kRight, c.x, c.y);
    ASSERT_EQ(window_.menus.size(), 1u) << c.x << "," << c.y;
    EXPECT_EQ(window_.menus[0], c.kind) << c.x << "," << c.y;
  }
  window_.menus.clear();
  Send(MouseAction::kUp, MouseButton::kRight, 300, 490);  // x title: no menu
  EXPECT_TRUE(window_.menus.empty());
}

// Cycle 0 is the lowest, so Back has to stop there and not step below it. From 5 the two buttons
// undo each other.
TEST_F(MouseToolsTest, BackButtonAtCycleZeroDoesNothing) {
  host_.cycle = 0;
  Send(MouseAction::kDown, MouseButton::kBack, 300, 200);
  EXPECT_EQ(host_.cycle, 0u);
  host_.cycle = 5;
  Send(MouseAction::kDown, MouseButton::kBack, 300, 200);
  EXPECT_EQ(host_.cycle, 4u);
  Send(MouseAction::kDown, MouseButton::kForward, 300, 200);
  EXPECT_EQ(host_.cycle, 5u);
}

// The motion is at the left edge but the press is in the bottom right corner, so the resize must
// use the position of the press and not the edge last hovered.
TEST_F(MouseToolsTest, BorderClickOfAFreeFrameStartsItsResize) {
  window_.free_frame = true;
  EXPECT_EQ(Send(MouseAction::kMotion, MouseButton::kNone, 2, 250), PointerShape::kSizeWE);
  EXPECT_EQ(Send(MouseAction::kDown, MouseButton::kLeft, 598, 498), PointerShape::kKeep);
  ASSERT_EQ(window_.resized.size(), 1u);
  EXPECT_EQ(window_.resized[0], FrameEdge::kBottomRight);
  // A maximised frame: the same click starts the zone's gesture instead.
  window_.free_frame = false;
  Send(MouseAction::kMotion, MouseButton::kNone, 2, 250);
  Send(MouseAction::kDown, MouseButton::kLeft, 2, 250);
  EXPECT_EQ(window_.resized.size(), 1u);
}

// With a border of 5 on a width of 100, columns 0 to 4 and 95 to 99 belong to it; on a height of
// 80 the lower strip begins at 75. Where two strips meet, the corner wins over either side. A
// window without width has no edges at all.
TEST(BorderEdge, EdgesAndCorners) {
  EXPECT_EQ(BorderEdge(0, 0, 100, 80, 5), FrameEdge::kTopLeft);
  EXPECT_EQ(BorderEdge(99, 0, 100, 80, 5), FrameEdge::kTopRight);
  EXPECT_EQ(BorderEdge(0, 79, 100, 80, 5), FrameEdge::kBottomLeft);
  EXPECT_EQ(BorderEdge(96, 76, 100, 80, 5), FrameEdge::kBottomRight);
  EXPECT_EQ(BorderEdge(50, 4, 100, 80, 5), FrameEdge::kTop);
  EXPECT_EQ(BorderEdge(4, 40, 100, 80, 5), FrameEdge::kLeft);
  EXPECT_EQ(BorderEdge(95, 40, 100, 80, 5), FrameEdge::kRight);
  EXPECT_EQ(BorderEdge(50, 75, 100, 80, 5), FrameEdge::kBottom);
  EXPECT_EQ(BorderEdge(50, 40, 100, 80, 5), FrameEdge::kNone);
  EXPECT_EQ(BorderEdge(0, 0, 0, 80, 5), FrameEdge::kNone);
}

// A cycle diagram: one result against another, three cycles held although the plot
// claims a thousand.
class HighlightTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    PlotData* p = First();
    p->x_axis->abscissa_kind = ABSCISSA_CYCLE;
    p->x_axis->data_source_type = PLOT_ANALYSIS;
    p->y_axis->abscissa_kind = ABSCISSA_CYCLE;
    p->y_axis->data_source_type = PLOT_ANALYSIS;
    // The claim is far above the three values held. A search that trusted it would read beyond the
    // vectors, so it has to stop at the channel's own length.
    p->cycle_count = 1000;
    x_channel_.data = x_values_.data();
    x_channel_.samples_per_cycle = 3;
    y_channel_.data = y_values_.data();
    y_channel_.samples_per_cycle = 3;
    p->x_axis->channel_data = &x_channel_;
    p->y_axis->channel_data = &y_channel_;
    daq_.daq_status = DAQ_OFFLINE;
    // A new state is needed to connect the DAQ structure. First() is read from the old state
    // before the assignment destroys it, and p must not be used after this line.
    state_ = std::make_unique<PlotState>(&host_, &daq_, First());
    state_->geometry_calculated = true;
    // The tools from the base fixture refer to the state just destroyed, so they are made again
    // before any event is sent.
    tools_ = std::make_unique<MouseTools>(*state_, layout_, keys_, window_);
  }
  // The channels are members of this class and are destroyed before the base class's state_. The
  // axes must drop their pointers while both still exist.
  void TearDown() override {
    for (PlotData* p = state_->GetPlotList(); p; p = p->next)
      p->x_axis->channel_data = p->y_axis->channel_data = nullptr;
  }

  std::vector<float> x_values_ = {10, 50, 90};
  std::vector<float> y_values_ = {20, 60, 40};
  ChannelData x_channel_{};
  ChannelData y_channel_{};
  DAQStructure daq_;
};

// The pointer at (305, 214) is 5 pixels off in x and 4 in y, which is close enough to hit the
// second point.
TEST_F(HighlightTest, NearestPointWithinTenPixels) {
  // The second point lies at (100 + 200, 450 - 240) = (300, 210).
  Send(MouseAction::kMotion, MouseButton::kNone, 305, 214);
  EXPECT_TRUE(layout_.highlighting);
  EXPECT_EQ(layout_.highlighted_sample, 1);
  // The hovered cycle counts from 1, while the highlighted sample and the host's cycle count from
  // 0, so one point reads as 2 here and 1 there. With no point hovered the value is -1.
  EXPECT_EQ(daq_.hovered_cycle.load(), 2);
  EXPECT_EQ(Send(MouseAction::kMotion, MouseButton::kNone, 305, 214), PointerShape::kArrow);
  Send(MouseAction::kDown, MouseButton::kLeft, 305, 214);
  EXPECT_EQ(host_.cycle, 1u);
  Send(MouseAction::kMotion, MouseButton::kNone, 310, 218);  // d = 100: too far
  EXPECT_FALSE(layout_.highlighting);
  EXPECT_EQ(daq_.hovered_cycle.load(), -1);
}

// The pointer does not move between the two events; only the status changes. A highlight made
// while offline must therefore be withdrawn by the next motion, not merely left unrenewed.
TEST_F(HighlightTest, WhileRunningNothingIsHighlighted) {
  Send(MouseAction::kMotion, MouseButton::kNone, 300, 210);
  ASSERT_TRUE(layout_.highlighting);
  daq_.daq_status = DAQ_RUNNING;
  Send(MouseAction::kMotion, MouseButton::kNone, 300, 210);
  EXPECT_FALSE(layout_.highlighting);
  EXPECT_EQ(daq_.hovered_cycle.load(), -1);
}

// The thread plays a renderer that holds the plot's mutex while it draws. A wheel zoom on another
// thread must wait, or the renderer could see an axis with one end changed and the other not.
TEST_F(MouseToolsTest, AxisWritesWaitForThePlotMutex) {
  std::promise<void> locked, release;
  std::thread renderer([&] {
    std::lock_guard lock(state_->Mutex());
    locked.set_value();
    release.get_future().wait();
  });
  // The wheel may start only once the lock is known to be held; otherwise it could win the race
  // and finish at once.
  locked.get_future().wait();
  auto wheel = std::async(std::launch::async, [&] { Wheel(200, 250, 120); });
  // A timeout here means the wheel is still blocked. The checks are EXPECT, not ASSERT: an early
  // return would leave the renderer thread unjoined, and its destructor would end the program.
  EXPECT_EQ(wheel.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_FLOAT_EQ(First()->x_axis->max, 100.0f);
  // The release must come before wheel.get(), as the wheel cannot finish while the lock is held
  // and the test would hang. Afterwards the zoom gives 62.5, the same as without a renderer.
  release.set_value();
  wheel.get();
  renderer.join();
  EXPECT_FLOAT_EQ(First()->x_axis->max, 62.5f);
}

}  // namespace
}  // namespace kordal::plot
