// A data list's channel page of the "Format" dialog without a display: the rows of "Format",
// "High Warning" and "Low Warning" with their internal names apart from their repeated
// labels, the decimals' spin limits, the channel-name row of analysis results, and fonts built
// from the shared size, the modern family and each look's face, style and weight.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "diagram/plot_list.h"
#include "dialogs/format/format_cell_page.h"
#include "dialogs/format/format_channel_page.h"
#include "tests/plot/layout_fixtures.h"

namespace {

using namespace kordal::dialogs;
using kordal::plot::testing::Diagram;
using Names = std::vector<std::string>;

const ChannelPageContext kDataList{false, 0};

FormatPage Page(const PlotData* item) {
  FormatPage page;
  BuildChannelPage(&page, item, kDataList);
  return page;
}

PlotAxis* Axis(uint32_t source_type) {
  PlotAxis* axis = Diagram::Axis(ABSCISSA_CYCLE, 0, 100, 4, 3);
  axis->data_source_type = source_type;
  return axis;
}

TEST(FormatCellPage, FormatHoldsDecimalsAndTheChannelNameOnlyWhereTheYAxisAllows) {
  struct Case {
    const char* what;
    int source_type;  // -1 no y axis
    Names format;
  };
  const Names looks{"Font", "Fg Colour", "Bg Colour"};
  const Case cases[] = {
      {"no y axis", -1, looks},
      {"analysis result", PLOT_ANALYSIS, {"Decimal Places", "Show Channel Name", "Font", "Fg Colour", "Bg Colour"}},
      {"raw channel", PLOT_DATA, {"Decimal Places", "Font", "Fg Colour", "Bg Colour"}},
      {"parameter", PLOT_PARAMETER, {"Decimal Places", "Font", "Fg Colour", "Bg Colour"}},
      {"calculation", PLOT_CALCULATION, {"Decimal Places", "Font", "Fg Colour", "Bg Colour"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Diagram d;
    PlotData* item = d.Add(c.source_type < 0 ? nullptr : Axis(static_cast<uint32_t>(c.source_type)), nullptr);
    const FormatPage page = Page(item);
    EXPECT_EQ(page.Categories(), (Names{"Format", "High Warning", "Low Warning", "Debug Info"}));
    EXPECT_EQ(page.PropertiesOf("Format"), c.format);
    EXPECT_EQ(page.PropertiesOf("High Warning"),
              (Names{"High Enabled", "High Font", "High Fg Colour", "High Bg Colour", "Set High", "Clear Low"}));
    EXPECT_EQ(page.PropertiesOf("Low Warning"),
              (Names{"Low Enabled", "Low Font", "Low Fg Colour", "Low Bg Colour", "Set Low", "Clear High"}));
  }
}

TEST(FormatCellPage, RowsShowTheCellFormatUnderRepeatedLabels) {
  Diagram d;
  PlotData* item = d.Add(Axis(PLOT_ANALYSIS), nullptr);
  item->y_axis->show_channel_name = 1;
  ReadoutStyle& r = item->readout;
  r.point_size = 11;
  r.normal = ReadoutLook{"DejaVu Sans", Colour{1, 2, 3}, Colour{4, 5, 6}, 93, 400};
  r.high.look = ReadoutLook{"DejaVu Serif", Colour{255, 255, 255}, Colour{255, 0, 0}, 90, 700};
  r.high.enabled = 1;
  r.high.set_level = 100.5f;
  r.high.clear_level = 95.25f;
  r.low.look = ReadoutLook{"DejaVu Sans Mono", Colour{7, 8, 9}, Colour{0, 0, 255}, 93, 300};
  r.low.set_level = -1.5f;
  r.low.clear_level = 10.0f;
  const FormatPage page = Page(item);
  struct Row {
    const char* name;
    const char* label;
    FormatKind kind;
    double number;
  };
  const Row rows[] = {
      {"Decimal Places", "Decimal Places", FormatKind::kInt, 3},
      {"Show Channel Name", "Show Channel Name", FormatKind::kBool, 1},
      {"Font", "Font", FormatKind::kFont, 11},
      {"High Enabled", "Enabled", FormatKind::kBool, 1},
      {"High Font", "Font", FormatKind::kFont, 11},
      {"Set High", "Set High", FormatKind::kFloat, 100.5},
      {"Clear Low", "Clear Low", FormatKind::kFloat, 95.25},
      {"Low Enabled", "Enabled", FormatKind::kBool, 0},
      {"Low Font", "Font", FormatKind::kFont, 11},
      {"Set Low", "Set Low", FormatKind::kFloat, -1.5},
      {"Clear High", "Clear High", FormatKind::kFloat, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const FormatProperty* property = page.Find(row.name);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->label, row.label);
    EXPECT_EQ(property->kind, row.kind);
    EXPECT_EQ(property->number, row.number);
  }
  const struct {
    const char* name;
    const char* label;
    Colour colour;
  } colours[] = {
      {"Fg Colour", "Foreground", {1, 2, 3}},
      {"Bg Colour", "Background", {4, 5, 6}},
      {"High Fg Colour", "Foreground", {255, 255, 255}},
      {"High Bg Colour", "Background", {255, 0, 0}},
      {"Low Fg Colour", "Foreground", {7, 8, 9}},
      {"Low Bg Colour", "Background", {0, 0, 255}},
  };
  for (const auto& row : colours) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(page.Find(row.name)->label, row.label);
    EXPECT_EQ(page.Find(row.name)->colour, row.colour);
  }
  const struct {
    const char* name;
    const char* face;
    int32_t style, weight;
  } fonts[] = {{"Font", "DejaVu Sans", 93, 400},
               {"High Font", "DejaVu Serif", 90, 700},
               {"Low Font", "DejaVu Sans Mono", 93, 300}};
  for (const auto& row : fonts) {
    SCOPED_TRACE(row.name);
    const FormatProperty* font = page.Find(row.name);
    EXPECT_EQ(font->text, row.face);
    EXPECT_EQ(font->font_family, 75);
    EXPECT_EQ(font->font_style, row.style);
    EXPECT_EQ(font->font_weight, row.weight);
  }
  const FormatProperty* decimals = page.Find("Decimal Places");
  EXPECT_TRUE(decimals->spin_editor);
  ASSERT_TRUE(decimals->limits);
  EXPECT_EQ(decimals->limits->step, 1);
  EXPECT_EQ(decimals->limits->minimum, 1);
  EXPECT_EQ(decimals->limits->maximum, 10);
}

TEST(FormatCellPage, ADiagramsPagesHoldNoneOfTheCellCategories) {
  Diagram d;
  PlotData* item = d.Add(Axis(PLOT_ANALYSIS), Diagram::Axis(ABSCISSA_CYCLE, 0, 10, 4, 1));
  FormatPage page;
  BuildChannelPage(&page, item, ChannelPageContext{true, 0});
  for (const char* category : {"Format", "High Warning", "Low Warning"})
    EXPECT_TRUE(page.PropertiesOf(category).empty()) << category;
  EXPECT_EQ(page.Find("High Font"), nullptr);
}

}  // namespace
