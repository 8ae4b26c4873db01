// The calculated channels of the Select Channels dialog without its window: the formula
// prompt of each abscissa kind, the entry a calculated channel is appended as, and its plot
// with the formula on the Y axis.
#include "dialogs/select_channels/calculated_channels.h"

#include <gtest/gtest.h>

#include <string>

#include "dialogs/select_channels/available_channels.h"
#include "realtime/custom_function.h"
#include "source_fixture.h"

namespace {

using namespace kordal::dialogs;
using namespace select_channels_test;

const std::string kCommonHelp =
    "Enter the formula for the channel\n"
    "\n"
    "Mathematical functions: abs, cos, deg2rad, ln, log10, max, min, power, rad2deg, round, sin, sqrt, sum, tan\n"
    "Mathematical operators: +, -, *, /, % (modulus), ^ (exponent)\n"
    "Channel values: <channel> <channel>#min, <channel>#max, <channel>#avg, <channel>#sum\n";

TEST(FormulaPrompt, EachAbscissaHasItsCaptionHelpAndIcon) {
  struct Case {
    uint32_t abscissa;
    const char* caption;
    std::string help;
    uint32_t icon;
  };
  const Case cases[] = {
      {ABSCISSA_CRANKANGLE, "Channel Formula (Crank Angle Based)",
       "Channel functions: Integrate(), Derivate(), ThetaValue()\nValues: value, dValue, theta, dTheta, cycle", 2},
      {ABSCISSA_CYCLE, "Channel Formula (Cycle Based)", "Values: value, dValue, cycle", 3},
      {ABSCISSA_TIME, "Channel Formula (Time Based)", "Values: value, dValue, t, dt", 0},
  };
  for (const Case& c : cases) {
    const auto prompt = FormulaPromptFor(c.abscissa);
    ASSERT_TRUE(prompt) << c.abscissa;
    EXPECT_EQ(prompt->caption, c.caption);
    EXPECT_EQ(prompt->message.utf8_string(), kCommonHelp + c.help);
    EXPECT_EQ(prompt->icon, c.icon);
  }
  for (uint32_t other : {0u, 4u, 5u, 6u, 7u, 8u, 9u, 99u}) EXPECT_FALSE(FormulaPromptFor(other)) << other;
}

TEST(CalculatedEntry, NamedAfterItsEntryAndDescribedByItsFormula) {
  const AvailableChannel entry = AvailableRow(PLOT_DATA, 1, ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, "CYL2");
  const AvailableChannel calculated = CalculatedChannelEntry(entry, "value*100%", 2);
  EXPECT_EQ(calculated.name, "CYL2_CALC");
  EXPECT_EQ(calculated.description, "Custom Calculation: value*100%");
  EXPECT_EQ(calculated.units, "row units");
  EXPECT_EQ(calculated.icon, 2u);
  EXPECT_EQ(calculated.channel, 1u);
  EXPECT_EQ(calculated.data_source_type, PLOT_DATA);
  EXPECT_EQ(calculated.index, CHANNEL_CYLPR);
}

class CalculatedPlots : public AnalysedEngineTest {
 protected:
  void SetUp() override {
    AnalysedEngineTest::SetUp();
    kordal::realtime::RegisterCustomFunction();
  }
  void TearDown() override {
    AnalysedEngineTest::TearDown();
    kordal::diagram::UnregisterCalculationKind(CustomFunction::kTypeName);
  }

  PlotData* Append(const char* formula) {
    const AvailableChannel entry = AvailableRow(PLOT_DATA, 1, ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, "CYL2", source());
    return AppendPlotFor(&plots_, CalculatedChannelEntry(entry, formula, 2), PlotRequest{-1, wxString(formula)});
  }
};

TEST_F(CalculatedPlots, TheAxisComputesTheFormulaAndKeepsItsTexts) {
  uint8_t classes[4] = {0, kClassKnock, 0, 0};
  source()->analysis->configs[1].cycle_classification = classes;
  PlotData* plot = Append("value");
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->statistic, -1);
  EXPECT_EQ(plot->status, STATUS_OK);
  EXPECT_EQ(plot->cycle_classification, classes);
  EXPECT_EQ(plot->label, "CYL2_CALC");
  const PlotAxis& y = *plot->y_axis;
  EXPECT_EQ(y.name, "CYL2_CALC");
  EXPECT_EQ(y.description, "Custom Calculation: value");
  EXPECT_EQ(y.units, "row units");
  EXPECT_EQ(y.icon, 2u);
  ASSERT_NE(y.calculation, nullptr);
  EXPECT_EQ(y.calculation->GetTypeName(), "CustomFunction");
  EXPECT_TRUE(y.calculation->IsValid());
  const auto& settings = static_cast<const CustomFunction&>(*y.calculation).Settings();
  EXPECT_EQ(settings.formula, "value");
  EXPECT_EQ(settings.name, "CYL2_CALC");
  EXPECT_EQ(settings.units, "row units");
}

TEST_F(CalculatedPlots, AFormulaThatDoesNotCompileIsKept) {
  for (const char* formula : {"value +", "   "}) {
    PlotData* plot = Append(formula);
    ASSERT_NE(plot, nullptr) << formula;
    ASSERT_NE(plot->y_axis->calculation, nullptr) << formula;
    EXPECT_EQ(static_cast<const CustomFunction&>(*plot->y_axis->calculation).Settings().formula, formula);
  }
  EXPECT_FALSE(plots_->y_axis->calculation->IsValid());
}

TEST_F(CalculatedPlots, NoAnalysisSetNoClassification) {
  source()->analysis = nullptr;
  PlotData* plot = Append("value*2");
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->cycle_classification, nullptr);
  EXPECT_EQ(plot->classification_count, 0u);
}

}  // namespace
