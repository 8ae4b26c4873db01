#include "util/gui/program_property_grid.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "util/gui/messages.h"
#include "util/gui/window_helpers.h"

namespace kordal::gui {

ProgramPropertyGrid::ProgramPropertyGrid(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                         long style)
    : wxPropertyGrid(parent, id, position, size, style) {
  SetValidationFailureBehavior(wxPG_VFB_MARK_CELL | wxPG_VFB_SHOW_MESSAGE);
}

void ProgramPropertyGrid::DoShowPropertyError(wxPGProperty*, const wxString& message) {
  ShowMessageBox(message, _("Property Error"), wxOK | wxICON_ERROR | wxCENTRE, nullptr);
}

ProgramPropertyGrid* CreateSettingsGrid(wxWindow* parent, wxWindowID id, const wxSize& size) {
  auto* grid = new ProgramPropertyGrid(parent, id, wxDefaultPosition, size, wxPG_SPLITTER_AUTO_CENTER);
  wxPropertyGrid::RegisterAdditionalEditors();
  grid->SetColumnCount(3);
  grid->MakeColumnEditable(2, false);
  grid->SetColumnProportion(0, 45);
  grid->SetColumnProportion(1, 40);
  grid->SetColumnProportion(2, 15);
  wxPropertyGrid::SetBoolChoices(_("True"), _("False"));
  return grid;
}

void LayOutSettingsDialog(wxDialog* dialog, wxPropertyGrid* grid) {
  auto* cancel = new wxButton(dialog, wxID_CANCEL, _("Cancel"));
  auto* ok = new wxButton(dialog, wxID_OK, _("OK"));
  ok->SetDefault();
  auto* grid_row = new wxBoxSizer(wxHORIZONTAL);
  grid_row->Add(grid, 1, wxEXPAND);
  auto* button_row = new wxBoxSizer(wxHORIZONTAL);
  button_row->Add(ok, 0, wxRIGHT, 10);
  button_row->Add(cancel);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(grid_row, 1, wxEXPAND | wxALL, 10);
  outer->Add(button_row, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  dialog->SetSizer(outer);
  dialog->SetFocus();
  PlaceCentred(dialog, wxBOTH | wxCENTRE_ON_SCREEN);
}

}  // namespace kordal::gui
