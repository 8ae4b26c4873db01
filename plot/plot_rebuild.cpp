#include "plot/plot_rebuild.h"

#include "analysis/filedata.h"
#include "realtime/plot_data.h"
#include "util/log.h"

void RebuildPlotData(PlotData** head) {
  if (!head) return;
  // Pruning first marks the plots whose source, file or channels are gone (status 0), so
  // only plots that can be built are given another chance below.
  PrunePlotList(head, false);
  for (PlotData* plot = *head; plot; plot = plot->next) {
    const bool source_present = plot->data_source && plot->data_source->file;
    if (plot->status != STATUS_OK && source_present) {
      logmessage(LOG_DEBUG, "+++ Resetting status to STATUS_OK");
      plot->status = STATUS_OK;
    }
  }
  BuildPlotData(*head);
}

void BuildPlotData(PlotData* head) {
  for (PlotData* plot = head; plot; plot = plot->next) {
    if (plot->status != STATUS_OK || !plot->data_source || !plot->data_source->file) continue;
    // The channels may have changed size: the value axis decides the plot's cycles and
    // points, as when the plot was made.
    if (const PlotAxis* y = plot->y_axis)
      InitialisePlotData(plot, y->data_source_type, y->channel, y->analysis_type, 0);
    if (plot->x_axis) BuildChannel(plot->x_axis, plot);
    if (plot->y_axis) BuildChannel(plot->y_axis, plot);
    if (plot->z_axis) BuildChannel(plot->z_axis, plot);
    UpdateCycleClassification(plot);
  }
}
