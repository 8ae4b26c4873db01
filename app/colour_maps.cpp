#include "app/colour_maps.h"

#include <cmath>

#include "app/colour_tables.h"
#include "util/gui/drawing.h"

namespace kordal::app {
namespace {

// Every map is evaluated in single precision in the order its formula is written, so that
// the colours match the maps' published sample values to the last unit.
struct Rgb {
  unsigned char r, g, b;
};

// Truncation toward zero, keeping the low 8 bits.
inline unsigned char T(float x) { return static_cast<unsigned char>(static_cast<int>(x)); }

// NaN fails both comparisons and would reach the table index unchanged: it counts as 0.
inline float Clamp01(float x) {
  if (!(x >= 0.0f)) return 0.0f;
  return x > 1.0f ? 1.0f : x;
}

Rgb Hsv(float v, float s, float b) {
  const float h = 6.0f * v;
  const float fi = std::floor(h);
  const int i = static_cast<int>(fi);
  const float f = h - fi;
  const float p = b * (1.0f - s);
  const float q = b * (1.0f - f * s);
  const float t = b * (1.0f - (1.0f - f) * s);
  float r, g, bl;
  switch (i) {
    case 1: r = q, g = b, bl = p; break;
    case 2: r = p, g = b, bl = t; break;
    case 3: r = p, g = q, bl = b; break;
    case 4: r = t, g = p, bl = b; break;
    case 5: r = b, g = p, bl = q; break;
    default: r = b, g = t, bl = p; break;  // 0, and 6 at v = 1
  }
  return {T(255.0f * r), T(255.0f * g), T(255.0f * bl)};
}

Rgb Jet(float v) {
  if (v < 0.25f) return {0, 0, T(v * 111.0f * 4.0f + 144.0f)};
  if (v < 0.5f) return {0, T((v - 0.25f) * 255.0f * 4.0f), 255};
  if (v < 0.75f) {
    const unsigned char red = T((v - 0.5f) * 255.0f * 4.0f);
    return {red, 255, static_cast<unsigned char>(255 - red)};
  }
  return {255, T(255.0f - (v - 0.75f) * 255.0f * 4.0f), 0};
}

Rgb Hot(float v) {
  if (v < 0.375f) return {T(v * 255.0f / 0.375f), 0, 0};
  if (v < 0.75f) return {255, T((v - 0.375f) * 255.0f / 0.375f), 0};
  // The blue ramp also divides by 0.375, so Hot ends at (255, 255, 170), not white.
  return {255, 255, T((v - 0.75f) * 255.0f / 0.375f)};
}

Rgb Bone(float v) {
  const float a = v * 7.0f;
  const unsigned char full = T((a + 1.0f) * 255.0f * 0.125f);
  if (v < 0.375f) {
    const unsigned char grey = T(v * 1785.0f * 0.125f);
    return {grey, grey, T((v / 0.375f + a) * 255.0f * 0.125f)};
  }
  if (v < 0.75f) return {T(v * 1785.0f * 0.125f), T(((v - 0.375f) / 0.375f + a) * 255.0f * 0.125f), full};
  return {T(((v - 0.75f) / 0.375f + a) * 255.0f * 0.125f), full, full};
}

Rgb Table(int table, float v) {
  const unsigned char* entry = kColourTables[table][T(v * 255.0f)];
  return {entry[0], entry[1], entry[2]};
}

}  // namespace

void ColourMapLookup(ColourMapKind kind, float value, float saturation, float brightness, unsigned char& red,
                     unsigned char& green, unsigned char& blue) {
  const float v = Clamp01(value);
  Rgb c;
  switch (kind) {
    case kColourMapHsv: c = Hsv(v, Clamp01(saturation), Clamp01(brightness)); break;
    case kColourMapWinter: c = {0, T(v * 255.0f), T(((1.0f - v) * 0.5f + 0.5f) * 255.0f)}; break;
    case kColourMapSummer: c = {T(v * 255.0f), T((v * 0.5f + 0.5f) * 255.0f), 102}; break;
    case kColourMapHot: c = Hot(v); break;
    case kColourMapMagma:
    case kColourMapInferno:
    case kColourMapPlasma:
    case kColourMapViridis:
    case kColourMapParula2014b:
    case kColourMapParula2017a:
    case kColourMapKindlmann: c = Table(static_cast<int>(kind - kColourMapMagma), v); break;
    case kColourMapGrey: {
      const unsigned char g = T(v * 255.0f);
      c = {g, g, g};
      break;
    }
    case kColourMapBone: c = Bone(v); break;
    case kColourMapSky:
      c = {T((0.9f - v * 0.9f) * 255.0f), T((0.9447f - v * 0.4977f) * 255.0f), T((0.97411f - v * 0.2331f) * 255.0f)};
      break;
    case kColourMapAbyss:
      c = {T((v * 0.11175f + 0.03725f) * 255.0f), T((v * 0.41175f + 0.13725f) * 255.0f),
           T((v * 0.6495f + 0.2165f) * 255.0f)};
      break;
    default: c = Jet(v); break;  // Jet, and every kind without a map of its own
  }
  red = c.r;
  green = c.g;
  blue = c.b;
}

void InstallColourMaps() {
  // The hook speaks double and int; the maps are defined in single precision.
  kordal::gui::SetColourMapLookup([](int kind, double value, double saturation, double brightness, unsigned char& red,
                                     unsigned char& green, unsigned char& blue) {
    ColourMapLookup(static_cast<ColourMapKind>(kind), static_cast<float>(value), static_cast<float>(saturation),
                    static_cast<float>(brightness), red, green, blue);
  });
}

}  // namespace kordal::app
