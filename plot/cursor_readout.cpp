#include "plot/cursor_readout.h"

#include <wx/defs.h>

#include <algorithm>
#include <cmath>

#include "analysis/abscissa.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "plot/plot_state.h"

namespace kordal::plot {

namespace {

constexpr float kNoFrequency = 3.4028235e38f;
constexpr int32_t kCoarseSpectrumUnitClass = 19;
constexpr int kItalic = 93;

// The values a line reads from: an array bounded by the values it holds, or one value.
struct Series {
  const float* data = nullptr;
  uint64_t count = 0;
  bool single = false;
  double value = 0.0;

  bool Present() const { return single || data; }
  bool At(int64_t index, double* out) const {
    if (index < 0) return false;
    if (single) {
      if (index != 0) return false;
      *out = value;
      return true;
    }
    if (!data || static_cast<uint64_t>(index) >= count) return false;
    *out = data[index];
    return true;
  }
};

Series Array(const float* data, uint64_t count) { return Series{data, data ? count : 0, false, 0.0}; }

bool IsLive(const PlotState& state, const PlotData& plot) {
  const DAQStructure* daq = state.GetDAQ();
  return daq && daq->daq_status.load() != DAQ_OFFLINE && ShowsLiveSource(state, plot);
}

bool PerCycleScatter(const PlotData& plot) {
  const PlotAxis& x = *plot.x_axis;
  const PlotAxis& y = *plot.y_axis;
  return x.abscissa_kind == ABSCISSA_CYCLE && y.abscissa_kind == ABSCISSA_CYCLE &&
         x.data_source_type != PLOT_ABSCISSA && y.data_source_type != PLOT_ABSCISSA;
}

const float* StatisticTrace(const PlotAxis& y, ReadoutLine line) {
  switch (line) {
    case ReadoutLine::kSum: return y.stat_sum;
    case ReadoutLine::kStdDev: return y.stat_std_dev;
    case ReadoutLine::kMaximum: return y.stat_max;
    case ReadoutLine::kMinimum: return y.stat_min;
    case ReadoutLine::kMean:
    case ReadoutLine::kDifference: return y.stat_mean;
    case ReadoutLine::kOwn: break;
  }
  return nullptr;
}

// The statistic lines of a plot, in the order the box shows them.
std::vector<ReadoutLine> LinesOf(const PlotData& plot) {
  const PlotAxis& y = *plot.y_axis;
  std::vector<ReadoutLine> lines{ReadoutLine::kOwn};
  if (y.plot_sum) lines.push_back(ReadoutLine::kSum);
  if (y.std_dev_mode != 0) lines.push_back(ReadoutLine::kStdDev);
  if (plot.envelope) {
    lines.push_back(ReadoutLine::kMaximum);
    lines.push_back(ReadoutLine::kMinimum);
  }
  if (y.mean_mode == 1) lines.push_back(ReadoutLine::kMean);
  if (y.mean_mode == 2) lines.push_back(ReadoutLine::kDifference);
  return lines;
}

bool Shown(const PlotData& plot) {
  return plot.x_axis && plot.y_axis && !plot.hidden && plot.y_axis->abscissa_kind == plot.x_axis->abscissa_kind;
}

// The sample of a cycle plot at a cursor position: the ring slot on a wrapped live ring and
// the sorted cycle of a sorted axis. -1 stays -1, and so does a position the sort has no
// entry for.
int32_t CyclePosition(int32_t position, bool live, const ReadoutRing& ring, const PlotAxis& y) {
  if (position < 0) return -1;
  int64_t p = position;
  if (live && ring.wrapped) {
    p = static_cast<int64_t>(ring.spare) + p + ring.next_slot;
    if (ring.slots > 0 && p >= ring.slots) p -= ring.slots;
  }
  if (y.sort_order != 0 && !y.index_map.empty()) {
    if (p < 0 || static_cast<uint64_t>(p) >= y.index_map.size()) return -1;
    p = y.index_map[static_cast<size_t>(p)];
  }
  return p > INT32_MAX ? -1 : static_cast<int32_t>(p);
}

// Relative luminance of an sRGB colour.
double Luminance(Colour c) {
  auto linear = [](uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

double Contrast(Colour a, Colour b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr double kReadableContrast = 4.5;

Colour LineColour(const PlotData& plot, ReadoutLine line) {
  switch (line) {
    case ReadoutLine::kOwn:
      if (plot.trace_style.marker_type != kMarkerNone && PerCycleScatter(plot)) return plot.trace_style.marker_colour;
      return plot.trace_style.line_colour;
    case ReadoutLine::kSum: return plot.sum_style.line_colour;
    case ReadoutLine::kStdDev: return plot.std_dev_style.line_colour;
    case ReadoutLine::kMaximum:
    case ReadoutLine::kMinimum: return plot.envelope_colour;
    case ReadoutLine::kMean:
    case ReadoutLine::kDifference: return plot.mean_style.line_colour;
  }
  return plot.trace_style.line_colour;
}

// The pen of a line's sample.
CanvasPen SamplePen(const PlotData& plot, ReadoutLine line) {
  const TraceStyle* style = &plot.trace_style;
  Colour colour = plot.trace_style.line_colour;
  switch (line) {
    case ReadoutLine::kOwn: break;
    case ReadoutLine::kMaximum:
    case ReadoutLine::kMinimum: colour = plot.envelope_colour; break;
    case ReadoutLine::kMean:
    case ReadoutLine::kDifference:
      style = &plot.mean_style;
      colour = style->line_colour;
      break;
    case ReadoutLine::kStdDev:
      style = &plot.std_dev_style;
      colour = style->line_colour;
      break;
    case ReadoutLine::kSum:
      style = &plot.sum_style;
      colour = style->line_colour;
      break;
  }
  return CanvasPen{colour, style->line_width, style->line_style};
}

ReadoutFormats FormatsOf(const AxisLayout& layout) {
  ReadoutFormats f;
  for (int i = 0; i < 3; ++i) f.format[i] = layout.readout_format[i];
  return f;
}

// Everything one plot's lines share.
struct PlotReadout {
  bool live = false;
  bool held = true;  // the plot counts a cycle (PlotHoldsCycles): else no line has a value
  bool no_data = false;
  uint32_t shown = 0;
  uint64_t offset = 0;
  int32_t i1 = -1;
  int32_t i2 = -1;
  uint32_t label_cycle = 0;  // what label 4 counts
};

PlotReadout ReadPlot(const PlotState& state, const PlotLayout& layout, const ReadoutRing& ring, const PlotData& p) {
  PlotReadout r;
  const PlotAxis& x = *p.x_axis;
  const PlotAxis& y = *p.y_axis;
  const DAQStructure* daq = state.GetDAQ();
  r.live = IsLive(state, p);
  const uint32_t current = state.GetCurrentCycle();
  const uint32_t newest = ring.next_slot == 0 ? 0 : ring.next_slot - 1;
  const bool trace = x.abscissa_kind == ABSCISSA_CRANKANGLE || x.abscissa_kind == ABSCISSA_FREQUENCY;
  if (layout.cursor_mode != 0) {
    r.i1 = p.cursor1_sample;
    r.i2 = p.cursor2_sample;
    if (trace) {
      r.shown = r.live ? newest : std::min(current, p.cycle_count == 0 ? 0 : p.cycle_count - 1);
      const uint64_t per_cycle = y.channel_data ? y.channel_data->samples_per_cycle : 0;
      if (y.data_source_type == PLOT_DATA || y.data_source_type == PLOT_ANALYSIS) r.offset = r.shown * per_cycle;
    } else if (x.abscissa_kind == ABSCISSA_CYCLE) {
      r.i1 = CyclePosition(r.i1, r.live, ring, y);
      r.i2 = CyclePosition(r.i2, r.live, ring, y);
    }
  } else if (x.abscissa_kind == ABSCISSA_CRANKANGLE) {
    if (!r.live) {
      r.shown = current;
      r.no_data = current >= p.cycle_count;
    } else {
      r.shown = ring.wrapped ? ring.slots : newest;
    }
  }
  r.held = PlotHoldsCycles(p);
  if (p.status != STATUS_OK || !r.held) r.no_data = true;
  r.label_cycle = r.shown + 1;
  if (r.live && ring.wrapped && daq) r.label_cycle = daq->cycles;
  return r;
}

// What one line reads: its values (and for a difference the shown cycle's own samples), the
// value indices at the two cursors and the offset of the shown cycle in its values.
struct LineSource {
  Series d;
  Series rdata;
  int32_t i1 = -1;
  int32_t i2 = -1;
  int32_t r1 = -1;
  int32_t r2 = -1;
  uint64_t o = 0;
};

void OwnSource(const PlotState& state, const PlotData& p, const PlotReadout& pr, LineSource* s) {
  const PlotAxis& y = *p.y_axis;
  if (y.data_source_type == PLOT_PARAMETER) {
    double v = 0.0;
    if (ParameterValue(p, &v)) s->d = Series{nullptr, 0, true, v};
    s->i1 = s->i2 = 0;
    s->o = 0;
  } else if (!pr.no_data && y.channel_data && y.channel_data->data) {
    s->d = Array(y.channel_data->data, AxisValueCount(state, p, y));
  }
  if (p.statistic != -1 || y.calculation) s->o = 0;
}

// A trace's statistic holds one value per sample (a spectrum's cursors name frequency bins),
// a cycle plot's a single value.
void StatisticSource(const PlotState& state, const PlotLayout& layout, const PlotData& p, ReadoutLine line,
                     LineSource* s) {
  const PlotAxis& x = *p.x_axis;
  const bool frequency = x.abscissa_kind == ABSCISSA_FREQUENCY;
  s->o = 0;
  if (x.abscissa_kind == ABSCISSA_CRANKANGLE || frequency) {
    s->d = Array(StatisticTrace(*p.y_axis, line), p.point_count);
    if (frequency) {
      const DAQStructure* daq = state.GetDAQ();
      const int32_t unit_class = Get_Analysis_Type_Unit_Class(x.analysis_type);
      FrequencyToBin(daq, unit_class, layout.cursor_1_value, &s->i1);
      FrequencyToBin(daq, unit_class, layout.cursor_2_value, &s->i2);
    }
  } else {
    s->d = Array(StatisticTrace(*p.y_axis, line), 1);
    s->i1 = s->i2 = 0;
  }
}

void MeanSource(const PlotState& state, const PlotData& p, const PlotReadout& pr, ReadoutLine line, LineSource* s) {
  const PlotAxis& x = *p.x_axis;
  const PlotAxis& y = *p.y_axis;
  if (x.abscissa_kind == ABSCISSA_CRANKANGLE || x.abscissa_kind == ABSCISSA_FREQUENCY) {
    s->d = Array(y.stat_mean, p.point_count);
    if (line == ReadoutLine::kMean) s->o = 0;
  } else {
    s->d = Array(y.stat_mean, 1);
    s->i1 = s->i2 = 0;
    s->o = 0;
  }
  if (line != ReadoutLine::kDifference) return;
  // The shown cycle's own samples, less the mean; without them the line shows dashes.
  if (!pr.no_data && y.channel_data && y.channel_data->data)
    s->rdata = Array(y.channel_data->data, AxisValueCount(state, p, y));
  s->r1 = pr.i1;
  s->r2 = pr.i2;
}

LineSource SourceOf(const PlotState& state, const PlotLayout& layout, const PlotData& p, const PlotReadout& pr,
                    ReadoutLine line) {
  const PlotAxis& x = *p.x_axis;
  const bool trace = x.abscissa_kind == ABSCISSA_CRANKANGLE || x.abscissa_kind == ABSCISSA_FREQUENCY;
  LineSource s;
  // A plot of a source that holds no cycle reads nothing, its statistics neither: its buffers
  // keep what an earlier run left in them.
  if (!pr.held) return s;
  s.i1 = pr.i1;
  s.i2 = pr.i2;
  s.o = pr.offset;
  // The statistic lines of cycle plots and other abscissas have no sample.
  if (layout.cursor_mode != 0 && !trace && line != ReadoutLine::kOwn && line != ReadoutLine::kDifference)
    s.i1 = s.i2 = -1;
  switch (line) {
    case ReadoutLine::kOwn: OwnSource(state, p, pr, &s); break;
    case ReadoutLine::kSum:
    case ReadoutLine::kStdDev:
    case ReadoutLine::kMaximum:
    case ReadoutLine::kMinimum: StatisticSource(state, layout, p, line, &s); break;
    case ReadoutLine::kMean:
    case ReadoutLine::kDifference: MeanSource(state, p, pr, line, &s); break;
  }
  return s;
}

// The values at the two cursors; an index of -1 where there is none.
ReadoutValues ValuesOf(const LineSource& s, ReadoutLine line) {
  ReadoutValues values;
  values.has_data = s.d.Present() && (line != ReadoutLine::kDifference || s.rdata.Present());
  auto value_at = [&](int32_t ik, int32_t rk, double* out) {
    if (ik == -1) return false;
    double mean = 0.0;
    if (line == ReadoutLine::kDifference) {
      double sample = 0.0;
      if (rk < 0 || !s.rdata.At(static_cast<int64_t>(s.o) + rk, &sample) || !s.d.At(ik, &mean)) return false;
      *out = sample - mean;
      return true;
    }
    return s.d.At(static_cast<int64_t>(s.o) + ik, out);
  };
  values.index1 = value_at(s.i1, s.r1, &values.value1) ? s.i1 : -1;
  values.index2 = value_at(s.i2, s.r2, &values.value2) ? s.i2 : -1;
  return values;
}

std::string LineLabel(const PlotState& state, const PlotLayout& layout, const PlotData& p, const PlotReadout& pr,
                      ReadoutLine line) {
  const PlotAxis& y = *p.y_axis;
  const DAQStructure* daq = state.GetDAQ();
  const StatisticSuffixTable* table = daq ? &daq->stats_names : nullptr;
  // A plot of one statistic trace is named by its axis alone, as the legend layout measures it.
  const std::string suffix = p.statistic == -1 ? ReadoutSuffix(table, line) : std::string();
  ReadoutLabelInputs in;
  in.axis_name = y.name;
  in.suffix = suffix;
  in.plot_label = p.label;
  in.source_name = p.data_source ? p.data_source->display_name.c_str() : nullptr;
  in.channel_name = std::string_view(y.channel_name, sizeof y.channel_name);
  in.analysis_result = y.data_source_type == PLOT_ANALYSIS;
  in.crank_angle = p.x_axis->abscissa_kind == ABSCISSA_CRANKANGLE;
  in.no_data = pr.no_data;
  in.cycle_number = pr.label_cycle;
  return ReadoutLabel(static_cast<int>(layout.legend_label), in);
}

std::string LineText(const PlotState& state, const PlotLayout& layout, const PlotData& p, const PlotReadout& pr,
                     ReadoutLine line) {
  const ReadoutValues values = ValuesOf(SourceOf(state, layout, p, pr, line), line);
  const std::string label = LineLabel(state, layout, p, pr, line);
  const PlotAxis& y = *p.y_axis;
  const int side = y.axis_index == 1 ? 1 : 0;
  ReadoutFormats formats;
  if (layout.y_axis.size() > static_cast<size_t>(side)) formats = FormatsOf(layout.y_axis[side]);
  return ReadoutValueText(formats, layout.cursor_mode, (layout.legend_style & 0x4) != 0, label, values, y.units);
}

}  // namespace

bool FrequencyToBin(const DAQStructure* daq, int32_t unit_class, float frequency, int32_t* index) {
  if (!daq || !index) return false;
  const double range = daq->analysis_config.fft_stats_maximum;
  const double step = daq->analysis_config.fft_stats_resolution;
  // A range or step of 0 has no bins; dividing by it would give none either.
  if (!(range > 0.0) || !(step > 0.0) || !std::isfinite(range) || !std::isfinite(step)) return false;
  if (!(frequency < kNoFrequency)) return false;
  const double bins = std::trunc(range / step + 1.0);
  if (!(bins >= 1.0) || bins > INT32_MAX) return false;
  double scale = bins / range;
  if (unit_class == kCoarseSpectrumUnitClass) scale /= 50.0;
  const double bin = std::trunc(static_cast<double>(frequency) * scale);
  *index = static_cast<int32_t>(std::clamp(bin, 0.0, bins - 1.0));
  return true;
}

std::string ReadoutHeader(const PlotState& state, const PlotLayout& layout) {
  const PlotData* first = state.GetPlotList();
  if (layout.cursor_mode == 0 || !first || !first->x_axis || layout.x_axis.empty()) return std::string();
  const PlotAxis& x = *first->x_axis;
  return ReadoutHeaderText(FormatsOf(layout.x_axis[0]), layout.cursor_mode, (layout.legend_style & 0x4) != 0, x.name,
                           layout.cursor_1_value, layout.cursor_2_value, x.units);
}

std::vector<ReadoutBoxLine> ReadoutBoxLines(const PlotState& state, const PlotLayout& layout, const ReadoutRing& ring) {
  std::vector<ReadoutBoxLine> lines;
  for (const PlotData* p = state.GetPlotList(); p; p = p->next) {
    if (!Shown(*p)) continue;
    const PlotReadout pr = ReadPlot(state, layout, ring, *p);
    for (ReadoutLine line : LinesOf(*p)) {
      ReadoutBoxLine out;
      out.plot = p;
      out.line = line;
      out.text = LineText(state, layout, *p, pr, line);
      out.colour = LineColour(*p, line);
      out.valid = p->status == STATUS_OK;
      out.cycle = pr.shown;
      lines.push_back(std::move(out));
    }
  }
  return lines;
}

void DrawCursorsAndReadouts(DiagramDraw& draw, const ReadoutRing& ring, std::optional<ClipBox> saved_clip) {
  PlotLayout& layout = draw.layout;
  const PlotState& state = draw.state;
  PlotCanvas& canvas = draw.canvas;
  if (layout.cursorbox_height == 0) return;
  const PlotColourScheme& scheme = state.colour_scheme;

  canvas.SetFont(draw.font);
  Colour cursor_colour = scheme.cursor;
  cursor_colour.alpha = 200;
  const CanvasPen narrow{cursor_colour, 2, kPenStyleSolid, true};
  const CanvasPen wide{cursor_colour, 3, kPenStyleSolid, true};
  const CanvasPen off_scale{cursor_colour, 3, wxLONG_DASH, true};
  canvas.DestroyClippingRegion();
  canvas.SetBrush(CanvasBrush{scheme.legend_background, kBrushStyleTransparent});

  const bool waterfall = layout.plot_type == kPlotWaterfallFilled || layout.plot_type == kPlotWaterfallWireframe;
  const int wx = layout.waterfall_x_offset;
  const int wy = layout.waterfall_y_offset;
  auto draw_cursor = [&](int cursor) {
    int x = cursor == 1 ? layout.cursor_1_x : layout.cursor_2_x;
    const CanvasPen* pen = layout.cursor_mode == 1 || layout.active_cursor == cursor ? &wide : &narrow;
    if (x < layout.x0) {
      x = layout.x0;
      pen = &off_scale;
    } else if (x > layout.x1) {
      x = layout.x1;
      pen = &off_scale;
    }
    canvas.SetPen(*pen);
    if (waterfall) {
      const wxPoint outline[4] = {wxPoint(x, layout.y0), wxPoint(x, layout.y1), wxPoint(x + wx, layout.y1 - wy),
                                  wxPoint(x + wx, layout.y0 - wy)};
      canvas.Polygon(outline, 4);
    } else {
      canvas.Line(x, layout.y0, x, layout.y1);
    }
  };
  if (layout.cursor_mode >= 1) draw_cursor(1);
  if (layout.cursor_mode == 2) draw_cursor(2);

  const int box_left = layout.x0 + layout.cursorbox_x_offset;
  const int box_top = layout.y0 + layout.cursorbox_y_offset;
  canvas.SetPen(CanvasPen{scheme.legend, 1, kPenStyleSolid});
  canvas.SetBrush(CanvasBrush{scheme.legend_background, kBrushStyleSolid});
  canvas.Rectangle(box_left, box_top, layout.cursorbox_width, layout.cursorbox_height);
  canvas.SetBrush(CanvasBrush{scheme.legend_background, kBrushStyleTransparent});

  const bool samples = (layout.legend_style & 0x2) != 0;
  const int inset = layout.cursorbox_inset;
  const int column = layout.marker_column;
  int left = box_left + inset;
  if (samples) left += column < 1 ? inset + layout.sample_length : 3 * column + inset;
  int top = box_top + layout.cursorbox_line_gap;
  const int advance = layout.font_reference_height + layout.cursorbox_line_gap;

  if (layout.cursor_mode != 0) {
    const std::string header = ReadoutHeader(state, layout);
    canvas.SetTextForeground(ReadableOn(scheme.legend, scheme.legend_background));
    if (!header.empty()) canvas.Text(header, left, top);
    top += advance;
  }

  FontDescription italic = draw.font;
  italic.style = kItalic;
  for (const ReadoutBoxLine& line : ReadoutBoxLines(state, layout, ring)) {
    const PlotData& p = *line.plot;
    canvas.SetFont(line.valid ? draw.font : italic);
    canvas.SetTextForeground(ReadableOn(line.colour, scheme.legend_background));
    canvas.Text(line.text, left, top);
    if (samples) {
      const int centre = top + layout.font_reference_height / 2;
      const bool has_marker = p.trace_style.marker_type != kMarkerNone;
      const int half = static_cast<int>(static_cast<float>(p.trace_style.marker_size) * layout.marker_scaling);
      auto marker = [&](int x) {
        if (!draw.draw_marker) return;
        canvas.SetPen(CanvasPen{p.trace_style.marker_colour, 1, kPenStyleSolid});
        canvas.SetBrush(CanvasBrush{p.trace_style.marker_colour, p.trace_style.marker_type});
        draw.draw_marker(canvas, p, x, centre, line.cycle, half, true);
      };
      if (column < 1) {
        if (!PerCycleScatter(p)) {
          canvas.SetPen(SamplePen(p, line.line));
          canvas.Line(box_left + inset, centre, box_left + inset + layout.sample_length, centre);
        }
        if (line.line == ReadoutLine::kOwn && has_marker) marker(box_left + inset + layout.sample_length / 2);
      } else if (has_marker) {
        marker(box_left + inset + column + column / 2);
      }
    }
    top += advance;
  }

  if (saved_clip) canvas.SetClippingRegion(saved_clip->x, saved_clip->y, saved_clip->width, saved_clip->height);
}

Colour ReadableOn(Colour text, Colour background) {
  if (Contrast(text, background) >= kReadableContrast) return text;
  // Towards black on a light background, towards white on a dark one, in small steps.
  const bool light = Luminance(background) > 0.18;
  const int goal = light ? 0 : 255;
  Colour shade = text;
  for (int step = 1; step <= 20 && Contrast(shade, background) < kReadableContrast; ++step) {
    auto mix = [&](uint8_t v) { return static_cast<uint8_t>(std::lround(v + (goal - v) * step / 20.0)); };
    shade = Colour{mix(text.red), mix(text.green), mix(text.blue), text.alpha};
  }
  return shade;
}

}  // namespace kordal::plot
