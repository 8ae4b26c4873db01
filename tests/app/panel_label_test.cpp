// Shortening of ribbon panel labels, measured with fixed-width fakes instead of a font.
#include <gtest/gtest.h>

#include "app/commands/ribbon_art.h"

namespace kordal::app {
namespace {

int TenPerCharacter(const wxString& text) { return 10 * static_cast<int>(text.length()); }

// 'W' is wide, everything else narrow: the longest fitting prefix is not the first one tried
// from the short end.
int WideW(const wxString& text) {
  int width = 0;
  for (wxUniChar c : text) width += c == 'W' ? 30 : 5;
  return width;
}

TEST(PanelLabel, FittingLabelIsShownWhole) {
  const PanelLabelFit fit = FitPanelLabel("Acquisition", 110, TenPerCharacter);
  EXPECT_EQ(fit.text, "Acquisition");
  EXPECT_FALSE(fit.clipped);
}

TEST(PanelLabel, LongLabelIsCutToTheLongestPrefixThatFitsWithEllipsis) {
  struct Case {
    int width;
    const char* expected;
  };
  for (const Case& c : {Case{109, "Acquisi..."}, Case{80, "Acqui..."}, Case{61, "Acq..."}, Case{60, "Acq..."}}) {
    const PanelLabelFit fit = FitPanelLabel("Acquisition", c.width, TenPerCharacter);
    EXPECT_EQ(fit.text, c.expected) << c.width;
    EXPECT_FALSE(fit.clipped) << c.width;
  }
  // Widths: "abcW" + "..." = 15 + 30 + 15 = 60; "abcWd..." = 65 does not fit 64.
  EXPECT_EQ(FitPanelLabel("abcWdefghWW", 64, WideW).text, "abcW...");
  EXPECT_EQ(FitPanelLabel("abcWdefghWW", 100, WideW).text, "abcWdefgh...");
}

TEST(PanelLabel, LabelWhoseFirstThreeCharactersDoNotFitIsClippedWhole) {
  for (int width : {59, 10, 0, -5}) {
    const PanelLabelFit fit = FitPanelLabel("Acquisition", width, TenPerCharacter);
    EXPECT_EQ(fit.text, "Acquisition") << width;
    EXPECT_TRUE(fit.clipped) << width;
  }
  EXPECT_TRUE(FitPanelLabel("AB", 15, TenPerCharacter).clipped);
  EXPECT_TRUE(FitPanelLabel("", -1, TenPerCharacter).clipped);
}

}  // namespace
}  // namespace kordal::app
