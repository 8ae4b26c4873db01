#include "app/commands/format_dialogs.h"

#include "app/mdi/child_frame.h"
#include "dialogs/format/format_plot_dlg.h"
#include "plot/plot_window.h"

namespace kordal::app {

wxWindow* FormatHost(wxWindow* opener) {
  if (auto* plot = dynamic_cast<kordal::plot::wxCAPlot*>(opener)) return plot->GetParent();
  return opener;
}

namespace {

kordal::plot::wxCAPlot* HostedPlot(wxWindow* host) {
  auto* frame = dynamic_cast<ChildFrame*>(host);
  if (!frame || frame->GetViewKind() != kViewDiagram) return nullptr;
  return frame->GetPlot();
}

}  // namespace

kordal::plot::PlotState* HostedDiagram(wxWindow* host) {
  kordal::plot::wxCAPlot* plot = HostedPlot(host);
  return plot ? &plot->State() : nullptr;
}

kordal::plot::FormatResult RunFormatDiagram(wxWindow* opener, DAQStructure* daq, kordal::plot::PlotState& state) {
  wxWindow* host = FormatHost(opener);
  kordal::plot::wxCAPlot* plot = HostedPlot(host);
  FormatDiagramParts parts;
  if (plot) {
    parts.layout = &plot->GetLayout();
    parts.cursor_keys = &plot->CursorKeys();
    parts.mouse_enabled = plot->MouseEnabled();
    parts.suspend_updates = [plot](bool on) { plot->SuspendUpdates(on); };
  }
  FormatPlot dialog(host, daq, state.GetPlotList(), plot ? &plot->State() : nullptr, parts);
  kordal::plot::FormatResult result;
  result.ok = dialog.ShowModal() == wxID_OK;
  result.x_log_changed = dialog.XLogChanged();
  result.y_log_changed = dialog.YLogChanged();
  result.z_log_changed = dialog.ZLogChanged();
  return result;
}

bool RunFormatItems(wxWindow* host, DAQStructure* daq, PlotData** items) {
  if (!items) return false;
  FormatDiagramParts parts;
  if (auto* frame = dynamic_cast<ChildFrame*>(host)) parts.update_list_functions = [frame] { frame->UpdateDataListFunctions(); };
  FormatPlot dialog(host, daq, *items, HostedDiagram(host), parts);
  return dialog.ShowModal() == wxID_OK;
}

}  // namespace kordal::app
