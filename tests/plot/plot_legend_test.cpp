#include "plot/plot_legend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "daq/daq_structure.h"
#include "plot/readout_format.h"
#include "plot/recording_canvas.h"
#include "tests/plot/layout_fixtures.h"

namespace kordal::plot {
namespace {

using testing::Diagram;

// A layout by hand: plot area from x0 = 50, y0 = 20, x axis at 20 pixels per unit from 0.
PlotLayout HandLayout() {
  PlotLayout layout;
  layout.x0 = 50;
  layout.y0 = 20;
  layout.x1 = 450;
  layout.y1 = 220;
  layout.x_axis.assign(1, AxisLayout{});
  layout.y_axis.assign(2, AxisLayout{});
  layout.z_axis.assign(1, AxisLayout{});
  layout.x_axis[0].scaler = 20.0f;
  layout.cursorbox_inset = 4;
  layout.cursorbox_line_gap = 2;
  layout.font_reference_height = 14;
  layout.sample_length = 48;
  return layout;
}

// A crank-angle plot whose x data runs 8.8, 9.2, ... 12.0.
PlotData* SampledPlot(Diagram& d, const char* name = "P1") {
  PlotAxis* x = Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 20, 5, 1);
  PlotAxis* y = Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1);
  y->name = name;
  d.Hold(x, {8.8f, 9.2f, 9.6f, 10.0f, 10.4f, 10.8f, 11.2f, 11.6f, 12.0f});
  PlotData* p = d.Add(y, x);
  p->point_count = 9;
  return p;
}

std::vector<std::string> Names(const std::vector<LegendRow>& rows) {
  std::vector<std::string> names;
  for (const LegendRow& row : rows) names.push_back(row.name);
  return names;
}

TEST(PlotLegendTest, RowsOfStatisticLinesWithTheirSuffixes) {
  Diagram d;
  PlotData* p = SampledPlot(d);
  p->envelope = 1;
  p->y_axis->mean_mode = 2;
  PlotState plain(nullptr, nullptr, d.head);
  EXPECT_EQ(Names(LegendRows(plain, 1)), (std::vector<std::string>{"P1", "P1MAX", "P1MIN", "P1DIFF"}));

  auto daq = std::make_unique<DAQStructure>();
  std::strcpy(daq->stats_names[kSuffixMaximum], "Hi");
  std::strcpy(daq->stats_names[kSuffixMinimum], "Lo");
  std::strcpy(daq->stats_names[kSuffixDifference], "Dx");
  PlotState with_daq(nullptr, daq.get(), d.head);
  EXPECT_EQ(Names(LegendRows(with_daq, 1)), (std::vector<std::string>{"P1", "P1Hi", "P1Lo", "P1Dx"}));

  p->statistic = 3;
  p->y_axis->plot_sum = 1;
  p->y_axis->std_dev_mode = 2;
  PlotState statistic(nullptr, nullptr, d.head);
  EXPECT_EQ(Names(LegendRows(statistic, 1)), (std::vector<std::string>(6, "P1")));
}

TEST(PlotLegendTest, PlotsWithoutBothAxesOrHiddenGiveNoRows) {
  Diagram d;
  SampledPlot(d, "shown");
  SampledPlot(d, "hidden")->hidden = 1;
  PlotData* no_y = SampledPlot(d, "no y");
  FreePlotAxis(no_y->y_axis);
  no_y->y_axis = nullptr;
  PlotData* other = SampledPlot(d, "cycle");
  other->y_axis->abscissa_kind = ABSCISSA_CYCLE;
  PlotState state(nullptr, nullptr, d.head);
  EXPECT_EQ(Names(LegendRows(state, 1)), (std::vector<std::string>{"shown"}));
}

TEST(PlotLegendTest, LabelThreeWithoutSourceIsUnknown) {
  Diagram d;
  SampledPlot(d)->label = "mine";
  PlotState state(nullptr, nullptr, d.head);
  EXPECT_EQ(LegendRows(state, 3)[0].label, "Unknown");
  EXPECT_EQ(LegendRows(state, 2)[0].label, "mine");
  EXPECT_EQ(LegendRows(state, 5)[0].label, "Unknown:P1");
}

TEST(PlotLegendTest, NearestAndPrecedingSamples) {
  const float d[] = {8.8f, 9.2f, 9.6f, 10.0f, 10.4f};
  struct Case {
    float value;
    uint32_t nearest;
    int at_or_before;
  } cases[] = {{8.0f, 0, -1},  {8.8f, 0, 0},   {9.0f, 0, 0},  {9.05f, 1, 0}, {10.0f, 3, 3},
               {10.15f, 3, 3}, {10.25f, 4, 3}, {10.4f, 4, 4}, {11.0f, 4, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(NearestSample(d, 5, c.value), c.nearest) << c.value;
    EXPECT_EQ(SampleAtOrBefore(d, 5, c.value), c.at_or_before) << c.value;
  }
  EXPECT_EQ(SampleAtOrBefore(d, 0, 9.0f), -1);
}

TEST(PlotLegendTest, MovedCursorSnapsToTheNearestSample) {
  struct Case {
    float pixel_value;  // where the cursor was released
    int step;
    float snapped;
  } cases[] = {{10.25f, 0, 10.4f}, {10.15f, 0, 10.0f}, {10.25f, 3, 11.6f}, {10.25f, -4, 8.8f}, {10.25f, 9, 10.25f}};
  for (const Case& c : cases) {
    Diagram d;
    SampledPlot(d);
    PlotState state(nullptr, nullptr, d.head);
    PlotLayout layout = HandLayout();
    layout.cursor_mode = 1;
    layout.cursor_1_moved = true;
    layout.cursor_1_step = c.step;
    layout.cursor_1_x = 50 + static_cast<int>(c.pixel_value * 20.0f);
    layout.cursor_1_value = c.pixel_value;
    RecordingCanvas canvas;
    LayoutLegend(state, layout, canvas, 800, 600);
    EXPECT_FLOAT_EQ(layout.cursor_1_value, c.snapped) << c.pixel_value << " " << c.step;
    EXPECT_FALSE(layout.cursor_1_moved);
    EXPECT_EQ(layout.cursor_1_step, 0);
    EXPECT_NEAR(layout.cursor_1_x, 50 + c.snapped * 20.0f, 1.0);
  }
}

TEST(PlotLegendTest, SnappingReadsOnlyTheValuesHeld) {
  Diagram d;
  PlotData* p = SampledPlot(d);
  p->point_count = 1000;  // more than the nine values the x axis holds
  PlotState state(nullptr, nullptr, d.head);
  PlotLayout layout = HandLayout();
  layout.cursor_mode = 1;
  layout.cursor_1_moved = true;
  layout.cursor_1_x = 50 + 19 * 20;
  RecordingCanvas canvas;
  LayoutLegend(state, layout, canvas, 800, 600);
  EXPECT_FLOAT_EQ(layout.cursor_1_value, 12.0f);
  EXPECT_EQ(state.GetPlotList()->cursor1_sample, 8);
}

TEST(PlotLegendTest, CursorSampleIndices) {
  Diagram d;
  SampledPlot(d);
  PlotState state(nullptr, nullptr, d.head);
  PlotLayout layout = HandLayout();
  layout.cursor_mode = 2;
  layout.cursor_1_value = 8.0f;
  layout.cursor_2_value = 10.0f;
  RecordingCanvas canvas;
  LayoutLegend(state, layout, canvas, 800, 600);
  EXPECT_EQ(state.GetPlotList()->cursor1_sample, -1);
  EXPECT_EQ(state.GetPlotList()->cursor2_sample, 3);
  EXPECT_EQ(layout.cursor_2_x, 250);
}

TEST(PlotLegendTest, BoxSizeFromTheTextsItShows) {
  Diagram d;
  SampledPlot(d, "Pcyl");
  PlotState state(nullptr, nullptr, d.head);
  PlotLayout layout = HandLayout();
  RecordingCanvas canvas(6, 14);
  LayoutLegend(state, layout, canvas, 800, 600);
  // No cursors: the label alone, no header line; inset once for the text and twice around.
  EXPECT_EQ(layout.cursorbox_width, 4 * 6 + 3 * 4);
  EXPECT_EQ(layout.cursorbox_height, 16 + 2);

  layout.legend_style = 0x2;
  LayoutLegend(state, layout, canvas, 800, 600);
  EXPECT_EQ(layout.cursorbox_width, 4 * 6 + 3 * 4 + 4 + 48);
  EXPECT_EQ(layout.marker_column, 0);

  state.GetPlotList()->trace_style.line_style = kPenStyleTransparent;
  state.GetPlotList()->trace_style.marker_size = 5;
  LayoutLegend(state, layout, canvas, 800, 600);
  EXPECT_EQ(layout.cursorbox_width, 4 * 6 + 3 * 4 + 3 * 5 + 4);
  EXPECT_EQ(layout.marker_column, 5);
}

TEST(PlotLegendTest, BoxHoldsTheValuesShownAtTheCursor) {
  Diagram d;
  PlotData* p = SampledPlot(d, "P");
  p->cycle_count = 1;
  d.Hold(p->y_axis, {1, 2, 3, 4, 123456789.0f, 6, 7, 8, 9});
  PlotState state(nullptr, nullptr, d.head);
  PlotLayout layout = HandLayout();
  layout.cursor_mode = 1;
  layout.cursor_1_value = 10.4f;
  for (AxisLayout* axis : {&layout.x_axis[0], &layout.y_axis[0]})
    for (std::string& format : axis->readout_format) format = "%s: %0.2f %s";
  RecordingCanvas canvas(6, 14);
  LayoutLegend(state, layout, canvas, 800, 600);
  ASSERT_EQ(state.GetPlotList()->cursor1_sample, 4);
  // "P: 123456792.00 " is wider than the axis ends "P: 0.00 " and "P: 100.00 ".
  EXPECT_GE(layout.cursorbox_width, 16 * 6 + 3 * 4);
}

TEST(PlotLegendTest, OverWideBoxStaysInsideTheWindow) {
  Diagram d;
  SampledPlot(d, "a very long channel name for a narrow window");
  PlotState state(nullptr, nullptr, d.head);
  PlotLayout layout = HandLayout();
  layout.cursorbox_x_offset = 10;
  layout.cursorbox_y_offset = 500;
  RecordingCanvas canvas(6, 14);
  LayoutLegend(state, layout, canvas, 200, 300);
  EXPECT_GT(layout.cursorbox_width, 200);
  EXPECT_EQ(layout.cursorbox_x_offset, -50);
  EXPECT_EQ(layout.cursorbox_y_offset, 300 - layout.cursorbox_height - 20);
}

}  // namespace
}  // namespace kordal::plot
