// The mouse commands of the Select Channels dialog: a tree channel activated, the tree's
// right click and drag (both only select), and the context menus of the two lists with their
// own commands. What the menus offer is selection_commands.h's; the statistics menus are the
// dialog's own and are only lent to the menu of the available list.
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/treectrl.h>

#include <utility>

#include "analysis/filedata.h"
#include "dialogs/select_channels/select_channels_dlg.h"
#include "dialogs/select_channels/selection_commands.h"
#include "dialogs/select_channels/statistics_menus.h"
#include "realtime/source_records.h"
#include "util/gui/window_helpers.h"

using namespace kordal::dialogs;

namespace {

// The tree kinds of ATI VISION signals (scalar, state, virtual); -1 is an ordinary channel.
bool IsVisionKind(int32_t kind) { return kind < -1; }

void AppendEnabled(wxMenu& menu, int id, const wxString& label, bool enabled) {
  menu.Append(id, label)->Enable(enabled);
}

}  // namespace

void SelectChannelsDlg::AddTreeChannel() {
  const wxTreeItemId item = channel_tree->GetSelection();
  const auto* data = item.IsOk() ? dynamic_cast<const TreeItemData*>(channel_tree->GetItemData(item)) : nullptr;
  if (!data) return;
  if ((mode & kModeSingleChannel) && selected_list->GetItemCount() > 0) return;
  if (!data->data_source || data->kind >= 0) return;
  const auto channel = static_cast<uint32_t>(data->channel);
  const ChannelData* found = kordal::realtime::SourceChannel(data->data_source, channel);
  if (!found) return;
  const uint32_t abscissa = found->abscissa.type;
  if (abscissa != x_axis_selection->abscissa && !(mode & kModeDataList) && !*plot_data) SetXAxisFromAbscissa(abscissa);
  if (abscissa != x_axis_selection->abscissa) return;
  const auto icon = static_cast<uint32_t>(data->icon);
  const wxString source =
      IsVisionKind(data->kind) ? wxString("ATI VISION") : wxString::FromUTF8(data->data_source->display_name);
  InsertAddedRow({source, wxString::FromUTF8(found->name), wxString::FromUTF8(found->description), icon});
  FitSelectedColumns();
  if (!AppendChannelPlot(plot_data, data->data_source, channel, icon)) return;
  UpdateChannelSelections();
  UpdateListButtons(kSelectedListId);
}

void SelectChannelsDlg::ShowAvailableMenu(long row) {
  const AvailableChannel* entry = row >= 0 && row < available_list->GetItemCount()
                                      ? reinterpret_cast<const AvailableChannel*>(available_list->GetItemData(row))
                                      : nullptr;
  const AvailableMenuState state = AvailableMenuFor(mode, entry, x_axis_selection->abscissa);
  wxMenu menu;
  menu.Append(kAddChannelMenuId, _("Add Channel"));
  AppendEnabled(menu, kAddAvailableForAllCylindersId, _("Add for All Cylinders"), state.add_for_all_cylinders);
  menu.AppendSeparator();
  AppendEnabled(menu, kAddChannelAsXAxisId, _("Add Channel as X-Axis"), state.channel_as_x);
  AppendEnabled(menu, kAddAnalysisTypeAsXAxisId, _("Add Analysis Type as X-Axis"), state.analysis_type_as_x);
  AppendEnabled(menu, kAddChannelAsZAxisId, _("Add Channel as Z-Axis"), state.channel_as_z);
  AppendEnabled(menu, kAddAnalysisTypeAsZAxisId, _("Add Analysis Type as Z-Axis"), state.analysis_type_as_z);
  menu.AppendSeparator();
  // Declared after the menu: the dialog's statistics menus go back before the menu goes.
  LentStatisticsMenus lent(menu, cylinder_stats_menu.get(), engine_stats_menu.get(), cycle_stats_menu.get(),
                           crank_angle_stats_menu.get());
  lent.cylinder_entry()->Enable(state.cylinder_stats);
  lent.engine_entry()->Enable(state.engine_stats);
  lent.cycle_entry()->Enable(state.cycle_stats);
  lent.crank_angle_entry()->Enable(state.crank_angle_stats);
  if (wxMenuItem* cycle_sum = FindMenuItemByLabel(cycle_stats_menu.get(), _("Cycle Sum")))
    cycle_sum->Enable(state.cycle_sum);
  menu.Append(kAddCalculatedChannelId, _("Add Calculated Channel"));
  ShowContextMenu(menu);
}

void SelectChannelsDlg::ShowSelectedMenu(long row) {
  const PlotData* plot = *plot_data;
  for (long n = 0; plot && n < row; ++n) plot = plot->next;
  const SelectedMenu offer = SelectedMenuFor(row >= 0 ? plot : nullptr, data_sources);
  wxMenu menu;
  menu.Append(kRemoveMenuId, _("Remove"));
  menu.AppendSeparator();
  AppendEnabled(menu, kAddSelectedForAllCylindersId, _("Add for All Cylinders"), offer.add_for_all_cylinders);
  auto* cylinders = new wxMenu;
  for (uint32_t cylinder = 1; cylinder <= offer.cylinders; ++cylinder)
    cylinders->Append(kFirstChangeCylinderId + static_cast<int>(cylinder) - 1,
                      wxString::Format(_("Cylinder %u"), cylinder));
  menu.AppendSubMenu(cylinders, _("Change Cylinder"))->Enable(offer.cylinders > 0);
  menu.AppendSeparator();
  if (offer.sources.empty()) {
    AppendEnabled(menu, wxID_ANY, _("Change Source"), false);
  } else {
    auto* sources = new wxMenu;
    for (const SourceEntry& source : offer.sources) sources->Append(source.id, source.label);
    menu.AppendSubMenu(sources, _("Change Source"));
  }
  ShowContextMenu(menu);
}

void SelectChannelsDlg::ShowContextMenu(wxMenu& menu) {
  if (show_context_menu)
    show_context_menu(menu);
  else
    PopupMenu(&menu);
}

void SelectChannelsDlg::OnTreeItemActivated(wxTreeEvent&) { AddTreeChannel(); }

// The selection change rebuilds the available list; no menu follows.
void SelectChannelsDlg::OnTreeItemRightClick(wxTreeEvent& event) {
  if (event.GetItem().IsOk()) channel_tree->SelectItem(event.GetItem());
}

// Dragging only selects: the event is not allowed, so no drag starts.
void SelectChannelsDlg::OnTreeBeginDrag(wxTreeEvent& event) {
  if (event.GetItem().IsOk()) channel_tree->SelectItem(event.GetItem());
  event.Veto();
}

void SelectChannelsDlg::OnAvailableRightClick(wxListEvent& event) { ShowListMenu(kAvailableListId, event.GetIndex()); }

void SelectChannelsDlg::OnSelectedRightClick(wxListEvent& event) { ShowListMenu(kSelectedListId, event.GetIndex()); }

// A list none of whose rows is current reports a right click twice: first without a row, then,
// having selected the clicked row, with it. The menu without a row waits until the click has
// been handled and shows only when no row's menu came of it: a menu built before the row is
// selected would offer none of the row's commands, and they act on the selected rows.
void SelectChannelsDlg::ShowListMenu(int list_id, long row) {
  const auto show = [this, list_id](long shown) {
    if (list_id == kAvailableListId)
      ShowAvailableMenu(shown);
    else
      ShowSelectedMenu(shown);
  };
  if (row >= 0) {
    row_menu_shown_ = true;
    show(row);
    return;
  }
  row_menu_shown_ = false;
  CallAfter([this, show] {
    if (!std::exchange(row_menu_shown_, false)) show(-1);
  });
}

void SelectChannelsDlg::OnAddChannelMenu(wxCommandEvent&) { AddSelectedChannels(); }

void SelectChannelsDlg::OnRemoveMenu(wxCommandEvent&) { RemoveChannels(); }

void SelectChannelsDlg::OnSelectedItemDeleted(wxListEvent&) {
  if (!clearing_selected_) RemoveChannels();
}
