// What an edit on a "Format" dialog page does at once, on page models: X axis rows on both
// axis pages, colour-map limits and Z limits, the default label of an axis receiving its first
// channel with the axis free flags, one point size for every cell font, and the tree's part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagram/plot_list.h"
#include "dialogs/format/format_changes.h"
#include "tests/plot/layout_fixtures.h"

namespace {

using namespace kordal::dialogs;
using kordal::plot::testing::Diagram;

FormatProperty Prop(const char* name, FormatKind kind, double number, const char* text = "") {
  FormatProperty property;
  property.name = name;
  property.kind = kind;
  property.number = number;
  property.text = text;
  return property;
}

std::vector<FormatProperty> AxisRows() {
  return {Prop("X_Minimum", FormatKind::kFloat, 0),     Prop("X_Maximum", FormatKind::kFloat, 720),
          Prop("X_Steps", FormatKind::kInt, 4),         Prop("X_Label", FormatKind::kString, 0, "deg"),
          Prop("X_Magnitude", FormatKind::kInt, 1),     Prop("X_Logarithmic", FormatKind::kBool, 0),
          Prop("X_AlignTDC", FormatKind::kBool, 1),     Prop("Y_Minimum", FormatKind::kFloat, 0),
          Prop("Y_Label", FormatKind::kString, 0, "Y"), Prop("Z_Minimum", FormatKind::kFloat, 0),
          Prop("Z_Maximum", FormatKind::kFloat, 1)};
}

// A diagram's pages: the colour map on page 0, both axis pages, channel pages naming `axes`.
std::vector<FormatPage> DiagramPages(const std::vector<int>& axes) {
  std::vector<FormatPage> pages(3 + axes.size());
  pages[0].properties = {Prop("Colour Map Min", FormatKind::kFloat, 0), Prop("Colour Map Max", FormatKind::kFloat, 1),
                         Prop("MATLAB Style", FormatKind::kBool, 0)};
  pages[1].properties = AxisRows();
  pages[2].properties = AxisRows();
  for (size_t k = 0; k < axes.size(); ++k) pages[3 + k].properties = {Prop("Y_Axis", FormatKind::kEnum, axes[k])};
  return pages;
}

struct Edit {
  uint32_t page;
  const char* name;
  double value;
};

struct Expect {
  uint32_t page;
  const char* name;
  double value;
};

TEST(FormatChanges, MirroredValuesFollowTheEditedProperty) {
  struct Case {
    const char* what;
    Edit edit;
    std::vector<Expect> expected;
  };
  const Case cases[] = {
      {"X_Minimum on the left page", {1, "X_Minimum", 5}, {{1, "X_Minimum", 5}, {2, "X_Minimum", 5}}},
      {"X_Maximum on the right page", {2, "X_Maximum", 360}, {{1, "X_Maximum", 360}, {2, "X_Maximum", 360}}},
      {"X_Steps", {2, "X_Steps", 8}, {{1, "X_Steps", 8}}},
      {"X_Magnitude", {1, "X_Magnitude", 3}, {{2, "X_Magnitude", 3}}},
      {"X_Logarithmic", {1, "X_Logarithmic", 1}, {{2, "X_Logarithmic", 1}}},
      {"X_AlignTDC", {2, "X_AlignTDC", 0}, {{1, "X_AlignTDC", 0}}},
      {"Colour Map Max", {0, "Colour Map Max", 7}, {{1, "Z_Maximum", 7}, {2, "Z_Maximum", 7}}},
      {"Colour Map Min", {0, "Colour Map Min", -3}, {{1, "Z_Minimum", -3}, {2, "Z_Minimum", -3}}},
      {"Z_Maximum on the right page",
       {2, "Z_Maximum", 9},
       {{0, "Colour Map Max", 9}, {1, "Z_Maximum", 1}, {0, "Colour Map Min", 0}}},
      {"Z_Minimum on the left page", {1, "Z_Minimum", 2}, {{0, "Colour Map Min", 2}, {2, "Z_Minimum", 0}}},
      {"Y_Minimum is per page", {1, "Y_Minimum", 4}, {{2, "Y_Minimum", 0}}},
      {"MATLAB Style changes nothing", {0, "MATLAB Style", 1}, {{1, "X_Minimum", 0}, {2, "X_Minimum", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FormatPage> models = DiagramPages({0});
    ModelPages pages(models);
    pages.SetNumber(c.edit.page, c.edit.name, c.edit.value);
    const std::vector<FormatPage> before = models;
    std::array<uint8_t, 2> free{0, 1};
    const ChangeEffects effects = ApplyPropertyChange(pages, c.edit.page, c.edit.name, nullptr, free);
    for (const Expect& e : c.expected) EXPECT_EQ(pages.Number(e.page, e.name, -99), e.value) << e.page << e.name;
    EXPECT_FALSE(effects.rebuild_tree);
    EXPECT_FALSE(effects.grey_selection);
    EXPECT_EQ(free, (std::array<uint8_t, 2>{0, 1}));
    if (std::string(c.edit.name) == "MATLAB Style") {
      for (size_t p = 0; p < models.size(); ++p)
        for (size_t i = 0; i < models[p].properties.size(); ++i)
          EXPECT_EQ(models[p].properties[i].number, before[p].properties[i].number);
    }
  }
}

TEST(FormatChanges, AnXLabelIsWrittenOnBothAxisPages) {
  std::vector<FormatPage> models = DiagramPages({0});
  ModelPages pages(models);
  pages.SetText(2, "X_Label", "Crank Angle");
  std::array<uint8_t, 2> free{0, 1};
  ApplyPropertyChange(pages, 2, "X_Label", nullptr, free);
  EXPECT_EQ(pages.Text(1, "X_Label"), "Crank Angle");
  EXPECT_EQ(pages.Text(2, "X_Label"), "Crank Angle");
}

PlotAxis* Channel(const char* name, const char* units) {
  PlotAxis* axis = Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 4, 1);
  axis->name = name;
  axis->units = units;
  return axis;
}

TEST(FormatChanges, AnAxisReceivingItsFirstChannelTakesThatChannelsLabel) {
  Diagram d;
  d.Add(Channel("PRESS1", "bar"), nullptr);
  d.Add(Channel("PRESS2", ""), nullptr);
  std::vector<FormatPage> models = DiagramPages({0, 0});
  ModelPages pages(models);
  std::array<uint8_t, 2> free{0, 1};
  struct Step {
    const char* what;
    uint32_t page;
    int axis;
    const char* left_label;
    const char* right_label;
    std::array<uint8_t, 2> free;
  };
  const Step steps[] = {
      {"first channel to the right", 3, 1, "Y", "PRESS1 [bar]", {0, 0}},
      {"second channel to the right leaves it", 4, 1, "Y", "PRESS1 [bar]", {1, 0}},
      {"the first back to the emptied left", 3, 0, "PRESS1 [bar]", "PRESS1 [bar]", {0, 0}},
      {"the second away and the right axis is free", 4, 0, "PRESS1 [bar]", "PRESS1 [bar]", {0, 1}},
      {"the second back relabels it", 4, 1, "PRESS1 [bar]", "PRESS2", {0, 0}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    pages.SetNumber(s.page, "Y_Axis", s.axis);
    const ChangeEffects effects = ApplyPropertyChange(pages, s.page, "Y_Axis", d.head, free);
    EXPECT_TRUE(effects.rebuild_tree);
    EXPECT_EQ(pages.Text(2, "Y_Label"), s.right_label);
    EXPECT_EQ(pages.Text(1, "Y_Label"), s.left_label);
    EXPECT_EQ(free, s.free);
  }
}

TEST(FormatChanges, TheDefaultAxisLabelIsNameAndUnitsOrTheBareName) {
  PlotAxis with;
  with.name = "PRESS1";
  with.units = "bar";
  EXPECT_EQ(kordal::diagram::DefaultAxisLabel(with), "PRESS1 [bar]");
  PlotAxis without;
  without.name = "RPM";
  EXPECT_EQ(kordal::diagram::DefaultAxisLabel(without), "RPM");
}

FormatProperty Font(const char* name, const char* face, int size) { return Prop(name, FormatKind::kFont, size, face); }

TEST(FormatChanges, AnyCellFontSetsThePointSizeOfEveryChannelsThreeFontsKeepingFaces) {
  struct Case {
    const char* what;
    uint32_t page;
    const char* name;
  };
  const Case cases[] = {{"a channel's High Font", 4, "High Font"}, {"the diagram page's Font", 0, "Font"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FormatPage> models(5);
    models[0].properties = {Font("Font", "Sans", 9)};
    for (uint32_t k = 3; k < 5; ++k)
      models[k].properties = {Font("Font", "Mono", 8), Font("High Font", "Serif", 9), Font("Low Font", "Sans", 10)};
    ModelPages pages(models);
    pages.SetFontSize(c.page, c.name, 12);
    std::array<uint8_t, 2> free{1, 1};
    ApplyPropertyChange(pages, c.page, c.name, nullptr, free);
    for (uint32_t k = 3; k < 5; ++k) {
      EXPECT_EQ(pages.FontSize(k, "Font"), 12);
      EXPECT_EQ(pages.FontSize(k, "High Font"), 12);
      EXPECT_EQ(pages.FontSize(k, "Low Font"), 12);
      EXPECT_EQ(pages.Text(k, "Font"), "Mono");
      EXPECT_EQ(pages.Text(k, "High Font"), "Serif");
      EXPECT_EQ(pages.Text(k, "Low Font"), "Sans");
    }
  }
}

TEST(FormatChanges, HiddenGreysOrBlackensTheSelectedNode) {
  std::vector<FormatPage> models = DiagramPages({0});
  models[3].properties.push_back(Prop("Hidden", FormatKind::kBool, 1));
  ModelPages pages(models);
  std::array<uint8_t, 2> free{0, 1};
  EXPECT_EQ(ApplyPropertyChange(pages, 3, "Hidden", nullptr, free).grey_selection, true);
  pages.SetNumber(3, "Hidden", 0);
  EXPECT_EQ(ApplyPropertyChange(pages, 3, "Hidden", nullptr, free).grey_selection, false);
}

}  // namespace
