#pragma once
// The layout pass of a diagram: from the plot list, its axis scales, the diagram font and
// the drawing size it computes the plot area, the layout of every axis (tick spacing,
// scaler, tick labels' format, the read-out formats), the font reference sizes and the
// sizes derived from them, the waterfall depth, every plot's x pixels and visible range,
// the spectrogram buffer, and then the legend and cursor layout. The widget calls it
// whenever the geometry-calculated flag is clear, with a canvas on the device it is about
// to draw on (text is measured there), and afterwards renders the axes once.
//
// Threads: takes the diagram's plot mutex (waiting) for the whole pass.
// Failures: when no layout can be made (no plots, or a drawing too small for a plot area)
// it returns false with the geometry-calculated and laid-out flags clear and the previous
// layout left as it was; nothing is reported. A pass that succeeds sets both.
#include <string>

#include "plot/plot_layout.h"
#include "plot/plot_state.h"

namespace kordal::plot {

bool Calculate(PlotState& state, PlotLayout& layout, PlotCanvas& canvas, int width, int height);

// The diagram font at the point size in use (`layout.font_size`).
FontDescription DiagramFont(const PlotState& state, const PlotLayout& layout);

// The point size in use: the scheme's setting, or below 1 the drawing width / 130 within
// 8 to 11.
int FontSizeInUse(int setting, int width);

// Decimals of the tick labels of a linear axis of magnitude m whose ticks lie `step` apart
// from `first` (both as the labels show them, scaled axes multiplied): as many as name every
// tick exactly (32.5 at a step of 2.5, 0.25 at 0.25), and never fewer than the magnitude
// gives (-m below 0, one on a scaled axis).
int TickDecimals(int magnitude, double step, double first);
// The pixel column of x value `v` on an x axis, and the pixel row of y value `v` on a y
// axis (log10 of v on a logarithmic axis); kept within the drawing limits.
int XPixel(const PlotLayout& layout, const PlotAxis& axis, float scaler, float v);
int YPixel(const PlotLayout& layout, const PlotAxis& axis, float scaler, float v);

}  // namespace kordal::plot
