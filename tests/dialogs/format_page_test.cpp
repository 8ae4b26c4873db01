// The "Format" dialog's page models without a display: the axis page of a representative plot
// (categories, rows, values, limits, which labels stay untranslated, when "Align TDC" is
// offered), the start of the channel and diagram page builders, and what the dialog works out
// from its plot list (axis free flags, representative plots, the "Columns" rows, the pane a
// tree selection shows).
#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "diagram/plot_list.h"
#include "dialogs/format/format_page.h"
#include "dialogs/format/format_setup.h"
#include "realtime/custom_function.h"
#include "tests/plot/layout_fixtures.h"

namespace {

using namespace kordal::dialogs;
using kordal::plot::testing::Diagram;
using Names = std::vector<std::string>;

PlotAxis* Axis(uint32_t abscissa, uint32_t source_type = PLOT_DATA, uint32_t analysis_type = 0) {
  PlotAxis* axis = Diagram::Axis(abscissa, -10, 10, 4, 1);
  axis->data_source_type = source_type;
  axis->analysis_type = analysis_type;
  return axis;
}

TEST(FormatAxisPage, TheCategoriesFollowTheAxesThePlotHas) {
  struct Case {
    const char* what;
    bool x, y, z;
    Names categories;
  };
  const Case cases[] = {
      {"x, y and z", true, true, true, {"X Axis", "Y Axis", "Z Axis"}},
      {"no z", true, true, false, {"X Axis", "Y Axis"}},
      {"no x", false, true, false, {"Y Axis"}},
      {"no y", true, false, true, {"X Axis", "Z Axis"}},
      {"no axis", false, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Diagram d;
    PlotData* plot = d.Add(c.y ? Axis(ABSCISSA_CRANKANGLE) : nullptr, c.x ? Axis(ABSCISSA_TIME) : nullptr);
    if (c.z) plot->z_axis = Axis(ABSCISSA_CRANKANGLE);
    FormatPage page;
    BuildAxisPage(&page, plot);
    EXPECT_EQ(page.Categories(), c.categories);
    EXPECT_FALSE(page.emptied);
    EXPECT_FALSE(page.yes_no_texts);
  }
}

TEST(FormatAxisPage, EachCategoryHoldsItsRowsInOrderWithTheAxisValues) {
  Diagram d;
  PlotAxis* y = Axis(ABSCISSA_CRANKANGLE);
  y->min = -2.5f;
  y->max = 60.25f;
  y->steps = 7;
  y->title = "Pressure";
  y->magnitude = -3;
  y->logarithmic = 1;
  y->autoscale = 2;
  PlotData* plot = d.Add(y, Axis(ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_CRANKANGLE));
  plot->x_axis->align_tdc = 0;
  plot->z_axis = Axis(ABSCISSA_CYCLE);
  FormatPage page;
  BuildAxisPage(&page, plot);
  EXPECT_EQ(page.PropertiesOf("X Axis"),
            (Names{"X_Minimum", "X_Maximum", "X_Steps", "X_Label", "X_Magnitude", "X_Logarithmic", "X_AlignTDC"}));
  EXPECT_EQ(page.PropertiesOf("Y Axis"),
            (Names{"Y_Minimum", "Y_Maximum", "Y_Steps", "Y_Label", "Y_Magnitude", "Y_Logarithmic", "Y_Autoscale"}));
  EXPECT_EQ(page.PropertiesOf("Z Axis"),
            (Names{"Z_Minimum", "Z_Maximum", "Z_Steps", "Z_Label", "Z_Magnitude", "Z_Logarithmic"}));
  struct Row {
    const char* name;
    const char* label;
    FormatKind kind;
    double number;
  };
  const Row rows[] = {
      {"Y_Minimum", "Minimum", FormatKind::kFloat, -2.5}, {"Y_Maximum", "Maximum", FormatKind::kFloat, 60.25},
      {"Y_Steps", "Steps", FormatKind::kInt, 7},          {"Y_Label", "Label", FormatKind::kString, 0},
      {"Y_Magnitude", "Magnitude", FormatKind::kInt, -3}, {"Y_Logarithmic", "Logarithmic", FormatKind::kBool, 1},
      {"Y_Autoscale", "Autoscale", FormatKind::kEnum, 2}, {"X_AlignTDC", "Align TDC", FormatKind::kBool, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const FormatProperty* property = page.Find(row.name);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->label, row.label);
    EXPECT_EQ(property->kind, row.kind);
    EXPECT_EQ(property->number, row.number);
    EXPECT_FALSE(property->spin_editor);
  }
  EXPECT_EQ(page.Find("Y_Label")->text, "Pressure");
  EXPECT_EQ(page.Find("Y_Autoscale")->choices.size(), 3u);
  EXPECT_EQ(page.Find("Y_Autoscale")->choices[1].label, "On");
}

TEST(FormatAxisPage, EveryNumberRowCarriesItsLimitsAndOnlyTheZMagnitudeStaysUntranslated) {
  Diagram d;
  PlotData* plot = d.Add(Axis(ABSCISSA_CRANKANGLE), Axis(ABSCISSA_CRANKANGLE));
  plot->z_axis = Axis(ABSCISSA_CRANKANGLE);
  FormatPage page;
  BuildAxisPage(&page, plot);
  for (const char* letter : {"X", "Y", "Z"}) {
    SCOPED_TRACE(letter);
    const FormatProperty* steps = page.Find(std::string(letter) + "_Steps");
    const FormatProperty* magnitude = page.Find(std::string(letter) + "_Magnitude");
    ASSERT_TRUE(steps && steps->limits && magnitude && magnitude->limits);
    EXPECT_EQ(steps->limits->step, 1);
    EXPECT_EQ(steps->limits->minimum, 1);
    EXPECT_EQ(steps->limits->maximum, 100);
    EXPECT_EQ(magnitude->limits->step, 1);
    EXPECT_EQ(magnitude->limits->minimum, -100);
    EXPECT_EQ(magnitude->limits->maximum, 100);
    // The ends hold what the axis draws: their span must be a float too.
    for (const char* end : {"_Minimum", "_Maximum"}) {
      const FormatProperty* scale = page.Find(std::string(letter) + end);
      ASSERT_TRUE(scale && scale->limits);
      EXPECT_EQ(scale->limits->minimum, -1e38);
      EXPECT_EQ(scale->limits->maximum, 1e38);
    }
  }
  for (const FormatProperty& property : page.properties) {
    SCOPED_TRACE(property.name);
    EXPECT_EQ(property.translated_label, property.name != "Z_Magnitude");
    const bool limited = property.kind == FormatKind::kInt || property.kind == FormatKind::kFloat;
    EXPECT_EQ(property.limits.has_value(), limited);
  }
}

TEST(FormatAxisPage, AlignTDCIsOfferedOnlyOnACrankAngleXAxisOfTheCrankAngleCalculation) {
  struct Case {
    const char* what;
    uint32_t abscissa;
    uint32_t source_type;
    uint32_t analysis_type;
    bool offered;
  };
  const Case cases[] = {
      {"calculated crank angle", ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_CRANKANGLE, true},
      {"calculated volume", ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_VOLUME, false},
      {"crank angle, no calculation", ABSCISSA_CRANKANGLE, PLOT_DATA, CALC_NONE, false},
      {"cycle, type 3", ABSCISSA_CYCLE, PLOT_ABSCISSA, CALC_CRANKANGLE, false},
      {"time, type 3", ABSCISSA_TIME, PLOT_ABSCISSA, CALC_CRANKANGLE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Diagram d;
    PlotData* plot = d.Add(Axis(ABSCISSA_CRANKANGLE), Axis(c.abscissa, c.source_type, c.analysis_type));
    FormatPage page;
    BuildAxisPage(&page, plot);
    EXPECT_EQ(page.Find("X_AlignTDC") != nullptr, c.offered);
    EXPECT_EQ(page.Find("Y_AlignTDC"), nullptr);
    EXPECT_EQ(page.Find("X_Autoscale"), nullptr);
  }
}

TEST(FormatPageStart, TheChannelAndDiagramBuildersEmptyThePageAndSetTheBooleanTexts) {
  Diagram d;
  PlotData* plot = d.Add(Axis(ABSCISSA_CRANKANGLE), Axis(ABSCISSA_CRANKANGLE));
  FormatPage channel;
  BuildAxisPage(&channel, plot);
  StartChannelPage(&channel, plot);
  EXPECT_TRUE(channel.properties.empty());
  EXPECT_TRUE(channel.emptied);
  EXPECT_TRUE(channel.yes_no_texts);
  FormatPage diagram;
  StartDiagramPage(&diagram);
  EXPECT_TRUE(diagram.emptied);
  EXPECT_TRUE(diagram.yes_no_texts);
  // Without a plot the channel builder leaves the page alone.
  FormatPage untouched;
  BuildAxisPage(&untouched, plot);
  StartChannelPage(&untouched, nullptr);
  EXPECT_FALSE(untouched.emptied);
  EXPECT_FALSE(untouched.properties.empty());
  BuildAxisPage(nullptr, plot);
  StartDiagramPage(nullptr);
}

// ---- What the dialog works out from its list --------------------------------------------------

void SetColumns(PlotData* plot, const std::vector<uint8_t>& codes) {
  while (DataListColumn* column = plot->columns) {
    plot->columns = column->next;
    delete column;
  }
  DataListColumn** link = &plot->columns;
  for (uint8_t code : codes) {
    *link = new DataListColumn;
    (*link)->code = code;
    link = &(*link)->next;
  }
}

std::vector<ColumnRow> Rows(std::initializer_list<std::pair<uint8_t, bool>> rows) {
  std::vector<ColumnRow> out;
  for (const auto& [code, ticked] : rows) out.push_back({code, ticked});
  return out;
}

TEST(FormatSetup, TheColumnsListTicksTheFirstItemsColumnsThenOffersTheRestButCursorsAndSum) {
  const auto unticked_rest = [](std::vector<ColumnRow> rows, std::vector<uint8_t> codes) {
    for (uint8_t code : codes) rows.push_back({code, false});
    return rows;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> columns;
    bool list;
    std::vector<ColumnRow> rows;
  };
  const std::vector<uint8_t> five_to_fifteen_and_17 = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17};
  const Case cases[] = {
      {"1, 2, 16", {1, 2, 16}, true, unticked_rest(Rows({{1, true}, {2, true}, {16, true}}), five_to_fifteen_and_17)},
      {"repeats and codes above 17 skipped",
       {5, 2, 5, 18, 200, 3},
       true,
       unticked_rest(Rows({{5, true}, {2, true}, {3, true}}), {1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17})},
      {"empty list", {}, false, unticked_rest({}, {1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Diagram d;
    if (c.list) SetColumns(d.Add(nullptr, nullptr), c.columns);
    EXPECT_EQ(ColumnRows(d.head), c.rows);
  }
  EXPECT_EQ(ColumnRows(nullptr).size(), 14u);
}

TEST(FormatSetup, AxisFreeFlagsAndRepresentativePlotsFollowTheYAxisNumbers) {
  struct Case {
    const char* what;
    std::vector<int> y_axes;  // -1 no y axis
    uint8_t free_left, free_right;
    int left_plot, right_plot;  // index of the representative plot, -1 none
  };
  const Case cases[] = {
      {"all on axis 0", {0, 0}, 0, 1, 0, 0},
      {"right first", {1, 0}, 0, 0, 1, 0},
      {"only right, after a plot without y", {-1, 1}, 1, 0, 0, 1},
      {"other axis number", {2}, 1, 1, 0, 0},
      {"empty", {}, 1, 1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Diagram d;
    std::vector<const PlotData*> plots;
    for (int axis : c.y_axes) {
      PlotAxis* y = axis < 0 ? nullptr : Axis(ABSCISSA_CRANKANGLE);
      if (y) y->axis_index = axis;
      plots.push_back(d.Add(y, Axis(ABSCISSA_CRANKANGLE)));
    }
    const std::array<uint8_t, 2> free = AxisFreeFlags(d.head);
    EXPECT_EQ(free[0], c.free_left);
    EXPECT_EQ(free[1], c.free_right);
    EXPECT_EQ(AxisPagePlot(d.head, 0), c.left_plot < 0 ? nullptr : plots[c.left_plot]);
    EXPECT_EQ(AxisPagePlot(d.head, 1), c.right_plot < 0 ? nullptr : plots[c.right_plot]);
    EXPECT_EQ(CountPlots(d.head), c.y_axes.size());
  }
}

TEST(FormatSetup, ATreeSelectionShowsTheColumnsOnlyOnADataListsRoot) {
  struct Case {
    bool diagram;
    std::optional<TreeItemInfo> item;
    bool columns;
    std::optional<uint32_t> page;
  };
  const Case cases[] = {
      {true, TreeItemInfo{0, kTreeRoot}, false, 0u},    {false, TreeItemInfo{0, kTreeRoot}, true, std::nullopt},
      {true, TreeItemInfo{1, kTreeAxis}, false, 1u},    {false, TreeItemInfo{4, kTreeChannel}, false, 4u},
      {true, TreeItemInfo{3, kTreeChannel}, false, 3u}, {false, std::nullopt, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const PaneChoice choice = PaneForSelection(c.diagram, c.item);
    EXPECT_EQ(choice.columns, c.columns);
    EXPECT_EQ(choice.page, c.page);
  }
}

}  // namespace

namespace formula_page {

using namespace kordal::dialogs;
using kordal::plot::testing::Diagram;

class OtherCalculation : public KordalRTCalculation {
 public:
  OtherCalculation() : KordalRTCalculation(nullptr, nullptr, "", "", "") {}
  std::string GetTypeName() const override { return "Smoothing"; }
};

TEST(FormatFormulaCategory, OnlyAUserFormulaGetsTheChannelFormulaCategory) {
  enum class Calc { kNone, kFormula, kOther, kNoYAxis };
  struct Case {
    const char* what;
    Calc calc;
    bool category;
  };
  const Case cases[] = {{"no calculation", Calc::kNone, false},
                        {"a user formula", Calc::kFormula, true},
                        {"another calculation type", Calc::kOther, false},
                        {"no y axis", Calc::kNoYAxis, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Diagram d;
    PlotAxis* y = c.calc == Calc::kNoYAxis ? nullptr : Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 1, 4, 1);
    PlotData* plot = d.Add(y, Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 720, 4, 1));
    if (c.calc == Calc::kFormula)
      y->calculation = std::make_unique<CustomFunction>(plot, y, "y*2", "P_CALC", "bar", "Doubled");
    if (c.calc == Calc::kOther) y->calculation = std::make_unique<OtherCalculation>();
    FormatPage page;
    AddCustomFunctionProperties(&page, plot);
    EXPECT_EQ(!page.Categories().empty(), c.category);
  }
  AddCustomFunctionProperties(nullptr, nullptr);
}

TEST(FormatFormulaCategory, TheFourRowsCarryTheFormulasSettingsAndLimits) {
  Diagram d;
  PlotAxis* y = Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 1, 4, 1);
  PlotData* plot = d.Add(y, Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 720, 4, 1));
  y->calculation = std::make_unique<CustomFunction>(plot, y, "a=y;\nb=a*2", "P_CALC", "bar", "Doubled");
  FormatPage page;
  AddCustomFunctionProperties(&page, plot);
  EXPECT_EQ(page.Categories(), Names{"Channel Formula"});
  EXPECT_EQ(page.PropertiesOf("Channel Formula"),
            (Names{"Custom Channel Name", "Custom Units", "Custom Description", "Custom Formula"}));
  struct Row {
    const char* name;
    const char* label;
    FormatKind kind;
    size_t max_length;
    bool identifier;
  };
  const Row rows[] = {{"Custom Channel Name", "Name", FormatKind::kString, 63, true},
                      {"Custom Units", "Units", FormatKind::kString, 10, false},
                      {"Custom Description", "Description", FormatKind::kString, 255, false},
                      {"Custom Formula", "Formula", FormatKind::kLongString, 0, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const FormatProperty* property = page.Find(r.name);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->label, r.label);
    EXPECT_EQ(property->kind, r.kind);
    EXPECT_EQ(property->max_length, r.max_length);
    EXPECT_EQ(property->identifier, r.identifier);
  }
  const CustomFunction& formula = static_cast<const CustomFunction&>(*y->calculation);
  EXPECT_EQ(page.Find("Custom Channel Name")->text, formula.Settings().name);
  EXPECT_EQ(page.Find("Custom Units")->text, "bar");
  EXPECT_EQ(page.Find("Custom Description")->text, formula.Settings().description);
  EXPECT_EQ(page.Find("Custom Formula")->text, formula.Settings().formula);
}

}  // namespace formula_page
