// OK and Apply of the "Format" dialog on page models built by the real page builders from the
// diagram or data list, with a host that records what the run calls: the diagram page into the
// scheme, the layout and every plot's colour map, the data-list columns, the channel pages
// (trace, classification, formula channel, cell format), the axis pages by each axis's own
// number, the closing calls, and a renderer under the plot mutex that never sees a half-done run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "diagram/diagram_style.h"
#include "diagram/plot_list.h"
#include "dialogs/format/format_apply.h"
#include "dialogs/format/format_diagram_page.h"
#include "dialogs/format/format_setup.h"
#include "plot/cursor_keys.h"
#include "plot/plot_layout.h"
#include "realtime/custom_function.h"
#include "tests/plot/layout_fixtures.h"

namespace {

using namespace kordal::dialogs;
using kordal::plot::testing::Diagram;

class RecordingHost : public FormatRunHost {
 public:
  void CommitEditor(uint32_t page) override { calls.push_back("commit " + std::to_string(page)); }
  void SuspendUpdates(bool on) override { calls.push_back(on ? "resume" : "suspend"); }
  void ResetViewState() override { calls.push_back("reset view"); }
  void UpdateDataLengths() override { calls.push_back("data lengths"); }
  void SetProjectModified() override { calls.push_back("modified"); }
  void BuildChannel(PlotAxis&, PlotData&) override {
    calls.push_back("build");
    ++builds;
  }
  void SetHostLabel(const std::string& name) override { calls.push_back("label " + name); }
  void SetTitle(bool diagram_mode, const std::string& name) override {
    title = (diagram_mode ? "Diagram Settings [" : "Datalist Settings [") + name + "]";
    calls.push_back("title");
  }
  void UpdateDataListFunctions() override { calls.push_back("list functions"); }

  std::vector<std::string> calls;
  std::string title;
  int builds = 0;
};

// The dialog's records and its pages, built as the dialog builds them.
struct Formatting {
  explicit Formatting(bool diagram) : diagram_mode(diagram) {}

  void Build() {
    pages.assign(kFirstChannelPage + CountPlots(d.head), FormatPage());
    if (diagram_mode) {
      DiagramPageSource source;
      source.scheme = &scheme;
      source.layout = &layout;
      source.first = d.head;
      BuildDiagramPage(&pages[0], source);
      for (int axis = 0; axis < 2; ++axis) BuildAxisPage(&pages[axis + 1], AxisPagePlot(d.head, axis));
    }
    ChannelPageContext context;
    context.diagram_mode = diagram_mode;
    context.display_mode = layout.plot_type;
    uint32_t index = kFirstChannelPage;
    for (const PlotData* plot = d.head; plot; plot = plot->next) BuildChannelPage(&pages[index++], plot, context);
  }
  FormatProperty* Row(uint32_t page, const char* name) { return const_cast<FormatProperty*>(pages[page].Find(name)); }
  void Set(uint32_t page, const char* name, double value) {
    FormatProperty* row = Row(page, name);
    ASSERT_TRUE(row) << name;
    row->number = value;
  }
  void SetText(uint32_t page, const char* name, const std::string& text) {
    FormatProperty* row = Row(page, name);
    ASSERT_TRUE(row) << name;
    row->text = text;
  }
  // A row the builder did not offer, added to show that the run does not read it.
  void Inject(uint32_t page, const char* name, FormatKind kind, double value) {
    pages[page].Add(name, name, kind, value);
  }
  void Run() {
    ModelPages model(pages);
    FormatRun run;
    run.pages = &model;
    run.plots = d.head;
    run.diagram_mode = diagram_mode;
    run.diagram = DiagramTargets{&scheme, &layout, &keys, d.head};
    run.mutex = &mutex;
    run.ticked_columns = ticked;
    run.diagram_name = "Diagram 1";
    RunFormatApply(run, host, flags);
  }

  bool diagram_mode;
  Diagram d;
  PlotColourScheme scheme;
  kordal::plot::PlotLayout layout;
  kordal::plot::CursorKeyState keys;
  std::recursive_mutex mutex;
  std::vector<uint8_t> ticked;
  std::vector<FormatPage> pages;
  RecordingHost host;
  AxisApplyResult flags;
};

PlotAxis* CrankAngleX() {
  PlotAxis* x = Diagram::SourceAxis(ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_CRANKANGLE);
  x->min = -180;
  x->max = 180;
  return x;
}

PlotAxis* CycleAxis(uint32_t source = PLOT_ANALYSIS) { return Diagram::SourceAxis(ABSCISSA_CYCLE, source); }

TEST(FormatApply, ColourMapLimitsOnEveryPlotAndNoKeyWithoutAMap) {
  struct Case {
    double type, minimum, maximum;
    bool key;
    float want_min, want_range;
    uint8_t want_key;
  };
  const Case cases[] = {{3, 2, 10, true, 2, 8, 1}, {3, -1, 4, false, -1, 5, 0}, {0, 0, 1, true, 0, 1, 0}};
  for (const Case& c : cases) {
    Formatting f(true);
    for (int n = 0; n < 2; ++n) {
      PlotData* plot = f.d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1), CrankAngleX());
      plot->show_colour_key = 1;
    }
    f.Build();
    f.Set(0, "Colour Map Type", c.type);
    f.Set(0, "Colour Map Min", c.minimum);
    f.Set(0, "Colour Map Max", c.maximum);
    f.Set(0, "Show Colour Map Key", c.key ? 1 : 0);
    f.Run();
    for (const PlotData* plot = f.d.head; plot; plot = plot->next) {
      EXPECT_EQ(plot->colour_map, static_cast<int32_t>(c.type));
      EXPECT_FLOAT_EQ(plot->colour_map_min, c.want_min);
      EXPECT_FLOAT_EQ(plot->colour_map_range, c.want_range);
      EXPECT_EQ(plot->show_colour_key, c.want_key);
    }
  }
}

// A range typed upside down is found before anything is written, the colour map's first and
// then the axes' of the axis pages, each named by both its rows and their values: the colour
// map's was once stored swapped, an axis's drawn upside down. A range neither of whose rows
// the user edited is kept as it was given (a project may hold it so): it blocks no other change.
TEST(FormatApply, ARangeWhoseMinimumLiesAboveItsMaximumIsFoundNamingBothRows) {
  enum Edited { kNeither, kMinimum, kMaximum };
  struct Case {
    uint32_t page;
    const char* minimum_row;
    const char* maximum_row;
    double minimum, maximum;
    Edited edited;
    const char* refusal;  // null: none found
  };
  const Case cases[] = {
      {0, "Colour Map Min", "Colour Map Max", 99, 12.5, kMinimum,
       "Minimum Value: \"99\" is above Maximum Value: \"12.5\"."},
      {0, "Colour Map Min", "Colour Map Max", 99, 12.5, kMaximum,
       "Minimum Value: \"99\" is above Maximum Value: \"12.5\"."},
      {0, "Colour Map Min", "Colour Map Max", 99, 12.5, kNeither, nullptr},
      {0, "Colour Map Min", "Colour Map Max", 12.5, 12.5, kMinimum, nullptr},
      {1, "Y_Minimum", "Y_Maximum", 5, -5, kMaximum, "Y Axis Minimum: \"5\" is above Y Axis Maximum: \"-5\"."},
      {1, "Y_Minimum", "Y_Maximum", 5, -5, kNeither, nullptr},
      {2, "X_Minimum", "X_Maximum", 360, -360, kMinimum, "X Axis Minimum: \"360\" is above X Axis Maximum: \"-360\"."},
      {1, "X_Minimum", "X_Maximum", -360, 360, kMinimum, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.minimum_row) + " edited " + std::to_string(c.edited));
    Formatting f(true);
    f.d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1), CrankAngleX());
    f.Build();
    f.Set(c.page, c.minimum_row, c.minimum);
    f.Set(c.page, c.maximum_row, c.maximum);
    f.Row(c.page, c.minimum_row)->edited = c.edited == kMinimum;
    f.Row(c.page, c.maximum_row)->edited = c.edited == kMaximum;
    ModelPages model(f.pages);
    const std::optional<InvertedRange> found = FindInvertedRange(model, nullptr);
    if (c.refusal == nullptr) {
      EXPECT_FALSE(found) << found->refusal;
      continue;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->page, c.page);
    EXPECT_EQ(found->row, c.minimum_row);
    EXPECT_EQ(found->refusal, c.refusal);
  }
}

TEST(FormatApply, DiagramPageWritesSchemeLayoutAndLegendFlags) {
  Formatting f(true);
  f.d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1), CrankAngleX());
  f.Build();
  f.Row(0, "Plot Background Colour")->colour = Colour{10, 20, 30};
  f.Set(0, "Grid Style", 102);
  f.Row(0, "Font")->text = "Courier";
  f.Set(0, "Font", 14);
  f.Set(0, "Show Legend", 0);
  f.Set(0, "Show Legend Lines", 1);
  f.Set(0, "Show Legend Deltas", 1);
  f.Set(0, "Show Title", 1);
  f.Set(0, "Border Size", 7);
  f.Set(0, "Waterfall Type", 1);
  f.Set(0, "Waterfall Cycles", 12);
  f.Run();
  EXPECT_EQ(f.scheme.plot_background, (Colour{10, 20, 30}));
  EXPECT_EQ(f.scheme.grid_style, 102);
  EXPECT_EQ(f.scheme.font_face, "Courier");
  EXPECT_EQ(f.scheme.font_size, 14);
  EXPECT_EQ(f.layout.legend_style, 6u);
  EXPECT_TRUE(f.layout.show_title);
  EXPECT_EQ(f.layout.border_size, 7);
  EXPECT_EQ(f.layout.plot_type, 1);
  EXPECT_EQ(f.layout.waterfall_cycles, 12);
}

TEST(FormatApply, HighlighterOnlyForAFirstPlotOfOneKindOverItself) {
  struct Case {
    uint32_t kind;
    double highlight;
    int32_t want;
  };
  // 7 before: a crank-angle first plot leaves it, even with the row present.
  const Case cases[] = {
      {ABSCISSA_CYCLE, 1, 3}, {ABSCISSA_CYCLE, 0, 1}, {ABSCISSA_EVENT, 1, 3}, {ABSCISSA_CRANKANGLE, 1, 7}};
  for (const Case& c : cases) {
    Formatting f(true);
    f.scheme.highlight_flags = 7;
    f.d.Add(Diagram::SourceAxis(c.kind, PLOT_ANALYSIS), Diagram::SourceAxis(c.kind, PLOT_ANALYSIS));
    f.Build();
    if (!f.Row(0, "Highlight Current Cycle")) f.Inject(0, "Highlight Current Cycle", FormatKind::kBool, 0);
    f.Set(0, "Highlight Current Cycle", c.highlight);
    f.Run();
    EXPECT_EQ(f.scheme.highlight_flags, c.want) << c.kind;
  }
}

TEST(FormatApply, AFirstPlotWithoutAYAxisTakesNoConditionalRows) {
  Formatting f(true);
  PlotData* plot = f.d.Add(nullptr, Diagram::SourceAxis(ABSCISSA_CYCLE, PLOT_ABSCISSA));
  f.keys.cursor_controls_cycle = 2;
  f.Build();
  f.Inject(0, "Cursor Controls Cycle", FormatKind::kEnum, 3);
  f.Inject(0, "Waterfall Type", FormatKind::kEnum, 1);
  f.Run();
  EXPECT_EQ(f.keys.cursor_controls_cycle, 2);
  EXPECT_EQ(f.layout.plot_type, 0);
  EXPECT_EQ(plot->x_axis->min, -10);
}

TEST(FormatApply, LogarithmicChangedFlagsStaySetOnceSet) {
  Formatting f(true);
  PlotData* plot = f.d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1), CrankAngleX());
  f.Build();
  f.Set(1, "Y_Logarithmic", 1);
  f.Run();  // Apply
  EXPECT_EQ(plot->y_axis->logarithmic, 1);
  f.Set(1, "Y_Logarithmic", 0);
  f.Run();  // OK
  EXPECT_EQ(plot->y_axis->logarithmic, 0);
  EXPECT_TRUE(f.flags.y_log_changed);
  EXPECT_FALSE(f.flags.x_log_changed);
  EXPECT_FALSE(f.flags.z_log_changed);
}

TEST(FormatApply, AlignTdcReadRebuildsEveryCalculatedCrankAngleAxisEvenUnchanged) {
  Formatting f(true);
  f.d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1), CrankAngleX());
  f.d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1), CrankAngleX());
  f.d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1),
          Diagram::SourceAxis(ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_VOLUME));
  f.Build();
  ASSERT_TRUE(f.Row(1, "X_AlignTDC"));
  f.Run();
  EXPECT_EQ(f.host.builds, 2);
  // Without the row nothing is rebuilt.
  Formatting cycle(true);
  cycle.d.Add(CycleAxis(), CycleAxis());
  cycle.Build();
  cycle.Run();
  EXPECT_EQ(cycle.host.builds, 0);
}

TEST(FormatApply, AChannelMovedRightTakesTheRightPageInTheSameRun) {
  Formatting f(true);
  PlotData* moved = f.d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1), CrankAngleX());
  PlotData* right = f.d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 50, 5, 1), CrankAngleX());
  right->y_axis->axis_index = 1;
  f.Build();
  f.Set(3, "Y_Axis", 1);
  f.Set(2, "Y_Minimum", -5);
  f.Set(2, "Y_Maximum", 45);
  f.Set(2, "Y_Steps", 9);
  f.SetText(2, "Y_Label", "right side");
  f.Set(2, "Y_Autoscale", 3);
  f.Run();
  for (const PlotData* plot : {moved, right}) {
    EXPECT_EQ(plot->y_axis->axis_index, 1);
    EXPECT_FLOAT_EQ(plot->y_axis->min, -5);
    EXPECT_FLOAT_EQ(plot->y_axis->max, 45);
    EXPECT_EQ(plot->y_axis->steps, 9u);
    EXPECT_EQ(plot->y_axis->title, "right side");
    EXPECT_EQ(plot->y_axis->autoscale, 3);
  }
}

TEST(FormatApply, AnAxisNumberAboveOneTakesNoPage) {
  Formatting f(true);
  PlotData* plot = f.d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1), CrankAngleX());
  plot->y_axis->axis_index = 2;
  f.Build();
  f.Set(1, "Y_Minimum", -50);
  f.Run();
  EXPECT_FLOAT_EQ(plot->y_axis->min, 0);
}

TEST(FormatApply, DataListColumnsFromTheTickedRowsInOrder) {
  Formatting f(false);
  f.d.Add(CycleAxis(), nullptr);
  f.d.Add(CycleAxis(), nullptr);
  f.ticked = {kColumnChannel, kColumnValue, kColumnUnits};
  f.Build();
  f.Run();
  for (const PlotData* plot = f.d.head; plot; plot = plot->next) {
    std::vector<std::pair<int, int>> columns;
    for (const DataListColumn* c = plot->columns; c; c = c->next) columns.emplace_back(c->code, c->width);
    EXPECT_EQ(columns, (std::vector<std::pair<int, int>>{{1, 150}, {2, 75}, {5, 75}}));
  }
  EXPECT_EQ(f.host.title, "Datalist Settings [Diagram 1]");
  EXPECT_EQ(f.host.calls,
            (std::vector<std::string>{"commit 3", "commit 4", "label Diagram 1", "title", "list functions"}));
}

TEST(FormatApply, DiagramRunCallsInOrder) {
  Formatting f(true);
  f.d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1), CrankAngleX());
  f.Build();
  f.Run();
  EXPECT_EQ(f.host.title, "Diagram Settings [Diagram 1]");
  EXPECT_EQ(f.host.calls, (std::vector<std::string>{"suspend", "commit 0", "commit 3", "label Diagram 1", "title",
                                                    "reset view", "data lengths", "resume", "build", "modified"}));
}

TEST(FormatApply, WithoutPagesNothingChangesButTheLockIsTakenAndReleased) {
  Formatting f(true);
  f.d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1), CrankAngleX());
  FormatRun run;
  run.plots = f.d.head;
  run.diagram_mode = true;
  run.mutex = &f.mutex;
  RunFormatApply(run, f.host, f.flags);
  EXPECT_TRUE(f.host.calls.empty());
  EXPECT_TRUE(f.mutex.try_lock());
  f.mutex.unlock();
}

TEST(FormatApplyChannel, ACyclePairKeepsItsLineAndMarkerRateAndTakesTheMarker) {
  Formatting f(true);
  PlotData* plot = f.d.Add(CycleAxis(), CycleAxis());
  TraceStyle& style = plot->trace_style;
  style = TraceStyle{3, 101, Colour{1, 2, 3}, 2, kMarkerHollow, Colour{4, 5, 6}, 4, 5, 1};
  const TraceStyle before = style;
  f.Build();
  ASSERT_FALSE(f.Row(3, "Line Width"));
  for (const char* row : {"Line Width", "Line Style", "Stepped", "Marker Every"}) f.Inject(3, row, FormatKind::kInt, 0);
  f.pages[3].AddColour("Line Colour", "Line Colour", Colour{9, 9, 9});
  f.Set(3, "Marker Type", kMarkerFilled);
  f.Set(3, "Marker Style", 7);
  f.Row(3, "Marker Colour")->colour = Colour{70, 80, 90};
  f.Set(3, "Marker Size", 11);
  f.Run();
  EXPECT_EQ(style.line_width, before.line_width);
  EXPECT_EQ(style.line_style, before.line_style);
  EXPECT_EQ(style.stepped, before.stepped);
  EXPECT_EQ(style.line_colour, before.line_colour);
  EXPECT_EQ(style.marker_rate, before.marker_rate);
  EXPECT_EQ(style.marker_type, kMarkerFilled);
  EXPECT_EQ(style.marker_style, 7);
  EXPECT_EQ(style.marker_colour, (Colour{70, 80, 90}));
  EXPECT_EQ(style.marker_size, 11);
}

TEST(FormatApplyChannel, ClassificationFiltersAndWarnings) {
  struct Case {
    uint32_t kind;
    std::vector<std::pair<const char*, double>> rows;
    uint8_t only, exclude, warn;
  };
  // Filters: 0 only, 1 exclude, 2 all; a crank-angle plot keeps its filters (4 and 2 before).
  const Case cases[] = {
      {ABSCISSA_CYCLE, {{"Plot Knock", 0}, {"Plot Misfire", 1}}, 4, 1, 0},
      {ABSCISSA_CYCLE, {{"Plot Knock", 2}, {"Plot Misfire", 2}, {"Plot Mega Knock", 2}}, 0, 0, 0},
      {ABSCISSA_CYCLE, {{"Warn Slow Burn", 1}, {"Warn Deactivated", 1}}, 0, 0, 18},
      {ABSCISSA_CRANKANGLE, {{"Warn Knock", 1}}, 4, 2, 4},
  };
  for (const Case& c : cases) {
    Formatting f(true);
    PlotData* plot = c.kind == ABSCISSA_CYCLE ? f.d.Add(CycleAxis(), CycleAxis(PLOT_ABSCISSA))
                                              : f.d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 1, 5, 1), CrankAngleX());
    plot->only_classes = 4;
    plot->exclude_classes = 2;
    plot->warn_classes = 31;
    f.Build();
    for (const ClassificationRow& row : ClassificationRows()) {
      if (!f.Row(3, row.filter)) f.Inject(3, row.filter, FormatKind::kEnum, 0);
      f.Set(3, row.filter, 2);
      f.Set(3, row.warning, 0);
    }
    for (const auto& [name, value] : c.rows) f.Set(3, name, value);
    f.Run();
    EXPECT_EQ(plot->only_classes, c.only) << c.kind;
    EXPECT_EQ(plot->exclude_classes, c.exclude) << c.kind;
    EXPECT_EQ(plot->warn_classes, c.warn) << c.kind;
  }
}

// A crank-angle plot whose y axis carries a user formula.
PlotData* FormulaPlot(Formatting& f, const std::string& units) {
  PlotData* plot = f.d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1), CrankAngleX());
  plot->y_axis->name = "P_CALC";
  plot->y_axis->title = units.empty() ? "P_CALC" : "P_CALC [" + units + "]";
  plot->y_axis->calculation = std::make_unique<CustomFunction>(plot, plot->y_axis, "y*2", "P_CALC", units, "Doubled");
  return plot;
}

const CustomFunctionSettings& SettingsOf(const PlotData* plot) { return UserFormula(plot)->Settings(); }

TEST(FormatApplyChannel, FormulaTypedWithBackslashNIsStoredWithALineBreak) {
  Formatting f(true);
  PlotData* plot = FormulaPlot(f, "");
  f.Build();
  f.SetText(3, "Custom Formula", "a=y\\nb=a*2");
  f.Run();
  EXPECT_EQ(SettingsOf(plot).formula, "a=y\nb=a*2");
  EXPECT_EQ(SettingsOf(plot).description, "Custom Calculation: a=y\nb=a*2");
}

// A calculated channel's name emptied (or blanks only) is found before anything is written:
// its axis and legend would show none.
TEST(FormatApplyChannel, AnEmptiedCalculatedChannelNameIsFound) {
  Formatting f(true);
  FormulaPlot(f, "");
  f.Build();
  ModelPages model(f.pages);
  EXPECT_FALSE(PageWithEmptyName(model)) << "as built, with its name";
  for (const char* empty : {"", "  "}) {
    f.SetText(3, "Custom Channel Name", empty);
    EXPECT_EQ(PageWithEmptyName(model), std::optional<uint32_t>(3)) << '"' << empty << '"';
  }
}

// The channel step alone: in a whole run the axis page's "Y_Label", applied after it, has the
// last word on the label.
TEST(FormatApplyChannel, UnitsRebuildTheAxisLabelBothWays) {
  Formatting f(true);
  PlotData* plot = FormulaPlot(f, "");
  f.Build();
  ModelPages model(f.pages);
  ChannelPageContext context;
  context.diagram_mode = true;
  f.SetText(3, "Custom Units", "bar");
  ApplyChannelPage(model, 3, *plot, context);
  EXPECT_EQ(plot->y_axis->title, "P_CALC [bar]");
  EXPECT_EQ(SettingsOf(plot).units, "bar");
  f.SetText(3, "Custom Units", "");
  ApplyChannelPage(model, 3, *plot, context);
  EXPECT_EQ(plot->y_axis->title, "P_CALC");
  EXPECT_EQ(SettingsOf(plot).units, "");
  // The whole run: the axis page's label is written last.
  f.SetText(3, "Custom Units", "kPa");
  f.SetText(1, "Y_Label", "typed");
  f.Run();
  EXPECT_EQ(plot->y_axis->title, "typed");
  EXPECT_EQ(SettingsOf(plot).units, "kPa");
}

TEST(FormatApplyChannel, DescriptionThenFormulaLeavesTheAxisWithTheTypedText) {
  Formatting f(true);
  PlotData* plot = FormulaPlot(f, "bar");
  f.Build();
  f.SetText(3, "Custom Description", "Twice the pressure");
  f.Run();
  EXPECT_EQ(SettingsOf(plot).description, "Twice the pressure");
  EXPECT_EQ(plot->y_axis->description, "Twice the pressure");
  f.SetText(3, "Custom Formula", "y*3");
  f.Run();
  EXPECT_EQ(SettingsOf(plot).description, "Custom Calculation: y*3");
  EXPECT_EQ(plot->y_axis->description, "Twice the pressure");
  EXPECT_EQ(plot->y_axis->title, "P_CALC [bar]");
}

TEST(FormatApplyChannel, CellFormatStoresTheNormalFontSizeOnly) {
  Formatting f(false);
  PlotData* item = f.d.Add(CycleAxis(PLOT_ANALYSIS), nullptr);
  f.Build();
  f.Set(3, "Font", 9);
  f.Set(3, "High Font", 14);
  f.Row(3, "High Font")->font_weight = 700;
  f.Set(3, "Set High", 80);
  f.Set(3, "High Enabled", 1);
  f.Set(3, "Decimal Places", 3);
  f.Set(3, "Show Channel Name", 1);
  f.Run();
  EXPECT_EQ(item->readout.point_size, 9);
  EXPECT_EQ(item->readout.high.look.font_weight, 700);
  EXPECT_FLOAT_EQ(item->readout.high.set_level, 80);
  EXPECT_EQ(item->readout.high.enabled, 1);
  EXPECT_EQ(item->y_axis->magnitude, 3);
  EXPECT_EQ(item->y_axis->show_channel_name, 1);
}

TEST(FormatApplyChannel, ARawRowIgnoresShowChannelName) {
  Formatting f(false);
  PlotData* item = f.d.Add(CycleAxis(PLOT_DATA), nullptr);
  f.Build();
  ASSERT_FALSE(f.Row(3, "Show Channel Name"));
  f.Inject(3, "Show Channel Name", FormatKind::kBool, 1);
  f.Run();
  EXPECT_EQ(item->y_axis->show_channel_name, 0);
}

// The renderer's view of a run: under the plot mutex every plot's colour map and the scheme's
// grid style always belong to the same run.
TEST(FormatApplyConcurrency, ARendererUnderThePlotMutexNeverSeesAHalfAppliedDiagram) {
  Formatting f(true);
  for (int n = 0; n < 4; ++n) f.d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1), CrankAngleX());
  f.Build();
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread renderer([&] {
    while (!stop.load()) {
      std::lock_guard lock(f.mutex);
      for (const PlotData* plot = f.d.head; plot; plot = plot->next)
        if (plot->colour_map != f.scheme.grid_style - 100) ++torn;
    }
  });
  for (int run = 0; run < 100; ++run) {
    const int map = 1 + run % 2;
    f.Set(0, "Colour Map Type", map);
    f.Set(0, "Grid Style", 100 + map);
    f.Run();
  }
  stop = true;
  renderer.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace

namespace {

// A diagram whose SuspendUpdates locks the plot mutex for its swap, as the widget's does, and
// then asks from another thread whether the run still holds it.
class LockingHost : public RecordingHost {
 public:
  explicit LockingHost(std::recursive_mutex& mutex) : mutex_(mutex) {}
  void SuspendUpdates(bool on) override {
    { std::lock_guard lock(mutex_); }
    std::thread other([this] {
      if (mutex_.try_lock()) {
        mutex_.unlock();
        ++released;
      }
    });
    other.join();
    RecordingHost::SuspendUpdates(on);
  }
  int released = 0;

 private:
  std::recursive_mutex& mutex_;
};

TEST(FormatApplyConcurrency, SuspendUpdatesInsideTheRunNeitherBlocksNorReleasesTheLock) {
  Formatting f(true);
  f.d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1), CrankAngleX());
  f.Build();
  ModelPages model(f.pages);
  FormatRun run;
  run.pages = &model;
  run.plots = f.d.head;
  run.diagram_mode = true;
  run.diagram = DiagramTargets{&f.scheme, &f.layout, &f.keys, f.d.head};
  run.mutex = &f.mutex;
  LockingHost host(f.mutex);
  RunFormatApply(run, host, f.flags);
  EXPECT_EQ(host.released, 0);
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "suspend"), 1);
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "resume"), 1);
}

}  // namespace
