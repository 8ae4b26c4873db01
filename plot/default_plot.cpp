/*
 * Builds a one-plot list for a single channel of a data source. The plot node comes first, then
 * its axes, then the channel builders that fill the axes, and last the starting scales and the
 * label, because the label is copied from a title set during the build. When an axis cannot be
 * made the whole list is freed, so a caller gets a complete plot or null.
 */
#include "plot/default_plot.h"

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "diagram/diagram_style.h"
#include "realtime/plot_data.h"
#include "util/log.h"

namespace {

PlotAxis* NewAxis(uint32_t source_type, uint32_t channel, const ChannelData& record, uint32_t abscissa) {
  PlotAxis* axis = NewPlotAxis();
  if (!axis) return nullptr;
  axis->data_source_type = source_type;
  axis->channel = channel;
  axis->abscissa_kind = abscissa;
  Copy_Bounded_Text(axis->channel_name, sizeof axis->channel_name, record.name);
  return axis;
}

void SetScale(PlotAxis* axis, float min, float max, uint32_t steps, int32_t magnitude) {
  axis->min = min;
  axis->max = max;
  axis->steps = steps;
  axis->magnitude = magnitude;
}

}  // namespace

PlotData* CreateDefaultPlot(DataSource* source, uint32_t channel, bool volume, bool value_only) {
  if (!source || !source->file || !source->file->channels || channel >= source->file->number_of_channels) {
    logmessage(LOG_NOTICE, "CreateDefaultPlot: no channel %u in the data source", channel);
    return nullptr;
  }
  const ChannelData& record = source->file->channels[channel];
  PlotData* head = nullptr;
  PlotData* plot = AppendPlot(&head);
  if (!plot) return nullptr;
  plot->data_source = source;
  plot->statistic = -1;
  plot->status = STATUS_OK;
  plot->trace_style.line_colour = kBlue;
  plot->trace_style.marker_colour = kBlue;

  const uint32_t abscissa = record.abscissa.type;
  plot->y_axis = NewAxis(PLOT_DATA, channel, record, abscissa);
  if (!plot->y_axis) {
    FreePlotList(&head);
    return nullptr;
  }
  if (!value_only) {
    // Only a crank-angle x axis gets an analysis type here; another abscissa keeps the type that
    // NewPlotAxis gave it.
    const bool crank_angle = abscissa == ABSCISSA_CRANKANGLE;
    plot->x_axis = NewAxis(PLOT_ABSCISSA, channel, record, abscissa);
    if (!plot->x_axis) {
      FreePlotList(&head);
      return nullptr;
    }
    if (crank_angle) plot->x_axis->analysis_type = volume ? CALC_VOLUME : CALC_CRANKANGLE;
  }

  InitialisePlotData(plot, PLOT_DATA, channel, 0, 1);
  if (plot->x_axis) BuildChannel(plot->x_axis, plot);
  BuildChannel(plot->y_axis, plot);
  UpdateCycleClassification(plot);

  // The builds fill names and data; the scales are the starting view the user then rescales.
  if (value_only) {
    // Five steps over 0 to 100 put a division at every 20 units.
    SetScale(plot->y_axis, 0.0f, 100.0f, 5, 1);
  } else if (volume) {
    plot->x_axis->logarithmic = 1;
    plot->y_axis->logarithmic = 1;
  } else if (abscissa == ABSCISSA_CRANKANGLE) {
    // The magnitude the axis already has is passed back, so only range and steps change: 120
    // degrees in 6 steps of 20.
    SetScale(plot->x_axis, -60.0f, 60.0f, 6, plot->x_axis->magnitude);
  }
  plot->label = plot->y_axis->title;
  return head;
}
