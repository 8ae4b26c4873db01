// The Select Channels dialog's mouse and OK commands without its window: what each context
// menu enables and offers, the plot a tree channel appends, and the titles OK writes back.
#include "dialogs/select_channels/selection_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "source_fixture.h"
#include "util/trace_style.h"

namespace {

using namespace kordal::dialogs;
using namespace select_channels_test;

// The enabled entries, in a fixed order, as letters: a all cylinders, x channel as X,
// X analysis type as X, z channel as Z, Z analysis type as Z, c cylinder, e engine, y cycle,
// s cycle sum, k crank-angle statistics.
std::string Enabled(const AvailableMenuState& s) {
  std::string on;
  const std::pair<bool, char> flags[] = {
      {s.add_for_all_cylinders, 'a'}, {s.channel_as_x, 'x'},       {s.analysis_type_as_x, 'X'},
      {s.channel_as_z, 'z'},          {s.analysis_type_as_z, 'Z'}, {s.cylinder_stats, 'c'},
      {s.engine_stats, 'e'},          {s.cycle_stats, 'y'},        {s.cycle_sum, 's'},
      {s.crank_angle_stats, 'k'}};
  for (const auto& [flag, letter] : flags)
    if (flag) on += letter;
  return on;
}

TEST(AvailableMenu, WhatEachRowEnables) {
  const AvailableChannel raw_angle = AvailableRow(PLOT_DATA, 0, ABSCISSA_CRANKANGLE, 2, "CYL1");
  const AvailableChannel raw_cycle = AvailableRow(PLOT_DATA, 0, ABSCISSA_CYCLE, 0, "TORQUE");
  const AvailableChannel result_cycle = AvailableRow(PLOT_ANALYSIS, 0, ABSCISSA_CYCLE, 3, "GMEP");
  const AvailableChannel result_angle = AvailableRow(PLOT_ANALYSIS, 0, ABSCISSA_CRANKANGLE, 4, "MFB");
  const AvailableChannel result_time = AvailableRow(PLOT_ANALYSIS, 0, ABSCISSA_TIME, 4, "T");
  const AvailableChannel volume = AvailableRow(PLOT_ABSCISSA, 0, ABSCISSA_CRANKANGLE, CALC_VOLUME, "VOL1");
  const AvailableChannel parameter = AvailableRow(PLOT_PARAMETER, 0, ABSCISSA_CYCLE, 3, "BORE");
  struct Case {
    int mode;
    const AvailableChannel* entry;
    uint32_t x;
    const char* enabled;
  };
  const Case cases[] = {
      // A diagram: crank-angle statistics for a crank-angle row; the X/Z items by mode.
      {2, &raw_angle, ABSCISSA_CRANKANGLE, "ak"},
      {2, &result_angle, ABSCISSA_CRANKANGLE, "axXk"},
      {2, &volume, ABSCISSA_CRANKANGLE, "axXk"},
      {2, &result_cycle, ABSCISSA_CRANKANGLE, "a"},
      {2, &result_cycle, ABSCISSA_CYCLE, "axX"},
      {10, &result_angle, ABSCISSA_CRANKANGLE, "ak"},  // not exactly 2: no X/Z items
      {4, &result_angle, ABSCISSA_CRANKANGLE, "aXZk"},
      {4, &result_cycle, ABSCISSA_CYCLE, "axXzZ"},
      {4, &result_time, ABSCISSA_TIME, "a"},
      {2, &parameter, ABSCISSA_CYCLE, ""},
      {2, nullptr, ABSCISSA_CRANKANGLE, "a"},
      // A data list: the per-cycle statistics and all cylinders for results only.
      {1, &result_cycle, ABSCISSA_CYCLE, "aceys"},
      {1, &raw_cycle, ABSCISSA_CYCLE, ""},
      {1, &parameter, ABSCISSA_CYCLE, ""},
      {1, nullptr, ABSCISSA_CYCLE, ""},
      {9, &result_cycle, ABSCISSA_CYCLE, "aceys"},
      // No statistics: nothing of the six.
      {17, &result_cycle, ABSCISSA_CYCLE, ""},
      {18, &raw_angle, ABSCISSA_CRANKANGLE, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Enabled(AvailableMenuFor(c.mode, c.entry, c.x)), c.enabled)
        << c.mode << " " << (c.entry ? c.entry->name : "none") << " " << c.x;
}

class SelectedMenus : public ::testing::Test {
 protected:
  DataSource* Source(const std::string& name, uint32_t unique_id, uint32_t cylinders = 4) {
    DataSource* source = sources_.Add(name, kSourceFormatIFile, {{"CYL1", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR}});
    source->unique_id = unique_id;
    source->file->engine.number_of_cylinders = cylinders;
    return source;
  }
  // A plot on `source` whose Y axis (the fixture's) is of `y_type`.
  std::unique_ptr<PlotData> PlotOn(DataSource* source, uint32_t cylinder, uint32_t y_type = PLOT_DATA) {
    auto plot = std::make_unique<PlotData>();
    plot->data_source = source;
    plot->cylinder = cylinder;
    axis_.data_source_type = y_type;
    plot->y_axis = &axis_;
    return plot;
  }

  SourceList sources_;
  PlotAxis axis_;
};

std::vector<std::pair<int, std::string>> Offered(const SelectedMenu& menu) {
  std::vector<std::pair<int, std::string>> offered;
  for (const SourceEntry& entry : menu.sources) offered.emplace_back(entry.id, entry.label.utf8_string());
  return offered;
}

TEST_F(SelectedMenus, ChangeSourceOffersTheOthersAtTheirPositions) {
  DataSource* first = Source("a.ifl", 11);
  const auto alone = PlotOn(first, 1);
  EXPECT_TRUE(SelectedMenuFor(alone.get(), sources_.head()).sources.empty());
  DataSource* second = Source("b.ifl", 12);
  Source("c.ifl", 13);
  const auto on_second = PlotOn(second, 1);
  EXPECT_EQ(Offered(SelectedMenuFor(on_second.get(), sources_.head())),
            (std::vector<std::pair<int, std::string>>{{123, "a.ifl"}, {125, "c.ifl"}}));
  // No plot: every source whose id is not 0.
  EXPECT_EQ(SelectedMenuFor(nullptr, sources_.head()).sources.size(), 3u);
  // At most the first 100 positions.
  for (uint32_t n = 0; n < 110; ++n) Source("more.ifl", 100 + n);
  const SelectedMenu many = SelectedMenuFor(on_second.get(), sources_.head());
  ASSERT_EQ(many.sources.size(), 99u);
  EXPECT_EQ(many.sources.back().id, 222);
}

TEST_F(SelectedMenus, ChangeCylinderAndAddForAllCylinders) {
  struct Case {
    uint32_t cylinder;
    uint32_t file_cylinders;
    uint32_t offered;
  };
  const Case cases[] = {{3, 6, 6}, {kNoCylinder, 4, 4}, {0, 6, 0}, {2, 0, 0}, {1, 20, 16}};
  for (const Case& c : cases) {
    SourceList list;
    DataSource* source = list.Add("a.ifl", kSourceFormatIFile, {});
    source->file->engine.number_of_cylinders = c.file_cylinders;
    const auto plot = PlotOn(source, c.cylinder);
    EXPECT_EQ(SelectedMenuFor(plot.get(), list.head()).cylinders, c.offered) << c.cylinder << " " << c.file_cylinders;
  }
  DataSource* closed = sources_.Add("closed.ifl", kSourceFormatIFile, {}, false);
  const auto without_file = PlotOn(closed, 1);
  EXPECT_EQ(SelectedMenuFor(without_file.get(), sources_.head()).cylinders, 0u);

  EXPECT_TRUE(SelectedMenuFor(without_file.get(), nullptr).add_for_all_cylinders);
  auto no_y = PlotOn(closed, 1);
  no_y->y_axis = nullptr;
  EXPECT_FALSE(SelectedMenuFor(no_y.get(), nullptr).add_for_all_cylinders);
  const auto untyped = PlotOn(closed, 1, PLOT_NONE);
  EXPECT_FALSE(SelectedMenuFor(untyped.get(), nullptr).add_for_all_cylinders);
  EXPECT_FALSE(SelectedMenuFor(nullptr, nullptr).add_for_all_cylinders);
  EXPECT_EQ(SelectedMenuFor(nullptr, nullptr).cylinders, 0u);
}

class TreeChannelPlots : public AnalysedEngineTest {};

TEST_F(TreeChannelPlots, SizedFromTheChannelWithTheDefaultRange) {
  SourceList list;
  DataSource* source = list.Add("bench.ifl", kSourceFormatIFile,
                                {{"TORQUE", ABSCISSA_CYCLE, CHANNEL_UNKNOWN, 1, 0}, {"CYL3", ABSCISSA_CRANKANGLE, 2}});
  FileData* file = source->file;
  file->number_of_cycles = 40;
  file->channels[0].samples_per_cycle = 25;
  Copy_Bounded_Text(file->channels[0].description, sizeof file->channels[0].description, "Brake torque");
  file->channels[1].samples_per_cycle = 720;
  file->channels[1].cylinder = 3;
  PlotData* torque = AppendChannelPlot(&plots_, source, 0, 3);
  ASSERT_NE(torque, nullptr);
  EXPECT_EQ(torque->cycle_count, 25u);
  EXPECT_EQ(torque->point_count, 25u);
  EXPECT_EQ(torque->cycle_selection, -1);
  EXPECT_FLOAT_EQ(torque->y_min, 0.0f);
  EXPECT_FLOAT_EQ(torque->y_range, 1.0f);
  EXPECT_EQ(torque->status, STATUS_OK);
  EXPECT_EQ(torque->label, "TORQUE");
  const PlotAxis& y = *torque->y_axis;
  EXPECT_EQ(y.data_source_type, PLOT_DATA);
  EXPECT_EQ(y.abscissa_kind, ABSCISSA_CYCLE);
  EXPECT_EQ(y.analysis_type, CHANNEL_UNKNOWN);
  EXPECT_EQ(y.description, "Brake torque");
  EXPECT_EQ(y.icon, 3u);
  PlotData* pressure = AppendChannelPlot(&plots_, source, 1, 5);
  ASSERT_NE(pressure, nullptr);
  EXPECT_EQ(pressure->cycle_count, 40u);
  EXPECT_EQ(pressure->point_count, 720u);
  EXPECT_EQ(pressure->cylinder, 3u);
  EXPECT_EQ(pressure->y_axis->analysis_type, 2u);
  EXPECT_EQ(AppendChannelPlot(&plots_, source, 2, 5), nullptr);
  EXPECT_EQ(pressure->next, nullptr);
  FreePlotList(&plots_);
}

PlotAxis* Axis(uint32_t type, uint32_t abscissa, const char* title) {
  PlotAxis* axis = NewPlotAxis();
  axis->data_source_type = type;
  axis->abscissa_kind = abscissa;
  axis->title = title;
  return axis;
}

TEST(OpeningTitles, WrittenBackByAxisKind) {
  struct Case {
    uint32_t x_type, x_abscissa;
    int32_t cycle_selection;
    const char* x_title;  // the dialog's
    const char* x_after;
    const char* y_after;
    int32_t marker;
  };
  const Case cases[] = {
      {PLOT_DATA, ABSCISSA_CYCLE, -1, "Cycle", "built x", "Y title", kMarkerHollow},
      {PLOT_DATA, ABSCISSA_CYCLE, -1, "Cycles", "Cycles", "Y title", kMarkerHollow},
      {PLOT_DATA, ABSCISSA_CRANKANGLE, -1, "Crank Angle", "built x", "Y title", kMarkerNone},
      {PLOT_DATA, ABSCISSA_CRANKANGLE, -1, "Cycle", "Cycle", "Y title", kMarkerNone},
      {PLOT_DATA, ABSCISSA_TIME, 2, "Time axis", "Time axis", "built y", kMarkerNone},
      {PLOT_DATA, ABSCISSA_TIME, -1, "", "built x", "Y title", kMarkerNone},
      {PLOT_ABSCISSA, ABSCISSA_CYCLE, -1, "Mine", "built x", "Y title", kMarkerNone},
  };
  const OpeningTitles titles_base{"", "Y title", "Z title", "Cycle", "Crank Angle", "built y"};
  for (const Case& c : cases) {
    PlotData* head = nullptr;
    PlotData* plot = AppendPlot(&head);
    plot->x_axis = Axis(c.x_type, c.x_abscissa, "built x");
    plot->y_axis = Axis(PLOT_DATA, ABSCISSA_CYCLE, "built y");
    plot->z_axis = Axis(PLOT_ANALYSIS, ABSCISSA_CYCLE, "built z");
    plot->cycle_selection = c.cycle_selection;
    plot->trace_style.marker_type = kMarkerNone;
    OpeningTitles titles = titles_base;
    titles.x = c.x_title;
    ApplyOpeningTitles(head, titles);
    EXPECT_EQ(plot->x_axis->title, c.x_after) << c.x_title << " " << c.x_abscissa;
    EXPECT_EQ(plot->y_axis->title, c.y_after) << c.x_title;
    EXPECT_EQ(plot->z_axis->title, "Z title");
    EXPECT_EQ(plot->trace_style.marker_type, c.marker) << c.x_title;
    FreePlotList(&head);
  }
  // A marker type already set stays; a calculated-abscissa Z axis keeps its title.
  PlotData* head = nullptr;
  PlotData* plot = AppendPlot(&head);
  plot->x_axis = Axis(PLOT_DATA, ABSCISSA_CYCLE, "x");
  plot->z_axis = Axis(PLOT_ABSCISSA, ABSCISSA_CRANKANGLE, "built z");
  plot->trace_style.marker_type = kMarkerFilled;
  ApplyOpeningTitles(head, titles_base);
  EXPECT_EQ(plot->trace_style.marker_type, kMarkerFilled);
  EXPECT_EQ(plot->z_axis->title, "built z");
  FreePlotList(&head);
}

TEST(OpeningTitles, AChannelsOwnYLabelStaysWithItsChannel) {
  struct Case {
    const char* y_title;  // the first plot's when the dialog opened
    const char* first_after;
    const char* second_after;
  };
  // The first plot's own label does not spread to a channel added to it; a title of the
  // user's names every plot.
  const Case cases[] = {{"CYLPR1 [bar]", "CYLPR1 [bar]", "CYLPR2 [bar]"}, {"Pressure", "Pressure", "Pressure"}};
  for (const Case& c : cases) {
    PlotData* head = nullptr;
    AppendPlot(&head)->y_axis = Axis(PLOT_DATA, ABSCISSA_CRANKANGLE, c.y_title);
    AppendPlot(&head)->y_axis = Axis(PLOT_DATA, ABSCISSA_CRANKANGLE, "CYLPR2 [bar]");
    const OpeningTitles titles{"", c.y_title, "", "Cycle", "Crank Angle", "CYLPR1 [bar]"};
    ApplyOpeningTitles(head, titles);
    EXPECT_EQ(head->y_axis->title, c.first_after) << c.y_title;
    EXPECT_EQ(head->next->y_axis->title, c.second_after) << c.y_title;
    FreePlotList(&head);
  }
}

TEST(OpeningTitles, OnlyPerCyclePlotsTurnTheXAxis) {
  PlotData* head = nullptr;
  EXPECT_FALSE(OnlyPerCyclePlots(head));
  AppendPlot(&head)->y_axis = Axis(PLOT_ANALYSIS, ABSCISSA_CYCLE, "");
  AppendPlot(&head);  // no Y axis: not counted
  EXPECT_TRUE(OnlyPerCyclePlots(head));
  AppendPlot(&head)->y_axis = Axis(PLOT_DATA, ABSCISSA_CRANKANGLE, "");
  EXPECT_FALSE(OnlyPerCyclePlots(head));
  FreePlotList(&head);
}

}  // namespace
