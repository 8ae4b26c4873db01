#pragma once
// A diagram's appearance: the application's default diagram style copied into the
// diagram, the per-plot style accessors that dialogs with an embedded diagram use, and the
// drawing of one data-point marker, which every trace drawing calls.
//
// Threads: ApplyDiagramStyle and the accessors take the plot mutex themselves; DrawMarker
// runs inside drawing with the mutex held by its caller. Failures: none; a plot index past
// the list changes nothing (GetPlotLineStyle returns false).
#include <cstdint>

#include "plot/plot_layout.h"
#include "plot/plot_state.h"

namespace kordal::plot {

// True when both coordinates lie within the range the drawing back-ends accept.
bool PointWithinDrawingLimits(const wxPoint& point);

// Copies `style` into the diagram's scheme and layout, clears every plot's line and marker
// colour and gives each plot the style's trace style for its position. The highlight
// flags are left as they are. Marks the diagram dirty.
void ApplyDiagramStyle(PlotState& state, PlotLayout& layout, const DiagramStyle& style);

// Plot n counts from 0 along the list, whatever its status. None of these marks the
// diagram dirty; the caller does.
bool GetPlotLineStyle(const PlotState& state, int plot_index, TraceStyle* style);
void SetPlotLineStyle(PlotState& state, int plot_index, TraceStyle style);
void SetPlotPolytropicLineStyle(PlotState& state, int plot_index, TraceStyle style);
void SetPlotPolytropicLines(PlotState& state, int plot_index, bool compression, bool expansion);

// The colour of cycle `cycle` of a plot drawn with "Plot All Cycles" 2: the cycle's share
// of 2^24 colours split into red (bits 0-7), green and blue. A plot of one cycle is black.
Colour MulticolourOfCycle(uint32_t cycle, uint32_t cycle_count);

// Draws the marker of `plot` at (x, y) for cycle `cycle` with half size `half`. Colours
// come from "Plot All Cycles" 2 or, outside legend mode, from the plot's colour map;
// otherwise the caller's pen and brush stay in use. The marker of the current cycle is
// highlighted when bit 1 of the highlight flags is set. Re-colours `layout.drawing_pen`.
// Draws nothing for a null or hidden plot, a plot without a y axis, marker style -1, an
// unknown shape or a point outside the drawing limits.
void DrawMarker(PlotCanvas& canvas, const PlotState& state, PlotLayout& layout, const PlotData* plot, int x, int y,
                uint32_t cycle, int half, bool legend_mode);

}  // namespace kordal::plot
