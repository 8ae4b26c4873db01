#include "plot/waterfall.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "analysis/lookups.h"
#include "daq/daq_structure.h"
#include "plot/layout_pass.h"
#include "plot/plot_legend.h"
#include "plot/plot_state.h"
#include "realtime/engine_parameters.h"
#include "realtime/source_data.h"
#include "util/gui/drawing.h"
#include "util/log.h"

namespace kordal::plot {

namespace {

constexpr float kLogFloor = 1.1920929e-7f;
constexpr int kFirstColourMapCommand = 1378;
constexpr int kLastColourMapCommand = 1395;
constexpr int32_t kAngleUnitClass = 1;

// A value in the units of its axis: decades on a logarithmic axis.
double AxisValue(const PlotAxis& axis, float v) {
  if (!axis.logarithmic) return v;
  return v > kLogFloor ? std::log10(static_cast<double>(v)) : 0.0;
}

// Pixel from a double, saturating far outside the drawable range instead of overflowing.
int ToPixel(double v) {
  if (!(v > -1073741760.0)) return -1073741760;
  if (v > 1073741951.0) return 1073741951;
  return static_cast<int>(v);
}

bool Read(const PlotAxis& axis, uint64_t count, uint64_t index, float* out) {
  if (!axis.channel_data || !axis.channel_data->data || index >= count) return false;
  *out = axis.channel_data->data[index];
  return true;
}

int YSide(const PlotAxis& y) { return y.axis_index == 1 ? 1 : 0; }

bool IsAngleResult(const PlotAxis& y) {
  if (y.data_source_type == PLOT_ANALYSIS) return Get_Analysis_Type_Unit_Class(y.analysis_type) == kAngleUnitClass;
  if (y.data_source_type == PLOT_PARAMETER) {
    const EngineParameterDefinition* p = Get_Engine_Parameter(y.analysis_type);
    return p && std::strcmp(p->units, "deg") == 0;
  }
  return false;
}

}  // namespace

void DrawColourMappedSegments(PlotCanvas& canvas, const wxPoint* points, int count, const float* values, int colour_map,
                              int width, bool stepped) {
  for (int k = 0; k + 1 < count; ++k) {
    unsigned char r = 0, g = 0, b = 0;
    kordal::gui::LookUpColour(colour_map, values[k], r, g, b);
    canvas.SetPen(CanvasPen{Colour{r, g, b}, width, kPenStyleSolid});
    const wxPoint& p = points[k];
    const wxPoint& q = points[k + 1];
    if (stepped) {
      canvas.Line(p.x, p.y, q.x, p.y);
      canvas.Line(q.x, p.y, q.x, q.y);
    } else {
      canvas.Line(p.x, p.y, q.x, q.y);
    }
  }
}

bool ParameterValue(const PlotData& plot, double* out) {
  if (plot.value_form != kValueFormSingle || !plot.value) return false;
  switch (plot.element_type) {
    case kElementU32: *out = *static_cast<const uint32_t*>(plot.value); return true;
    case kElementI32: *out = *static_cast<const int32_t*>(plot.value); return true;
    case 5: *out = *static_cast<const double*>(plot.value); return true;
    default: *out = *static_cast<const float*>(plot.value); return true;
  }
}

bool ShowsLiveSource(const PlotState& state, const PlotData& plot) {
  const DAQStructure* daq = state.GetDAQ();
  return daq && plot.data_source && plot.data_source == daq->daq_source;
}

uint64_t AxisValueCount(const PlotState& state, const PlotData& plot, const PlotAxis& axis) {
  const ChannelData* cd = axis.channel_data;
  if (!cd || !cd->data) return 0;
  // The crank angles of an abscissa are there without a cycle; the values of a cycle are not.
  if (axis.data_source_type != PLOT_ABSCISSA && !PlotHoldsCycles(plot)) return 0;
  const uint64_t per_cycle = cd->samples_per_cycle;
  if (axis.data_source_type == PLOT_ABSCISSA || plot.statistic >= 0 || axis.calculation) return per_cycle;
  const DAQStructure* daq = state.GetDAQ();
  uint64_t cycles = 0;
  if (ShowsLiveSource(state, plot)) {
    cycles = static_cast<uint64_t>(daq->cycles) + daq->buffer_cycles;
  } else {
    // A plot may count more cycles than its source holds (kept from a longer file): the
    // source's arrays hold its own cycles only.
    cycles = plot.cycle_count;
    if (plot.data_source && plot.data_source->file)
      cycles = std::min<uint64_t>(cycles, plot.data_source->file->number_of_cycles);
  }
  if (axis.abscissa_kind == ABSCISSA_CYCLE) return cycles;
  return cycles * per_cycle;
}

uint32_t MarkerSpacing(const TraceStyle& style) {
  return style.marker_rate < 1 ? 1u : static_cast<uint32_t>(style.marker_rate);
}

namespace {

// Where one waterfall cycle's samples lie in its axes' arrays, and how many are drawn.
struct CycleSamples {
  bool crank_angle = false;
  uint64_t n = 0;          // samples drawn
  uint64_t per_cycle = 0;  // y samples per cycle
  uint64_t y_base = 0;
  uint64_t x_base = 0;
  const float* x_values = nullptr;  // a crank-angle trace's abscissa
};

// False when the plot has no cycle `*cycle` with data to draw, or the axes are not laid out
// yet; a live cycle is taken within the ring.
bool HasWaterfallCycle(const PlotState& state, const PlotData& plot, const PlotLayout& layout, const ResultRing& ring,
                       int64_t* cycle) {
  const PlotAxis& y = *plot.y_axis;
  if (y.abscissa_kind == ABSCISSA_CYCLE || *cycle < 0) return false;
  const bool live = ShowsLiveSource(state, plot);
  if (!live && *cycle >= static_cast<int64_t>(plot.cycle_count)) return false;
  // Live data may be addressed anywhere in its ring, but never past it.
  if (live && ring.cycles > 0) *cycle %= ring.cycles;
  if (!y.channel_data || !y.channel_data->data) return false;
  return !layout.x_axis.empty() && layout.y_axis.size() >= 2;
}

// False, with the notice, for an abscissa a waterfall cannot be drawn along.
bool WaterfallAbscissa(const PlotAxis& x, const PlotAxis& y, bool* crank_angle) {
  *crank_angle = x.abscissa_kind == ABSCISSA_CRANKANGLE && x.data_source_type == PLOT_ABSCISSA &&
                 y.data_source_type != PLOT_ABSCISSA;
  if (*crank_angle || x.abscissa_kind == ABSCISSA_FREQUENCY) return true;
  logmessage(LOG_NOTICE, "wxCAPlot: Unsupported waterfall abscissa");
  return false;
}

// False when the cycle's samples are not all held by the axes' arrays.
bool FindCycleSamples(const PlotState& state, const PlotData& plot, int64_t cycle, CycleSamples* s) {
  const PlotAxis& x = *plot.x_axis;
  const PlotAxis& y = *plot.y_axis;
  const uint64_t y_count = AxisValueCount(state, plot, y);
  s->per_cycle = y.channel_data->samples_per_cycle;
  s->y_base = static_cast<uint64_t>(cycle) * s->per_cycle;
  s->n = s->per_cycle;
  uint64_t x_count = 0;
  if (s->crank_angle) {
    uint32_t held = 0;
    s->x_values = AxisValues(&x, static_cast<uint32_t>(std::min<uint64_t>(s->n, UINT32_MAX)), &held);
    s->n = s->x_values ? held : 0;
  } else {
    if (!x.channel_data || !x.channel_data->data) return false;
    const uint64_t nx = x.channel_data->samples_per_cycle;
    s->n = std::min(s->n, nx);  // a spectrum's x and y may differ in length: draw the common part
    s->x_base = x.data_source_type == PLOT_ABSCISSA ? 0 : static_cast<uint64_t>(cycle) * nx;
    x_count = AxisValueCount(state, plot, x);
  }
  if (s->n == 0 || s->y_base + s->n > y_count || (!s->crank_angle && s->x_base + s->n > x_count)) return false;
  return s->n <= static_cast<uint64_t>(INT_MAX) - 4;
}

// The cycle's pixels at the depth shift into the plot's point buffer, followed by the two
// corners on the shifted base line that close it for filling.
void ShiftedCyclePixels(const PlotLayout& layout, PlotData& plot, const CycleSamples& s, int dx, int dy) {
  const PlotAxis& x = *plot.x_axis;
  const PlotAxis& y = *plot.y_axis;
  const AxisLayout& xl = layout.x_axis[0];
  const AxisLayout& yl = layout.y_axis[YSide(y)];
  const float* yd = y.channel_data->data;
  const uint64_t n = s.n;
  if (plot.points.size() < n + 4) plot.points.resize(n + 4);
  std::vector<PlotPoint>& pts = plot.points;
  for (uint64_t i = 0; i < n; ++i) {
    const double v = AxisValue(y, yd[s.y_base + i]);
    pts[i].y = ToPixel(layout.y1 + static_cast<double>(yl.scaler) * (y.min - v) - dy);
    if (s.crank_angle) {
      pts[i].x = XPixel(layout, x, xl.scaler, s.x_values[i]) + dx;
    } else {
      const double xv = x.channel_data->data[s.x_base + i];
      pts[i].x = ToPixel(layout.x0 + static_cast<double>(xl.scaler) * (xv - x.min) + dx);
    }
  }
  const int base = layout.y1 - dy;
  pts[n] = PlotPoint{pts[n - 1].x, base};
  pts[n + 1] = PlotPoint{pts[0].x, base};
}

// The points of the plot's visible range.
struct VisibleRun {
  uint64_t first = 0;
  uint64_t count = 0;
  std::vector<wxPoint> points;
};

VisibleRun VisiblePart(const PlotData& plot, uint64_t n) {
  VisibleRun run;
  run.first = std::min<uint64_t>(plot.first_visible, n - 1);
  run.count = std::min<uint64_t>(plot.visible_count, n - run.first);
  run.points.reserve(run.count + 2);
  for (uint64_t i = run.first; i < run.first + run.count; ++i)
    run.points.emplace_back(plot.points[i].x, plot.points[i].y);
  return run;
}

// Filling under the curve hides what farther cycles drew there.
void FillUnderCycle(DiagramDraw& draw, const PlotData& plot, const VisibleRun& run, uint64_t n) {
  draw.canvas.SetBrush(CanvasBrush{draw.state.colour_scheme.plot_background, kBrushStyleSolid});
  std::vector<wxPoint> polygon = run.points;
  polygon.emplace_back(plot.points[n].x, plot.points[n].y);
  polygon.emplace_back(plot.points[n + 1].x, plot.points[n + 1].y);
  draw.canvas.Polygon(polygon.data(), static_cast<int>(polygon.size()));
}

void DrawColourMappedCycle(DiagramDraw& draw, PlotData& plot, const CycleSamples& s, const VisibleRun& run) {
  PlotAxis& y = *plot.y_axis;
  const float* yd = y.channel_data->data;
  y.normalised_values.resize(s.per_cycle);
  const double span = plot.colour_map_range;
  for (uint64_t i = 0; i < s.n; ++i) {
    const double c = (yd[s.y_base + i] - static_cast<double>(plot.colour_map_min));
    y.normalised_values[i] = span != 0.0 ? static_cast<float>(c / span) : 0.0f;
  }
  const TraceStyle& style = plot.trace_style;
  DrawColourMappedSegments(draw.canvas, run.points.data(), static_cast<int>(run.count),
                           y.normalised_values.data() + run.first, plot.colour_map, style.line_width,
                           style.stepped != 0);
}

// A crank-angle trace is clipped to the plot area widened by the waterfall's depth.
void DrawCycleLine(DiagramDraw& draw, const PlotData& plot, const VisibleRun& run, CanvasPen pen) {
  const PlotAxis& x = *plot.x_axis;
  const PlotLayout& layout = draw.layout;
  const TraceStyle& style = plot.trace_style;
  const int wx = layout.waterfall_x_offset;
  const int wy = layout.waterfall_y_offset;
  pen.colour = style.line_colour;
  draw.canvas.SetPen(pen);
  if (x.data_source_type == PLOT_ABSCISSA && x.analysis_type == CALC_CRANKANGLE) {
    kordal::gui::DrawTrace(
        draw.canvas, run.points.data(), static_cast<int>(run.count), style.stepped != 0,
        {layout.x0, layout.x1 + wx, layout.y0 - wy, layout.y1 + wy},
        kordal::gui::MakeDashMask(style.line_style, style.line_width, kordal::gui::LineStyleDashes(style.line_style)));
  } else {
    draw.canvas.Polyline(run.points.data(), static_cast<int>(run.count));
  }
}

void DrawCycleMarkers(DiagramDraw& draw, const PlotData& plot, uint64_t n, int64_t cycle, int marker_size) {
  const TraceStyle& style = plot.trace_style;
  if (style.marker_type == kMarkerNone || !draw.draw_marker) return;
  draw.canvas.SetPen(CanvasPen{style.marker_colour, 1, kPenStyleSolid});
  draw.canvas.SetBrush(CanvasBrush{style.marker_colour, style.marker_type});
  const uint64_t spacing = MarkerSpacing(style);
  for (uint64_t i = 0; i < n; i += spacing) {
    if (i < plot.first_visible || i > plot.last_visible) continue;
    draw.draw_marker(draw.canvas, plot, plot.points[i].x, plot.points[i].y, static_cast<uint32_t>(cycle), marker_size,
                     false);
  }
}

}  // namespace

void PlotWaterfall(DiagramDraw& draw, PlotData* plot, int64_t cycle, int dx, int dy, const ResultRing& ring,
                   int marker_size, WaterfallPass pass) {
  if (!plot || !plot->x_axis || !plot->y_axis) return;
  const PlotState& state = draw.state;
  if (!HasWaterfallCycle(state, *plot, draw.layout, ring, &cycle)) return;
  CycleSamples s;
  if (!WaterfallAbscissa(*plot->x_axis, *plot->y_axis, &s.crank_angle)) return;
  if (!FindCycleSamples(state, *plot, cycle, &s)) return;
  ShiftedCyclePixels(draw.layout, *plot, s, dx, dy);
  const VisibleRun run = VisiblePart(*plot, s.n);

  const TraceStyle& style = plot->trace_style;
  const CanvasPen pen{state.colour_scheme.plot_background, style.line_width, style.line_style};
  draw.canvas.SetPen(pen);
  const bool fill = pass != WaterfallPass::kTrace, trace = pass != WaterfallPass::kFill;
  if (fill && draw.layout.plot_type == kPlotWaterfallFilled && run.count > 0) FillUnderCycle(draw, *plot, run, s.n);
  if (!trace) return;
  if (run.count > 0) {
    if (plot->colour_map != 0)
      DrawColourMappedCycle(draw, *plot, s, run);
    else
      DrawCycleLine(draw, *plot, run, pen);
  }
  DrawCycleMarkers(draw, *plot, s.n, cycle, marker_size);

  if (state.mixed_abscissa && plot->x_axis->abscissa_kind == ABSCISSA_CRANKANGLE)
    DrawResultMarkers(draw, plot, cycle, ring, marker_size);
}

CycleRange ResultCycleRange(bool all_cycles, bool offline, uint32_t result_cycles, uint32_t trace_cycles, int64_t cycle,
                            const ResultRing& ring) {
  if (!all_cycles) return {cycle, cycle};
  if (offline) return {0, static_cast<int64_t>(result_cycles) - 1};
  const int64_t n = trace_cycles;
  if (!ring.wrapped) return {std::max<int64_t>(0, cycle - n + 1), cycle};
  if (cycle < n) return {cycle + ring.spare + 1, cycle + ring.spare + n};
  return {cycle - n + 1, cycle};
}

void DrawResultMarkers(DiagramDraw& draw, PlotData* trace, int64_t cycle, const ResultRing& ring, int marker_size) {
  if (!trace || !trace->x_axis || !trace->y_axis || !draw.draw_marker) return;
  const PlotState& state = draw.state;
  PlotLayout& layout = draw.layout;
  if (layout.x_axis.empty() || layout.y_axis.size() < 2) return;
  PlotCanvas& canvas = draw.canvas;
  const int wx = layout.waterfall_x_offset;
  const int wy = layout.waterfall_y_offset;
  canvas.SetClippingRegion(layout.x0 + 1, layout.y0 - wy + 1, layout.x1 + wx - layout.x0 - 1,
                           layout.y1 + wy - layout.y0);
  canvas.SetFont(draw.font);

  const DAQStructure* daq = state.GetDAQ();
  const bool offline = !daq || daq->daq_status.load() == DAQ_OFFLINE;
  const bool waterfall = layout.plot_type == kPlotWaterfallFilled || layout.plot_type == kPlotWaterfallWireframe;
  const PlotAxis& tx = *trace->x_axis;
  const PlotAxis& ty = *trace->y_axis;
  const FileData* file = trace->data_source ? trace->data_source->file : nullptr;
  const uint32_t angle_channel = waterfall ? tx.channel : ty.channel;
  const bool can_convert =
      file && angle_channel < file->number_of_channels && Get_Channel_Theta_End(file, angle_channel) > 0;
  const uint64_t tx_count = AxisValueCount(state, *trace, tx);
  const uint64_t ty_count = AxisValueCount(state, *trace, ty);
  const uint64_t tx_per_cycle = tx.channel_data ? tx.channel_data->samples_per_cycle : 0;
  const uint64_t ty_per_cycle = ty.channel_data ? ty.channel_data->samples_per_cycle : 0;

  for (PlotData* r = state.GetPlotList(); r; r = r->next) {
    if (r->status != STATUS_OK || r->hidden || r->trace_style.marker_type == kMarkerNone || !r->y_axis) continue;
    if (r->cylinder != kNoCylinder && r->cylinder != trace->cylinder) continue;
    const PlotAxis& ry = *r->y_axis;
    if (ry.abscissa_kind != ABSCISSA_CYCLE || !IsAngleResult(ry)) continue;
    const bool parameter = ry.data_source_type == PLOT_PARAMETER;
    if (r->data_source != trace->data_source || (!parameter && ry.channel != ty.channel)) continue;

    const CycleRange range =
        ResultCycleRange(r->all_cycles != 0, offline, r->cycle_count, trace->cycle_count, cycle, ring);
    canvas.SetPen(CanvasPen{r->trace_style.marker_colour, 1, kPenStyleSolid});
    canvas.SetBrush(CanvasBrush{r->trace_style.marker_colour, r->trace_style.marker_type});
    int largest_x = INT_MIN;
    int largest_y = INT_MIN;
    const uint64_t r_count = AxisValueCount(state, *r, ry);
    for (int64_t k = range.first; k <= range.last; ++k) {
      int64_t kk = k;
      if (r->all_cycles && ring.cycles > 0 && kk >= static_cast<int64_t>(ring.cycles)) kk -= ring.cycles;
      if (kk < 0) continue;
      double angle = 0.0;
      if (parameter) {
        if (!ParameterValue(*r, &angle)) continue;
      } else {
        float v = 0.0f;
        if (!Read(ry, r_count, static_cast<uint64_t>(kk), &v)) continue;
        angle = v;
      }
      if (!can_convert || !std::isfinite(angle)) continue;
      const uint32_t index = Theta_To_Channel_Sample(file, static_cast<float>(angle), angle_channel);
      int px = 0;
      int py = 0;
      if (waterfall) {
        if (index >= trace->points.size() || index >= ty_per_cycle) continue;
        px = trace->points[index].x;
        py = trace->points[index].y;
      } else {
        const uint64_t xi =
            tx.data_source_type == PLOT_ABSCISSA ? index : static_cast<uint64_t>(kk) * tx_per_cycle + index;
        const uint64_t yi =
            ty.data_source_type == PLOT_ABSCISSA ? index : static_cast<uint64_t>(kk) * ty_per_cycle + index;
        float xv = 0.0f;
        float yv = 0.0f;
        if (!Read(tx, tx_count, xi, &xv) || !Read(ty, ty_count, yi, &yv)) continue;
        px = XPixel(layout, tx, layout.x_axis[0].scaler, xv);
        py = YPixel(layout, ty, layout.y_axis[YSide(ty)].scaler, yv);
      }
      draw.draw_marker(canvas, *r, px, py, static_cast<uint32_t>(kk), marker_size, false);
      largest_x = std::max(largest_x, px);
      largest_y = std::max(largest_y, py);
    }
    // No marker, no label: there is nothing for it to stand beside.
    if (largest_x == INT_MIN) continue;
    canvas.SetTextForeground(state.colour_scheme.font_colour);
    canvas.Text(r->label, largest_x + 5, largest_y - 20);
  }
}

bool ApplyColourMapCommand(PlotState& state, int command_id) {
  if (command_id < kFirstColourMapCommand || command_id > kLastColourMapCommand) return false;
  for (PlotData* p = state.GetPlotList(); p; p = p->next) p->colour_map = command_id - kFirstColourMapCommand;
  state.MarkDirty();
  return true;
}

}  // namespace kordal::plot
