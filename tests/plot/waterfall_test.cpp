#include "plot/waterfall.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "plot/plot_state.h"
#include "plot/recording_canvas.h"
#include "tests/plot/crank_plot_fixture.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/log_capture.h"

namespace kordal::plot {
namespace {

constexpr int kX0 = 50, kY0 = 20, kX1 = 770, kY1 = 420;
constexpr uint32_t kSamples = 720;
constexpr float kScaleY = 0.001f;

struct Mark {
  const PlotData* plot;
  int x, y;
  uint32_t cycle;
  int half_size;
};

// A crank-angle diagram over a file of 110 cycles (sample j of cycle c holds 1000 c + j),
// drawn on the recording canvas with the markers collected.
class WaterfallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = CrankFile(110);
    x_data_ = {};
    x_values_.resize(kSamples);
    for (uint32_t i = 0; i < kSamples; ++i) x_values_[i] = -360.0f + static_cast<float>(i);
    x_data_.data = x_values_.data();
    x_data_.samples_per_cycle = kSamples;

    PlotData* head = nullptr;
    PlotData* plot = testing::AddCrankPlot(&head, &source_, -360.0f);
    plot->cycle_count = 100;
    plot->point_count = kSamples;
    plot->trace_style.line_colour = Colour{255, 0, 0};
    plot->trace_style.marker_colour = Colour{0, 0, 255};
    MakeState(&daq_, head);
    FreePlotList(&head);
    state_->colour_scheme.plot_background = Colour{10, 20, 30};
    Prepare(Trace());

    layout_.x0 = kX0;
    layout_.y0 = kY0;
    layout_.x1 = kX1;
    layout_.y1 = kY1;
    layout_.x_axis.resize(1);
    layout_.y_axis.resize(2);
    layout_.x_axis[0].scaler = 1.0f;
    layout_.y_axis[0].scaler = kScaleY;
    layout_.plot_type = kPlotWaterfallWireframe;
  }

  // The diagram of `list`, made while the file is away: its axes stay the ones Prepare
  // gives, not the ones a build against the file would.
  void MakeState(DAQStructure* daq, const PlotData* list) {
    source_.file = nullptr;
    state_ = std::make_unique<PlotState>(nullptr, daq, list);
    source_.file = file_.get();
  }

  // What the layout pass gives a crank-angle plot: the point buffer and the visible range.
  void Prepare(PlotData* plot) {
    plot->x_axis->channel_data = &x_data_;
    plot->y_axis->channel_data = &file_->channels[0];
    plot->points.resize(kSamples + 4);
    plot->first_visible = 0;
    plot->last_visible = kSamples - 1;
    plot->visible_count = kSamples;
  }

  PlotData* Trace() { return state_->GetPlotList(); }

  DiagramDraw Draw() {
    return DiagramDraw{canvas_, *state_, layout_, FontDescription{"Arial", 400, 90, 10},
                       [this](PlotCanvas&, const PlotData& plot, int x, int y, uint32_t cycle, int half, bool) {
                         marks_.push_back(Mark{&plot, x, y, cycle, half});
                       }};
  }

  static int ExpectedY(double value, int dy = 0) {
    return static_cast<int>(kY1 + static_cast<double>(kScaleY) * (0.0 - value) - dy);
  }

  FilePtr file_;
  DataSource source_;
  ChannelData x_data_;
  std::vector<float> x_values_;
  DAQStructure daq_;
  std::unique_ptr<PlotState> state_;
  PlotLayout layout_;
  RecordingCanvas canvas_;
  std::vector<Mark> marks_;
  ResultRing ring_;
};

TEST_F(WaterfallTest, OneCycleDepthDrawsTheCurrentCycleAtTheFrontFace) {
  DiagramDraw draw = Draw();
  PlotWaterfall(draw, Trace(), 4, 0, 0, ring_, 3);
  const PlotData* plot = Trace();
  for (uint32_t i : {0u, 1u, 360u, 719u}) {
    EXPECT_EQ(plot->points[i].x, kX0 + static_cast<int>(i)) << i;
    EXPECT_EQ(plot->points[i].y, ExpectedY(4000.0 + i)) << i;
  }
  // The closing points lie on the front face's baseline.
  EXPECT_EQ(plot->points[kSamples].y, kY1);
  EXPECT_EQ(plot->points[kSamples + 1].x, kX0);
  std::vector<CanvasOp> traces = canvas_.OpsOf(CanvasOpKind::kPolyline);
  ASSERT_FALSE(traces.empty());
  EXPECT_EQ(traces[0].points[0], wxPoint(kX0, ExpectedY(4000.0)));
  EXPECT_EQ(traces[0].pen.colour, (Colour{255, 0, 0}));
  EXPECT_TRUE(canvas_.OpsOf(CanvasOpKind::kPolygon).empty());  // wireframe: no fill
}

TEST_F(WaterfallTest, DepthShiftsRightAndUp) {
  DiagramDraw draw = Draw();
  PlotWaterfall(draw, Trace(), 2, 15, 15, ring_, 3);
  EXPECT_EQ(Trace()->points[10].x, kX0 + 10 + 15);
  EXPECT_EQ(Trace()->points[10].y, ExpectedY(2010.0, 15));
  EXPECT_EQ(Trace()->points[kSamples].y, kY1 - 15);
}

TEST_F(WaterfallTest, FileCyclePastItsCyclesDrawsNothingButTheLiveRingDoes) {
  DiagramDraw draw = Draw();
  PlotWaterfall(draw, Trace(), 100, 0, 0, ring_, 3);
  PlotWaterfall(draw, Trace(), -1, 0, 0, ring_, 3);
  EXPECT_TRUE(canvas_.Ops().empty());

  daq_.daq_source = &source_;
  daq_.cycles = 100;
  daq_.buffer_cycles = 10;
  ring_.cycles = 110;
  PlotWaterfall(draw, Trace(), 100, 0, 0, ring_, 3);
  EXPECT_FALSE(canvas_.OpsOf(CanvasOpKind::kPolyline).empty());
  EXPECT_EQ(Trace()->points[0].y, ExpectedY(100000.0));
  // A cycle past the ring wraps into it instead of reading past the data.
  PlotWaterfall(draw, Trace(), 115, 0, 0, ring_, 3);
  EXPECT_EQ(Trace()->points[0].y, ExpectedY(5000.0));
}

TEST_F(WaterfallTest, UnsupportedAbscissaIsLoggedForEachPlotAndCycle) {
  LogCapture capture;
  Trace()->x_axis->abscissa_kind = ABSCISSA_TIME;
  DiagramDraw draw = Draw();
  PlotWaterfall(draw, Trace(), 1, 0, 0, ring_, 3);
  PlotWaterfall(draw, Trace(), 2, 5, 5, ring_, 3);
  int count = 0;
  for (const auto& [level, text] : capture.reports) {
    if (text.find("wxCAPlot: Unsupported waterfall abscissa") != std::string::npos) {
      EXPECT_EQ(level, LOG_NOTICE);
      ++count;
    }
  }
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(canvas_.Ops().empty());
}

TEST_F(WaterfallTest, SolidFillsUnderTheCurveInThePlotBackground) {
  layout_.plot_type = kPlotWaterfallFilled;
  DiagramDraw draw = Draw();
  PlotWaterfall(draw, Trace(), 3, 5, 5, ring_, 3);
  const std::vector<CanvasOp> fills = canvas_.OpsOf(CanvasOpKind::kPolygon);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].brush, (CanvasBrush{Colour{10, 20, 30}, kBrushStyleSolid}));
  EXPECT_EQ(fills[0].pen.colour, (Colour{10, 20, 30}));
  ASSERT_EQ(fills[0].points.size(), kSamples + 2);
  EXPECT_EQ(fills[0].points[kSamples], wxPoint(kX0 + 719 + 5, kY1 - 5));
  EXPECT_EQ(fills[0].points[kSamples + 1], wxPoint(kX0 + 5, kY1 - 5));
  // The fill comes before the trace, so the trace stays on top of it.
  const auto& ops = canvas_.Ops();
  size_t polygon = 0, polyline = 0;
  for (size_t i = 0; i < ops.size(); ++i) {
    if (ops[i].kind == CanvasOpKind::kPolygon) polygon = i;
    if (ops[i].kind == CanvasOpKind::kPolyline && !polyline) polyline = i;
  }
  EXPECT_LT(polygon, polyline);
}

TEST_F(WaterfallTest, MarkerSpacingMarksEveryThirdVisibleSample) {
  PlotData* plot = Trace();
  plot->trace_style.marker_type = kMarkerFilled;
  plot->first_visible = 100;
  plot->last_visible = 199;
  plot->visible_count = 100;
  struct Case {
    int32_t rate;
    size_t marks;
    uint32_t first;
    uint32_t step;
  } cases[] = {{3, 33, 102, 3}, {1, 100, 100, 1}, {0, 100, 100, 1}, {-5, 100, 100, 1}};
  for (const Case& c : cases) {
    marks_.clear();
    plot->trace_style.marker_rate = c.rate;
    DiagramDraw draw = Draw();
    PlotWaterfall(draw, plot, 7, 0, 0, ring_, 4);
    ASSERT_EQ(marks_.size(), c.marks) << c.rate;
    for (size_t k = 0; k < marks_.size(); ++k) {
      const uint32_t i = c.first + static_cast<uint32_t>(k) * c.step;
      EXPECT_EQ(marks_[k].x, kX0 + static_cast<int>(i));
      EXPECT_EQ(marks_[k].y, ExpectedY(7000.0 + i));
      EXPECT_EQ(marks_[k].cycle, 7u);
      EXPECT_EQ(marks_[k].half_size, 4);
    }
  }
  EXPECT_EQ(MarkerSpacing(TraceStyle{}), 1u);
}

TEST_F(WaterfallTest, ColourMappedTraceTakesEachSegmentsValue) {
  PlotData* plot = Trace();
  plot->colour_map = 2;
  plot->colour_map_min = 3000.0f;
  plot->colour_map_range = 1000.0f;
  DiagramDraw draw = Draw();
  PlotWaterfall(draw, plot, 3, 0, 0, ring_, 3);
  ASSERT_EQ(plot->y_axis->normalised_values.size(), kSamples);
  EXPECT_FLOAT_EQ(plot->y_axis->normalised_values[0], 0.0f);
  EXPECT_FLOAT_EQ(plot->y_axis->normalised_values[500], 0.5f);
  EXPECT_EQ(canvas_.OpsOf(CanvasOpKind::kLine).size(), kSamples - 1);
  // A span of 0 colours everything as its minimum instead of dividing by zero.
  plot->colour_map_range = 0.0f;
  PlotWaterfall(draw, plot, 3, 0, 0, ring_, 3);
  EXPECT_FLOAT_EQ(plot->y_axis->normalised_values[500], 0.0f);
}

TEST_F(WaterfallTest, SpectrumDrawsTheSamplesItsXAndYShare) {
  // Five x values against ten y values a cycle: five points.
  std::vector<float> frequencies = {0.0f, 10.0f, 20.0f, 30.0f, 40.0f};
  ChannelData x_short{};
  x_short.data = frequencies.data();
  x_short.samples_per_cycle = 5;
  std::vector<float> spectrum(10 * 3, 1000.0f);
  ChannelData y_long{};
  y_long.data = spectrum.data();
  y_long.samples_per_cycle = 10;
  PlotData* plot = Trace();
  plot->x_axis->abscissa_kind = ABSCISSA_FREQUENCY;
  plot->x_axis->analysis_type = CALC_FREQUENCY;
  plot->x_axis->min = 0.0f;
  plot->x_axis->channel_data = &x_short;
  plot->y_axis->channel_data = &y_long;
  plot->cycle_count = 3;
  plot->first_visible = 0;
  plot->last_visible = 9;
  plot->visible_count = 10;
  DiagramDraw draw = Draw();
  PlotWaterfall(draw, plot, 2, 0, 0, ring_, 3);
  const std::vector<CanvasOp> lines = canvas_.OpsOf(CanvasOpKind::kPolyline);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].points.size(), 5u);
  EXPECT_EQ(lines[0].points[4], wxPoint(kX0 + 40, ExpectedY(1000.0)));
}

TEST(ResultCycleRange, ByRingState) {
  ResultRing ring{1000, 10, false};
  struct Case {
    bool all, offline, wrapped;
    int64_t cycle;
    int64_t first, last;
  } cases[] = {
      {false, true, false, 7, 7, 7},    {true, true, false, 7, 0, 99},  {true, false, false, 7, 0, 7},
      {true, false, false, 70, 21, 70}, {true, false, true, 7, 18, 67}, {true, false, true, 70, 21, 70},
  };
  for (const Case& c : cases) {
    ring.wrapped = c.wrapped;
    const CycleRange r = ResultCycleRange(c.all, c.offline, 100, 50, c.cycle, ring);
    EXPECT_EQ(r.first, c.first) << c.cycle;
    EXPECT_EQ(r.last, c.last) << c.cycle;
  }
}

class ResultMarkerTest : public WaterfallTest {
 protected:
  void SetUp() override {
    Initialise_Analysis_Types();
    ASSERT_EQ(Get_Analysis_Type_Unit_Class(static_cast<uint32_t>(AnalysisType::BURN_ANGLE_50)), 1);
    WaterfallTest::SetUp();
    layout_.plot_type = kPlotNormal;
    // One value for each of the file's cycles, as a result of that file holds.
    result_values_.resize(file_->number_of_cycles);
    for (uint32_t k = 0; k < result_values_.size(); ++k) result_values_[k] = 10.0f + static_cast<float>(k % 20);
    result_data_ = {};
    result_data_.data = result_values_.data();
    result_data_.samples_per_cycle = 1;

    PlotData* list = nullptr;
    CopyPlotList(state_->GetPlotList(), &list);
    PlotData* r = AppendPlot(&list);
    r->y_axis = NewPlotAxis();
    r->y_axis->abscissa_kind = ABSCISSA_CYCLE;
    r->y_axis->data_source_type = PLOT_ANALYSIS;
    r->y_axis->analysis_type = static_cast<uint32_t>(AnalysisType::BURN_ANGLE_50);
    r->data_source = &source_;
    r->status = STATUS_OK;
    r->cycle_count = 100;
    r->all_cycles = 1;
    r->trace_style.marker_type = kMarkerFilled;
    r->trace_style.marker_colour = Colour{0, 200, 0};
    r->label = "MFB50";
    MakeState(nullptr, list);
    FreePlotList(&list);
    state_->colour_scheme.font_colour = Colour{1, 2, 3};
    Prepare(Trace());
    Result()->y_axis->channel_data = &result_data_;
  }
  void TearDown() override { Free_Analysis_Types(); }

  PlotData* Result() { return Trace()->next; }

  std::vector<float> result_values_;
  ChannelData result_data_;
};

TEST_F(ResultMarkerTest, AllCyclesOfAnOfflineFileMarkEveryCycleAndLabelOnce) {
  DiagramDraw draw = Draw();
  DrawResultMarkers(draw, Trace(), 3, ring_, 4);
  ASSERT_EQ(marks_.size(), 100u);
  int largest_x = INT_MIN, largest_y = INT_MIN;
  for (uint32_t k = 0; k < 100; ++k) {
    const int index = 370 + static_cast<int>(k % 20);  // angle + 360
    const int x = kX0 + index;
    const int y = ExpectedY(1000.0 * k + index);
    EXPECT_EQ(marks_[k].x, x) << k;
    EXPECT_EQ(marks_[k].y, y) << k;
    EXPECT_EQ(marks_[k].cycle, k);
    EXPECT_EQ(marks_[k].plot, Result());
    largest_x = std::max(largest_x, x);
    largest_y = std::max(largest_y, y);
  }
  const std::vector<CanvasOp> texts = canvas_.OpsOf(CanvasOpKind::kText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "MFB50");
  EXPECT_EQ(texts[0].points[0], wxPoint(largest_x + 5, largest_y - 20));
  EXPECT_EQ(texts[0].text_foreground, (Colour{1, 2, 3}));
  const std::vector<CanvasOp> clips = canvas_.OpsOf(CanvasOpKind::kClip);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].points[0], wxPoint(kX0 + 1, kY0 + 1));
  EXPECT_EQ(clips[0].width, kX1 - kX0 - 1);
  EXPECT_EQ(clips[0].height, kY1 - kY0);
}

TEST_F(ResultMarkerTest, WithoutAllCyclesOnlyTheTraceCycleAndOnlyMatchingResults) {
  Result()->all_cycles = 0;
  DiagramDraw draw = Draw();
  DrawResultMarkers(draw, Trace(), 42, ring_, 4);
  ASSERT_EQ(marks_.size(), 1u);
  EXPECT_EQ(marks_[0].x, kX0 + 360 + 12);
  // Another channel's result, a hidden one and a result of no angle are not marked.
  marks_.clear();
  canvas_.Reset();
  Result()->y_axis->channel = 3;
  DrawResultMarkers(draw, Trace(), 42, ring_, 4);
  Result()->y_axis->channel = 0;
  Result()->hidden = 1;
  DrawResultMarkers(draw, Trace(), 42, ring_, 4);
  Result()->hidden = 0;
  Result()->y_axis->analysis_type = static_cast<uint32_t>(AnalysisType::AVERAGE_EXHAUST_ABSOLUTE_PRESSURE);
  DrawResultMarkers(draw, Trace(), 42, ring_, 4);
  EXPECT_TRUE(marks_.empty());
  EXPECT_TRUE(canvas_.OpsOf(CanvasOpKind::kText).empty());
}

TEST_F(ResultMarkerTest, ResultsPastTheirDataAreSkipped) {
  // Claims more cycles than the file's 110 values; the trace it marks holds 100.
  Result()->cycle_count = 150;
  DiagramDraw draw = Draw();
  DrawResultMarkers(draw, Trace(), 3, ring_, 4);
  ASSERT_EQ(marks_.size(), 100u);
  EXPECT_EQ(marks_.back().cycle, 99u);
}

TEST_F(ResultMarkerTest, WaterfallMarkersSitOnTheComputedPoints) {
  layout_.plot_type = kPlotWaterfallWireframe;
  state_->mixed_abscissa = true;
  Result()->all_cycles = 0;
  DiagramDraw draw = Draw();
  PlotWaterfall(draw, Trace(), 5, 10, 10, ring_, 4);
  ASSERT_EQ(marks_.size(), 1u);
  const int index = 360 + 15;
  EXPECT_EQ(marks_[0].x, Trace()->points[index].x);
  EXPECT_EQ(marks_[0].y, Trace()->points[index].y);
}

TEST(ColourMapCommand, SetsEveryPlot) {
  PlotData* head = nullptr;
  AppendPlot(&head);
  AppendPlot(&head);
  PlotState state(nullptr, nullptr, head);
  FreePlotList(&head);
  struct Case {
    int id;
    bool taken;
    int32_t map;
  } cases[] = {{1378, true, 0}, {1395, true, 17}, {1383, true, 5}, {1377, false, 5}, {1396, false, 5}};
  for (const Case& c : cases) {
    state.geometry_calculated = true;
    EXPECT_EQ(ApplyColourMapCommand(state, c.id), c.taken) << c.id;
    EXPECT_EQ(state.geometry_calculated.load(), !c.taken);
    for (PlotData* p = state.GetPlotList(); p; p = p->next) EXPECT_EQ(p->colour_map, c.map) << c.id;
  }
}

}  // namespace
}  // namespace kordal::plot
