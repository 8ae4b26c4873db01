#pragma once
// Small diagrams for the layout, axes, marker and legend tests: plot lists whose axes
// carry a scale and, where a test needs x or per-cycle values, data held by the fixture.
#include <deque>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "diagram/plot_list.h"

namespace kordal::plot::testing {

class Diagram {
 public:
  ~Diagram() { FreePlotList(&head); }

  // An axis of `abscissa` kind scaled min..max in `steps` steps of magnitude `magnitude`.
  static PlotAxis* Axis(uint32_t abscissa, float min, float max, uint32_t steps, int32_t magnitude) {
    PlotAxis* axis = NewPlotAxis();
    axis->abscissa_kind = abscissa;
    axis->data_source_type = PLOT_DATA;
    axis->min = min;
    axis->max = max;
    axis->steps = steps;
    axis->magnitude = magnitude;
    return axis;
  }

  // An axis of `abscissa` kind from -10 to 10 naming a source of that type (and analysis type).
  static PlotAxis* SourceAxis(uint32_t abscissa, uint32_t source_type, uint32_t analysis_type = 0) {
    PlotAxis* axis = Axis(abscissa, -10, 10, 4, 1);
    axis->data_source_type = source_type;
    axis->analysis_type = analysis_type;
    return axis;
  }

  PlotData* Add(PlotAxis* y, PlotAxis* x) {
    PlotData* plot = AppendPlot(&head);
    plot->y_axis = y;
    plot->x_axis = x;
    plot->status = STATUS_OK;
    return plot;
  }

  // Gives `axis` values held by the fixture (not owned by the axis).
  void Hold(PlotAxis* axis, std::vector<float> values) {
    std::vector<float>& stored = values_.emplace_back(std::move(values));
    ChannelData& channel = channels_.emplace_back();
    channel.data = stored.data();
    channel.samples_per_cycle = static_cast<uint32_t>(stored.size());
    axis->channel_data = &channel;
    axis->owns_channel_data = 0;
    axis->owns_data = 0;
  }

  PlotData* head = nullptr;

 private:
  std::deque<std::vector<float>> values_;
  std::deque<ChannelData> channels_;
};

}  // namespace kordal::plot::testing
