#include "dialogs/select_channels/select_channels_dlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include "analysis/abscissa.h"
#include "diagram/plot_list.h"
#include "dialogs/select_channels/selection_commands.h"
#include "dialogs/select_channels/statistics_menus.h"

using namespace kordal::dialogs;

namespace {

// Caption and resize border, no system menu and no close box. The dialog is not owned by the
// application's top window when it has no parent; with a parent it stays above it, which on
// GTK only a dialog without wxDIALOG_NO_PARENT does.
long DialogStyle(const wxWindow* parent) { return wxCAPTION | wxRESIZE_BORDER | (parent ? 0 : wxDIALOG_NO_PARENT); }

std::unique_ptr<AxisSelection> NewAxisSelection() { return std::make_unique<AxisSelection>(); }

}  // namespace

SelectChannelsDlg::SelectChannelsDlg(wxWindow* parent, DataSource* data_sources, PlotData** plot_data,
                                     const char* const* statistic_names, int mode, int allowed_modes,
                                     int initial_abscissa, bool first_source_only)
    : wxDialog(parent, wxID_ANY, _("Select Channels"), wxDefaultPosition, wxDefaultSize, DialogStyle(parent), "dialog"),
      data_sources(data_sources),
      first_source_only(first_source_only),
      mode(mode),
      allowed_modes(allowed_modes),
      statistic_names(statistic_names),
      plot_data(plot_data) {
  CreateControls();
  CreateAxisSelections(initial_abscissa);
  ReadPlotList();
  if (initial_x_axis) {
    initial_x_axis->abscissa = x_axis_selection->abscissa;
    initial_x_axis->analysis_type = x_axis_selection->analysis_type;
    initial_x_axis->data_source_type = x_axis_selection->data_source_type;
    initial_x_axis->channel = x_axis_selection->channel;
    initial_x_axis->logarithmic = x_axis_selection->logarithmic;
  }
}

SelectChannelsDlg::~SelectChannelsDlg() {
  // The statistics menus, the axis choices and the tree-item arrays go with the members; the
  // window tree takes the controls, the tree its icon list.
  ClearAvailableChannels();
}

// The axis choices each page kind keeps, the X selection preset for it.
void SelectChannelsDlg::CreateAxisSelections(int initial_abscissa) {
  x_axis_selection = NewAxisSelection();
  switch (PageKind(mode)) {
    case kMode2D:
      custom_x_axis = NewAxisSelection();
      initial_x_axis = NewAxisSelection();
      SetXAxisFromAbscissa(static_cast<uint32_t>(initial_abscissa));
      break;
    case kMode3D:
      custom_x_axis = NewAxisSelection();
      z_axis_selection = NewAxisSelection();
      initial_x_axis = NewAxisSelection();
      SelectXAxisType(x_axis_selection.get(), kXCycle);
      break;
    default: SelectXAxisType(x_axis_selection.get(), kXCycle); break;
  }
}

// The rows of the plots handed in and the first plot's axis titles; a new list starts its X
// axis aligned to TDC and linear.
void SelectChannelsDlg::ReadPlotList() {
  const PlotData* first = *plot_data;
  if (!first) {
    x_axis_selection->align_tdc = true;
    x_axis_selection->logarithmic = false;
    return;
  }
  RebuildSelectedItems();
  if (first->x_axis) x_axis_title = wxString::FromUTF8(first->x_axis->title);
  if (first->y_axis) {
    y_axis_title = wxString::FromUTF8(first->y_axis->title);
    y_axis_own_title = wxString::FromUTF8(kordal::diagram::DefaultAxisLabel(*first->y_axis));
  }
  if (first->z_axis) z_axis_title = wxString::FromUTF8(first->z_axis->title);
}

void SelectChannelsDlg::ChangeMode(int new_mode) {
  const int from = PageKind(mode);
  const int to = PageKind(new_mode);
  if (from == to) return;
  if (to == kModeDataList) {
    custom_x_axis.reset();
    initial_x_axis.reset();
    z_axis_selection.reset();
  } else if (from == kModeDataList) {
    custom_x_axis = NewAxisSelection();
    initial_x_axis = NewAxisSelection();
  }
  if (to == kMode3D) {
    z_axis_selection = NewAxisSelection();
  } else {
    z_axis_selection.reset();
  }
  if (from == kModeDataList && to == kMode2D)
    SetXAxisFromAbscissa(ABSCISSA_CYCLE);
  else if (!(from == kMode2D && to == kMode3D))
    SelectXAxisType(x_axis_selection.get(), kXCycle);
  mode = ModeWithKind(mode, to);
  ArrangeForMode();
  UpdateAvailableChannels();
  Layout();
}

void SelectChannelsDlg::SelectXAxisType(AxisSelection* selection, int position) {
  if (selection) {
    if (position == kXFrequency)
      SelectFrequencyAxis();
    else if (position == kXCustom && custom_x_axis)
      SetCustomXAxis(*selection, *custom_x_axis);
    else
      SetBuiltInXAxis(*selection, position);
  }
  UpdateAvailableChannels();
  UpdateChannelSelections();
}

void SelectChannelsDlg::SetXAxisFromAbscissa(uint32_t abscissa) {
  const int position = XAxisPositionForAbscissa(abscissa);
  SelectXAxisType(x_axis_selection.get(), position);
  if (x_axis_choice) x_axis_choice->SetSelection(position);
}

// Shows, hides and labels the axis controls for the page kind; every list stays shown.
void SelectChannelsDlg::ArrangeForMode() {
  const AxisControls controls = AxisControlsFor(mode);
  x_axis_choice->Show(controls.x_axis_choice);
  y_axis_label->Show(controls.y_axis_label);
  z_axis_label->Show(controls.z_axis_label);
  z_axis_choice->Show(controls.z_axis_choice);
  x_axis_label->SetLabel(wxGetTranslation(controls.x_axis_label));
  axes_panel->Layout();
}

void SelectChannelsDlg::ShowModeButtons() {
  const ModeButtons buttons = ModeButtonsFor(mode, allowed_modes);
  wxRadioButton* set = buttons.set == kMode2D   ? diagram_2d_radio
                       : buttons.set == kMode3D ? diagram_3d_radio
                                                : datalist_radio;
  set->SetValue(true);
  datalist_radio->Enable(buttons.datalist_enabled);
  diagram_2d_radio->Enable(buttons.diagram_2d_enabled);
  diagram_3d_radio->Enable(buttons.diagram_3d_enabled);
}

// Both buttons follow any selection change, whichever list it was in.
void SelectChannelsDlg::UpdateListButtons(int) {
  add_button->Enable();
  remove_button->Enable();
}

void SelectChannelsDlg::OnAddButton(wxCommandEvent&) { AddSelectedChannels(); }

void SelectChannelsDlg::OnRemoveButton(wxCommandEvent&) { RemoveChannels(); }

void SelectChannelsDlg::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

void SelectChannelsDlg::OnXAxisChoice(wxCommandEvent&) {
  if (PageKind(mode) == kModeDataList) return;
  SelectXAxisType(x_axis_selection.get(), x_axis_choice->GetSelection());
}

// A close request (the window manager's, or Close()) ends the modal run without OK. The dialog
// is not destroyed here: its caller holds it, on the stack as a rule, and destroys it once.
void SelectChannelsDlg::OnClose(wxCloseEvent&) {
  if (IsModal())
    EndModal(0);
  else
    Hide();
}

void SelectChannelsDlg::OnAvailableItemActivated(wxListEvent&) { AddSelectedChannels(); }

void SelectChannelsDlg::OnListSelection(wxListEvent& event) { UpdateListButtons(event.GetId()); }

void SelectChannelsDlg::OnModeRadio(wxCommandEvent&) {
  if (datalist_radio->GetValue())
    ChangeMode(kModeDataList);
  else if (diagram_2d_radio->GetValue())
    ChangeMode(kMode2D);
  else if (diagram_3d_radio->GetValue())
    ChangeMode(kMode3D);
}

void SelectChannelsDlg::OnTreeSelChanged(wxTreeEvent&) { UpdateAvailableChannels(); }

// The event table stays last and unformatted: its rows read as a table.
// clang-format off
wxBEGIN_EVENT_TABLE(SelectChannelsDlg, wxDialog)
  EVT_BUTTON(kAddButtonId, SelectChannelsDlg::OnAddButton)
  EVT_BUTTON(kRemoveButtonId, SelectChannelsDlg::OnRemoveButton)
  EVT_BUTTON(wxID_CANCEL, SelectChannelsDlg::OnCancel)
  EVT_BUTTON(wxID_OK, SelectChannelsDlg::OnOK)
  EVT_CHAR_HOOK(SelectChannelsDlg::OnCharHook)
  EVT_CHOICE(kXAxisChoiceId, SelectChannelsDlg::OnXAxisChoice)
  EVT_CLOSE(SelectChannelsDlg::OnClose)
  EVT_LIST_ITEM_ACTIVATED(kAvailableListId, SelectChannelsDlg::OnAvailableItemActivated)
  EVT_LIST_ITEM_SELECTED(wxID_ANY, SelectChannelsDlg::OnListSelection)
  EVT_LIST_ITEM_DESELECTED(wxID_ANY, SelectChannelsDlg::OnListSelection)
  EVT_LIST_ITEM_FOCUSED(wxID_ANY, SelectChannelsDlg::OnListSelection)
  EVT_MENU_RANGE(kFirstStatisticsId, kLastStatisticsId, SelectChannelsDlg::OnStatisticsCommand)
  EVT_MENU(kAddCalculatedChannelId, SelectChannelsDlg::OnAddCalculatedChannel)
  EVT_MENU(kAddAvailableForAllCylindersId, SelectChannelsDlg::OnAddForAllCylinders)
  EVT_MENU(kAddSelectedForAllCylindersId, SelectChannelsDlg::OnAddForAllCylinders)
  EVT_MENU_RANGE(kFirstChangeSourceId, kLastChangeSourceId, SelectChannelsDlg::OnChangeDataSource)
  EVT_MENU_RANGE(kFirstChangeCylinderId, kLastChangeCylinderId, SelectChannelsDlg::OnChangeCylinder)
  EVT_MENU(kAddChannelAsXAxisId, SelectChannelsDlg::OnCustomAxis)
  EVT_MENU(kAddAnalysisTypeAsXAxisId, SelectChannelsDlg::OnCustomAxis)
  EVT_MENU(kAddChannelAsZAxisId, SelectChannelsDlg::OnCustomAxis)
  EVT_MENU(kAddAnalysisTypeAsZAxisId, SelectChannelsDlg::OnCustomAxis)
  EVT_RADIOBUTTON(wxID_ANY, SelectChannelsDlg::OnModeRadio)
  EVT_TREE_SEL_CHANGED(kChannelTreeId, SelectChannelsDlg::OnTreeSelChanged)
  EVT_TREE_ITEM_ACTIVATED(kChannelTreeId, SelectChannelsDlg::OnTreeItemActivated)
  EVT_TREE_ITEM_RIGHT_CLICK(kChannelTreeId, SelectChannelsDlg::OnTreeItemRightClick)
  EVT_TREE_BEGIN_DRAG(kChannelTreeId, SelectChannelsDlg::OnTreeBeginDrag)
  EVT_TREE_BEGIN_RDRAG(kChannelTreeId, SelectChannelsDlg::OnTreeBeginDrag)
  EVT_LIST_ITEM_RIGHT_CLICK(kAvailableListId, SelectChannelsDlg::OnAvailableRightClick)
  EVT_LIST_ITEM_RIGHT_CLICK(kSelectedListId, SelectChannelsDlg::OnSelectedRightClick)
  EVT_LIST_DELETE_ITEM(kSelectedListId, SelectChannelsDlg::OnSelectedItemDeleted)
  EVT_MENU(kAddChannelMenuId, SelectChannelsDlg::OnAddChannelMenu)
  EVT_MENU(kRemoveMenuId, SelectChannelsDlg::OnRemoveMenu)
wxEND_EVENT_TABLE()
