// The Select Channels dialog's commands on the plot list: an entry added for every cylinder,
// the selected plots moved to another cylinder or data source, and the channel type that a
// description names; on an analysed four-cylinder file (CYL1 to CYL4, LIFT2).
#include "dialogs/select_channels/plot_list_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "source_fixture.h"

namespace {

using namespace kordal::dialogs;
using namespace select_channels_test;

TEST(ChannelTypeFromDescription, FirstTypeWhoseDescriptionTheTextHolds) {
  const std::pair<const char*, int> cases[] = {
      {"", -1},
      {"Cylinder Pressure", CHANNEL_CYLPR},
      {"Cylinder Pressure for Cylinder 3", CHANNEL_CYLPR},
      {"cylinder pressure", -1},  // case counts
      {"Unknown", CHANNEL_UNKNOWN},
      {"Time", CHANNEL_TIME},
      {"Exhaust Manifold Pressure", CHANNEL_EXHPR},  // before the plain "Pressure" of type 27
      {"Gauge Pressure", CHANNEL_PRESSURE},
      {"ATI VISION Virtual Scalar", CHANNEL_VIRTUAL},
      {"Gross IMEP", -1},
  };
  for (const auto& [text, type] : cases) EXPECT_EQ(ChannelTypeFromDescription(text), type) << text;
}

class PlotListCommands : public AnalysedEngineTest {
 protected:
  std::vector<uint32_t> Channels() const {
    std::vector<uint32_t> channels;
    for (const PlotData* plot = plots_; plot; plot = plot->next) channels.push_back(plot->y_axis->channel);
    return channels;
  }
  std::vector<std::string> RowNames(const std::vector<SelectedRow>& rows) const {
    std::vector<std::string> names;
    for (const SelectedRow& row : rows) names.push_back(row.name.utf8_string());
    return names;
  }
  ChannelData& channel(uint32_t n) { return engine_->file()->channels[n]; }
};

TEST_F(PlotListCommands, ARawChannelForEveryCylinderOnce) {
  const AvailableChannel cyl1 = AvailableRow(PLOT_DATA, 0, ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, "CYL1", source());
  const auto rows = AddForAllCylinders(&plots_, cyl1);
  EXPECT_EQ(RowNames(rows), (std::vector<std::string>{"CYL1", "CYL2", "CYL3", "CYL4"}));
  EXPECT_EQ(Channels(), (std::vector<uint32_t>{0, 1, 2, 3}));
  uint32_t cylinder = 1;
  for (const PlotData* plot = plots_; plot; plot = plot->next) {
    EXPECT_EQ(plot->cylinder, cylinder++);
    EXPECT_EQ(plot->status, STATUS_OK);
    EXPECT_EQ(plot->y_axis->icon, 7u);
    EXPECT_EQ(plot->y_axis->analysis_type, CHANNEL_CYLPR);
    EXPECT_EQ(plot->label, plot->y_axis->name);
  }
  EXPECT_EQ(rows[2].source, "engine.ifl");
  EXPECT_EQ(rows[2].icon, 7u);

  // Again: nothing, one line per channel.
  EXPECT_TRUE(AddForAllCylinders(&plots_, cyl1).empty());
  EXPECT_EQ(Channels().size(), 4u);
  size_t duplicates = 0;
  for (const std::string& entry : log_.Entries()) duplicates += entry == "Not adding duplicate channel CYL1";
  EXPECT_EQ(duplicates, 4u);
  // A plot to be deleted does not count as listed.
  plots_->next->status = kPlotStatusDelete;
  EXPECT_EQ(RowNames(AddForAllCylinders(&plots_, cyl1)), (std::vector<std::string>{"CYL2"}));
}

TEST_F(PlotListCommands, WhichChannelsTakePart) {
  // An unloaded channel of the type stays out; the entry's own channel comes even unloaded.
  channel(2).loaded = 0;
  EXPECT_EQ(RowNames(AddForAllCylinders(
                &plots_, AvailableRow(PLOT_DATA, 0, ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, "CYL1", source()))),
            (std::vector<std::string>{"CYL1", "CYL2", "CYL4"}));
  FreePlotList(&plots_);
  channel(2).loaded = 1;
  // A results channel is taken alone.
  for (uint32_t n = 0; n < 4; ++n) channel(n).type = CHANNEL_RESULTS;
  EXPECT_EQ(RowNames(AddForAllCylinders(
                &plots_, AvailableRow(PLOT_DATA, 1, ABSCISSA_CRANKANGLE, CHANNEL_RESULTS, "CYL2", source()))),
            (std::vector<std::string>{"CYL2"}));
  FreePlotList(&plots_);
  // Nothing for a parameter, an entry without a source, a raw channel the file does not
  // name (case counts) or a channel index the file does not have.
  const AvailableChannel nothing[] = {
      AvailableRow(PLOT_PARAMETER, 0, ABSCISSA_CYCLE, 0, "BORE", source()),
      AvailableRow(PLOT_DATA, 0, ABSCISSA_CRANKANGLE, CHANNEL_RESULTS, "CYL1", nullptr),
      AvailableRow(PLOT_DATA, 0, ABSCISSA_CRANKANGLE, CHANNEL_RESULTS, "cyl1", source()),
      AvailableRow(PLOT_ANALYSIS, 99, ABSCISSA_CYCLE, AnalysisType::GROSS_IMEP, "GMEP", source()),
  };
  for (const AvailableChannel& entry : nothing) {
    EXPECT_TRUE(AddForAllCylinders(&plots_, entry).empty()) << entry.name;
    EXPECT_EQ(plots_, nullptr);
  }
}

TEST_F(PlotListCommands, AResultForEveryCylinder) {
  const uint32_t imep = AnalysisType::GROSS_IMEP;
  const AvailableChannel result = AvailableRow(PLOT_ANALYSIS, 0, ABSCISSA_CYCLE, imep, "GMEP1", source());
  const auto rows = AddForAllCylinders(&plots_, result);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(Channels(), (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(rows[3].name, engine_->result(3, imep)->name);
  EXPECT_EQ(rows[3].description, engine_->result(3, imep)->description);
  EXPECT_EQ(plots_->next->y_axis->channel_data, engine_->result(1, imep));
  FreePlotList(&plots_);
  // Without an analysis set the rows have no texts.
  source()->analysis = nullptr;
  for (const SelectedRow& row : AddForAllCylinders(&plots_, result)) {
    EXPECT_TRUE(row.name.empty());
    EXPECT_TRUE(row.description.empty());
  }
  EXPECT_EQ(Channels().size(), 4u);
}

TEST_F(PlotListCommands, VolumeForEveryCylinderNamedByItsBuiltAxis) {
  const AvailableChannel volume = AvailableRow(PLOT_ABSCISSA, 0, ABSCISSA_CRANKANGLE, CALC_VOLUME, "VOL1", source());
  const auto rows = AddForAllCylinders(&plots_, volume);
  ASSERT_EQ(rows.size(), 4u);
  const PlotData* third = plots_->next->next;
  EXPECT_EQ(rows[2].name, third->y_axis->name);
  EXPECT_EQ(rows[2].description, third->y_axis->description);
  EXPECT_FALSE(rows[2].name.empty());
}

TEST_F(PlotListCommands, EntryOfAPlotStandsForItsYAxis) {
  const PlotData* plot = Plot(PLOT_ANALYSIS, 2, ABSCISSA_CYCLE, AnalysisType::GROSS_IMEP);
  const AvailableChannel entry = EntryOfPlot(*plot);
  EXPECT_EQ(entry.data_source, source());
  EXPECT_EQ(entry.data_source_type, PLOT_ANALYSIS);
  EXPECT_EQ(entry.channel, 2u);
  EXPECT_EQ(entry.abscissa, ABSCISSA_CYCLE);
  EXPECT_EQ(entry.index, AnalysisType::GROSS_IMEP);
  EXPECT_EQ(entry.name, plot->y_axis->name);
  // From it the other cylinders' plots join.
  EXPECT_EQ(AddForAllCylinders(&plots_, entry).size(), 3u);
}

TEST_F(PlotListCommands, ChangeCylinderMovesTheSelectedPlots) {
  PlotData* pressure = Plot(PLOT_DATA, 0, ABSCISSA_CRANKANGLE, CHANNEL_CYLPR);
  PlotData* untouched = Plot(PLOT_DATA, 0, ABSCISSA_CRANKANGLE, CHANNEL_CYLPR);
  PlotData* any_type = Plot(PLOT_DATA, 0, ABSCISSA_CRANKANGLE, CHANNEL_CYLPR);
  pressure->y_axis->description = "Cylinder Pressure";
  any_type->y_axis->description = "custom trace";
  pressure->selected = any_type->selected = 1;
  ChangeCylinder(plots_, 2);
  // The pressure channel of cylinder 2; any channel of cylinder 2, the last one winning.
  EXPECT_EQ(Channels(), (std::vector<uint32_t>{1, 0, AnalysedEngine::kLift2}));
  EXPECT_EQ(pressure->cylinder, 2u);
  EXPECT_EQ(any_type->cylinder, 2u);
  EXPECT_EQ(pressure->y_axis->channel_data, &channel(1));
  EXPECT_EQ(untouched->cylinder, 1u);
  EXPECT_FALSE(pressure->selected || untouched->selected || any_type->selected);
  // A cylinder without such a channel leaves the plot where it was.
  pressure->selected = 1;
  pressure->y_axis->description = "Cylinder Pressure";
  ChangeCylinder(plots_, 9);
  EXPECT_EQ(pressure->y_axis->channel, 1u);
  EXPECT_EQ(pressure->cylinder, 2u);
  pressure->selected = 1;
  ChangeCylinder(plots_, 3);
  EXPECT_EQ(pressure->y_axis->channel, 2u);
  EXPECT_EQ(pressure->y_axis->channel_data, &channel(2));
}

TEST_F(PlotListCommands, ChangeSourceRepointsOnlyPlotsOnAnotherSource) {
  AnalysedEngine other;
  other.source.display_name = "other.ifl";
  PlotData* moved = Plot(PLOT_DATA, 1, ABSCISSA_CRANKANGLE, CHANNEL_CYLPR);
  PlotData* kept = Plot(PLOT_DATA, 2, ABSCISSA_CRANKANGLE, CHANNEL_CYLPR);
  moved->selected = 1;
  ChangeSource(plots_, &other.source);
  EXPECT_EQ(moved->data_source, &other.source);
  EXPECT_EQ(moved->y_axis->channel_data, &other.file()->channels[1]);
  EXPECT_EQ(kept->data_source, source());
  EXPECT_TRUE(moved->selected);
  // The same source again changes nothing.
  const ChannelData* built = moved->y_axis->channel_data;
  ChangeSource(plots_, &other.source);
  EXPECT_EQ(moved->y_axis->channel_data, built);
  EXPECT_EQ(moved->data_source, &other.source);
  FreePlotList(&plots_);
}

}  // namespace
