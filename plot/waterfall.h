#pragma once
// Waterfall cycles, result markers and the colour-map commands of a diagram.
//
// PlotWaterfall draws one cycle of one crank-angle (or spectrum) plot shifted by the
// waterfall depth; the diagram drawing calls it for the last `waterfall_cycles` cycles of
// every visible plot, oldest (deepest) first, so that nearer cycles paint over farther ones.
// DrawResultMarkers marks the per-cycle angle results of the diagram on a crank-angle trace.
// Both draw through the diagram's canvas with the plot mutex held (GUI or renderer thread),
// and use the plot's point buffer and the y axis' colour buffer as scratch space.
//
// The point buffer is scratch space here: each cycle's x pixels come from the x axis' values
// (shifted by the depth), not from what the layout pass left in the buffer.
//
// Failures: an x axis other than crank angle or frequency logs "wxCAPlot: Unsupported
// waterfall abscissa" (LOG_NOTICE) for each plot and cycle; any other unusable input (no
// data, a cycle outside the data) silently draws nothing. No read leaves the values an axis
// holds.
#include <cstdint>
#include <functional>

#include "diagram/diagram_style.h"
#include "diagram/plot_list.h"
#include "plot/plot_canvas.h"
#include "plot/plot_layout.h"

namespace kordal::plot {

class PlotState;

// Draws one data-point marker of a plot (the marker drawing of the diagram style): the
// point, the cycle it belongs to, half its size in pixels, and legend mode.
using MarkerDrawer = std::function<void(PlotCanvas& canvas, const PlotData& plot, int x, int y, uint32_t cycle,
                                        int half_size, bool legend)>;

// What the waterfall, result-marker and cursor drawing draw on and from.
struct DiagramDraw {
  PlotCanvas& canvas;
  const PlotState& state;
  PlotLayout& layout;
  FontDescription font;      // the diagram font
  MarkerDrawer draw_marker;  // empty: no markers are drawn
};

// True when the plot shows the live acquisition's data source (the status aside).
bool ShowsLiveSource(const PlotState& state, const PlotData& plot);

// The number of float values the axis' data array holds: for a live plot the ring's slots,
// else the plot's cycles (at most its data source's), times the samples per cycle; one cycle
// for an abscissa axis or a single statistic trace. 0 without data, and for any axis but an
// abscissa of a plot that holds no cycle (PlotHoldsCycles).
uint64_t AxisValueCount(const PlotState& state, const PlotData& plot, const PlotAxis& axis);

// The single value of a parameter plot by its element type; false when it has none.
bool ParameterValue(const PlotData& plot, double* out);

// A colour-mapped trace: each of the count - 1 segments in a solid pen of `width` whose
// colour is the colour map's colour of the segment's first value (0..1); with `stepped`
// horizontally to the next x, then vertically. Nothing for fewer than two points.
void DrawColourMappedSegments(PlotCanvas& canvas, const wxPoint* points, int count, const float* values, int colour_map,
                              int width, bool stepped);

// A marker spacing below 1 counts as 1.
uint32_t MarkerSpacing(const TraceStyle& style);

// The live cycle ring as the result markers see it.
struct ResultRing {
  uint32_t cycles = 1000;  // slots of the ring
  uint32_t spare = 0;      // its spare slots
  bool wrapped = false;    // the ring has been filled once in this run
};
// What a call of PlotWaterfall draws: the fill under the cycle's curve that hides what lies
// behind it (solid waterfalls only), the trace with its markers, or both.
enum class WaterfallPass { kFill, kTrace, kBoth };
// One cycle of one plot at the depth shift (dx right, dy up), `marker_size` being the
// plot's marker size in pixels. A live plot's cycle is taken within the ring; the ring
// otherwise only goes on to DrawResultMarkers.
void PlotWaterfall(DiagramDraw& draw, PlotData* plot, int64_t cycle, int dx, int dy, const ResultRing& ring,
                   int marker_size, WaterfallPass pass = WaterfallPass::kBoth);

// The cycles whose results are marked for one trace cycle: [first, last], each to be reduced
// by the ring's slots when not below them (the all-cycles case). `offline` is true without an
// acquisition or while it is offline; `trace_cycles` is the trace plot's number of cycles.
struct CycleRange {
  int64_t first = 0;
  int64_t last = -1;
};
CycleRange ResultCycleRange(bool all_cycles, bool offline, uint32_t result_cycles, uint32_t trace_cycles, int64_t cycle,
                            const ResultRing& ring);

// The angle results of the diagram marked on one crank-angle trace, and each result's label
// beside its markers.
void DrawResultMarkers(DiagramDraw& draw, PlotData* trace, int64_t cycle, const ResultRing& ring, int marker_size);

// Colour-map commands 1378 to 1395: the command id less 1378 becomes every plot's colour map;
// the diagram is marked dirty. Other ids change nothing and return false.
bool ApplyColourMapCommand(PlotState& state, int command_id);

}  // namespace kordal::plot
