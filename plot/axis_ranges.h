#pragma once
// The ranges of a diagram's axes: the rescale of x and y from data or from a given range,
// the view commands built on it (reset, rescale with or without zero, the fixed x zoom,
// the zoom between the twin cursors), the pending y rescale of the display tick, the z
// (colour) scale, the accessors with which linked diagrams copy ranges, the data range of
// one axis, and the preparations that depend on what is plotted (the mixed-abscissa flag
// and the analyses kept per cycle). The ranges live in the plots' own axes; the window
// forwards its commands here and refreshes afterwards.
//
// Threads: called on the GUI thread. Every write of a range takes the plot mutex and
// clears the geometry-calculated flag before releasing it, so a renderer in the middle of
// a frame never sees half a scale and the next frame is laid out anew.
//
// Failures: nothing here reports a failure; operations without anything to act on (no
// valid plot, no twin cursors, no layout yet) leave the ranges and the project's modified
// flag untouched. A failed data range leaves its outputs untouched and returns false.
#include <cstdint>

#include "diagram/plot_list.h"
#include "plot/plot_layout.h"
#include "plot/plot_state.h"

namespace kordal::plot {

// The client size of the diagram's window, from which the rescale derives its step counts.
struct ClientSize {
  int width = 0;
  int height = 0;
};

// One axis direction of a rescale: whether it is rescaled, from the given range or from
// data, and whether the range is stretched to contain zero. Unused values stay -1.
struct RescaleAxis {
  bool rescale = false;
  bool given = false;
  float minimum = -1.0f;
  float maximum = -1.0f;
  bool include_zero = false;
};

inline RescaleAxis FromData(bool include_zero = false) { return {true, false, -1.0f, -1.0f, include_zero}; }
inline RescaleAxis GivenRange(float minimum, float maximum) { return {true, true, minimum, maximum, false}; }

// Rescales y first (axis index `y_axis`, -1 every y axis), then x. Nothing unless the list
// holds a valid plot that is not hidden. Each rescaled direction marks the project
// modified through the host.
void Rescale(PlotState& state, const PlotLayout& layout, ClientSize client, const RescaleAxis& x, const RescaleAxis& y,
             int y_axis);

// The view commands. `propagate` copies the new x range to the linked diagrams when the
// host's zoom lock is on.
void ResetAxes(PlotState& state, const PlotLayout& layout, ClientSize client, bool propagate);
void RescaleX(PlotState& state, const PlotLayout& layout, ClientSize client, bool propagate);
void RescaleY(PlotState& state, const PlotLayout& layout, ClientSize client);
void RescaleYAxis(PlotState& state, const PlotLayout& layout, ClientSize client, int axis_index);
void RescaleXIncZero(PlotState& state, const PlotLayout& layout, ClientSize client);
void RescaleYIncZero(PlotState& state, const PlotLayout& layout, ClientSize client);
void ZoomXStandard(PlotState& state, const PlotLayout& layout, ClientSize client);
// Zooms x to the span between the twin cursors. False (nothing changed, project not
// marked) without twin cursors or before the first layout pass.
bool ZoomBetweenCursors(PlotState& state, const PlotLayout& layout, ClientSize client);
// The display tick's y rescale: mode 2 from data, 3 from data including zero, per side.
// Then every axis whose last rescale from data found none and took a default range follows
// its data, unless its scale has been changed since: it is rescaled from its first data and
// again whenever its data reach beyond the scale; this does not mark the project modified.
void ApplyPendingRescale(PlotState& state, const PlotLayout& layout, ClientSize client);
// The colour scale over the data of every plot's z axis (its y axis without one). Plots
// whose data range cannot be had add nothing; when none has data the scale stays.
void RescaleZ(PlotState& state);

// Copies the x range to the linked diagrams when the host's zoom lock is on.
void ZoomLockCopy(PlotState& state);

// The scale of the last plot with an x axis (a y axis of that index); untouched when none.
void GetXAxisRange(const PlotState& state, float* minimum, float* maximum, uint32_t* steps, int32_t* magnitude);
void GetYAxisRange(const PlotState& state, float* minimum, float* maximum, uint32_t* steps, int32_t* magnitude,
                   int axis_index);
// Writes the scale into every x axis (every y axis of that index) and marks the diagram
// dirty; the caller refreshes.
void SetXAxisRange(PlotState& state, float minimum, float maximum, uint32_t steps, int32_t magnitude);
void SetYAxisRange(PlotState& state, float minimum, float maximum, uint32_t steps, int32_t magnitude, int axis_index);

// The diagram's abscissa type (see the .cpp for how plots of cycle and crank angle
// combine); `calculated` (may be null) gets the calculated kind of a crank-angle abscissa,
// else 0. 0 for an empty list.
uint32_t GetAbscissaType(const PlotState& state, uint32_t* calculated);
void GetUsedYAxes(const PlotState& state, bool* left, bool* right);

// The smallest and largest finite value the axis holds for the plot (on a log axis only
// values from 2^-23 up); both 0 when none counts. False for a null argument, an axis
// without data or an abscissa it cannot count; the outputs are then untouched.
bool GetAxisDataRange(const PlotState& state, const PlotAxis* axis, const PlotData* plot, float* minimum,
                      float* maximum);

// Copies minimum, maximum, steps and magnitude of each axis role the source shares with a
// plot of the list. Nothing when either is null.
void CopyAxisRanges(PlotData* list, const PlotData* source);

// Sets `mixed_abscissa` when y axes over cycles and over crank angle are shown together.
void UpdateMixedAbscissa(PlotState& state);

// Asks the analyses for what the plots show: a raw channel's statistics, a per-cycle
// result's statistics; binds each plot to its statistics.
void MarkAnalysesForPlots(PlotState& state);

}  // namespace kordal::plot
