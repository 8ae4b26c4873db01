// The X and Z choices of the Select Channels dialog: the frequency entry, rows of the
// available list taken as the custom X axis or the Z axis, and OK, which finishes the plot
// list and builds every plot's X and Z axes (axis_building.h decides).
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/treectrl.h>

#include "analysis/abscissa.h"
#include "dialogs/select_channels/axis_building.h"
#include "dialogs/select_channels/select_channels_dlg.h"
#include "dialogs/select_channels/selection_commands.h"
#include "util/log.h"

using namespace kordal::dialogs;

namespace {

// The record of each selected row of the available list, in row order.
std::vector<const AvailableChannel*> SelectedRows(const wxListCtrl* list) {
  std::vector<const AvailableChannel*> rows;
  for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
       row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    if (const auto* item = reinterpret_cast<const AvailableChannel*>(list->GetItemData(row))) rows.push_back(item);
  }
  return rows;
}

}  // namespace

void SelectChannelsDlg::SelectFrequencyAxis() {
  const wxTreeItemId item = channel_tree->GetSelection();
  const auto* data = item.IsOk() ? dynamic_cast<const TreeItemData*>(channel_tree->GetItemData(item)) : nullptr;
  if (!data) kordal::log::Entry("Tree item is NULL");
  SetFrequencyAxis(*x_axis_selection, data ? data->data_source : nullptr);
  if (custom_x_axis) CopyToCustomXAxis(*custom_x_axis, *x_axis_selection, false);
  x_axis_text_source = kByAnalysisType;
}

void SelectChannelsDlg::AddCustomXAxis(int variant) {
  for (const AvailableChannel* row : SelectedRows(available_list)) {
    x_axis_text_source = SetXAxisFromRow(*x_axis_selection, *row, variant);
    const AxisSelection& custom = custom_x_axis ? *custom_x_axis : *x_axis_selection;
    if (custom_x_axis) CopyToCustomXAxis(*custom_x_axis, *x_axis_selection, true);
    if ((mode & kModeDataList) == 0) {
      FillXAxisChoice();
      x_axis_choice->Append(custom.name);
      x_axis_choice->SetSelection(kXCustom);
    }
  }
  UpdateChannelSelections();
}

void SelectChannelsDlg::AddCustomZAxis(int variant) {
  if (!z_axis_selection) return;
  for (const AvailableChannel* row : SelectedRows(available_list)) SetZAxisFromRow(*z_axis_selection, *row, variant);
  if (PageKind(mode) != kMode3D) return;
  z_axis_choice->Clear();
  z_axis_choice->Append(z_axis_selection->name);
  z_axis_choice->SetSelection(0);
}

void SelectChannelsDlg::BuildXAxes() {
  kordal::dialogs::BuildXAxes(*plot_data, *x_axis_selection, initial_x_axis.get());
}

void SelectChannelsDlg::BuildZAxes() { kordal::dialogs::BuildZAxes(*plot_data, z_axis_selection.get()); }

void SelectChannelsDlg::OnCustomAxis(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kAddAnalysisTypeAsXAxisId: AddCustomXAxis(kByAnalysisType); break;
    case kAddChannelAsXAxisId: AddCustomXAxis(kByChannel); break;
    case kAddAnalysisTypeAsZAxisId: AddCustomZAxis(kByAnalysisType); break;
    case kAddChannelAsZAxisId: AddCustomZAxis(kByChannel); break;
    default: break;
  }
}

// Plots the dialog could not resolve go; a crank-angle X axis over per-cycle plots alone
// becomes a cycle axis (the choice keeps showing crank angle); then every plot gets its axes
// and the axis titles the dialog opened with.
void SelectChannelsDlg::OnOK(wxCommandEvent&) {
  for (PlotData* plot = *plot_data; plot; plot = plot->next)
    if (plot->status == kPlotStatusNone) plot->status = kPlotStatusDelete;
  PrunePlotList(plot_data, false);
  if (x_axis_selection->abscissa == ABSCISSA_CRANKANGLE && OnlyPerCyclePlots(*plot_data))
    x_axis_selection->abscissa = ABSCISSA_CYCLE;
  BuildXAxes();
  if (PageKind(mode) == kMode3D) BuildZAxes();
  ApplyOpeningTitles(*plot_data,
                     {x_axis_title, y_axis_title, z_axis_title, _("Cycle"), _("Crank Angle"), y_axis_own_title});
  EndModal(wxID_OK);
}
