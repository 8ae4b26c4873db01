/*
 * Fixes the four version numbers and the two texts; the title leaves out hotfix and build.
 */
#include "util/version.h"

#include <gtest/gtest.h>

TEST(Version, NumbersAndTexts) {
  EXPECT_EQ(GetVersionMajor(), 26u);
  EXPECT_EQ(GetVersionMinor(), 9u);
  EXPECT_EQ(GetVersionHotfix(), 0u);
  EXPECT_EQ(GetVersionBuild(), 133u);
  EXPECT_EQ(GetVersionString(), "26.9.0.133");
  EXPECT_EQ(GetVersionTitle(), "KordalRT 26.9 64-bit");
}
