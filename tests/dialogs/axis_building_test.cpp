// The X and Z axes of the Select Channels dialog without its windows: the frequency entry,
// available rows taken as custom X or Z axes, and the axes written into every plot on OK,
// built over an analysed engine file.
#include "dialogs/select_channels/axis_building.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "plot/axis_scale.h"
#include "tests/dialogs/source_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using namespace kordal::dialogs;
using select_channels_test::AnalysedEngine;
using select_channels_test::AppendBuiltPlot;
using select_channels_test::AvailableRow;

constexpr uint32_t kMfb50 = AnalysisType::BURN_ANGLE_50;
constexpr uint32_t kNetImep = AnalysisType::NET_IMEP;

class AxisBuilding : public select_channels_test::AnalysedEngineTest {
 protected:
  static AxisSelection BuiltIn(int position) {
    AxisSelection x;
    SetBuiltInXAxis(x, position);
    return x;
  }
};

// ---- Choices ---------------------------------------------------------------------------------

TEST(FrequencyScale, EachFourierResultHasItsScale) {
  const std::pair<uint32_t, uint32_t> cases[] = {{164, 165}, {166, 167}, {168, 169}, {170, 171},
                                                 {172, 173}, {165, 0},   {7, 0},     {0, 0}};
  for (const auto& [spectrum, scale] : cases) EXPECT_EQ(FrequencyScaleOf(spectrum), scale) << spectrum;
}

TEST_F(AxisBuilding, TheFrequencyEntryIsThePressureSpectrumsScale) {
  AxisSelection x = BuiltIn(kXCycle);
  SetFrequencyAxis(x, source());
  EXPECT_EQ(x.data_source, source());
  EXPECT_EQ(x.data_source_type, PLOT_ANALYSIS);
  EXPECT_EQ(x.analysis_type, 165u);
  EXPECT_EQ(x.icon, 11u);
  EXPECT_EQ(x.abscissa, ABSCISSA_FREQUENCY);
  EXPECT_EQ(x.channel, -1);
  EXPECT_EQ(x.name, "FFTFREQ");
  EXPECT_EQ(x.description, "Fourier Analysis Frequency");
  EXPECT_EQ(x.units, "kHz");
}

TEST_F(AxisBuilding, ARowAsTheXAxisByAnalysisTypeOrByChannel) {
  struct Case {
    AvailableChannel row;
    int variant;
    const char* name;
    int32_t channel;
    const char* units;
    int32_t text_source;
    bool logged;
  };
  const Case cases[] = {
      {AvailableRow(PLOT_DATA, 2, ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, "CYL3"), kByAnalysisType, "CYL3", 2, "row units",
       3, false},
      {AvailableRow(PLOT_DATA, 2, ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, "CYL3"), kByChannel, "CYL3", 2, "row units", 3,
       false},
      {AvailableRow(PLOT_ANALYSIS, 2, ABSCISSA_CYCLE, kMfb50, "MFB50_3"), kByAnalysisType, "MFB50_", -1, "row units", 1,
       false},
      {AvailableRow(PLOT_ANALYSIS, 2, ABSCISSA_CYCLE, kMfb50, "MFB50_3"), kByChannel, "MFB50_3", 2, "row units", 2,
       false},
      {AvailableRow(PLOT_ABSCISSA, 2, ABSCISSA_CRANKANGLE, CALC_CRANKANGLE, "CA"), kByChannel, "Crank Angle", -1,
       "row units", 2, false},
      {AvailableRow(PLOT_ABSCISSA, 2, ABSCISSA_CRANKANGLE, CALC_VOLUME, "VOL3"), kByAnalysisType, "Volume", -1,
       "row units", 1, false},
      {AvailableRow(PLOT_ABSCISSA, 2, ABSCISSA_CRANKANGLE, CALC_DISPLACEMENT, "DISP3"), kByAnalysisType, "Displacement",
       -1, "row units", 1, false},
      {AvailableRow(PLOT_ABSCISSA, 2, ABSCISSA_CRANKANGLE, CALC_NONE, "X"), kByAnalysisType, "-", -1, "row units", 1,
       false},
      {AvailableRow(PLOT_ABSCISSA, 2, ABSCISSA_CYCLE, 0, "X"), kByAnalysisType, "Cycle", -1, "row units", 1, false},
      {AvailableRow(PLOT_ABSCISSA, 2, ABSCISSA_EVENT, 0, "X"), kByAnalysisType, "Event", -1, "row units", 1, false},
      {AvailableRow(PLOT_ABSCISSA, 2, ABSCISSA_HISTOGRAM, 0, "X"), kByAnalysisType, "Knock Peak", -1, "bar", 1, false},
      {AvailableRow(PLOT_ABSCISSA, 2, ABSCISSA_TIME, 0, "X"), kByAnalysisType, "Unknown", -1, "row units", 1, true},
      {AvailableRow(PLOT_PARAMETER, 0, ABSCISSA_CYCLE, 23, "IVO"), kByChannel, "IVO", -1, "row units", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "source type " << c.row.data_source_type << ", abscissa " << c.row.abscissa
                                    << ", variant " << c.variant);
    log_.reports.clear();
    AxisSelection x = BuiltIn(kXCrankAngle);
    EXPECT_EQ(SetXAxisFromRow(x, c.row, c.variant), c.text_source);
    EXPECT_EQ(x.name, c.name);
    EXPECT_EQ(x.channel, c.channel);
    EXPECT_EQ(x.units, c.units);
    EXPECT_EQ(x.description, "row description");
    EXPECT_EQ(x.data_source_type, c.row.data_source_type);
    EXPECT_EQ(x.analysis_type, c.row.index);
    EXPECT_EQ(x.abscissa, c.row.abscissa);
    EXPECT_EQ(x.icon, 7u);
    EXPECT_EQ(log_.reports.size(), c.logged ? 1u : 0u);
  }
  AxisSelection x;
  SetXAxisFromRow(x, AvailableRow(PLOT_ABSCISSA, 0, ABSCISSA_TIME, 0, "X"), kByChannel);
  EXPECT_TRUE(log_.Has(LOG_WARNING, "SelectChannelsDlg::AddCustomXAxis: Unsupported calculated abscissa"));
  SetXAxisFromRow(x, AvailableRow(PLOT_CALCULATION, 0, ABSCISSA_CYCLE, 0, "F"), kByChannel);
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Don't know what to do with this data source type!"));
}

TEST_F(AxisBuilding, ARowAsTheZAxisKeepsItsChannelWithEitherVariant) {
  for (int variant : {kByAnalysisType, kByChannel}) {
    AxisSelection z;
    z.logarithmic = true;
    ASSERT_TRUE(
        SetZAxisFromRow(z, AvailableRow(PLOT_ANALYSIS, 3, ABSCISSA_CYCLE, kNetImep, "NMEP4", source()), variant));
    EXPECT_EQ(z.channel, 3);
    EXPECT_EQ(z.name, variant == kByAnalysisType ? "NMEP" : "NMEP4");
    EXPECT_EQ(z.data_source, source());
    EXPECT_EQ(z.data_source_type, PLOT_ANALYSIS);
    EXPECT_EQ(z.analysis_type, kNetImep);
    EXPECT_EQ(z.abscissa, ABSCISSA_CYCLE);
    EXPECT_EQ(z.icon, 7u);
    EXPECT_EQ(z.units, "row units");
    EXPECT_EQ(z.description, "row description");
    EXPECT_FALSE(z.logarithmic);
  }
  for (uint32_t kind : {PLOT_DATA, PLOT_ABSCISSA}) {
    AxisSelection z;
    ASSERT_TRUE(SetZAxisFromRow(z, AvailableRow(kind, 1, ABSCISSA_CRANKANGLE, 1, "ROW"), kByAnalysisType));
    EXPECT_EQ(z.name, "ROW");
    EXPECT_EQ(z.channel, 1);
  }
  AxisSelection z = BuiltIn(kXCycle);
  EXPECT_FALSE(SetZAxisFromRow(z, AvailableRow(PLOT_PARAMETER, 0, ABSCISSA_CYCLE, 23, "IVO"), kByChannel));
  EXPECT_EQ(z.name, "CYC");
}

// ---- X axes ----------------------------------------------------------------------------------

// (A calculated abscissa's build titles the axis itself, so raw-channel axes show the rule.)
TEST_F(AxisBuilding, AnUnchangedChoiceGivesEveryPlotTheFirstPlotsTitle) {
  PlotData* first = Plot(PLOT_ANALYSIS, 0, ABSCISSA_CYCLE, kNetImep);
  Plot(PLOT_ANALYSIS, 1, ABSCISSA_CYCLE, kNetImep);
  first->x_axis = NewPlotAxis();
  first->x_axis->title = "Burn angle [deg]";
  AxisSelection x;
  SetXAxisFromRow(x, AvailableRow(PLOT_ANALYSIS, 2, ABSCISSA_CYCLE, kMfb50, "MFB50_3"), kByChannel);
  for (const AxisSelection* opening :
       {static_cast<const AxisSelection*>(&x), static_cast<const AxisSelection*>(nullptr)}) {
    BuildXAxes(plots_, x, opening);
    for (PlotData* plot = plots_; plot; plot = plot->next) {
      ASSERT_NE(plot->x_axis, nullptr);
      EXPECT_EQ(plot->x_axis->title, "Burn angle [deg]");
      EXPECT_EQ(plot->x_axis->data_source_type, PLOT_ANALYSIS);
      EXPECT_EQ(plot->x_axis->analysis_type, kMfb50);
      EXPECT_EQ(plot->x_axis->abscissa_kind, ABSCISSA_CYCLE);
      EXPECT_EQ(plot->x_axis->channel, 2u);
      EXPECT_EQ(plot->x_axis->channel_data, engine_->result(2, kMfb50));
    }
  }
}

TEST_F(AxisBuilding, BuiltInEntriesAndTheXAxisFlags) {
  PlotData* plot = Plot(PLOT_DATA, 1, ABSCISSA_CRANKANGLE);
  AxisSelection x = BuiltIn(kXCrankAngle);
  x.logarithmic = true;
  x.align_tdc = false;
  BuildXAxes(plots_, x, nullptr);
  ASSERT_NE(plot->x_axis, nullptr);
  EXPECT_EQ(plot->x_axis->data_source_type, PLOT_ABSCISSA);
  EXPECT_EQ(plot->x_axis->analysis_type, CALC_CRANKANGLE);
  EXPECT_EQ(plot->x_axis->abscissa_kind, ABSCISSA_CRANKANGLE);
  EXPECT_EQ(plot->x_axis->channel, 1u);
  EXPECT_EQ(plot->x_axis->icon, 2u);
  EXPECT_EQ(plot->x_axis->logarithmic, 1);
  EXPECT_EQ(plot->x_axis->align_tdc, 0);
  EXPECT_NE(plot->x_axis->channel_data, nullptr);
}

TEST_F(AxisBuilding, AChangedChoiceClearsTheTitlesAndTitlesPerPlotResults) {
  PlotData* first = Plot(PLOT_ANALYSIS, 0, ABSCISSA_CYCLE, kNetImep);
  Plot(PLOT_ANALYSIS, 2, ABSCISSA_CYCLE, kNetImep);
  first->x_axis = NewPlotAxis();
  first->x_axis->title = "Cycles";
  const AxisSelection opening = BuiltIn(kXCycle);
  AxisSelection x = opening;
  SetXAxisFromRow(x, AvailableRow(PLOT_ANALYSIS, 0, ABSCISSA_CYCLE, kMfb50, "MFB50_1"), kByAnalysisType);
  BuildXAxes(plots_, x, &opening);
  for (PlotData* plot = plots_; plot; plot = plot->next) EXPECT_EQ(plot->x_axis->title, "MFB50_ [deg]");

  // Another built-in entry: the title the axis's build gives it.
  BuildXAxes(plots_, BuiltIn(kXCrankAngle), &opening);
  for (PlotData* plot = plots_; plot; plot = plot->next) EXPECT_EQ(plot->x_axis->title, "Crank Angle [deg]");
}

TEST_F(AxisBuilding, AFrequencyAxisFollowsEachPlotsYAxis) {
  struct Case {
    uint32_t kind, type;
    uint32_t x_kind, x_type;
    const char* log;
  };
  const Case cases[] = {
      {PLOT_DATA, 0, PLOT_ABSCISSA, 0, nullptr},
      {PLOT_ANALYSIS, 164, PLOT_ANALYSIS, 165, nullptr},
      {PLOT_ANALYSIS, 166, PLOT_ANALYSIS, 167, nullptr},
      {PLOT_ANALYSIS, 168, PLOT_ANALYSIS, 169, nullptr},
      {PLOT_ANALYSIS, 170, PLOT_ANALYSIS, 171, nullptr},
      {PLOT_ANALYSIS, 172, PLOT_ANALYSIS, 173, nullptr},
      {PLOT_ANALYSIS, kMfb50, PLOT_ANALYSIS, 165, "Unknown frequency analysis type!"},
      {PLOT_PARAMETER, 23, PLOT_ANALYSIS, 165, "Unknown frequency data source type!"},
  };
  AxisSelection x;
  SetFrequencyAxis(x, source());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "y " << c.kind << "/" << c.type);
    FreePlotList(&plots_);
    PlotData* plot = Plot(c.kind, 1, c.kind == PLOT_PARAMETER ? ABSCISSA_CYCLE : ABSCISSA_FREQUENCY, c.type);
    log_.reports.clear();
    BuildXAxes(plots_, x, nullptr);
    ASSERT_NE(plot->x_axis, nullptr);
    EXPECT_EQ(plot->x_axis->data_source_type, c.x_kind);
    EXPECT_EQ(plot->x_axis->analysis_type, c.x_type);
    EXPECT_EQ(plot->x_axis->abscissa_kind, ABSCISSA_FREQUENCY);
    EXPECT_EQ(plot->x_axis->channel, 1u);
    EXPECT_EQ(plot->x_axis->icon, 11u);
    if (c.log) {
      EXPECT_TRUE(log_.Has(LOG_WARNING, c.log));
    }
  }
}

// By analysis type the X axis reads the result on the Y channel's cylinder: the first
// channel there, in channel order, that the result applies to.
TEST_F(AxisBuilding, AnAnalysisTypeAxisTakesTheFirstChannelOnTheYCylinder) {
  PlotData* on_cyl3 = Plot(PLOT_ANALYSIS, 2, ABSCISSA_CYCLE, kNetImep);
  PlotData* lift2 = Plot(PLOT_DATA, AnalysedEngine::kLift2, ABSCISSA_CRANKANGLE);
  AxisSelection x;
  SetXAxisFromRow(x, AvailableRow(PLOT_ANALYSIS, 0, ABSCISSA_CYCLE, kMfb50, "MFB50_1"), kByAnalysisType);
  BuildXAxes(plots_, x, nullptr);
  EXPECT_EQ(on_cyl3->x_axis->channel, 2u);  // CYL3
  EXPECT_EQ(lift2->x_axis->channel, 1u);    // CYL2: burn angles do not apply to needle lift
  EXPECT_EQ(on_cyl3->x_axis->analysis_type, kMfb50);
  EXPECT_FALSE(log_.Contains("Failed to find"));

  // No channel on the Y channel's cylinder takes the result: the Y channel, logged.
  engine_->file()->channels[AnalysedEngine::kLift2].cylinder = 7;
  log_.reports.clear();
  BuildXAxes(plots_, x, nullptr);
  EXPECT_EQ(lift2->x_axis->channel, AnalysedEngine::kLift2);
  EXPECT_TRUE(
      log_.Has(LOG_WARNING, "Failed to find a valid analysis channel (type 7) with the same cylinder for LIFT2"));
}

TEST_F(AxisBuilding, AChannelAxisReadsTheChosenChannelOfEachPlotsOwnSource) {
  AnalysedEngine other;
  PlotData* here = Plot(PLOT_ANALYSIS, 0, ABSCISSA_CYCLE, kNetImep);
  PlotData* there = AppendBuiltPlot(&plots_, &other.source, PLOT_ANALYSIS, 1, ABSCISSA_CYCLE, kNetImep);
  AxisSelection x;
  SetXAxisFromRow(x, AvailableRow(PLOT_ANALYSIS, 3, ABSCISSA_CYCLE, kMfb50, "MFB50_4", source()), kByChannel);
  BuildXAxes(plots_, x, nullptr);
  EXPECT_EQ(here->x_axis->channel_data, engine_->result(3, kMfb50));
  EXPECT_EQ(there->x_axis->channel_data, other.result(3, kMfb50));
  FreePlotList(&plots_);
}

TEST_F(AxisBuilding, PlotsWithoutWhatTheirXAxisNeedsAreSkipped) {
  PlotData* no_y = AppendPlot(&plots_);
  no_y->data_source = source();
  no_y->status = STATUS_OK;
  // An engine parameter's Y axis has no channel record: the cycle entry needs none, a search
  // on its cylinder would.
  PlotData* parameter = Plot(PLOT_PARAMETER, 0, ABSCISSA_CYCLE, 23);
  ASSERT_EQ(parameter->y_axis->channel_data, nullptr);
  log_.reports.clear();
  BuildXAxes(plots_, BuiltIn(kXCycle), nullptr);
  EXPECT_EQ(no_y->x_axis, nullptr);
  EXPECT_TRUE(log_.Has(LOG_WARNING, "BuildXAxes: skipping a plot without a Y axis"));
  ASSERT_NE(parameter->x_axis, nullptr);
  EXPECT_EQ(parameter->x_axis->abscissa_kind, ABSCISSA_CYCLE);

  FreePlotAxis(parameter->x_axis);
  parameter->x_axis = nullptr;
  AxisSelection x;
  SetXAxisFromRow(x, AvailableRow(PLOT_ANALYSIS, 0, ABSCISSA_CYCLE, kMfb50, "MFB50_1"), kByAnalysisType);
  BuildXAxes(plots_, x, nullptr);
  EXPECT_EQ(parameter->x_axis, nullptr);
  EXPECT_TRUE(log_.Has(LOG_WARNING, "BuildXAxes: skipping a plot whose Y axis has no channel data"));
}

TEST_F(AxisBuilding, AnXAxisThatBuildsNoDataIsKeptAndLogged) {
  PlotData* plot = Plot(PLOT_ANALYSIS, 0, ABSCISSA_CYCLE, kNetImep);
  AxisSelection x;
  SetXAxisFromRow(x, AvailableRow(PLOT_ANALYSIS, 99, ABSCISSA_CYCLE, kMfb50, "GONE"), kByChannel);
  log_.reports.clear();
  BuildXAxes(plots_, x, nullptr);
  ASSERT_NE(plot->x_axis, nullptr);
  EXPECT_EQ(plot->x_axis->channel, 99u);
  EXPECT_EQ(plot->x_axis->channel_data, nullptr);
  EXPECT_TRUE(log_.Has(LOG_WARNING, "BuildXAxes: BuildChannel() failed to build X-Axis channel data"));
}

// ---- Z axes ----------------------------------------------------------------------------------

TEST_F(AxisBuilding, AnEmptyZChoiceRemovesEveryZAxisAndColoursTheOthers) {
  PlotData* with_z = Plot(PLOT_DATA, 0, ABSCISSA_CRANKANGLE);
  PlotData* plain = Plot(PLOT_DATA, 1, ABSCISSA_CRANKANGLE);
  PlotData* mapped = Plot(PLOT_DATA, 2, ABSCISSA_CRANKANGLE);
  mapped->colour_map = 5;
  // A Z axis that owns what its build made (a calculated crank angle): freed once.
  with_z->z_axis = NewPlotAxis();
  with_z->z_axis->data_source_type = PLOT_ABSCISSA;
  with_z->z_axis->abscissa_kind = ABSCISSA_CRANKANGLE;
  with_z->z_axis->analysis_type = CALC_CRANKANGLE;
  BuildChannel(with_z->z_axis, with_z);
  ASSERT_EQ(with_z->z_axis->owns_channel_data, 1);
  const AxisSelection empty;
  BuildZAxes(plots_, &empty);
  for (PlotData* plot = plots_; plot; plot = plot->next) EXPECT_EQ(plot->z_axis, nullptr);
  // The plot that had a Z axis keeps its colouring; the others are coloured unless mapped.
  EXPECT_EQ(with_z->colour_map, 0);
  EXPECT_EQ(plain->colour_map, 2);
  EXPECT_EQ(plain->show_colour_key, 1);
  EXPECT_EQ(mapped->colour_map, 5);
  // Without a Z choice at all the same, and now the first plot has no Z axis either.
  BuildZAxes(plots_, nullptr);
  EXPECT_EQ(with_z->colour_map, 2);
  EXPECT_EQ(with_z->z_axis, nullptr);
}

struct ZScale {
  float min, max;
  uint32_t steps;
  int32_t magnitude;
};
ZScale ScaleOf(float minimum, float maximum, uint32_t steps) {
  ZScale scale{};
  calculate_axis(minimum, maximum, steps, false, &scale.min, &scale.max, &scale.steps, &scale.magnitude, false);
  return scale;
}

TEST_F(AxisBuilding, ZAxesAreBuiltAndScaledFromTheirSourcesRange) {
  struct Case {
    const char* what;
    uint32_t kind, abscissa, type;
    int32_t channel;
    float min, max;  // the range the scale is made from
  };
  const Case cases[] = {
      {"per-cycle calculated abscissa", PLOT_ABSCISSA, ABSCISSA_CYCLE, CALC_NONE, -1, 1, 4},
      {"calculated crank angle", PLOT_ABSCISSA, ABSCISSA_CRANKANGLE, CALC_CRANKANGLE, -1, -360, 359},
      {"raw cylinder pressure", PLOT_DATA, ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, 1, 0, 100},
      {"net IMEP", PLOT_ANALYSIS, ABSCISSA_CYCLE, kNetImep, 1, 0, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreePlotList(&plots_);
    PlotData* plot = Plot(PLOT_DATA, 0, ABSCISSA_CRANKANGLE);
    plot->y_axis->steps = 6;
    AxisSelection z;
    z.data_source_type = c.kind;
    z.abscissa = c.abscissa;
    z.analysis_type = c.type;
    z.channel = c.channel;
    z.icon = 3;
    BuildZAxes(plots_, &z);
    const PlotAxis* axis = plot->z_axis;
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->data_source_type, c.kind);
    EXPECT_EQ(axis->abscissa_kind, c.abscissa);
    EXPECT_EQ(axis->analysis_type, c.type);
    EXPECT_EQ(axis->channel, c.channel < 0 ? 0u : static_cast<uint32_t>(c.channel));
    EXPECT_EQ(axis->icon, 3u);
    EXPECT_EQ(plot->status, STATUS_OK);
    const ZScale expected = ScaleOf(c.min, c.max, 6);
    EXPECT_EQ(axis->min, expected.min);
    EXPECT_EQ(axis->max, expected.max);
    EXPECT_EQ(axis->steps, expected.steps);
    EXPECT_EQ(axis->magnitude, expected.magnitude);
    EXPECT_EQ(plot->colour_map_min, expected.min);
    EXPECT_EQ(plot->colour_map_range, expected.max - expected.min);
  }
}

TEST_F(AxisBuilding, AZAxisOfAnotherKindSpansZeroToFive) {
  PlotData* plot = Plot(PLOT_DATA, 0, ABSCISSA_CRANKANGLE);
  AxisSelection z;
  z.data_source_type = PLOT_PARAMETER;
  z.abscissa = ABSCISSA_CYCLE;
  z.analysis_type = 0;
  z.channel = 0;
  BuildZAxes(plots_, &z);
  const ZScale expected = ScaleOf(0, 5, 4);
  ASSERT_NE(plot->z_axis, nullptr);
  EXPECT_EQ(plot->z_axis->min, expected.min);
  EXPECT_EQ(plot->z_axis->max, expected.max);
}

TEST_F(AxisBuilding, AZAxisByAnalysisTypeTakesTheYCylindersChannel) {
  PlotData* plot = Plot(PLOT_DATA, AnalysedEngine::kLift2, ABSCISSA_CRANKANGLE);
  PlotData* no_y = AppendPlot(&plots_);
  no_y->data_source = source();
  AxisSelection z;
  z.data_source_type = PLOT_ANALYSIS;
  z.abscissa = ABSCISSA_CYCLE;
  z.analysis_type = kMfb50;
  z.channel = -1;
  log_.reports.clear();
  BuildZAxes(plots_, &z);
  ASSERT_NE(plot->z_axis, nullptr);
  EXPECT_EQ(plot->z_axis->channel, 1u);
  EXPECT_EQ(no_y->z_axis, nullptr);
  EXPECT_TRUE(log_.Has(LOG_WARNING, "BuildZAxes: skipping a plot without a Y axis"));
}

}  // namespace
