#include "plot/plot_legend.h"

#include <algorithm>
#include <cmath>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "plot/cursor_readout.h"
#include "plot/layout_pass.h"
#include "plot/readout_format.h"

namespace kordal::plot {
namespace {

bool SameAbscissa(const PlotData* p) {
  return p->x_axis && p->y_axis && p->x_axis->abscissa_kind == p->y_axis->abscissa_kind;
}

ReadoutFormats FormatsOf(const AxisLayout& l) {
  return ReadoutFormats{{l.readout_format[0], l.readout_format[1], l.readout_format[2]}};
}

// The samples a plot's x data has for the snapping and the cursor indices.
uint32_t SampleCount(const PlotData* p) {
  return p->x_axis->abscissa_kind == ABSCISSA_CYCLE ? p->cycle_count : p->point_count;
}

// The x value under pixel column `px`.
float XValueAt(const PlotLayout& layout, const PlotAxis& x, float scaler, int px) {
  if (!(scaler != 0.0f)) return x.min;
  const double v = static_cast<double>(px - layout.x0) / scaler + x.min;
  return static_cast<float>(x.logarithmic ? std::pow(10.0, v) : v);
}

// Applies the step request and snaps one cursor to the nearest sample of all valid plots.
void SnapCursor(const PlotState& state, const PlotLayout& layout, int pixel, int step, float* value) {
  float best = 3.4028235e38f;
  bool found = false;
  float candidate = *value;
  const float scaler = layout.x_axis.empty() ? 0.0f : layout.x_axis[0].scaler;
  for (const PlotData* p = state.GetPlotList(); p; p = p->next) {
    if (!SameAbscissa(p) || p->status != STATUS_OK) continue;
    const float target = step == 0 ? XValueAt(layout, *p->x_axis, scaler, pixel) : *value;
    uint32_t n = 0;
    const float* d = AxisValues(p->x_axis, SampleCount(p), &n);
    if (!d) continue;
    const int64_t i = static_cast<int64_t>(NearestSample(d, n, target)) + step;
    if (i < 0 || i >= static_cast<int64_t>(n)) continue;
    const float distance = std::fabs(d[i] - target);
    if (distance < best) {
      best = distance;
      candidate = d[i];
      found = true;
    }
  }
  if (found) *value = candidate;
}

int CursorPixel(const PlotLayout& layout, const PlotAxis& x, float scaler, float value) {
  return XPixel(layout, x, scaler, value);
}

bool ShowsLine(const PlotData* p) {
  if (p->trace_style.line_style != kPenStyleTransparent) return true;
  const PlotAxis* y = p->y_axis;
  if (!y) return false;
  if (y->mean_mode != 0 && p->mean_style.line_style != kPenStyleTransparent) return true;
  if (y->plot_sum == 1 && p->sum_style.line_style != kPenStyleTransparent) return true;
  return y->std_dev_mode != 0 && p->std_dev_style.line_style != kPenStyleTransparent;
}

}  // namespace

const float* AxisValues(const PlotAxis* axis, uint32_t wanted, uint32_t* count) {
  *count = 0;
  if (!axis || !axis->channel_data || !axis->channel_data->data) return nullptr;
  // Only the values the axis holds are read, whatever the plot claims.
  *count = std::min(wanted, axis->channel_data->samples_per_cycle);
  return axis->channel_data->data;
}

uint32_t NearestSample(const float* d, uint32_t n, float target) {
  if (n == 0 || target < d[0]) return 0;
  if (target >= d[n - 1]) return n - 1;
  uint32_t i = 0;
  while (i + 1 < n && !(target <= d[i + 1])) ++i;
  if (i + 1 < n && target > (d[i] + d[i + 1]) / 2.0f) ++i;
  return i;
}

int SampleAtOrBefore(const float* d, uint32_t n, float value) {
  if (n == 0 || d[0] > value || value > d[n - 1]) return -1;
  uint32_t i = 0;
  while (i < n && !(value <= d[i])) ++i;
  if (i >= n) return -1;
  if (d[i] > value && i > 0) --i;
  return static_cast<int>(i);
}

std::vector<LegendRow> LegendRows(const PlotState& state, uint32_t legend_label) {
  std::vector<LegendRow> rows;
  const DAQStructure* daq = state.GetDAQ();
  const StatisticSuffixTable* table = daq ? &daq->stats_names : nullptr;
  for (const PlotData* p = state.GetPlotList(); p; p = p->next) {
    if (!SameAbscissa(p) || p->hidden) continue;
    const PlotAxis& y = *p->y_axis;
    std::vector<ReadoutLine> lines{ReadoutLine::kOwn};
    if (y.plot_sum == 1) lines.push_back(ReadoutLine::kSum);
    if (y.std_dev_mode != 0) lines.push_back(ReadoutLine::kStdDev);
    if (p->envelope) {
      lines.push_back(ReadoutLine::kMaximum);
      lines.push_back(ReadoutLine::kMinimum);
    }
    if (y.mean_mode == 1) lines.push_back(ReadoutLine::kMean);
    if (y.mean_mode == 2) lines.push_back(ReadoutLine::kDifference);
    for (ReadoutLine line : lines) {
      ReadoutLabelInputs in;
      const std::string suffix = p->statistic == -1 ? ReadoutSuffix(table, line) : std::string();
      in.axis_name = y.name;
      in.suffix = suffix;
      in.plot_label = p->label;
      in.source_name = p->data_source ? p->data_source->display_name.c_str() : nullptr;
      in.channel_name = std::string_view(y.channel_name, sizeof y.channel_name);
      in.analysis_result = y.data_source_type == PLOT_ANALYSIS;
      in.crank_angle = p->x_axis->abscissa_kind == ABSCISSA_CRANKANGLE;
      in.cycle_number = p->cycle_count;
      rows.push_back(LegendRow{p, y.name + suffix, ReadoutLabel(static_cast<int>(legend_label), in)});
    }
  }
  return rows;
}

namespace {

// The box's texts are measured in the diagram font, in device-independent pixels.
struct LegendMeasure {
  PlotCanvas& canvas;
  double dpi;
  int mode;
  bool cursors;     // the box shows the values at one or two cursors
  bool difference;  // the difference between the cursors
  bool laid_out;    // the axes have their scalers and readout formats

  int Width(const std::string& text) const { return static_cast<int>(canvas.TextExtent(text).width / dpi); }
};

// The header: the x axis at both ends of its range (each end in either cursor's place).
int HeaderWidth(const LegendMeasure& m, const PlotLayout& layout, const PlotData* head) {
  if (!m.cursors || !head || !head->x_axis || !m.laid_out) return 0;
  const PlotAxis& x = *head->x_axis;
  const ReadoutFormats formats = FormatsOf(layout.x_axis[0]);
  return std::max(m.Width(ReadoutHeaderText(formats, m.mode, m.difference, x.name, x.min, x.max, x.units)),
                  m.Width(ReadoutHeaderText(formats, m.mode, m.difference, x.name, x.max, x.min, x.units)));
}

// One row per plot and statistic line, wide enough for the y axis' values at both ends of its
// range; widens *box_width and adds each row's line to *box_height.
void SizeRows(const LegendMeasure& m, const PlotState& state, const PlotLayout& layout, int line, int* box_width,
              int* box_height) {
  for (const LegendRow& row : LegendRows(state, layout.legend_label)) {
    int row_width = m.Width(row.label);
    if (m.cursors && m.laid_out) {
      const PlotAxis& y = *row.plot->y_axis;
      const ReadoutFormats formats = FormatsOf(layout.y_axis[y.axis_index == 1 ? 1 : 0]);
      const ReadoutValues low_high{true, 0, 0, y.min, y.max};
      const ReadoutValues high_low{true, 0, 0, y.max, y.min};
      row_width = std::max(m.Width(ReadoutValueText(formats, m.mode, m.difference, row.label, low_high, y.units)),
                           m.Width(ReadoutValueText(formats, m.mode, m.difference, row.label, high_low, y.units)));
    }
    *box_width = std::max(*box_width, row_width);
    *box_height += line;
  }
}

// Snapping of moved cursors, with the cursor keys' steps; the requests are used up.
void SnapMovedCursors(const PlotState& state, PlotLayout& layout) {
  if (layout.dragging_cursor_1 || layout.cursor_1_moved)
    SnapCursor(state, layout, layout.cursor_1_x, layout.cursor_1_step, &layout.cursor_1_value);
  layout.cursor_1_moved = false;
  layout.cursor_1_step = 0;
  if (layout.dragging_cursor_2 || layout.cursor_2_moved)
    SnapCursor(state, layout, layout.cursor_2_x, layout.cursor_2_step, &layout.cursor_2_value);
  layout.cursor_2_moved = false;
  layout.cursor_2_step = 0;
}

void PlaceCursors(PlotLayout& layout, const PlotData* head, bool laid_out) {
  if (!head || !head->x_axis || !laid_out) return;
  const float scaler = layout.x_axis[0].scaler;
  if (layout.cursor_mode >= 1) layout.cursor_1_x = CursorPixel(layout, *head->x_axis, scaler, layout.cursor_1_value);
  if (layout.cursor_mode == 2) layout.cursor_2_x = CursorPixel(layout, *head->x_axis, scaler, layout.cursor_2_value);
}

// Every plot's sample at each cursor.
void FindCursorSamples(PlotState& state, const PlotLayout& layout) {
  for (PlotData* p = state.GetPlotList(); p; p = p->next) {
    if (!SameAbscissa(p) || p->status != STATUS_OK) continue;
    uint32_t n = 0;
    const float* d = AxisValues(p->x_axis, SampleCount(p), &n);
    p->cursor1_sample = d ? SampleAtOrBefore(d, n, layout.cursor_1_value) : -1;
    p->cursor2_sample = d ? SampleAtOrBefore(d, n, layout.cursor_2_value) : -1;
  }
}

// The box must also hold the texts it will show at the cursors' present samples, which the
// same formatter makes for the drawing.
int ShownTextsWidth(const LegendMeasure& m, const PlotState& state, const PlotLayout& layout) {
  int shown = m.Width(ReadoutHeader(state, layout));
  for (const ReadoutBoxLine& box_line : ReadoutBoxLines(state, layout, ReadoutRing{}))
    shown = std::max(shown, m.Width(box_line.text));
  return shown;
}

// The sample column shows a line's sample when any plot has a line, else room for the
// largest marker; returns the width it takes.
int SampleColumnWidth(PlotLayout& layout, const PlotData* head) {
  bool any_line = false;
  int largest_marker = 0;
  for (const PlotData* p = head; p; p = p->next) {
    any_line = any_line || ShowsLine(p);
    largest_marker = std::max(largest_marker, p->trace_style.marker_size);
  }
  if (any_line) {
    layout.marker_column = 0;
    return layout.cursorbox_inset + layout.sample_length;
  }
  layout.marker_column = largest_marker;
  return 3 * largest_marker + layout.cursorbox_inset;
}

void KeepBoxInWindow(PlotLayout& layout, int width, int height) {
  const int box_width = layout.cursorbox_width;
  const int box_height = layout.cursorbox_height;
  if (layout.x0 + layout.cursorbox_x_offset + box_width > width)
    layout.cursorbox_x_offset = width - box_width - layout.x0;
  if (layout.x0 + layout.cursorbox_x_offset < 0) layout.cursorbox_x_offset = -layout.x0;
  if (layout.y0 + layout.cursorbox_y_offset + box_height > height)
    layout.cursorbox_y_offset = height - box_height - layout.y0;
  if (layout.y0 + layout.cursorbox_y_offset < 0) layout.cursorbox_y_offset = -layout.y0;
}

}  // namespace

void LayoutLegend(PlotState& state, PlotLayout& layout, PlotCanvas& canvas, int width, int height) {
  const double dpi = canvas.DpiScale() > 0 ? canvas.DpiScale() : 1.0;
  canvas.SetFont(DiagramFont(state, layout));
  const int mode = layout.cursor_mode;
  const LegendMeasure m{canvas,
                        dpi,
                        mode,
                        mode == 1 || mode == 2,
                        (layout.legend_style & 0x4) != 0,
                        !layout.x_axis.empty() && layout.y_axis.size() == 2};
  const int line = layout.cursorbox_line_gap + layout.font_reference_height;
  const PlotData* head = state.GetPlotList();

  int box_width = HeaderWidth(m, layout, head);
  int box_height = mode != 0 ? line : 0;
  SizeRows(m, state, layout, line, &box_width, &box_height);
  box_width += layout.cursorbox_inset;

  SnapMovedCursors(state, layout);
  PlaceCursors(layout, head, m.laid_out);
  FindCursorSamples(state, layout);
  if (m.laid_out && head) box_width = std::max(box_width, ShownTextsWidth(m, state, layout) + layout.cursorbox_inset);

  // Margins and the sample column.
  if (box_height > 0) box_height += layout.cursorbox_line_gap;
  box_width += 2 * layout.cursorbox_inset;
  if (layout.legend_style & 0x2) box_width += SampleColumnWidth(layout, head);
  layout.cursorbox_width = box_width;
  layout.cursorbox_height = box_height;
  KeepBoxInWindow(layout, width, height);
}

}  // namespace kordal::plot
