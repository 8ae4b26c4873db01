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

}  // namespace kordal::gui
