// The "Format" dialog's diagram page without a display: its categories under the conditions
// of the first plot (cursor link, highlighter, waterfall), the rows of each category with the
// values of the diagram's own scheme and layout, the colour map's limits, the highlighter's
// mode, the font and a data list's empty page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "diagram/diagram_style.h"
#include "diagram/plot_list.h"
#include "dialogs/format/format_diagram_page.h"
#include "plot/plot_layout.h"
#include "tests/plot/layout_fixtures.h"

namespace {

using namespace kordal::dialogs;
using kordal::plot::PlotLayout;
using kordal::plot::testing::Diagram;
using Names = std::vector<std::string>;

PlotAxis* Axis(uint32_t abscissa, uint32_t source_type = PLOT_DATA) {
  PlotAxis* axis = Diagram::Axis(abscissa, -10, 10, 4, 1);
  axis->data_source_type = source_type;
  return axis;
}

const Names kDiagramStyleRows{"Plot Background Colour",
                              "Window Background Colour",
                              "Axis Colour",
                              "Grid Colour",
                              "MATLAB Style",
                              "Show Title",
                              "Title Font Size",
                              "Border Size",
                              "Grid Style",
                              "Font",
                              "Font Colour"};
const Names kLegendRows{"Legend Label", "Legend Colour",     "Legend Background Colour", "Cursor Colour",
                        "Show Legend",  "Show Legend Lines", "Show Legend Deltas"};

FormatPage Page(const PlotColourScheme* scheme, const PlotData* first, const PlotLayout* layout = nullptr,
                int cursor_controls_cycle = 0) {
  FormatPage page;
  BuildDiagramPage(&page, DiagramPageSource{scheme, layout, cursor_controls_cycle, first});
  return page;
}

TEST(FormatDiagramPage, TheCategoriesFollowTheFirstPlotsAxes) {
  struct Case {
    const char* what;
    int y;  // abscissa kind; -1 no axis
    int x;
    uint32_t x_source;
    Names categories;
    bool cursor_link;
  };
  const Case cases[] = {
      {"calculated cycle x, cycle y",
       ABSCISSA_CYCLE,
       ABSCISSA_CYCLE,
       PLOT_ABSCISSA,
       {"Diagram Style", "Legend", "Highlighter", "Colour Map"},
       true},
      {"crank angle on crank angle",
       ABSCISSA_CRANKANGLE,
       ABSCISSA_CRANKANGLE,
       PLOT_ABSCISSA,
       {"Diagram Style", "Legend", "Colour Map", "Waterfall"},
       false},
      {"cycle x, event y", ABSCISSA_EVENT, ABSCISSA_CYCLE, PLOT_DATA, {"Diagram Style", "Legend", "Colour Map"}, false},
      {"event on event",
       ABSCISSA_EVENT,
       ABSCISSA_EVENT,
       PLOT_DATA,
       {"Diagram Style", "Legend", "Highlighter", "Colour Map"},
       false},
      {"analysis cycle x, cycle y",
       ABSCISSA_CYCLE,
       ABSCISSA_CYCLE,
       PLOT_ANALYSIS,
       {"Diagram Style", "Legend", "Highlighter", "Colour Map"},
       false},
      {"calculated cycle x, no y", -1, ABSCISSA_CYCLE, PLOT_ABSCISSA, {"Diagram Style", "Legend", "Colour Map"}, true},
      {"no x", ABSCISSA_CRANKANGLE, -1, PLOT_DATA, {"Diagram Style", "Legend", "Colour Map"}, false},
  };
  const PlotColourScheme scheme;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Diagram d;
    PlotAxis* x = c.x < 0 ? nullptr : Axis(static_cast<uint32_t>(c.x), c.x_source);
    PlotData* first = d.Add(c.y < 0 ? nullptr : Axis(static_cast<uint32_t>(c.y)), x);
    const FormatPage page = Page(&scheme, first);
    Names categories = c.categories;
    categories.push_back("Debug Info");
    EXPECT_EQ(page.Categories(), categories);
    Names legend = kLegendRows;
    if (c.cursor_link) legend.push_back("Cursor Controls Cycle");
    EXPECT_EQ(page.PropertiesOf("Legend"), legend);
    EXPECT_EQ(page.PropertiesOf("Diagram Style"), kDiagramStyleRows);
  }
}

TEST(FormatDiagramPage, WithoutPlotsOnlyStyleAndLegendAndADataListGetsAnEmptyPage) {
  const PlotColourScheme scheme;
  const FormatPage empty = Page(&scheme, nullptr);
  EXPECT_EQ(empty.Categories(), (Names{"Diagram Style", "Legend", "Debug Info"}));
  EXPECT_EQ(empty.PropertiesOf("Diagram Style").size(), 11u);
  EXPECT_EQ(empty.PropertiesOf("Legend").size(), 7u);
  Diagram d;
  const FormatPage list = Page(nullptr, d.Add(Axis(ABSCISSA_CYCLE), Axis(ABSCISSA_CYCLE, PLOT_ABSCISSA)));
  EXPECT_TRUE(list.properties.empty());
  EXPECT_TRUE(list.emptied);
  EXPECT_TRUE(list.yes_no_texts);
  BuildDiagramPage(nullptr, DiagramPageSource{&scheme, nullptr, 0, nullptr});
}

TEST(FormatDiagramPage, TheRowsShowTheDiagramsOwnSchemeAndLayout) {
  PlotColourScheme scheme;
  scheme.plot_background = Colour{1, 2, 3};
  scheme.window_background = Colour{4, 5, 6};
  scheme.axis = Colour{7, 8, 9};
  scheme.grid = Colour{10, 11, 12};
  scheme.font_colour = Colour{13, 14, 15};
  scheme.legend = Colour{16, 17, 18};
  scheme.legend_background = Colour{19, 20, 21};
  scheme.cursor = Colour{22, 23, 24};
  scheme.highlighter = Colour{25, 26, 27};
  scheme.grid_style = 101;
  scheme.highlighter_size = 12;
  scheme.highlighter_width = 3;
  scheme.highlighter_style = 8;
  scheme.font_face = "DejaVu Sans Mono";
  scheme.font_size = 13;
  scheme.font_style = 93;
  scheme.font_weight = 700;
  ASSERT_NE(scheme.plot_background, PlotColourScheme().plot_background);
  PlotLayout layout;
  layout.matlab_style = 1;
  layout.show_title = true;
  layout.title_font_size = 0;
  layout.border_size = 40;
  layout.legend_label = 5;
  layout.legend_style = 0x5;
  layout.plot_type = kordal::plot::kPlotWaterfallWireframe;
  layout.waterfall_cycles = 30;
  layout.waterfall_step = 7;
  Diagram d;
  PlotData* first = d.Add(Axis(ABSCISSA_CYCLE), Axis(ABSCISSA_CYCLE, PLOT_ABSCISSA));
  const FormatPage page = Page(&scheme, first, &layout, 2);
  const struct {
    const char* name;
    Colour colour;
  } colours[] = {
      {"Plot Background Colour", scheme.plot_background},
      {"Window Background Colour", scheme.window_background},
      {"Axis Colour", scheme.axis},
      {"Grid Colour", scheme.grid},
      {"Font Colour", scheme.font_colour},
      {"Legend Colour", scheme.legend},
      {"Legend Background Colour", scheme.legend_background},
      {"Cursor Colour", scheme.cursor},
      {"Colour", scheme.highlighter},
  };
  for (const auto& row : colours) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(page.Find(row.name), nullptr);
    EXPECT_EQ(page.Find(row.name)->kind, FormatKind::kColour);
    EXPECT_EQ(page.Find(row.name)->colour, row.colour);
  }
  const struct {
    const char* name;
    double number;
  } numbers[] = {
      {"MATLAB Style", 1},
      {"Show Title", 1},
      {"Title Font Size", 0},
      {"Border Size", 40},
      {"Grid Style", 101},
      {"Legend Label", 5},
      {"Show Legend", 1},
      {"Show Legend Lines", 0},
      {"Show Legend Deltas", 1},
      {"Cursor Controls Cycle", 2},
      {"Size", 12},
      {"Line Width", 3},
      {"Style", 8},
  };
  for (const auto& row : numbers) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(page.Find(row.name), nullptr);
    EXPECT_EQ(page.Find(row.name)->number, row.number);
  }
  const FormatProperty* font = page.Find("Font");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->kind, FormatKind::kFont);
  EXPECT_EQ(font->text, "DejaVu Sans Mono");
  EXPECT_EQ(font->number, 13);
  EXPECT_EQ(font->font_family, 75);
  EXPECT_EQ(font->font_style, 93);
  EXPECT_EQ(font->font_weight, 700);
}

TEST(FormatDiagramPage, IntegersCarryTheirLimitsInTheSpinEditor) {
  const PlotColourScheme scheme;
  PlotLayout layout;
  Diagram d;
  PlotData* cycles = d.Add(Axis(ABSCISSA_CYCLE), Axis(ABSCISSA_CYCLE, PLOT_ABSCISSA));
  PlotData* angles = d.Add(Axis(ABSCISSA_CRANKANGLE), Axis(ABSCISSA_CRANKANGLE, PLOT_ABSCISSA));
  const struct {
    const char* name;
    const PlotData* first;
    long minimum;
  } rows[] = {
      {"Title Font Size", cycles, 0}, {"Border Size", cycles, 0},      {"Size", cycles, 1},
      {"Line Width", cycles, 1},      {"Waterfall Cycles", angles, 1}, {"Waterfall Spacing", angles, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const FormatPage page = Page(&scheme, row.first, &layout);
    const FormatProperty* property = page.Find(row.name);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->kind, FormatKind::kInt);
    EXPECT_TRUE(property->spin_editor);
    ASSERT_TRUE(property->limits);
    EXPECT_EQ(property->limits->step, 1);
    EXPECT_EQ(property->limits->minimum, row.minimum);
    EXPECT_EQ(property->limits->maximum, 100);
  }
  // A new diagram's waterfall: 15 cycles 5 apart.
  const FormatPage page = Page(&scheme, angles, nullptr);
  EXPECT_EQ(page.Find("Waterfall Cycles")->number, 15);
  EXPECT_EQ(page.Find("Waterfall Spacing")->number, 5);
}

TEST(FormatDiagramPage, TheColourMapShowsMinimumAndMinimumPlusSpan) {
  struct Case {
    float minimum, span;
    double shown_maximum;
  };
  // The maximum is added in single precision: 0.1f + 0.2f is not the double 0.3.
  const Case cases[] = {{-5, 10, 5}, {2, 0, 2}, {0.1f, 0.2f, static_cast<double>(0.1f + 0.2f)}};
  const PlotColourScheme scheme;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minimum);
    Diagram d;
    PlotData* first = d.Add(Axis(ABSCISSA_CRANKANGLE), Axis(ABSCISSA_CRANKANGLE));
    first->colour_map = 9;
    first->colour_map_min = c.minimum;
    first->colour_map_range = c.span;
    first->show_colour_key = 1;
    const FormatPage page = Page(&scheme, first);
    EXPECT_EQ(page.PropertiesOf("Colour Map"),
              (Names{"Colour Map Type", "Colour Map Min", "Colour Map Max", "Show Colour Map Key"}));
    EXPECT_EQ(page.Find("Colour Map Min")->number, static_cast<double>(c.minimum));
    EXPECT_EQ(page.Find("Colour Map Max")->number, c.shown_maximum);
    EXPECT_EQ(page.Find("Colour Map Type")->number, 9);
    EXPECT_EQ(page.Find("Show Colour Map Key")->number, 1);
  }
}

TEST(FormatDiagramPage, TheHighlighterModeAndTheWaterfallTypeShowAsStored) {
  Diagram d;
  PlotData* cycles = d.Add(Axis(ABSCISSA_CYCLE), Axis(ABSCISSA_CYCLE, PLOT_ABSCISSA));
  const struct {
    int32_t mode;
    double ticked;
  } modes[] = {{1, 0}, {2, 1}, {3, 1}, {0, 0}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    PlotColourScheme scheme;
    scheme.highlight_flags = m.mode;
    EXPECT_EQ(Page(&scheme, cycles).Find("Highlight Current Cycle")->number, m.ticked);
  }
  Diagram angles;
  PlotData* first = angles.Add(Axis(ABSCISSA_CRANKANGLE), Axis(ABSCISSA_CRANKANGLE));
  const struct {
    int display_mode;
    const char* shown;  // null: no entry
  } types[] = {{0, "None"}, {1, "Solid"}, {2, nullptr}, {3, "Wireframe"}};
  const PlotColourScheme scheme;
  for (const auto& t : types) {
    SCOPED_TRACE(t.display_mode);
    PlotLayout layout;
    layout.plot_type = t.display_mode;
    const FormatPage page = Page(&scheme, first, &layout);
    const FormatProperty* type = page.Find("Waterfall Type");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->number, t.display_mode);
    const FormatChoice* entry = FindChoice(type->choices, t.display_mode);
    if (t.shown) {
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->label, t.shown);
    } else {
      EXPECT_EQ(entry, nullptr);
    }
  }
}

}  // namespace
