#include "util/gui/program_property_grid.h"

#include <wx/intl.h>

#include "util/gui/messages.h"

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

}  // namespace kordal::gui
