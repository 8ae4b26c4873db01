// The "Debug Info" categories of the "Format" dialog without a display: a channel page's plot
// and axis groups (their order, actual ranges from the diagram, analysis types by registry and
// engine-parameter table, addresses, calculated channels, the names a plain lookup cannot
// reach), its data source, and a diagram page's layout and geometry records after a real
// layout pass on a recording canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "diagram/plot_list.h"
#include "dialogs/format/format_channel_page.h"
#include "dialogs/format/format_debug_page.h"
#include "dialogs/format/format_diagram_page.h"
#include "plot/layout_pass.h"
#include "plot/plot_state.h"
#include "plot/recording_canvas.h"
#include "realtime/custom_function.h"
#include "tests/plot/layout_fixtures.h"

namespace {

using namespace kordal::dialogs;
using kordal::plot::PlotLayout;
using kordal::plot::PlotState;
using kordal::plot::testing::Diagram;
using Names = std::vector<std::string>;

PlotAxis* Axis(uint32_t abscissa, uint32_t source_type, uint32_t analysis_type = 0) {
  return Diagram::SourceAxis(abscissa, source_type, analysis_type);
}

FormatPage ChannelPage(const PlotData* plot, bool diagram_mode = true, const PlotState* state = nullptr) {
  FormatPage page;
  BuildChannelPage(&page, plot, ChannelPageContext{diagram_mode, 0, state});
  return page;
}

const Names kPlotRows{"Cylinder", "Number Of Cycles", "Samples Per Cycle", "Statistic", "Status", "Debug Hidden"};

TEST(FormatPlotDebug, TheEntriesFollowTheAxesThePlotHas) {
  struct Case {
    const char* what;
    bool x, y, z;
    Names groups;
  };
  const Case cases[] = {
      {"x, y, z", true, true, true, {"X Axis", "Y Axis", "Z Axis"}},
      {"no z", true, true, false, {"X Axis", "Y Axis"}},
      {"y only", false, true, false, {"Y Axis"}},
      {"no axis", false, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Diagram d;
    PlotData* plot = d.Add(c.y ? Axis(ABSCISSA_CRANKANGLE, PLOT_DATA) : nullptr,
                           c.x ? Axis(ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_CRANKANGLE) : nullptr);
    if (c.z) plot->z_axis = Axis(ABSCISSA_CYCLE, PLOT_ANALYSIS);
    const FormatPage page = ChannelPage(plot);
    Names expected{"&classification"};
    expected.insert(expected.end(), c.groups.begin(), c.groups.end());
    expected.insert(expected.end(), kPlotRows.begin(), kPlotRows.end());
    expected.push_back("Data Source");
    EXPECT_EQ(page.PropertiesOf("Debug Info"), expected);
    EXPECT_EQ(page.Categories().back(), "Debug Info");
    const FormatProperty* category = &*std::find_if(page.properties.begin(), page.properties.end(),
                                                    [](const FormatProperty& p) { return p.name == "Debug Info"; });
    EXPECT_TRUE(category->collapsed);
    EXPECT_FALSE(category->translated_label);
    for (const std::string& group : c.groups) EXPECT_TRUE(page.Find(group)->collapsed) << group;
  }
}

TEST(FormatPlotDebug, EachGroupListsItsRowsInItsOwnOrder) {
  const Names head{"Axis Number",    "Minimum",
                   "Maximum",        "Actual Minimum",
                   "Actual Maximum", "Abscissa Type",
                   "Analysis Type",  "Data Location",
                   "Channel",        "Data Source Type",
                   "Delete Data",    "Delete ChannelData",
                   "Icon",           "Steps",
                   "Magnitude",      "Log"};
  const Names texts{"Name", "Channel Name", "Analysis Name", "Description", "Units", "Autoscale"};
  auto join = [&](const char* letter, Names middle, Names tail) {
    Names out = head;
    out[0] = std::string(letter) + "_Axis_Number";
    out.insert(out.end(), middle.begin(), middle.end());
    out.insert(out.end(), texts.begin(), texts.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  };
  Diagram d;
  PlotData* plot = d.Add(Axis(ABSCISSA_CRANKANGLE, PLOT_DATA), Axis(ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_VOLUME));
  plot->z_axis = Axis(ABSCISSA_CYCLE, PLOT_ANALYSIS);
  const FormatPage page = ChannelPage(plot);
  EXPECT_EQ(page.PropertiesOf("X Axis"), join("X", {"Plot Std Dev", "Plot Mean", "Plot Sum"}, {"Align TDC"}));
  EXPECT_EQ(page.PropertiesOf("Y Axis"),
            join("Y", {"Sorted", "Plot Mean", "Plot Std Dev", "Plot Sum"}, {"Custom Function"}));
  EXPECT_EQ(page.PropertiesOf("Z Axis"), join("Z", {"Plot Mean", "Plot Sum", "Plot Std Dev"}, {}));
  // Only the x and y groups translate the standard deviation's label; nothing else is.
  EXPECT_TRUE(page.FindChild("X Axis", "Plot Std Dev")->translated_label);
  EXPECT_TRUE(page.FindChild("Y Axis", "Plot Std Dev")->translated_label);
  EXPECT_FALSE(page.FindChild("Z Axis", "Plot Std Dev")->translated_label);
  EXPECT_FALSE(page.FindChild("X Axis", "Plot Mean")->translated_label);
  EXPECT_FALSE(page.FindChild("Debug Info", "Cylinder")->translated_label);
  // A plain lookup finds the channel page's own rows, never the debug copies.
  for (const char* name : {"Plot Std Dev", "Plot Mean", "Plot Sum", "Hidden"}) {
    SCOPED_TRACE(name);
    const FormatProperty* found = page.Find(name);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->parent.empty());
  }
  EXPECT_EQ(page.Find("Minimum"), nullptr);
  EXPECT_NE(page.Find("Debug Hidden"), nullptr);
}

TEST(FormatPlotDebug, ThePlotRowsAndAxisFieldsShowAsStored) {
  Diagram d;
  PlotData* plot = d.Add(Axis(ABSCISSA_CYCLE, PLOT_ANALYSIS), Axis(ABSCISSA_CYCLE, PLOT_ABSCISSA));
  plot->cylinder = kNoCylinder;
  plot->cycle_count = 250;
  plot->point_count = 1;
  plot->statistic = -1;
  plot->status = kPlotStatusDelete;
  plot->hidden = 1;
  PlotAxis& y = *plot->y_axis;
  y.axis_index = 1;
  y.min = -2.5f;
  y.icon = 11;
  y.autoscale = 0;
  y.sort_order = 2;
  y.std_dev_mode = 241;
  std::snprintf(y.channel_name, sizeof y.channel_name, "P_CYL1");
  const FormatPage page = ChannelPage(plot);
  EXPECT_EQ(page.FindChild("Debug Info", "Cylinder")->number, -1);
  EXPECT_EQ(page.FindChild("Debug Info", "Number Of Cycles")->number, 250);
  EXPECT_EQ(page.FindChild("Debug Info", "Statistic")->number, -1);
  EXPECT_EQ(FindChoice(PlotStatuses(), 2)->label, "DELETE");
  EXPECT_EQ(page.FindChild("Debug Info", "Status")->number, 2);
  EXPECT_EQ(page.FindChild("Debug Info", "Debug Hidden")->number, 1);
  EXPECT_EQ(page.FindChild("Debug Info", "Debug Hidden")->label, "Hidden");
  EXPECT_EQ(page.FindChild("Y Axis", "Y_Axis_Number")->number, 1);
  EXPECT_EQ(page.FindChild("Y Axis", "Minimum")->number, -2.5);
  EXPECT_EQ(FindChoice(page.FindChild("Y Axis", "Icon")->choices, 11)->label, "ICON_DAQ_CHANNEL_XPM");
  EXPECT_EQ(FindChoice(page.FindChild("Y Axis", "Sorted")->choices, 2)->label, "Decending");
  EXPECT_EQ(FindChoice(page.FindChild("Y Axis", "Plot Std Dev")->choices, 241)->label, "Yes");
  EXPECT_EQ(page.FindChild("Y Axis", "Channel Name")->text, "P_CYL1");
  // An autoscale of 0 has no entry: the cell stays empty.
  EXPECT_EQ(page.FindChild("Y Axis", "Autoscale")->number, 0);
  EXPECT_EQ(FindChoice(page.FindChild("Y Axis", "Autoscale")->choices, 0), nullptr);
  EXPECT_EQ(page.FindChild("Debug Info", "&classification")->text, "0x0000000000000000");
}

TEST(FormatPlotDebug, ActualRangesComeFromTheDiagramAndAreZeroInADataList) {
  Diagram d;
  PlotData* plot = d.Add(Axis(ABSCISSA_CRANKANGLE, PLOT_DATA), Axis(ABSCISSA_CRANKANGLE, PLOT_DATA));
  plot->cycle_count = 1;
  plot->point_count = 5;
  const std::vector<float> x{3.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), 7.5f, 1.0f};
  d.Hold(plot->x_axis, x);
  PlotState state(nullptr, nullptr, d.head);
  const PlotData* shown = state.GetPlotList();
  struct Case {
    const char* what;
    bool diagram_mode;
    double x_min, x_max;
  };
  // The finite values of x: -2 to 7.5. The y axis has no data: 0 and 0.
  const Case cases[] = {{"diagram", true, -2.0, 7.5}, {"data list", false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FormatPage page = ChannelPage(shown, c.diagram_mode, &state);
    EXPECT_EQ(page.FindChild("X Axis", "Actual Minimum")->number, c.x_min);
    EXPECT_EQ(page.FindChild("X Axis", "Actual Maximum")->number, c.x_max);
    EXPECT_EQ(page.FindChild("Y Axis", "Actual Minimum")->number, 0);
    EXPECT_EQ(page.FindChild("Y Axis", "Actual Maximum")->number, 0);
  }
}

class Calculation : public KordalRTCalculation {
 public:
  Calculation(std::string type, bool valid)
      : KordalRTCalculation(nullptr, nullptr, "", "", ""), type_(type), valid_(valid) {}
  std::string GetTypeName() const override { return type_; }
  bool IsValid() const override { return valid_; }

 private:
  std::string type_;
  bool valid_;
};

TEST(FormatPlotDebug, AnalysisTypeDataLocationAndCustomFunctionTexts) {
  Initialise_Analysis_Types();
  const uint32_t types = Number_Of_Analysis_Types();
  ASSERT_GT(types, 0u);
  const std::string first = std::string(Get_Analysis_Type_Short_Name(0)) + " (0)";
  struct Case {
    const char* what;
    uint32_t source_type, abscissa, analysis_type;
    const char* text;  // null: a choice of calculation kinds
  };
  const Case cases[] = {
      {"first analysis type", PLOT_ANALYSIS, ABSCISSA_CYCLE, 0, first.c_str()},
      {"type equal to the count", PLOT_ANALYSIS, ABSCISSA_CYCLE, types, "Unknown"},
      {"parameter 0", PLOT_PARAMETER, ABSCISSA_CYCLE, 0, "BORE (0)"},
      {"parameter 31", PLOT_PARAMETER, ABSCISSA_CYCLE, 31, "N_CYC (31)"},
      {"parameter 32", PLOT_PARAMETER, ABSCISSA_CYCLE, 32, "Unknown"},
      {"calculated cycle", PLOT_ABSCISSA, ABSCISSA_CYCLE, 0, "None"},
      {"raw channel", PLOT_DATA, ABSCISSA_CRANKANGLE, 7, "None"},
      {"source type 0", PLOT_NONE, ABSCISSA_CYCLE, 0, "None"},
      {"source type 5", PLOT_CALCULATION, ABSCISSA_CYCLE, 0, "None"},
      {"calculated crank angle", PLOT_ABSCISSA, ABSCISSA_CRANKANGLE, CALC_VOLUME, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Diagram d;
    PlotData* plot = d.Add(Axis(c.abscissa, c.source_type, c.analysis_type), nullptr);
    const FormatPage page = ChannelPage(plot);
    const FormatProperty* type = page.FindChild("Y Axis", "Analysis Type");
    ASSERT_NE(type, nullptr);
    if (c.text) {
      EXPECT_EQ(type->kind, FormatKind::kString);
      EXPECT_EQ(type->text, c.text);
    } else {
      EXPECT_EQ(type->kind, FormatKind::kEnum);
      EXPECT_EQ(FindChoice(type->choices, static_cast<int32_t>(type->number))->label, "CALC_VOLUME");
    }
  }
  Free_Analysis_Types();

  Diagram d;
  PlotData* plot = d.Add(Axis(ABSCISSA_CRANKANGLE, PLOT_DATA), Axis(ABSCISSA_CRANKANGLE, PLOT_DATA));
  ChannelData empty{};
  plot->y_axis->channel_data = &empty;  // a record without samples
  FormatPage page = ChannelPage(plot);
  EXPECT_EQ(page.FindChild("Y Axis", "Data Location")->text, "0x0000000000000000");
  EXPECT_EQ(page.FindChild("X Axis", "Data Location")->text, "NULL");
  EXPECT_EQ(page.FindChild("Y Axis", "Custom Function")->text, "None");
  float samples[4] = {};
  empty.data = samples;
  char expected[32];
  std::snprintf(expected, sizeof expected, "0x%016llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(samples)));
  EXPECT_EQ(ChannelPage(plot).FindChild("Y Axis", "Data Location")->text, expected);
  plot->y_axis->channel_data = nullptr;

  const struct {
    const char* type;
    bool valid;
    const char* shown;
  } calculations[] = {{"Smoothing", true, "Smoothing (OK)"}, {"Smoothing", false, "Smoothing (NOT OK)"}};
  for (const auto& c : calculations) {
    plot->y_axis->calculation = std::make_unique<Calculation>(c.type, c.valid);
    EXPECT_EQ(ChannelPage(plot).FindChild("Y Axis", "Custom Function")->text, c.shown);
  }
  // A user formula that does not compile (nor has a source to bind).
  plot->y_axis->calculation = std::make_unique<CustomFunction>(plot, plot->y_axis, "y*(", "P_BAD", "bar", "");
  EXPECT_EQ(ChannelPage(plot).FindChild("Y Axis", "Custom Function")->text, "CustomFunction (NOT OK)");
}

TEST(FormatDataSourceDebug, TheSourceFieldByFieldOrNullWithoutOne) {
  Diagram d;
  PlotData* plot = d.Add(Axis(ABSCISSA_CYCLE, PLOT_ANALYSIS), nullptr);
  FormatPage none = ChannelPage(plot);
  EXPECT_EQ(none.FindChild("Debug Info", "Data Source")->text, "NULL");
  EXPECT_TRUE(none.PropertiesOf("Data Source").empty());
  EXPECT_EQ(none.PropertiesOf("Debug Info").back(), "Data Source");

  DataSource source;
  source.file_name = "DAQ";
  source.display_name = "Data Acquisition";
  source.analysis_state = 1;
  source.saved = 1;
  source.format = 11;
  source.output_mask = 0x13;
  source.acquisition = 1;
  source.unique_id = 0x94665393u;
  source.index = 2;
  plot->data_source = &source;
  const FormatPage page = ChannelPage(plot);
  EXPECT_EQ(page.FindChild("Debug Info", "Data Source")->text, "Data Acquisition");
  EXPECT_TRUE(page.FindChild("Debug Info", "Data Source")->collapsed);
  EXPECT_EQ(page.PropertiesOf("Data Source"),
            (Names{"Data Location", "File Data Location", "Analysis Data Location", "Filename", "Unique ID", "Number",
                   "Is DAQ", "Is Loaded", "Is Saved", "Output", "Type"}));
  EXPECT_EQ(page.FindChild("Data Source", "Data Location")->text, AddressText(&source));
  EXPECT_EQ(page.FindChild("Data Source", "File Data Location")->text, "NULL");
  EXPECT_EQ(page.FindChild("Data Source", "Analysis Data Location")->text, "NULL");
  EXPECT_EQ(page.FindChild("Data Source", "Filename")->text, "DAQ");
  EXPECT_EQ(page.FindChild("Data Source", "Unique ID")->text, "0x94665393 (DAQ)");
  EXPECT_EQ(page.FindChild("Data Source", "Number")->number, 2);
  EXPECT_EQ(page.FindChild("Data Source", "Is DAQ")->number, 1);
  EXPECT_EQ(page.FindChild("Data Source", "Is Saved")->number, 1);
  EXPECT_EQ(page.FindChild("Data Source", "Output")->number, 0x13);
  EXPECT_EQ(page.FindChild("Data Source", "Type")->number, 11);
  for (const FormatProperty& property : page.properties)
    if (property.parent == "Data Source") {
      EXPECT_FALSE(property.translated_label) << property.name;
    }

  const struct {
    int32_t state;
    double loaded;
  } states[] = {{0, 0}, {1, 1}, {2, 0}, {3, 0}};
  for (const auto& s : states) {
    source.analysis_state = s.state;
    EXPECT_EQ(ChannelPage(plot).FindChild("Data Source", "Is Loaded")->number, s.loaded) << s.state;
  }
  const struct {
    uint32_t id;
    const char* text;
  } ids[] = {
      {0x00001234u, "0x00001234"}, {0u, "0x00000000"}, {0xABCDEF01u, "0xABCDEF01"}, {0x94665393u, "0x94665393 (DAQ)"}};
  for (const auto& id : ids) EXPECT_EQ(UniqueIdText(id.id), id.text);
  const int marker = 0;
  char expected[32];
  std::snprintf(expected, sizeof expected, "0x%016llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&marker)));
  EXPECT_EQ(AddressText(&marker), expected);
  EXPECT_EQ(AddressText(nullptr), "0x0000000000000000");
  EXPECT_EQ(std::string(expected).size(), 18u);
}

// ---- The diagram page's geometry --------------------------------------------------------------

struct LaidOut {
  explicit LaidOut(Diagram& diagram) : state(nullptr, nullptr, diagram.head) { state.UpdateAxisUsage(); }
  bool Run() { return kordal::plot::Calculate(state, layout, canvas, 800, 600); }
  FormatPage Page() const {
    FormatPage page;
    const PlotColourScheme& scheme = state.colour_scheme;
    BuildDiagramPage(&page, DiagramPageSource{&scheme, &layout, 0, state.GetPlotList(), &state, true});
    return page;
  }
  PlotState state;
  PlotLayout layout;
  kordal::plot::RecordingCanvas canvas{6, 14};
};

double Cell(const FormatPage& page, const std::string& parent, const std::string& name) {
  const FormatProperty* property = page.FindChild(parent, name);
  EXPECT_NE(property, nullptr) << name;
  return property ? property->number : std::nan("");
}

TEST(FormatGeometryDebug, ASixPixelReferenceGivesTheSizesTheLayoutDerives) {
  for (bool matlab : {false, true}) {
    SCOPED_TRACE(matlab);
    Diagram d;
    d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, -360, 360, 8, 2));
    LaidOut l(d);
    l.layout.matlab_style = matlab;
    ASSERT_TRUE(l.Run());
    const FormatPage page = l.Page();
    EXPECT_EQ(Cell(page, "Debug Info", "font_reference_width"), 6);
    EXPECT_EQ(Cell(page, "Debug Info", "border_size"), 25);
    EXPECT_EQ(Cell(page, "Debug Info", "marker_scaling"), 1);
    for (const char* block : {"x_axis[0]", "y_axis[0]", "y_axis[1]"}) {
      SCOPED_TRACE(block);
      const std::string group = block[0] == 'x' ? "X Axis" : "Y Axis";
      EXPECT_EQ(Cell(page, group, std::string(block) + ".offset"), matlab ? 0 : 3);
      EXPECT_EQ(Cell(page, group, std::string(block) + ".tick_height"), matlab ? -7 : 7);
      EXPECT_EQ(Cell(page, group, std::string(block) + ".tick_font_clearance"), 4);
    }
    // Only the left axis is used; both y blocks are listed.
    EXPECT_EQ(Cell(page, "Debug Info", "plot_left_y_axis"), 1);
    EXPECT_EQ(Cell(page, "Debug Info", "plot_right_y_axis"), 0);
    EXPECT_EQ(page.PropertiesOf("Y Axis").size(), 28u);
    EXPECT_EQ(page.PropertiesOf("X Axis").size(), 14u);
    EXPECT_EQ(page.PropertiesOf("Z Axis").size(), 14u);
    EXPECT_EQ(page.PropertiesOf("Y Axis")[2], "y_axis[0].max");
    EXPECT_EQ(page.PropertiesOf("Y Axis")[16], "y_axis[1].max");
    EXPECT_EQ(page.PropertiesOf("X Axis")[2], "x_axis[0].min");
    // Cursors not yet placed.
    EXPECT_EQ(Cell(page, "Debug Info", "cursor_1_x"), 2147483647);
    EXPECT_EQ(Cell(page, "Debug Info", "cursor_2_x"), 2147483647);
  }
}

TEST(FormatGeometryDebug, TheXBlockCountsItsTicksFromTheFirstWholeStep) {
  Diagram d;
  d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, 0.5f, 10.5f, 5, 1));
  LaidOut l(d);
  ASSERT_TRUE(l.Run());
  const FormatPage page = l.Page();
  // Step (10.5 - 0.5) / 5 = 2; the first multiple of 2 at or above 0.5 is 2, so 5 ticks and an
  // offset of (2 - 0.5) / 10 of the axis length.
  EXPECT_EQ(Cell(page, "X Axis", "x_axis[0].step"), 2);
  EXPECT_EQ(Cell(page, "X Axis", "x_axis[0].min"), 2);
  EXPECT_EQ(Cell(page, "X Axis", "x_axis[0].number_of_ticks"), 5);
  const double length = l.layout.x1 - l.layout.x0;
  EXPECT_EQ(Cell(page, "X Axis", "x_axis[0].tick_offset"), std::trunc(length * 1.5 / 10.0));
}

TEST(FormatGeometryDebug, WaterfallOffsetsFollowTheDisplayMode) {
  const struct {
    int mode;
    double offset;
  } cases[] = {{0, 0}, {1, 70}, {2, 0}, {3, 70}};  // (15 - 1) x 5 in the waterfall modes
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Diagram d;
    d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, -360, 360, 8, 2));
    LaidOut l(d);
    l.layout.plot_type = c.mode;
    ASSERT_TRUE(l.Run());
    const FormatPage page = l.Page();
    EXPECT_EQ(Cell(page, "Debug Info", "waterfall_x_offset"), c.offset);
    EXPECT_EQ(Cell(page, "Debug Info", "waterfall_y_offset"), c.offset);
    EXPECT_EQ(Cell(page, "Debug Info", "waterfall_cycles"), 15);
    EXPECT_EQ(Cell(page, "Debug Info", "waterfall_step"), 5);
  }
}

TEST(FormatGeometryDebug, MultipliersAreTruncatedIntoThirtyTwoBits) {
  const struct {
    int magnitude;
    double multiplier;
  } cases[] = {{5, 0}, {-7, 10000000}, {4, 1}, {-6, 1}, {0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.magnitude);
    Diagram d;
    d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, c.magnitude));
    LaidOut l(d);
    ASSERT_TRUE(l.Run());
    EXPECT_EQ(Cell(l.Page(), "X Axis", "x_axis[0].multiplier"), c.multiplier);
  }
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(MultiplierCell(1e30f), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(MultiplierCell(inf), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(MultiplierCell(1e-30f), 0);
  EXPECT_EQ(MultiplierCell(-1e30f), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(MultiplierCell(std::nanf("")), 0);
}

TEST(FormatGeometryDebug, ADiagramNeverLaidOutShowsItsGroupsWithoutBlocks) {
  Diagram d;
  d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1));
  LaidOut l(d);
  const FormatPage page = l.Page();
  for (const char* group : {"X Axis", "Y Axis", "Z Axis"}) {
    SCOPED_TRACE(group);
    const FormatProperty* category = page.FindChild("Debug Info", group);
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->kind, FormatKind::kCategory);
    EXPECT_TRUE(category->collapsed);
    EXPECT_TRUE(page.PropertiesOf(group).empty());
  }
  EXPECT_EQ(page.PropertiesOf("Debug Info").size(), 39u);
  EXPECT_EQ(page.PropertiesOf("Debug Info")[24], "y_axis_x[0]");
}

}  // namespace
