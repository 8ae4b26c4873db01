#include "plot/diagram_defaults_model.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

namespace {

using kordal::plot::DefaultsRowKind;
using kordal::plot::DefaultsValue;
using kordal::plot::DiagramDefaultsModel;

TEST(DiagramDefaultsModel, EveryRowReadsBackWhatItWrites) {
  DiagramDefaultsModel model{DiagramStyle()};
  std::set<std::string> names;
  long n = 2;
  for (const auto& row : DiagramDefaultsModel::Rows()) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
    if (row.kind == DefaultsRowKind::kCategory) continue;
    DefaultsValue value;
    value.colour = {static_cast<uint8_t>(n), 7, 9};
    value.number = row.kind == DefaultsRowKind::kFlag ? 1 : (row.kind == DefaultsRowKind::kPenStyle ? 102 : n);
    value.font = {"Mono", 700, 93, 11};
    model.Set(row.name, value);
    const DefaultsValue back = model.Get(row.name);
    switch (row.kind) {
      case DefaultsRowKind::kColour: EXPECT_EQ(back.colour, value.colour) << row.name; break;
      case DefaultsRowKind::kFont: EXPECT_EQ(back.font, value.font) << row.name; break;
      default: EXPECT_EQ(back.number, value.number) << row.name; break;
    }
    ++n;
  }
  EXPECT_TRUE(names.count("Mean Line Width"));
  EXPECT_TRUE(names.count("Polytropic Line Style"));
}

// Each integer row has the limits of the diagram setting it stands for, and the built-in style
// lies within them.
TEST(DiagramDefaultsModel, EveryIntegerRowHasTheLimitsOfItsSetting) {
  const DiagramDefaultsModel model{DiagramStyle()};
  const struct {
    const char* name;
    long minimum, maximum;
  } limits[] = {{"Title Font Size", 0, 100},       {"Border Size", 0, 100},          {"Mean Line Width", 1, 100},
                {"Std Dev Line Width", 1, 100},    {"Sum Line Width", 1, 100},       {"Polytropic Line Width", 1, 100},
                {"Highlighter Size", 1, 100},      {"Highlighter Line Width", 1, 100}, {"Highlighter Style", 1, 9}};
  size_t integers = 0;
  for (const auto& row : DiagramDefaultsModel::Rows()) {
    if (row.kind != DefaultsRowKind::kInteger) continue;
    ++integers;
    bool listed = false;
    for (const auto& limit : limits)
      if (row.name == std::string(limit.name)) {
        listed = true;
        EXPECT_EQ(row.minimum, limit.minimum) << row.name;
        EXPECT_EQ(row.maximum, limit.maximum) << row.name;
      }
    EXPECT_TRUE(listed) << row.name;
    const long value = model.Get(row.name).number;
    EXPECT_TRUE(value >= row.minimum && value <= row.maximum) << row.name << " " << value;
  }
  EXPECT_EQ(integers, std::size(limits));
}

TEST(DiagramDefaultsModel, LineWidthAndStyleAreSetApart) {
  DiagramDefaultsModel model{DiagramStyle()};
  DefaultsValue width;
  width.number = 4;
  model.Set("Sum Line Width", width);
  EXPECT_EQ(model.Style().GetSumLineWidth(), 4);
  EXPECT_EQ(model.Style().GetSumLineStyle(), DiagramStyle().GetSumLineStyle());
}

TEST(DiagramDefaultsModel, AcceptFlagsForSavingAndRedraws) {
  DiagramDefaults defaults(nullptr);
  DiagramDefaultsModel model{defaults.style};
  DefaultsValue value;
  value.colour = {1, 2, 3};
  model.Set("Plot Background", value);
  EXPECT_EQ(defaults.style, DiagramStyle());  // nothing changes before OK
  int redraws = 0;
  model.Accept(&defaults, [&] { ++redraws; });
  EXPECT_TRUE(defaults.save_on_exit);
  EXPECT_EQ(defaults.style.GetPlotBackgroundColour(), (Colour{1, 2, 3}));
  EXPECT_EQ(redraws, 1);
  model.Accept(nullptr, nullptr);
}

}  // namespace
