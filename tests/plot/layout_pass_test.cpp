/*
 * Calls Calculate on small diagrams and checks what it writes into PlotLayout: sizes taken from
 * the font, tick positions, label and readout formats, the plot area and the pixels of the
 * samples. Apart from two tests that call FontSizeInUse and TickDecimals directly, each test fills
 * a Diagram, wraps it in a LaidOut, sets any layout option and then calls Run. The order matters,
 * because the state is made from the list when LaidOut is built and the options are read during
 * Run. RecordingCanvas is given a font of 6 by 14 pixels, so the expected numbers can be worked
 * out by hand.
 */
#include "plot/layout_pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "plot/plot_axes.h"
#include "plot/recording_canvas.h"
#include "tests/plot/layout_fixtures.h"

namespace kordal::plot {
namespace {

using testing::Diagram;

// One crank-angle plot on the left axis; the state is made from the diagram's list.
struct LaidOut {
  // The state works on its own list, so a plot or axis must be complete in the diagram before this
  // runs. UpdateAxisUsage comes here so that the axes in use are known before Calculate.
  explicit LaidOut(Diagram& diagram) : state(nullptr, nullptr, diagram.head) { state.UpdateAxisUsage(); }
  bool Run(int width = 800, int height = 600) { return Calculate(state, layout, canvas, width, height); }
  PlotState state;
  PlotLayout layout;
  RecordingCanvas canvas{6, 14};
};

// Checks both tick styles with one font. In the plain style the axis stands 3 pixels off the plot
// area and its ticks point outwards; with matlab_style the offset is 0 and the tick height is
// negative, so the ticks point inwards.
TEST(LayoutPassTest, SizesFollowTheReferenceWidthOfTheFont) {
  for (bool matlab : {false, true}) {
    Diagram d;
    d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, -360, 360, 8, 2));
    LaidOut l(d);
    l.layout.matlab_style = matlab;
    ASSERT_TRUE(l.Run());
    EXPECT_EQ(l.layout.font_reference_width, 6);
    EXPECT_EQ(l.layout.font_reference_height, 14);
    EXPECT_EQ(l.layout.border_size, 25);
    EXPECT_EQ(l.layout.key_width, 25);
    EXPECT_FLOAT_EQ(l.layout.marker_scaling, 1.0f);
    EXPECT_EQ(l.layout.cursorbox_inset, 4);
    EXPECT_EQ(l.layout.cursorbox_line_gap, 2);
    EXPECT_EQ(l.layout.sample_length, 48);
    for (const AxisLayout& a : {l.layout.x_axis[0], l.layout.y_axis[0]}) {
      EXPECT_EQ(a.offset, matlab ? 0 : 3);
      EXPECT_EQ(a.tick_height, matlab ? -7 : 7);
      EXPECT_EQ(a.tick_font_clearance, 4);
    }
    // The text starts after the offset, the outward tick and the clearance, 3 + 7 + 4 = 14 pixels.
    // Inward ticks take no room outside, which leaves just the clearance of 4. The x labels lie
    // below y1 and the y labels left of x0, hence the opposite signs.
    EXPECT_EQ(l.layout.x_axis[0].text_start, l.layout.y1 + (matlab ? 4 : 3 + 7 + 4));
    EXPECT_EQ(l.layout.y_axis[0].text_start, l.layout.x0 - (matlab ? 4 : 3 + 7 + 4));
    EXPECT_TRUE(l.state.geometry_calculated);
  }
}

TEST(LayoutPassTest, ReferenceSizesAreInDeviceIndependentPixels) {
  Diagram d;
  d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1));
  LaidOut l(d);
  // The canvas must be swapped before Run. At a scale of 2 the measured 13 by 29 halves to 6.5 by
  // 14.5, and the layout keeps 6 and 14, the same as the unscaled font.
  l.canvas = RecordingCanvas(13, 29, 2.0);
  ASSERT_TRUE(l.Run());
  EXPECT_EQ(l.layout.font_reference_width, 6);
  EXPECT_EQ(l.layout.font_reference_height, 14);
}

// A setting above zero is taken as it is, whatever the width; zero and below choose by width. The
// cases fit width / 130 cut to a whole number and held within 8 to 11: 1429 gives 10, 500 is
// raised to 8 and 3000 is lowered to 11.
TEST(LayoutPassTest, AutomaticFontSizeFollowsTheWidth) {
  struct Case {
    int setting, width, expected;
  } cases[] = {{12, 500, 12}, {1, 5000, 1}, {0, 500, 8}, {-1, 1040, 8}, {0, 1300, 10}, {0, 1429, 10}, {0, 3000, 11}};
  for (const Case& c : cases) EXPECT_EQ(FontSizeInUse(c.setting, c.width), c.expected) << c.setting << " " << c.width;
}

TEST(LayoutPassTest, TicksAndGridLinesCountFromTheRoundedEnd) {
  Diagram d;
  // x: 5..105 in 5 steps of 20: the first tick is 20, and no tick lies past the axis.
  // y: 0.3..1.3 in 10 steps of 0.1: 1.3 is a multiple of the step within 2^-23.
  d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0.3f, 1.3f, 10, -1), Diagram::Axis(ABSCISSA_CRANKANGLE, 5, 105, 5, 1));
  // A second plot on the same axes lays them out again: the counts stay.
  d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0.3f, 1.3f, 10, -1), Diagram::Axis(ABSCISSA_CRANKANGLE, 5, 105, 5, 1));
  LaidOut l(d);
  ASSERT_TRUE(l.Run());
  const AxisLayout& x = l.layout.x_axis[0];
  EXPECT_FLOAT_EQ(x.step, 20.0f);
  // The layout's min is the first tick, not the end of the axis: 5 goes up to the next multiple of
  // 20. The tick offset is the 15 units between them in pixels, and the ticks are 20, 40, 60, 80
  // and 100.
  EXPECT_FLOAT_EQ(x.min, 20.0f);
  EXPECT_EQ(x.number_of_sub_lines, 4);
  EXPECT_EQ(x.tick_offset, static_cast<int>(15.0f * x.scaler));
  EXPECT_GT(x.tick_offset, 0);
  EXPECT_EQ(x.number_of_ticks, 5);
  EXPECT_DOUBLE_EQ(x.tick_spacing, (l.layout.x1 - l.layout.x0) / 5.0);
  EXPECT_FLOAT_EQ(x.scaler, (l.layout.x1 - l.layout.x0) / 100.0f);
  const AxisLayout& y = l.layout.y_axis[0];
  // The y axis counts down from its upper end. If float error rounded 1.3 down to 1.2, the offset
  // would not be 0 and the top one of the 11 ticks would be lost.
  EXPECT_FLOAT_EQ(y.max, 1.3f);
  EXPECT_EQ(y.tick_offset, 0);
  EXPECT_EQ(y.number_of_ticks, 11);
  EXPECT_EQ(y.number_of_sub_lines, 9);
}

// The cases place the limits between 4 and 5 and between -6 and -7. Inside them the values print
// unscaled, with as many decimals as a negative magnitude asks for. Outside them the power of ten
// moves into the axis label and the multiplier takes it out of the numbers, so 300000 at magnitude
// 5 reads 3.0.
TEST(LayoutPassTest, MagnitudeDecidesFormatLabelAndMultiplier) {
  struct Case {
    int magnitude;
    float max;  // from 0 in 10 steps
    const char* format;
    const char* suffix;
    float multiplier;
  } cases[] = {{5, 1e6f, "%0.1f", " x10^5", 1e-5f}, {4, 1e5f, "%0.0f", "", 1.0f},
               {0, 10, "%0.0f", "", 1.0f},          {-2, 0.1f, "%0.2f", "", 1.0f},
               {-6, 1e-5f, "%0.6f", "", 1.0f},      {-7, 1e-6f, "%0.1f", " x10^-7", 1e7f}};
  for (const Case& c : cases) {
    Diagram d;
    PlotAxis* y = Diagram::Axis(ABSCISSA_CRANKANGLE, 0, c.max, 10, c.magnitude);
    y->name = "p";
    d.Add(y, Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1));
    LaidOut l(d);
    ASSERT_TRUE(l.Run());
    EXPECT_EQ(l.layout.y_axis[0].format, c.format) << c.magnitude;
    EXPECT_EQ(l.layout.y_axis[0].label, std::string("p") + c.suffix) << c.magnitude;
    EXPECT_FLOAT_EQ(l.layout.y_axis[0].multiplier, c.multiplier) << c.magnitude;
  }
}

// The widest scale the Format dialog takes, -1e38 to 1e38, draws: its step, scaler and every
// label are numbers (an end of 1e308 was once a float's infinity, and every label read "-nan").
TEST(LayoutPassTest, TheWidestScaleTheSettingsTakeHasNumbersForEveryLabel) {
  // The range of 2e38 still fits a float, whose largest value is about 3.4e38. Magnitude 0 prints
  // the values in full, while 37 takes the path with a multiplier.
  for (const int magnitude : {0, 37}) {
    Diagram d;
    d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, -1e38f, 1e38f, 10, magnitude), Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1));
    LaidOut l(d);
    ASSERT_TRUE(l.Run());
    const AxisLayout& y = l.layout.y_axis[0];
    EXPECT_TRUE(std::isfinite(y.step) && y.step > 0) << y.step;
    EXPECT_TRUE(std::isfinite(y.scaler) && y.scaler > 0) << y.scaler;
    // The sub-lines leave out both ends of the axis, so counting to one past them covers the end
    // labels too, where the values are largest.
    for (int i = 0; i <= y.number_of_sub_lines + 1; ++i) {
      const std::string label = TickLabel(y, false, false, i);
      EXPECT_EQ(label.find("nan"), std::string::npos) << magnitude << ": " << label;
      EXPECT_EQ(label.find("inf"), std::string::npos) << magnitude << ": " << label;
    }
  }
}

// The decimals must show both the step and the first tick: a step of 10 from 12.5 needs one
// decimal although the step alone needs none. Floats widened to double, such as 0.1f, must not
// gain digits from their rounding error, and a step of 1/3, which has no finite decimal form,
// stops at 3.
TEST(LayoutPassTest, TickLabelsHaveTheDecimalsThatNameTheirGridLines) {
  struct Case {
    int magnitude;
    double step, first;
    int decimals;
  } cases[] = {
      {1, 2.5, 35, 1},     {1, 2.5, -10, 1},   {-1, 0.25, 0.5, 2}, {-1, 0.25f, -1.75f, 2},
      {-1, 0.1f, 0.3f, 1}, {-1, 0.1, -0.7, 1}, {0, 1, -3, 0},      {1, 5, -40, 0},
      {2, 50, -200, 0},    {-2, 0.05, 0.5, 2}, {5, 1, 5, 1},       {1, 10, 12.5, 1},  // a first tick between steps
      {1, 2.5, 1e9, 1},    {0, 1.0 / 3, 0, 3}, {0, 0, 7, 0},                          // no step: the magnitude's
  };
  for (const Case& c : cases)
    EXPECT_EQ(TickDecimals(c.magnitude, c.step, c.first), c.decimals) << c.step << " from " << c.first;
}

TEST(LayoutPassTest, EachYAxisIsFormattedByItsOwnFirstPlot) {
  Diagram d;
  d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1));
  PlotAxis* right = Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 0.005f, 5, -3);
  // The index sends this plot to y_axis[1]. Its magnitude of -3 calls for three decimals, which
  // the left axis does not need.
  right->axis_index = 1;
  d.Add(right, Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1));
  LaidOut l(d);
  ASSERT_TRUE(l.Run());
  EXPECT_EQ(l.layout.y_axis[0].format, "%0.0f");
  // Read with the left axis' format, every right label would print "0".
  EXPECT_EQ(l.layout.y_axis[1].format, "%0.3f");
}

// A cycle number on the x axis reads without decimals, while a y axis of the same abscissa kind
// keeps its two. An x axis that shows the abscissa itself gets three.
TEST(LayoutPassTest, ReadoutFormatsFollowTheAbscissa) {
  struct Case {
    uint32_t abscissa, source;
    int magnitude;
    const char* expected;
  } cases[] = {{ABSCISSA_CYCLE, PLOT_DATA, 2, "%s: %0.0f %s"},
               {ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, 2, "%s: %0.3f %s"},
               {ABSCISSA_TIME, PLOT_DATA, 2, "%s: %0.2f %s"},
               {ABSCISSA_TIME, PLOT_DATA, -2, "%s: %0.2f %s"}};
  for (const Case& c : cases) {
    Diagram d;
    PlotAxis* x = Diagram::Axis(c.abscissa, 0, 10, 5, c.magnitude);
    x->data_source_type = c.source;
    x->analysis_type = CALC_CRANKANGLE;
    d.Add(Diagram::Axis(c.abscissa, 0, 10, 5, 1), x);
    LaidOut l(d);
    l.layout.cursor_mode = 1;
    ASSERT_TRUE(l.Run());
    EXPECT_EQ(l.layout.x_axis[0].readout_format[0], c.expected) << c.abscissa << " " << c.magnitude;
    // A y axis of magnitude 1 reads with one decimal more than 4 - 2.
    EXPECT_EQ(l.layout.y_axis[0].readout_format[0], "%s: %0.2f %s");
  }
  // Here no cursor mode is set, and the readout format shrinks to a single text field without a
  // number.
  Diagram d;
  d.Add(Diagram::Axis(ABSCISSA_TIME, 0, 10, 5, 1), Diagram::Axis(ABSCISSA_TIME, 0, 10, 5, 1));
  LaidOut l(d);
  ASSERT_TRUE(l.Run());
  EXPECT_EQ(l.layout.x_axis[0].readout_format[0], "%s");
}

// The depth is five font heights, 14 * 5 = 70 pixels, taken from the right side of the plot area.
// The normal type must stay first in the list, since its x1 is what the other types are compared
// with.
TEST(LayoutPassTest, WaterfallDepthNarrowsThePlotArea) {
  int plain_x1 = 0;
  for (int type : {kPlotNormal, kPlotWaterfallFilled, kPlotWaterfallWireframe, kPlotSpectrogram}) {
    Diagram d;
    d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1));
    LaidOut l(d);
    l.layout.plot_type = type;
    ASSERT_TRUE(l.Run());
    const bool waterfall = type == kPlotWaterfallFilled || type == kPlotWaterfallWireframe;
    EXPECT_EQ(l.layout.waterfall_x_offset, waterfall ? 14 * 5 : 0);
    EXPECT_EQ(l.layout.waterfall_y_offset, waterfall ? 14 * 5 : 0);
    if (type == kPlotNormal) plain_x1 = l.layout.x1;
    EXPECT_EQ(l.layout.x1, plain_x1 - l.layout.waterfall_x_offset);
    // The spectrogram buffer has one cell for each pixel of the plot area and stays empty for the
    // other types.
    const size_t cells = static_cast<size_t>(l.layout.x1 - l.layout.x0) * (l.layout.y1 - l.layout.y0);
    EXPECT_EQ(l.layout.spectrogram.size(), type == kPlotSpectrogram ? cells : 0u);
  }
}

TEST(LayoutPassTest, NoLayoutWithoutPlotsOrRoom) {
  Diagram empty;
  LaidOut none(empty);
  // 77 is a marker: with no plots, Calculate must return before it writes to the layout.
  none.layout.x0 = 77;
  EXPECT_FALSE(none.Run());
  EXPECT_EQ(none.layout.x0, 77);
  EXPECT_TRUE(none.layout.x_axis.empty());
  EXPECT_FALSE(none.state.geometry_calculated);

  Diagram d;
  d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1));
  LaidOut tiny(d);
  EXPECT_FALSE(tiny.Run(60, 40));
  EXPECT_FALSE(tiny.state.geometry_calculated);
}

// The points get four entries more than the 11 samples. The visible range takes one sample beyond
// each end of the axis 2 to 8, that is 1 to 9, so a line can reach the edges of the plot area.
// Samples outside the range still get their pixel.
TEST(LayoutPassTest, XPixelsAndVisibleRangeOfEveryPlot) {
  Diagram d;
  PlotAxis* x = Diagram::Axis(ABSCISSA_CRANKANGLE, 2, 8, 6, 0);
  d.Hold(x, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  PlotData* plot = d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1), x);
  plot->point_count = 11;
  LaidOut l(d);
  ASSERT_TRUE(l.Run());
  const PlotData* p = l.state.GetPlotList();
  ASSERT_EQ(p->points.size(), 15u);
  const float scaler = l.layout.x_axis[0].scaler;
  for (int i = 0; i < 11; ++i) EXPECT_EQ(p->points[i].x, static_cast<int>(l.layout.x0 + scaler * (i - 2.0f))) << i;
  EXPECT_EQ(p->first_visible, 1u);
  EXPECT_EQ(p->last_visible, 9u);
  EXPECT_EQ(p->visible_count, 9u);
}

TEST(LayoutPassTest, ColourKeyTakesRoomOnTheRight) {
  Diagram d;
  d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1));
  LaidOut plain(d);
  ASSERT_TRUE(plain.Run());
  EXPECT_EQ(plain.layout.x2, plain.layout.x1);

  // Editing the diagram's list now does not touch the state inside plain; a second LaidOut is
  // needed to pick up the key. The z axis then runs from the map's minimum to minimum plus range,
  // 0 to 100.
  d.head->show_colour_key = 1;
  d.head->colour_map = 2;
  d.head->colour_map_min = 0;
  d.head->colour_map_range = 100;
  LaidOut keyed(d);
  ASSERT_TRUE(keyed.state.plot_z_axis);
  ASSERT_TRUE(keyed.Run());
  EXPECT_LT(keyed.layout.x1, plain.layout.x1);
  EXPECT_GT(keyed.layout.x2, keyed.layout.x1);
  EXPECT_LT(keyed.layout.z_axis_x, 800);
  EXPECT_FLOAT_EQ(keyed.layout.z_axis[0].max, 100.0f);
  EXPECT_FLOAT_EQ(keyed.layout.z_axis[0].min, 0.0f);
  EXPECT_EQ(keyed.layout.z_axis[0].tick_offset, 0);
}

}  // namespace
}  // namespace kordal::plot
