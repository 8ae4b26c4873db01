#pragma once
// The line and marker style of one diagram trace, as the program's files store it.
#include <cstdint>

// A colour of the program's files, independent of the GUI toolkit.
struct Colour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 255;
  // False for the null colour, "not chosen yet": a diagram gives a plot whose trace
  // colours are null the colours of its style. Files store only red, green and blue, so a
  // null colour reads back as black.
  bool is_set = true;
  friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr Colour kNullColour{0, 0, 0, 0, false};

inline constexpr int32_t kMarkerFilled = 100;
inline constexpr int32_t kMarkerHollow = 106;
inline constexpr int32_t kMarkerNone = -1;

struct TraceStyle {
  int32_t line_width = 1;
  int32_t line_style = 100;  // 100..116 toolkit pen styles, 120..134 the program's dashes
  Colour line_colour;
  int32_t marker_style = 0;
  int32_t marker_type = kMarkerNone;
  Colour marker_colour;
  int32_t marker_size = 0;
  int32_t marker_rate = 1;  // every n-th point gets a marker
  uint8_t stepped = 0;
  friend bool operator==(const TraceStyle&, const TraceStyle&) = default;
};
