#include "plot/axis_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/analysis_settings.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "plot/axis_scale.h"
#include "plot/plot_host.h"
#include "realtime/engine_parameters.h"
#include "realtime/source_data.h"
#include "tests/plot/crank_plot_fixture.h"

namespace {

using namespace kordal::plot;

class FakeHost : public PlotHost {
 public:
  uint32_t GetCurrentCycle() const override { return 0; }
  void SetCurrentCycle(uint32_t) override {}
  bool SetModified() override {
    const bool was = modified;
    modified = true;
    return was;
  }
  bool IsZoomLocked() const override { return zoom_lock; }
  bool IsMarqueeZoomTool() const override { return true; }
  void SyncDiagramAxes(const PlotState*, bool copy_x, bool copy_y, bool all_tabs) override {
    ++syncs;
    EXPECT_TRUE(copy_x);
    EXPECT_FALSE(copy_y);
    EXPECT_FALSE(all_tabs);
  }
  const DiagramStyle& GetDefaultDiagramStyle() const override { return style; }

  bool modified = false;
  bool zoom_lock = false;
  int syncs = 0;
  DiagramStyle style;
};

// A channel record over caller-owned values; the plots point at it without owning it.
struct Channel {
  explicit Channel(std::vector<float> v, float lo = 0.0f, float hi = 0.0f) : values(std::move(v)) {
    record.data = values.data();
    record.samples_per_cycle = static_cast<uint32_t>(values.size());
    record.min = lo;
    record.max = hi;
  }
  std::vector<float> values;
  ChannelData record{};
};

class List {
 public:
  ~List() { FreePlotList(&head); }
  // A valid plot of one cycle of `y` over `x` (either may be null).
  PlotData* Add(uint32_t x_kind, uint32_t y_kind, Channel* x = nullptr, Channel* y = nullptr) {
    PlotData* plot = AppendPlot(&head);
    plot->status = STATUS_OK;
    plot->cycle_count = 1;
    plot->x_axis = NewPlotAxis();
    plot->x_axis->abscissa_kind = x_kind;
    plot->x_axis->data_source_type = PLOT_ABSCISSA;
    if (x) plot->x_axis->channel_data = &x->record;
    plot->y_axis = NewPlotAxis();
    plot->y_axis->abscissa_kind = y_kind;
    plot->y_axis->data_source_type = PLOT_DATA;
    if (y) {
      plot->y_axis->channel_data = &y->record;
      plot->point_count = y->record.samples_per_cycle;
    }
    return plot;
  }
  PlotData* head = nullptr;
};

PlotLayout CursorLayout(int mode) {
  PlotLayout layout;
  layout.x0 = 50;
  layout.x_axis.resize(1);
  layout.x_axis[0].scaler = 2.0f;
  layout.cursor_mode = mode;
  layout.cursor_1_x = 300;
  layout.cursor_2_x = 100;
  return layout;
}

TEST(ZoomBetweenCursors, ZoomsToTheSpanBetweenTheTwinCursors) {
  List list;
  list.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE)->x_axis->min = -360.0f;
  FakeHost host;
  PlotState state(&host, nullptr, list.head);
  state.geometry_calculated = true;
  ASSERT_TRUE(ZoomBetweenCursors(state, CursorLayout(2), {1000, 600}));
  const PlotAxis& x = *state.GetPlotList()->x_axis;
  // (100 - 50) / 2 - 360 and (300 - 50) / 2 - 360, out to whole steps of 10: both cursors
  // stay in view.
  EXPECT_FLOAT_EQ(x.min, -340.0f);
  EXPECT_FLOAT_EQ(x.max, -230.0f);
  EXPECT_EQ(x.steps, 11u);
  EXPECT_TRUE(host.modified);
  EXPECT_FALSE(state.geometry_calculated);
}

TEST(ZoomBetweenCursors, WithoutTwinCursorsNothingChanges) {
  for (int mode : {0, 1}) {
    List list;
    list.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE)->x_axis->min = -360.0f;
    FakeHost host;
    PlotState state(&host, nullptr, list.head);
    state.geometry_calculated = true;
    EXPECT_FALSE(ZoomBetweenCursors(state, CursorLayout(mode), {1000, 600}));
    EXPECT_FLOAT_EQ(state.GetPlotList()->x_axis->min, -360.0f);
    EXPECT_FLOAT_EQ(state.GetPlotList()->x_axis->max, 10.0f);
    EXPECT_FALSE(host.modified);
    EXPECT_TRUE(state.geometry_calculated);
  }
}

TEST(ZoomBetweenCursors, ANarrowClientStillZoomsWithOneStep) {
  List list;
  list.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE)->x_axis->min = -360.0f;
  PlotState state(nullptr, nullptr, list.head);
  ASSERT_TRUE(ZoomBetweenCursors(state, CursorLayout(2), {60, 60}));
  float lo = 0, hi = 0;
  uint32_t steps = 0;
  int32_t magnitude = 0;
  zoom_axis(-335.0f, -235.0f, 1, false, &lo, &hi, &steps, &magnitude);
  EXPECT_EQ(state.GetPlotList()->x_axis->steps, steps);
  EXPECT_GE(steps, 1u);
}

TEST(ZoomLock, XCommandsCopyTheXRangeAndYCommandsNothing) {
  Channel x({-360.0f, 0.0f, 360.0f});
  Channel y({1.0f, 5.0f, 3.0f});
  struct Case {
    const char* name;
    void (*run)(PlotState&, const PlotLayout&, ClientSize);
    int syncs;
  };
  const Case cases[] = {
      {"Reset Axes", [](PlotState& s, const PlotLayout& l, ClientSize c) { ResetAxes(s, l, c, true); }, 1},
      {"Rescale X", [](PlotState& s, const PlotLayout& l, ClientSize c) { RescaleX(s, l, c, true); }, 1},
      {"X inc Zero", [](PlotState& s, const PlotLayout& l, ClientSize c) { RescaleXIncZero(s, l, c); }, 1},
      {"-20..60", [](PlotState& s, const PlotLayout& l, ClientSize c) { ZoomXStandard(s, l, c); }, 1},
      {"Between Cursors", [](PlotState& s, const PlotLayout& l, ClientSize c) { ZoomBetweenCursors(s, l, c); }, 1},
      {"Rescale Y", [](PlotState& s, const PlotLayout& l, ClientSize c) { RescaleY(s, l, c); }, 0},
      {"Y inc Zero", [](PlotState& s, const PlotLayout& l, ClientSize c) { RescaleYIncZero(s, l, c); }, 0},
  };
  for (const Case& c : cases) {
    List list;
    list.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE, &x, &y);
    FakeHost host;
    host.zoom_lock = true;
    PlotState state(&host, nullptr, list.head);
    c.run(state, CursorLayout(2), {1000, 600});
    EXPECT_EQ(host.syncs, c.syncs) << c.name;
    EXPECT_TRUE(host.modified) << c.name;
  }
}

TEST(ZoomLock, OffCopiesNothing) {
  List list;
  list.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE);
  FakeHost host;
  PlotState state(&host, nullptr, list.head);
  ZoomXStandard(state, PlotLayout{}, {1000, 600});
  EXPECT_EQ(host.syncs, 0);
}

TEST(Rescale, YIncZeroWithAnEmptyRightAxisLeavesItAsItWas) {
  Channel y({2.0f, 8.0f});
  List list;
  list.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE, nullptr, &y);
  PlotState state(nullptr, nullptr, list.head);
  RescaleYIncZero(state, PlotLayout{}, {1000, 850});
  float lo = 0, hi = 0;
  uint32_t steps = 0;
  int32_t magnitude = 0;
  calculate_axis(0.0f, 8.0f, 10, false, &lo, &hi, &steps, &magnitude, true);
  const PlotAxis& axis = *state.GetPlotList()->y_axis;
  EXPECT_FLOAT_EQ(axis.min, lo);
  EXPECT_FLOAT_EQ(axis.max, hi);
  EXPECT_EQ(axis.steps, steps);
  bool left = false, right = true;
  GetUsedYAxes(state, &left, &right);
  EXPECT_TRUE(left);
  EXPECT_FALSE(right);
}

TEST(Rescale, YStepsFollowTheClientHeight) {
  const struct {
    int height;
    uint32_t requested;
  } cases[] = {{850, 10}, {255, 3}, {85 * 101, 10}, {0, 1}, {40, 1}};
  for (const auto& c : cases) {
    List list;
    list.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE);
    PlotState state(nullptr, nullptr, list.head);
    Rescale(state, PlotLayout{}, {1000, c.height}, {}, GivenRange(0.0f, 100.0f), -1);
    float lo = 0, hi = 0;
    uint32_t steps = 0;
    int32_t magnitude = 0;
    calculate_axis(0.0f, 100.0f, c.requested, false, &lo, &hi, &steps, &magnitude, true);
    EXPECT_EQ(state.GetPlotList()->y_axis->steps, steps) << c.height;
    EXPECT_FLOAT_EQ(state.GetPlotList()->y_axis->max, hi) << c.height;
  }
}

TEST(Rescale, CalculatedCrankAngleTakesWholeQuarterHalfOrFullTurns) {
  const struct {
    float lo, hi;
    float min, max;
    uint32_t steps;
    int32_t magnitude;
  } cases[] = {
      {-360.0f, 359.0f, -360.0f, 360.0f, 4, 2},  // 719 degrees: steps of 180
      {-100.0f, 50.0f, -135.0f, 90.0f, 5, 1},    // 150 degrees: steps of 45
      {10.0f, 200.0f, 0.0f, 270.0f, 3, 1},       // 190 degrees: steps of 90
      {0.0f, 1440.0f, 0.0f, 1440.0f, 8, 2},      // the widest fixed range
  };
  for (const auto& c : cases) {
    Channel x({c.lo, (c.lo + c.hi) / 2.0f, c.hi});
    List list;
    PlotData* plot = list.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE, &x);
    plot->x_axis->analysis_type = CALC_CRANKANGLE;
    plot->point_count = 3;
    PlotState state(nullptr, nullptr, list.head);
    RescaleX(state, PlotLayout{}, {1000, 600}, false);
    const PlotAxis& axis = *state.GetPlotList()->x_axis;
    EXPECT_FLOAT_EQ(axis.min, c.min) << c.lo << ".." << c.hi;
    EXPECT_FLOAT_EQ(axis.max, c.max) << c.lo << ".." << c.hi;
    EXPECT_EQ(axis.steps, c.steps) << c.lo << ".." << c.hi;
    EXPECT_EQ(axis.magnitude, c.magnitude) << c.lo << ".." << c.hi;
  }
}

TEST(Rescale, CrankAngleOutsideTheFixedSpansTakesTheNiceScale) {
  Channel x({0.0f, 80.0f});
  List list;
  PlotData* plot = list.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE, &x);
  plot->x_axis->analysis_type = CALC_CRANKANGLE;
  plot->point_count = 2;
  PlotState state(nullptr, nullptr, list.head);
  RescaleX(state, PlotLayout{}, {850, 600}, false);
  float lo = 0, hi = 0;
  uint32_t steps = 0;
  int32_t magnitude = 0;
  calculate_axis(0.0f, 80.0f, 10, false, &lo, &hi, &steps, &magnitude, true);
  EXPECT_FLOAT_EQ(state.GetPlotList()->x_axis->max, hi);
  EXPECT_EQ(state.GetPlotList()->x_axis->steps, steps);
}

TEST(Rescale, ARangeNarrowerThanFloatPrecisionAroundZeroTakesThePlotsDefault) {
  Initialise_Analysis_Types();
  const ChannelTypeDefinition* pressure = Get_Channel_Type_Definition(2);
  ASSERT_NE(pressure, nullptr);
  const EngineParameterDefinition* parameter = Get_Engine_Parameter(0);
  ASSERT_NE(parameter, nullptr);
  const uint32_t result = 1;
  const float zero = 0.0f;
  const struct {
    uint32_t source_type;
    float min, max;
  } cases[] = {
      {PLOT_DATA, pressure->min, pressure->max},
      {PLOT_ANALYSIS, Get_Analysis_Type_Plot_Min(result), Get_Analysis_Type_Plot_Max(result)},
      {PLOT_PARAMETER, parameter->plot_min, parameter->plot_max},
  };
  for (const auto& c : cases) {
    Channel y({0.0f, 1e-9f, -1e-9f});
    y.record.type = 2;
    List list;
    PlotData* plot = list.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE, nullptr, &y);
    plot->y_axis->data_source_type = c.source_type;
    plot->y_axis->analysis_type = c.source_type == PLOT_ANALYSIS ? result : 0;
    if (c.source_type == PLOT_PARAMETER) {
      plot->value_form = kValueFormSingle;
      plot->element_type = kElementF32;
      plot->value = &zero;
    }
    PlotState state(nullptr, nullptr, list.head);
    RescaleY(state, PlotLayout{}, {1000, 850});
    float lo = 0, hi = 0;
    uint32_t steps = 0;
    int32_t magnitude = 0;
    calculate_axis(c.min, c.max, 10, false, &lo, &hi, &steps, &magnitude, true);
    EXPECT_FLOAT_EQ(state.GetPlotList()->y_axis->min, lo) << c.source_type;
    EXPECT_FLOAT_EQ(state.GetPlotList()->y_axis->max, hi) << c.source_type;
  }
}

// The scale calculate_axis gives a data range on a client 850 pixels high (10 steps).
struct Scale {
  float min = 0, max = 0;
};
Scale NiceScale(float lo, float hi) {
  Scale s;
  uint32_t steps = 0;
  int32_t magnitude = 0;
  calculate_axis(lo, hi, 10, false, &s.min, &s.max, &steps, &magnitude, true);
  return s;
}

// A diagram made before its data shows what the data come to hold, a crank-angle trace as a
// per-cycle result: its first data give the scale, and each value that later falls outside
// it takes the scale to the data's range, until the user sets a scale of his own; values
// inside it leave it as it is. The per-cycle result's first data are one cycle's value, whose
// scale the next cycles leave at once.
TEST(Rescale, ADiagramMadeBeforeItsDataFollowsTheDataUntilTheUserSetsAScale) {
  struct Step {
    std::vector<float> values;  // what the plot holds: the trace's samples, or the cycles' values
    Scale expected;
  };
  struct Case {
    const char* name;
    uint32_t kind;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"crank-angle trace",
       ABSCISSA_CRANKANGLE,
       {{{1.0f, 20.0f, 30.0f, 3.0f}, NiceScale(1.0f, 30.0f)},
        {{1.0f, 20.0f, 48.0f, 3.0f}, NiceScale(1.0f, 48.0f)},
        {{2.0f, 21.0f, 40.0f, 3.0f}, NiceScale(1.0f, 48.0f)}}},
      {"per-cycle result",
       ABSCISSA_CYCLE,
       {{{32.5f}, NiceScale(32.5f, 32.5f)},
        {{32.5f, 28.1f, 49.2f, 35.0f}, NiceScale(28.1f, 49.2f)},
        {{32.5f, 28.1f, 49.2f, 35.0f, 30.0f, 41.0f}, NiceScale(28.1f, 49.2f)}}},
  };
  for (const Case& c : cases) {
    for (const bool user_scale : {false, true}) {
      Channel y(std::vector<float>(8, 0.0f));  // no data yet
      List list;
      PlotData* plot = list.Add(c.kind, c.kind, nullptr, &y);
      plot->cycle_count = c.kind == ABSCISSA_CYCLE ? 0 : 1;
      plot->point_count = c.kind == ABSCISSA_CYCLE ? 1 : 4;
      FakeHost host;
      PlotState state(&host, nullptr, list.head);
      const ClientSize client{1000, 850};
      ResetAxes(state, PlotLayout{}, client, false);
      PlotData& shown = *state.GetPlotList();
      PlotAxis& axis = *shown.y_axis;
      if (user_scale) SetYAxisRange(state, 0.0f, 5.0f, 5, 0, 0);
      const float placeholder_max = axis.max;
      host.modified = false;
      ApplyPendingRescale(state, PlotLayout{}, client);
      EXPECT_EQ(axis.max, placeholder_max) << c.name << ": no data yet";
      for (const Step& step : c.steps) {
        std::copy(step.values.begin(), step.values.end(), y.values.begin());
        if (c.kind == ABSCISSA_CYCLE) shown.cycle_count = static_cast<uint32_t>(step.values.size());
        ApplyPendingRescale(state, PlotLayout{}, client);
        const Scale want = user_scale ? Scale{0.0f, 5.0f} : step.expected;
        EXPECT_FLOAT_EQ(axis.min, want.min)
            << c.name << " with " << step.values.size() << " values, user " << user_scale;
        EXPECT_FLOAT_EQ(axis.max, want.max)
            << c.name << " with " << step.values.size() << " values, user " << user_scale;
      }
      EXPECT_FALSE(host.modified) << c.name << ": the program's own rescale is no change of the user's";

      // A scale the user sets ends the following.
      SetYAxisRange(state, 0.0f, 5.0f, 5, 0, 0);
      y.values[0] = 90.0f;
      ApplyPendingRescale(state, PlotLayout{}, client);
      EXPECT_FLOAT_EQ(axis.max, 5.0f) << c.name;
    }
  }
}

TEST(Rescale, NothingWithoutAShownPlot) {
  Channel y({1.0f, 2.0f});
  List list;
  list.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE, nullptr, &y)->hidden = 1;
  FakeHost host;
  PlotState state(&host, nullptr, list.head);
  RescaleY(state, PlotLayout{}, {1000, 850});
  EXPECT_FLOAT_EQ(state.GetPlotList()->y_axis->min, -10.0f);
  EXPECT_FALSE(host.modified);
}

TEST(AxisDataRange, SmallestAndLargestFiniteValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    std::vector<float> values;
    bool log;
    float min, max;
  } cases[] = {
      {{10, 9, 8, 1, 2}, false, 1, 10},
      {{7}, false, 7, 7},
      {{nan, nan, nan}, false, 0, 0},
      {{-1, 0, 0.5f, 100}, true, 0.5f, 100},
      {{nan, std::numeric_limits<float>::infinity(), 3, -2}, false, -2, 3},
  };
  for (const auto& c : cases) {
    Channel y(c.values);
    List list;
    PlotData* plot = list.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE, nullptr, &y);
    plot->y_axis->logarithmic = c.log;
    PlotState state(nullptr, nullptr, list.head);
    float lo = -99, hi = -99;
    ASSERT_TRUE(GetAxisDataRange(state, state.GetPlotList()->y_axis, state.GetPlotList(), &lo, &hi));
    EXPECT_FLOAT_EQ(lo, c.min);
    EXPECT_FLOAT_EQ(hi, c.max);
  }
}

TEST(AxisDataRange, ReadsNoFurtherThanTheValuesHeld) {
  // The plot claims more points per cycle than the channel's cycle holds: the values
  // beyond them are not the channel's and must not be read.
  std::vector<float> values = {4, 5, 6, 1000, 1000};
  Channel y(values);
  y.record.samples_per_cycle = 3;
  List list;
  PlotData* plot = list.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE, nullptr, &y);
  plot->point_count = 5;
  PlotState state(nullptr, nullptr, list.head);
  float lo = 0, hi = 0;
  ASSERT_TRUE(GetAxisDataRange(state, state.GetPlotList()->y_axis, state.GetPlotList(), &lo, &hi));
  EXPECT_FLOAT_EQ(lo, 4);
  EXPECT_FLOAT_EQ(hi, 6);
}

TEST(AxisDataRange, ParameterValueRunsFromZero) {
  const struct { float value, min, max; } cases[] = {{-3.5f, -3.5f, 0.0f}, {12.0f, 0.0f, 12.0f}};
  for (const auto& c : cases) {
    List list;
    PlotData* plot = list.Add(ABSCISSA_CYCLE, ABSCISSA_CYCLE);
    plot->y_axis->data_source_type = PLOT_PARAMETER;
    plot->value_form = kValueFormSingle;
    plot->element_type = kElementF32;
    plot->value = &c.value;
    PlotState state(nullptr, nullptr, list.head);
    float lo = 0, hi = 0;
    ASSERT_TRUE(GetAxisDataRange(state, state.GetPlotList()->y_axis, state.GetPlotList(), &lo, &hi));
    EXPECT_FLOAT_EQ(lo, c.min);
    EXPECT_FLOAT_EQ(hi, c.max);
  }
}

TEST(AxisDataRange, FalseWithoutDataAndOutputsUntouched) {
  List list;
  list.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE);
  PlotState state(nullptr, nullptr, list.head);
  float lo = 42, hi = 43;
  EXPECT_FALSE(GetAxisDataRange(state, state.GetPlotList()->y_axis, state.GetPlotList(), &lo, &hi));
  EXPECT_FALSE(GetAxisDataRange(state, nullptr, state.GetPlotList(), &lo, &hi));
  EXPECT_FLOAT_EQ(lo, 42);
  EXPECT_FLOAT_EQ(hi, 43);
}

TEST(AbscissaType, CycleResultsBesideCrankAngleKeepTheCrankAngle) {
  const struct {
    std::vector<uint32_t> kinds;
    uint32_t expected;
  } cases[] = {
      {{ABSCISSA_CRANKANGLE, ABSCISSA_CYCLE, ABSCISSA_CRANKANGLE}, ABSCISSA_CRANKANGLE},
      {{ABSCISSA_CYCLE, ABSCISSA_CRANKANGLE}, ABSCISSA_CRANKANGLE},
      {{ABSCISSA_CRANKANGLE, ABSCISSA_TIME}, ABSCISSA_TIME},
      {{}, 0},
  };
  for (const auto& c : cases) {
    List list;
    for (uint32_t kind : c.kinds) list.Add(kind, ABSCISSA_CRANKANGLE)->x_axis->analysis_type = CALC_CRANKANGLE;
    PlotState state(nullptr, nullptr, list.head);
    uint32_t calculated = 99;
    EXPECT_EQ(GetAbscissaType(state, &calculated), c.expected);
    EXPECT_EQ(calculated, !c.kinds.empty() && c.kinds[0] == ABSCISSA_CRANKANGLE ? CALC_CRANKANGLE : 0u);
  }
}

TEST(AxisRanges, SetAndGetTheYRangeOfOneSide) {
  List list;
  list.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE);
  list.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE)->y_axis->axis_index = 1;
  PlotState state(nullptr, nullptr, list.head);
  state.geometry_calculated = true;
  SetYAxisRange(state, 1.0f, 2.0f, 5, -1, 1);
  EXPECT_FALSE(state.geometry_calculated);
  float lo = 0, hi = 0;
  uint32_t steps = 0;
  int32_t magnitude = 0;
  GetYAxisRange(state, &lo, &hi, &steps, &magnitude, 1);
  EXPECT_FLOAT_EQ(lo, 1.0f);
  EXPECT_FLOAT_EQ(hi, 2.0f);
  EXPECT_EQ(steps, 5u);
  EXPECT_EQ(magnitude, -1);
  GetYAxisRange(state, &lo, &hi, &steps, &magnitude, 0);
  EXPECT_FLOAT_EQ(lo, -10.0f);
}

TEST(RescaleZ, PlotsWithoutDataAddNothingAndNoDataKeepsTheScale) {
  Channel z({2.0f, 4.0f});
  List list;
  list.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE);  // no data
  list.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE, nullptr, &z);
  PlotState state(nullptr, nullptr, list.head);
  RescaleZ(state);
  float lo = 0, hi = 0;
  uint32_t steps = 0;
  int32_t magnitude = 0;
  calculate_axis(2.0f, 4.0f, 4, false, &lo, &hi, &steps, &magnitude, false);
  for (const PlotData* p = state.GetPlotList(); p; p = p->next) {
    EXPECT_FLOAT_EQ(p->colour_map_min, lo);
    EXPECT_FLOAT_EQ(p->colour_map_range, hi - lo);
  }

  List empty;
  empty.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE)->colour_map_min = 3.0f;
  PlotState bare(nullptr, nullptr, empty.head);
  RescaleZ(bare);
  EXPECT_FLOAT_EQ(bare.GetPlotList()->colour_map_min, 3.0f);
  EXPECT_FLOAT_EQ(bare.GetPlotList()->colour_map_range, 1.0f);
}

TEST(CopyAxisRanges, CopiesTheRolesBothPlotsHave) {
  List list;
  list.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE);
  List source;
  PlotData* s = source.Add(ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE);
  s->x_axis->min = -90.0f;
  s->y_axis->max = 50.0f;
  s->y_axis->steps = 7;
  CopyAxisRanges(list.head, s);
  EXPECT_FLOAT_EQ(list.head->x_axis->min, -90.0f);
  EXPECT_FLOAT_EQ(list.head->y_axis->max, 50.0f);
  EXPECT_EQ(list.head->y_axis->steps, 7u);
  EXPECT_EQ(list.head->z_axis, nullptr);
  CopyAxisRanges(nullptr, s);
  CopyAxisRanges(list.head, nullptr);
}

}  // namespace

namespace {

// One analysed channel 0 of a data source, with three analysis types.
struct Analysed {
  Analysed() {
    Initialise_Analysis_Types();  // the statistics of a result exist only for registered types
    config.channel = 0;
    config.requested = requested;
    config.cycle_statistics = stats;
    config.number_of_types = 3;
    collection.configs = &config;
    collection.number_of_configs = 1;
    source.analysis = &collection;
  }
  uint8_t requested[3] = {3, 2, 3};
  CycleStatistics stats[3] = {};
  AnalysisConfig config{};
  AnalysisCollection collection{};
  DataSource source;
};

PlotData* AddResult(List& list, Analysed& a, uint32_t source_type, uint32_t y_kind, uint32_t type) {
  PlotData* plot = list.Add(ABSCISSA_CYCLE, y_kind);
  plot->data_source = &a.source;
  plot->y_axis->data_source_type = source_type;
  plot->y_axis->analysis_type = type;
  return plot;
}

TEST(MarkAnalysesForPlots, RawChannelsAskForStatisticsAndPerCycleResultsForTheirs) {
  Analysed a;
  List list;
  AddResult(list, a, PLOT_DATA, ABSCISSA_CYCLE, 0)->y_axis->mean_mode = 1;
  AddResult(list, a, PLOT_ANALYSIS, ABSCISSA_CYCLE, 2)->y_axis->plot_sum = 1;
  AddResult(list, a, PLOT_ANALYSIS, ABSCISSA_CYCLE, 1)->y_axis->std_dev_mode = 2;  // kept, not per cycle
  PlotState state(nullptr, nullptr, list.head);
  MarkAnalysesForPlots(state);
  EXPECT_FLOAT_EQ(a.config.channel_statistics.mean, 1.0f);
  EXPECT_EQ(a.requested[2], 4);
  EXPECT_EQ(a.requested[1], 2);
  EXPECT_EQ(a.requested[0], 3);  // no plot shows it
  const PlotData* raw = state.GetPlotList();
  EXPECT_EQ(raw->statistics.mean, &a.config.channel_statistics.mean);
  EXPECT_EQ(raw->next->statistics.sum, &a.stats[2].sum);
}

TEST(MarkAnalysesForPlots, PlotsWithNothingToShowAreSkipped) {
  Analysed a;
  List list;
  AddResult(list, a, PLOT_ANALYSIS, ABSCISSA_CYCLE, 0);                          // no overlay
  AddResult(list, a, PLOT_DATA, ABSCISSA_CRANKANGLE, 0)->y_axis->mean_mode = 1;  // no crank-angle statistics
  AddResult(list, a, PLOT_ANALYSIS, ABSCISSA_CYCLE, 2)->status = kPlotStatusDelete;
  PlotState state(nullptr, nullptr, list.head);
  MarkAnalysesForPlots(state);
  EXPECT_EQ(a.requested[0], 3);
  EXPECT_EQ(a.requested[2], 3);
  EXPECT_FLOAT_EQ(a.config.channel_statistics.mean, 0.0f);
  EXPECT_EQ(state.GetPlotList()->statistics.mean, nullptr);
}

TEST(MarkAnalysesForPlots, AStatisticTraceIsNeverSkipped) {
  Analysed a;
  List list;
  AddResult(list, a, PLOT_ANALYSIS, ABSCISSA_CRANKANGLE, 0)->statistic = 1;
  PlotState state(nullptr, nullptr, list.head);
  MarkAnalysesForPlots(state);
  EXPECT_EQ(a.requested[0], 4);
}

}  // namespace
