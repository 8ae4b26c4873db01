#include "plot/diagram_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "plot/plot_state.h"
#include "plot/recording_canvas.h"
#include "tests/plot/plot_fixtures.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/log_capture.h"

namespace kordal::plot {
namespace {

constexpr int kX0 = 50, kY0 = 20, kX1 = 770, kY1 = 420;

// Diagrams drawn on the recording canvas with a layout set by hand: x 1 pixel per unit from
// `x_min`, y `y_scale` pixels per unit from 0, so every pixel can be worked out directly.
class DiagramDrawTest : public ::testing::Test, protected kordal::test::PlotListFixture {
 protected:
  PlotAxis* Axis(uint32_t abscissa, uint32_t source, float min) {
    PlotAxis* a = NewPlotAxis();
    a->abscissa_kind = abscissa;
    a->data_source_type = source;
    a->min = min;
    return a;
  }
  // A crank-angle plot over the calculated crank angle with `cycles` cycles of `n` points:
  // x pixel of point i is x0 + i, y value of cycle c, point i is 10 c + i.
  PlotData* CrankPlot(uint32_t cycles, uint32_t n) {
    std::vector<float> y(static_cast<std::size_t>(cycles) * n);
    for (uint32_t c = 0; c < cycles; ++c)
      for (uint32_t i = 0; i < n; ++i) y[c * n + i] = 10.0f * c + i;
    PlotAxis* x = Axis(ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, 0.0f);
    x->analysis_type = CALC_CRANKANGLE;
    std::vector<float> angles(n);
    for (uint32_t i = 0; i < n; ++i) angles[i] = static_cast<float>(i);
    x->channel_data = Hold(std::move(angles), n);
    PlotAxis* ya = Axis(ABSCISSA_CRANKANGLE, PLOT_DATA, 0.0f);
    ya->channel_data = Hold(std::move(y), n);
    return Add(x, ya, cycles, n);
  }
  // Builds the diagram state from the list and the hand-made layout; fills each plot's
  // pixel arrays as the layout pass would for an x axis of one pixel per unit.
  void TearDown() override { FreePlotList(&head_); }
  // Starts a new plot list.
  void Reset() { FreePlotList(&head_); }
  void Build(DAQStructure* daq = nullptr) {
    painter_.reset();
    state_ = MakeState(daq);
    layout_.x0 = kX0;
    layout_.y0 = kY0;
    layout_.x1 = kX1;
    layout_.y1 = kY1;
    layout_.x_axis.resize(1);
    layout_.y_axis.resize(2);
    layout_.x_axis[0].scaler = 1.0f;
    layout_.y_axis[0].scaler = y_scale_;
    layout_.y_axis[1].scaler = y_scale_;
    layout_.marker_scaling = 1.0f;
    for (PlotData* p = state_->GetPlotList(); p; p = p->next) {
      p->points.assign(p->point_count + 4, PlotPoint{});
      for (uint32_t i = 0; i < p->point_count; ++i) p->points[i].x = kX0 + static_cast<int>(i);
      p->cycle_points.assign(p->cycle_count, PlotPoint{});
      for (uint32_t c = 0; c < p->cycle_count; ++c) p->cycle_points[c].x = kX0 + static_cast<int>(c);
      p->first_visible = 0;
      p->last_visible = p->point_count ? p->point_count - 1 : 0;
      p->visible_count = p->point_count;
    }
    state_->SetFollowHostCycle(false);
    state_->geometry_calculated = true;
    painter_ = std::make_unique<DiagramPainter>(*state_, layout_);
    canvas_.SetSize(800, 450);
  }
  PlotData* First() { return state_->GetPlotList(); }
  // Shows `cycle` without losing the hand-made layout (a new cycle marks the diagram dirty).
  void ShowCycle(uint32_t cycle) {
    state_->SetCycle(cycle);
    state_->geometry_calculated = true;
  }
  int YOf(double v) const { return static_cast<int>(kY1 + static_cast<double>(y_scale_) * (0.0 - v)); }
  void Draw(int mode = kDrawBitmap) {
    canvas_.Reset();
    painter_->DrawDiagram(canvas_, mode);
  }
  // The polylines drawn in a colour.
  std::vector<CanvasOp> TracesIn(Colour c) const {
    std::vector<CanvasOp> out;
    for (const CanvasOp& op : canvas_.OpsOf(CanvasOpKind::kPolyline))
      if (op.pen.colour == c) out.push_back(op);
    return out;
  }
  void Live(DAQStructure& daq, uint32_t display_count, bool wrapped) {
    daq.daq_status = DAQ_RUNNING;
    daq.daq_source = &source_;
    daq.cycles = 10;
    daq.buffer_cycles = 2;
    daq.display_cycle = display_count;
    daq.display_ring_wrapped = wrapped ? 1 : 0;
  }

  float y_scale_ = 0.5f;
  std::unique_ptr<PlotState> state_;
  PlotLayout layout_;
  RecordingCanvas canvas_;
  std::unique_ptr<DiagramPainter> painter_;
};

TEST_F(DiagramDrawTest, CrankAngleTraceMapsTheDisplayedCycle) {
  CrankPlot(3, 100);
  Build();
  ShowCycle(2);
  Draw();
  const std::vector<CanvasOp> traces = TracesIn(Colour{255, 0, 0});
  ASSERT_EQ(traces.size(), 1u);
  ASSERT_EQ(traces[0].points.size(), 100u);
  for (uint32_t i : {0u, 37u, 99u}) {
    EXPECT_EQ(traces[0].points[i].x, kX0 + static_cast<int>(i));
    EXPECT_EQ(traces[0].points[i].y, YOf(20.0 + i));
  }
}

TEST_F(DiagramDrawTest, NothingIsDrawnBeforeTheLayout) {
  CrankPlot(3, 100);
  Build();
  state_->geometry_calculated = false;
  Draw();
  EXPECT_TRUE(canvas_.Ops().empty());
}

TEST_F(DiagramDrawTest, SinglePointWithoutMarkersDrawsTheUnscaledCross) {
  PlotData* p = CrankPlot(1, 1);
  p->trace_style.marker_size = 3;
  Build();
  layout_.marker_scaling = 2.0f;
  Draw();
  const int x = kX0, y = YOf(0.0);
  std::vector<std::vector<wxPoint>> lines;
  for (const CanvasOp& op : canvas_.OpsOf(CanvasOpKind::kLine))
    if (op.pen.colour == (Colour{255, 0, 0})) lines.push_back(op.points);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (std::vector<wxPoint>{{x - 2, y - 2}, {x + 3, y + 3}}));
  EXPECT_EQ(lines[1], (std::vector<wxPoint>{{x - 2, y + 2}, {x + 3, y - 3}}));
}

TEST_F(DiagramDrawTest, AllCyclesMulticolouredDrawCycleZeroBlack) {
  PlotData* p = CrankPlot(3, 50);
  p->all_cycles = 2;
  Build();
  Draw();
  std::vector<Colour> colours;
  for (const CanvasOp& op : canvas_.OpsOf(CanvasOpKind::kPolyline)) colours.push_back(op.pen.colour);
  ASSERT_EQ(colours.size(), 3u);
  EXPECT_EQ(colours[0], (Colour{0, 0, 0}));
  // Cycle 1 of 3: 2^23, whose lowest two bytes are 0 and third is 128 (blue).
  EXPECT_EQ(colours[1], (Colour{0, 0, 128}));
}

TEST_F(DiagramDrawTest, HighlightedPointBeyondTheDrawingLimitsIsNotDrawn) {
  struct Case {
    float x_value;
    bool drawn;
  };
  for (const Case c : {Case{100.0f, true}, Case{2.0e9f, false}, Case{-2.0e9f, false}}) {
    Reset();
    PlotAxis* x = Axis(ABSCISSA_CYCLE, PLOT_DATA, 0.0f);
    x->channel_data = Hold({c.x_value, 1.0f}, 1);
    PlotAxis* y = Axis(ABSCISSA_CYCLE, PLOT_DATA, 0.0f);
    y->channel_data = Hold({5.0f, 6.0f}, 1);
    Add(x, y, 2, 1);
    Build();
    state_->colour_scheme.highlight_flags = 1;
    state_->colour_scheme.highlighter_style = 3;  // circle
    state_->colour_scheme.highlighter_size = 4;
    layout_.highlighted_plot = First();
    layout_.highlighted_sample = 0;
    layout_.highlighting = true;
    Draw();
    const std::vector<CanvasOp> circles = canvas_.OpsOf(CanvasOpKind::kCircle);
    ASSERT_EQ(circles.size(), c.drawn ? 1u : 0u) << c.x_value;
    if (c.drawn) {
      EXPECT_EQ(circles[0].points[0], wxPoint(kX0 + 100, YOf(5.0)));
      EXPECT_EQ(circles[0].radius, 5);
    }
  }
}

TEST_F(DiagramDrawTest, FrameRateTextHasThreeNumbersWhileRunningAndTwoOffline) {
  AcquisitionView acq;
  acq.engine_speed = 1200.0f;
  acq.strokes = 4;
  acq.status = DAQ_RUNNING;
  // One engine cycle at 1200 rpm and four strokes lasts 100 ms.
  EXPECT_EQ(FrameRateText(acq, 1.25, 50.0), "Draw: 1.2ms Update: 50ms Cycles: 0.5");
  acq.status = DAQ_OFFLINE;
  EXPECT_EQ(FrameRateText(acq, 1.25, 50.0), "Draw: 1.2ms Update: 50ms");
}

TEST_F(DiagramDrawTest, FrameRateIsShownOnScreenOnly) {
  CrankPlot(1, 10);
  Build();
  int64_t ticks = 0;
  painter_->SetCounter([&] { return ticks += 3; }, 1000.0);
  painter_->SetOptions(DrawOptions{true, true});
  Draw(kDrawScreen);
  const std::vector<std::string> texts = canvas_.Texts();
  ASSERT_FALSE(texts.empty());
  // Start 3, end 6: 3 ms drawing; the first update counts from 0.
  EXPECT_EQ(texts.back(), "Draw: 3.0ms Update: 3ms");
  Draw(kDrawBitmap);
  for (const std::string& t : canvas_.Texts()) EXPECT_EQ(t.find("Draw:"), std::string::npos);
  EXPECT_DOUBLE_EQ(painter_->UpdateInterval(), 6.0);
}

TEST_F(DiagramDrawTest, LiveBeforeTheFirstCycle) {
  // Case B draws the displayed cycle, case D and the waterfall nothing, case A with a z
  // axis uses the displayed cycle.
  DAQStructure daq;
  Live(daq, 0, false);
  CrankPlot(3, 20);
  PlotAxis* x = Axis(ABSCISSA_CRANKANGLE, PLOT_DATA, 0.0f);
  x->channel_data = Hold(std::vector<float>(60, 1.0f), 20);
  PlotAxis* y = Axis(ABSCISSA_CRANKANGLE, PLOT_DATA, 0.0f);
  y->channel_data = Hold(std::vector<float>(60, 2.0f), 20);
  PlotData* d = Add(x, y, 3, 20);
  d->trace_style.line_colour = Colour{0, 255, 0};
  Build(&daq);
  ShowCycle(1);
  Draw();
  ASSERT_EQ(TracesIn(Colour{255, 0, 0}).size(), 1u);
  EXPECT_EQ(TracesIn(Colour{255, 0, 0})[0].points[0].y, YOf(10.0));
  EXPECT_TRUE(TracesIn(Colour{0, 255, 0}).empty());

  layout_.plot_type = kPlotWaterfallWireframe;
  layout_.waterfall_cycles = 3;
  Draw();
  EXPECT_TRUE(canvas_.OpsOf(CanvasOpKind::kPolyline).empty());
}

TEST_F(DiagramDrawTest, LiveWaterfallTakesNegativePositionsFromTheRingOnlyAfterItWrapped) {
  for (const bool wrapped : {false, true}) {
    Reset();
    DAQStructure daq;
    Live(daq, 2, wrapped);
    CrankPlot(12, 20);  // the live ring: 10 + 2 slots
    Build(&daq);
    layout_.plot_type = kPlotWaterfallWireframe;
    layout_.waterfall_cycles = 5;
    layout_.waterfall_step = 0;
    Draw();
    const std::vector<CanvasOp> traces = TracesIn(Colour{255, 0, 0});
    // Positions -3 .. 1: two cycles before the wrap; after it -3..-1 are slots 9..11.
    ASSERT_EQ(traces.size(), wrapped ? 5u : 2u);
    EXPECT_EQ(traces.front().points[0].y, YOf(wrapped ? 90.0 : 0.0));
    EXPECT_EQ(traces.back().points[0].y, YOf(10.0));
  }
}

TEST_F(DiagramDrawTest, EveryChannelOfASolidWaterfallShows) {
  CrankPlot(3, 20);
  CrankPlot(3, 20)->trace_style.line_colour = Colour{0, 255, 0};
  Build();
  ShowCycle(2);
  layout_.plot_type = kPlotWaterfallFilled;
  layout_.waterfall_cycles = 2;
  layout_.waterfall_step = 5;
  Draw();
  EXPECT_EQ(TracesIn(Colour{255, 0, 0}).size(), 2u);
  EXPECT_EQ(TracesIn(Colour{0, 255, 0}).size(), 2u);
  // A cycle's depth is how far right its first point lies. Only the fills of nearer cycles
  // may come after a trace (they hide what lies behind them); a fill of the same cycle
  // would hide the other channel's trace.
  const std::vector<CanvasOp>& ops = canvas_.Ops();
  for (size_t t = 0; t < ops.size(); ++t) {
    if (ops[t].kind != CanvasOpKind::kPolyline || ops[t].points.empty()) continue;
    const int depth = ops[t].points[0].x - kX0;
    for (size_t later = t + 1; later < ops.size(); ++later) {
      if (ops[later].kind != CanvasOpKind::kPolygon || ops[later].points.empty()) continue;
      EXPECT_LT(ops[later].points[0].x - kX0, depth) << "a fill drawn over the trace " << t << " of depth " << depth;
    }
  }
}

TEST_F(DiagramDrawTest, WarningTintsTheWholePictureOnce) {
  static const uint8_t classes[3] = {0, kClassKnock, kClassKnock};
  for (int i = 0; i < 2; ++i) {
    PlotData* p = CrankPlot(3, 10);
    p->cycle_classification = classes;
    p->classification_count = 3;
    p->warn_classes = kClassKnock;
  }
  Build();
  ShowCycle(1);
  Draw();
  int tints = 0;
  for (const CanvasOp& op : canvas_.OpsOf(CanvasOpKind::kRectangle)) {
    if (op.brush.colour != (Colour{255, 0, 0, 90})) continue;
    ++tints;
    EXPECT_EQ(op.points[0], wxPoint(0, 0));
    EXPECT_EQ(op.width, 800);
    EXPECT_EQ(op.height, 450);
  }
  EXPECT_EQ(tints, 1);
  ShowCycle(0);
  Draw();
  for (const CanvasOp& op : canvas_.OpsOf(CanvasOpKind::kRectangle))
    EXPECT_NE(op.brush.colour, (Colour{255, 0, 0, 90}));
}

TEST_F(DiagramDrawTest, LiveWarningLooksAtTheCyclesSinceTheLastRefresh) {
  static const uint8_t classes[6] = {kClassKnock, 0, 0, 0, 0, kClassKnock};
  DAQStructure daq;
  Live(daq, 4, false);
  PlotData* p = CrankPlot(6, 10);
  p->cycle_classification = classes;
  p->classification_count = 6;
  p->warn_classes = kClassKnock;
  Build(&daq);
  struct Case {
    uint32_t previous, count;
    bool tint;
  };
  for (const Case c : {Case{2, 4, false}, Case{0, 4, true}, Case{5, 6, true}, Case{3, 5, false}}) {
    daq.refreshed_display_cycle = c.previous;
    daq.display_cycle = c.count;
    Draw();
    bool tinted = false;
    for (const CanvasOp& op : canvas_.OpsOf(CanvasOpKind::kRectangle))
      tinted = tinted || op.brush.colour == (Colour{255, 0, 0, 90});
    EXPECT_EQ(tinted, c.tint) << c.previous << " " << c.count;
  }
}

TEST_F(DiagramDrawTest, DrawForPrintWithoutAValidCanvasChangesNothing) {
  CrankPlot(1, 10);
  Build();
  layout_.cursor_mode = 2;
  painter_->DrawForPrint(nullptr, 100, 100);
  EXPECT_TRUE(state_->geometry_calculated.load());
  EXPECT_EQ(layout_.cursor_mode, 2);
}

TEST_F(DiagramDrawTest, DrawForPrintRestoresCursorsAndColoursAndLeavesTheDiagramDirty) {
  CrankPlot(2, 10);
  Build();
  state_->colour_scheme.plot_background = Colour{0, 0, 0};
  state_->colour_scheme.axis = Colour{200, 200, 0};
  const PlotColourScheme before = state_->colour_scheme;
  layout_.cursor_mode = 1;
  layout_.cursor_1_x = 300;
  layout_.cursorbox_x_offset = 33;
  int refreshed = 0;
  painter_->SetRefresh([&] { ++refreshed; });
  RecordingCanvas printer;
  printer.SetSize(1000, 700);
  painter_->DrawForPrint(&printer, 1000, 700);
  EXPECT_EQ(state_->colour_scheme, before);
  EXPECT_EQ(First()->trace_style.line_colour, (Colour{255, 0, 0}));
  EXPECT_EQ(layout_.cursor_mode, 1);
  EXPECT_EQ(layout_.cursor_1_x, 300);
  EXPECT_EQ(layout_.cursorbox_x_offset, 33);
  EXPECT_FALSE(state_->geometry_calculated.load());
  EXPECT_EQ(refreshed, 1);
  // Printed in print colours: the trace, inverted from red on black, is cyan.
  bool cyan = false;
  for (const CanvasOp& op : printer.OpsOf(CanvasOpKind::kPolyline)) cyan = cyan || op.pen.colour == Colour{0, 255, 255};
  EXPECT_TRUE(cyan);
}

// ---- Cycle, time, frequency ---------------------------------------------------------------

TEST_F(DiagramDrawTest, CycleLineWithEveryCycleFilteredOutStillDrawsItsOverlays) {
  static const uint8_t classes[4] = {kClassMisfire, kClassMisfire, kClassMisfire, kClassMisfire};
  static const float mean = 5.0f;
  PlotAxis* x = Axis(ABSCISSA_CYCLE, PLOT_ABSCISSA, 0.0f);
  PlotAxis* y = Axis(ABSCISSA_CYCLE, PLOT_DATA, 0.0f);
  y->channel_data = Hold({1, 2, 3, 4}, 1);
  y->mean_mode = 1;
  PlotData* p = Add(x, y, 4, 1);
  p->cycle_classification = classes;
  p->classification_count = 4;
  p->exclude_classes = kClassMisfire;
  p->statistics.mean = &mean;
  p->mean_style.line_colour = Colour{0, 128, 0};
  Build();
  Draw();
  EXPECT_TRUE(TracesIn(Colour{255, 0, 0}).empty());
  bool mean_line = false;
  for (const CanvasOp& op : canvas_.OpsOf(CanvasOpKind::kLine))
    mean_line = mean_line || (op.pen.colour == Colour{0, 128, 0} &&
                              op.points == std::vector<wxPoint>{{kX0, YOf(5.0)}, {kX0 + 3, YOf(5.0)}});
  EXPECT_TRUE(mean_line);

  First()->exclude_classes = 0;
  Draw();
  ASSERT_EQ(TracesIn(Colour{255, 0, 0}).size(), 1u);
  EXPECT_EQ(TracesIn(Colour{255, 0, 0})[0].points,
            (std::vector<wxPoint>{{kX0, YOf(1)}, {kX0 + 1, YOf(2)}, {kX0 + 2, YOf(3)}, {kX0 + 3, YOf(4)}}));
}

TEST_F(DiagramDrawTest, LiveScatterDrawsNoMarkerOutsideThePlotArea) {
  DAQStructure daq;
  Live(daq, 4, false);
  PlotAxis* x = Axis(ABSCISSA_CYCLE, PLOT_DATA, 0.0f);
  x->channel_data = Hold({10, 5000, 20, 30, 0, 0, 0, 0, 0, 0, 0, 0}, 1);
  PlotAxis* y = Axis(ABSCISSA_CYCLE, PLOT_DATA, 0.0f);
  y->channel_data = Hold({1, 2, 3, -50, 0, 0, 0, 0, 0, 0, 0, 0}, 1);
  PlotData* p = Add(x, y, 12, 1);
  p->trace_style.marker_type = kBrushStyleSolid;
  p->trace_style.marker_style = 1;  // square
  p->trace_style.marker_size = 2;
  Build(&daq);
  Draw();
  // Cycle 1 lies right of the area, cycle 3 below it.
  std::vector<wxPoint> centres;
  for (const CanvasOp& op : canvas_.OpsOf(CanvasOpKind::kRectangle))
    if (op.brush.colour == (Colour{0, 0, 255})) centres.push_back(op.points[0] + wxPoint(2, 2));
  EXPECT_EQ(centres, (std::vector<wxPoint>{{kX0 + 10, YOf(1)}, {kX0 + 20, YOf(3)}}));
}

TEST_F(DiagramDrawTest, RefusedCyclePlotsAreLogged) {
  LogCapture log;
  Add(Axis(ABSCISSA_CYCLE, PLOT_ABSCISSA, 0), Axis(ABSCISSA_CRANKANGLE, PLOT_DATA, 0), 2, 1);
  Add(Axis(ABSCISSA_CYCLE, PLOT_ABSCISSA, 0), Axis(ABSCISSA_CYCLE, PLOT_ABSCISSA, 0), 2, 1);
  Build();
  Draw();
  EXPECT_TRUE(log.Has(LOG_NOTICE, "Trying to plot cycle graph with non-cycle y axis"));
  EXPECT_TRUE(log.Has(LOG_NOTICE, "Y-Axis with calculated cycle is not currently supported"));
}

TEST_F(DiagramDrawTest, LiveTimePlotBeforeTheWrapDrawsTheSamplesSoFar) {
  DAQStructure daq;
  Live(daq, 1, false);
  daq.time_data_position = 7;
  std::vector<float> samples(100);
  for (int i = 0; i < 100; ++i) samples[i] = static_cast<float>(i);
  PlotAxis* x = Axis(ABSCISSA_TIME, PLOT_ABSCISSA, 0);
  PlotAxis* y = Axis(ABSCISSA_TIME, PLOT_DATA, 0);
  y->channel_data = Hold(samples, 100);
  Add(x, y, 1, 100);
  Build(&daq);
  Draw();
  ASSERT_EQ(TracesIn(Colour{255, 0, 0}).size(), 1u);
  EXPECT_EQ(TracesIn(Colour{255, 0, 0})[0].points.size(), 7u);
  EXPECT_EQ(TracesIn(Colour{255, 0, 0})[0].points[6], wxPoint(kX0 + 6, YOf(6)));

  daq.time_data_wrapped = 1;
  Draw();
  ASSERT_EQ(TracesIn(Colour{255, 0, 0}).size(), 1u);
  const std::vector<wxPoint> pts = TracesIn(Colour{255, 0, 0})[0].points;
  ASSERT_EQ(pts.size(), 100u);
  // Point i shows sample i + 6, wrapping at the point count.
  EXPECT_EQ(pts[0].y, YOf(6));
  EXPECT_EQ(pts[94].y, YOf(0));
}

TEST_F(DiagramDrawTest, SpectrogramOfAZeroWidthAreaStillMakesOnePixel) {
  PlotAxis* x = Axis(ABSCISSA_FREQUENCY, PLOT_DATA, 0);
  x->channel_data = Hold({0, 1, 2, 3}, 4);
  PlotAxis* y = Axis(ABSCISSA_FREQUENCY, PLOT_DATA, 0);
  y->channel_data = Hold({0, 1, 2, 3}, 4);
  PlotData* p = Add(x, y, 1, 4);
  p->colour_map = 2;
  Build();
  layout_.plot_type = kPlotSpectrogram;
  layout_.x1 = layout_.x0;
  Draw();
  const std::vector<CanvasOp> images = canvas_.OpsOf(CanvasOpKind::kImage);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 1);
  EXPECT_EQ(images[0].height, kY1 - kY0);
}

TEST_F(DiagramDrawTest, SpectrogramCellsFollowTheBinsAndCycles) {
  // Two cycles of 4 bins 0..3 Hz; the cell values are the colour-normalised bin values.
  PlotAxis* x = Axis(ABSCISSA_FREQUENCY, PLOT_DATA, 0);
  x->max = 4.0f;
  x->channel_data = Hold({0, 1, 2, 3, 0, 1, 2, 3}, 4);
  PlotAxis* y = Axis(ABSCISSA_FREQUENCY, PLOT_DATA, 0);
  y->max = 2.0f;
  y->channel_data = Hold({0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f, 1.0f}, 4);
  PlotData* p = Add(x, y, 2, 4);
  p->colour_map = 2;
  p->colour_map_range = 1.0f;
  Build();
  layout_.plot_type = kPlotSpectrogram;
  layout_.x1 = kX0 + 8;
  layout_.y1 = kY0 + 4;
  Draw();
  // Column step 0.5 Hz, df = 3/4 Hz; row step 0.5 cycles: row 3 is cycle 0, rows 1..2 cycle 1,
  // row 0 cycle 2 (beyond the data).
  const std::vector<float>& cells = layout_.spectrogram;
  ASSERT_EQ(cells.size(), 32u);
  for (int i = 0; i < 8; ++i) {
    const double f = i * 0.5;
    const int bin = static_cast<int>(f / 0.75);
    EXPECT_FLOAT_EQ(cells[3 * 8 + i], bin < 4 ? 0.25f * bin : -1.0f) << i;
    EXPECT_FLOAT_EQ(cells[1 * 8 + i], bin < 4 ? 1.0f : -1.0f) << i;
    EXPECT_FLOAT_EQ(cells[0 * 8 + i], -1.0f);
  }
}

// ---- Mends -------------------------------------------------------------------------------

TEST_F(DiagramDrawTest, PixelMappingClampsNanAndHugeValues) {
  PlotAxis axis;
  axis.min = 0.0f;
  CrankPlot(1, 1);
  Build();
  EXPECT_EQ(MapY(layout_, axis, std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(MapX(layout_, axis, 3.0e38f), 1073741951);
  EXPECT_EQ(MapY(layout_, axis, 3.0e38f), -1073741760);
  EXPECT_EQ(MapX(layout_, axis, 10.0f), kX0 + 10);
}

TEST_F(DiagramDrawTest, PolytropicLinesNeedAnAcquisitionAndTwoDistinctX) {
  FilePtr file = CrankFile(1);
  source_.file = file.get();
  // log p over log V: the x of each point from its own column, y falling.
  std::vector<float> xs(720), ys(720);
  for (int i = 0; i < 720; ++i) {
    xs[i] = std::pow(10.0f, 1.0f + i / 720.0f);
    ys[i] = std::pow(10.0f, 2.0f - i / 720.0f);
  }
  PlotAxis* x = Axis(ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, 1.0f);
  x->analysis_type = CALC_VOLUME;
  x->logarithmic = 1;
  x->channel_data = Hold(xs, 720);
  PlotAxis* y = Axis(ABSCISSA_CRANKANGLE, PLOT_DATA, 0.0f);
  y->logarithmic = 1;
  y->channel_data = Hold(ys, 720);
  PlotData* p = Add(x, y, 1, 720);
  p->compression_line = 1;
  p->polytropic_style.line_colour = Colour{1, 2, 3};
  y_scale_ = 200.0f;
  auto polytropic = [&] {
    std::vector<CanvasOp> out;
    for (const CanvasOp& op : canvas_.OpsOf(CanvasOpKind::kLine))
      if (op.pen.colour == (Colour{1, 2, 3})) out.push_back(op);
    return out;
  };

  Build();  // no acquisition
  Draw();
  EXPECT_TRUE(polytropic().empty());

  DAQStructure daq;
  daq.analysis_config.poly_comp_start_angle = -100.0f;
  daq.analysis_config.poly_comp_finish_angle = -50.0f;
  Build(&daq);
  Draw();
  std::vector<CanvasOp> lines = polytropic();
  ASSERT_EQ(lines.size(), 1u);
  // Samples 260 and 310 (-100 and -50 degrees) of a line whose y pixel is 20 + 200 i / 720
  // at x pixel 50 + i: extended over the plot area it runs from (50, 20) to (770, 220).
  EXPECT_EQ(lines[0].points[0].x, kX0);
  EXPECT_NEAR(lines[0].points[0].y, 20.0, 1.5);
  EXPECT_EQ(lines[0].points[1].x, kX1);
  EXPECT_NEAR(lines[0].points[1].y, 220.0, 1.5);

  // Equal x at both ends: no slope, no line.
  First()->points[310].x = First()->points[260].x;
  Draw();
  EXPECT_TRUE(polytropic().empty());
}

TEST_F(DiagramDrawTest, FrequencyOverlaysDrawAtMostThePlotsPointsAndNoneWithoutAnAcquisition) {
  // A spectrum of 4 bins per cycle whose mean overlay the acquisition's spectrum settings
  // would give 401 bins (0 to 100 Hz in 0.25 Hz steps).
  PlotAxis* x = Axis(ABSCISSA_FREQUENCY, PLOT_DATA, 0);
  x->channel_data = Hold({0, 1, 2, 3}, 4);
  PlotAxis* y = Axis(ABSCISSA_FREQUENCY, PLOT_DATA, 0);
  y->channel_data = Hold({1, 2, 3, 4}, 4);
  std::vector<float> mean(401, 5.0f);
  y->stat_mean = mean.data();
  y->mean_mode = 1;
  PlotData* p = Add(x, y, 1, 4);
  p->mean_style.line_colour = Colour{9, 9, 9};
  p->mean_style.line_width = 1;

  Build();  // no acquisition
  Draw();
  EXPECT_TRUE(TracesIn(Colour{9, 9, 9}).empty());

  DAQStructure daq;
  daq.analysis_config.fft_stats_maximum = 100.0f;
  daq.analysis_config.fft_stats_resolution = 0.25f;
  for (const uint32_t points : {4u, 3u}) {
    head_->point_count = points;
    Build(&daq);
    Draw();
    const std::vector<CanvasOp> overlays = TracesIn(Colour{9, 9, 9});
    ASSERT_EQ(overlays.size(), 1u) << points;
    EXPECT_EQ(overlays[0].points.size(), points);
    // Bin i at i x 0.25 Hz, one pixel per Hz from the axis minimum.
    EXPECT_EQ(overlays[0].points.back().x, kX0 + static_cast<int>((points - 1) * 0.25));
  }
}

}  // namespace
}  // namespace kordal::plot
