#include "plot/plot_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "plot/plot_host.h"
#include "tests/support/channel_fixtures.h"

namespace {

using kordal::plot::PlotHost;
using kordal::plot::PlotState;

class FakeHost : public PlotHost {
 public:
  uint32_t GetCurrentCycle() const override { return cycle; }
  void SetCurrentCycle(uint32_t c) override { cycle = c; }
  bool SetModified() override {
    const bool was = modified;
    modified = true;
    return was;
  }
  bool IsZoomLocked() const override { return false; }
  bool IsMarqueeZoomTool() const override { return true; }
  void SyncDiagramAxes(const PlotState*, bool, bool, bool) override {}
  const DiagramStyle& GetDefaultDiagramStyle() const override { return style; }

  uint32_t cycle = 7;
  bool modified = false;
  DiagramStyle style;
};

// A list of plots, freed at the end of the test.
class PlotList {
 public:
  ~PlotList() { FreePlotList(&head); }
  PlotData* Add(PlotAxis* y = nullptr, PlotAxis* x = nullptr) {
    PlotData* plot = AppendPlot(&head);
    plot->y_axis = y;
    plot->x_axis = x;
    return plot;
  }
  PlotData* head = nullptr;
};

PlotAxis* Axis(uint32_t abscissa, uint32_t source_type = PLOT_ANALYSIS) {
  PlotAxis* axis = NewPlotAxis();
  axis->abscissa_kind = abscissa;
  axis->data_source_type = source_type;
  return axis;
}

std::vector<PlotData*> Plots(const PlotState& state) {
  std::vector<PlotData*> plots;
  for (PlotData* plot = state.GetPlotList(); plot; plot = plot->next) plots.push_back(plot);
  return plots;
}

TEST(PlotStateAxisUsage, IndexAboveOneMovesLeft) {
  PlotList list;
  list.Add(Axis(ABSCISSA_CRANKANGLE))->y_axis->axis_index = 5;
  PlotState state(nullptr, nullptr, list.head);
  state.UpdateAxisUsage();
  EXPECT_EQ(state.GetPlotList()->y_axis->axis_index, 0);
  EXPECT_TRUE(state.plot_left_y_axis);
  EXPECT_FALSE(state.plot_right_y_axis);
  EXPECT_FALSE(state.plot_z_axis);
}

TEST(PlotStateAxisUsage, PendingRescaleIsTheLargestPerSide) {
  PlotList list;
  list.Add(Axis(ABSCISSA_CRANKANGLE))->y_axis->autoscale = 2;
  list.Add(Axis(ABSCISSA_CRANKANGLE))->y_axis->autoscale = 3;
  PlotData* right = list.Add(Axis(ABSCISSA_CRANKANGLE));
  right->y_axis->axis_index = 1;
  right->y_axis->autoscale = 1;
  list.Add()->show_colour_key = 1;  // no y axis, only a colour key
  PlotState state(nullptr, nullptr, list.head);
  state.UpdateAxisUsage();
  EXPECT_EQ(state.pending_rescale[0], 3);
  EXPECT_EQ(state.pending_rescale[1], 1);
  EXPECT_TRUE(state.plot_left_y_axis && state.plot_right_y_axis && state.plot_z_axis);
}

class SortIndexTest : public ::testing::Test {
 protected:
  SortIndexTest() : channel_(std::make_unique<ChannelData>()) { channel_->data = values_; }
  PlotAxis* SortedAxis(uint8_t order) {
    PlotAxis* axis = Axis(ABSCISSA_CYCLE);
    axis->sort_order = order;
    axis->channel_data = channel_.get();
    return axis;
  }
  // Ten cycles; sorted descending by hand: 7 (9.5), 2 (8), 9 (6), 0 (5), 4 (4.5), 5 (3),
  // 1 (2), 8 (1), 3 (-1), 6 (-4).
  float values_[100] = {5, 2, 8, -1, 4.5f, 3, -4, 9.5f, 1, 6};
  std::unique_ptr<ChannelData> channel_;
};

TEST_F(SortIndexTest, FilePlotSortedDescending) {
  PlotList list;
  list.Add(SortedAxis(2))->cycle_count = 10;
  PlotState state(nullptr, nullptr, list.head);
  state.UpdateDataLengths();
  EXPECT_EQ(state.GetPlotList()->y_axis->index_map, (std::vector<uint32_t>{7, 2, 9, 0, 4, 5, 1, 8, 3, 6}));
}

TEST_F(SortIndexTest, LivePlotFillsTheRingWithTheLastSortedCycle) {
  for (uint32_t i = 10; i < 40; ++i) values_[i] = 100.0f + static_cast<float>(i);  // cycles 10..39 largest
  auto daq = std::make_unique<DAQStructure>();
  DataSource live;
  daq->daq_source = &live;
  daq->cycles = 90;
  daq->buffer_cycles = 10;
  PlotList list;
  PlotData* plot = list.Add(SortedAxis(1));
  plot->cycle_count = 40;
  plot->data_source = &live;
  PlotState state(nullptr, daq.get(), list.head);
  state.UpdateDataLengths();
  const std::vector<uint32_t>& map = state.GetPlotList()->y_axis->index_map;
  ASSERT_EQ(map.size(), 100u);
  EXPECT_EQ(std::vector<uint32_t>(map.begin(), map.begin() + 10),
            (std::vector<uint32_t>{6, 3, 8, 1, 5, 4, 0, 9, 2, 7}));
  for (uint32_t i = 10; i < 40; ++i) EXPECT_EQ(map[i], i);
  for (uint32_t i = 40; i < 100; ++i) EXPECT_EQ(map[i], map[39]) << i;
}

TEST_F(SortIndexTest, PermutationStaysInsideCyclesAndLength) {
  struct Case {
    uint32_t cycles, length;
    std::vector<uint32_t> expected;
  };
  for (const Case& c : {Case{10, 4, {3, 1, 0, 2}},  // only the first four cycles are sorted
                        Case{0, 5, {}},             // no cycle yet: nothing names a missing cycle
                        Case{10, 0, {}}}) {
    PlotList list;
    list.Add(SortedAxis(1))->cycle_count = c.cycles;
    PlotState state(nullptr, nullptr, list.head);
    PlotData* plot = state.GetPlotList();
    state.UpdateSortIndex(plot, plot->y_axis, c.length);
    EXPECT_EQ(plot->y_axis->index_map, c.expected) << c.cycles << " " << c.length;
  }
}

TEST_F(SortIndexTest, LeavingTheCycleAbscissaDropsThePermutation) {
  PlotList list;
  list.Add(SortedAxis(2))->cycle_count = 10;
  PlotState state(nullptr, nullptr, list.head);
  state.UpdateDataLengths();
  ASSERT_EQ(state.GetPlotList()->y_axis->index_map.size(), 10u);
  state.GetPlotList()->y_axis->abscissa_kind = ABSCISSA_CRANKANGLE;
  state.UpdateDataLengths();
  EXPECT_TRUE(state.GetPlotList()->y_axis->index_map.empty());
}

TEST(PlotStateStyles, NewPlotTakesTheStyleOfItsPosition) {
  FakeHost host;
  std::vector<TraceStyle> styles(5);
  for (size_t i = 0; i < styles.size(); ++i) {
    styles[i].line_colour = Colour{static_cast<uint8_t>(10 * i), 20, 30};
    styles[i].marker_colour = Colour{40, static_cast<uint8_t>(10 * i), 60};
    styles[i].line_width = static_cast<int32_t>(i + 1);
  }
  ASSERT_TRUE(host.style.SetTraceStyles(styles));
  host.style.SetMeanLine(4, 102);
  PlotList list;
  for (int i = 0; i < 2; ++i) {
    PlotData* styled = list.Add(Axis(ABSCISSA_CRANKANGLE));
    styled->trace_style.line_colour = styled->trace_style.marker_colour = kRed;
  }
  PlotData* fresh = list.Add(Axis(ABSCISSA_CRANKANGLE));
  fresh->y_axis->min = -5;
  fresh->y_axis->max = 15;
  fresh->colour_map = 3;
  list.Add();  // neither y nor z axis
  PlotState state(&host, nullptr, list.head);
  state.geometry_calculated = true;
  state.AssignDefaultTraceStyles();
  const std::vector<PlotData*> plots = Plots(state);
  EXPECT_EQ(plots[0]->trace_style.line_colour, kRed);
  EXPECT_EQ(plots[2]->trace_style.line_colour, styles[2].line_colour);
  EXPECT_EQ(plots[2]->trace_style.marker_colour, styles[2].marker_colour);
  EXPECT_EQ(plots[2]->trace_style.line_width, 3);
  EXPECT_EQ(plots[2]->mean_style.line_colour, styles[2].line_colour);
  EXPECT_EQ(plots[2]->mean_style.line_width, 4);
  EXPECT_EQ(plots[2]->mean_style.line_style, 102);
  EXPECT_EQ(plots[2]->envelope_colour, (Colour{20, 20, 30, 255}));
  EXPECT_FLOAT_EQ(plots[2]->colour_map_min, -5);
  EXPECT_FLOAT_EQ(plots[2]->colour_map_range, 20);
  EXPECT_EQ(plots[2]->show_colour_key, 1);
  EXPECT_EQ(plots[3]->trace_style.line_colour, styles[3].line_colour);
  EXPECT_FLOAT_EQ(plots[3]->colour_map_min, 0);
  EXPECT_FLOAT_EQ(plots[3]->colour_map_range, 1);
  EXPECT_FALSE(state.geometry_calculated);
}

TEST(PlotStateStyles, MarkersForCycleResults) {
  struct Case {
    const char* what;
    uint32_t x_source;
    uint32_t cycles;
    int32_t marker;
  };
  for (const Case& c : {Case{"result over result", PLOT_ANALYSIS, 50, kMarkerHollow},
                        Case{"one cycle over the cycle number", PLOT_ABSCISSA, 1, kMarkerHollow},
                        Case{"many cycles over the cycle number", PLOT_ABSCISSA, 50, kMarkerNone}}) {
    PlotList list;
    list.Add(Axis(ABSCISSA_CYCLE), Axis(ABSCISSA_CYCLE, c.x_source))->cycle_count = c.cycles;
    PlotState state(nullptr, nullptr, list.head);
    state.AssignDefaultTraceStyles();
    EXPECT_EQ(state.GetPlotList()->trace_style.marker_type, c.marker) << c.what;
  }
}

TEST(PlotStatePrint, DarkDiagramInvertsAndRestores) {
  PlotList list;
  PlotData* plot = list.Add(Axis(ABSCISSA_CRANKANGLE));
  plot->trace_style.line_colour = Colour{255, 255, 0};
  plot->trace_style.marker_colour = Colour{0, 200, 255};
  plot->mean_style.line_colour = Colour{10, 20, 30};
  plot->polytropic_style.line_colour = Colour{1, 2, 3};
  plot->envelope_colour = kNullColour;
  PlotState state(nullptr, nullptr, list.head);
  state.colour_scheme.plot_background = kBlack;
  state.colour_scheme.axis = kWhite;
  const PlotColourScheme before_scheme = state.colour_scheme;
  const TraceStyle before_line = state.GetPlotList()->trace_style;

  PlotColourScheme saved;
  state.UsePrintColours(false, &saved);
  const PlotData* p = state.GetPlotList();
  EXPECT_EQ(state.colour_scheme.plot_background, kWhite);
  EXPECT_EQ(state.colour_scheme.window_background, kWhite);
  EXPECT_EQ(state.colour_scheme.axis, kBlack);
  EXPECT_EQ(state.colour_scheme.legend_background, before_scheme.legend_background);
  EXPECT_EQ(p->trace_style.line_colour, (Colour{0, 0, 255}));
  EXPECT_EQ(p->trace_style.marker_colour, (Colour{255, 55, 0}));
  EXPECT_EQ(p->mean_style.line_colour, (Colour{245, 235, 225}));
  EXPECT_EQ(p->polytropic_style.line_colour, (Colour{1, 2, 3}));
  EXPECT_EQ(p->envelope_colour, kNullColour);

  state.UsePrintColours(true, &saved);
  EXPECT_EQ(state.colour_scheme, before_scheme);
  EXPECT_EQ(p->trace_style, before_line);
  EXPECT_EQ(p->mean_style.line_colour, (Colour{10, 20, 30}));
}

TEST(PlotStatePrint, LightDiagramKeepsTraceColours) {
  PlotList list;
  list.Add(Axis(ABSCISSA_CRANKANGLE))->trace_style.line_colour = Colour{255, 255, 0};
  PlotState state(nullptr, nullptr, list.head);
  PlotColourScheme saved;
  state.UsePrintColours(false, &saved);
  EXPECT_EQ(state.GetPlotList()->trace_style.line_colour, (Colour{255, 255, 0}));
  state.UsePrintColours(true, &saved);
  EXPECT_EQ(state.GetPlotList()->trace_style.line_colour, (Colour{255, 255, 0}));
}

TEST(PlotStateList, KeepsItsOwnCopy) {
  PlotList list;
  list.Add(Axis(ABSCISSA_CRANKANGLE))->label = "first";
  PlotState state(nullptr, nullptr, list.head);
  list.head->label = "changed";
  EXPECT_EQ(state.GetPlotList()->label, "first");
  EXPECT_NE(state.GetPlotList(), list.head);

  state.GetPlotList()->trace_style.line_colour = kRed;
  PlotList other;
  other.Add(Axis(ABSCISSA_CRANKANGLE))->label = "second";
  state.SetPlotList(other.head, true);
  EXPECT_EQ(state.GetPlotList()->label, "second");
  EXPECT_EQ(state.GetPlotList()->trace_style.line_colour, kRed);
  state.SetPlotList(other.head, false);
  EXPECT_FALSE(state.GetPlotList()->trace_style.line_colour.is_set);
}

TEST(PlotStateList, ReplaceDataSource) {
  FilePtr file = CrankFile(2, 1);
  DataSource old_source, new_source, other_source;
  old_source.file = new_source.file = other_source.file = file.get();
  old_source.unique_id = 11;
  new_source.unique_id = 12;
  other_source.unique_id = 13;
  PlotList list;
  list.Add(Axis(ABSCISSA_CRANKANGLE))->data_source = &old_source;
  list.Add(Axis(ABSCISSA_CRANKANGLE))->data_source = &other_source;
  list.Add(Axis(ABSCISSA_CRANKANGLE))->data_source = &old_source;
  for (PlotData* p = list.head; p; p = p->next) p->status = STATUS_OK;

  PlotState moved(nullptr, nullptr, list.head);
  moved.ReplaceDataSource(11, 99, &new_source);
  std::vector<PlotData*> plots = Plots(moved);
  ASSERT_EQ(plots.size(), 3u);
  EXPECT_EQ(plots[0]->data_source, &new_source);
  EXPECT_EQ(plots[0]->status, STATUS_OK);
  EXPECT_EQ(plots[1]->data_source, &other_source);
  EXPECT_EQ(plots[2]->data_source, &new_source);

  PlotState closed(nullptr, nullptr, list.head);
  closed.ReplaceDataSource(11, 0, nullptr);
  plots = Plots(closed);
  ASSERT_EQ(plots.size(), 1u);
  EXPECT_EQ(plots[0]->data_source, &other_source);
}

TEST(PlotStateHost, CycleAndModified) {
  FakeHost host;
  PlotState state(&host, nullptr, nullptr);
  EXPECT_EQ(state.GetCurrentCycle(), 7u);
  state.SetFollowHostCycle(false);
  state.SetCycle(3);
  EXPECT_EQ(state.GetCurrentCycle(), 3u);
  EXPECT_FALSE(state.SetModified());
  EXPECT_TRUE(host.modified);

  PlotState alone(nullptr, nullptr, nullptr);
  alone.SetCycle(4);
  EXPECT_EQ(alone.GetCurrentCycle(), 4u);
  EXPECT_FALSE(alone.SetModified());
}

TEST(PlotStateTitle, DistinctYAxisNames) {
  PlotList list;
  list.Add(Axis(ABSCISSA_CRANKANGLE))->y_axis->name = "PCYL1";
  list.Add(Axis(ABSCISSA_CRANKANGLE))->y_axis->name = "PCYL1";
  list.Add(Axis(ABSCISSA_CRANKANGLE))->y_axis->title = "Pressure 2";
  list.Add();
  PlotState state(nullptr, nullptr, list.head);
  state.UpdateAxisTitle();
  EXPECT_EQ(state.GetAxisTitle(), "PCYL1, Pressure 2");
}

}  // namespace
