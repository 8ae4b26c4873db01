#pragma once
// The axes of a diagram: background, title, plot area with its grid (or the three walls
// of a waterfall), the x axis, the left and right y axes and the colour key, each with
// ticks, tick labels and title, drawn in one pass from the layout that the layout pass
// made. The widget renders them once per layout into its axes bitmap and copies that on
// live redraws; printing and export call DrawAxes on their own canvas.
//
// Threads: the caller holds the diagram's plot mutex. DrawAxes remakes the layout's
// background brush, grid pen and drawing pen. Failures: none; an empty plot list leaves
// the canvas untouched.
#include <string>

#include "plot/plot_layout.h"
#include "plot/plot_state.h"

namespace kordal::plot {

void DrawAxes(const PlotState& state, PlotLayout& layout, PlotCanvas& canvas);

// The text of tick `l` of an axis layout: on a logarithmic axis the power of ten of that
// tick ("1E%d" beyond 10^-2 .. 10^3), else the tick's value times the multiplier in the
// layout's format. The x axis counts up from `min`, the y axes and the key down from `max`.
std::string TickLabel(const AxisLayout& axis, bool logarithmic, bool count_up, int l);

// The first plot that shows its colour key, or null.
const PlotData* KeyPlot(const PlotData* list);

}  // namespace kordal::plot
