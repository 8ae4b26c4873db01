/*
 * Checks the engine parameter table through Get_Engine_Parameter: selected rows for name and plot
 * range, then each row for a usable range and for a unit class that agrees with its unit text.
 * Rows are found by number, so moving one breaks these tests.
 */
#include "realtime/engine_parameters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EngineParametersTest, PlotRangesOfTheNamedRows) {
  struct Case {
    uint32_t number;
    const char* name;
    float min, max;
  };
  const Case cases[] = {
      {0, "BORE", 0, 1000},   {3, "PINOFF", -100, 100}, {14, "N_SEG", 0, 8000},  {16, "N_TTH", 0, 8000},
      {23, "IVO", -360, 360}, {26, "EVC", -360, 360},   {27, "POLYC1", -180, 0}, {28, "POLYC2", -180, 0},
      {29, "POLYE1", 0, 180}, {30, "POLYE2", 0, 180},   {31, "N_CYC", 0, 8000},
  };
  for (const Case& c : cases) {
    const EngineParameterDefinition* row = Get_Engine_Parameter(c.number);
    ASSERT_NE(row, nullptr) << c.number;
    EXPECT_EQ(std::string(row->name), c.name);
    EXPECT_EQ(row->plot_min, c.min) << c.name;
    EXPECT_EQ(row->plot_max, c.max) << c.name;
  }
}

TEST(EngineParametersTest, EveryRowHasARangeAndNothingLiesBeyondTheTable) {
  for (uint32_t n = 0; n < kEngineParameterCount; ++n) {
    const EngineParameterDefinition* row = Get_Engine_Parameter(n);
    ASSERT_NE(row, nullptr);
    EXPECT_LT(row->plot_min, row->plot_max) << row->name;
  }
  // The count is the first number past the last row, and the lookup must answer it with null
  // instead of reading beyond the table.
  EXPECT_EQ(Get_Engine_Parameter(kEngineParameterCount), nullptr);
}

TEST(EngineParametersTest, CrankAngleUnitClassForValveTimingsAndPolytropicWindowsOnly) {
  for (uint32_t n = 0; n < kEngineParameterCount; ++n) {
    const EngineParameterDefinition* row = Get_Engine_Parameter(n);
    ASSERT_NE(row, nullptr);
    // The rows in degrees are 23 to 30 (IVO .. POLYE2); their units say so too.
    EXPECT_EQ(row->unit_class, n >= 23 && n <= 30 ? 1u : 0u) << row->name;
    // Holds in both directions: a row in "deg" must have class 1, and a row of class 1 must be in
    // "deg".
    EXPECT_EQ(std::string(row->units) == "deg", row->unit_class == 1) << row->name;
  }
}

}  // namespace
