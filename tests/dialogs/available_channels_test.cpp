// What the Select Channels dialog offers for a tree item against the X abscissa, the order it
// lists the offer in, and the rows "Add" takes; on an analysed four-cylinder file whose
// stored results are chosen per test.
#include "dialogs/select_channels/available_channels.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "source_fixture.h"

namespace {

using namespace kordal::dialogs;
using namespace select_channels_test;

constexpr int32_t kChannelKind = -1;
constexpr int32_t kParameterKind = 4;
constexpr uint32_t kCyl2 = 1;

struct Seen {
  std::string name;
  uint32_t type;
  uint32_t abscissa;
  uint32_t icon;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> Offer(const std::vector<AvailableChannel>& entries) {
  std::vector<Seen> seen;
  for (const AvailableChannel& entry : entries)
    seen.push_back({entry.name.utf8_string(), entry.data_source_type, entry.abscissa, entry.icon});
  return seen;
}

std::vector<std::string> Names(const std::vector<AvailableChannel>& entries) {
  std::vector<std::string> names;
  for (const AvailableChannel& entry : entries) names.push_back(entry.name.utf8_string());
  return names;
}

class AvailableChannels : public AnalysedEngineTest {
 protected:
  void SetUp() override {
    AnalysedEngineTest::SetUp();
    // Only the types a test stores are kept per cycle; the fixture's channels share one
    // array of states.
    states_ = source()->analysis->configs[0].requested;
    for (uint32_t type = 0; type < Number_Of_Analysis_Types(); ++type) states_[type] = ANALYSIS_OFF;
  }

  void Store(std::initializer_list<uint32_t> types, uint8_t state = ANALYSIS_REQUESTED) {
    for (uint32_t type : types) states_[type] = state;
  }

  std::vector<AvailableChannel> OfChannel(uint32_t channel, uint32_t x_abscissa, int32_t kind = kChannelKind) {
    return AvailableChannelsFor({source(), static_cast<int32_t>(channel), kind, 5}, x_abscissa);
  }

  ChannelData& channel(uint32_t n) { return engine_->file()->channels[n]; }

  uint8_t* states_ = nullptr;
};

TEST_F(AvailableChannels, ItemsThatAreNoChannelOfferNothing) {
  Store({AnalysisType::GROSS_IMEP});
  // The root, a source, the VISION group and every group but the parameters.
  const TreeItemValues items[] = {{nullptr, -1, -1, 4}, {source(), -1, 0, 21}, {source(), -2, 0, 12},
                                  {source(), 0, 1, 0},  {source(), 0, 2, 3},   {source(), 0, 3, 2},
                                  {source(), 0, 5, 11}, {source(), 0, 6, 19}};
  for (const TreeItemValues& item : items)
    EXPECT_TRUE(AvailableChannelsFor(item, ABSCISSA_CYCLE).empty()) << item.kind << " " << item.channel;
}

TEST_F(AvailableChannels, EngineParametersByXAbscissaSourceAndAnalysis) {
  AnalysisCollection* analysis = source()->analysis;
  struct Case {
    bool acquisition;
    bool analysed;
    uint32_t x;
    size_t offered;
  };
  // Seven geometry values, four valve events and, with an analysis, four polytropic windows
  // in a file; the live values as well on the acquisition's own source.
  const Case cases[] = {{false, true, ABSCISSA_CYCLE, 15},     {false, false, ABSCISSA_CYCLE, 11},
                        {true, true, ABSCISSA_CYCLE, 32},      {true, false, ABSCISSA_CYCLE, 28},
                        {false, true, ABSCISSA_CRANKANGLE, 8}, {true, false, ABSCISSA_CRANKANGLE, 8},
                        {false, true, ABSCISSA_TIME, 0},       {true, true, ABSCISSA_FREQUENCY, 0}};
  for (const Case& c : cases) {
    source()->acquisition = c.acquisition;
    source()->analysis = c.analysed ? analysis : nullptr;
    const auto entries = AvailableChannelsFor({source(), 0, kParameterKind, 1}, c.x);
    EXPECT_EQ(entries.size(), c.offered) << c.acquisition << c.analysed << " " << c.x;
    for (const AvailableChannel& entry : entries) {
      EXPECT_EQ(entry.data_source_type, PLOT_PARAMETER);
      EXPECT_EQ(entry.abscissa, ABSCISSA_CYCLE);
      EXPECT_EQ(entry.channel, 0u);
      EXPECT_EQ(entry.icon, 3u);
      EXPECT_EQ(entry.data_source, source());
    }
  }
  source()->analysis = analysis;
  const auto angles = AvailableChannelsFor({source(), 0, kParameterKind, 1}, ABSCISSA_CRANKANGLE);
  EXPECT_EQ(Names(angles),
            (std::vector<std::string>{"EVC", "EVO", "IVC", "IVO", "POLYC1", "POLYC2", "POLYE1", "POLYE2"}));
  EXPECT_EQ(angles[3].index, 23u);
  EXPECT_EQ(angles[3].description, "Intake Valve Opening");
  EXPECT_EQ(angles[3].units, "deg");
}

TEST_F(AvailableChannels, ACylinderPressureChannelAgainstEachAbscissa) {
  using namespace AnalysisType;
  // A trace, a burn angle (a per-cycle angle), an IMEP, a spectrum with its frequency scale,
  // and a trace computed but not kept per cycle.
  Store({MFB, BURN_ANGLE_50, GROSS_IMEP, FFT, FFT_FREQUENCY});
  Store({NET_HEAT_RELEASE_RATE}, ANALYSIS_DEFAULT);
  Store({GAMMA}, ANALYSIS_PREREQUISITE);
  ASSERT_EQ(Get_Analysis_Type_Data_Type(MFB), ABSCISSA_CRANKANGLE);
  ASSERT_EQ(Get_Analysis_Type_Unit_Class(BURN_ANGLE_50), 1);
  channel(kCyl2).description[0] = '\0';
  Copy_Bounded_Text(channel(kCyl2).units, sizeof channel(kCyl2).units, "bar");

  const std::string mfb = Get_Analysis_Type_Short_Name(MFB);
  EXPECT_EQ(Offer(OfChannel(kCyl2, ABSCISSA_CRANKANGLE)),
            (std::vector<Seen>{{"CYL2", PLOT_DATA, ABSCISSA_CRANKANGLE, 5},
                               {mfb, PLOT_ANALYSIS, ABSCISSA_CRANKANGLE, 2},
                               {"MFB50_2", PLOT_ANALYSIS, ABSCISSA_CYCLE, 3},
                               {"DISP2", PLOT_ABSCISSA, ABSCISSA_CRANKANGLE, 2},
                               {"VOL2", PLOT_ABSCISSA, ABSCISSA_CRANKANGLE, 2}}));
  const auto crank_angle = OfChannel(kCyl2, ABSCISSA_CRANKANGLE);
  EXPECT_EQ(crank_angle[0].index, CHANNEL_CYLPR);
  EXPECT_EQ(crank_angle[0].units, "bar");
  EXPECT_EQ(crank_angle[1].index, MFB);
  EXPECT_EQ(crank_angle[2].index, BURN_ANGLE_50);
  EXPECT_EQ(crank_angle[2].description, "Mass Fraction Burned 50% for Cylinder 2");
  EXPECT_EQ(crank_angle[2].units, "deg");
  EXPECT_EQ(crank_angle[3].index, CALC_DISPLACEMENT);
  EXPECT_EQ(crank_angle[3].description, "Piston Displacement for Cylinder 2");
  EXPECT_EQ(crank_angle[3].units, "mm");
  EXPECT_EQ(crank_angle[4].index, CALC_VOLUME);
  EXPECT_EQ(crank_angle[4].description, "Cylinder Volume for Cylinder 2");
  EXPECT_EQ(crank_angle[4].units, "cc");
  for (const AvailableChannel& entry : crank_angle) EXPECT_EQ(entry.channel, kCyl2);

  // Per cycle: the stored per-cycle results under their own names, not the channel.
  EXPECT_EQ(Offer(OfChannel(kCyl2, ABSCISSA_CYCLE)),
            (std::vector<Seen>{{Get_Analysis_Type_Short_Name(GROSS_IMEP), PLOT_ANALYSIS, ABSCISSA_CYCLE, 3},
                               {"MFB50_", PLOT_ANALYSIS, ABSCISSA_CYCLE, 3}}));
  // Against frequency the spectrum, never its scale.
  EXPECT_EQ(Offer(OfChannel(kCyl2, ABSCISSA_FREQUENCY)),
            (std::vector<Seen>{{"FFT", PLOT_ANALYSIS, ABSCISSA_FREQUENCY, 11}}));
  EXPECT_TRUE(OfChannel(kCyl2, ABSCISSA_TIME).empty());
}

// An empty list over one X axis says that the X axis decides, naming the first X axis of the
// choice that offers the item's entries; nothing is said where the list holds entries or
// where no X axis would offer any.
TEST_F(AvailableChannels, AnEmptyListNamesTheXAxisThatWouldOfferTheChannel) {
  Store({AnalysisType::GROSS_IMEP});
  const TreeItemValues cyl2{source(), static_cast<int32_t>(kCyl2), kChannelKind, 5};
  EXPECT_EQ(AvailableListHint(cyl2, ABSCISSA_TIME),
            "No channels here can be plotted over Time. Set the X-Axis to Crank Angle to see them.");
  EXPECT_EQ(AvailableListHint(cyl2, ABSCISSA_CRANKANGLE), "");
  EXPECT_EQ(AvailableListHint(cyl2, ABSCISSA_CYCLE), "");
  const TreeItemValues group{source(), 0, 1, 0};
  EXPECT_EQ(AvailableListHint(group, ABSCISSA_CRANKANGLE), "") << "a group offers nothing over any X axis";
}

TEST_F(AvailableChannels, WhatTheChannelsStateLeavesOut) {
  Store({AnalysisType::MFB, AnalysisType::BURN_ANGLE_50});
  // Not loaded: the channel goes, its results, geometry and markers stay.
  channel(kCyl2).loaded = 0;
  EXPECT_EQ(Names(OfChannel(kCyl2, ABSCISSA_CRANKANGLE)),
            (std::vector<std::string>{Get_Analysis_Type_Short_Name(AnalysisType::MFB), "MFB50_2", "DISP2", "VOL2"}));
  channel(kCyl2).loaded = 1;
  // No cylinder: no volume or displacement.
  channel(kCyl2).cylinder = 0;
  EXPECT_EQ(Names(OfChannel(kCyl2, ABSCISSA_CRANKANGLE)),
            (std::vector<std::string>{"CYL2", Get_Analysis_Type_Short_Name(AnalysisType::MFB), "MFB50_0"}));
  channel(kCyl2).cylinder = 2;
  // A VISION signal shows its own icon and has no engine geometry.
  channel(kCyl2).type = CHANNEL_SCALAR;
  const auto vision = OfChannel(kCyl2, ABSCISSA_CRANKANGLE, -2);
  ASSERT_FALSE(vision.empty());
  EXPECT_EQ(vision[0].icon, 13u);
  for (const AvailableChannel& entry : vision) EXPECT_NE(entry.data_source_type, PLOT_ABSCISSA) << entry.name;
  EXPECT_EQ(OfChannel(kCyl2, ABSCISSA_CRANKANGLE, -3)[0].icon, 14u);
  EXPECT_EQ(OfChannel(kCyl2, ABSCISSA_CRANKANGLE, -4)[0].icon, 15u);
}

TEST_F(AvailableChannels, WithoutAnalysisOnlyTheChannelAndItsGeometry) {
  Store({AnalysisType::MFB});
  source()->analysis = nullptr;
  EXPECT_EQ(Names(OfChannel(kCyl2, ABSCISSA_CRANKANGLE)), (std::vector<std::string>{"CYL2", "DISP2", "VOL2"}));
  EXPECT_TRUE(log_.Contains("Analysis channels not available"));
  EXPECT_TRUE(log_.Contains("data_source->analysis is NULL"));
  // A channel the collection does not configure: only the first line.
  log_.Clear();
  AnalysedEngine other;
  other.source.analysis->number_of_configs = 1;
  EXPECT_EQ(Names(AvailableChannelsFor({&other.source, 1, kChannelKind, 5}, ABSCISSA_CRANKANGLE)),
            (std::vector<std::string>{"CYL2", "DISP2", "VOL2"}));
  EXPECT_TRUE(log_.Contains("Analysis channels not available"));
  EXPECT_FALSE(log_.Contains("data_source->analysis is NULL"));
}

TEST(AvailableChannelOrder, CompareAsTheListSorts) {
  const auto row = [](uint32_t type, uint32_t abscissa, const char* name) {
    return AvailableRow(type, 0, abscissa, 0, name);
  };
  const AvailableChannel cyl1 = row(PLOT_DATA, ABSCISSA_CRANKANGLE, "CYL1");
  // first before second: negative; the reverse: positive.
  const std::tuple<AvailableChannel, AvailableChannel> before[] = {
      {row(PLOT_DATA, ABSCISSA_CYCLE, "Z"), row(PLOT_ANALYSIS, ABSCISSA_CRANKANGLE, "A")},
      {row(PLOT_ANALYSIS, ABSCISSA_CYCLE, "Z"), row(PLOT_ABSCISSA, ABSCISSA_CRANKANGLE, "A")},
      {row(PLOT_ABSCISSA, ABSCISSA_CYCLE, "Z"), row(PLOT_PARAMETER, ABSCISSA_CRANKANGLE, "A")},
      {row(PLOT_ANALYSIS, ABSCISSA_CRANKANGLE, "Z"), row(PLOT_ANALYSIS, ABSCISSA_CYCLE, "A")},
      {row(PLOT_ANALYSIS, ABSCISSA_CYCLE, "Z"), row(PLOT_ANALYSIS, ABSCISSA_TIME, "A")},
      {row(PLOT_ANALYSIS, ABSCISSA_TIME, "Z"), row(PLOT_ANALYSIS, ABSCISSA_FREQUENCY, "A")},
      {cyl1, row(PLOT_DATA, ABSCISSA_CRANKANGLE, "cyl2")},
      {row(PLOT_DATA, ABSCISSA_CRANKANGLE, "cyl1"), row(PLOT_DATA, ABSCISSA_CRANKANGLE, "CYL2")},
  };
  for (const auto& [first, second] : before) {
    EXPECT_LT(CompareAvailableItems(&first, &second), 0) << first.name << " " << second.name;
    EXPECT_GT(CompareAvailableItems(&second, &first), 0) << first.name << " " << second.name;
  }
  const AvailableChannel upper = row(PLOT_DATA, ABSCISSA_CRANKANGLE, "CYL1");
  const AvailableChannel lower = row(PLOT_DATA, ABSCISSA_CRANKANGLE, "cyl1");
  EXPECT_EQ(CompareAvailableItems(&upper, &lower), 0);
  EXPECT_EQ(CompareAvailableItems(&cyl1, &cyl1), 0);
  EXPECT_GT(CompareAvailableItems(nullptr, &cyl1), 0);
  EXPECT_LT(CompareAvailableItems(&cyl1, nullptr), 0);
  EXPECT_EQ(CompareAvailableItems(nullptr, nullptr), 0);
}

TEST(AvailableChannelRows, TheRowsAddTakes) {
  struct Case {
    std::vector<bool> selected;
    int mode;
    size_t listed;
    std::vector<size_t> added;
  };
  const bool o = true, _ = false;
  const Case cases[] = {
      {{_, o, o, _, o}, 2, 0, {1, 2, 4}},
      {{_, o, o, _, o}, 2, 3, {1, 2, 4}},
      {{_, o, o, _, o}, 25, 0, {1}},  // single channel: the first alone
      {{_, o, o, _, o}, 10, 1, {}},   // single channel, a row listed: nothing
      {{_, _, _}, 2, 0, {}},
      {{}, 25, 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(RowsToAdd(c.selected, c.mode, c.listed), c.added) << c.mode << " " << c.listed;
}

TEST_F(AvailableChannels, AddingAnEntryAppendsItsPlot) {
  Store({AnalysisType::BURN_ANGLE_50});
  PlotData* first = Plot(PLOT_DATA, 0, ABSCISSA_CRANKANGLE, CHANNEL_CYLPR);
  const auto offer = OfChannel(kCyl2, ABSCISSA_CRANKANGLE);
  ASSERT_EQ(offer[1].name, "MFB50_2");
  PlotData* plot = AppendPlotFor(&plots_, offer[1]);
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(first->next, plot);
  EXPECT_EQ(plot->data_source, source());
  EXPECT_EQ(plot->status, STATUS_OK);
  EXPECT_EQ(plot->cylinder, 2u);
  const PlotAxis& y = *plot->y_axis;
  EXPECT_EQ(y.data_source_type, PLOT_ANALYSIS);
  EXPECT_EQ(y.channel, kCyl2);
  EXPECT_EQ(y.abscissa_kind, ABSCISSA_CYCLE);
  EXPECT_EQ(y.analysis_type, AnalysisType::BURN_ANGLE_50);
  EXPECT_EQ(y.icon, 3u);
  EXPECT_EQ(y.channel_data, engine_->result(kCyl2, AnalysisType::BURN_ANGLE_50));
  EXPECT_EQ(plot->label, y.name);
  EXPECT_EQ(SourceColumnFor(3, source()), "engine.ifl");
  for (uint32_t icon : {13u, 14u, 15u}) EXPECT_EQ(SourceColumnFor(icon, source()), "ATI VISION");
}

}  // namespace
