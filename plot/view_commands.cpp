#include "plot/view_commands.h"

#include <mutex>

#include "plot/context_menu.h"
#include "plot/diagram_settings.h"
#include "realtime/source_data.h"

namespace kordal::plot {

namespace {
DiagramDialogs* g_dialogs = nullptr;
}  // namespace

void SetDiagramDialogs(DiagramDialogs* dialogs) { g_dialogs = dialogs; }
DiagramDialogs* GetDiagramDialogs() { return g_dialogs; }

void ToggleWaterfall(PlotState& state, PlotLayout& layout) {
  std::lock_guard lock(state.Mutex());
  const bool on = layout.plot_type == kPlotWaterfallFilled || layout.plot_type == kPlotWaterfallWireframe;
  layout.plot_type = on ? kPlotNormal : kPlotWaterfallFilled;
  state.MarkDirty();
}

bool ToggleSpectrogram(PlotState& state, PlotLayout& layout, ClientSize client) {
  {
    std::lock_guard lock(state.Mutex());
    PlotData* first = state.GetPlotList();
    // The item is enabled by the first plot's x axis alone; without a y axis there is no
    // range to colour by, so nothing changes.
    if (!first || !first->y_axis) return false;
    const bool on = layout.plot_type != kPlotSpectrogram;
    first->show_colour_key = on ? 1 : 0;
    if (on) {
      if (first->colour_map == 0) first->colour_map = 2;  // "Jet"
      first->colour_map_min = first->y_axis->min;
      first->colour_map_range = first->y_axis->max - first->y_axis->min;
      SetCursorMode(state, layout, 0);
    }
    SetSpectrogram(state, layout, on);
    state.UpdateAxisUsage();
    RescaleY(state, layout, client);
    state.MarkDirty();
  }
  state.SetModified();
  return true;
}

void ToggleSingleCursor(PlotState& state, PlotLayout& layout) {
  {
    std::lock_guard lock(state.Mutex());
    SetCursorMode(state, layout, layout.cursor_mode == 1 ? 0 : 1);
  }
  state.SetModified();
}

void ToggleTwinCursor(PlotState& state, PlotLayout& layout) {
  {
    std::lock_guard lock(state.Mutex());
    SetCursorMode(state, layout, layout.cursor_mode == 2 ? 0 : 2);
  }
  state.SetModified();
}

AxisMemory RememberAxes(const PlotData* list) {
  AxisMemory m;
  for (const PlotData* p = list; p; p = p->next) {
    if (const PlotAxis* x = p->x_axis) {
      m.have_x = true;
      m.x_min = x->min;
      m.x_max = x->max;
      m.x_steps = x->steps;
      m.x_magnitude = x->magnitude;
      m.x_log = x->logarithmic;
    }
    if (const PlotAxis* y = p->y_axis) {
      m.have_any_y = true;
      m.y_log = y->logarithmic;
      if (y->axis_index == 0 || y->axis_index == 1) {
        const int k = y->axis_index;
        m.have_y[k] = true;
        m.y_min[k] = y->min;
        m.y_max[k] = y->max;
        m.y_steps[k] = y->steps;
        m.y_magnitude[k] = y->magnitude;
      }
    }
    if (p->z_axis) m.any_z = true;
  }
  return m;
}

int DiagramKind(const AxisMemory& m) {
  if (!m.have_x) return kDiagramNoXAxis;
  return m.any_z ? kDiagramXYZ : kDiagramXY;
}

namespace {

void ApplyMemory(PlotData* list, const AxisMemory& m, const DAQStructure* daq) {
  for (PlotData* p = list; p; p = p->next) {
    if (PlotAxis* x = p->x_axis; x && m.have_x) {
      x->min = m.x_min;
      x->max = m.x_max;
      x->steps = m.x_steps;
      x->magnitude = m.x_magnitude;
      x->logarithmic = m.x_log;
    }
    if (PlotAxis* y = p->y_axis) {
      if ((y->axis_index == 0 || y->axis_index == 1) && m.have_y[y->axis_index]) {
        const int k = y->axis_index;
        y->min = m.y_min[k];
        y->max = m.y_max[k];
        y->steps = m.y_steps[k];
        y->magnitude = m.y_magnitude[k];
      }
      y->logarithmic = m.have_any_y ? m.y_log : 0;
      if (y->data_source_type == PLOT_PARAMETER)
        p->value = GetSourceData(PLOT_PARAMETER, p->data_source, y->channel, p->statistic, y->analysis_type, daq,
                                 &p->element_type, &p->value_form, nullptr);
    }
  }
}

}  // namespace

EditResult EditDiagram(PlotState& state, PlotLayout& layout, ClientSize client, DiagramDialogs* dialogs,
                       wxWindow* parent) {
  EditResult result;
  if (!dialogs) return result;
  PlotData* copy = nullptr;
  AxisMemory memory;
  {
    std::lock_guard lock(state.Mutex());
    memory = RememberAxes(state.GetPlotList());
    CopyPlotList(state.GetPlotList(), &copy);
  }
  if (!dialogs->SelectChannels(parent, state.GetDAQ(), &copy, DiagramKind(memory))) {
    FreePlotList(&copy);
    result.empty = state.GetPlotList() == nullptr;
    return result;
  }
  result.ok = true;
  state.ready = false;
  if (copy) ApplyMemory(copy, memory, state.GetDAQ());
  // The renderer may be in the middle of a frame of the old list: swap under the mutex and
  // free the old list only when the new one is in place.
  PlotData* old = state.ExchangePlotList(copy);
  layout.highlighted_plot = nullptr;
  layout.highlighting = false;
  layout.highlighted_sample = -1;
  if (copy) {
    SetDefaultSteps(state, layout, client, false, true);
    state.ready = true;
  }
  state.RebuildAndRefresh();
  FreePlotList(&old);
  state.SetModified();
  {
    std::lock_guard lock(state.Mutex());
    if (!IsApplicable(state.GetPlotList(), layout.plot_type, kApplyCursors)) SetCursorMode(state, layout, 0);
  }
  result.empty = state.GetPlotList() == nullptr;
  return result;
}

bool OpenDiagramSettings(PlotState& state, PlotLayout& layout, ClientSize client, DiagramDialogs* dialogs,
                         wxWindow* parent) {
  if (!dialogs || !state.GetPlotList() || !state.laid_out.load()) return false;
  const FormatResult result = dialogs->FormatDiagram(parent, state.GetDAQ(), state, layout);
  if (!result.ok) return false;
  MarkAnalysesForPlots(state);
  if (result.x_log_changed) RescaleX(state, layout, client, false);
  if (result.y_log_changed) {
    RescaleYAxis(state, layout, client, 0);
    RescaleYAxis(state, layout, client, 1);
  }
  state.MarkDirty();
  return true;
}

}  // namespace kordal::plot
