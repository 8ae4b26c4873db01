// The available list of the Select Channels dialog and the commands on the rows of both
// lists: the list rebuilt for the tree's selected item, "Add", "Add for All Cylinders",
// "Change Cylinder", "Change Source", select all and deselect all. What is offered and what
// the commands do to the plot list are available_channels.h's and plot_list_commands.h's.
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/wupdlock.h>

#include "dialogs/select_channels/available_channels.h"
#include "dialogs/select_channels/plot_list_commands.h"
#include "dialogs/select_channels/select_channels_dlg.h"

using namespace kordal::dialogs;

namespace {

std::vector<bool> RowSelection(const wxListCtrl* list) {
  std::vector<bool> selected(static_cast<size_t>(list->GetItemCount()));
  for (long row = 0; row < list->GetItemCount(); ++row)
    selected[static_cast<size_t>(row)] = list->GetItemState(row, wxLIST_STATE_SELECTED) != 0;
  return selected;
}

void SetAllRows(wxListCtrl* list, bool selected) {
  for (long row = 0; row < list->GetItemCount(); ++row)
    list->SetItemState(row, selected ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
}

const AvailableChannel* RowEntry(const wxListCtrl* list, long row) {
  return reinterpret_cast<const AvailableChannel*>(list->GetItemData(row));
}

}  // namespace

void SelectChannelsDlg::UpdateAvailableChannels() {
  if (!available_list || !channel_tree) return;
  const wxTreeItemId item = channel_tree->GetSelection();
  const auto* data = item.IsOk() ? dynamic_cast<const TreeItemData*>(channel_tree->GetItemData(item)) : nullptr;
  wxWindowUpdateLocker frozen(available_list);
  ClearAvailableChannels();
  ShowAvailableHint(wxString());
  if (!data || !x_axis_selection) return;
  const TreeItemValues values{data->data_source, data->channel, data->kind, data->icon};
  ShowAvailableHint(AvailableListHint(values, x_axis_selection->abscissa));
  long row = 0;
  for (const AvailableChannel& entry : AvailableChannelsFor(values, x_axis_selection->abscissa)) {
    available_list->InsertItem(row, entry.name, static_cast<int>(entry.icon));
    available_list->SetItem(row, 1, entry.description);
    available_list->SetItem(row, 2, entry.units);
    available_list->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(new AvailableChannel(entry)));
    ++row;
  }
  FitAvailableColumns();
  UpdateListButtons(kAvailableListId);
}

void SelectChannelsDlg::ShowAvailableHint(const wxString& hint) {
  if (!available_hint || (available_hint->IsShown() == !hint.empty() && available_hint->GetLabel() == hint)) return;
  available_hint->SetLabel(hint);
  available_hint->Show(!hint.empty());
  available_hint->GetParent()->Layout();
}

// Each row owns the record its item data points at.
void SelectChannelsDlg::ClearAvailableChannels() {
  if (!available_list) return;
  for (long row = 0; row < available_list->GetItemCount(); ++row) delete RowEntry(available_list, row);
  available_list->DeleteAllItems();
  UpdateListButtons(kAvailableListId);
}

void SelectChannelsDlg::InsertAddedRow(const SelectedRow& shown) {
  const long row = selected_list->GetItemCount();
  selected_list->InsertItem(row, shown.source, static_cast<int>(shown.icon));
  selected_list->SetItem(row, 1, shown.name);
  selected_list->SetItem(row, 2, shown.description);
  selected_list->SetItem(row, 3, _("All"));
  selected_list->SetItemData(row, row);
}

// A row joins the selected list only with its plot, so that row n keeps describing plot n.
void SelectChannelsDlg::AddSelectedChannels() {
  wxWindowUpdateLocker frozen_available(available_list);
  wxWindowUpdateLocker frozen_selected(selected_list);
  const std::vector<bool> selected = RowSelection(available_list);
  for (size_t row : RowsToAdd(selected, mode, static_cast<size_t>(selected_list->GetItemCount()))) {
    const AvailableChannel& entry = *RowEntry(available_list, static_cast<long>(row));
    if (!AppendPlotFor(plot_data, entry)) break;
    InsertAddedRow({SourceColumnFor(entry.icon, entry.data_source), entry.name, entry.description, entry.icon});
    UpdateChannelSelections();
  }
  FitSelectedColumns();
  SetAllRows(available_list, false);
}

// Every row is looked at: the last selected one wins, whichever row a context menu opened on.
const AvailableChannel* SelectChannelsDlg::LastSelectedEntry() const {
  const std::optional<size_t> row = LastSelectedRow(RowSelection(available_list));
  return row ? RowEntry(available_list, static_cast<long>(*row)) : nullptr;
}

void SelectChannelsDlg::DoAddAllCylChannels(const AvailableChannel& entry) {
  for (const SelectedRow& row : AddForAllCylinders(plot_data, entry)) InsertAddedRow(row);
  FitSelectedColumns();
  UpdateChannelSelections();
}

void SelectChannelsDlg::ChangeCylinder(uint32_t cylinder) {
  MarkSelectedPlots();
  kordal::dialogs::ChangeCylinder(*plot_data, cylinder);
  ShowEditedPlots();
}

void SelectChannelsDlg::ChangeDataSource(size_t position) {
  DataSource* source = data_sources;
  for (size_t n = 0; source && n < position; ++n) source = source->next;
  if (!source) return;
  MarkSelectedPlots();
  ChangeSource(*plot_data, source);
  ShowEditedPlots();
}

void SelectChannelsDlg::SelectAllAvailable() {
  SetAllRows(available_list, true);
  UpdateListButtons(kAvailableListId);
}

void SelectChannelsDlg::SelectAllSelected() {
  SetAllRows(selected_list, true);
  UpdateListButtons(kSelectedListId);
}

void SelectChannelsDlg::DeselectAllAvailable() { SetAllRows(available_list, false); }

void SelectChannelsDlg::DeselectAllSelected() { SetAllRows(selected_list, false); }

// Takes the entries first, deselecting their rows: the rows each command appends must not be
// walked again.
void SelectChannelsDlg::OnAddForAllCylinders(wxCommandEvent& event) {
  if ((mode & kModeSingleChannel) && selected_list->GetItemCount() > 0) return;
  std::vector<AvailableChannel> entries;
  if (event.GetId() == kAddAvailableForAllCylindersId) {
    for (long row = 0; row < available_list->GetItemCount(); ++row) {
      if (!available_list->GetItemState(row, wxLIST_STATE_SELECTED)) continue;
      entries.push_back(*RowEntry(available_list, row));
      available_list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    }
  } else {
    long row = 0;
    for (const PlotData* plot = *plot_data; plot && row < selected_list->GetItemCount(); plot = plot->next, ++row) {
      if (!plot->y_axis || !selected_list->GetItemState(row, wxLIST_STATE_SELECTED)) continue;
      entries.push_back(EntryOfPlot(*plot));
      selected_list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    }
  }
  for (const AvailableChannel& entry : entries) DoAddAllCylChannels(entry);
}

void SelectChannelsDlg::OnChangeCylinder(wxCommandEvent& event) {
  ChangeCylinder(static_cast<uint32_t>(event.GetId() - kFirstChangeCylinderId + 1));
}

void SelectChannelsDlg::OnChangeDataSource(wxCommandEvent& event) {
  ChangeDataSource(static_cast<size_t>(event.GetId() - kFirstChangeSourceId));
}
