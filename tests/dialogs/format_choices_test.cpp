// The choice lists of the "Format" dialog's pages, one table per list: labels in drop-down
// order, their codes and which labels are translated; the order in which each page builder
// makes its lists.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dialogs/format/format_choices.h"

namespace {

using namespace kordal::dialogs;

struct Entry {
  const char* label;
  int32_t value;
  bool translated;
};

struct ListCase {
  const char* name;
  const FormatChoices& (*list)();
  std::vector<Entry> entries;
};

// Every label of a list translated (or none), with codes.
std::vector<Entry> All(bool translated, std::vector<std::pair<const char*, int32_t>> pairs) {
  std::vector<Entry> entries;
  for (const auto& [label, value] : pairs) entries.push_back({label, value, translated});
  return entries;
}

std::vector<Entry> Filter(const char* only, const char* exclude) {
  return All(true, {{only, 0}, {exclude, 1}, {"All", 2}});
}

std::vector<Entry> IconEntries() {
  const char* names[] = {"ICON_TIME_XPM",        "ICON_PARAMETERS_XPM", "ICON_CRANK_ANGLE_XPM", "ICON_CYCLE_XPM",
                         "ICON_DIRECTORY_XPM",   "ICON_IFILE_XPM",      "ICON_CHANNEL_XPM",     "ICON_SERVER_XPM",
                         "ICON_CONTAINER_XPM",   "ICON_NAT_INST_XPM",   "ICON_DAQ_CARD_XPM",    "ICON_DAQ_CHANNEL_XPM",
                         "ICON_ATIVISION_XPM",   "ICON_ATISCALAR_XPM",  "ICON_ATISTATEVAR_XPM", "ICON_ATICALC_XPM",
                         "ICON_CANHARDWARE_XPM", "ICON_CANCHANNEL_XPM", "ICON_ASYNC_UTC_XPM",   "ICON_HISTOGRAM_XPM"};
  std::vector<Entry> entries;
  for (int32_t i = 0; i < 20; ++i) entries.push_back({names[i], i, false});
  return entries;
}

std::vector<ListCase> Cases() {
  return {
      {"Line styles", LineStyles,
       All(true, {{"Solid", 100},
                  {"None", 106},
                  {"Dot", 101},
                  {"Dash", 102},
                  {"Dot Dash", 104},
                  {"Short", 120},
                  {"Medium", 121},
                  {"Medium-Short", 122},
                  {"Long", 123},
                  {"Long-Short", 124},
                  {"Long-Medium", 125},
                  {"Medium-Short-Short", 126},
                  {"Long-Short-Short", 127},
                  {"Long-Long-Short-Short", 128},
                  {"Long-Long-Short", 129},
                  {"Medium-Short-Short-Short", 130},
                  {"Long-Short-Short-Short", 131},
                  {"Medium-Medium-Short", 132},
                  {"Medium-Medium-Short-Short", 133},
                  {"Medium-Medium-Medium-Short-Short", 134}})},
      {"Marker types", MarkerTypes,
       All(true, {{"Square", 1},
                  {"Triangle", 2},
                  {"Circle", 3},
                  {"Cross", 4},
                  {"Diamond", 5},
                  {"Inverted Triangle", 7},
                  {"Hexagon", 8},
                  {"Plus", 9},
                  {"Density", 6}})},
      {"Marker styles", MarkerStyles, All(true, {{"Solid", 100}, {"Outline", 106}, {"None", -1}})},
      {"Abscissa kinds", AbscissaKinds,
       All(false, {{"ABSCISSA_UNKNOWN", 0},
                   {"ABSCISSA_CRANKANGLE", 1},
                   {"ABSCISSA_CYCLE", 2},
                   {"ABSCISSA_TIME", 3},
                   {"ABSCISSA_HERTZ", 4},
                   {"ABSCISSA_TOOTH", 5},
                   {"ABSCISSA_FREQUENCY", 6},
                   {"ABSCISSA_ASYNC_UTC", 7},
                   {"ABSCISSA_EVENT", 8},
                   {"ABSCISSA_HISTOGRAM", 9}})},
      {"Data-source kinds", DataSourceKinds,
       All(false, {{"PLOT_NONE", 0},
                   {"PLOT_DATA (FILE)", 1},
                   {"PLOT_ANALYSIS", 2},
                   {"PLOT_ABSCISSA (CALCULATED)", 3},
                   {"PLOT_PARAMETER", 4},
                   {"PLOT_CALCULATION", 5}})},
      {"Calculation kinds", CalculationKinds,
       All(false, {{"CALC_NONE", 0},
                   {"CALC_VOLUME", 1},
                   {"CALC_DISPLACEMENT", 2},
                   {"CALC_CRANKANGLE", 3},
                   {"CALC_FREQUENCY", 4},
                   {"CALC_ENGINE_ORDER", 5}})},
      {"Sigma bands",
       SigmaBands,
       {{"No", 0, true},
        {"Yes", 241, true},
        {"±1 Sigma", 1, false},
        {"±2 Sigma", 2, false},
        {"±3 Sigma", 3, false},
        {"±4 Sigma", 4, false},
        {"±5 Sigma", 5, false},
        {"±6 Sigma", 6, false}}},
      {"Misfire filters", MisfireFilters, Filter("Only Misfires", "Exclude Misfires")},
      {"Slow-burn filters", SlowBurnFilters, Filter("Only Slow Burns", "Exclude Slow Burns")},
      {"Knock filters", KnockFilters, Filter("Only Knock", "Exclude Knock")},
      {"Mega-knock filters", MegaKnockFilters, Filter("Only Mega Knock", "Exclude Mega Knock")},
      {"Deactivated filters", DeactivatedFilters, Filter("Only Deactivated", "Exclude Deactivated")},
      {"Axis sides", AxisSides, All(true, {{"Left Axis", 0}, {"Right Axis", 1}})},
      {"Sort orders", SortOrders, All(true, {{"Unsorted", 0}, {"Ascending", 1}, {"Decending", 2}})},
      {"Colour modes", ColourModes, All(true, {{"No", 0}, {"Yes, One Colour", 1}, {"Yes, Multicoloured", 2}})},
      {"Plot statuses", PlotStatuses, All(false, {{"NOK", 0}, {"OK", 1}, {"DELETE", 2}})},
      {"Icons", Icons, IconEntries()},
      {"Autoscale modes", AutoscaleModes, All(true, {{"Off", 1}, {"On", 2}, {"On (Include Zero)", 3}})},
      {"Mean-line modes", MeanLineModes, All(true, {{"No", 0}, {"Yes", 1}, {"Delta To Mean", 2}})},
      {"Sort states", SortStates, All(true, {{"No", 0}, {"Ascending", 1}, {"Decending", 2}})},
      {"Legend labels", LegendLabels,
       All(true, {{"Channel Name", 1},
                  {"Channel Label", 2},
                  {"File Name", 3},
                  {"Cycle Number", 4},
                  {"File & Channel Name", 5},
                  {"Extended Channel Name", 6}})},
      {"Colour maps",
       ColourMaps,
       {{"None", 0, true},
        {"Bone", 14, false},
        {"Grey", 13, false},
        {"Hot", 5, false},
        {"HSV", 1, false},
        {"Inferno", 7, false},
        {"Jet", 2, false},
        {"Kindlmann", 12, false},
        {"Magma", 6, false},
        {"Parula 2014b", 10, false},
        {"Parula 2017a", 11, false},
        {"Plasma", 8, false},
        {"Summer", 4, false},
        {"Viridis", 9, false},
        {"Winter", 3, false},
        {"Sky", 15, false},
        {"Abyss", 16, false}}},
      {"Waterfall types", WaterfallTypes, All(true, {{"None", 0}, {"Solid", 1}, {"Wireframe", 3}})},
      {"Cursor-cycle modes", CursorCycleModes,
       All(true, {{"No", 0}, {"With Cursor 1", 1}, {"With Cursor 2", 2}, {"With Either Cursor", 3}})},
  };
}

TEST(FormatChoices, EveryListHoldsItsLabelsCodesAndTranslationsInDropDownOrder) {
  for (const ListCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const FormatChoices& list = c.list();
    ASSERT_EQ(list.size(), c.entries.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(list[i].label, c.entries[i].label);
      EXPECT_EQ(list[i].value, c.entries[i].value);
      EXPECT_EQ(list[i].translated, c.entries[i].translated);
    }
  }
}

TEST(FormatChoices, TheChannelPageMakesTwentyListsAndTheDiagramPageSixInTheirOrder) {
  const std::vector<std::string> channel = {"Line styles",
                                            "Marker types",
                                            "Marker styles",
                                            "Abscissa kinds",
                                            "Data-source kinds",
                                            "Calculation kinds",
                                            "Sigma bands",
                                            "Misfire filters",
                                            "Slow-burn filters",
                                            "Knock filters",
                                            "Mega-knock filters",
                                            "Deactivated filters",
                                            "Axis sides",
                                            "Sort orders",
                                            "Colour modes",
                                            "Plot statuses",
                                            "Icons",
                                            "Autoscale modes",
                                            "Mean-line modes",
                                            "Sort states"};
  const std::vector<std::string> diagram = {"Line styles", "Marker types",    "Legend labels",
                                            "Colour maps", "Waterfall types", "Cursor-cycle modes"};
  std::vector<std::string> made;
  for (const NamedChoices& list : ChannelPageChoices()) made.push_back(list.name);
  EXPECT_EQ(made, channel);
  made.clear();
  for (const NamedChoices& list : DiagramPageChoices()) made.push_back(list.name);
  EXPECT_EQ(made, diagram);
  // The two pages' line styles and marker types are the same lists.
  EXPECT_EQ(ChannelPageChoices()[0].choices, DiagramPageChoices()[0].choices);
  EXPECT_EQ(ChannelPageChoices()[1].choices, DiagramPageChoices()[1].choices);
}

TEST(FormatChoices, ACodeNoEntryHoldsFindsNoLabel) {
  struct Case {
    const FormatChoices& list;
    int32_t value;
    const char* label;  // null: no entry
  };
  const Case cases[] = {
      {WaterfallTypes(), 2, nullptr}, {AutoscaleModes(), 0, nullptr}, {LegendLabels(), 0, nullptr},
      {LineStyles(), 105, nullptr},   {LineStyles(), 111, nullptr},   {LineStyles(), 116, nullptr},
      {SigmaBands(), 0x20, nullptr},  {SigmaBands(), 241, "Yes"},     {SigmaBands(), 1, "±1 Sigma"},
      {LineStyles(), 106, "None"},    {MarkerStyles(), -1, "None"},   {AutoscaleModes(), 2, "On"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const FormatChoice* found = FindChoice(c.list, c.value);
    if (!c.label) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->label, c.label);
    }
  }
}

}  // namespace
