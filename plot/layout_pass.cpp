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
  const float first = count_up ? l.min : l.max;
  l.tick_decimals =
      TickDecimals(magnitude, static_cast<double>(l.step) * l.multiplier, static_cast<double>(first) * l.multiplier);
  l.format = "%0." + std::to_string(l.tick_decimals) + "f";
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

// The first plot's axes (of each side) decide logarithmic scales and magnitudes.
struct FirstAxes {
  const PlotAxis* x = nullptr;
  const PlotAxis* y[2] = {nullptr, nullptr};
};

FirstAxes FindFirstAxes(const PlotData* list) {
  FirstAxes first;
  for (const PlotData* p = list; p; p = p->next) {
    if (!first.x && p->x_axis) first.x = p->x_axis;
    if (p->y_axis && !first.y[SideOf(*p->y_axis)]) first.y[SideOf(*p->y_axis)] = p->y_axis;
  }
  return first;
}

// What the steps of one pass share: the plots, which axes show, and the text scale.
struct PassInputs {
  const PlotData* list;
  FirstAxes first;
  const PlotData* key_plot;
  bool show_left;
  bool show_right;
  double dpi;
};

PassInputs GatherInputs(const PlotState& state, const PlotCanvas& canvas, const PlotData* list) {
  const double dpi = canvas.DpiScale() > 0 ? canvas.DpiScale() : 1.0;
  const FirstAxes first = FindFirstAxes(list);
  const PlotData* key_plot = state.plot_z_axis ? KeyPlot(list) : nullptr;
  return PassInputs{list, first, key_plot, state.plot_left_y_axis && first.y[0], state.plot_right_y_axis && first.y[1],
                    dpi};
}

// Tick and label placement shared by all axes, from the font's reference width.
struct TickGeometry {
  int offset;
  int tick_height;
  int clearance;
  int outward;  // from an axis line to its tick labels
};

// The widest tick label of each shown axis (0 for one not shown).
struct LabelWidths {
  int left = 0;
  int right = 0;
  int key = 0;
};

// The colour key's value range and step count.
struct KeyRange {
  float min = 0.0f;
  float max = 1.0f;
  uint32_t steps = 1;
};

// A copy of the previous layout to work on; the old spectrogram buffer is not copied: a
// successful pass frees it anyway.
PlotLayout CopyWithoutSpectrogram(PlotLayout& layout) {
  std::vector<float> old_spectrogram = std::move(layout.spectrogram);
  PlotLayout next = layout;
  layout.spectrogram = std::move(old_spectrogram);
  return next;
}

// The font in use, its reference size (the extent of "0") and the sizes derived from it.
void SetFontSizes(const PlotState& state, PlotCanvas& canvas, double dpi, int width, PlotLayout& next) {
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
}

// Matlab style draws its ticks inward, at the axis line itself.
TickGeometry MakeTickGeometry(const PlotLayout& next) {
  const int fw = next.font_reference_width;
  const bool matlab = next.matlab_style != 0;
  const int offset = matlab ? 0 : fw / 2;
  const int tick_height = matlab ? -(fw + 1) : fw + 1;
  const int clearance = fw / 2 + 1;
  const int outward = matlab ? clearance : offset + tick_height + clearance;
  return TickGeometry{offset, tick_height, clearance, outward};
}

void SetWaterfallDepth(PlotLayout& next) {
  const bool waterfall = next.plot_type == kPlotWaterfallFilled || next.plot_type == kPlotWaterfallWireframe;
  next.waterfall_x_offset = next.waterfall_y_offset = waterfall ? (next.waterfall_cycles - 1) * next.waterfall_step : 0;
}

// Value parts: for each plot in list order, so the last plot of a side wins.
void SetValueParts(const PassInputs& in, PlotLayout& next) {
  const PlotAxis* first_x = in.first.x;
  const PlotAxis* const* first_y = in.first.y;
  next.x_axis.assign(1, AxisLayout{});
  next.y_axis.assign(2, AxisLayout{});
  next.z_axis.assign(1, AxisLayout{});
  next.x_log = first_x && first_x->logarithmic;
  next.y_log[0] = first_y[0] && first_y[0]->logarithmic;
  next.y_log[1] = first_y[1] && first_y[1]->logarithmic;
  const std::string side_title[2] = {SideTitle(in.list, 0), SideTitle(in.list, 1)};
  for (const PlotData* p = in.list; p; p = p->next) {
    if (p->x_axis)
      SetScale(next.x_axis[0], p->x_axis->min, p->x_axis->max, p->x_axis->steps, first_x->magnitude, next.x_log, true,
               true, AxisTitle(*first_x));
    if (p->y_axis) {
      const int side = SideOf(*p->y_axis);
      SetScale(next.y_axis[side], p->y_axis->min, p->y_axis->max, p->y_axis->steps, first_y[side]->magnitude,
               next.y_log[side], false, true, side_title[side]);
    }
  }
}

const PlotAxis* KeyScaleAxis(const PlotData& key_plot) { return key_plot.z_axis ? key_plot.z_axis : key_plot.y_axis; }

// The colour key spans the key plot's colour range.
KeyRange SetKeyScale(const PlotData* key_plot, PlotLayout& next) {
  KeyRange key;
  if (!key_plot) return key;
  const PlotAxis* scale = KeyScaleAxis(*key_plot);
  next.z_log = scale && scale->logarithmic;
  key.min = key_plot->colour_map_min;
  key.max = key_plot->colour_map_min + key_plot->colour_map_range;
  if (next.z_log) {
    key.min = safe_log10(key.min);
    key.max = safe_log10(key.max);
  }
  key.steps = std::max<uint32_t>(scale ? scale->steps : 1, 1);
  const int key_magnitude = next.z_log ? 1 : axis_magnitude(key.min, key.max, key.steps);
  SetScale(next.z_axis[0], key.min, key.max, key.steps, key_magnitude, next.z_log, false, false,
           scale ? AxisTitle(*scale) : std::string());
  return key;
}

void SetDecimalSeparators(const PlotState& state, PlotLayout& next) {
  for (std::vector<AxisLayout>* axes : {&next.x_axis, &next.y_axis, &next.z_axis})
    for (AxisLayout& l : *axes) l.decimal_separator = state.decimal_separator;
}

LabelWidths MeasureLabels(const PassInputs& in, PlotCanvas& canvas, const PlotLayout& next) {
  LabelWidths widths;
  widths.left = in.show_left ? WidestLabel(canvas, next.y_axis[0], next.y_log[0], false, in.dpi) : 0;
  widths.right = in.show_right ? WidestLabel(canvas, next.y_axis[1], next.y_log[1], false, in.dpi) : 0;
  widths.key = in.key_plot ? WidestLabel(canvas, next.z_axis[0], next.z_log, false, in.dpi) : 0;
  return widths;
}

// Centres the title above the plot area; answers the plot area's top without the depth.
int PlaceTitle(const PlotState& state, PlotCanvas& canvas, double dpi, int width, PlotLayout& next) {
  int top = next.border_size;
  if (!next.show_title || next.title.empty()) return top;
  const int fh = next.font_reference_height;
  FontDescription title_font = DiagramFont(state, next);
  if (next.title_font_size > 0) title_font.point_size = next.title_font_size;
  canvas.SetFont(title_font);
  const TextSize title = canvas.TextExtent(next.title);
  canvas.SetFont(DiagramFont(state, next));
  next.title_x = (width - static_cast<int>(title.width / dpi)) / 2;
  next.title_y = fh / 2;
  top = std::max(top, next.title_y + static_cast<int>(title.height / dpi) + fh / 2);
  return top;
}

// The plot area inside the borders, the label bands and titles of the shown axes, the
// waterfall depth and the colour key; false when too little of it is left.
bool PlacePlotArea(const PassInputs& in, const TickGeometry& ticks, const LabelWidths& labels, int top, int width,
                   int height, PlotLayout& next) {
  const int fw = next.font_reference_width;
  const int fh = next.font_reference_height;
  const int clearance = ticks.clearance, outward = ticks.outward;
  next.x0 = next.border_size + (in.show_left ? fh + clearance + labels.left + outward : 0);
  next.y0 = top + next.waterfall_y_offset;
  int right = next.border_size + next.waterfall_x_offset;
  if (in.show_right) right += outward + labels.right + clearance + fh;
  const int key_band = in.key_plot ? fw + next.key_width + 1 + outward + labels.key + clearance + fh : 0;
  right += key_band;
  next.x1 = width - 1 - right;
  next.y1 = height - 1 - next.border_size - outward - 2 * fh;
  if (next.x1 - next.x0 < 2 || next.y1 - next.y0 < 2) return false;
  next.x2 = in.key_plot ? width - 1 - next.border_size - key_band + fw : next.x1;
  return true;
}

// Pixel parts, in list order as the value parts.
void SetPixelParts(const PassInputs& in, const KeyRange& key, PlotLayout& next) {
  for (const PlotData* p = in.list; p; p = p->next) {
    if (p->x_axis)
      SetPixels(next.x_axis[0], p->x_axis->min, p->x_axis->max, p->x_axis->steps, next.x1 - next.x0, true, true);
    if (p->y_axis) {
      const int side = SideOf(*p->y_axis);
      SetPixels(next.y_axis[side], p->y_axis->min, p->y_axis->max, p->y_axis->steps, next.y1 - next.y0, false, true);
    }
  }
  if (in.key_plot)
    SetPixels(next.z_axis[0], key.min, key.max, key.steps, next.y1 + next.waterfall_y_offset - next.y0, false, false);
}

// Where each axis draws its ticks and starts its labels, and where its title goes.
void PlaceTicksAndLabels(const TickGeometry& ticks, const LabelWidths& labels, PlotLayout& next) {
  for (AxisLayout& l : next.x_axis) {
    l.offset = ticks.offset;
    l.tick_height = ticks.tick_height;
    l.tick_font_clearance = ticks.clearance;
    l.text_start = next.y1 + ticks.outward;
  }
  for (AxisLayout* l : {&next.y_axis[0], &next.y_axis[1], &next.z_axis[0]}) {
    l->offset = ticks.offset;
    l->tick_height = ticks.tick_height;
    l->tick_font_clearance = ticks.clearance;
  }
  next.y_axis[0].text_start = next.x0 - ticks.outward;
  next.y_axis[1].text_start = next.x1 + ticks.outward;
  next.z_axis[0].text_start = next.x2 + next.key_width + ticks.outward;
  next.x_axis_y = next.x_axis[0].text_start + next.font_reference_height;
  next.y_axis_x[0] = next.y_axis[0].text_start - labels.left;
  next.y_axis_x[1] = next.y_axis[1].text_start + labels.right;
  next.z_axis_x = next.z_axis[0].text_start + labels.key;
}

// Read-out formats with the decimals of each axis.
void SetReadoutFormats(const PassInputs& in, PlotLayout& next) {
  const bool difference = (next.legend_style & 0x4) != 0;
  auto store = [](const ReadoutFormats& formats, AxisLayout& l) {
    for (int i = 0; i < 3; ++i) l.readout_format[i] = formats.format[i];
  };
  store(MakeReadoutFormats(XReadoutDigits(in.first.x), next.cursor_mode, difference), next.x_axis[0]);
  for (int side = 0; side < 2; ++side)
    store(MakeReadoutFormats(YReadoutDigits(in.first.y[side]), next.cursor_mode, difference), next.y_axis[side]);
  if (in.key_plot)
    store(MakeReadoutFormats(YReadoutDigits(KeyScaleAxis(*in.key_plot)), next.cursor_mode, difference), next.z_axis[0]);
}

// Every plot's x pixels and visible range; a plot whose point arrays cannot be allocated
// is left without points.
void MapEveryPlot(PlotState& state, const PlotLayout& next) {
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
}

// The mixed abscissa: cycle-based and crank-angle-based y axes together.
bool HasMixedAbscissa(const PlotData* list) {
  bool cycle_y = false, crank_y = false;
  for (const PlotData* p = list; p; p = p->next) {
    if (!p->y_axis) continue;
    cycle_y = cycle_y || p->y_axis->abscissa_kind == ABSCISSA_CYCLE;
    crank_y = crank_y || p->y_axis->abscissa_kind == ABSCISSA_CRANKANGLE;
  }
  return cycle_y && crank_y;
}

// A buffer that cannot be allocated is reported and left empty.
void AllocateSpectrogram(PlotLayout& next) {
  if (next.plot_type != kPlotSpectrogram) return;
  try {
    next.spectrogram.assign(static_cast<std::size_t>(next.x1 - next.x0) * static_cast<std::size_t>(next.y1 - next.y0),
                            0.0f);
  } catch (const std::bad_alloc&) {
    kordal::log::ReportAllocationFailure(LOG_ERROR);
  }
}

// The new layout replaces the old one; the legend and cursor box are laid out on it and
// no point stays highlighted.
void Adopt(PlotState& state, PlotLayout& layout, PlotLayout& next, PlotCanvas& canvas, int width, int height) {
  layout = std::move(next);
  LayoutLegend(state, layout, canvas, width, height);
  layout.highlighted_plot = nullptr;
  layout.highlighted_sample = -1;
  layout.highlighting = false;
  state.laid_out = true;
  state.geometry_calculated = true;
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

namespace {

constexpr int kMostTickDecimals = 9;

// The fewest decimals that print v within a thousandth of a step of itself: finer than a
// pixel, coarser than the float noise of a scale.
int DecimalsToName(double v, double step) {
  const double tolerance = std::fabs(step) * 1e-3;
  double scale = 1.0;
  for (int d = 0; d < kMostTickDecimals; ++d, scale *= 10.0)
    if (std::fabs(v - std::round(v * scale) / scale) <= tolerance) return d;
  return kMostTickDecimals;
}

}  // namespace

int TickDecimals(int magnitude, double step, double first) {
  const int least = magnitude < -6 ? 1 : magnitude < 0 ? -magnitude : magnitude <= 4 ? 0 : 1;
  if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(first)) return least;
  return std::max({least, DecimalsToName(step, step), DecimalsToName(first, step)});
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
  const PassInputs in = GatherInputs(state, canvas, list);
  PlotLayout next = CopyWithoutSpectrogram(layout);
  SetFontSizes(state, canvas, in.dpi, width, next);
  const TickGeometry ticks = MakeTickGeometry(next);
  SetWaterfallDepth(next);
  SetValueParts(in, next);
  const KeyRange key = SetKeyScale(in.key_plot, next);
  SetDecimalSeparators(state, next);
  const LabelWidths labels = MeasureLabels(in, canvas, next);
  const int top = PlaceTitle(state, canvas, in.dpi, width, next);
  if (!PlacePlotArea(in, ticks, labels, top, width, height, next)) {
    state.laid_out = false;
    return false;
  }
  SetPixelParts(in, key, next);
  PlaceTicksAndLabels(ticks, labels, next);
  SetReadoutFormats(in, next);
  MapEveryPlot(state, next);
  state.mixed_abscissa = HasMixedAbscissa(list);
  AllocateSpectrogram(next);
  Adopt(state, layout, next, canvas, width, height);
  return true;
}

}  // namespace kordal::plot
