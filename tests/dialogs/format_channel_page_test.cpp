// The "Format" dialog's channel page without a display: the categories a plot's page holds,
// the rows of "Channel", "Style" and "Mathematics" under their conditions (no y axis, mixed
// axes, value against value, the calculated cycle number, pressure-volume plots, display
// modes, statistics, calculated channels, data lists), the choice codes the rows store and the
// spin limits of every integer row.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "diagram/plot_list.h"
#include "dialogs/format/format_channel_page.h"
#include "realtime/custom_function.h"
#include "tests/plot/layout_fixtures.h"

namespace {

using namespace kordal::dialogs;
using kordal::plot::testing::Diagram;
using Names = std::vector<std::string>;

PlotAxis* Axis(uint32_t abscissa, uint32_t source_type, uint32_t analysis_type = 0) {
  return Diagram::SourceAxis(abscissa, source_type, analysis_type);
}

PlotAxis* CalculatedCrankAngle() { return Axis(ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_CRANKANGLE); }
PlotAxis* CalculatedVolume() { return Axis(ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_VOLUME); }
PlotAxis* CalculatedCycle() { return Axis(ABSCISSA_CYCLE, PLOT_ABSCISSA); }
PlotAxis* Pressure() { return Axis(ABSCISSA_CRANKANGLE, PLOT_DATA); }
PlotAxis* PerCycle() { return Axis(ABSCISSA_CYCLE, PLOT_ANALYSIS); }

const ChannelPageContext kDiagram{true, 0};

FormatPage Page(const PlotData* plot, const ChannelPageContext& context = kDiagram) {
  FormatPage page;
  BuildChannelPage(&page, plot, context);
  return page;
}

void AddFormula(PlotData* plot) {
  plot->y_axis->calculation = std::make_unique<CustomFunction>(plot, plot->y_axis, "y*2", "P_CALC", "bar", "Doubled");
}

const Names kLineRows{"Line Width", "Line Style", "Stepped", "Line Colour"};
const Names kMarkerRows{"Marker Type", "Marker Style", "Marker Colour", "Marker Size"};
const Names kPolytropicRows{"Plot Compression Line", "Plot Expansion Line", "Polytropic Line Colour",
                            "Polytropic Line Width", "Polytropic Line Style"};

Names Join(std::initializer_list<Names> parts) {
  Names out;
  for (const Names& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

enum class Extra { kNone, kStatistic, kFormula };

TEST(FormatChannelPage, StyleHoldsTheRowsItsAxesAllow) {
  struct Case {
    const char* what;
    PlotAxis* (*y)();
    PlotAxis* (*x)();
    int display_mode;
    Extra extra;
    Names style;
  };
  const Names every = {"Marker Every"};
  const Names y_axis = {"Y_Axis"};
  const Case cases[] = {
      {"no y axis", nullptr, Pressure, 0, Extra::kNone, Join({kLineRows, kMarkerRows, every})},
      {"mixed: crank-angle x, per-cycle y", PerCycle, CalculatedCrankAngle, 0, Extra::kNone,
       Join({kMarkerRows, every, y_axis, {"Plot All Cycles"}})},
      {"value against value", PerCycle, [] { return Axis(ABSCISSA_CYCLE, PLOT_ANALYSIS); }, 0, Extra::kNone,
       Join({kMarkerRows, y_axis})},
      {"events against events", [] { return Axis(ABSCISSA_EVENT, PLOT_DATA); },
       [] { return Axis(ABSCISSA_EVENT, PLOT_ANALYSIS); }, 0, Extra::kNone, Join({kMarkerRows, y_axis})},
      {"calculated cycle x, per-cycle y", PerCycle, CalculatedCycle, 0, Extra::kNone,
       Join({kLineRows, kMarkerRows, every, y_axis, {"Y_Sorted"}})},
      {"pressure-volume", Pressure, CalculatedVolume, 0, Extra::kNone,
       Join({kLineRows, kMarkerRows, every, y_axis, {"Plot All Cycles"}, kPolytropicRows})},
      {"pressure-volume, waterfall", Pressure, CalculatedVolume, 1, Extra::kNone,
       Join({kLineRows, kMarkerRows, every, y_axis, kPolytropicRows})},
      {"pressure-volume, spectrogram", Pressure, CalculatedVolume, 2, Extra::kNone,
       Join({kLineRows, kMarkerRows, every, y_axis, kPolytropicRows})},
      {"pressure-volume of a statistic", Pressure, CalculatedVolume, 0, Extra::kStatistic,
       Join({kLineRows, kMarkerRows, every, y_axis, kPolytropicRows})},
      {"pressure-volume of a formula", Pressure, CalculatedVolume, 0, Extra::kFormula,
       Join({kLineRows, kMarkerRows, every, y_axis, kPolytropicRows})},
      {"crank angle on displacement", Pressure,
       [] { return Axis(ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_DISPLACEMENT); }, 0, Extra::kNone,
       Join({kLineRows, kMarkerRows, every, y_axis, {"Plot All Cycles"}})},
      {"a spectrum", [] { return Axis(ABSCISSA_FREQUENCY, PLOT_ANALYSIS); },
       [] { return Axis(ABSCISSA_FREQUENCY, PLOT_ANALYSIS); }, 0, Extra::kNone,
       Join({kLineRows, kMarkerRows, every, y_axis, {"Plot All Cycles"}})},
      {"time on time", [] { return Axis(ABSCISSA_TIME, PLOT_DATA); }, [] { return Axis(ABSCISSA_TIME, PLOT_ABSCISSA); },
       0, Extra::kNone, Join({kLineRows, kMarkerRows, every, y_axis})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Diagram d;
    PlotData* plot = d.Add(c.y ? c.y() : nullptr, c.x());
    if (c.extra == Extra::kStatistic) plot->statistic = 3;
    if (c.extra == Extra::kFormula) AddFormula(plot);
    const FormatPage page = Page(plot, {true, c.display_mode});
    EXPECT_EQ(page.PropertiesOf("Style"), c.style);
    EXPECT_EQ(page.PropertiesOf("Channel"), (Names{"Label", "Hidden"}));
    if (const FormatProperty* side = page.Find("Y_Axis")) {
      EXPECT_EQ(side->hidden, MixedAxes(*plot));
    }
  }
}

TEST(FormatChannelPage, TheCategoriesStandInTheirOrder) {
  struct Case {
    const char* what;
    bool y;
    bool formula;
    ChannelPageContext context;
    Names categories;
  };
  const Case cases[] = {
      {"a crank-angle trace",
       true,
       false,
       kDiagram,
       {"Channel", "Style", "Mathematics", "Classification", "Debug Info"}},
      {"no y axis", false, false, kDiagram, {"Channel", "Style", "Debug Info"}},
      {"a user formula", true, true, kDiagram, {"Channel", "Channel Formula", "Style", "Classification", "Debug Info"}},
      {"a data list", true, false, {false, 0}, {"Format", "High Warning", "Low Warning", "Debug Info"}},
      {"a data list without a y axis",
       false,
       false,
       {false, 0},
       {"Format", "High Warning", "Low Warning", "Debug Info"}},
      {"a data list's formula",
       true,
       true,
       {false, 0},
       {"Channel Formula", "Format", "High Warning", "Low Warning", "Debug Info"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Diagram d;
    PlotData* plot = d.Add(c.y ? Pressure() : nullptr, CalculatedCrankAngle());
    if (c.formula) AddFormula(plot);
    const FormatPage page = Page(plot, c.context);
    EXPECT_EQ(page.Categories(), c.categories);
    EXPECT_TRUE(page.emptied);
    EXPECT_TRUE(page.yes_no_texts);
  }
  FormatPage untouched;
  BuildChannelPage(&untouched, nullptr, kDiagram);
  EXPECT_FALSE(untouched.emptied);
  BuildChannelPage(nullptr, nullptr, kDiagram);
}

TEST(FormatChannelPage, TheRowsShowTheTraceAsStored) {
  Diagram d;
  PlotData* plot = d.Add(Pressure(), CalculatedVolume());
  plot->label = "Cyl 1";
  plot->hidden = 1;
  plot->trace_style = TraceStyle{3, 106, Colour{10, 20, 30}, 7, kMarkerNone, Colour{40, 50, 60}, 9, 4, 1};
  plot->polytropic_style = TraceStyle{5, 121, Colour{1, 2, 3}, 1, 100, Colour{}, 1, 1, 0};
  plot->y_axis->axis_index = 1;
  plot->all_cycles = 2;
  plot->compression_line = 1;
  const FormatPage page = Page(plot);
  struct Row {
    const char* name;
    double number;
    const char* choice;  // the label the value shows; null: not a choice
  };
  const Row rows[] = {
      {"Hidden", 1, nullptr},
      {"Line Width", 3, nullptr},
      {"Line Style", 106, "None"},
      {"Stepped", 1, nullptr},
      {"Marker Type", -1, "None"},
      {"Marker Style", 7, "Inverted Triangle"},
      {"Marker Size", 9, nullptr},
      {"Marker Every", 4, nullptr},
      {"Y_Axis", 1, "Right Axis"},
      {"Plot All Cycles", 2, "Yes, Multicoloured"},
      {"Plot Compression Line", 1, nullptr},
      {"Plot Expansion Line", 0, nullptr},
      {"Polytropic Line Width", 5, nullptr},
      {"Polytropic Line Style", 121, "Medium"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const FormatProperty* property = page.Find(row.name);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->number, row.number);
    if (!row.choice) continue;
    const FormatChoice* shown = FindChoice(property->choices, static_cast<int32_t>(property->number));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->label, row.choice);
  }
  EXPECT_EQ(page.Find("Label")->text, "Cyl 1");
  EXPECT_EQ(page.Find("Line Colour")->colour, (Colour{10, 20, 30}));
  EXPECT_EQ(page.Find("Marker Colour")->colour, (Colour{40, 50, 60}));
  EXPECT_EQ(page.Find("Polytropic Line Colour")->colour, (Colour{1, 2, 3}));
}

TEST(FormatChannelPage, EveryIntegerSpinsFromOneToAHundred) {
  Diagram d;
  PlotData* plot = d.Add(Pressure(), CalculatedVolume());
  const FormatPage page = Page(plot);
  int integers = 0;
  for (const FormatProperty& property : page.properties) {
    if (property.kind != FormatKind::kInt || !property.parent.empty()) continue;  // debug rows are plain integers
    SCOPED_TRACE(property.name);
    ++integers;
    EXPECT_TRUE(property.spin_editor);
    ASSERT_TRUE(property.limits);
    EXPECT_EQ(property.limits->step, 1);
    EXPECT_EQ(property.limits->minimum, 1);
    EXPECT_EQ(property.limits->maximum, 100);
  }
  // Line width, marker size and rate, polytropic, mean and std dev widths, sum width.
  EXPECT_EQ(integers, 7);
}

TEST(FormatMathematics, TheCategoryAndItsRowsFollowTheAxesAndTheDisplay) {
  const Names ten{"Plot Envelope",      "Envelope Colour",   "Plot Mean",    "Mean Line Colour",
                  "Mean Line Width",    "Mean Line Style",   "Plot Std Dev", "Std Dev Line Colour",
                  "Std Dev Line Width", "Std Dev Line Style"};
  const Names fourteen = Join({ten, {"Plot Sum", "Sum Line Colour", "Sum Line Width", "Sum Line Style"}});
  struct Case {
    const char* what;
    PlotAxis* (*y)();
    PlotAxis* (*x)();
    ChannelPageContext context;
    Extra extra;
    Names rows;  // empty: no category
  };
  const auto spectrum = [] { return Axis(ABSCISSA_FREQUENCY, PLOT_ANALYSIS); };
  const Case cases[] = {
      {"crank angle on calculated crank angle", Pressure, CalculatedCrankAngle, kDiagram, Extra::kNone, fourteen},
      {"the same in a waterfall", Pressure, CalculatedCrankAngle, {true, 1}, Extra::kNone, fourteen},
      {"the same in a wireframe waterfall", Pressure, CalculatedCrankAngle, {true, 3}, Extra::kNone, fourteen},
      {"per-cycle result on calculated cycle", PerCycle, CalculatedCycle, kDiagram, Extra::kNone, ten},
      {"a spectrum", spectrum, spectrum, kDiagram, Extra::kNone, ten},
      {"calculated frequency", spectrum, [] { return Axis(ABSCISSA_FREQUENCY, PLOT_ABSCISSA, CALC_FREQUENCY); },
       kDiagram, Extra::kNone, ten},
      {"raw file channel on x", Pressure, Pressure, kDiagram, Extra::kNone, {}},
      {"analysis result on x, not frequency",
       PerCycle,
       [] { return Axis(ABSCISSA_CYCLE, PLOT_ANALYSIS); },
       kDiagram,
       Extra::kNone,
       {}},
      {"spectrogram display", Pressure, CalculatedCrankAngle, {true, 2}, Extra::kNone, {}},
      {"a statistic", Pressure, CalculatedCrankAngle, kDiagram, Extra::kStatistic, {}},
      {"a calculated channel", Pressure, CalculatedCrankAngle, kDiagram, Extra::kFormula, {}},
      {"mixed axes", PerCycle, CalculatedCrankAngle, kDiagram, Extra::kNone, {}},
      {"calculated time",
       [] { return Axis(ABSCISSA_TIME, PLOT_DATA); },
       [] { return Axis(ABSCISSA_TIME, PLOT_ABSCISSA); },
       kDiagram,
       Extra::kNone,
       {}},
      {"data-list mode", Pressure, CalculatedCrankAngle, {false, 0}, Extra::kNone, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Diagram d;
    PlotData* plot = d.Add(c.y(), c.x());
    if (c.extra == Extra::kStatistic) plot->statistic = 0;
    if (c.extra == Extra::kFormula) AddFormula(plot);
    const FormatPage page = Page(plot, c.context);
    const Names categories = page.Categories();
    const bool present = std::find(categories.begin(), categories.end(), "Mathematics") != categories.end();
    EXPECT_EQ(present, !c.rows.empty());
    EXPECT_EQ(page.PropertiesOf("Mathematics"), c.rows);
  }
  Diagram d;
  EXPECT_TRUE(Page(d.Add(nullptr, CalculatedCrankAngle())).PropertiesOf("Mathematics").empty());
}

TEST(FormatMathematics, TheRowsShowTheLinesAndTheSigmaBandsStoreTheirCodes) {
  Diagram d;
  PlotData* plot = d.Add(Pressure(), CalculatedCrankAngle());
  plot->envelope = 1;
  plot->envelope_colour = Colour{9, 8, 7};
  plot->y_axis->mean_mode = 2;
  plot->y_axis->std_dev_mode = 241;
  plot->y_axis->plot_sum = 1;
  plot->mean_style.line_width = 4;
  plot->std_dev_style.line_style = 102;
  plot->sum_style.line_colour = Colour{5, 5, 5};
  const FormatPage page = Page(plot);
  EXPECT_EQ(page.Find("Plot Envelope")->number, 1);
  EXPECT_EQ(page.Find("Envelope Colour")->colour, (Colour{9, 8, 7}));
  EXPECT_EQ(FindChoice(page.Find("Plot Mean")->choices, 2)->label, "Delta To Mean");
  EXPECT_EQ(page.Find("Plot Std Dev")->number, 241);
  EXPECT_EQ(page.Find("Mean Line Width")->number, 4);
  EXPECT_EQ(page.Find("Std Dev Line Style")->number, 102);
  EXPECT_EQ(page.Find("Plot Sum")->number, 1);
  EXPECT_EQ(page.Find("Sum Line Colour")->colour, (Colour{5, 5, 5}));
  const struct {
    const char* label;
    int32_t code;
  } bands[] = {{"Yes", 241}, {"±3 Sigma", 3}, {"No", 0}, {"±1 Sigma", 1}, {"±6 Sigma", 6}};
  const FormatChoices& choices = page.Find("Plot Std Dev")->choices;
  for (const auto& band : bands) {
    SCOPED_TRACE(band.label);
    const auto entry =
        std::find_if(choices.begin(), choices.end(), [&](const FormatChoice& c) { return c.label == band.label; });
    ASSERT_NE(entry, choices.end());
    EXPECT_EQ(entry->value, band.code);
  }
}

TEST(FormatClassification, TheFiltersNeedACycleOrEventYAxisAndTheWarningsAnyYAxis) {
  const Names filters{"Plot Knock", "Plot Mega Knock", "Plot Misfire", "Plot Slow Burn", "Plot Deactivated"};
  const Names warnings{"Warn Knock", "Warn Mega Knock", "Warn Misfire", "Warn Slow Burn", "Warn Deactivated"};
  struct Case {
    const char* what;
    uint32_t y_kind;
    Names rows;
  };
  const Case cases[] = {
      {"cycle", ABSCISSA_CYCLE, Join({filters, warnings})}, {"event", ABSCISSA_EVENT, Join({filters, warnings})},
      {"crank angle", ABSCISSA_CRANKANGLE, warnings},       {"time", ABSCISSA_TIME, warnings},
      {"frequency", ABSCISSA_FREQUENCY, warnings},          {"histogram", ABSCISSA_HISTOGRAM, warnings},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Diagram d;
    PlotData* plot = d.Add(Axis(c.y_kind, PLOT_ANALYSIS), CalculatedCycle());
    const FormatPage page = Page(plot);
    EXPECT_EQ(page.PropertiesOf("Classification"), c.rows);
    const Names categories = page.Categories();
    ASSERT_GE(categories.size(), 2u);
    EXPECT_EQ(categories[categories.size() - 2], "Classification");
    const auto category = std::find_if(page.properties.begin(), page.properties.end(),
                                       [](const FormatProperty& p) { return p.name == "Classification"; });
    EXPECT_FALSE(category->translated_label);
    EXPECT_TRUE(Page(plot, {false, 0}).PropertiesOf("Classification").empty());
  }
}

TEST(FormatClassification, EachFilterShowsWhichMaskHoldsItsClassAndEachFlagTheWarningMask) {
  struct Case {
    const char* what;
    uint8_t only, exclude, warn;
    int32_t knock, mega_knock, misfire, slow_burn, deactivated;
  };
  // Knock 4, mega knock 8, misfire 1, slow burn 2, deactivated 16.
  const Case cases[] = {
      {"none", 0, 0, 0, 2, 2, 2, 2, 2},
      {"only knock", kClassKnock, 0, kClassKnock, 0, 2, 2, 2, 2},
      {"exclude misfire", 0, kClassMisfire, kClassSlowBurn | kClassDeactivated, 2, 2, 1, 2, 2},
      {"knock in both", kClassKnock, kClassKnock, 0, 0, 2, 2, 2, 2},
      {"mixed", kClassMegaKnock | kClassDeactivated, kClassSlowBurn | kClassDeactivated, 0x1F, 2, 0, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Diagram d;
    PlotData* plot = d.Add(PerCycle(), CalculatedCycle());
    plot->only_classes = c.only;
    plot->exclude_classes = c.exclude;
    plot->warn_classes = c.warn;
    const FormatPage page = Page(plot);
    EXPECT_EQ(page.Find("Plot Knock")->number, c.knock);
    EXPECT_EQ(page.Find("Plot Mega Knock")->number, c.mega_knock);
    EXPECT_EQ(page.Find("Plot Misfire")->number, c.misfire);
    EXPECT_EQ(page.Find("Plot Slow Burn")->number, c.slow_burn);
    EXPECT_EQ(page.Find("Plot Deactivated")->number, c.deactivated);
    for (const ClassificationRow& row : ClassificationRows()) {
      SCOPED_TRACE(row.warning);
      EXPECT_EQ(page.Find(row.warning)->kind, FormatKind::kBool);
      EXPECT_EQ(page.Find(row.warning)->number, (c.warn & row.bit) ? 1 : 0);
    }
  }
  Diagram d;
  const FormatPage page = Page(d.Add(PerCycle(), CalculatedCycle()));
  const FormatProperty* knock = page.Find("Plot Knock");
  ASSERT_EQ(knock->choices.size(), 3u);
  EXPECT_EQ(knock->choices[0].label, "Only Knock");
  EXPECT_EQ(knock->choices[0].value, 0);
  EXPECT_EQ(knock->choices[1].label, "Exclude Knock");
  EXPECT_EQ(knock->choices[2].label, "All");
}

}  // namespace
