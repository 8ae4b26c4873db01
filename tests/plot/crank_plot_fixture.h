#pragma once
// One crank-angle plot for the waterfall and read-out tests: x the calculated crank-angle
// abscissa from `x_min`, y a data channel of that abscissa from 0, valid, of `source`.
#include "analysis/abscissa.h"
#include "diagram/plot_list.h"

namespace kordal::plot::testing {

inline PlotData* AddCrankPlot(PlotData** head, DataSource* source, float x_min = 0.0f) {
  PlotData* plot = AppendPlot(head);
  plot->x_axis = NewPlotAxis();
  plot->x_axis->abscissa_kind = ABSCISSA_CRANKANGLE;
  plot->x_axis->data_source_type = PLOT_ABSCISSA;
  plot->x_axis->analysis_type = CALC_CRANKANGLE;
  plot->x_axis->min = x_min;
  plot->y_axis = NewPlotAxis();
  plot->y_axis->abscissa_kind = ABSCISSA_CRANKANGLE;
  plot->y_axis->data_source_type = PLOT_DATA;
  plot->y_axis->min = 0.0f;
  plot->data_source = source;
  plot->status = STATUS_OK;
  return plot;
}

}  // namespace kordal::plot::testing
