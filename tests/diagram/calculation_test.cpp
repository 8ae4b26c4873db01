#include "diagram/calculation.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "analysis/filedata.h"
#include "diagram/plot_list.h"
#include "diagram_fixtures.h"

namespace {

using diagram_test::FakeFormula;
using diagram_test::FormulaKindTest;

TEST(KordalRTCalculation, BaseAnswersNothing) {
  PlotData* list = nullptr;
  PlotData* plot = AppendPlot(&list);
  PlotAxis* axis = NewPlotAxis();
  axis->abscissa_kind = ABSCISSA_TIME;
  KordalRTCalculation base(plot, axis, "name", "units", "description");
  EXPECT_FALSE(base.Calculate(0));
  EXPECT_FALSE(base.IsValid());
  EXPECT_EQ(base.GetTypeName(), "");
  EXPECT_FALSE(base.Save(nullptr, 132));
  EXPECT_FALSE(base.Load(nullptr, 132));
  EXPECT_EQ(base.kind, 3);
  EXPECT_EQ(base.length + base.cycles + base.valid, 0u);
  EXPECT_EQ(base.plot, plot);
  EXPECT_EQ(base.axis, axis);
  KordalRTCalculation without_axis(plot, nullptr, "", "", "");
  EXPECT_EQ(without_axis.kind, 0);
  FreePlotAxis(axis);
  FreePlotList(&list);
}

TEST(KordalRTCalculation, ConstructionReleasesTheAxisRecordItOwns) {
  PlotAxis* axis = NewPlotAxis();
  axis->channel_data = static_cast<ChannelData*>(std::calloc(1, sizeof(ChannelData)));
  axis->channel_data->data = static_cast<float*>(std::calloc(8, sizeof(float)));
  axis->owns_data = axis->owns_channel_data = 1;
  KordalRTCalculation base(nullptr, axis, "", "", "");
  EXPECT_EQ(axis->channel_data, nullptr);
  EXPECT_EQ(axis->owns_data, 1) << "the flags stay";
  EXPECT_EQ(axis->owns_channel_data, 1);

  // A record the axis does not own stays, its data too.
  ChannelData shared{};
  float values[2] = {1, 2};
  shared.data = values;
  axis->channel_data = &shared;
  axis->owns_data = axis->owns_channel_data = 0;
  KordalRTCalculation again(nullptr, axis, "", "", "");
  EXPECT_EQ(axis->channel_data, &shared);
  EXPECT_EQ(shared.data, values);
  axis->channel_data = nullptr;
  FreePlotAxis(axis);
}

TEST_F(FormulaKindTest, KindsAreFoundByTypeName) {
  EXPECT_TRUE(kordal::diagram::IsCalculationKindRegistered("CustomFunction"));
  EXPECT_FALSE(kordal::diagram::IsCalculationKindRegistered("Other"));
  EXPECT_FALSE(kordal::diagram::RegisterCalculationKind("", {}));
  EXPECT_FALSE(kordal::diagram::RegisterCalculationKind("Half", kordal::diagram::CalculationKind{}));

  PlotAxis* axis = NewPlotAxis();
  auto made = kordal::diagram::CreateCalculation("CustomFunction", nullptr, axis);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(static_cast<FakeFormula&>(*made).formula, "y");
  EXPECT_EQ(kordal::diagram::CreateCalculation("Other", nullptr, axis), nullptr);

  static_cast<FakeFormula&>(*made).formula = "x*y";
  auto copy = kordal::diagram::CopyCalculation(*made, nullptr, axis);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(static_cast<FakeFormula&>(*copy).formula, "x*y");

  // A kind whose function throws makes nothing.
  kordal::diagram::CalculationKind failing;
  failing.copy = [](PlotData*, PlotAxis*, const KordalRTCalculation&) -> std::unique_ptr<KordalRTCalculation> {
    throw std::bad_alloc();
  };
  failing.create = [](PlotData*, PlotAxis*) -> std::unique_ptr<KordalRTCalculation> { throw std::bad_alloc(); };
  ASSERT_TRUE(kordal::diagram::RegisterCalculationKind("Failing", failing));
  EXPECT_EQ(kordal::diagram::CreateCalculation("Failing", nullptr, axis), nullptr);
  kordal::diagram::UnregisterCalculationKind("Failing");
  // An axis frees its calculation with itself.
  axis->calculation = std::move(copy);
  FreePlotAxis(axis);
  EXPECT_EQ(FakeFormula::alive, 1);
  made.reset();
}

}  // namespace
