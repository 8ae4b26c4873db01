#pragma once
// The sixteen colour maps of colour-mapped traces, spectrograms and waterfalls.
//
// ColourMapLookup turns a value normalised to 0..1 into the colour of one map. It is a pure
// function over constant tables: no allocation, no lock, safe to call at once from the GUI
// thread and from every diagram's renderer thread. It has no failure: every kind and every
// value give a colour. Values, saturation and brightness outside 0..1 are clamped; a value
// that is not a number gives the colour of 0, so no table is ever read outside its entries.
// Kinds other than 1..16 draw as Jet.
//
// InstallColourMaps hands the lookup to the drawing helpers of util/gui, which cannot
// depend on this folder; start-up calls it once before the first diagram is drawn.
#include <cstdint>

namespace kordal::app {

using ColourMapKind = std::uint32_t;

// Kinds as the user chooses them; the diagram's colour-map command ids are 1378 + kind.
inline constexpr ColourMapKind kColourMapNone = 0;
inline constexpr ColourMapKind kColourMapHsv = 1;
inline constexpr ColourMapKind kColourMapJet = 2;
inline constexpr ColourMapKind kColourMapWinter = 3;
inline constexpr ColourMapKind kColourMapSummer = 4;
inline constexpr ColourMapKind kColourMapHot = 5;
inline constexpr ColourMapKind kColourMapMagma = 6;
inline constexpr ColourMapKind kColourMapInferno = 7;
inline constexpr ColourMapKind kColourMapPlasma = 8;
inline constexpr ColourMapKind kColourMapViridis = 9;
inline constexpr ColourMapKind kColourMapParula2014b = 10;
inline constexpr ColourMapKind kColourMapParula2017a = 11;
inline constexpr ColourMapKind kColourMapKindlmann = 12;
inline constexpr ColourMapKind kColourMapGrey = 13;
inline constexpr ColourMapKind kColourMapBone = 14;
inline constexpr ColourMapKind kColourMapSky = 15;
inline constexpr ColourMapKind kColourMapAbyss = 16;

// Writes the colour of `value` in the map `kind`. Saturation and brightness are used by
// HSV (kind 1) alone; callers without other wishes pass 1 and 1.
void ColourMapLookup(ColourMapKind kind, float value, float saturation, float brightness, unsigned char& red,
                     unsigned char& green, unsigned char& blue);

// Makes ColourMapLookup the colour-map lookup of util/gui's trace drawing.
void InstallColourMaps();

}  // namespace kordal::app
