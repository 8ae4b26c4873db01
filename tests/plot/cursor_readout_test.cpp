/*
 * Checks the cursor read-out at two levels: the text lines that ReadoutBoxLines builds, and the
 * canvas operations that DrawCursorsAndReadouts records for cursors, box, header and legend
 * samples. The fixture holds one plot whose sample values encode cycle and position, so an
 * expected text shows which sample was read. Cursors() must set mode and number formats before
 * values are expected in the lines. Tests that need an acquisition build a second PlotState from
 * the fixture's plot and leave the fixture's own state alone. The last test takes FrequencyToBin
 * by itself.
 */
#include "plot/cursor_readout.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "plot/plot_state.h"
#include "plot/recording_canvas.h"
#include "tests/plot/crank_plot_fixture.h"

namespace kordal::plot {
namespace {

// The plot area in pixels, 400 wide and 300 high. Expected drawing positions are written relative
// to these edges.
constexpr int kX0 = 40, kY0 = 30, kX1 = 440, kY1 = 330;
constexpr uint32_t kSamples = 10, kCycles = 3;

// The set-up's suffixes as the configuration defaults give them.
void DefaultSuffixes(DAQStructure& daq) {
  for (int i = 0; i < kSuffixCount; ++i) std::strcpy(daq.stats_names[i], DefaultStatisticSuffix(i));
}

// One crank-angle plot "P1" in bar over 3 cycles of 10 samples; sample j of cycle c holds
// 10 c + j + 0.5, and its mean trace 100 + j.
class CursorReadoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    values_.resize(kSamples * kCycles);
    for (uint32_t c = 0; c < kCycles; ++c)
      for (uint32_t j = 0; j < kSamples; ++j) values_[c * kSamples + j] = 10.0f * c + j + 0.5f;
    mean_.resize(kSamples);
    for (uint32_t j = 0; j < kSamples; ++j) mean_[j] = 100.0f + j;
    data_ = {};
    // The record points into values_, so that vector must not be resized after this line.
    data_.data = values_.data();
    data_.samples_per_cycle = kSamples;
    source_.display_name = "run.ifl";

    PlotData* head = nullptr;
    PlotData* p = testing::AddCrankPlot(&head, &source_);
    p->x_axis->name = "CA";
    p->x_axis->units = "deg";
    p->y_axis->name = "P1";
    p->y_axis->units = "bar";
    p->cycle_count = kCycles;
    p->point_count = kSamples;
    p->trace_style.line_colour = Colour{200, 0, 0};
    p->mean_style.line_colour = Colour{0, 0, 200};
    state_ = std::make_unique<PlotState>(nullptr, nullptr, head);
    // The list is freed here while the tests go on with the state's own plots. The channel and
    // mean pointers are therefore set through Plot(), not through `p`.
    FreePlotList(&head);
    Plot()->y_axis->channel_data = &data_;
    Plot()->y_axis->stat_mean = mean_.data();
    // With cycle 1 shown, sample j is value 10 + j of the array: sample 2 reads index 12, which
    // holds 12.5.
    state_->SetCycle(1);
    state_->colour_scheme.cursor = Colour{250, 250, 0};

    layout_.x0 = kX0;
    layout_.y0 = kY0;
    layout_.x1 = kX1;
    layout_.y1 = kY1;
    layout_.x_axis.resize(1);
    layout_.y_axis.resize(2);
    layout_.legend_label = 1;
  }

  PlotData* Plot() { return state_->GetPlotList(); }

  // Sets what the value columns depend on: the cursor mode, the legend style, where 0x4 adds the
  // difference column, and three formats for each axis. The x axis keeps one decimal whatever
  // `decimals` says, so header and value lines can be told apart by their digits.
  void Cursors(int mode, bool difference_column, int decimals = 2) {
    layout_.cursor_mode = mode;
    layout_.legend_style = difference_column ? 0x5 : 0x1;
    for (int side = 0; side < 2; ++side) {
      const ReadoutFormats f = MakeReadoutFormats({decimals, false}, mode, difference_column);
      for (int i = 0; i < 3; ++i) layout_.y_axis[side].readout_format[i] = f.format[i];
    }
    const ReadoutFormats fx = MakeReadoutFormats({1, false}, mode, difference_column);
    for (int i = 0; i < 3; ++i) layout_.x_axis[0].readout_format[i] = fx.format[i];
  }

  // The box's lines as text only, built without a canvas and with a default ring.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const ReadoutBoxLine& line : ReadoutBoxLines(*state_, layout_, ReadoutRing{})) texts.push_back(line.text);
    return texts;
  }

  // The result refers to the fixture's layout, so a test may change layout_ afterwards and draw
  // again with the same object.
  DiagramDraw Draw() { return DiagramDraw{canvas_, *state_, layout_, FontDescription{"Arial", 400, 90, 10}, {}}; }

  std::vector<float> values_, mean_;
  ChannelData data_;
  DataSource source_;
  std::unique_ptr<PlotState> state_;
  PlotLayout layout_;
  RecordingCanvas canvas_;
};

TEST_F(CursorReadoutTest, SingleCursorShowsTheValueWithTheAxisDecimalsAndUnits) {
  Cursors(1, false);
  Plot()->cursor1_sample = 2;  // cycle 1: 12.5
  EXPECT_EQ(Texts(), std::vector<std::string>{"P1: 12.50 bar"});
  // A negative sample means the cursor has no position on the plot. The units stay and only the
  // number becomes a dash.
  Plot()->cursor1_sample = -1;
  EXPECT_EQ(Texts(), std::vector<std::string>{"P1: - bar"});
  Plot()->cursor1_sample = kSamples * kCycles;  // past every value the axis holds
  EXPECT_EQ(Texts(), std::vector<std::string>{"P1: - bar"});
}

// The third column is the second cursor less the first: 14.50 - 11.50 = 3.00. If either cursor has
// no value there is no difference, but the other cursor's value still shows.
TEST_F(CursorReadoutTest, TwinCursorsWithTheDifferenceColumn) {
  Cursors(2, true);
  Plot()->cursor1_sample = 1;
  Plot()->cursor2_sample = 4;
  EXPECT_EQ(Texts(), std::vector<std::string>{"P1: 11.50 / 14.50 / 3.00 bar"});
  Plot()->cursor1_sample = -1;
  EXPECT_EQ(Texts(), std::vector<std::string>{"P1: - / 14.50 / - bar"});
  Cursors(2, false);
  EXPECT_EQ(Texts(), std::vector<std::string>{"P1: - / 14.50 bar"});
}

// mean_mode picks the extra line: 2 gives the difference from the mean trace, 1 the mean trace
// itself. Both cursors give the same difference, because cycle and mean rise by 1 per sample.
TEST_F(CursorReadoutTest, DifferenceLineIsTheShownCycleLessTheMeanTrace) {
  Cursors(2, false);
  Plot()->y_axis->mean_mode = 2;
  Plot()->cursor1_sample = 3;
  Plot()->cursor2_sample = 6;
  const std::vector<ReadoutBoxLine> lines = ReadoutBoxLines(*state_, layout_, ReadoutRing{});
  ASSERT_EQ(lines.size(), 2u);
  // Cycle 1: (13.5 - 103) and (16.5 - 106).
  EXPECT_EQ(lines[1].text, "P1DIFF: -89.50 / -89.50 bar");
  // The extra line is coloured by the mean style, not by the trace style of the line above it.
  EXPECT_EQ(lines[1].colour, (Colour{0, 0, 200}));
  EXPECT_EQ(lines[1].line, ReadoutLine::kDifference);
  // Without the cycle's samples the difference has nothing to subtract from.
  Plot()->y_axis->channel_data = nullptr;
  EXPECT_EQ(ReadoutBoxLines(*state_, layout_, ReadoutRing{})[1].text, "P1DIFF: - / - bar");
  // The mean choice shows the mean trace at the cursors.
  Plot()->y_axis->channel_data = &data_;
  Plot()->y_axis->mean_mode = 1;
  EXPECT_EQ(ReadoutBoxLines(*state_, layout_, ReadoutRing{})[1].text, "P1AVG: 103.00 / 106.00 bar");
}

// Suffixes are taken from the acquisition's set-up when the state has one. No cursor mode is set,
// so the lines are bare names and the test sees only which lines exist, in what order and with
// which suffix.
TEST_F(CursorReadoutTest, StatisticSuffixesComeFromTheSetUp) {
  DAQStructure daq;
  DefaultSuffixes(daq);
  std::strcpy(daq.stats_names[kSuffixMaximum], "HI");
  std::strcpy(daq.stats_names[kSuffixMinimum], "LO");
  PlotState state(nullptr, &daq, Plot());
  state.GetPlotList()->envelope = 1;
  state.GetPlotList()->y_axis->plot_sum = 1;
  state.GetPlotList()->y_axis->std_dev_mode = 1;
  state.GetPlotList()->y_axis->mean_mode = 1;
  std::vector<std::string> texts;
  for (const ReadoutBoxLine& line : ReadoutBoxLines(state, layout_, ReadoutRing{})) texts.push_back(line.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"P1", "P1SUM", "P1SD", "P1HI", "P1LO", "P1AVG"}));
  // The fixture's state has no acquisition, so the default suffixes MAX and MIN appear. Its plot
  // has just the envelope switched on, since the settings above went to the other state's list.
  Plot()->envelope = 1;
  EXPECT_EQ(Texts(), (std::vector<std::string>{"P1", "P1MAX", "P1MIN"}));
}

// The plot holds three cycles and cycle 7 is asked for. Without cursors the label has no cycle to
// name. With one, the value comes from the last cycle held, 20 + 2 + 0.5 = 22.50, and the label
// counts from one.
TEST_F(CursorReadoutTest, CycleLabelOfAnOfflinePlotPastItsCycles) {
  layout_.legend_label = 4;
  state_->SetCycle(7);
  layout_.cursor_mode = 0;
  EXPECT_EQ(Texts(), std::vector<std::string>{"Cycle -"});
  Cursors(1, false);
  Plot()->cursor1_sample = 2;
  EXPECT_EQ(Texts(), std::vector<std::string>{"Cycle 3: 22.50 bar"});  // clamped to cycle 2
}

// WCAG 2 contrast, computed here from its definition.
double WcagContrast(Colour a, Colour b) {
  // Turns an sRGB byte into linear light; the weights below apply to linear values only.
  auto channel = [](uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  auto luminance = [&](Colour c) {
    return 0.2126 * channel(c.red) + 0.7152 * channel(c.green) + 0.0722 * channel(c.blue);
  };
  const double la = luminance(a), lb = luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter. The 0.05 keeps
  // the ratio finite on black: the result runs from 1 for equal colours to 21 for black on white.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The read-out's texts in their traces' colours, made readable on the box's background: a
// yellow trace's line on white (about 1.07 : 1) comes out dark enough, and a colour that
// reads already is kept.
TEST_F(CursorReadoutTest, EveryTextOfTheBoxReadsOnItsBackground) {
  // `kept` marks the pairs that already reach the limit, such as yellow on black at about 19.6 : 1
  // or the dark red on white at about 6 : 1. Navy on black reaches only about 1.3 : 1 and has to
  // be changed.
  struct Case {
    Colour trace, background;
    bool kept;
  };
  for (const Case& c : {Case{{255, 255, 0}, {255, 255, 255}, false}, Case{{0, 255, 255}, {255, 255, 255}, false},
                        Case{{0, 0, 128}, {0, 0, 0}, false}, Case{{255, 255, 0}, {0, 0, 0}, true},
                        Case{{200, 0, 0}, {255, 255, 255}, true}, Case{{255, 255, 255}, {255, 255, 0}, false}}) {
    canvas_.Reset();
    Cursors(2, false);
    Plot()->cursor1_sample = 1;
    Plot()->cursor2_sample = 4;
    Plot()->trace_style.line_colour = c.trace;
    state_->colour_scheme.legend_background = c.background;
    state_->colour_scheme.legend = c.trace;  // the header too
    layout_.cursorbox_height = 100;
    layout_.cursorbox_width = 200;
    DiagramDraw draw = Draw();
    DrawCursorsAndReadouts(draw, ReadoutRing{});
    const std::vector<CanvasOp> texts = canvas_.OpsOf(CanvasOpKind::kText);
    ASSERT_EQ(texts.size(), 2u);  // the header and the plot's line
    for (const CanvasOp& text : texts) {
      // 4.5 : 1 is the WCAG AA minimum for text of normal size.
      EXPECT_GE(WcagContrast(text.text_foreground, c.background), 4.5) << text.text;
      if (c.kept) {
        // Reaching the limit is not enough for these pairs: the trace's colour must come through
        // unchanged, or the text would no longer match its line.
        EXPECT_EQ(text.text_foreground, c.trace) << text.text;
      }
    }
  }
}

// A height of zero hides the cursors together with the box. Nothing at all may be recorded, not
// even a font or clipping call.
TEST_F(CursorReadoutTest, BoxHeightZeroDrawsNeitherCursorsNorBox) {
  Cursors(2, true);
  layout_.cursorbox_height = 0;
  DiagramDraw draw = Draw();
  DrawCursorsAndReadouts(draw, ReadoutRing{});
  EXPECT_TRUE(canvas_.Ops().empty());
}

TEST_F(CursorReadoutTest, OffScaleCursorsAreDashedOnTheEdges) {
  Cursors(1, false);
  // Pixel 15 lies left of the plot area, which starts at 40, so the cursor is drawn on the left
  // edge over the full height.
  layout_.cursor_1_x = kX0 - 25;
  DiagramDraw draw = Draw();
  DrawCursorsAndReadouts(draw, ReadoutRing{});
  std::vector<CanvasOp> lines = canvas_.OpsOf(CanvasOpKind::kLine);
  ASSERT_FALSE(lines.empty());
  // Cursor lines are recorded before any others, so the first entries of the list are the cursors.
  EXPECT_EQ(lines[0].points[0], wxPoint(kX0, kY0));
  EXPECT_EQ(lines[0].points[1], wxPoint(kX0, kY1));
  EXPECT_EQ(lines[0].pen.style, wxLONG_DASH);
  EXPECT_EQ(lines[0].pen.width, 3);
  // The scheme's cursor colour with 200 as its fourth component.
  EXPECT_EQ(lines[0].pen.colour, (Colour{250, 250, 0, 200}));

  canvas_.Reset();
  Cursors(2, false);
  // Both cursors are beyond the right edge by different amounts and must end on the same edge
  // pixel. `draw` was made earlier but sees these new positions.
  layout_.cursor_1_x = kX1 + 5;
  layout_.cursor_2_x = kX1 + 50;
  DrawCursorsAndReadouts(draw, ReadoutRing{});
  lines = canvas_.OpsOf(CanvasOpKind::kLine);
  ASSERT_GE(lines.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(lines[k].points[0], wxPoint(kX1, kY0));
    EXPECT_EQ(lines[k].pen.style, wxLONG_DASH);
  }
}

// Width marks the active cursor: 3 pixels against 2 for the other. Cursor 2 is made active, so a
// width tied to the first cursor would fail.
TEST_F(CursorReadoutTest, InRangeCursorsActiveWideOtherNarrowAndWaterfallOutlines) {
  Cursors(2, false);
  layout_.cursor_1_x = 100;
  layout_.cursor_2_x = 200;
  layout_.active_cursor = 2;
  DiagramDraw draw = Draw();
  DrawCursorsAndReadouts(draw, ReadoutRing{});
  std::vector<CanvasOp> lines = canvas_.OpsOf(CanvasOpKind::kLine);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].points[0].x, 100);
  EXPECT_EQ(lines[0].pen.width, 2);
  EXPECT_EQ(lines[1].points[0].x, 200);
  EXPECT_EQ(lines[1].pen.width, 3);
  EXPECT_EQ(lines[1].pen.style, kPenStyleSolid);

  canvas_.Reset();
  layout_.plot_type = kPlotWaterfallWireframe;
  layout_.waterfall_x_offset = layout_.waterfall_y_offset = 20;
  DrawCursorsAndReadouts(draw, ReadoutRing{});
  const std::vector<CanvasOp> outlines = canvas_.OpsOf(CanvasOpKind::kPolygon);
  ASSERT_EQ(outlines.size(), 2u);
  // The outline joins the cursor's line on the front plane with the same line on the back plane,
  // moved 20 right and 20 up: x goes from 100 to 120 and both y ends drop by 20.
  EXPECT_EQ(outlines[0].points, (std::vector<wxPoint>{{100, kY0}, {100, kY1}, {120, kY1 - 20}, {120, kY0 - 20}}));
  // A filled brush would cover the traces inside the outline.
  EXPECT_EQ(outlines[0].brush.style, kBrushStyleTransparent);
}

// The header shows the cursor's position from cursor_1_value, while the line below shows the
// channel value at sample 2. Both are 12.5 here, and the decimals of each axis tell them apart.
TEST_F(CursorReadoutTest, BoxHeaderAndLinesAreLaidOutFromTheBoxCorner) {
  Cursors(1, false);
  Plot()->cursor1_sample = 2;
  layout_.cursor_1_value = 12.5f;
  layout_.cursorbox_x_offset = 10;
  layout_.cursorbox_y_offset = 12;
  layout_.cursorbox_inset = 4;
  layout_.cursorbox_line_gap = 2;
  layout_.font_reference_height = 14;
  state_->colour_scheme.legend = Colour{9, 9, 9};
  DiagramDraw draw = Draw();
  DrawCursorsAndReadouts(draw, ReadoutRing{}, ClipBox{1, 2, 3, 4});
  const std::vector<CanvasOp> boxes = canvas_.OpsOf(CanvasOpKind::kRectangle);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].points[0], wxPoint(kX0 + 10, kY0 + 12));
  EXPECT_EQ(boxes[0].pen.colour, (Colour{9, 9, 9}));
  const std::vector<CanvasOp> texts = canvas_.OpsOf(CanvasOpKind::kText);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "CA: 12.5 deg");
  // From the box corner (10, 12) the text goes in by the inset 4 and down by the gap 2, giving
  // (14, 14). The next line is one font height and one gap lower: 14 + 14 + 2 = 30.
  EXPECT_EQ(texts[0].points[0], wxPoint(kX0 + 14, kY0 + 14));
  EXPECT_EQ(texts[0].text_foreground, (Colour{9, 9, 9}));
  EXPECT_EQ(texts[1].text, "P1: 12.50 bar");
  EXPECT_EQ(texts[1].points[0], wxPoint(kX0 + 14, kY0 + 30));
  EXPECT_EQ(texts[1].text_foreground, (Colour{200, 0, 0}));
  // The caller's clipping is removed first and put back last.
  EXPECT_EQ(canvas_.Ops().front().kind, CanvasOpKind::kFont);
  EXPECT_EQ(canvas_.OpsOf(CanvasOpKind::kDestroyClip).size(), 1u);
  EXPECT_EQ(canvas_.Ops().back().kind, CanvasOpKind::kClip);
}

// The cursor stands on a sample that has a value, so the dash below comes from the plot's status
// alone.
TEST_F(CursorReadoutTest, InvalidPlotsAreItalicAndShowDashes) {
  Cursors(1, false);
  Plot()->cursor1_sample = 2;
  Plot()->status = 0;
  DiagramDraw draw = Draw();
  DrawCursorsAndReadouts(draw, ReadoutRing{});
  const std::vector<CanvasOp> texts = canvas_.OpsOf(CanvasOpKind::kText);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].text, "P1: - bar");
  // 93 is the italic style of wxWidgets; Draw() hands the font in with 90, the normal one.
  EXPECT_EQ(texts[1].font.style, 93);
}

// Slot k holds 2k, so each expected text names the slot that was read: 6.00 is slot 3 and 18.00 is
// slot 9.
TEST_F(CursorReadoutTest, CyclePlotsReadTheRingSlotAndTheSortedCycle) {
  std::vector<float> results(10);
  for (uint32_t k = 0; k < 10; ++k) results[k] = 2.0f * k;
  ChannelData per_cycle{};
  per_cycle.data = results.data();
  per_cycle.samples_per_cycle = 10;
  float sum = 42.0f;
  DAQStructure daq;
  DefaultSuffixes(daq);
  // The plot's source is also the acquisition's source, so this one plot serves both the offline
  // and the live cases below.
  daq.daq_source = &source_;
  daq.cycles = 8;
  daq.buffer_cycles = 2;
  PlotState state(nullptr, &daq, Plot());
  PlotData* p = state.GetPlotList();
  p->x_axis->abscissa_kind = ABSCISSA_CYCLE;
  p->y_axis->abscissa_kind = ABSCISSA_CYCLE;
  p->y_axis->data_source_type = PLOT_ANALYSIS;
  p->y_axis->channel_data = &per_cycle;
  p->y_axis->plot_sum = 1;
  // One value for the whole plot; its line shows 42.00 wherever the cursor stands.
  p->y_axis->stat_sum = &sum;
  p->cycle_count = 10;
  p->cursor1_sample = 3;
  Cursors(1, false);
  auto texts = [&](const ReadoutRing& ring) {
    std::vector<std::string> out;
    for (const ReadoutBoxLine& line : ReadoutBoxLines(state, layout_, ring)) out.push_back(line.text);
    return out;
  };
  // The ring's next slot is 4, it has wrapped, it holds 10 slots (the 8 cycles plus 2 buffer
  // cycles set above) and 2 of them are spare.
  const ReadoutRing wrapped{4, true, 10, 2};
  // Offline: the position is the cycle.
  EXPECT_EQ(texts(wrapped), (std::vector<std::string>{"P1: 6.00 bar", "P1SUM: 42.00 bar"}));
  // Live on a wrapped ring: spare 2 + position 3 + next slot 4.
  daq.daq_status = DAQ_RUNNING;
  EXPECT_EQ(texts(wrapped)[0], "P1: 18.00 bar");
  // Index 11 is past the ten slots and comes round to slot 1, which holds 2.00.
  p->cursor1_sample = 5;  // 2 + 5 + 4 = 11, one round on
  EXPECT_EQ(texts(wrapped)[0], "P1: 2.00 bar");
  // A sorted axis reads through its permutation; a position it has no entry for shows "-".
  daq.daq_status = DAQ_OFFLINE;
  p->y_axis->sort_order = 2;
  // Reversed order: position 3 leads to cycle 6, which holds 12.00.
  p->y_axis->index_map = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  p->cursor1_sample = 3;
  EXPECT_EQ(texts(wrapped)[0], "P1: 12.00 bar");
  // Two entries are left, so position 3 is outside the map and must not be looked up.
  p->y_axis->index_map.resize(2);
  EXPECT_EQ(texts(wrapped)[0], "P1: - bar");
}

// A range of 100 at a resolution of 0.25 gives 401 bins, and the cursor's 10.0 falls into bin 40,
// the one maximum that is not zero.
TEST_F(CursorReadoutTest, SpectrumStatisticsAreReadAtTheCursorsBin) {
  DAQStructure daq;
  DefaultSuffixes(daq);
  daq.analysis_config.fft_stats_maximum = 100.0f;
  daq.analysis_config.fft_stats_resolution = 0.25f;
  std::vector<float> maximum(401, 0.0f), minimum(401, 0.0f);
  maximum[40] = 7.5f;
  PlotState state(nullptr, &daq, Plot());
  PlotData* p = state.GetPlotList();
  p->x_axis->abscissa_kind = ABSCISSA_FREQUENCY;
  p->x_axis->analysis_type = CALC_FREQUENCY;
  p->y_axis->abscissa_kind = ABSCISSA_FREQUENCY;
  p->y_axis->stat_max = maximum.data();
  p->y_axis->stat_min = minimum.data();
  p->envelope = 1;
  p->point_count = 401;
  // The cursor has no sample of its own, so a number in the statistic lines can only come from the
  // bin worked out from cursor_1_value.
  p->cursor1_sample = -1;
  Cursors(1, false);
  layout_.cursor_1_value = 10.0f;
  const std::vector<ReadoutBoxLine> lines = ReadoutBoxLines(state, layout_, ReadoutRing{});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].text, "P1MAX: 7.50 bar");
  EXPECT_EQ(lines[2].text, "P1MIN: 0.00 bar");
  // Without a spectrum range the bin cannot be had and the cursor's own sample stays.
  daq.analysis_config.fft_stats_maximum = 0.0f;
  EXPECT_EQ(ReadoutBoxLines(state, layout_, ReadoutRing{})[1].text, "P1MAX: - bar");
}

// With cursors off the box is a legend: each line starts with a piece of the trace and its marker.
// Style 0x3 switches these samples on.
TEST_F(CursorReadoutTest, LineAndMarkerSamplesOfTheLegend) {
  layout_.cursor_mode = 0;
  layout_.legend_style = 0x3;
  layout_.cursorbox_x_offset = 10;
  layout_.cursorbox_y_offset = 10;
  layout_.cursorbox_inset = 4;
  layout_.sample_length = 50;
  layout_.font_reference_height = 14;
  layout_.marker_scaling = 1.5f;
  Plot()->trace_style.line_width = 2;
  Plot()->trace_style.marker_type = kMarkerFilled;
  Plot()->trace_style.marker_size = 4;
  Plot()->trace_style.marker_colour = Colour{0, 99, 0};
  std::vector<std::pair<wxPoint, int>> markers;
  DiagramDraw draw{canvas_, *state_, layout_, FontDescription{"Arial", 400, 90, 10},
                   [&](PlotCanvas&, const PlotData&, int x, int y, uint32_t, int half, bool legend) {
                     // The callback takes the place of the marker drawing. It must be told that
                     // the marker belongs to the legend, and it keeps centre and half size for the
                     // checks below.
                     EXPECT_TRUE(legend);
                     markers.push_back({wxPoint(x, y), half});
                   }};
  DrawCursorsAndReadouts(draw, ReadoutRing{});
  // The centre of the first line lies half the font height of 14 below the top of the box.
  const int box_left = kX0 + 10, centre = kY0 + 10 + 7;
  std::vector<CanvasOp> lines = canvas_.OpsOf(CanvasOpKind::kLine);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].points[0], wxPoint(box_left + 4, centre));
  EXPECT_EQ(lines[0].points[1], wxPoint(box_left + 54, centre));
  EXPECT_EQ(lines[0].pen.width, 2);
  EXPECT_EQ(lines[0].pen.colour, (Colour{200, 0, 0}));
  ASSERT_EQ(markers.size(), 1u);
  // The marker stands at the middle of the 50 pixel sample, and its size 4 is scaled by 1.5 to 6.
  EXPECT_EQ(markers[0].first, wxPoint(box_left + 4 + 25, centre));
  EXPECT_EQ(markers[0].second, 6);
  // The text stands right of the sample.
  EXPECT_EQ(canvas_.OpsOf(CanvasOpKind::kText)[0].points[0].x, box_left + 4 + 4 + 50);

  // With a marker column only markers, in the column.
  canvas_.Reset();
  markers.clear();
  layout_.marker_column = 6;
  DrawCursorsAndReadouts(draw, ReadoutRing{});
  EXPECT_TRUE(canvas_.OpsOf(CanvasOpKind::kLine).empty());
  ASSERT_EQ(markers.size(), 1u);
  // The column takes 18 pixels, three times marker_column, and the marker stands in its middle, 9
  // pixels after the inset. The text follows the column and one more inset.
  EXPECT_EQ(markers[0].first, wxPoint(box_left + 4 + 6 + 3, centre));
  EXPECT_EQ(canvas_.OpsOf(CanvasOpKind::kText)[0].points[0].x, box_left + 4 + 18 + 4);
}

// The index tells how a frequency is handled: one outside the range is clamped to the first or
// last bin, while one too large to convert is refused.
TEST(FrequencyToBin, BinsOfTheSpectrumStatistics) {
  DAQStructure daq;
  daq.analysis_config.fft_stats_maximum = 100.0f;
  daq.analysis_config.fft_stats_resolution = 0.25f;
  struct Case {
    int32_t unit_class;
    float frequency;
    bool taken;
    int32_t index;
  } cases[] = {
      {20, 10.0f, true, 40},     // 401 bins over 100: trunc(10 x 4.01)
      {20, 1000.0f, true, 400},  // clamped to the last bin
      {20, -3.0f, true, 0},      // and to the first
      {19, 500.0f, true, 40},    // 50 times coarser
      {20, 3.4028235e38f, false, 7},
  };
  for (const Case& c : cases) {
    // 7 is none of the expected bins, so a refused call that still wrote to the index would show.
    int32_t index = 7;
    EXPECT_EQ(FrequencyToBin(&daq, c.unit_class, c.frequency, &index), c.taken) << c.frequency;
    EXPECT_EQ(index, c.index) << c.frequency;
  }
  // No acquisition, no resolution or no range: each leaves no bins to choose from. The index must
  // still be 7 after all of these calls.
  int32_t index = 7;
  EXPECT_FALSE(FrequencyToBin(nullptr, 20, 10.0f, &index));
  daq.analysis_config.fft_stats_resolution = 0.0f;
  EXPECT_FALSE(FrequencyToBin(&daq, 20, 10.0f, &index));
  daq.analysis_config.fft_stats_resolution = 0.25f;
  daq.analysis_config.fft_stats_maximum = 0.0f;
  EXPECT_FALSE(FrequencyToBin(&daq, 20, 10.0f, &index));
  EXPECT_EQ(index, 7);
}

}  // namespace
}  // namespace kordal::plot
