// The selected list of the Select Channels dialog kept in step with the plot list: rows
// rebuilt from the plots, coloured for the X abscissa, the plots of selected rows removed or
// moved, and the keys of the selected list. What a row shows and which choices a plot list
// implies are selected_list.h's.
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/wupdlock.h>

#include "analysis/abscissa.h"
#include "dialogs/select_channels/select_channels_dlg.h"
#include "util/log.h"

using namespace kordal::dialogs;

void SelectChannelsDlg::RebuildSelectedItems() {
  ClearSelectedRows();
  PlotData* head = *plot_data;
  if (!head) {
    kordal::log::Entry("Cannot rebuild selected items: plot_data NULL");
    return;
  }
  if (head->x_axis && !custom_x_axis && initial_x_axis) {
    kordal::log::Entry("Cannot rebuild selected items: custom_x_axis NULL when plot_data->x_axis not NULL");
    return;
  }
  // One repaint for the whole list.
  wxWindowUpdateLocker frozen(selected_list);
  const AxisChoices choices{x_axis_selection.get(), custom_x_axis.get(), z_axis_selection.get(), &x_axis_text_source,
                            &z_axis_text_source};
  const AxesOfPlots found = TakeAxesFromPlots(head, choices);
  if (!found.complete) return;
  long row = 0;
  for (const PlotData* plot = head; plot; plot = plot->next) InsertSelectedRow(row++, *plot);
  FitSelectedColumns();
  // The data list hides its axis choices.
  if ((mode & kModeDataList) == 0 && head->x_axis) ShowAxisChoicesOfPlots(found);
  // New rows look as their plots fit the X abscissa, whether or not the choice was applied.
  UpdateChannelSelections();
}

void SelectChannelsDlg::InsertSelectedRow(long row, const PlotData& plot) {
  const SelectedRow shown = SelectedRowFor(plot);
  selected_list->InsertItem(row, shown.source, static_cast<int>(shown.icon));
  selected_list->SetItem(row, 1, shown.name);
  selected_list->SetItem(row, 2, shown.description);
  selected_list->SetItem(row, 3, _("All"));
  selected_list->SetItemData(row, row);
  if (plot.selected) selected_list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// The X-axis choice with the plots' custom axis as its seventh entry, or on the built-in
// entry of their abscissa, applied; in 3D the Z-axis choice with the plots' Z axis alone.
void SelectChannelsDlg::ShowAxisChoicesOfPlots(const AxesOfPlots& found) {
  FillXAxisChoice();
  if (custom_x_axis && found.custom_x) {
    x_axis_choice->Append(x_axis_selection->name);
    x_axis_choice->SetSelection(kXCustom);
  } else if (const int position = XAxisPositionShowing(x_axis_selection->abscissa); position >= 0) {
    x_axis_choice->SetSelection(position);
    SelectXAxisType(x_axis_selection.get(), position);
  } else {
    kordal::log::Entry(wxString::Format("SelectChannelsDlg::RebuildSelectedItems: Unknown x-axis abscissa type (%u)",
                                        x_axis_selection->abscissa)
                           .utf8_string());
  }
  if (PageKind(mode) != kMode3D) return;
  z_axis_choice->Clear();
  if (z_axis_selection && found.z) {
    z_axis_choice->Append(z_axis_selection->name);
    z_axis_choice->SetSelection(0);
  }
}

void SelectChannelsDlg::UpdateChannelSelections() {
  const PlotData* plot = *plot_data;
  for (long row = 0; row < selected_list->GetItemCount(); ++row) {
    if (!plot) {
      kordal::log::Entry("SelectChannelsDlg::UpdateChannelSelections: Found an item without plot_data");
      continue;
    }
    switch (SelectedRowLook(*plot, x_axis_selection->abscissa)) {
      case RowLook::kItalicGrey: {
        const wxFont font = selected_list->GetItemFont(row);
        selected_list->SetItemFont(row, (font.IsOk() ? font : selected_list->GetFont()).Italic());
        selected_list->SetItemTextColour(row, *wxLIGHT_GREY);
        break;
      }
      case RowLook::kGrey: selected_list->SetItemTextColour(row, *wxLIGHT_GREY); break;
      case RowLook::kBlack: selected_list->SetItemTextColour(row, *wxBLACK); break;
    }
    plot = plot->next;
  }
}

void SelectChannelsDlg::RemoveChannels() {
  const long rows = selected_list->GetItemCount();
  long row = 0;
  for (PlotData* plot = *plot_data; plot; plot = plot->next, ++row) {
    if (row >= rows)
      kordal::log::Entry("There are more plot_data items than in the list control");
    else if (selected_list->GetItemState(row, wxLIST_STATE_SELECTED) != 0)
      plot->status = kPlotStatusDelete;
  }
  PrunePlotList(plot_data, true);
  ShowEditedPlots();
}

// Rows for the plots left after an edit; an empty list needs no rebuild (which would log it).
void SelectChannelsDlg::ShowEditedPlots() {
  if (*plot_data)
    RebuildSelectedItems();
  else
    ClearSelectedRows();
}

void SelectChannelsDlg::ClearSelectedRows() {
  clearing_selected_ = true;
  selected_list->DeleteAllItems();
  clearing_selected_ = false;
}

// The plots remember which rows were selected, so that the rebuilt rows come back selected.
void SelectChannelsDlg::MarkSelectedPlots() {
  const long rows = selected_list->GetItemCount();
  long row = 0;
  for (PlotData* plot = *plot_data; plot; plot = plot->next, ++row)
    plot->selected = row < rows && selected_list->GetItemState(row, wxLIST_STATE_SELECTED) != 0;
}

void SelectChannelsDlg::MoveSelectedUp() {
  MarkSelectedPlots();
  MoveSelectedPlots(plot_data, true);
  ShowEditedPlots();
}

void SelectChannelsDlg::MoveSelectedDown() {
  MarkSelectedPlots();
  MoveSelectedPlots(plot_data, false);
  ShowEditedPlots();
}

// Ctrl+A selects and Ctrl+U deselects every row of the focused list; Delete removes, Alt+Up
// and Alt+Down move the selected list's rows; every other key goes on.
void SelectChannelsDlg::OnCharHook(wxKeyEvent& event) {
  const wxWindow* focus = FindFocus();
  const int key = event.GetKeyCode();
  // Only Ctrl (Alt) is looked at: Shift or another modifier held with it does not matter.
  const bool control = event.ControlDown();
  const bool a = key == 'A' || key == 'a';
  const bool u = key == 'U' || key == 'u';
  if (focus == available_list && control && a) return SelectAllAvailable();
  if (focus == available_list && control && u) return DeselectAllAvailable();
  if (focus == selected_list) {
    if (control && a) return SelectAllSelected();
    if (control && u) return DeselectAllSelected();
    if (key == WXK_DELETE) return RemoveChannels();
    if (event.AltDown() && key == WXK_UP) return MoveSelectedUp();
    if (event.AltDown() && key == WXK_DOWN) return MoveSelectedDown();
  }
  event.Skip();
}
