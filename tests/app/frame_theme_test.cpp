// Caption colours and the app-theme cache, without a display. Expected colours are worked
// out by hand from (from x (255 - a) + to x a) / 255.
#include <gtest/gtest.h>

#include "app/mdi/frame_theme.h"

namespace kordal::app {
namespace {

TEST(BlendRgb, ClampsTheAmountAndMixesPerChannel) {
  const Rgb a{10, 20, 30}, b{200, 100, 0};
  EXPECT_EQ(BlendRgb(a, b, -5), a);
  EXPECT_EQ(BlendRgb(a, b, 0), a);
  EXPECT_EQ(BlendRgb(a, b, 255), b);
  EXPECT_EQ(BlendRgb(a, b, 300), b);
  // A caption button's hover fill after one step of its fade.
  EXPECT_EQ(BlendRgb({32, 32, 32}, {78, 78, 82}, 36), (Rgb{38, 38, 39}));
}

TEST(CaptionColours, DarkPaletteAndOutline) {
  EXPECT_EQ(DarkCaptionBackground(true), (Rgb{32, 32, 32}));
  EXPECT_EQ(DarkCaptionBackground(false), (Rgb{43, 43, 43}));
  EXPECT_EQ(DarkCaptionText(true), (Rgb{255, 255, 255}));
  EXPECT_EQ(DarkCaptionText(false), (Rgb{128, 128, 128}));
  // 34 toward white on a dark caption, 22 toward black on a light one.
  EXPECT_EQ(OutlineFromCaption({32, 32, 32}), (Rgb{61, 61, 61}));
  EXPECT_EQ(OutlineFromCaption({43, 43, 43}), (Rgb{71, 71, 71}));
  EXPECT_EQ(OutlineFromCaption({240, 240, 240}), (Rgb{219, 219, 219}));
  // The luminance threshold: 127 grey is dark, 128 grey is light.
  EXPECT_LT(Luminance({127, 127, 127}), 0.5);
  EXPECT_GT(OutlineFromCaption({127, 127, 127}).red, 127);
  EXPECT_LT(OutlineFromCaption({128, 128, 128}).red, 128);
}

// Ratios from the WCAG 2 formula worked out in numpy: #777 on white is the well-known grey
// just short of 4.5, #767676 the one just above it.
TEST(ContrastRatio, FollowsTheWcagFormulaInEitherOrder) {
  const struct {
    Rgb a, b;
    double ratio;
  } cases[] = {
      {{0, 0, 0}, {255, 255, 255}, 21.0},
      {{255, 255, 0}, {255, 255, 255}, 1.07384},
      {{0x77, 0x77, 0x77}, {255, 255, 255}, 4.47809},
      {{0x76, 0x76, 0x76}, {255, 255, 255}, 4.54222},
      {{0, 0, 255}, {0, 0, 0}, 2.444},
      {{255, 0, 0}, {0, 0, 0}, 5.252},
      {{12, 34, 56}, {12, 34, 56}, 1.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 1e-4);
    EXPECT_NEAR(ContrastRatio(c.b, c.a), c.ratio, 1e-4);
  }
}

TEST(ReadableTextColour, KeepsTheChosenColourWhileItCanBeReadElseFallsBack) {
  constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kYellow{255, 255, 0}, kBlue{0, 0, 255};
  const struct {
    Rgb preferred, second, background, expected;
  } cases[] = {
      {kYellow, kBlack, kBlack, kYellow},                           // yellow reads on black
      {kYellow, kBlack, kWhite, kBlack},                            // not on white: the second
      {kYellow, {0x77, 0x77, 0x77}, kWhite, kBlack},                // 4.48 is not enough
      {kYellow, {0x76, 0x76, 0x76}, kWhite, {0x76, 0x76, 0x76}},    // 4.54 is
      {kYellow, kYellow, {0, 0, 0x80}, kYellow},                    // on navy
      {kWhite, kWhite, {250, 250, 250}, kBlack},                    // neither: black on light
      {kBlue, kBlue, {20, 20, 60}, kWhite},                         // neither: white on dark
      {{128, 128, 128}, {128, 128, 128}, {118, 118, 118}, kBlack},  // mid grey: black wins
  };
  for (const auto& c : cases) {
    const Rgb got = ReadableTextColour(c.preferred, c.second, c.background, 4.5);
    EXPECT_EQ(got, c.expected) << int(c.preferred.red) << "," << int(c.background.red);
    EXPECT_GE(ContrastRatio(got, c.background), 4.5);
  }
}

TEST(AppTheme, OnlyZeroMeansDark) {
  EXPECT_FALSE(IsDarkThemeSetting(std::nullopt));  // older systems have no such value
  EXPECT_TRUE(IsDarkThemeSetting(0u));
  EXPECT_FALSE(IsDarkThemeSetting(1u));
  EXPECT_FALSE(IsDarkThemeSetting(2u));
}

TEST(AppTheme, CacheReadsOnceUntilInvalidated) {
  int reads = 0;
  std::optional<std::uint32_t> setting = 1u;
  AppThemeCache cache([&] {
    ++reads;
    return setting;
  });
  EXPECT_EQ(cache.State(), -1);
  EXPECT_FALSE(cache.IsDark());
  setting = 0u;  // the user switches to dark; nothing tells the cache yet
  EXPECT_FALSE(cache.IsDark());
  EXPECT_EQ(reads, 1);
  cache.Invalidate();
  EXPECT_EQ(cache.State(), -1);
  EXPECT_TRUE(cache.IsDark());
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(cache.State(), 1);
}

TEST(AppTheme, CacheWithoutReaderIsLight) {
  AppThemeCache cache(nullptr);
  EXPECT_FALSE(cache.IsDark());
  EXPECT_EQ(cache.State(), 0);
}

}  // namespace
}  // namespace kordal::app
