#pragma once
// Fakes shared by the plot tests: the main window's side of a diagram or data list, and a
// data list's dialogs.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "analysis/filedata.h"
#include "diagram/data_source.h"
#include "diagram/diagram_style.h"
#include "diagram/plot_list.h"
#include "plot/data_list_model.h"
#include "plot/plot_host.h"
#include "plot/plot_state.h"

namespace kordal::test {

// A plot list built by hand with the values its channels point at, freed when it goes.
class PlotListFixture {
 protected:
  ~PlotListFixture() { FreePlotList(&head_); }

  ChannelData* Hold(std::vector<float> values, uint32_t per_cycle) {
    std::vector<float>& stored = values_.emplace_back(std::move(values));
    ChannelData& c = channels_.emplace_back();
    c.data = stored.data();
    c.samples_per_cycle = per_cycle;
    return &c;
  }
  // A plot of `source_` with red lines and blue markers.
  PlotData* Add(PlotAxis* x, PlotAxis* y, uint32_t cycles, uint32_t points) {
    PlotData* p = AppendPlot(&head_);
    p->x_axis = x;
    p->y_axis = y;
    p->status = STATUS_OK;
    p->cycle_count = cycles;
    p->point_count = points;
    p->data_source = &source_;
    p->trace_style.line_colour = Colour{255, 0, 0};
    p->trace_style.marker_colour = Colour{0, 0, 255};
    return p;
  }

  // The diagram state of the held list. A diagram builds its copy against its sources as
  // it is made; the held values stand for what that build gives, so the source's file (which
  // the drawing reads for its crank-angle tables) joins only once the state is made.
  std::unique_ptr<kordal::plot::PlotState> MakeState(DAQStructure* daq) {
    FileData* file = std::exchange(source_.file, nullptr);
    auto state = std::make_unique<kordal::plot::PlotState>(nullptr, daq, head_);
    source_.file = file;
    return state;
  }

  PlotData* head_ = nullptr;
  DataSource source_;
  std::deque<std::vector<float>> values_;
  std::deque<ChannelData> channels_;
};

class FakePlotHost : public kordal::plot::PlotHost {
 public:
  uint32_t GetCurrentCycle() const override { return cycle; }
  void SetCurrentCycle(uint32_t c) override { cycle = c; }
  bool SetModified() override {
    const bool was = modified;
    modified = true;
    ++modified_calls;
    return was;
  }
  bool IsZoomLocked() const override { return false; }
  bool IsMarqueeZoomTool() const override { return marquee; }
  void SetMarqueeZoomTool(bool on) override { marquee = on; }
  void SyncDiagramAxes(const kordal::plot::PlotState*, bool, bool, bool) override {}
  const DiagramStyle& GetDefaultDiagramStyle() const override { return style; }

  uint32_t cycle = 0;
  bool modified = false;
  bool marquee = true;
  int modified_calls = 0;
  DiagramStyle style;
};

// Answers the channel selection with `chosen` (handed over once) and the formatting dialog
// with `format_ok`, after running `on_format` on the items.
class FakeDataListDialogs : public kordal::plot::DataListDialogs {
 public:
  PlotData* SelectChannels(wxWindow*, DAQStructure*) override {
    ++selections;
    PlotData* list = chosen;
    chosen = nullptr;
    return list;
  }
  bool FormatItems(wxWindow*, DAQStructure*, PlotData** items) override {
    ++formats;
    seen_selected.clear();
    for (const PlotData* item = *items; item; item = item->next) seen_selected.push_back(item->selected);
    if (on_format) on_format(*items);
    return format_ok;
  }

  PlotData* chosen = nullptr;
  bool format_ok = true;
  std::function<void(PlotData*)> on_format;
  int selections = 0;
  int formats = 0;
  std::vector<uint8_t> seen_selected;
};

// A per-cycle value item over `values` (not owned) with the default cell format.
inline PlotData* AppendValueItem(PlotData** head, const void* values, uint32_t element_type, uint32_t cycles,
                                 const char* name) {
  PlotData* item = AppendPlot(head);
  item->status = STATUS_OK;
  item->y_axis = NewPlotAxis();
  item->y_axis->name = name;
  item->y_axis->units = "bar";
  item->value = values;
  item->element_type = element_type;
  item->value_form = 3;  // one value per cycle
  item->cycle_count = cycles;
  item->point_count = 1;
  return item;
}

}  // namespace kordal::test
