#pragma once
// The legend and cursor layout of a diagram, run by the layout pass once the axes and the
// plot area are known: it sizes the read-out box from the texts it will show, applies the
// cursor keys' step requests and snaps moved cursors to the nearest data sample, turns the
// cursor values into pixel columns, finds every plot's sample at each cursor and keeps the
// box inside the window. The read-out box itself is drawn from these numbers elsewhere.
//
// Threads: the caller holds the diagram's plot mutex. Failures: none; plots without an x
// or y axis give no rows and take no part in the snapping.
#include <string>
#include <vector>

#include "plot/plot_layout.h"
#include "plot/plot_state.h"

namespace kordal::plot {

void LayoutLegend(PlotState& state, PlotLayout& layout, PlotCanvas& canvas, int width, int height);

// One row of the box: its name (the y axis name with the row's statistic suffix) and the
// label the legend label choice makes of it.
struct LegendRow {
  const PlotData* plot = nullptr;
  std::string name;
  std::string label;
};
// The rows of every plot with x and y axes of one abscissa kind that is not hidden, in
// list order: own, SUM, SD, MAX, MIN, then AVG or DIFF.
std::vector<LegendRow> LegendRows(const PlotState& state, uint32_t legend_label);

// The x data of an axis and how many of the `wanted` values it holds.
const float* AxisValues(const PlotAxis* axis, uint32_t wanted, uint32_t* count);

// The sample at or before `value` in ascending data d[0..n-1]; -1 when the value lies
// outside the data or n is 0.
int SampleAtOrBefore(const float* d, uint32_t n, float value);
// The sample nearest `target` (ties go to the lower one).
uint32_t NearestSample(const float* d, uint32_t n, float target);

}  // namespace kordal::plot
