#include "dialogs/format/format_choices.h"

#include "plot/context_menu.h"

namespace kordal::dialogs {

namespace {

// A list whose labels are shown as written in every language.
FormatChoices Untranslated(std::initializer_list<std::pair<const char*, int32_t>> entries) {
  FormatChoices choices;
  for (const auto& [label, value] : entries) choices.push_back({label, value, false});
  return choices;
}

// One class's filter list: only that class, all but it, or every cycle.
FormatChoices ClassFilter(const char* only, const char* exclude) { return {{only, 0}, {exclude, 1}, {"All", 2}}; }

FormatChoices MakeColourMaps() {
  FormatChoices choices{{"None", 0}};
  for (const kordal::plot::ColourMapItem& item : kordal::plot::ColourMapItems())
    choices.push_back({item.label, item.id - kordal::plot::kCmdColourMapBase, false});
  return choices;
}

FormatChoices MakeSigmaBands() {
  FormatChoices choices{{"No", 0}, {"Yes", 241}};
  for (const FormatChoice& band : Untranslated(
           {{"±1 Sigma", 1}, {"±2 Sigma", 2}, {"±3 Sigma", 3}, {"±4 Sigma", 4}, {"±5 Sigma", 5}, {"±6 Sigma", 6}}))
    choices.push_back(band);
  return choices;
}

}  // namespace

const FormatChoices& LineStyles() {
  static const FormatChoices list = {
      {"Solid", 100},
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
      {"Medium-Medium-Medium-Short-Short", 134},
  };
  return list;
}

const FormatChoices& MarkerTypes() {
  static const FormatChoices list = {{"Square", 1},  {"Triangle", 2}, {"Circle", 3},
                                     {"Cross", 4},   {"Diamond", 5},  {"Inverted Triangle", 7},
                                     {"Hexagon", 8}, {"Plus", 9},     {"Density", 6}};
  return list;
}

const FormatChoices& MarkerStyles() {
  static const FormatChoices list = {{"Solid", 100}, {"Outline", 106}, {"None", -1}};
  return list;
}

const FormatChoices& AbscissaKinds() {
  static const FormatChoices list = Untranslated({{"ABSCISSA_UNKNOWN", 0},
                                                  {"ABSCISSA_CRANKANGLE", 1},
                                                  {"ABSCISSA_CYCLE", 2},
                                                  {"ABSCISSA_TIME", 3},
                                                  {"ABSCISSA_HERTZ", 4},
                                                  {"ABSCISSA_TOOTH", 5},
                                                  {"ABSCISSA_FREQUENCY", 6},
                                                  {"ABSCISSA_ASYNC_UTC", 7},
                                                  {"ABSCISSA_EVENT", 8},
                                                  {"ABSCISSA_HISTOGRAM", 9}});
  return list;
}

const FormatChoices& DataSourceKinds() {
  static const FormatChoices list = Untranslated({{"PLOT_NONE", 0},
                                                  {"PLOT_DATA (FILE)", 1},
                                                  {"PLOT_ANALYSIS", 2},
                                                  {"PLOT_ABSCISSA (CALCULATED)", 3},
                                                  {"PLOT_PARAMETER", 4},
                                                  {"PLOT_CALCULATION", 5}});
  return list;
}

const FormatChoices& CalculationKinds() {
  static const FormatChoices list = Untranslated({{"CALC_NONE", 0},
                                                  {"CALC_VOLUME", 1},
                                                  {"CALC_DISPLACEMENT", 2},
                                                  {"CALC_CRANKANGLE", 3},
                                                  {"CALC_FREQUENCY", 4},
                                                  {"CALC_ENGINE_ORDER", 5}});
  return list;
}

const FormatChoices& SigmaBands() {
  static const FormatChoices list = MakeSigmaBands();
  return list;
}

const FormatChoices& MisfireFilters() {
  static const FormatChoices list = ClassFilter("Only Misfires", "Exclude Misfires");
  return list;
}

const FormatChoices& SlowBurnFilters() {
  static const FormatChoices list = ClassFilter("Only Slow Burns", "Exclude Slow Burns");
  return list;
}

const FormatChoices& KnockFilters() {
  static const FormatChoices list = ClassFilter("Only Knock", "Exclude Knock");
  return list;
}

const FormatChoices& MegaKnockFilters() {
  static const FormatChoices list = ClassFilter("Only Mega Knock", "Exclude Mega Knock");
  return list;
}

const FormatChoices& DeactivatedFilters() {
  static const FormatChoices list = ClassFilter("Only Deactivated", "Exclude Deactivated");
  return list;
}

const FormatChoices& AxisSides() {
  static const FormatChoices list = {{"Left Axis", 0}, {"Right Axis", 1}};
  return list;
}

const FormatChoices& SortOrders() {
  static const FormatChoices list = {{"Unsorted", 0}, {"Ascending", 1}, {"Decending", 2}};
  return list;
}

const FormatChoices& ColourModes() {
  static const FormatChoices list = {{"No", 0}, {"Yes, One Colour", 1}, {"Yes, Multicoloured", 2}};
  return list;
}

const FormatChoices& PlotStatuses() {
  static const FormatChoices list = Untranslated({{"NOK", 0}, {"OK", 1}, {"DELETE", 2}});
  return list;
}

const FormatChoices& Icons() {
  static const FormatChoices list =
      Untranslated({{"ICON_TIME_XPM", 0},       {"ICON_PARAMETERS_XPM", 1},   {"ICON_CRANK_ANGLE_XPM", 2},
                    {"ICON_CYCLE_XPM", 3},      {"ICON_DIRECTORY_XPM", 4},    {"ICON_IFILE_XPM", 5},
                    {"ICON_CHANNEL_XPM", 6},    {"ICON_SERVER_XPM", 7},       {"ICON_CONTAINER_XPM", 8},
                    {"ICON_NAT_INST_XPM", 9},   {"ICON_DAQ_CARD_XPM", 10},    {"ICON_DAQ_CHANNEL_XPM", 11},
                    {"ICON_ATIVISION_XPM", 12}, {"ICON_ATISCALAR_XPM", 13},   {"ICON_ATISTATEVAR_XPM", 14},
                    {"ICON_ATICALC_XPM", 15},   {"ICON_CANHARDWARE_XPM", 16}, {"ICON_CANCHANNEL_XPM", 17},
                    {"ICON_ASYNC_UTC_XPM", 18}, {"ICON_HISTOGRAM_XPM", 19}});
  return list;
}

const FormatChoices& AutoscaleModes() {
  static const FormatChoices list = {{"Off", 1}, {"On", 2}, {"On (Include Zero)", 3}};
  return list;
}

const FormatChoices& MeanLineModes() {
  static const FormatChoices list = {{"No", 0}, {"Yes", 1}, {"Delta To Mean", 2}};
  return list;
}

const FormatChoices& SortStates() {
  static const FormatChoices list = {{"No", 0}, {"Ascending", 1}, {"Decending", 2}};
  return list;
}

const FormatChoices& LegendLabels() {
  static const FormatChoices list = {{"Channel Name", 1}, {"Channel Label", 2},       {"File Name", 3},
                                     {"Cycle Number", 4}, {"File & Channel Name", 5}, {"Extended Channel Name", 6}};
  return list;
}

const FormatChoices& ColourMaps() {
  static const FormatChoices list = MakeColourMaps();
  return list;
}

const FormatChoices& WaterfallTypes() {
  static const FormatChoices list = {{"None", 0}, {"Solid", 1}, {"Wireframe", 3}};
  return list;
}

const FormatChoices& CursorCycleModes() {
  static const FormatChoices list = {{"No", 0}, {"With Cursor 1", 1}, {"With Cursor 2", 2}, {"With Either Cursor", 3}};
  return list;
}

std::span<const NamedChoices> ChannelPageChoices() {
  static const NamedChoices lists[] = {
      {"Line styles", &LineStyles()},
      {"Marker types", &MarkerTypes()},
      {"Marker styles", &MarkerStyles()},
      {"Abscissa kinds", &AbscissaKinds()},
      {"Data-source kinds", &DataSourceKinds()},
      {"Calculation kinds", &CalculationKinds()},
      {"Sigma bands", &SigmaBands()},
      {"Misfire filters", &MisfireFilters()},
      {"Slow-burn filters", &SlowBurnFilters()},
      {"Knock filters", &KnockFilters()},
      {"Mega-knock filters", &MegaKnockFilters()},
      {"Deactivated filters", &DeactivatedFilters()},
      {"Axis sides", &AxisSides()},
      {"Sort orders", &SortOrders()},
      {"Colour modes", &ColourModes()},
      {"Plot statuses", &PlotStatuses()},
      {"Icons", &Icons()},
      {"Autoscale modes", &AutoscaleModes()},
      {"Mean-line modes", &MeanLineModes()},
      {"Sort states", &SortStates()},
  };
  return lists;
}

std::span<const NamedChoices> DiagramPageChoices() {
  static const NamedChoices lists[] = {
      {"Line styles", &LineStyles()},         {"Marker types", &MarkerTypes()},
      {"Legend labels", &LegendLabels()},     {"Colour maps", &ColourMaps()},
      {"Waterfall types", &WaterfallTypes()}, {"Cursor-cycle modes", &CursorCycleModes()},
  };
  return lists;
}

const FormatChoice* FindChoice(const FormatChoices& choices, int32_t value) {
  for (const FormatChoice& choice : choices)
    if (choice.value == value) return &choice;
  return nullptr;
}

}  // namespace kordal::dialogs
