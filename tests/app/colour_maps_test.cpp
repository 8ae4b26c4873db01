// The sixteen colour maps against their published sample values.
#include "app/colour_maps.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace kordal::app {
namespace {

using Rgb = std::array<int, 3>;

Rgb Lookup(ColourMapKind kind, float value, float saturation = 1.0f, float brightness = 1.0f) {
  unsigned char r = 1, g = 2, b = 3;
  ColourMapLookup(kind, value, saturation, brightness, r, g, b);
  return {r, g, b};
}

// The colours at 0, 0.25, 0.5, 0.75 and 1 of the computed maps; the breakpoints 0.25, 0.5 and
// 0.75 of Jet, Hot and Bone sit on segment ends and take the upper segment.
TEST(ColourMaps, ComputedMapsGiveTheirSampleColours) {
  struct Row {
    ColourMapKind kind;
    std::array<Rgb, 5> colours;
  };
  const Row rows[] = {
      {kColourMapHsv, {{{255, 0, 0}, {127, 255, 0}, {0, 255, 255}, {127, 0, 255}, {255, 0, 0}}}},
      {kColourMapJet, {{{0, 0, 144}, {0, 0, 255}, {0, 255, 255}, {255, 255, 0}, {255, 0, 0}}}},
      {kColourMapWinter, {{{0, 0, 255}, {0, 63, 223}, {0, 127, 191}, {0, 191, 159}, {0, 255, 127}}}},
      {kColourMapSummer, {{{0, 127, 102}, {63, 159, 102}, {127, 191, 102}, {191, 223, 102}, {255, 255, 102}}}},
      {kColourMapHot, {{{0, 0, 0}, {170, 0, 0}, {255, 85, 0}, {255, 255, 0}, {255, 255, 170}}}},
      {kColourMapGrey, {{{0, 0, 0}, {63, 63, 63}, {127, 127, 127}, {191, 191, 191}, {255, 255, 255}}}},
      {kColourMapBone, {{{0, 0, 0}, {55, 55, 77}, {111, 122, 143}, {167, 199, 199}, {244, 255, 255}}}},
      {kColourMapSky, {{{229, 240, 248}, {172, 209, 233}, {114, 177, 218}, {57, 145, 203}, {0, 113, 188}}}},
      {kColourMapAbyss, {{{9, 34, 55}, {16, 61, 96}, {23, 87, 138}, {30, 113, 179}, {37, 139, 220}}}},
  };
  const float values[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
  for (const Row& row : rows)
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(Lookup(row.kind, values[i]), row.colours[i]) << row.kind << " at " << values[i];
}

// Entries 0, 64, 128, 192 and 255 of the seven tables. Interior entries are read at the
// middle of their step, so that the test does not hang on the rounding of i / 255.
TEST(ColourMaps, TablesHoldThePublishedMaps) {
  struct Row {
    ColourMapKind kind;
    std::array<Rgb, 5> entries;
  };
  const Row rows[] = {
      {kColourMapMagma, {{{0, 0, 4}, {81, 18, 124}, {183, 55, 121}, {252, 137, 97}, {252, 253, 191}}}},
      {kColourMapInferno, {{{0, 0, 4}, {87, 16, 110}, {188, 55, 84}, {249, 142, 9}, {252, 255, 164}}}},
      {kColourMapPlasma, {{{13, 8, 135}, {126, 3, 168}, {204, 71, 120}, {248, 149, 64}, {240, 249, 33}}}},
      {kColourMapViridis, {{{68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {253, 231, 37}}}},
      {kColourMapParula2014b, {{{53, 42, 135}, {20, 132, 212}, {52, 184, 160}, {212, 187, 88}, {249, 251, 14}}}},
      {kColourMapParula2017a, {{{61, 38, 168}, {51, 122, 252}, {19, 190, 184}, {202, 192, 40}, {249, 250, 20}}}},
      {kColourMapKindlmann, {{{0, 0, 0}, {19, 12, 213}, {7, 138, 68}, {144, 202, 10}, {255, 255, 255}}}},
  };
  const float values[] = {0.0f, 64.5f / 255, 128.5f / 255, 192.5f / 255, 1.0f};
  for (const Row& row : rows)
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Lookup(row.kind, values[i]), row.entries[i]) << row.kind << " at " << i;
}

TEST(ColourMaps, HalfReadsEntry127) {
  for (ColourMapKind kind = kColourMapMagma; kind <= kColourMapKindlmann; ++kind) {
    EXPECT_EQ(Lookup(kind, 0.5f), Lookup(kind, 127.5f / 255)) << kind;
    EXPECT_NE(Lookup(kind, 0.5f), Lookup(kind, 128.5f / 255)) << kind;
  }
}

TEST(ColourMaps, ValuesJustShortOfTheEndTruncate) {
  EXPECT_EQ(Lookup(kColourMapJet, 0.999f), (Rgb{255, 1, 0}));
  EXPECT_EQ(Lookup(kColourMapHot, 0.9999f), (Rgb{255, 255, 169}));
}

TEST(ColourMaps, ValuesOutsideTheRangeTakeTheColourOfTheNearestEnd) {
  EXPECT_EQ(Lookup(kColourMapGrey, -1.0f), (Rgb{0, 0, 0}));
  EXPECT_EQ(Lookup(kColourMapGrey, 2.0f), (Rgb{255, 255, 255}));
  const float infinity = std::numeric_limits<float>::infinity();
  for (ColourMapKind kind = 0; kind <= 17; ++kind) {
    EXPECT_EQ(Lookup(kind, -0.5f), Lookup(kind, 0.0f)) << kind;
    EXPECT_EQ(Lookup(kind, -infinity), Lookup(kind, 0.0f)) << kind;
    EXPECT_EQ(Lookup(kind, 1.5f), Lookup(kind, 1.0f)) << kind;
    EXPECT_EQ(Lookup(kind, infinity), Lookup(kind, 1.0f)) << kind;
  }
}

// A value that is not a number must not index a table: it takes the colour of 0.
TEST(ColourMaps, NotANumberTakesTheColourOfZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (ColourMapKind kind = 0; kind <= 17; ++kind) EXPECT_EQ(Lookup(kind, nan), Lookup(kind, 0.0f)) << kind;
  EXPECT_EQ(Lookup(kColourMapHsv, 0.3f, nan, 1.0f), Lookup(kColourMapHsv, 0.3f, 0.0f, 1.0f));
  EXPECT_EQ(Lookup(kColourMapHsv, 0.3f, 1.0f, nan), (Rgb{0, 0, 0}));
}

TEST(ColourMaps, KindsWithoutAMapDrawAsJet) {
  for (ColourMapKind kind : {ColourMapKind{0}, ColourMapKind{17}, ColourMapKind{1000}, ColourMapKind{0xffffffff}}) {
    EXPECT_EQ(Lookup(kind, 0.0f), (Rgb{0, 0, 144})) << kind;
    EXPECT_EQ(Lookup(kind, 1.0f), (Rgb{255, 0, 0})) << kind;
    EXPECT_EQ(Lookup(kind, 0.6f), Lookup(kColourMapJet, 0.6f)) << kind;
  }
}

TEST(ColourMaps, HsvClosesTheHueCircleAndGreysWithoutSaturation) {
  EXPECT_EQ(Lookup(kColourMapHsv, 1.0f), Lookup(kColourMapHsv, 0.0f));
  EXPECT_EQ(Lookup(kColourMapHsv, 0.0f, 0.0f, 1.0f), (Rgb{255, 255, 255}));
  for (float value : {0.0f, 0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 1.0f})
    EXPECT_EQ(Lookup(kColourMapHsv, value, 0.0f, 0.6f), (Rgb{153, 153, 153})) << value;
  // Saturation and brightness are clamped like the value; other kinds ignore them.
  EXPECT_EQ(Lookup(kColourMapHsv, 0.25f, 3.0f, 7.0f), Lookup(kColourMapHsv, 0.25f, 1.0f, 1.0f));
  EXPECT_EQ(Lookup(kColourMapHsv, 0.25f, -1.0f, 1.0f), (Rgb{255, 255, 255}));
  EXPECT_EQ(Lookup(kColourMapViridis, 0.3f, 0.0f, 0.0f), Lookup(kColourMapViridis, 0.3f));
}

TEST(ColourMaps, SummerBlueIsAlways102) {
  for (int i = 0; i <= 100; ++i) EXPECT_EQ(Lookup(kColourMapSummer, i / 100.0f)[2], 102) << i;
}

TEST(ColourMaps, RampsNeverRunBackwards) {
  // Grey, Winter's green, Hot's channels and Bone's channels only grow with the value.
  Rgb grey{0, 0, 0}, hot{0, 0, 0}, bone{0, 0, 0};
  for (int i = 0; i <= 1000; ++i) {
    const float v = i / 1000.0f;
    const Rgb g = Lookup(kColourMapGrey, v), h = Lookup(kColourMapHot, v), b = Lookup(kColourMapBone, v);
    for (int c = 0; c < 3; ++c) {
      EXPECT_GE(g[c], grey[c]) << v;
      EXPECT_GE(h[c], hot[c]) << v;
      EXPECT_GE(b[c], bone[c]) << v;
    }
    grey = g, hot = h, bone = b;
  }
}

}  // namespace
}  // namespace kordal::app
