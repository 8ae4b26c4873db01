/*
 * Paints a diagram on a canvas: axes, traces with markers and statistic overlays, highlight,
 * cursors and read-outs, warning tint and timing text, in that order, so later parts lie on top.
 * DrawDiagram takes the state's mutex, and DoDrawPlot copies the acquisition's values into a Frame
 * that the helpers share, so one picture works with one display count. PlotLoop picks a routine by
 * the x axis's abscissa kind, while waterfalls have a loop of their own. The routines reuse
 * scratch buffers that only grow, so a buffer's content counts only up to the length just filled.
 * The layout must have been calculated first, else nothing is drawn.
 */
#include "plot/diagram_draw.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>

#include "analysis/abscissa.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "analysis/lookups.h"
#include "analysis/statistics.h"
#include "daq/daq_structure.h"
#include "plot/cursor_readout.h"
#include "plot/layout_pass.h"
#include "plot/plot_axes.h"
#include "plot/plot_style.h"
#include "plot/waterfall.h"
#include "util/gui/drawing.h"
#include "util/log.h"

namespace kordal::plot {

namespace {

// Both limits lie well inside the range of a 32-bit int, so a clamped pixel can be cast and still
// leaves room for small offsets.
constexpr double kDrawingMin = -1073741760.0;
constexpr double kDrawingMax = 1073741951.0;
// The smallest bin spacing Spectrogram works with; below it the row stays empty, which also keeps
// it from dividing by zero.
constexpr float kEpsilon = 1.1920929e-7f;
// A bit of the acquisition's statistics flags. Unless it is set, a crank-angle plot showing a live
// cycle is drawn without envelope and overlays.
constexpr uint32_t kStatisticsTracesLive = 0x10;
constexpr int32_t kFineSpectrumUnitClass = 19;
// Out of 255, so a fill covers about 29 percent and the grid below it stays visible.
constexpr uint8_t kEnvelopeAlpha = 75;

// NaN is tested first because clamp would pass it through, and casting NaN to int is undefined.
int ClampPixel(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, kDrawingMin, kDrawingMax));
}

// Any index other than 1 counts as the first y axis, so the result can index a layout with two y
// axes directly.
int Side(const PlotAxis& y) { return y.axis_index == 1 ? 1 : 0; }

const float* Data(const PlotAxis* a) { return a && a->channel_data ? a->channel_data->data : nullptr; }
uint32_t PerCycle(const PlotAxis* a) { return a && a->channel_data ? a->channel_data->samples_per_cycle : 0; }

bool IsCalcCrankAngle(const PlotAxis& x) {
  return x.data_source_type == PLOT_ABSCISSA && x.analysis_type == CALC_CRANKANGLE;
}

// A calculated channel and a single statistic trace hold the cycle they show at cycle 0.
int64_t ReadCycle(const PlotData& plot, const PlotAxis& axis, int64_t cycle) {
  // An abscissa also has one set of values that serves all cycles. With 720 samples per cycle,
  // cycle 7 normally starts at sample 5040; for these axes the start is sample 0.
  return (axis.calculation || plot.statistic >= 0 || axis.data_source_type == PLOT_ABSCISSA) ? 0 : cycle;
}

// A statistic that is not there reads as 0, so its line is drawn at level 0.
float StatisticValue(const void* p) { return p ? *static_cast<const float*>(p) : 0.0f; }

kordal::gui::PlotArea Area(const PlotLayout& l) { return {l.x0, l.x1, l.y0, l.y1}; }

kordal::gui::DashMask MaskOf(const TraceStyle& style) {
  // An empty mask stands for a solid line; other pen styles get a mask made from their dashes and
  // the line width.
  if (style.line_style == kPenStyleSolid) return {};
  return kordal::gui::MakeDashMask(style.line_style, style.line_width, kordal::gui::LineStyleDashes(style.line_style));
}

// Keeps a cursor cycle within the plot's own cycles: cycle 12 of a plot with 10 cycles gives 9. A
// plot without cycles gives 0, so callers still check against the data length.
uint32_t LastCycle(uint32_t displayed, uint32_t count) { return count == 0 ? 0 : std::min(displayed, count - 1); }

}  // namespace

int MapX(const PlotLayout& layout, const PlotAxis& axis, float v) {
  // Without an x axis the scaler is 0, so the call stays defined for a layout that has not been
  // filled.
  return XPixel(layout, axis, layout.x_axis.empty() ? 0.0f : layout.x_axis[0].scaler, v);
}

int MapY(const PlotLayout& layout, const PlotAxis& axis, float v) {
  const int side = Side(axis);
  return YPixel(layout, axis, layout.y_axis.size() > static_cast<std::size_t>(side) ? layout.y_axis[side].scaler : 0.0f,
                v);
}

// Each atomic is loaded once, so a frame keeps using the same number while acquisition goes on.
// The loads are separate, so the values may belong to slightly different moments.
AcquisitionView ReadAcquisition(const DAQStructure* daq) {
  AcquisitionView a;
  if (!daq) return a;
  a.present = true;
  a.status = daq->daq_status.load();
  a.ring_wrapped = daq->display_ring_wrapped.load() != 0;
  a.time_ring_wrapped = daq->time_data_wrapped.load() != 0;
  a.previous_display_count = daq->refreshed_display_cycle.load();
  a.display_count = daq->display_cycle.load();
  a.buffer_cycles = daq->buffer_cycles;
  // The ring holds more cycles than are shown; the extra buffer cycles are the ones RingPosition
  // skips.
  a.ring_size = daq->cycles + daq->buffer_cycles;
  a.time_samples = daq->time_data_position.load();
  a.statistics_flags = daq->realtime_stats;
  a.engine_speed = daq->engine_speed.load();
  a.strokes = daq->engine.number_of_strokes;
  a.compression_start = daq->analysis_config.poly_comp_start_angle;
  a.compression_end = daq->analysis_config.poly_comp_finish_angle;
  a.expansion_start = daq->analysis_config.poly_exp_start_angle;
  a.expansion_end = daq->analysis_config.poly_exp_finish_angle;
  a.spectrum_range = daq->analysis_config.fft_stats_maximum;
  a.spectrum_step = daq->analysis_config.fft_stats_resolution;
  return a;
}

std::string FrameRateText(const AcquisitionView& acq, double draw_ms, double update_ms) {
  char text[128];
  if (acq.status == DAQ_RUNNING) {
    // One turn takes 60000 / speed milliseconds and a cycle has strokes / 2 turns. At 3000 rpm
    // with 4 strokes that is 20 * 2 = 40 ms, so an update interval of 200 ms is shown as 5.0
    // cycles.
    const double cycle_ms = 60000.0 / acq.engine_speed * acq.strokes / 2.0;
    std::snprintf(text, sizeof text, "Draw: %0.1fms Update: %0.0fms Cycles: %0.1f", draw_ms, update_ms,
                  update_ms / cycle_ms);
  } else {
    std::snprintf(text, sizeof text, "Draw: %0.1fms Update: %0.0fms", draw_ms, update_ms);
  }
  return text;
}

// Holds what stays fixed for one call of DoDrawPlot, plus the marker size of the plot being drawn,
// which PreparePlot sets anew for each plot. It refers to the canvas and must not outlive the
// call.
struct DiagramPainter::Frame {
  PlotCanvas& canvas;
  int mode;
  AcquisitionView acq;
  uint32_t displayed;
  bool online;
  bool quiet;  // anti-aliasing is switched off after fills and read-outs
  DiagramDraw draw;
  ResultRing ring;
  int marker_size = 0;

  bool Live(const PlotState& state, const PlotData& plot) const { return online && ShowsLiveSource(state, plot); }
  // Ring position of the k-th cycle of a wrapped ring.
  int64_t RingPosition(int64_t k) const {
    // The newest cycle sits at display_count - 1, and the oldest one shown lies buffer_cycles
    // after display_count. With 100 cycles, 10 buffer cycles and a count of 30, k = 0 gives 40 and
    // k = 99 gives 139 - 110 = 29. One subtraction is enough while k is below the shown cycles and
    // the count does not exceed the ring size.
    int64_t j = k + acq.buffer_cycles + acq.display_count;
    if (acq.ring_size > 0 && j >= static_cast<int64_t>(acq.ring_size)) j -= acq.ring_size;
    return j;
  }
};

DiagramPainter::DiagramPainter(PlotState& state, PlotLayout& layout) : state_(state), layout_(layout) {
  // Installs the steady clock at once, so counter_ can be called without a test.
  SetCounter(nullptr, 0.0);
}

void DiagramPainter::SetCounter(std::function<int64_t()> counter, double frequency) {
  // A counter is taken only together with a positive frequency, as the timings divide by it.
  // Anything else falls back to nanoseconds of the steady clock with 1e9 ticks per second.
  if (counter && frequency > 0.0) {
    counter_ = std::move(counter);
    counter_frequency_ = frequency;
    return;
  }
  counter_ = [] {
    return static_cast<int64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  };
  counter_frequency_ = 1e9;
}

void DiagramPainter::DrawDiagram(PlotCanvas& canvas, int mode) {
  // The lock covers the whole picture, so the plot list cannot be changed by another holder of
  // this mutex between two traces. DoDrawPlot itself takes no lock.
  std::lock_guard lock(state_.Mutex());
  DoDrawPlot(canvas, mode);
}

void DiagramPainter::DoDrawPlot(PlotCanvas& canvas, int mode) {
  const uint32_t displayed = state_.GetCurrentCycle();
  if (!state_.geometry_calculated.load()) return;
  // Two y entries are required because Side may give 0 or 1; later code indexes both axes without
  // testing again.
  if (layout_.x_axis.empty() || layout_.y_axis.size() < 2) return;
  const AcquisitionView acq = ReadAcquisition(state_.GetDAQ());
  // Timing starts after the early returns, so a call that draws nothing does not count as a frame.
  const int64_t start = counter_();
  const PlotColourScheme& scheme = state_.colour_scheme;

  canvas.SetBrush(layout_.background_brush);
  canvas.SetBackground(scheme.window_background);
  canvas.SetTextForeground(scheme.font_colour);
  canvas.SetTextBackground(scheme.window_background);
  canvas.DestroyClippingRegion();
  canvas.SetTransparentText(true);
  const bool copied =
      (mode == kDrawScreen && snapshot_ && snapshot_(canvas)) || (axes_picture_ && axes_picture_(canvas));
  // Axes are drawn afresh only when no stored picture could be copied. The snapshot is tried for
  // the screen alone, the axes picture for any mode.
  if (!copied) DrawAxes(state_, layout_, canvas);
  // An empty diagram ends here with its axes, and the draw and update times keep their earlier
  // values.
  if (!state_.GetPlotList()) {
    canvas.DeselectTools();
    return;
  }

  const bool online = acq.present && !acq.Offline();
  Frame f{canvas,
          mode,
          acq,
          displayed,
          online,
          online || !options_.enable_antialiasing,
          DiagramDraw{canvas, state_, layout_, DiagramFont(state_, layout_),
                      [this](PlotCanvas& c, const PlotData& plot, int x, int y, uint32_t cycle, int half, bool legend) {
                        DrawMarker(c, state_, layout_, &plot, x, y, cycle, half, legend);
                      }},
          ResultRing{acq.ring_size, acq.buffer_cycles, acq.ring_wrapped}};

  const int wx = layout_.waterfall_x_offset;
  const int wy = layout_.waterfall_y_offset;
  // The clip starts one pixel inside the frame and is extended up and to the right by the
  // waterfall offsets. With x0 = 50, x1 = 450, y0 = 60, y1 = 360 and offsets 40 and 30 it begins
  // at (51, 31) and is 439 wide and 330 high, ending on row 360.
  const ClipBox clip{layout_.x0 + 1, layout_.y0 - wy + 1, layout_.x1 + wx - layout_.x0 - 1,
                     layout_.y1 + wy - layout_.y0};
  canvas.SetClippingRegion(clip.x, clip.y, clip.width, clip.height);
  if (mode == kDrawScreen && f.quiet) canvas.SetAntialiasing(true);

  if (layout_.plot_type == kPlotWaterfallFilled || layout_.plot_type == kPlotWaterfallWireframe)
    WaterfallLoop(f);
  else
    PlotLoop(f);

  // Comes after the traces so that none of them covers the mark, and before the cursors and
  // read-outs.
  Highlight(f);

  canvas.SetAntialiasing(true);
  if (layout_.cursor_mode != 0 || (layout_.legend_style & 0x1) != 0) {
    const ReadoutRing ring{acq.display_count, acq.ring_wrapped, acq.ring_size, acq.buffer_cycles};
    DrawCursorsAndReadouts(f.draw, ring, clip);
  }
  if (mode == kDrawScreen && f.quiet) canvas.SetAntialiasing(false);

  WarningTint(f);

  const int64_t end = counter_();
  // The update interval runs from the start of the previous frame to the start of this one, the
  // draw time from start to end of this one. With a frequency of 1e9, a difference of 16,000,000
  // ticks gives 16 ms.
  update_interval_.exchange(static_cast<double>(start - previous_start_) * 1000.0 / counter_frequency_);
  draw_time_.exchange(static_cast<double>(end - start) * 1000.0 / counter_frequency_);
  previous_start_ = start;
  if (mode == kDrawScreen && options_.show_frame_rate) {
    // The text stands in the window's corner, outside the plot area, so the clip has to go first.
    canvas.DestroyClippingRegion();
    canvas.SetAntialiasing(true);
    canvas.SetFont(f.draw.font);
    canvas.SetTextForeground(scheme.font_colour);
    canvas.Text(FrameRateText(acq, draw_time_.load(), update_interval_.load()), 5, 3);
  }
  canvas.DeselectTools();
}

void DiagramPainter::PreparePlot(Frame& f, PlotData& plot) {
  SetTracePen(f, plot.trace_style, plot.trace_style.line_colour);
  // The scaled size is cut to whole pixels: size 5 at a scaling of 1.5 gives 7.
  f.marker_size = static_cast<int>(static_cast<float>(plot.trace_style.marker_size) * layout_.marker_scaling);
}

void DiagramPainter::SetTracePen(Frame& f, const TraceStyle& style, Colour colour) {
  // The layout remembers the pen last set along with the canvas.
  layout_.drawing_pen = CanvasPen{colour, style.line_width, style.line_style};
  f.canvas.SetPen(layout_.drawing_pen);
}

void DiagramPainter::MarkerTools(Frame& f, const TraceStyle& style) {
  // This replaces the trace's pen and brush. A routine that draws another line after its markers
  // must call SetTracePen again, as the per-cycle lambdas do.
  layout_.drawing_pen = CanvasPen{style.marker_colour, 1, kPenStyleSolid};
  f.canvas.SetPen(layout_.drawing_pen);
  f.canvas.SetBrush(CanvasBrush{style.marker_colour, style.marker_type});
}

void DiagramPainter::PlotLoop(Frame& f) {
  // The list order is the paint order, so a later plot covers an earlier one.
  for (PlotData* plot = state_.GetPlotList(); plot; plot = plot->next) {
    if (plot->status != STATUS_OK || plot->hidden || plot->point_count == 0 || !PlotHoldsCycles(*plot)) continue;
    if (!plot->x_axis || !plot->y_axis) continue;
    // Must come before the dispatch, because it sets the pen and the marker size that the routines
    // below rely on.
    PreparePlot(f, *plot);
    switch (plot->x_axis->abscissa_kind) {
      case ABSCISSA_CRANKANGLE: CrankAngle(f, *plot); break;
      case ABSCISSA_CYCLE: CycleDiagram(f, *plot); break;
      case ABSCISSA_TIME:
      case ABSCISSA_EVENT: TimeDiagram(f, *plot); break;
      case ABSCISSA_FREQUENCY:
        if (layout_.plot_type == kPlotSpectrogram)
          Spectrogram(f, *plot);
        else
          Spectra(f, *plot);
        break;
      case ABSCISSA_HISTOGRAM: Histogram(f, *plot); break;
      default: break;
    }
  }
}

// The cycles one plot shows in a waterfall: from `first`, one per depth, oldest first.
struct DiagramPainter::WaterfallPlot {
  PlotData* plot;
  int64_t first;
  int64_t last;
  bool live;
};

// Depth by depth, nearest last: at each depth every plot's cycle is filled first and traced
// after, so that a channel's fill hides the farther cycles of every channel but not the
// other channels' traces of the same cycle.
void DiagramPainter::WaterfallLoop(Frame& f) {
  const int step = layout_.waterfall_step;
  const int cycles = layout_.waterfall_cycles;
  std::vector<WaterfallPlot> plots;
  for (PlotData* plot = state_.GetPlotList(); plot; plot = plot->next) {
    if (plot->status != STATUS_OK || plot->hidden || plot->point_count == 0 || !PlotHoldsCycles(*plot)) continue;
    if (!plot->x_axis || !plot->y_axis) continue;
    const bool live = f.Live(state_, *plot);
    const uint32_t dc = f.acq.display_count;
    // The range 0 to -1 is empty. A live plot without a cycle keeps it, and WaterfallCycle then
    // returns at every depth.
    WaterfallPlot w{plot, 0, -1, live};
    if (live && dc > 0) {
      // The start may be negative early in a run: 3 cycles shown at 10 depths give -7 to 2.
      // WaterfallCycle turns a negative number into a ring position or skips it.
      w.first = static_cast<int64_t>(dc) - cycles;
      w.last = static_cast<int64_t>(dc) - 1;
    } else if (!live) {
      const int64_t c = LastCycle(f.displayed, plot->cycle_count);
      // The displayed cycle becomes the nearest one: cycle 9 at 4 depths gives cycles 6 to 9, and
      // a start below 0 leaves the far depths empty.
      w.first = c - cycles + 1;
      w.last = c;
    }
    plots.push_back(w);
  }
  // Only fills can hide another channel's trace: a wireframe draws each cycle in one pass.
  const std::vector<WaterfallPass> passes =
      layout_.plot_type == kPlotWaterfallFilled
          ? std::vector<WaterfallPass>{WaterfallPass::kFill, WaterfallPass::kTrace}
          : std::vector<WaterfallPass>{WaterfallPass::kBoth};
  for (int depth = 0; depth < cycles; ++depth) {
    // The oldest cycle is shifted furthest. With 5 cycles and a step of 8, depth 0 is moved by 32
    // pixels and depth 4 by none.
    const int offset = (cycles - 1 - depth) * step;
    for (const WaterfallPass pass : passes)
      for (const WaterfallPlot& w : plots) WaterfallCycle(f, w, w.first + depth, offset, pass);
  }
  const int L = layout_.x0, T = layout_.y0, R = layout_.x1, B = layout_.y1;
  f.canvas.Line(R, B, R + layout_.waterfall_x_offset, B - layout_.waterfall_y_offset);
  f.canvas.Line(L, T, L + layout_.waterfall_x_offset, T - layout_.waterfall_y_offset);
}

void DiagramPainter::WaterfallCycle(Frame& f, const WaterfallPlot& w, int64_t k, int offset, WaterfallPass pass) {
  if (k > w.last) return;
  PlotData* plot = w.plot;
  int64_t cycle = k;
  if (w.live) {
    if (cycle < 0) {
      // Before the ring has wrapped nothing older than cycle 0 exists, so these depths stay empty.
      // Afterwards -7 in a ring of 110 means position 103.
      if (!f.acq.ring_wrapped) return;
      cycle += f.acq.ring_size;
    }
  } else if (cycle < 0 || cycle >= static_cast<int64_t>(plot->cycle_count)) {
    return;
  }
  int64_t read = cycle;
  if (plot->y_axis->calculation) {
    // The result overwrites cycle 0 of the channel's data, so it has to be computed right before
    // this cycle is drawn and again for the second pass. A failed calculation leaves the depth
    // out.
    if (!plot->y_axis->calculation->Calculate(static_cast<uint32_t>(cycle))) return;
    read = 0;
  }
  PreparePlot(f, *plot);
  PlotWaterfall(f.draw, plot, read, offset, offset, f.ring, f.marker_size, pass);
}

// ---- Crank-angle traces ------------------------------------------------------------------

void DiagramPainter::CrankAngle(Frame& f, PlotData& plot) {
  const PlotAxis& x = *plot.x_axis;
  const PlotAxis& y = *plot.y_axis;
  if (y.abscissa_kind == ABSCISSA_CYCLE || !Data(&y)) return;
  // Two abscissa axes make a curve that does not depend on the cycle (CaseA). An abscissa under
  // measured values is the usual trace (CaseB). Measured x values go to CasesCD, whose flag says
  // whether y also has values of its own for each cycle.
  const bool x_abscissa = x.data_source_type == PLOT_ABSCISSA;
  const bool y_abscissa = y.data_source_type == PLOT_ABSCISSA;
  if (x_abscissa && y_abscissa)
    CaseA(f, plot);
  else if (x_abscissa)
    CaseB(f, plot);
  else if (Data(&x))
    CasesCD(f, plot, !y_abscissa);
}

void DiagramPainter::DrawOneTrace(Frame& f, PlotData& plot, const wxPoint* pts, int count, bool all_points) {
  if (count < 1) return;
  const TraceStyle& style = plot.trace_style;
  int first = 0;
  int n = count;
  if (!all_points) {
    // Both limits are cut to the points that exist: with 100 points, a first visible point of 90
    // and 50 visible ones, the trace starts at 90 and has 10 points.
    first = static_cast<int>(std::min<uint32_t>(plot.first_visible, static_cast<uint32_t>(count - 1)));
    n = static_cast<int>(std::min<uint32_t>(plot.visible_count, static_cast<uint32_t>(count - first)));
  }
  if (plot.colour_map != 0) {
    // ColourValues must have filled colours_ for this same trace beforehand. The fractions are
    // shifted along with the points so that the two stay in step.
    if (colours_.size() < static_cast<std::size_t>(count)) return;
    DrawColourMappedSegments(f.canvas, pts + first, n, colours_.data() + first, plot.colour_map, style.line_width,
                             style.stepped != 0);
  } else if (IsCalcCrankAngle(*plot.x_axis)) {
    kordal::gui::DrawTrace(f.canvas, pts + first, n, style.stepped != 0, Area(layout_), MaskOf(style), trace_scratch_);
  } else {
    // A plain polyline uses the pen the caller has set, and neither steps nor the dash mask apply
    // to it.
    f.canvas.Polyline(pts + first, n);
  }
}

void DiagramPainter::TraceMarkers(Frame& f, PlotData& plot, const wxPoint* pts, uint32_t n, uint32_t cycle,
                                  bool visible_only) {
  const TraceStyle& style = plot.trace_style;
  if (style.marker_type == kMarkerNone) return;
  MarkerTools(f, style);
  const uint32_t rate = MarkerSpacing(style);
  // Counting starts at sample 0 and not at the first visible one, so zooming or scrolling keeps
  // the markers on the same samples.
  for (uint32_t i = 0; i < n; i += rate) {
    if (visible_only && (i < plot.first_visible || i > plot.last_visible)) continue;
    DrawMarker(f.canvas, state_, layout_, &plot, pts[i].x, pts[i].y, cycle, f.marker_size, false);
  }
}

// Normalised colour values of one cycle: from the z axis where there is one, else from the
// y data. False when the data do not hold the cycle.
static bool ColourValues(const PlotState& state, const PlotData& plot, int64_t cycle, uint32_t n,
                         std::vector<float>& out) {
  const PlotAxis* axis = plot.z_axis ? plot.z_axis : plot.y_axis;
  const float* d = Data(axis);
  if (!d) return false;
  const uint64_t count = AxisValueCount(state, plot, *axis);
  const uint64_t base = static_cast<uint64_t>(ReadCycle(plot, *axis, cycle)) * PerCycle(axis);
  // The whole cycle is checked against the data length before any value is read, and the caller
  // then leaves the cycle out.
  if (base + n > count) return false;
  if (out.size() < n) out.resize(n);
  const double range = plot.colour_map_range;
  for (uint32_t i = 0; i < n; ++i) {
    const double v = d[base + i] - static_cast<double>(plot.colour_map_min);
    // With a minimum of 10 and a range of 40, a value of 30 gives 0.5. A range of zero gives 0
    // instead of a division by zero. Values outside the range are not clamped here.
    out[i] = range != 0.0 ? static_cast<float>(v / range) : 0.0f;
  }
  return true;
}

void DiagramPainter::CaseA(Frame& f, PlotData& plot) {
  const PlotAxis& x = *plot.x_axis;
  const PlotAxis& y = *plot.y_axis;
  // The last four entries of plot.points are not used as samples, hence the minus 4; a shorter
  // vector counts as 0 rather than wrapping to a huge unsigned number. The smallest of all lengths
  // wins, so the loops below stay within every array.
  const uint32_t n =
      static_cast<uint32_t>(std::min<uint64_t>({plot.point_count, plot.points.size() >= 4 ? plot.points.size() - 4 : 0,
                                                PerCycle(&y), AxisValueCount(state_, plot, y)}));
  if (n == 0) return;
  const bool live = f.Live(state_, plot);
  const uint32_t dc = f.acq.display_count;
  // The curve itself is the same for every cycle; the cycle only chooses the z values that colour
  // it.
  int64_t cycle = 0;
  if (plot.z_axis && plot.z_axis->data_source_type != PLOT_ABSCISSA)
    cycle = live && dc > 0 ? static_cast<int64_t>(dc) - 1 : f.displayed;
  if (plot.colour_map != 0 && cycle >= static_cast<int64_t>(plot.cycle_count)) return;
  if (plot.colour_map != 0 && !ColourValues(state_, plot, cycle, n, colours_)) return;
  if (points_.size() < n) points_.resize(n);
  const float* yd = Data(&y);
  // The x pixels were worked out with the geometry, so only y is mapped for each frame.
  for (uint32_t i = 0; i < n; ++i) points_[i] = wxPoint(plot.points[i].x, MapY(layout_, y, yd[i]));
  SetTracePen(f, plot.trace_style, plot.trace_style.line_colour);
  // The plain polyline gets all points and leaves the cutting to the clip region; the other two
  // ways of drawing get the visible part only.
  DrawOneTrace(f, plot, points_.data(), static_cast<int>(n), plot.colour_map == 0 && !IsCalcCrankAngle(x));
  TraceMarkers(f, plot, points_.data(), n, 0, true);
  // In a mixed diagram the cycle results appear as marks on this curve, for the newest live cycle
  // or the displayed one; a live plot without a cycle gets none.
  if (state_.mixed_abscissa) {
    if (!live)
      DrawResultMarkers(f.draw, &plot, LastCycle(f.displayed, plot.cycle_count), f.ring, f.marker_size);
    else if (dc > 0)
      DrawResultMarkers(f.draw, &plot, dc - 1, f.ring, f.marker_size);
  }
}

void DiagramPainter::CaseB(Frame& f, PlotData& plot) {
  const PlotAxis& x = *plot.x_axis;
  PlotAxis& y = *plot.y_axis;
  const uint32_t per_cycle = PerCycle(&y);
  const uint32_t n = static_cast<uint32_t>(
      std::min<uint64_t>({plot.point_count, plot.points.size() >= 4 ? plot.points.size() - 4 : 0, per_cycle}));
  if (n == 0) return;
  const bool live = f.Live(state_, plot);
  const uint32_t dc = f.acq.display_count;
  // A live source without a complete cycle counts as not live from here on and takes the branches
  // for a recording.
  const bool live_cycle = live && dc > 0;
  const uint64_t y_count = AxisValueCount(state_, plot, y);
  const float* yd = Data(&y);
  if (points_.size() < n) points_.resize(n);
  bool drawn = false;

  const bool overlays = !live_cycle || (f.acq.statistics_flags & kStatisticsTracesLive) != 0;
  const int64_t overlay_cycle = live_cycle ? static_cast<int64_t>(dc) - 1 : LastCycle(f.displayed, plot.cycle_count);
  if (overlays && plot.envelope && y.stat_max && y.stat_min) {
    if (polygon_.size() < 2u * n) polygon_.resize(2u * n);
    for (uint32_t i = 0; i < n; ++i) {
      polygon_[i] = wxPoint(plot.points[i].x, MapY(layout_, y, y.stat_max[i]));
      // The maximum runs left to right and the minimum back right to left, which closes the
      // outline without crossing itself. For n = 3 the maximum fills entries 0, 1, 2 and the
      // minimum 5, 4, 3.
      polygon_[2 * n - 1 - i] = wxPoint(plot.points[i].x, MapY(layout_, y, y.stat_min[i]));
    }
    // Filled before any trace is drawn, so the traces lie on the envelope.
    Envelope(f, polygon_.data(), static_cast<int>(2 * n), plot.envelope_colour);
  }

  auto draw_cycle = [&](int64_t read, uint32_t cycle, bool multicolour) {
    const uint64_t base = static_cast<uint64_t>(read) * per_cycle;
    // A cycle the data do not hold completely is left out rather than drawn in part.
    if (read < 0 || base + n > y_count) return;
    for (uint32_t i = 0; i < n; ++i) points_[i] = wxPoint(plot.points[i].x, MapY(layout_, y, yd[base + i]));
    if (plot.colour_map != 0 && !ColourValues(state_, plot, read, n, colours_)) return;
    // Set only when points_ holds a cycle that is really drawn, because the polytropic lines take
    // their end points from that buffer afterwards.
    drawn = true;
    if (n > 1) {
      // A colour map wins over the colours by cycle.
      const Colour colour = multicolour && plot.colour_map == 0 ? MulticolourOfCycle(cycle, plot.cycle_count)
                                                                : plot.trace_style.line_colour;
      SetTracePen(f, plot.trace_style, colour);
      DrawOneTrace(f, plot, points_.data(), static_cast<int>(n), false);
      TraceMarkers(f, plot, points_.data(), n, cycle, true);
      if (state_.mixed_abscissa) DrawResultMarkers(f.draw, &plot, cycle, f.ring, f.marker_size);
    } else if (plot.trace_style.marker_type != kMarkerNone) {
      TraceMarkers(f, plot, points_.data(), n, cycle, false);
    } else {
      // One point and no marker: a small diagonal cross of the unscaled marker size.
      SetTracePen(f, plot.trace_style, plot.trace_style.line_colour);
      const int s = plot.trace_style.marker_size;
      const int px = points_[0].x, py = points_[0].y;
      f.canvas.Line(px - s + 1, py - s + 1, px + s, py + s);
      f.canvas.Line(px - s + 1, py + s - 1, px + s, py - s);
    }
  };

  if (live_cycle) {
    const uint32_t cycle = dc - 1;
    // The calculation has to run first, since draw_cycle then reads its result from cycle 0. If it
    // fails, no trace appears.
    if (!y.calculation || y.calculation->Calculate(cycle)) draw_cycle(ReadCycle(plot, y, cycle), cycle, false);
  } else if (y.calculation) {
    if (y.calculation->Calculate(f.displayed)) draw_cycle(0, f.displayed, false);
  } else if (plot.statistic >= 0) {
    draw_cycle(0, 0, false);
  } else if (plot.all_cycles) {
    // Mode 2 gives every cycle its own colour; another non-zero mode draws all cycles in the
    // trace's colour.
    for (uint32_t c = 0; c < plot.cycle_count; ++c) draw_cycle(c, c, plot.all_cycles == 2);
  } else {
    const uint32_t c = LastCycle(f.displayed, plot.cycle_count);
    draw_cycle(c, c, false);
  }

  // Overlays follow the traces so that a bundle of many cycles cannot hide the mean.
  if (overlays) CrankOverlays(f, plot, n, ReadCycle(plot, y, overlay_cycle));
  // The law p * V^n = constant is a straight line only when both axes are logarithmic, so other
  // diagrams get no polytropic lines.
  if (drawn && x.logarithmic && y.logarithmic) PolytropicLines(f, plot, n);
}

void DiagramPainter::Envelope(Frame& f, const wxPoint* pts, int count, Colour colour) {
  if (f.online) f.canvas.SetAntialiasing(true);
  // Without an outline only the tint shows, and the maximum and minimum do not look like traces of
  // their own.
  f.canvas.SetPen(CanvasPen{Colour{0, 0, 0}, 1, kPenStyleTransparent});
  // The colour is a by-value parameter, so the plot's stored envelope colour keeps its alpha.
  colour.alpha = kEnvelopeAlpha;
  f.canvas.SetBrush(CanvasBrush{colour, kBrushStyleSolid});
  f.canvas.Polygon(pts, count);
  if (f.mode == kDrawScreen && f.quiet) f.canvas.SetAntialiasing(false);
}

void DiagramPainter::OverlayTrace(Frame& f, const PlotData& plot, const TraceStyle& style, const wxPoint* pts,
                                  int count) {
  SetTracePen(f, style, style.line_colour);
  // The same choice as in DrawOneTrace, so an overlay is stepped and dashed like the trace it
  // belongs to.
  if (IsCalcCrankAngle(*plot.x_axis))
    kordal::gui::DrawTrace(f.canvas, pts, count, style.stepped != 0, Area(layout_), MaskOf(style), trace_scratch_);
  else
    f.canvas.Polyline(pts, count);
}

void DiagramPainter::CrankOverlays(Frame& f, PlotData& plot, uint32_t n, int64_t read_cycle) {
  const PlotAxis& y = *plot.y_axis;
  if (overlay_.size() < n) overlay_.resize(n);
  // Maps one statistic, given as a function of the sample index, over the trace's own x pixels and
  // draws it in the given style. The buffer is reused, so each curve is drawn before the next is
  // filled.
  auto overlay = [&](const TraceStyle& style, auto value_of) {
    for (uint32_t i = 0; i < n; ++i) overlay_[i] = wxPoint(plot.points[i].x, MapY(layout_, y, value_of(i)));
    OverlayTrace(f, plot, style, overlay_.data(), static_cast<int>(n));
  };
  if (y.stat_mean && y.mean_mode == 1) overlay(plot.mean_style, [&](uint32_t i) { return y.stat_mean[i]; });
  // Mode 2 shows how far the cycle lies from the mean: a sample of 52 with a mean of 50 is drawn
  // at 2. It needs the cycle's data as well as the mean, hence the extra length check.
  if (y.stat_mean && y.mean_mode == 2) {
    const uint64_t base = static_cast<uint64_t>(read_cycle) * PerCycle(&y);
    const float* yd = Data(&y);
    if (read_cycle >= 0 && yd && base + n <= AxisValueCount(state_, plot, y))
      overlay(plot.mean_style, [&](uint32_t i) { return yd[base + i] - y.stat_mean[i]; });
  }
  if (y.plot_sum == 1 && y.stat_sum) overlay(plot.sum_style, [&](uint32_t i) { return y.stat_sum[i]; });
  if (y.std_dev_mode != 0 && y.stat_mean) {
    // Any bit of the high nibble draws the deviation as a curve of its own, for which no mean is
    // read. A small mode is a multiplier: mode 2 with mean 50 and deviation 3 gives curves at 56
    // and 44.
    if (y.std_dev_mode & 0xF0) {
      if (y.stat_std_dev) overlay(plot.std_dev_style, [&](uint32_t i) { return y.stat_std_dev[i]; });
    } else if (y.stat_std_dev) {
      const float k = static_cast<float>(y.std_dev_mode);
      overlay(plot.std_dev_style, [&](uint32_t i) { return y.stat_mean[i] + k * y.stat_std_dev[i]; });
      overlay(plot.std_dev_style, [&](uint32_t i) { return y.stat_mean[i] - k * y.stat_std_dev[i]; });
    }
  }
}

void DiagramPainter::PolytropicLines(Frame& f, PlotData& plot, uint32_t n) {
  // Without an acquisition there are no compression or expansion angles to draw from.
  if (!f.acq.present || !plot.data_source || !plot.data_source->file) return;
  const FileData* file = plot.data_source->file;
  const uint32_t channel = plot.y_axis->channel;
  // A channel index beyond the file, or a channel whose end angle is 0, gets no lines.
  if (channel >= file->number_of_channels || Get_Channel_Theta_End(file, channel) == 0) return;
  // Draws the straight line through two samples of the last drawn cycle, extended to both edges of
  // the plot.
  auto line = [&](float a1, float a2) {
    const uint32_t i1 = Theta_To_Channel_Sample(file, a1, channel);
    const uint32_t i2 = Theta_To_Channel_Sample(file, a2, channel);
    // An angle that falls outside the drawn samples has no point in points_, so its line is left
    // out.
    if (i1 >= n || i2 >= n) return;
    const double x1 = points_[i1].x, y1 = points_[i1].y;
    const double x2 = points_[i2].x, y2 = points_[i2].y;
    // Equal x ends give no slope: such a line is not drawn.
    if (x1 == x2) return;
    const double slope = (y1 - y2) / (x1 - x2);
    const double L = layout_.x0, R = layout_.x1;
    SetTracePen(f, plot.polytropic_style, plot.polytropic_style.line_colour);
    // With points (100, 200) and (200, 100) the slope is -1; for edges at 50 and 300 the ends are
    // at y = 250 and y = 0. A steep slope can lead far outside the canvas, which is why the ends
    // are clamped.
    f.canvas.Line(layout_.x0, ClampPixel(y1 - slope * (x1 - L)), layout_.x1, ClampPixel(y1 + slope * (R - x1)));
  };
  if (plot.compression_line) line(f.acq.compression_start, f.acq.compression_end);
  if (plot.expansion_line) line(f.acq.expansion_start, f.acq.expansion_end);
}

void DiagramPainter::CasesCD(Frame& f, PlotData& plot, bool y_per_cycle) {
  PlotAxis& x = *plot.x_axis;
  PlotAxis& y = *plot.y_axis;
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(
      {plot.point_count, PerCycle(&x), PerCycle(&y), plot.points.size() >= 4 ? plot.points.size() - 4 : 0}));
  if (n == 0) return;
  const bool live = f.Live(state_, plot);
  const uint32_t dc = f.acq.display_count;
  const uint64_t x_count = AxisValueCount(state_, plot, x);
  const uint64_t y_count = AxisValueCount(state_, plot, y);
  if (points_.size() < n) points_.resize(n);

  auto draw_cycle = [&](uint32_t cycle, bool multicolour) {
    const uint64_t xb = static_cast<uint64_t>(ReadCycle(plot, x, cycle)) * PerCycle(&x);
    // A y axis that is an abscissa has one set of values, so it is read from its start whichever
    // cycle the x values come from.
    const uint64_t yb = y_per_cycle ? static_cast<uint64_t>(ReadCycle(plot, y, cycle)) * PerCycle(&y) : 0;
    if (xb + n > x_count || yb + n > y_count) return;
    const float* xd = Data(&x);
    const float* yd = Data(&y);
    // Here x differs from cycle to cycle too, so both coordinates are mapped and the stored x
    // pixels are not used.
    for (uint32_t i = 0; i < n; ++i) points_[i] = wxPoint(MapX(layout_, x, xd[xb + i]), MapY(layout_, y, yd[yb + i]));
    if (plot.colour_map != 0) {
      if (!ColourValues(state_, plot, y_per_cycle ? cycle : 0, n, colours_)) return;
      DrawColourMappedSegments(f.canvas, points_.data(), static_cast<int>(n), colours_.data(), plot.colour_map,
                               plot.trace_style.line_width, plot.trace_style.stepped != 0);
    } else {
      SetTracePen(f, plot.trace_style,
                  multicolour ? MulticolourOfCycle(cycle, plot.cycle_count) : plot.trace_style.line_colour);
      f.canvas.Polyline(points_.data(), static_cast<int>(n));
    }
    // Drawn with no visible-range test, because the range is given in samples and measured x
    // values need not follow their order.
    TraceMarkers(f, plot, points_.data(), n, cycle, false);
    if (state_.mixed_abscissa) DrawResultMarkers(f.draw, &plot, cycle, f.ring, f.marker_size);
  };
  // One calculation is run per cycle, that of the y axis if it has one, else that of the x axis.
  KordalRTCalculation* calculation = y.calculation ? y.calculation.get() : x.calculation.get();

  if (!live) {
    if (calculation) {
      // The calculation gets the displayed cycle and, on success, draw_cycle reads the calculated
      // axis at cycle 0 through ReadCycle, while the other axis may still read its own cycle.
      if (calculation->Calculate(f.displayed)) draw_cycle(f.displayed, false);
    } else if (plot.statistic >= 0) {
      draw_cycle(0, false);
    } else if (plot.all_cycles) {
      for (uint32_t c = 0; c < plot.cycle_count; ++c) draw_cycle(c, plot.all_cycles == 2);
    } else {
      draw_cycle(LastCycle(f.displayed, plot.cycle_count), false);
    }
  } else if (dc > 0) {
    if (!calculation || calculation->Calculate(dc - 1)) draw_cycle(dc - 1, false);
  }
}

// ---- Cycle diagrams ------------------------------------------------------------------------

void DiagramPainter::CycleDiagram(Frame& f, PlotData& plot) {
  const PlotAxis& x = *plot.x_axis;
  const PlotAxis& y = *plot.y_axis;
  if (y.abscissa_kind != ABSCISSA_CYCLE) {
    logmessage(LOG_NOTICE, "Trying to plot cycle graph with non-cycle y axis");
    return;
  }
  if (y.data_source_type == PLOT_ABSCISSA) {
    logmessage(LOG_NOTICE, "Y-Axis with calculated cycle is not currently supported");
    return;
  }
  // In a mixed diagram the cycle results are marks on the crank-angle traces.
  if (state_.mixed_abscissa) return;
  if (Data(&y)) {
    if (x.data_source_type == PLOT_ABSCISSA)
      CycleLine(f, plot);
    else if (Data(&x))
      CycleScatter(f, plot);
    return;
  }
  // What is left is a y axis without data. A parameter is a constant and becomes one level line
  // across the plot's cycles; it needs at least one cycle position to span.
  if (y.data_source_type != PLOT_PARAMETER || plot.cycle_points.empty()) return;
  SetTracePen(f, plot.trace_style, plot.trace_style.line_colour);
  double value = 0.0;
  // A parameter that gives no value is drawn at 0.
  if (!ParameterValue(plot, &value)) value = 0.0;
  const int py = MapY(layout_, y, static_cast<float>(value));
  f.canvas.Line(plot.cycle_points.front().x, py, plot.cycle_points.back().x, py);
}

namespace {

// Where the colour map places a cycle: by its z value when the plot has a z axis, else by its
// own value.
float ColourMapFraction(const PlotData& plot, const PlotAxis* z, uint64_t z_count, int64_t cycle, float v) {
  float c = v;
  if (z) {
    const uint64_t zi = static_cast<uint64_t>(ReadCycle(plot, *z, cycle));
    // A cycle without a z value falls back to its own value, so the point still gets a colour from
    // the map.
    c = zi < z_count && Data(z) ? Data(z)[zi] : v;
  }
  const double range = plot.colour_map_range;
  // The result is not clamped; a range of zero puts every cycle at the start of the map.
  return range != 0.0 ? static_cast<float>((c - static_cast<double>(plot.colour_map_min)) / range) : 0.0f;
}

}  // namespace

// The order one cycle plot's values are walked in, shared by its trace and its mean overlay.
struct DiagramPainter::CycleWalk {
  PlotAxis& y;
  const float* yd;
  uint64_t y_count;
  bool live;
  bool sorted;
  uint64_t positions;

  // Turns a position along the axis into the cycle shown there. With an index map of {4, 0, 2},
  // position 0 shows cycle 4. A wrapped ring starts at its oldest cycle, otherwise position and
  // cycle are the same.
  int64_t CycleAt(const Frame& f, uint64_t k) const {
    if (sorted) return y.index_map[k];
    if (live && f.acq.ring_wrapped) return f.RingPosition(static_cast<int64_t>(k));
    return static_cast<int64_t>(k);
  }
};

void DiagramPainter::CycleLine(Frame& f, PlotData& plot) {
  CycleLineTools(f, plot.trace_style);
  // The order has to be settled before any point is made, as this call may sort the index map that
  // the points and the mean overlay then share.
  const CycleWalk walk = CycleOrder(f, plot);
  const uint32_t count = CyclePoints(f, plot, walk);
  CycleTrace(f, plot, count);
  // The lines and the envelope below span the first to the last cycle position, so they need at
  // least one.
  if (plot.cycle_points.empty()) return;
  CycleMeanLines(f, plot, walk);
  CycleStdDevLines(f, plot);
  if (plot.envelope) CycleEnvelope(f, plot);
}

void DiagramPainter::CycleLineTools(Frame& f, const TraceStyle& style) {
  if (style.marker_type != kMarkerNone) {
    // The markers are drawn while CyclePoints collects the pixels, so their tools must be set
    // before it; CycleTrace sets the line's pen afterwards.
    MarkerTools(f, style);
    return;
  }
  layout_.drawing_pen = CanvasPen{style.marker_colour, 1, kPenStyleSolid};
  f.canvas.SetPen(layout_.drawing_pen);
}

// A live ring is sorted afresh each frame, as new cycles change the order; a recording keeps the
// order its data lengths were sorted in. Too short an index map leaves the cycles unsorted.
DiagramPainter::CycleWalk DiagramPainter::CycleOrder(Frame& f, PlotData& plot) {
  PlotAxis& y = *plot.y_axis;
  CycleWalk walk{
      y, Data(&y), AxisValueCount(state_, plot, y), f.Live(state_, plot), y.sort_order != 0, plot.cycle_count};
  const uint32_t dc = f.acq.display_count;
  if (walk.live && f.acq.ring_wrapped) {
    if (walk.sorted) {
      // Sorting needs a map entry for each shown cycle and data for the whole ring, since the
      // shown cycles may lie anywhere in it.
      walk.sorted = y.index_map.size() >= plot.cycle_count && walk.y_count >= f.acq.ring_size;
      if (walk.sorted) Sort_Values(walk.yd, y.index_map.data(), f.acq.ring_size, dc, plot.cycle_count, y.sort_order);
    }
  } else if (walk.live) {
    // Until the ring has wrapped, only the cycles acquired so far have a value, and only they get
    // a position.
    walk.positions = dc;
    if (walk.sorted) {
      walk.sorted = y.index_map.size() >= dc && walk.y_count >= dc;
      if (walk.sorted) Sort_Index(walk.yd, y.index_map.data(), dc, y.sort_order);
    }
  } else {
    walk.sorted = walk.sorted && y.index_map.size() >= plot.cycle_count;
  }
  // Each position takes its x pixel from cycle_points, so positions without one are dropped.
  walk.positions = std::min<uint64_t>(walk.positions, plot.cycle_points.size());
  return walk;
}

// Fills points_ (and colours_ for a colour-mapped plot) with the shown cycles' pixels, drawing
// their markers on the way; returns how many points it filled.
uint32_t DiagramPainter::CyclePoints(Frame& f, PlotData& plot, const CycleWalk& walk) {
  PlotAxis& y = walk.y;
  const TraceStyle& style = plot.trace_style;
  const bool markers = style.marker_type != kMarkerNone;
  const std::vector<PlotPoint>& xs = plot.cycle_points;
  // Sized for every position, although hidden cycles may leave fewer points; the returned count
  // says how many are valid.
  if (points_.size() < walk.positions) points_.resize(walk.positions);
  if (plot.colour_map != 0 && colours_.size() < walk.positions) colours_.resize(walk.positions);
  const PlotAxis* z = plot.z_axis;
  const uint64_t z_count = z ? AxisValueCount(state_, plot, *z) : 0;
  const uint32_t rate = MarkerSpacing(style);

  uint32_t p = 0;
  for (uint64_t k = 0; k < walk.positions; ++k) {
    const int64_t j = walk.CycleAt(f, k);
    if (!walk.live && y.calculation) y.calculation->Calculate(static_cast<uint32_t>(j));
    if (!plot.IsCycleShown(static_cast<uint32_t>(j))) continue;
    // In both cases the calculation comes before the value is read, because a calculated axis is
    // read at index 0 whatever the cycle. A recording calculates hidden cycles as well, a live
    // ring only the shown ones.
    if (walk.live && y.calculation) y.calculation->Calculate(static_cast<uint32_t>(j));
    const uint64_t index = static_cast<uint64_t>(ReadCycle(plot, y, j));
    if (index >= walk.y_count) continue;
    const float v = walk.yd[index];
    // Taken by position and not by the number of points so far, so a hidden cycle leaves its place
    // on the axis empty and the others do not move up.
    const int px = xs[k].x;
    const int py = MapY(layout_, y, v);
    // The spacing also counts positions, so hiding a cycle does not shift the markers of the
    // others.
    if (markers && k % rate == 0)
      DrawMarker(f.canvas, state_, layout_, &plot, px, py, static_cast<uint32_t>(j), f.marker_size, false);
    points_[p] = wxPoint(px, py);
    // Written at the same index as the point, which keeps the two buffers in step when cycles are
    // skipped.
    if (plot.colour_map != 0) colours_[p] = ColourMapFraction(plot, z, z_count, j, v);
    ++p;
  }
  return p;
}

void DiagramPainter::CycleTrace(Frame& f, const PlotData& plot, uint32_t count) {
  const TraceStyle& style = plot.trace_style;
  // One point makes no line, and a transparent line style means markers only; those have been
  // drawn already.
  if (style.line_style == kPenStyleTransparent || count <= 1) return;
  if (plot.colour_map != 0) {
    DrawColourMappedSegments(f.canvas, points_.data(), static_cast<int>(count), colours_.data(), plot.colour_map,
                             style.line_width, style.stepped != 0);
    return;
  }
  SetTracePen(f, style, style.line_colour);
  kordal::gui::DrawTrace(f.canvas, points_.data(), static_cast<int>(count), style.stepped != 0, Area(layout_),
                         MaskOf(style), trace_scratch_);
}

// A line at value v across the plot's cycles.
void DiagramPainter::CycleLevel(Frame& f, const PlotData& plot, const TraceStyle& style, float v) {
  SetTracePen(f, style, style.line_colour);
  const int py = MapY(layout_, *plot.y_axis, v);
  f.canvas.Line(plot.cycle_points.front().x, py, plot.cycle_points.back().x, py);
}

// The mean as a level, or each cycle's difference from it as a trace.
void DiagramPainter::CycleMeanLines(Frame& f, const PlotData& plot, const CycleWalk& walk) {
  const PlotAxis& y = walk.y;
  const std::vector<PlotPoint>& xs = plot.cycle_points;
  const float m = StatisticValue(plot.statistics.mean);
  if (y.mean_mode == 1) CycleLevel(f, plot, plot.mean_style, m);
  if (y.mean_mode != 2) return;
  const uint64_t count = std::min<uint64_t>(plot.cycle_count, xs.size());
  if (overlay_.size() < count) overlay_.resize(count);
  uint32_t q = 0;
  for (uint64_t k = 0; k < count; ++k) {
    const uint64_t j = walk.sorted && k < y.index_map.size() ? y.index_map[k] : k;
    const uint64_t index = static_cast<uint64_t>(ReadCycle(plot, y, static_cast<int64_t>(j)));
    if (index >= walk.y_count) continue;
    overlay_[q++] = wxPoint(xs[k].x, MapY(layout_, y, walk.yd[index] - m));
  }
  SetTracePen(f, plot.mean_style, plot.mean_style.line_colour);
  kordal::gui::DrawTrace(f.canvas, overlay_.data(), static_cast<int>(q), plot.trace_style.stepped != 0, Area(layout_),
                         MaskOf(plot.mean_style), trace_scratch_);
}

// A standard-deviation mode with a high nibble shows the deviation itself, else the band of
// that many deviations about the mean.
void DiagramPainter::CycleStdDevLines(Frame& f, const PlotData& plot) {
  const PlotAxis& y = *plot.y_axis;
  if (y.std_dev_mode == 0) return;
  const float m = StatisticValue(plot.statistics.mean);
  const float d = StatisticValue(plot.statistics.std_dev);
  if (y.std_dev_mode & 0xF0) {
    CycleLevel(f, plot, plot.std_dev_style, d);
    return;
  }
  const float k = static_cast<float>(y.std_dev_mode);
  // With mean 8, deviation 0.5 and mode 3 the band runs from 6.5 to 9.5.
  CycleLevel(f, plot, plot.std_dev_style, m + k * d);
  CycleLevel(f, plot, plot.std_dev_style, m - k * d);
}

void DiagramPainter::CycleEnvelope(Frame& f, const PlotData& plot) {
  const PlotAxis& y = *plot.y_axis;
  const int x_first = plot.cycle_points.front().x;
  const int x_last = plot.cycle_points.back().x;
  // Pixel rows grow downwards, so the maximum gives the upper edge and the minimum the lower one.
  const int top = MapY(layout_, y, StatisticValue(plot.statistics.maximum));
  const int bottom = MapY(layout_, y, StatisticValue(plot.statistics.minimum));
  if (f.online) f.canvas.SetAntialiasing(true);
  f.canvas.SetPen(CanvasPen{Colour{0, 0, 0}, 1, kPenStyleTransparent});
  Colour colour = plot.envelope_colour;
  colour.alpha = kEnvelopeAlpha;
  f.canvas.SetBrush(CanvasBrush{colour, kBrushStyleSolid});
  // Both end columns and rows belong to the band, hence the plus 1: cycles from pixel 100 to 300
  // make it 201 wide.
  f.canvas.Rectangle(x_first, top, x_last - x_first + 1, bottom - top + 1);
  if (f.mode == kDrawScreen && f.quiet) f.canvas.SetAntialiasing(false);
}

void DiagramPainter::CycleScatter(Frame& f, PlotData& plot) {
  PlotAxis& x = *plot.x_axis;
  PlotAxis& y = *plot.y_axis;
  const TraceStyle& style = plot.trace_style;
  // A scatter has no connecting line, so without a marker type there is nothing to draw.
  if (style.marker_type == kMarkerNone) return;
  MarkerTools(f, style);
  const uint64_t x_count = AxisValueCount(state_, plot, x);
  const uint64_t y_count = AxisValueCount(state_, plot, y);
  const bool live = f.Live(state_, plot);
  const bool wrapped = live && f.acq.ring_wrapped;
  // Before the ring wraps, only the acquired cycles are walked; a wrapped ring and a recording
  // have a value for each of the plot's cycles.
  const uint64_t positions = live && !wrapped ? f.acq.display_count : plot.cycle_count;
  for (uint64_t k = 0; k < positions; ++k) {
    const int64_t j = wrapped ? f.RingPosition(static_cast<int64_t>(k)) : static_cast<int64_t>(k);
    if (!plot.IsCycleShown(static_cast<uint32_t>(j))) continue;
    KordalRTCalculation* calculation = y.calculation ? y.calculation.get() : x.calculation.get();
    // A failed calculation skips the cycle, as index 0 might still hold the result of the cycle
    // before.
    if (calculation && !calculation->Calculate(static_cast<uint32_t>(j))) continue;
    const uint64_t xi = static_cast<uint64_t>(ReadCycle(plot, x, j));
    const uint64_t yi = static_cast<uint64_t>(ReadCycle(plot, y, j));
    if (xi >= x_count || yi >= y_count) continue;
    const int px = MapX(layout_, x, Data(&x)[xi]);
    const int py = MapY(layout_, y, Data(&y)[yi]);
    // A live point outside the plot area is dropped before drawing; for a recording the clip
    // region does the cutting.
    if (live && (px < layout_.x0 || px > layout_.x1 || py < layout_.y0 || py > layout_.y1)) continue;
    DrawMarker(f.canvas, state_, layout_, &plot, px, py, static_cast<uint32_t>(j), f.marker_size, false);
  }
}

// ---- Time, event and histogram diagrams ---------------------------------------------------

void DiagramPainter::TimeDiagram(Frame& f, PlotData& plot) {
  PlotAxis& y = *plot.y_axis;
  const TraceStyle& style = plot.trace_style;
  // A time trace is not divided into cycles, so its calculation runs once, and before the data
  // pointer is read.
  if (y.calculation) y.calculation->Calculate(0);
  const float* yd = Data(&y);
  if (!yd) return;
  const uint64_t y_count = AxisValueCount(state_, plot, y);
  const uint32_t n =
      static_cast<uint32_t>(std::min<uint64_t>(plot.point_count, plot.points.size() >= 4 ? plot.points.size() - 4 : 0));
  if (n == 0) return;
  if (points_.size() < n) points_.resize(n);
  const bool live = f.Live(state_, plot);
  uint32_t marked = n;
  if (!live) {
    if (y_count == 0) return;
    const uint32_t first = std::min(plot.first_visible, n - 1);
    // The last sample is limited by the view, the x pixels and the data, so a source shorter than
    // the plot is drawn as far as it goes.
    const uint32_t last = static_cast<uint32_t>(std::min<uint64_t>({plot.last_visible, n - 1, y_count - 1}));
    if (last < first) return;
    // Only this stretch of points_ is filled. Outside it the buffer may hold an earlier plot's
    // pixels, which is why the marker loop below skips the same samples.
    for (uint32_t i = first; i <= last; ++i) points_[i] = wxPoint(plot.points[i].x, MapY(layout_, y, yd[i]));
    kordal::gui::DrawTrace(f.canvas, points_.data() + first, static_cast<int>(last - first + 1), style.stepped != 0,
                           Area(layout_), MaskOf(style), trace_scratch_);
    if (style.marker_type == kMarkerNone) return;
    for (uint32_t i = 0; i < n; i += MarkerSpacing(style)) {
      if (i < first || i > last) continue;
      MarkerTools(f, style);
      DrawMarker(f.canvas, state_, layout_, &plot, points_[i].x, points_[i].y, 0, f.marker_size, false);
    }
    return;
  }
  const uint32_t t = f.acq.time_samples;
  if (t == 0) return;
  if (f.acq.time_ring_wrapped) {
    for (uint32_t i = 0; i < n; ++i) {
      uint64_t s = static_cast<uint64_t>(i) + t - 1;
      if (s >= n) s -= n;
      // An index beyond the data takes the last value, and a source without data puts its points
      // on the plot's lower edge.
      if (s >= y_count) s = y_count == 0 ? 0 : y_count - 1;
      points_[i] = wxPoint(plot.points[i].x, y_count ? MapY(layout_, y, yd[s]) : layout_.y1);
    }
  } else {
    // Until the ring has wrapped, only the samples acquired so far are drawn, so the trace grows
    // along the axis.
    marked = static_cast<uint32_t>(std::min<uint64_t>({t, n, y_count}));
    for (uint32_t i = 0; i < marked; ++i) points_[i] = wxPoint(plot.points[i].x, MapY(layout_, y, yd[i]));
  }
  kordal::gui::DrawTrace(f.canvas, points_.data(), static_cast<int>(marked), style.stepped != 0, Area(layout_),
                         MaskOf(style), trace_scratch_);
  TraceMarkers(f, plot, points_.data(), marked, 0, false);
}

void DiagramPainter::Histogram(Frame& f, PlotData& plot) {
  PlotAxis& y = *plot.y_axis;
  const uint32_t per_cycle = PerCycle(&y);
  const uint32_t n = static_cast<uint32_t>(
      std::min<uint64_t>({plot.point_count, per_cycle, plot.points.size() >= 4 ? plot.points.size() - 4 : 0}));
  const float* yd = Data(&y);
  if (n == 0 || !yd) return;
  const uint64_t y_count = AxisValueCount(state_, plot, y);
  if (points_.size() < n) points_.resize(n);
  // Draws the bins of one cycle; a cycle the data do not hold completely is left out.
  auto draw_cycle = [&](uint32_t cycle, bool multicolour) {
    const uint64_t base = static_cast<uint64_t>(ReadCycle(plot, y, cycle)) * per_cycle;
    if (base + n > y_count) return;
    for (uint32_t i = 0; i < n; ++i) points_[i] = wxPoint(plot.points[i].x, MapY(layout_, y, yd[base + i]));
    SetTracePen(f, plot.trace_style,
                multicolour ? MulticolourOfCycle(cycle, plot.cycle_count) : plot.trace_style.line_colour);
    // All bins are mapped, but the trace covers the visible ones only. With 50 bins, a first
    // visible bin of 45 and 20 visible ones, 5 bins are drawn.
    const uint32_t first = std::min(plot.first_visible, n - 1);
    const uint32_t count = std::min(plot.visible_count, n - first);
    kordal::gui::DrawTrace(f.canvas, points_.data() + first, static_cast<int>(count), plot.trace_style.stepped != 0,
                           Area(layout_), MaskOf(plot.trace_style), trace_scratch_);
    TraceMarkers(f, plot, points_.data(), n, cycle, false);
  };
  // A live source shows its newest complete cycle and nothing before the first one. A statistic
  // has a single set of bins, and only a recording can show all cycles together.
  if (f.Live(state_, plot)) {
    if (f.acq.display_count > 0) draw_cycle(f.acq.display_count - 1, false);
  } else if (plot.statistic >= 0) {
    draw_cycle(0, false);
  } else if (plot.all_cycles) {
    for (uint32_t c = 0; c < plot.cycle_count; ++c) draw_cycle(c, plot.all_cycles == 2);
  } else {
    draw_cycle(LastCycle(f.displayed, plot.cycle_count), false);
  }
}

// ---- Frequency diagrams --------------------------------------------------------------------

void DiagramPainter::Spectrogram(Frame& f, PlotData& plot) {
  const PlotAxis& x = *plot.x_axis;
  const PlotAxis& y = *plot.y_axis;
  const int W = std::max(layout_.x1 - layout_.x0, 0);
  const int H = std::max(layout_.y1 - layout_.y0, 0);
  const std::size_t cells = static_cast<std::size_t>(W) * static_cast<std::size_t>(H);
  // One cell per pixel of the plot area, where -1 means no value. The grid is kept in the layout
  // and made again when the area's size changes.
  if (layout_.spectrogram.size() != cells) layout_.spectrogram.assign(cells, -1.0f);
  const uint32_t n = PerCycle(&y);
  const float* xd = Data(&x);
  const float* yd = Data(&y);
  const uint64_t x_count = AxisValueCount(state_, plot, x);
  const uint64_t y_count = AxisValueCount(state_, plot, y);
  const bool live_wrapped = f.Live(state_, plot) && f.acq.ring_wrapped;
  const double fx = W > 0 ? (static_cast<double>(x.max) - x.min) / W : 0.0;
  const double fy = H > 0 ? (static_cast<double>(y.max) - y.min) / H : 0.0;
  const double colour_range = plot.colour_map_range;
  // Rows run from the bottom of the plot upwards, like the y axis. With 100 rows over 0 to 50
  // cycles a row stands for half a cycle, so row 90 is at 10 * 0.5 = 5 and shows cycle 5.
  for (int r = H - 1; r >= 0; --r) {
    float* row = layout_.spectrogram.data() + static_cast<std::size_t>(r) * W;
    std::fill(row, row + W, -1.0f);
    const double cd = (H - r) * fy + y.min;
    // Rows below cycle 0 or beyond the data read nothing.
    if (!(cd >= 0.0) || cd >= plot.cycle_count || n == 0 || !xd || !yd) continue;
    const int64_t c = static_cast<int64_t>(cd);
    const int64_t j = live_wrapped ? f.RingPosition(c) : c;
    // An abscissa has one set of frequencies for all cycles; measured frequencies are read from
    // the row's own cycle.
    const uint64_t xb = x.data_source_type == PLOT_ABSCISSA ? 0 : static_cast<uint64_t>(j) * n;
    const uint64_t yb = static_cast<uint64_t>(j) * n;
    if (xb + n > x_count || yb + n > y_count) continue;
    const double df = (static_cast<double>(xd[xb + n - 1]) - xd[xb]) / n;
    // When the bins have no usable spacing this start lies beyond every column, so the row stays
    // empty and the division by df below is not reached.
    double first_column = static_cast<double>(INT_MAX);
    if (df >= kEpsilon && fx > 0.0) first_column = std::floor((xd[xb] - static_cast<double>(x.min)) / fx);
    for (int i = 0; i < W; ++i) {
      if (i < first_column) continue;
      const double fi = x.min + i * fx;
      const double bd = fi / df;
      // Written as a negated test so that NaN is refused too; a column beyond the last bin keeps
      // -1.
      if (!(bd >= 0.0) || bd >= n) continue;
      const uint64_t b = static_cast<uint64_t>(bd);
      const double v = yd[yb + b] - static_cast<double>(plot.colour_map_min);
      row[i] = colour_range != 0.0 ? static_cast<float>(v / colour_range) : 0.0f;
    }
  }
  // At least one pixel each way, so a collapsed plot area still gives an image with a valid size.
  const int w = std::max(W, 1);
  const int h = std::max(H, 1);
  const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3;
  if (image_.size() < bytes) image_.resize(bytes);
  const Colour background = state_.colour_scheme.plot_background;
  // One look-up per table entry rather than per cell: the map is sampled finer than a
  // display shows.
  for (std::size_t k = 0; k < kColourTableSize; ++k) {
    unsigned char red = 0, green = 0, blue = 0;
    kordal::gui::LookUpColour(plot.colour_map, static_cast<double>(k) / (kColourTableSize - 1), red, green, blue);
    colour_table_[k] = Colour{red, green, blue};
  }
  for (int r = 0; r < h; ++r) {
    for (int i = 0; i < w; ++i) {
      const float v = (r < H && i < W) ? layout_.spectrogram[static_cast<std::size_t>(r) * W + i] : -1.0f;
      uint8_t* px = image_.data() + (static_cast<std::size_t>(r) * w + i) * 3;
      // A negative cell shows the plot background. That covers empty cells and also values below
      // the map's minimum: 5 with a minimum of 10 and a range of 40 gives -0.125.
      if (v < 0.0f || std::isnan(v)) {
        px[0] = background.red;
        px[1] = background.green;
        px[2] = background.blue;
      } else {
        // Values above the range take the last colour, because the fraction is capped at 1 before
        // it becomes an index; adding 0.5 rounds to the nearest entry.
        const Colour& c = colour_table_[static_cast<std::size_t>(std::min(v, 1.0f) * (kColourTableSize - 1) + 0.5f)];
        px[0] = c.red;
        px[1] = c.green;
        px[2] = c.blue;
      }
    }
  }
  f.canvas.DrawRgbImage(image_.data(), w, h, layout_.x0, layout_.y0);
}

void DiagramPainter::Spectra(Frame& f, PlotData& plot) {
  const PlotAxis& x = *plot.x_axis;
  PlotAxis& y = *plot.y_axis;
  const uint32_t n = PerCycle(&y);
  const float* xd = Data(&x);
  const float* yd = Data(&y);
  if (n == 0 || !xd || !yd) return;
  const uint64_t x_count = AxisValueCount(state_, plot, x);
  const uint64_t y_count = AxisValueCount(state_, plot, y);
  if (points_.size() < n) points_.resize(n);
  const float s = layout_.x_axis[0].scaler;
  auto draw_cycle = [&](uint32_t cycle, bool multicolour) {
    // The frequencies are shared by all cycles when x is an abscissa, otherwise each cycle brings
    // its own.
    const uint64_t xb = x.data_source_type == PLOT_ABSCISSA ? 0 : static_cast<uint64_t>(ReadCycle(plot, x, cycle)) * n;
    const uint64_t yb = static_cast<uint64_t>(ReadCycle(plot, y, cycle)) * n;
    if (xb + n > x_count || yb + n > y_count) return;
    for (uint32_t i = 0; i < n; ++i) points_[i] = wxPoint(MapX(layout_, x, xd[xb + i]), MapY(layout_, y, yd[yb + i]));
    SetTracePen(f, plot.trace_style,
                multicolour ? MulticolourOfCycle(cycle, plot.cycle_count) : plot.trace_style.line_colour);
    kordal::gui::DrawTrace(f.canvas, points_.data(), static_cast<int>(n), plot.trace_style.stepped != 0, Area(layout_),
                           MaskOf(plot.trace_style), trace_scratch_);
    TraceMarkers(f, plot, points_.data(), n, 0, false);
  };
  if (f.Live(state_, plot)) {
    // The same choice of cycles as in Histogram: newest live cycle, statistic, all cycles, or the
    // displayed one.
    if (f.acq.display_count > 0) draw_cycle(f.acq.display_count - 1, false);
  } else if (plot.statistic >= 0) {
    draw_cycle(0, false);
  } else if (plot.all_cycles) {
    for (uint32_t c = 0; c < plot.cycle_count; ++c) draw_cycle(c, plot.all_cycles == 2);
  } else {
    draw_cycle(LastCycle(f.displayed, plot.cycle_count), false);
  }

  // The overlays' bins come from the acquisition's spectrum settings; they never exceed the
  // plot's points, and a diagram without an acquisition draws none.
  if (!f.acq.present || !(f.acq.spectrum_step > 0.0f) || !(f.acq.spectrum_range >= 0.0f)) return;
  // Both ends of the range count: a range of 20000 in steps of 100 gives 201 bins.
  const double bins = std::floor(f.acq.spectrum_range / f.acq.spectrum_step + 1.0);
  // The minimum is taken in double before the cast, so a huge quotient cannot overflow the
  // unsigned count.
  const uint32_t N =
      static_cast<uint32_t>(std::min<double>({bins, static_cast<double>(plot.point_count), static_cast<double>(n)}));
  if (N == 0) return;
  const double step = f.acq.spectrum_step;
  const double spacing = step * (Get_Analysis_Type_Unit_Class(x.analysis_type) == kFineSpectrumUnitClass ? 50.0 : 1.0);
  // The overlays have no x data of their own; the position follows from the bin number and the bin
  // width, and is clamped as it may lie far outside the view.
  auto bin_x = [&](uint32_t i, double w) { return ClampPixel(layout_.x0 + s * (i * w - x.min)); };
  if (plot.envelope && y.stat_max && y.stat_min) {
    if (polygon_.size() < 2u * N) polygon_.resize(2u * N);
    for (uint32_t i = 0; i < N; ++i) {
      polygon_[i] = wxPoint(bin_x(i, spacing), MapY(layout_, y, y.stat_max[i]));
      polygon_[2 * N - 1 - i] = wxPoint(bin_x(i, spacing), MapY(layout_, y, y.stat_min[i]));
    }
    Envelope(f, polygon_.data(), static_cast<int>(2 * N), plot.envelope_colour);
  }
  if (overlay_.size() < N) overlay_.resize(N);
  auto overlay = [&](const TraceStyle& style, auto value_of) {
    for (uint32_t i = 0; i < N; ++i) overlay_[i] = wxPoint(bin_x(i, step), MapY(layout_, y, value_of(i)));
    SetTracePen(f, style, style.line_colour);
    f.canvas.Polyline(overlay_.data(), static_cast<int>(N));
  };
  // In a spectrum every non-zero mean mode draws the mean itself; the difference curve of the
  // crank-angle plots does not exist here.
  if (y.mean_mode != 0 && y.stat_mean) overlay(plot.mean_style, [&](uint32_t i) { return y.stat_mean[i]; });
  // Unlike the crank-angle overlays, this asks for the mean even when only the deviation is drawn.
  if (y.std_dev_mode != 0 && y.stat_mean && y.stat_std_dev) {
    if (y.std_dev_mode & 0xF0) {
      overlay(plot.std_dev_style, [&](uint32_t i) { return y.stat_std_dev[i]; });
    } else {
      const float k = static_cast<float>(y.std_dev_mode);
      overlay(plot.std_dev_style, [&](uint32_t i) { return y.stat_mean[i] + k * y.stat_std_dev[i]; });
      overlay(plot.std_dev_style, [&](uint32_t i) { return y.stat_mean[i] - k * y.stat_std_dev[i]; });
    }
  }
}

// ---- Highlight, warning tint, printing -------------------------------------------------------

void DiagramPainter::Highlight(Frame& f) {
  const PlotColourScheme& scheme = state_.colour_scheme;
  PlotData* plot = layout_.highlighted_plot;
  // Needs the highlight flag, an active highlight and no running acquisition, so a sample number
  // is not looked up in data that are still changing.
  if (!(scheme.highlight_flags & 1) || !layout_.highlighting || !f.acq.Offline() || !plot) return;
  // The highlighted plot must still be one of this diagram's.
  bool listed = false;
  // The stored pointer is only compared here and not followed until it has been found, because its
  // plot may have been freed since it was highlighted.
  for (const PlotData* p = state_.GetPlotList(); p && !listed; p = p->next) listed = p == plot;
  if (!listed || plot->status != STATUS_OK || plot->hidden || !plot->x_axis || !plot->y_axis) return;
  const PlotAxis& x = *plot->x_axis;
  const PlotAxis& y = *plot->y_axis;
  if (!Data(&x) || !Data(&y) || layout_.highlighted_sample < 0) return;
  layout_.drawing_pen = CanvasPen{scheme.highlighter, scheme.highlighter_width, kPenStyleSolid};
  f.canvas.SetPen(layout_.drawing_pen);
  CanvasBrush brush = layout_.background_brush;
  // A transparent brush leaves just the outline, so the highlighted point stays visible inside the
  // mark.
  brush.style = kBrushStyleTransparent;
  f.canvas.SetBrush(brush);
  const uint64_t index = static_cast<uint64_t>(layout_.highlighted_sample);
  uint64_t sorted = index;
  // The highlighted sample is a position on the axis. In a sorted plot x is read at that position,
  // while y is read at the cycle the index map puts there.
  if (y.sort_order != 0 && index < y.index_map.size()) sorted = y.index_map[index];
  if (index < plot->cycle_count && index < AxisValueCount(state_, *plot, x) &&
      sorted < AxisValueCount(state_, *plot, y)) {
    const double sx = layout_.x_axis[0].scaler;
    const double sy = layout_.y_axis[Side(y)].scaler;
    // Computed in double and not through MapX, since MapX returns a pixel and the range test below
    // needs the value before it is cast.
    const double dx = layout_.x0 + sx * (Data(&x)[index] - static_cast<double>(x.min));
    const double dy = layout_.y1 + sy * (static_cast<double>(y.min) - Data(&y)[sorted]);
    // A point the drawing back-ends cannot take is left out rather than clamped onto the edge.
    if (dx >= kDrawingMin && dx <= kDrawingMax && dy >= kDrawingMin && dy <= kDrawingMax) {
      const int px = static_cast<int>(dx);
      const int py = static_cast<int>(dy);
      const int h = scheme.highlighter_size;
      PlotCanvas& c = f.canvas;
      // Style numbers without a case of their own get the circle; the other shapes are built from
      // the size h around the point.
      switch (scheme.highlighter_style) {
        case 1: c.Rectangle(px - h, py - h, 2 * h + 1, 2 * h + 1); break;
        case 2: {
          const wxPoint t[3] = {{px - h, py + h}, {px + h, py + h}, {px, py - h}};
          c.Polygon(t, 3);
          break;
        }
        case 4:
          c.Line(px - h + 1, py - h + 1, px + h, py + h);
          c.Line(px - h + 1, py + h - 1, px + h, py - h);
          break;
        case 5: {
          const wxPoint d[4] = {{px - h, py}, {px, py - h}, {px + h, py}, {px, py + h}};
          c.Polygon(d, 4);
          break;
        }
        case 7: {
          const wxPoint t[3] = {{px - h, py - h}, {px + h, py - h}, {px, py + h}};
          c.Polygon(t, 3);
          break;
        }
        case 8: {
          // The upper and lower corners of the six-sided mark lie half as far out as its tips: h =
          // 6 puts the tips at 6 and these corners at 3 pixels from the centre.
          const int g = h / 2;
          const wxPoint x6[6] = {{px - h, py}, {px - g, py - h}, {px + g, py - h},
                                 {px + h, py}, {px + g, py + h}, {px - g, py + h}};
          c.Polygon(x6, 6);
          break;
        }
        case 9:
          c.Line(px - h + 1, py, px + h, py);
          c.Line(px, py + h - 1, px, py - h);
          break;
        default: c.Circle(px, py, h + 1); break;
      }
    }
  }
  // The brush is made solid again, so drawing that follows does not inherit the transparent one.
  brush.style = kBrushStyleSolid;
  f.canvas.SetBrush(brush);
}

bool DiagramPainter::WarningTint(Frame& f) {
  bool warn = false;
  for (const PlotData* plot = state_.GetPlotList(); plot && !warn; plot = plot->next) {
    // A plot without classes, or with no class chosen to warn, cannot cause the tint.
    if (!plot->cycle_classification || plot->warn_classes == 0) continue;
    const uint32_t count = plot->classification_count;
    // One common bit is enough: a cycle classified 0x04 warns for a choice of 0x06. A cycle beyond
    // the classified ones does not warn.
    auto warns = [&](uint64_t c) { return c < count && (plot->cycle_classification[c] & plot->warn_classes) != 0; };
    if (!f.Live(state_, *plot)) {
      warn = f.displayed < plot->cycle_count && warns(f.displayed);
    } else {
      const uint32_t dc = f.acq.display_count;
      const uint32_t prev = f.acq.previous_display_count;
      // Every cycle since the previous refresh is tested, so a warning between two redraws is not
      // missed. With a previous count of 8 and a present one of 11, cycles 7 to 10 are looked at.
      const uint64_t from = prev == 0 ? 0 : prev - 1;
      for (uint64_t c = from; c < dc && !warn; ++c) warn = warns(c);
    }
  }
  if (!warn) return false;
  // An alpha of 90 out of 255 tints by about 35 percent and leaves the diagram readable below it.
  f.canvas.SetBrush(CanvasBrush{Colour{255, 0, 0, 90}, kBrushStyleSolid});
  const TextSize size = f.canvas.Size();
  f.canvas.Rectangle(0, 0, size.width, size.height);
  return true;
}

void DiagramPainter::DrawForPrint(PlotCanvas* canvas, int width, int height) {
  if (!canvas || !canvas->IsOk()) return;
  // Calculating the layout for the page can move the cursors and their box, so the window's values
  // are kept here and put back afterwards.
  const int cursor_mode = layout_.cursor_mode;
  const int cursor_1_x = layout_.cursor_1_x;
  const int cursor_2_x = layout_.cursor_2_x;
  const int box_x = layout_.cursorbox_x_offset;
  const int box_y = layout_.cursorbox_y_offset;
  // Switched off before the layout is calculated, so the page is laid out and drawn without
  // cursors.
  layout_.cursor_mode = 0;
  PlotColourScheme saved;
  // The first call changes to the print colours and stores the present ones in `saved`; the call
  // with true puts them back. It runs even when the calculation fails, so the window does not keep
  // the print colours.
  state_.UsePrintColours(false, &saved);
  if (Calculate(state_, layout_, *canvas, width, height)) DrawDiagram(*canvas, kDrawPrinter);
  state_.UsePrintColours(true, &saved);
  layout_.cursor_mode = cursor_mode;
  layout_.cursor_1_x = cursor_1_x;
  layout_.cursor_2_x = cursor_2_x;
  layout_.cursorbox_x_offset = box_x;
  layout_.cursorbox_y_offset = box_y;
  // The layout now holds the page's geometry. Clearing the flag makes DoDrawPlot refuse to paint
  // the window with it until it has been calculated again.
  state_.geometry_calculated.exchange(false);
  if (refresh_) refresh_();
}

}  // namespace kordal::plot
