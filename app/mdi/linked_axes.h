#pragma once
// Linked x axes: the ranges one diagram hands to the other diagrams of the same abscissa when
// it is zoomed, scrolled or rescaled while the main window's Linked X-Axes is on. The main
// window picks the diagrams (the current tab's or every tab's) and repaints those that took
// the ranges.
//
// GUI thread; the writes take each diagram's plot mutex (plot/axis_ranges.h). Nothing here
// reports: a source without a y axis hands on nothing, a diagram of another abscissa takes
// nothing.
#include <cstdint>
#include <optional>

#include "plot/plot_state.h"

namespace kordal::app {

struct AxisRange {
  float minimum = 0.0f;
  float maximum = 0.0f;
  uint32_t steps = 0;
  int32_t magnitude = 0;
};

struct LinkedRanges {
  uint32_t abscissa = 0;
  uint32_t calculated = 0;  // the calculated-axis code of a crank-angle abscissa
  AxisRange x;
  AxisRange left;
  AxisRange right;  // the left range again when only the left axis is used, and back
};

// The source's abscissa and ranges; nothing when it uses neither y axis.
std::optional<LinkedRanges> ReadLinkedRanges(const kordal::plot::PlotState& source);
// Gives `target` the x range (`copy_x`) and both y ranges (`copy_y`) when its abscissa type
// and calculated-axis code are the source's; false, untouched, otherwise.
bool ApplyLinkedRanges(const LinkedRanges& ranges, kordal::plot::PlotState& target, bool copy_x, bool copy_y);

}  // namespace kordal::app
