#pragma once
// The program's property grid: a wxPropertyGrid that marks a refused value and reports the
// refusal (a value typed outside a property's limits) through the headless-aware message box
// (util/gui/messages.h), so that a headless program never waits on the toolkit's own box.
// The dialogs with a property grid of settings create theirs as this. GUI thread only.
#include <wx/dialog.h>
#include <wx/propgrid/propgrid.h>

namespace kordal::gui {

class ProgramPropertyGrid : public wxPropertyGrid {
 public:
  ProgramPropertyGrid(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);

 protected:
  void DoShowPropertyError(wxPGProperty* property, const wxString& message) override;
};

// A settings grid of the program as the set-up dialogs have it: this grid with the splitter
// centred, three columns of 45 : 40 : 15 (label, value, and the not editable units), the
// library's extra editors registered, and "True" and "False" as the texts of every boolean
// property of the program from now on.
ProgramPropertyGrid* CreateSettingsGrid(wxWindow* parent, wxWindowID id, const wxSize& size);

// Lays a settings dialog out as the set-up dialogs have it: the grid filling the dialog with a
// border of 10, below it on the right "OK" (the default button, wxID_OK) and "Cancel"
// (wxID_CANCEL), which it creates; then the dialog takes the focus and is centred on the screen.
void LayOutSettingsDialog(wxDialog* dialog, wxPropertyGrid* grid);

}  // namespace kordal::gui
