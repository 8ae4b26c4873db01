#pragma once
// A diagram window of one crank-angle plot, made by the main window as New Diagram makes one.
#include "analysis/abscissa.h"
#include "app/main_frame.h"
#include "app/mdi/child_frame.h"
#include "diagram/plot_list.h"

namespace kordal::test {

// On the window's current tab; null when the window made none.
inline ChildFrame* NewCrankAngleDiagram(MainFrame* frame) {
  PlotData* plots = nullptr;
  PlotData* plot = AppendPlot(&plots);
  plot->x_axis = NewPlotAxis();
  plot->x_axis->abscissa_kind = ABSCISSA_CRANKANGLE;
  plot->x_axis->data_source_type = PLOT_ABSCISSA;
  plot->y_axis = NewPlotAxis();
  plot->y_axis->abscissa_kind = ABSCISSA_CRANKANGLE;
  auto* child = dynamic_cast<ChildFrame*>(frame->Windows().NewDiagramFrame(plots));
  FreePlotList(&plots);
  return child;
}

}  // namespace kordal::test
