// The Select Channels dialog's decisions without windows: page kinds of mode words, the X-axis
// entries and the position an abscissa opens on, what each page kind shows, and the five
// statistics menus' lines against the menus the user is meant to see.
#include "dialogs/select_channels/select_channels_model.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "dialogs/select_channels/statistics_menus.h"

namespace {

using namespace kordal::dialogs;

TEST(SelectChannelsModel, PageKindOfModeWords) {
  // Bits 8 (single channel) and 16 (no statistics) ride with the data list; a low-bit
  // pattern that is not 2 or 4 is a data list.
  const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {4, 4},  {0, 1}, {3, 1},
                                       {6, 1}, {7, 1}, {25, 1}, {9, 1}, {17, 1}};
  for (const auto& [mode, kind] : cases) EXPECT_EQ(PageKind(mode), kind) << mode;
}

TEST(SelectChannelsModel, ASwitchKeepsTheFlags) {
  EXPECT_EQ(ModeWithKind(25, kMode2D), 26);
  EXPECT_EQ(ModeWithKind(25, kMode3D), 28);
  EXPECT_EQ(ModeWithKind(2, kModeDataList), 1);
  EXPECT_EQ(ModeWithKind(4, kMode2D), 2);
  EXPECT_EQ(ModeWithKind(16 | 4, 7), 17);  // not a kind: the data list
}

TEST(SelectChannelsModel, OpeningPositionOfEachAbscissa) {
  const std::pair<uint32_t, int> cases[] = {{ABSCISSA_CYCLE, 1},
                                            {ABSCISSA_TIME, 4},
                                            {ABSCISSA_FREQUENCY, 3},
                                            {ABSCISSA_EVENT, 2},
                                            {ABSCISSA_UNKNOWN, 0},
                                            {ABSCISSA_CRANKANGLE, 0},
                                            {ABSCISSA_HISTOGRAM, 0},
                                            {ABSCISSA_ASYNC_UTC, 0},
                                            {ABSCISSA_HERTZ, 0},
                                            {ABSCISSA_TOOTH, 0},
                                            {1000, 0}};
  for (const auto& [abscissa, position] : cases) EXPECT_EQ(XAxisPositionForAbscissa(abscissa), position) << abscissa;
}

TEST(SelectChannelsModel, BuiltInXAxisEntries) {
  struct Case {
    int position;
    const char* label;
    const char* name;
    const char* description;
    const char* units;
    uint32_t analysis_type;
    uint32_t abscissa;
    uint32_t icon;
  };
  const Case cases[] = {
      {0, "Crank Angle", "CA", "Crank Angle", "deg", 3, ABSCISSA_CRANKANGLE, 2},
      {1, "Cycle", "CYC", "Cycles", "-", 0, ABSCISSA_CYCLE, 3},
      {2, "Event", "EVT", "Event", "-", 0, ABSCISSA_EVENT, 3},
      {4, "Time", "TM", "Time", "s", 0, ABSCISSA_TIME, 0},
      {5, "Histogram", "HIST", "Histrogram", "-", 0, ABSCISSA_HISTOGRAM, 19},
  };
  for (const Case& c : cases) {
    AxisSelection selection;
    selection.channel = 7;
    selection.logarithmic = true;
    ASSERT_TRUE(SetBuiltInXAxis(selection, c.position)) << c.position;
    EXPECT_STREQ(XAxisEntryLabel(c.position), c.label);
    EXPECT_EQ(selection.name, c.name);
    EXPECT_EQ(selection.description, c.description);
    EXPECT_EQ(selection.units, c.units);
    EXPECT_EQ(selection.data_source_type, PLOT_ABSCISSA);
    EXPECT_EQ(selection.analysis_type, c.analysis_type);
    EXPECT_EQ(selection.abscissa, c.abscissa);
    EXPECT_EQ(selection.icon, c.icon);
    EXPECT_EQ(selection.channel, -1);
    EXPECT_TRUE(selection.logarithmic) << "the entry leaves the scale alone";
  }
  EXPECT_STREQ(XAxisEntryLabel(3), "Frequency");
  EXPECT_EQ(XAxisEntryLabel(6), nullptr);
  EXPECT_EQ(XAxisEntryLabel(-1), nullptr);
}

TEST(SelectChannelsModel, FrequencyCustomAndUnknownPositionsAreNotBuiltIn) {
  for (int position : {-1, 3, 6, 7, 100}) {
    AxisSelection selection;
    selection.name = "keep";
    selection.abscissa = ABSCISSA_TIME;
    EXPECT_FALSE(SetBuiltInXAxis(selection, position)) << position;
    EXPECT_EQ(selection.name, "keep");
    EXPECT_EQ(selection.abscissa, ABSCISSA_TIME);
  }
}

TEST(SelectChannelsModel, CustomEntryTakesOnlyTheKindOfTheCustomAxis) {
  AxisSelection selection;
  ASSERT_TRUE(SetBuiltInXAxis(selection, 4));
  AxisSelection custom;
  custom.data_source_type = PLOT_ANALYSIS;
  custom.abscissa = ABSCISSA_CYCLE;
  custom.analysis_type = 42;
  custom.name = "IMEP";
  custom.channel = 3;
  custom.icon = 17;
  SetCustomXAxis(selection, custom);
  EXPECT_EQ(selection.data_source_type, PLOT_ANALYSIS);
  EXPECT_EQ(selection.abscissa, ABSCISSA_CYCLE);
  EXPECT_EQ(selection.analysis_type, 42u);
  EXPECT_EQ(selection.name, "TM");
  EXPECT_EQ(selection.channel, -1);
  EXPECT_EQ(selection.icon, 0u);
}

TEST(SelectChannelsModel, AxisControlsOfEachPageKind) {
  struct Case {
    int mode;
    bool x_choice, y_label, z_label, z_choice;
    std::string x_label;
  };
  const Case cases[] = {{1, false, false, false, false, "Channels"},
                        {25, false, false, false, false, "Channels"},
                        {0, false, false, false, false, "Channels"},
                        {2, true, true, false, false, "X-Axis"},
                        {4, true, true, true, true, "X-Axis"}};
  for (const Case& c : cases) {
    const AxisControls controls = AxisControlsFor(c.mode);
    EXPECT_EQ(controls.x_axis_choice, c.x_choice) << c.mode;
    EXPECT_EQ(controls.y_axis_label, c.y_label) << c.mode;
    EXPECT_EQ(controls.z_axis_label, c.z_label) << c.mode;
    EXPECT_EQ(controls.z_axis_choice, c.z_choice) << c.mode;
    EXPECT_EQ(controls.x_axis_label, c.x_label) << c.mode;
  }
}

TEST(SelectChannelsModel, ModeButtonsFollowTheModeAndTheAllowedKinds) {
  struct Case {
    int mode, allowed, set;
    bool datalist, diagram_2d, diagram_3d;
  };
  const Case cases[] = {{1, 1, 1, true, false, false}, {25, 1, 1, true, false, false}, {2, 6, 2, false, true, true},
                        {4, 6, 4, false, true, true},  {2, 7, 2, true, true, true},    {6, 7, 1, true, true, true},
                        {1, 0, 1, false, false, false}};
  for (const Case& c : cases) {
    const ModeButtons buttons = ModeButtonsFor(c.mode, c.allowed);
    EXPECT_EQ(buttons.set, c.set) << c.mode << "/" << c.allowed;
    EXPECT_EQ(buttons.datalist_enabled, c.datalist) << c.mode << "/" << c.allowed;
    EXPECT_EQ(buttons.diagram_2d_enabled, c.diagram_2d) << c.mode << "/" << c.allowed;
    EXPECT_EQ(buttons.diagram_3d_enabled, c.diagram_3d) << c.mode << "/" << c.allowed;
  }
}

// ---- Statistics menus ----------------------------------------------------------------------

std::vector<std::string> Labels(StatisticsMenuKind kind) {
  std::vector<std::string> labels;
  for (const StatisticsMenuLine& line : StatisticsMenuLines(kind))
    labels.push_back(line.kind == StatisticsMenuLine::kSeparator ? "-" : line.label);
  return labels;
}

std::vector<int> Ids(StatisticsMenuKind kind) {
  std::vector<int> ids;
  for (const StatisticsMenuLine& line : StatisticsMenuLines(kind)) ids.push_back(line.id);
  return ids;
}

TEST(StatisticsMenuLines, EachMenuInDisplayOrder) {
  using K = StatisticsMenuKind;
  using Strings = std::vector<std::string>;
  using Numbers = std::vector<int>;
  EXPECT_EQ(Labels(K::kCylinder), (Strings{"Add All Stats", "-", "Add Mean", "Add Minimum", "Add Maximum", "Add Range",
                                           "Add Std Dev", "Add CoV", "Add LNV", "Add Kurtosis", "Add Skewness"}));
  EXPECT_EQ(Ids(K::kCylinder), (Numbers{239, 0, 240, 241, 242, 248, 243, 244, 245, 246, 247}));
  EXPECT_EQ(Labels(K::kEngine),
            (Strings{"Add All Stats", "-", "Add Mean", "Add Minimum", "Add Maximum", "Add Range",
                     "Add Std Dev (Cyl Mean)", "Add Std Dev (Eng Mean)", "Add CoV (Cyl Mean)", "Add CoV (Eng Mean)",
                     "Add LNV", "Add Kurtosis (Cyl Mean)", "Add Kurtosis (Eng Mean)", "Add Skewness (Cyl Mean)",
                     "Add Skewness (Eng Mean)"}));
  EXPECT_EQ(Ids(K::kEngine), (Numbers{249, 0, 250, 251, 252, 262, 254, 253, 256, 255, 257, 259, 258, 261, 260}));
  EXPECT_EQ(Labels(K::kCycle),
            (Strings{"Add All Stats", "-", "Cycle Sum", "-", "Add Mean", "Add Minimum", "Add Maximum", "Add Range",
                     "Add Std Dev", "Add CoV", "Add LNV", "Add Kurtosis", "Add Skewness"}));
  EXPECT_EQ(Ids(K::kCycle), (Numbers{263, 0, 0, 0, 264, 265, 266, 272, 267, 268, 269, 270, 271}));
  EXPECT_EQ(Labels(K::kCycleSum),
            (Strings{"Add Sum", "Add All Stats", "-", "Add Mean", "Add Minimum", "Add Maximum", "Add Range",
                     "Add Std Dev", "Add CoV", "Add LNV", "Add Kurtosis", "Add Skewness"}));
  EXPECT_EQ(Ids(K::kCycleSum), (Numbers{273, 274, 0, 275, 276, 277, 283, 278, 279, 280, 281, 282}));
  EXPECT_EQ(Labels(K::kCrankAngle),
            (Strings{"Add All Stats", "Add Sum", "Add Mean", "Add Minimum", "Add Maximum", "Add Std Dev"}));
  EXPECT_EQ(Ids(K::kCrankAngle), (Numbers{284, 285, 286, 287, 288, 289}));
}

TEST(StatisticsMenuLines, EveryIdOnceAndTheCycleSumBetweenSeparators) {
  std::multiset<int> ids;
  for (auto kind : {StatisticsMenuKind::kCylinder, StatisticsMenuKind::kEngine, StatisticsMenuKind::kCycle,
                    StatisticsMenuKind::kCycleSum, StatisticsMenuKind::kCrankAngle})
    for (const StatisticsMenuLine& line : StatisticsMenuLines(kind))
      if (line.kind == StatisticsMenuLine::kItem) ids.insert(line.id);
  ASSERT_EQ(ids.size(), static_cast<size_t>(kLastStatisticsId - kFirstStatisticsId + 1));
  for (int id = kFirstStatisticsId; id <= kLastStatisticsId; ++id) EXPECT_EQ(ids.count(id), 1u) << id;
  const auto cycle = StatisticsMenuLines(StatisticsMenuKind::kCycle);
  EXPECT_EQ(cycle[1].kind, StatisticsMenuLine::kSeparator);
  EXPECT_EQ(cycle[2].kind, StatisticsMenuLine::kCycleSumSubmenu);
  EXPECT_EQ(cycle[3].kind, StatisticsMenuLine::kSeparator);
}

}  // namespace
