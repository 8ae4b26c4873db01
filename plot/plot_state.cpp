/*
 * Keeps a diagram's private copy of a plot list in step with its data sources and with the state
 * derived from the list. SetPlotList and ReplaceDataSource change the list under the plot mutex,
 * release it and end in RebuildAndRefresh. That rebuilds the data first, then the axis flags, then
 * the sort permutations, and drops the geometry so that the next paint lays out anew.
 * ExchangePlotList swaps lists without any of this. The style functions change colours, line
 * styles and markers and leave the measured data alone.
 */
#include "plot/plot_state.h"

#include <wx/numformatter.h>
#include <wx/string.h>

#include <new>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "analysis/statistics.h"
#include "daq/daq_structure.h"
#include "plot/plot_host.h"
#include "plot/plot_rebuild.h"

namespace kordal::plot {

namespace {

// Print colours turn a dark diagram light; its traces, chosen to show on black, are
// inverted so they still show on white. A null colour stays "not chosen".
Colour Invert(const Colour& colour) {
  if (!colour.is_set) return colour;
  // Yellow (255, 255, 0) turns into blue (0, 0, 255), and a second pass gives yellow again;
  // UsePrintColours relies on that when it restores. The result is opaque whatever alpha came in.
  return Colour{static_cast<uint8_t>(255 - colour.red), static_cast<uint8_t>(255 - colour.green),
                static_cast<uint8_t>(255 - colour.blue), 255};
}

bool IsOpaqueBlack(const Colour& colour) { return colour == kBlack; }

// Carries appearance only. Axes, source, status and cycle count of the target stay its own, so an
// old plot's look can be laid over new data.
void CopyStyles(const PlotData& from, PlotData* to) {
  to->trace_style = from.trace_style;
  to->mean_style = from.mean_style;
  to->std_dev_style = from.std_dev_style;
  to->sum_style = from.sum_style;
  to->polytropic_style = from.polytropic_style;
  to->envelope_colour = from.envelope_colour;
  to->colour_map = from.colour_map;
  to->colour_map_min = from.colour_map_min;
  to->colour_map_range = from.colour_map_range;
  to->show_colour_key = from.show_colour_key;
}

}  // namespace

// The order matters: the copy is built before its axis usage and data lengths are taken, because
// both read the axes and channel data of the finished plots. No lock is needed, as no other thread
// knows the object yet.
PlotState::PlotState(PlotHost* host, DAQStructure* daq, const PlotData* plots)
    : decimal_separator(wxString(wxNumberFormatter::GetDecimalSeparator()).utf8_string()), host_(host), daq_(daq) {
  CopyPlotList(plots, &plots_);
  // The copy has lost what its axes computed for themselves (the calculated abscissa):
  // without building it again its traces have no x values and the first paint shows none.
  BuildPlotData(plots_);
  UpdateAxisUsage();
  UpdateDataLengths();
}

// Frees whatever list is held now, including one taken over by ExchangePlotList. No thread may
// still be drawing it; wxCAPlot stops its renderer in its destructor, before this member goes.
PlotState::~PlotState() { FreePlotList(&plots_); }

void PlotState::SetPlotList(const PlotData* plots, bool keep_styles) {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    PlotData* copy = nullptr;
    // The copy is finished before the old list is freed: the styles below are read from the old
    // list.
    CopyPlotList(plots, &copy);
    if (keep_styles) {
      const PlotData* old = plots_;
      // Both lists are walked in step and the shorter one ends the walk. With three old plots and
      // five new ones, the last two keep the styles they came with.
      for (PlotData* plot = copy; plot && old; plot = plot->next, old = old->next) CopyStyles(*old, plot);
    }
    FreePlotList(&plots_);
    plots_ = copy;
  }
  RebuildAndRefresh();
}

// Only pointers change hands, but the lock makes the swap wait for a frame that is being drawn
// with the mutex held. The axis flags go on describing the old list until UpdateAxisUsage or
// RebuildAndRefresh runs.
PlotData* PlotState::ExchangePlotList(PlotData* plots) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  PlotData* old = plots_;
  plots_ = plots;
  return old;
}

uint32_t PlotState::GetCurrentCycle() const { return host_ && follow_host_cycle_ ? host_->GetCurrentCycle() : cycle_; }

void PlotState::SetCycle(uint32_t cycle) {
  // Stored even while the diagram follows its host; GetCurrentCycle then goes on returning the
  // host's cycle, and this value shows once following is switched off.
  cycle_ = cycle;
  MarkDirty();
}

bool PlotState::SetModified() { return host_ ? host_->SetModified() : false; }

void PlotState::RebuildAndRefresh() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Reads and clears the flag in one step. The old value is put back at the end, so a rebuild does
  // not switch on a diagram that was not ready before.
  const bool was_ready = ready.exchange(false);
  // Takes the address of the head because plots can be removed, the first one included. Axis usage
  // and lengths come after it so that they count only the plots that are left.
  RebuildPlotData(&plots_);
  UpdateAxisUsage();
  UpdateDataLengths();
  MarkDirty();
  ready = was_ready;
}

void PlotState::ReplaceDataSource(uint32_t old_id, uint32_t /*new_id*/, DataSource* source) {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (PlotData* plot = plots_; plot; plot = plot->next) {
      // Matching goes by id, and several plots may share a source, so the walk does not stop at
      // the first hit. The old source is read here and must therefore still exist during the call.
      if (!plot->data_source || plot->data_source->unique_id != old_id) continue;
      plot->data_source = source;
      plot->status = source ? STATUS_OK : kPlotStatusDelete;
    }
    // The statuses just set decide: a plot whose source went away must go now, not be kept
    // as merely unresolved by the rebuild's own prune.
    PrunePlotList(&plots_, true);
  }
  RebuildAndRefresh();
}

void PlotState::UpdateAxisTitle() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<std::string> titles;
  for (const PlotData* plot = plots_; plot; plot = plot->next) {
    if (!plot->y_axis) continue;
    // Axes titled "Pressure", "Volume" and "Pressure" give "Pressure, Volume". An axis with
    // neither title nor name is skipped, so no empty entry leaves a stray comma.
    const std::string& title = plot->y_axis->title.empty() ? plot->y_axis->name : plot->y_axis->title;
    if (title.empty()) continue;
    bool seen = false;
    for (const std::string& t : titles) seen = seen || t == title;
    if (!seen) titles.push_back(title);
  }
  axis_title_.clear();
  for (const std::string& title : titles) {
    if (!axis_title_.empty()) axis_title_ += ", ";
    axis_title_ += title;
  }
  MarkDirty();
}

void PlotState::UpdateAxisUsage() {
  // The walk below only raises flags and rescale values, so they are cleared first; otherwise a
  // side whose last plot went away would still count as used.
  plot_left_y_axis = plot_right_y_axis = plot_z_axis = false;
  pending_rescale[0] = pending_rescale[1] = 0;
  for (PlotData* plot = plots_; plot; plot = plot->next) {
    if (PlotAxis* y = plot->y_axis) {
      // Index 0 is the left side and 1 the right. A larger one, say 7, is written back into the
      // axis as 0; without that the next line would count it as right.
      if (y->axis_index > 1) y->axis_index = 0;
      const int side = y->axis_index == 0 ? 0 : 1;
      (side == 0 ? plot_left_y_axis : plot_right_y_axis) = true;
      // The largest request of a side wins: two left axes with 1 and 2 leave 2.
      if (y->autoscale > pending_rescale[side]) pending_rescale[side] = y->autoscale;
    }
    if (plot->show_colour_key == 1) plot_z_axis = true;
  }
}

void PlotState::UpdateDataLengths() {
  for (PlotData* plot = plots_; plot; plot = plot->next) {
    // A plot is live when it draws from the acquisition's own source, compared by address. With
    // 100 cycles and 20 buffer cycles its permutation gets 120 entries.
    const bool live = daq_ && plot->data_source && plot->data_source == daq_->daq_source;
    const uint32_t length = live ? daq_->cycles + daq_->buffer_cycles : plot->cycle_count;
    UpdateSortIndex(plot, plot->y_axis, length);
  }
}

void PlotState::UpdateSortIndex(PlotData* plot, PlotAxis* axis, uint32_t length) {
  if (!plot || !axis || !axis->channel_data) return;
  // Swapping with an empty vector releases the memory too, and each early return below then leaves
  // no permutation instead of a stale one.
  std::vector<uint32_t>().swap(axis->index_map);
  if (axis->abscissa_kind != ABSCISSA_CYCLE || axis->sort_order == 0) return;
  const float* values = axis->channel_data->data;
  uint32_t n = plot->cycle_count;
  // n is the number of cycles sorted. With 100 cycles, a length of 120 sorts 100 and a length of
  // 60 sorts 60, so n never exceeds the `length` entries allocated below.
  if (length != 0 && length <= n) n = length;
  // Without a cycle to sort or a position to fill there is no permutation: the drawing then
  // reads cycles in their own order instead of indices that name no cycle.
  if (!values || n == 0 || length == 0) return;
  try {
    axis->index_map.resize(length);
  } catch (const std::bad_alloc&) {
    return;
  }
  // Sort_Index leaves the permutation as it was when its own buffer cannot be had; start
  // from the identity so every entry names a cycle either way.
  for (uint32_t i = 0; i < n; ++i) axis->index_map[i] = i;
  Sort_Index(values, axis->index_map.data(), n, axis->sort_order);
  // n is at least 1 here, so entry n - 1 exists. Sorted cycles 2, 0, 1 with a length of 5 end as
  // 2, 0, 1, 1, 1.
  for (uint32_t i = n; i < length; ++i) axis->index_map[i] = axis->index_map[n - 1];
}

// Takes no lock itself; ApplyDiagramStyle holds the plot mutex around its call.
void PlotState::AssignDefaultTraceStyles() {
  static const DiagramStyle kBuiltInStyle;
  const DiagramStyle& style = host_ ? host_->GetDefaultDiagramStyle() : kBuiltInStyle;
  uint32_t position = 0;
  for (PlotData* plot = plots_; plot; plot = plot->next, ++position) {
    // One missing colour is enough to restyle the whole plot. A skipped plot still counts in
    // `position`, so the plots after it get the style of their place in the list.
    if (plot->trace_style.line_colour.is_set && plot->trace_style.marker_colour.is_set) continue;
    TraceStyle& line = plot->trace_style;
    style.GetTraceLineStyle(&line, position, plot->cylinder,
                            plot->data_source ? static_cast<uint32_t>(plot->data_source->index) : 0);
    // An axis from 2 to 10 gives a minimum of 2 and a range of 8, from which DrawMarker places a
    // value of 4 at 0.25 of the colour map.
    const PlotAxis* range_axis = plot->z_axis ? plot->z_axis : plot->y_axis;
    if (range_axis) {
      plot->colour_map_min = range_axis->min;
      plot->colour_map_range = range_axis->max - range_axis->min;
    } else {
      plot->colour_map_min = 0.0f;
      plot->colour_map_range = 1.0f;
    }
    const bool cycle_pair = plot->x_axis && plot->y_axis && plot->x_axis->abscissa_kind == ABSCISSA_CYCLE &&
                            plot->y_axis->abscissa_kind == ABSCISSA_CYCLE &&
                            plot->x_axis->data_source_type != PLOT_ABSCISSA &&
                            plot->y_axis->data_source_type != PLOT_ABSCISSA;
    if (plot->y_axis) {
      // Markers are shown on a per-cycle y axis in three cases: the plot has a single cycle, the
      // diagram mixes abscissas, or x and y both hold per-cycle values and neither is the
      // abscissa.
      const bool outlined =
          plot->y_axis->abscissa_kind == ABSCISSA_CYCLE && (plot->cycle_count == 1 || mixed_abscissa || cycle_pair);
      line.marker_type = outlined ? kMarkerHollow : kMarkerNone;
    }
    const struct {
      TraceStyle* target;
      int32_t width;
      int32_t line_style;
    } derived[] = {
        {&plot->mean_style, style.GetMeanLineWidth(), style.GetMeanLineStyle()},
        {&plot->std_dev_style, style.GetStdDevLineWidth(), style.GetStdDevLineStyle()},
        {&plot->sum_style, style.GetSumLineWidth(), style.GetSumLineStyle()},
        {&plot->polytropic_style, style.GetPolytropicLineWidth(), style.GetPolytropicLineStyle()},
    };
    for (const auto& d : derived) {
      // The copy comes first and the own width and line style after it, so that the copy cannot
      // overwrite them.
      CopyTraceStyle(&line, d.target);
      d.target->line_width = d.width;
      d.target->line_style = d.line_style;
    }
    plot->envelope_colour = Colour{line.line_colour.red, line.line_colour.green, line.line_colour.blue, 255};
    // This does not raise plot_z_axis; the flag follows at the next UpdateAxisUsage, which
    // wxCAPlot::DoInit calls after styling.
    if (plot->colour_map != 0) plot->show_colour_key = 1;
  }
  MarkDirty();
}

void PlotState::UsePrintColours(bool restore, PlotColourScheme* saved) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  bool dark = false;
  if (!restore) {
    if (saved) CopyPlotColourScheme(&colour_scheme, saved);
    // Read before the background turns white. The restoring call reads the saved scheme instead,
    // so both calls of a pair decide alike and the second inversion undoes the first.
    dark = IsOpaqueBlack(colour_scheme.plot_background);
    colour_scheme.axis = colour_scheme.cursor = colour_scheme.font_colour = kBlack;
    colour_scheme.grid = colour_scheme.highlighter = colour_scheme.legend = kBlack;
    colour_scheme.plot_background = colour_scheme.window_background = kWhite;
  } else if (saved) {
    CopyPlotColourScheme(saved, &colour_scheme);
    dark = IsOpaqueBlack(saved->plot_background);
  }
  if (dark) {
    for (PlotData* plot = plots_; plot; plot = plot->next) {
      plot->trace_style.line_colour = Invert(plot->trace_style.line_colour);
      plot->trace_style.marker_colour = Invert(plot->trace_style.marker_colour);
      plot->mean_style.line_colour = Invert(plot->mean_style.line_colour);
      plot->std_dev_style.line_colour = Invert(plot->std_dev_style.line_colour);
      plot->sum_style.line_colour = Invert(plot->sum_style.line_colour);
      plot->envelope_colour = Invert(plot->envelope_colour);
    }
  }
  MarkDirty();
}

}  // namespace kordal::plot
