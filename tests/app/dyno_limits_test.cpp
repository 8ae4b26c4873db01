// Limit highlighting of the dyno panel's temperature rows: set at a level, held until the value
// passes back over the clear level.
#include <gtest/gtest.h>

#include <cmath>

#include "app/mdi/dyno_limits.h"
#include "diagram/diagram_style.h"

namespace kordal::app {
namespace {

TEST(DynoLimits, WarningsHoldUntilTheClearLevel) {
  ReadoutStyle style;
  ApplyDynoLimitHighlighting(style);
  struct Step {
    float value;
    ReadoutLookKind look;
  };
  const Step steps[] = {
      {280.0f, ReadoutLookKind::kNormal}, {299.9f, ReadoutLookKind::kNormal}, {300.0f, ReadoutLookKind::kHigh},
      {296.0f, ReadoutLookKind::kHigh},   {295.0f, ReadoutLookKind::kNormal}, {299.0f, ReadoutLookKind::kNormal},
      {266.0f, ReadoutLookKind::kNormal}, {265.0f, ReadoutLookKind::kLow},    {269.9f, ReadoutLookKind::kLow},
      {270.0f, ReadoutLookKind::kNormal}, {268.0f, ReadoutLookKind::kNormal},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(UpdateReadoutWarnings(style, s.value), s.look) << s.value;
  }
}

TEST(DynoLimits, LowLookIsBlackOnWhite) {
  ReadoutStyle style;
  ApplyDynoLimitHighlighting(style);
  EXPECT_EQ(style.low.look.text, kBlack);
  EXPECT_EQ(style.low.look.background, kWhite);
}

TEST(DynoLimits, NoValidValueClearsBothWarnings) {
  ReadoutStyle style;
  ApplyDynoLimitHighlighting(style);
  ASSERT_EQ(UpdateReadoutWarnings(style, 310.0f), ReadoutLookKind::kHigh);
  EXPECT_EQ(UpdateReadoutWarnings(style, std::nullopt), ReadoutLookKind::kNormal);
  EXPECT_EQ(UpdateReadoutWarnings(style, 297.0f), ReadoutLookKind::kNormal);
  ASSERT_EQ(UpdateReadoutWarnings(style, 200.0f), ReadoutLookKind::kLow);
  EXPECT_EQ(UpdateReadoutWarnings(style, NAN), ReadoutLookKind::kNormal);
  EXPECT_EQ(UpdateReadoutWarnings(style, 268.0f), ReadoutLookKind::kNormal);
}

TEST(DynoLimits, DisabledWarningsNeverApply) {
  ReadoutStyle style;  // both warnings off by default
  EXPECT_EQ(UpdateReadoutWarnings(style, 1e6f), ReadoutLookKind::kNormal);
  EXPECT_EQ(UpdateReadoutWarnings(style, -1e6f), ReadoutLookKind::kNormal);
}

}  // namespace
}  // namespace kordal::app
