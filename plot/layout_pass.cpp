#include "plot/layout_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "plot/axis_scale.h"
#include "plot/plot_axes.h"
#include "plot/plot_legend.h"
#include "plot/readout_format.h"
#include "util/log.h"

namespace kordal::plot {
namespace {

constexpr double kDrawingMin = -1073741760.0;
constexpr double kDrawingMax = 1073741951.0;

int ClampPixel(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, kDrawingMin, kDrawingMax));
}

bool IsScaled(int magnitude) { return magnitude < -6 || magnitude > 4; }

// v moved to a multiple of the step (up or down) unless it already is one within 2^-23.
// The quotient is taken in single precision, the precision of the scale itself: 0.5 / 0.05
// is then exactly 10, as the user typed it.
float RoundToStep(float v, float step, bool up) {
  if (!(step > 0.0f)) return v;
  const float q = v / step;
  if (std::fabs(q - std::round(q)) < static_cast<float>(kEpsilon32)) return v;
  return (up ? std::ceil(q) : std::floor(q)) * step;
}

// The value part of an axis layout: step, rounded end, label, multiplier and format.
// `count_up`: the x axis counts its ticks from the minimum; y axes and the key from the
// maximum. The key's ends are never rounded: its ticks start at its top.
void SetScale(AxisLayout& l, float min, float max, uint32_t steps, int magnitude, bool log, bool count_up, bool round,
              const std::string& title) {
  steps = std::max<uint32_t>(steps, 1);
  l.step = (max - min) / static_cast<float>(steps);
  l.number_of_sub_lines = static_cast<int>(steps) - 1;
  l.number_of_ticks = static_cast<int>(steps) + 1;
  l.min = round && count_up ? RoundToStep(min, l.step, true) : min;
  l.max = round && !count_up ? RoundToStep(max, l.step, false) : max;
  l.label = title;
  l.multiplier = 1.0f;
  if (!log && IsScaled(magnitude)) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, " x10^%d", magnitude);
    l.label += suffix;
    l.multiplier = static_cast<float>(std::pow(10.0, -magnitude));
  }
  l.format = TickFormat(magnitude);
}

// The pixel part: spacing, scaler and the tick offset from the counting end.
void SetPixels(AxisLayout& l, float axis_min, float axis_max, uint32_t steps, int length, bool count_up,
               bool tick_offset) {
  steps = std::max<uint32_t>(steps, 1);
  l.tick_spacing = static_cast<double>(length) / steps;
  const float range = axis_max - axis_min;
  l.scaler = range > 0.0f ? static_cast<float>(length) / range : 0.0f;
  l.tick_offset = 0;
  if (tick_offset)
    l.tick_offset = ClampPixel(count_up ? static_cast<double>(l.min - axis_min) * l.scaler
                                        : static_cast<double>(axis_max - l.max) * l.scaler);
  // No tick past the axis: one fewer when the first tick moved inward.
  l.number_of_ticks = static_cast<int>(steps) + (l.tick_offset > 0 ? 0 : 1);
}

int WidestLabel(PlotCanvas& canvas, const AxisLayout& l, bool log, bool count_up, double dpi) {
  int widest = 0;
  for (int i = 0; i <= l.number_of_sub_lines + 1; ++i)
    widest = std::max(widest, static_cast<int>(canvas.TextExtent(TickLabel(l, log, count_up, i)).width / dpi));
  return widest;
}

std::string AxisTitle(const PlotAxis& axis) { return axis.title.empty() ? axis.name : axis.title; }

// The distinct titles of the y axes of one side, in list order.
std::string SideTitle(const PlotData* list, int side) {
  std::string joined;
  std::vector<std::string> seen;
  for (const PlotData* p = list; p; p = p->next) {
    if (!p->y_axis || std::min(p->y_axis->axis_index, 1) != side) continue;
    const std::string title = AxisTitle(*p->y_axis);
    if (title.empty() || std::find(seen.begin(), seen.end(), title) != seen.end()) continue;
    if (!seen.empty()) joined += ", ";
    joined += title;
    seen.push_back(title);
  }
  return joined;
}

int SideOf(const PlotAxis& y) { return y.axis_index == 1 ? 1 : 0; }

bool IsCycleAxis(const PlotAxis* axis) { return axis && axis->abscissa_kind == ABSCISSA_CYCLE; }

// x pixels of one point array from the axis values, and its visible range: from the last
// point left of the plot area to the first point right of it.
void MapPoints(const PlotLayout& layout, const PlotAxis& x, float scaler, const float* d, uint32_t n,
               std::vector<PlotPoint>& points, PlotData& plot) {
  plot.first_visible = plot.last_visible = plot.visible_count = 0;
  if (!d || n == 0) return;
  n = std::min<uint32_t>(n, static_cast<uint32_t>(points.size()));
  uint32_t first = 0, last = n - 1;
  bool found_last = false;
  for (uint32_t i = 0; i < n; ++i) {
    points[i].x = XPixel(layout, x, scaler, d[i]);
    if (points[i].x < layout.x0) first = i;
    if (!found_last && points[i].x > layout.x1) {
      last = i;
      found_last = true;
    }
  }
  if (last < first) last = first;
  plot.first_visible = first;
  plot.last_visible = last;
  plot.visible_count = last - first + 1;
}

}  // namespace

int FontSizeInUse(int setting, int width) { return setting >= 1 ? setting : std::clamp(width / 130, 8, 11); }

FontDescription DiagramFont(const PlotState& state, const PlotLayout& layout) {
  FontDescription font;
  font.face = state.colour_scheme.font_face;
  font.weight = state.colour_scheme.font_weight;
  font.style = state.colour_scheme.font_style;
  font.point_size = layout.font_size;
  return font;
}

std::string TickFormat(int m) {
  if (m < -6) return "%-0.1f";
  if (m < 0) return NumberConversion(ReadoutDigits{-m, false});
  if (m <= 4) return "%0.0f";
  return "%0.1f";
}

int XPixel(const PlotLayout& layout, const PlotAxis& axis, float scaler, float v) {
  const double value = axis.logarithmic ? safe_log10(v) : v;
  return ClampPixel(layout.x0 + static_cast<double>(scaler) * (value - axis.min));
}

int YPixel(const PlotLayout& layout, const PlotAxis& axis, float scaler, float v) {
  const double value = axis.logarithmic ? safe_log10(v) : v;
  return ClampPixel(layout.y1 + static_cast<double>(scaler) * (axis.min - value));
}

bool Calculate(PlotState& state, PlotLayout& layout, PlotCanvas& canvas, int width, int height) {
  std::lock_guard lock(state.Mutex());
  const PlotData* list = state.GetPlotList();
  if (!list || width < 1 || height < 1) {
    state.laid_out = false;
    return false;
  }
  const double dpi = canvas.DpiScale() > 0 ? canvas.DpiScale() : 1.0;

  // The first plot's axes (of each side) decide logarithmic scales and magnitudes.
  const PlotAxis* first_x = nullptr;
  const PlotAxis* first_y[2] = {nullptr, nullptr};
  for (const PlotData* p = list; p; p = p->next) {
    if (!first_x && p->x_axis) first_x = p->x_axis;
    if (p->y_axis && !first_y[SideOf(*p->y_axis)]) first_y[SideOf(*p->y_axis)] = p->y_axis;
  }
  const PlotData* key_plot = state.plot_z_axis ? KeyPlot(list) : nullptr;
  const bool show_left = state.plot_left_y_axis && first_y[0];
  const bool show_right = state.plot_right_y_axis && first_y[1];

  // The old spectrogram buffer is not copied: a successful pass frees it anyway.
  std::vector<float> old_spectrogram = std::move(layout.spectrogram);
  PlotLayout next = layout;
  layout.spectrogram = std::move(old_spectrogram);
  next.font_size = FontSizeInUse(state.colour_scheme.font_size, width);
  canvas.SetFont(DiagramFont(state, next));
  const TextSize zero = canvas.TextExtent("0");
  const int fw = static_cast<int>(zero.width / dpi);
  const int fh = static_cast<int>(zero.height / dpi);
  next.font_reference_width = fw;
  next.font_reference_height = fh;
  next.border_size = 4 * fw + 1;
  next.key_width = 4 * fw + 1;
  next.marker_scaling = static_cast<float>(fw) / 6.0f;
  next.cursorbox_inset = static_cast<int>(2.0 * fw / 3.0);
  next.cursorbox_line_gap = fw / 3;
  next.sample_length = 8 * fw;
  const bool matlab = next.matlab_style != 0;
  const int offset = matlab ? 0 : fw / 2;
  const int tick_height = matlab ? -(fw + 1) : fw + 1;
  const int clearance = fw / 2 + 1;
  const int outward = matlab ? clearance : offset + tick_height + clearance;
  const bool waterfall = next.plot_type == kPlotWaterfallFilled || next.plot_type == kPlotWaterfallWireframe;
  next.waterfall_x_offset = next.waterfall_y_offset = waterfall ? (next.waterfall_cycles - 1) * next.waterfall_step : 0;
  const int wx = next.waterfall_x_offset;
  const int wy = next.waterfall_y_offset;

  // Value parts: for each plot in list order, so the last plot of a side wins.
  next.x_axis.assign(1, AxisLayout{});
  next.y_axis.assign(2, AxisLayout{});
  next.z_axis.assign(1, AxisLayout{});
  next.x_log = first_x && first_x->logarithmic;
  next.y_log[0] = first_y[0] && first_y[0]->logarithmic;
  next.y_log[1] = first_y[1] && first_y[1]->logarithmic;
  const std::string side_title[2] = {SideTitle(list, 0), SideTitle(list, 1)};
  for (const PlotData* p = list; p; p = p->next) {
    if (p->x_axis)
      SetScale(next.x_axis[0], p->x_axis->min, p->x_axis->max, p->x_axis->steps, first_x->magnitude, next.x_log, true,
               true, AxisTitle(*first_x));
    if (p->y_axis) {
      const int side = SideOf(*p->y_axis);
      SetScale(next.y_axis[side], p->y_axis->min, p->y_axis->max, p->y_axis->steps, first_y[side]->magnitude,
               next.y_log[side], false, true, side_title[side]);
    }
  }
  // The colour key spans the key plot's colour range.
  float key_min = 0.0f, key_max = 1.0f;
  uint32_t key_steps = 1;
  if (key_plot) {
    const PlotAxis* scale = key_plot->z_axis ? key_plot->z_axis : key_plot->y_axis;
    next.z_log = scale && scale->logarithmic;
    key_min = key_plot->colour_map_min;
    key_max = key_plot->colour_map_min + key_plot->colour_map_range;
    if (next.z_log) {
      key_min = safe_log10(key_min);
      key_max = safe_log10(key_max);
    }
    key_steps = std::max<uint32_t>(scale ? scale->steps : 1, 1);
    const int key_magnitude = next.z_log ? 1 : axis_magnitude(key_min, key_max, key_steps);
    SetScale(next.z_axis[0], key_min, key_max, key_steps, key_magnitude, next.z_log, false, false,
             scale ? AxisTitle(*scale) : std::string());
  }

  // The plot area: borders, the label bands and titles of the shown axes, the waterfall
  // depth and the colour key.
  const int left_labels = show_left ? WidestLabel(canvas, next.y_axis[0], next.y_log[0], false, dpi) : 0;
  const int right_labels = show_right ? WidestLabel(canvas, next.y_axis[1], next.y_log[1], false, dpi) : 0;
  const int key_labels = key_plot ? WidestLabel(canvas, next.z_axis[0], next.z_log, false, dpi) : 0;
  int top = next.border_size;
  if (next.show_title && !next.title.empty()) {
    FontDescription title_font = DiagramFont(state, next);
    if (next.title_font_size > 0) title_font.point_size = next.title_font_size;
    canvas.SetFont(title_font);
    const TextSize title = canvas.TextExtent(next.title);
    canvas.SetFont(DiagramFont(state, next));
    next.title_x = (width - static_cast<int>(title.width / dpi)) / 2;
    next.title_y = fh / 2;
    top = std::max(top, next.title_y + static_cast<int>(title.height / dpi) + fh / 2);
  }
  next.x0 = next.border_size + (show_left ? fh + clearance + left_labels + outward : 0);
  next.y0 = top + wy;
  int right = next.border_size + wx;
  if (show_right) right += outward + right_labels + clearance + fh;
  const int key_band = key_plot ? fw + next.key_width + 1 + outward + key_labels + clearance + fh : 0;
  right += key_band;
  next.x1 = width - 1 - right;
  next.y1 = height - 1 - next.border_size - outward - 2 * fh;
  if (next.x1 - next.x0 < 2 || next.y1 - next.y0 < 2) {
    state.laid_out = false;
    return false;
  }
  next.x2 = key_plot ? width - 1 - next.border_size - key_band + fw : next.x1;

  // Pixel parts.
  for (const PlotData* p = list; p; p = p->next) {
    if (p->x_axis)
      SetPixels(next.x_axis[0], p->x_axis->min, p->x_axis->max, p->x_axis->steps, next.x1 - next.x0, true, true);
    if (p->y_axis) {
      const int side = SideOf(*p->y_axis);
      SetPixels(next.y_axis[side], p->y_axis->min, p->y_axis->max, p->y_axis->steps, next.y1 - next.y0, false, true);
    }
  }
  if (key_plot) SetPixels(next.z_axis[0], key_min, key_max, key_steps, next.y1 + wy - next.y0, false, false);
  for (AxisLayout& l : next.x_axis) {
    l.offset = offset;
    l.tick_height = tick_height;
    l.tick_font_clearance = clearance;
    l.text_start = next.y1 + outward;
  }
  for (AxisLayout* l : {&next.y_axis[0], &next.y_axis[1], &next.z_axis[0]}) {
    l->offset = offset;
    l->tick_height = tick_height;
    l->tick_font_clearance = clearance;
  }
  next.y_axis[0].text_start = next.x0 - outward;
  next.y_axis[1].text_start = next.x1 + outward;
  next.z_axis[0].text_start = next.x2 + next.key_width + outward;
  next.x_axis_y = next.x_axis[0].text_start + fh;
  next.y_axis_x[0] = next.y_axis[0].text_start - left_labels;
  next.y_axis_x[1] = next.y_axis[1].text_start + right_labels;
  next.z_axis_x = next.z_axis[0].text_start + key_labels;

  // Read-out formats with the decimals of each axis.
  const bool difference = (next.legend_style & 0x4) != 0;
  auto store = [](const ReadoutFormats& formats, AxisLayout& l) {
    for (int i = 0; i < 3; ++i) l.readout_format[i] = formats.format[i];
  };
  store(MakeReadoutFormats(XReadoutDigits(first_x), next.cursor_mode, difference), next.x_axis[0]);
  for (int side = 0; side < 2; ++side)
    store(MakeReadoutFormats(YReadoutDigits(first_y[side]), next.cursor_mode, difference), next.y_axis[side]);
  if (key_plot)
    store(MakeReadoutFormats(YReadoutDigits(key_plot->z_axis ? key_plot->z_axis : key_plot->y_axis), next.cursor_mode,
                             difference),
          next.z_axis[0]);

  // Every plot's x pixels and visible range.
  for (PlotData* p = state.GetPlotList(); p; p = p->next) {
    try {
      p->points.assign(static_cast<std::size_t>(p->point_count) + 4, PlotPoint{});
      if (IsCycleAxis(p->x_axis)) p->cycle_points.assign(p->cycle_count, PlotPoint{});
    } catch (const std::bad_alloc&) {
      kordal::log::ReportAllocationFailure(LOG_ERROR);
      p->points.clear();
      p->cycle_points.clear();
      continue;
    }
    if (!p->x_axis) continue;
    const bool cycles = IsCycleAxis(p->x_axis);
    uint32_t n = 0;
    const float* d = AxisValues(p->x_axis, cycles ? p->cycle_count : p->point_count, &n);
    MapPoints(next, *p->x_axis, next.x_axis[0].scaler, d, n, cycles ? p->cycle_points : p->points, *p);
  }

  // The mixed abscissa: cycle-based and crank-angle-based y axes together.
  bool cycle_y = false, crank_y = false;
  for (const PlotData* p = list; p; p = p->next) {
    if (!p->y_axis) continue;
    cycle_y = cycle_y || p->y_axis->abscissa_kind == ABSCISSA_CYCLE;
    crank_y = crank_y || p->y_axis->abscissa_kind == ABSCISSA_CRANKANGLE;
  }
  state.mixed_abscissa = cycle_y && crank_y;

  if (next.plot_type == kPlotSpectrogram) {
    try {
      next.spectrogram.assign(static_cast<std::size_t>(next.x1 - next.x0) * static_cast<std::size_t>(next.y1 - next.y0),
                              0.0f);
    } catch (const std::bad_alloc&) {
      kordal::log::ReportAllocationFailure(LOG_ERROR);
    }
  }

  layout = std::move(next);
  LayoutLegend(state, layout, canvas, width, height);
  layout.highlighted_plot = nullptr;
  layout.highlighted_sample = -1;
  layout.highlighting = false;
  state.laid_out = true;
  state.geometry_calculated = true;
  return true;
}

}  // namespace kordal::plot
