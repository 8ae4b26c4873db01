#include "dialogs/select_channels/selection_commands.h"

#include <algorithm>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "dialogs/select_channels/available_channels.h"
#include "realtime/plot_data.h"
#include "realtime/source_records.h"
#include "util/trace_style.h"

namespace kordal::dialogs {

namespace {

constexpr uint32_t kMostCylinders = 16;
constexpr int kMostSources = kLastChangeSourceId - kFirstChangeSourceId + 1;

void EnableStatistics(AvailableMenuState& state, bool per_cycle, bool crank_angle) {
  state.cylinder_stats = state.engine_stats = state.cycle_stats = state.cycle_sum = per_cycle;
  state.crank_angle_stats = crank_angle;
}

// The four items that take the row as the X or Z axis.
void EnableCustomAxes(AvailableMenuState& state, int mode, uint32_t type, uint32_t abscissa, uint32_t x_abscissa) {
  if (type != PLOT_ANALYSIS && type != PLOT_ABSCISSA) return;
  if (mode == kMode2D) {
    state.channel_as_x = state.analysis_type_as_x =
        abscissa == ABSCISSA_CRANKANGLE || (abscissa == ABSCISSA_CYCLE && x_abscissa == ABSCISSA_CYCLE);
  } else if (mode == kMode3D) {
    const bool cycle = abscissa == ABSCISSA_CYCLE;
    state.analysis_type_as_x = state.analysis_type_as_z = cycle || abscissa == ABSCISSA_CRANKANGLE;
    state.channel_as_x = state.channel_as_z = cycle;
  }
}

wxString Text(const char* text) { return wxString::FromUTF8(text ? text : ""); }

}  // namespace

AvailableMenuState AvailableMenuFor(int mode, const AvailableChannel* entry, uint32_t x_abscissa) {
  const uint32_t type = entry ? entry->data_source_type : 0;
  const uint32_t abscissa = entry ? entry->abscissa : 0;
  AvailableMenuState state;
  state.add_for_all_cylinders = true;
  if (mode & kModeDataList) {
    EnableStatistics(state, type == PLOT_ANALYSIS, false);
    if (type != PLOT_ANALYSIS) state.add_for_all_cylinders = false;
  } else {
    EnableStatistics(state, false, abscissa == ABSCISSA_CRANKANGLE);
  }
  if (mode & kModeNoStatistics) {
    EnableStatistics(state, false, false);
    state.add_for_all_cylinders = false;
  }
  if (type == PLOT_PARAMETER) state.add_for_all_cylinders = false;
  EnableCustomAxes(state, mode, type, abscissa, x_abscissa);
  return state;
}

SelectedMenu SelectedMenuFor(const PlotData* plot, const DataSource* sources) {
  SelectedMenu menu;
  const DataSource* own = plot ? plot->data_source : nullptr;
  const uint32_t own_id = own ? own->unique_id : 0;
  if (plot) {
    menu.add_for_all_cylinders = plot->y_axis && plot->y_axis->data_source_type != PLOT_NONE;
    const uint32_t file_cylinders = own && own->file ? own->file->engine.number_of_cylinders : 0;
    if (plot->cylinder != 0 && file_cylinders > 0) menu.cylinders = std::min(file_cylinders, kMostCylinders);
  }
  int position = 0;
  for (const DataSource* source = sources; source && position < kMostSources; source = source->next, ++position)
    if (source->unique_id != own_id)
      menu.sources.push_back({kFirstChangeSourceId + position, wxString::FromUTF8(source->display_name)});
  return menu;
}

PlotData* AppendChannelPlot(PlotData** head, DataSource* source, uint32_t channel, uint32_t icon) {
  const ChannelData* data = realtime::SourceChannel(source, channel);
  if (!data || !source->file) return nullptr;
  PlotData* plot = AppendPlotWithYAxis(head);
  if (!plot) return nullptr;
  PlotAxis* y = plot->y_axis;
  plot->data_source = source;
  plot->cycle_selection = -1;
  plot->point_count = data->samples_per_cycle;
  plot->cycle_count = data->abscissa.type == ABSCISSA_CYCLE ? data->samples_per_cycle : source->file->number_of_cycles;
  plot->cylinder = data->cylinder;
  y->data_source_type = PLOT_DATA;
  y->channel = channel;
  y->analysis_type = data->type;
  y->abscissa_kind = data->abscissa.type;
  y->name = Text(data->name).utf8_string();
  y->description = Text(data->description).utf8_string();
  y->icon = icon;
  plot->status = STATUS_OK;
  BuildChannel(y, plot);
  UpdateCycleClassification(plot);
  plot->label = y->name;
  return plot;
}

void ApplyOpeningTitles(PlotData* head, const OpeningTitles& titles) {
  for (PlotData* plot = head; plot; plot = plot->next) {
    if (PlotAxis* x = plot->x_axis; x && x->data_source_type != PLOT_ABSCISSA) {
      const bool names_own_abscissa = (x->abscissa_kind == ABSCISSA_CYCLE && titles.x == titles.cycle_title) ||
                                      (x->abscissa_kind == ABSCISSA_CRANKANGLE && titles.x == titles.crank_angle_title);
      if (!titles.x.empty() && !names_own_abscissa) x->title = titles.x.utf8_string();
      if (x->abscissa_kind == ABSCISSA_CYCLE && plot->trace_style.marker_type == kMarkerNone)
        plot->trace_style.marker_type = kMarkerHollow;
    }
    const bool names_first_channel = titles.y == titles.y_own;
    if (PlotAxis* y = plot->y_axis; y && y->data_source_type != PLOT_ABSCISSA && !titles.y.empty() &&
                                    !names_first_channel && plot->cycle_selection < 0)
      y->title = titles.y.utf8_string();
    if (PlotAxis* z = plot->z_axis; z && z->data_source_type != PLOT_ABSCISSA && !titles.z.empty())
      z->title = titles.z.utf8_string();
  }
}

bool OnlyPerCyclePlots(const PlotData* head) {
  int cycle = 0, crank_angle = 0;
  for (const PlotData* plot = head; plot; plot = plot->next) {
    if (!plot->y_axis) continue;
    cycle += plot->y_axis->abscissa_kind == ABSCISSA_CYCLE;
    crank_angle += plot->y_axis->abscissa_kind == ABSCISSA_CRANKANGLE;
  }
  return cycle > 0 && crank_angle == 0;
}

}  // namespace kordal::dialogs
