// Caption colours and the app-theme cache, without a display. Expected colours are worked
// out by hand from (from x (255 - a) + to x a) / 255.
#include <gtest/gtest.h>

#include "app/frame_theme.h"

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
