// The selected list without its window: what a row shows and how it looks against the X
// abscissa, which X axes are custom, the axis choices a plot list implies, and moving runs of
// selected plots.
#include "dialogs/select_channels/selected_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "tests/dialogs/source_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using namespace kordal::dialogs;
using select_channels_test::AnalysedEngine;
using select_channels_test::AppendBuiltPlot;

constexpr uint32_t kMfb50 = AnalysisType::BURN_ANGLE_50;
constexpr uint32_t kNetImep = AnalysisType::NET_IMEP;

using SelectedList = select_channels_test::AnalysedEngineTest;
using select_channels_test::NewAxis;

TEST_F(SelectedList, ARowShowsItsSourceAndTheYAxisTexts) {
  PlotData* plot = Plot(PLOT_DATA, 1, ABSCISSA_CRANKANGLE);
  plot->y_axis->icon = 5;
  SelectedRow row = SelectedRowFor(*plot);
  EXPECT_EQ(row.source, "engine.ifl");
  EXPECT_EQ(row.name, "CYL2");
  EXPECT_EQ(row.icon, 5u);
  // An ATI VISION signal shows where it comes from, whatever the source.
  engine_->file()->channels[1].type = CHANNEL_STATEVAR;
  EXPECT_EQ(SelectedRowFor(*plot).source, "ATI VISION");
  plot->data_source = nullptr;
  EXPECT_EQ(SelectedRowFor(*plot).source, "ATI VISION");
  engine_->file()->channels[1].type = CHANNEL_CYLPR;
  row = SelectedRowFor(*plot);
  EXPECT_EQ(row.source, "Unknown");
  EXPECT_EQ(row.name, "CYL2");
}

TEST_F(SelectedList, RowLooksAgainstTheXAbscissa) {
  struct Case {
    const char* what;
    uint32_t kind, abscissa, type, x_abscissa;
    RowLook look;
  };
  const Case cases[] = {
      {"crank-angle channel on crank angle", PLOT_DATA, ABSCISSA_CRANKANGLE, 0, ABSCISSA_CRANKANGLE, RowLook::kBlack},
      {"crank-angle channel on cycles", PLOT_DATA, ABSCISSA_CRANKANGLE, 0, ABSCISSA_CYCLE, RowLook::kGrey},
      {"burn angle (degrees) on crank angle", PLOT_ANALYSIS, ABSCISSA_CYCLE, kMfb50, ABSCISSA_CRANKANGLE,
       RowLook::kBlack},
      {"net IMEP (bar) on crank angle", PLOT_ANALYSIS, ABSCISSA_CYCLE, kNetImep, ABSCISSA_CRANKANGLE, RowLook::kGrey},
      {"net IMEP on cycles", PLOT_ANALYSIS, ABSCISSA_CYCLE, kNetImep, ABSCISSA_CYCLE, RowLook::kBlack},
      {"burn angle on time", PLOT_ANALYSIS, ABSCISSA_CYCLE, kMfb50, ABSCISSA_TIME, RowLook::kGrey},
      {"IVO (degrees) on crank angle", PLOT_PARAMETER, ABSCISSA_CYCLE, 23, ABSCISSA_CRANKANGLE, RowLook::kBlack},
      {"POLYE2 (degrees) on crank angle", PLOT_PARAMETER, ABSCISSA_CYCLE, 30, ABSCISSA_CRANKANGLE, RowLook::kBlack},
      {"bore on crank angle", PLOT_PARAMETER, ABSCISSA_CYCLE, 0, ABSCISSA_CRANKANGLE, RowLook::kGrey},
      {"a parameter number from no table", PLOT_PARAMETER, ABSCISSA_CYCLE, 32, ABSCISSA_CRANKANGLE, RowLook::kGrey},
      {"a parameter number far out", PLOT_PARAMETER, ABSCISSA_CYCLE, 0xFFFFFFFFu, ABSCISSA_CRANKANGLE, RowLook::kGrey},
  };
  for (const Case& c : cases) {
    PlotData plot;
    plot.data_source = &engine_->source;
    plot.status = STATUS_OK;
    plot.y_axis = NewAxis(c.kind, 0, c.abscissa, c.type);
    EXPECT_EQ(SelectedRowLook(plot, c.x_abscissa), c.look) << c.what;
    // Without a source, or not in use, a row is italic grey whatever the abscissa.
    plot.status = kPlotStatusNone;
    EXPECT_EQ(SelectedRowLook(plot, c.x_abscissa), RowLook::kItalicGrey) << c.what;
    plot.status = STATUS_OK;
    plot.data_source = nullptr;
    EXPECT_EQ(SelectedRowLook(plot, c.x_abscissa), RowLook::kItalicGrey) << c.what;
    FreePlotAxis(plot.y_axis);
  }
}

TEST_F(SelectedList, CustomXAxes) {
  struct Case {
    uint32_t kind, abscissa, type;
    bool custom;
  };
  const Case cases[] = {
      {PLOT_ABSCISSA, ABSCISSA_CRANKANGLE, CALC_CRANKANGLE, false},
      {PLOT_ABSCISSA, ABSCISSA_CRANKANGLE, CALC_VOLUME, true},
      {PLOT_ABSCISSA, ABSCISSA_CRANKANGLE, CALC_DISPLACEMENT, true},
      {PLOT_ABSCISSA, ABSCISSA_CYCLE, CALC_NONE, false},
      {PLOT_ABSCISSA, ABSCISSA_FREQUENCY, CALC_NONE, false},
      {PLOT_ABSCISSA, ABSCISSA_HISTOGRAM, CALC_NONE, false},
      {PLOT_ANALYSIS, ABSCISSA_CYCLE, kMfb50, true},
      {PLOT_ANALYSIS, ABSCISSA_FREQUENCY, 165, false},
      {PLOT_DATA, ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, true},
      {PLOT_DATA, ABSCISSA_FREQUENCY, 0, true},
      {PLOT_PARAMETER, ABSCISSA_CYCLE, 23, true},
  };
  for (const Case& c : cases) {
    PlotAxis* axis = NewAxis(c.kind, 0, c.abscissa, c.type);
    EXPECT_EQ(IsCustomXAxis(*axis), c.custom) << c.kind << "/" << c.abscissa << "/" << c.type;
    FreePlotAxis(axis);
  }
}

struct Choices {
  AxisSelection x, custom, z;
  int32_t x_text_source = 0, z_text_source = 0;
  AxisChoices all() { return {&x, &custom, &z, &x_text_source, &z_text_source}; }
};

TEST_F(SelectedList, TheXAbscissaFollowsBuiltInAxesUnlessCycleAndCrankAngleMix) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, uint32_t>> y_and_x;  // abscissas of each plot
    uint32_t abscissa;
  };
  const Case cases[] = {
      {"cycle plots on cycles", {{ABSCISSA_CYCLE, ABSCISSA_CYCLE}, {ABSCISSA_CYCLE, ABSCISSA_CYCLE}}, ABSCISSA_CYCLE},
      {"a crank-angle plot among them",
       {{ABSCISSA_CYCLE, ABSCISSA_CYCLE}, {ABSCISSA_CRANKANGLE, ABSCISSA_CRANKANGLE}},
       ABSCISSA_TIME},
      {"cycle plots drawn on time", {{ABSCISSA_CYCLE, ABSCISSA_TIME}}, ABSCISSA_TIME},
      {"a time plot on time", {{ABSCISSA_CYCLE, ABSCISSA_TIME}, {ABSCISSA_TIME, ABSCISSA_TIME}}, ABSCISSA_TIME},
      {"a histogram", {{ABSCISSA_HISTOGRAM, ABSCISSA_HISTOGRAM}}, ABSCISSA_HISTOGRAM},
  };
  for (const Case& c : cases) {
    FreePlotList(&plots_);
    for (const auto& [y, x] : c.y_and_x) {
      PlotData* plot = Plot(PLOT_DATA, 0, y);
      plot->x_axis = NewAxis(PLOT_ABSCISSA, 0, x, x == ABSCISSA_CRANKANGLE ? CALC_CRANKANGLE : CALC_NONE);
    }
    Choices choices;
    SetBuiltInXAxis(choices.x, kXTime);
    const AxesOfPlots found = TakeAxesFromPlots(plots_, choices.all());
    EXPECT_TRUE(found.complete) << c.what;
    EXPECT_FALSE(found.custom_x) << c.what;
    EXPECT_EQ(choices.x.abscissa, c.abscissa) << c.what;
  }
}

TEST_F(SelectedList, BuiltInAxesLendTheirFlagsAnEmptyListAlignsTheXAxis) {
  PlotData* plot = Plot(PLOT_DATA, 0, ABSCISSA_CRANKANGLE);
  Choices choices;
  choices.x.logarithmic = true;
  choices.x.align_tdc = false;
  TakeAxesFromPlots(plots_, choices.all());
  EXPECT_TRUE(choices.x.align_tdc);
  EXPECT_FALSE(choices.x.logarithmic);
  plot->x_axis = NewAxis(PLOT_ABSCISSA, 0, ABSCISSA_CRANKANGLE, CALC_CRANKANGLE);
  plot->x_axis->logarithmic = 1;
  plot->x_axis->align_tdc = 0;
  TakeAxesFromPlots(plots_, choices.all());
  EXPECT_TRUE(choices.x.logarithmic);
  EXPECT_FALSE(choices.x.align_tdc);
  EXPECT_EQ(choices.x_text_source, kTextsFromPlots);
}

TEST_F(SelectedList, ACustomXAxisOnOneChannelKeepsItsTexts) {
  for (int n = 0; n < 2; ++n) {
    PlotData* plot = Plot(PLOT_DATA, 1, ABSCISSA_CRANKANGLE);
    plot->x_axis = NewAxis(PLOT_ABSCISSA, 1, ABSCISSA_CRANKANGLE, CALC_VOLUME, "VOL2");
    plot->x_axis->logarithmic = 1;
  }
  Choices choices;
  SetBuiltInXAxis(choices.x, kXCycle);
  const AxesOfPlots found = TakeAxesFromPlots(plots_, choices.all());
  EXPECT_TRUE(found.custom_x);
  for (const AxisSelection* selection : {&choices.x, &choices.custom}) {
    EXPECT_EQ(selection->data_source_type, PLOT_ABSCISSA);
    EXPECT_EQ(selection->abscissa, ABSCISSA_CRANKANGLE);
    EXPECT_EQ(selection->analysis_type, CALC_VOLUME);
    EXPECT_EQ(selection->icon, 9u);
    EXPECT_TRUE(selection->logarithmic);
    EXPECT_EQ(selection->channel, 1);
    EXPECT_EQ(selection->name, "VOL2");
    EXPECT_EQ(selection->units, "VOL2 units");
    EXPECT_EQ(selection->description, "VOL2 description");
  }
  EXPECT_EQ(choices.x_text_source, kTextsFromPlots);
}

TEST_F(SelectedList, CustomAxesOnDifferentChannelsArePerPlot) {
  const uint32_t channels[] = {0, 2};
  for (uint32_t channel : channels) {
    PlotData* plot = Plot(PLOT_ANALYSIS, channel, ABSCISSA_CYCLE, kNetImep);
    plot->x_axis = NewAxis(PLOT_ANALYSIS, channel, ABSCISSA_CYCLE, kMfb50, "MFB50_");
    plot->z_axis = NewAxis(PLOT_ANALYSIS, channel, ABSCISSA_CYCLE, kNetImep, "NMEP");
  }
  Choices choices;
  const AxesOfPlots found = TakeAxesFromPlots(plots_, choices.all());
  EXPECT_TRUE(found.custom_x);
  EXPECT_TRUE(found.z);
  for (const AxisSelection* selection : {&choices.x, &choices.custom}) {
    EXPECT_EQ(selection->channel, -1);
    EXPECT_EQ(selection->name, "MFB50_");
    EXPECT_EQ(selection->units, "deg");
    EXPECT_EQ(selection->description, "Mass Fraction Burned 50%");
  }
  EXPECT_EQ(choices.x_text_source, kTextsFromRegistry);
  EXPECT_EQ(choices.z.channel, -1);
  EXPECT_EQ(choices.z.name, "NMEP");
  EXPECT_EQ(choices.z.description, "Net IMEP");
  EXPECT_EQ(choices.z.analysis_type, kNetImep);
  EXPECT_EQ(choices.z_text_source, kTextsFromRegistry);
}

// Volumes of each plot's own cylinder are per plot too, but a calculated axis names no entry
// of the analysis-type registry: it keeps its own name.
TEST_F(SelectedList, CalculatedAxesOnDifferentChannelsKeepTheirOwnTexts) {
  for (uint32_t channel : {0u, 1u}) {
    PlotData* plot = Plot(PLOT_DATA, channel, ABSCISSA_CRANKANGLE);
    plot->x_axis = NewAxis(PLOT_ABSCISSA, channel, ABSCISSA_CRANKANGLE, CALC_VOLUME);
    BuildChannel(plot->x_axis, plot);
  }
  Choices choices;
  ASSERT_TRUE(TakeAxesFromPlots(plots_, choices.all()).custom_x);
  for (const AxisSelection* selection : {&choices.x, &choices.custom}) {
    EXPECT_EQ(selection->channel, -1);
    EXPECT_EQ(selection->name, "Volume");
    EXPECT_EQ(selection->units, "cc");
    EXPECT_EQ(selection->analysis_type, CALC_VOLUME);
  }
  EXPECT_EQ(choices.x_text_source, kTextsFromRegistry);
}

TEST_F(SelectedList, AZAxisOnOneChannelKeepsItsTexts) {
  PlotData* plot = Plot(PLOT_DATA, 0, ABSCISSA_CRANKANGLE);
  plot->z_axis = NewAxis(PLOT_DATA, 3, ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, "CYL4");
  Choices choices;
  const AxesOfPlots found = TakeAxesFromPlots(plots_, choices.all());
  EXPECT_TRUE(found.z);
  EXPECT_EQ(choices.z.channel, 3);
  EXPECT_EQ(choices.z.name, "CYL4");
  EXPECT_EQ(choices.z.data_source_type, PLOT_DATA);
  EXPECT_EQ(choices.z_text_source, kTextsFromPlots);
  // Without the records that a mode lacks, their steps are left out.
  plot->x_axis = NewAxis(PLOT_DATA, 3, ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, "CYL4");
  Choices partial;
  const AxesOfPlots without =
      TakeAxesFromPlots(plots_, {&partial.x, nullptr, nullptr, &partial.x_text_source, &partial.z_text_source});
  EXPECT_TRUE(without.complete);
  EXPECT_FALSE(without.custom_x);
  EXPECT_FALSE(without.z);
  EXPECT_TRUE(partial.x.name.empty());
}

TEST_F(SelectedList, APlotWithoutAYAxisStopsTheRebuild) {
  Plot(PLOT_DATA, 0, ABSCISSA_CRANKANGLE);
  AppendPlot(&plots_);
  Choices choices;
  EXPECT_FALSE(TakeAxesFromPlots(plots_, choices.all()).complete);
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Cannot rebuild selected items: plot_data->y_axis NULL"));
}

// Plots named by letters; '*' marks a selected one.
void MakeList(PlotData** head, const std::string& pattern) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') continue;
    PlotData* plot = AppendPlot(head);
    plot->label = std::string(1, pattern[i]);
    plot->selected = i + 1 < pattern.size() && pattern[i + 1] == '*';
  }
}
std::string Pattern(const PlotData* head) {
  std::string pattern;
  const PlotData* previous = nullptr;
  for (const PlotData* plot = head; plot; plot = plot->next) {
    EXPECT_EQ(plot->prev, previous) << plot->label;
    pattern += plot->label + (plot->selected ? "*" : "");
    previous = plot;
  }
  return pattern;
}

TEST_F(SelectedList, RunsOfSelectedPlotsMoveOnePlace) {
  struct Case {
    const char* before;
    bool up;
    const char* after;
  };
  const Case cases[] = {
      {"AB*C*D", true, "B*C*AD"}, {"A*BC*", false, "BA*C*"}, {"A*B*CD", true, "A*B*CD"},
      {"AB*CD*", true, "B*AD*C"}, {"ABC*", false, "ABC*"},   {"A*BCD", false, "BA*CD"},
      {"ABCD", true, "ABCD"},     {"A*", true, "A*"},        {"", true, ""},
  };
  for (const Case& c : cases) {
    PlotData* head = nullptr;
    MakeList(&head, c.before);
    MoveSelectedPlots(&head, c.up);
    EXPECT_EQ(Pattern(head), c.after) << c.before << (c.up ? " up" : " down");
    FreePlotList(&head);
  }
  MoveSelectedPlots(nullptr, true);
}

}  // namespace
