#pragma once
// A diagram plot of one source's per-cycle values against the cycle number, as the channel
// selection hands it over, for tests that make diagrams of a data source.
#include <cstdint>

#include "diagram/plot_list.h"

namespace kordal::test {

// Appends to `*head` a plot of `source` whose y axis is `y_kind` (PLOT_DATA for a channel's
// values, PLOT_ANALYSIS for a result of `analysis_type`) of `channel`; returns it.
inline PlotData* AppendCyclePlot(PlotData** head, DataSource* source, uint32_t y_kind, uint32_t channel,
                                 uint32_t analysis_type = 0) {
  PlotData* plot = AppendPlot(head);
  plot->data_source = source;
  plot->statistic = 0;
  plot->x_axis = NewPlotAxis();
  plot->x_axis->abscissa_kind = ABSCISSA_CYCLE;
  plot->x_axis->data_source_type = PLOT_ABSCISSA;
  plot->y_axis = NewPlotAxis();
  plot->y_axis->abscissa_kind = ABSCISSA_CYCLE;
  plot->y_axis->data_source_type = y_kind;
  plot->y_axis->channel = channel;
  plot->y_axis->analysis_type = analysis_type;
  return plot;
}

}  // namespace kordal::test
