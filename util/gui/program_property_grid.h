#pragma once
// The program's property grid: a wxPropertyGrid whose number rows (float, int and unsigned
// properties, an unsigned one in base 16 taking hexadecimal digits) read what the user typed
// through the one reading of typed numbers (util/number_fields.h) instead of the toolkit's:
// no keystroke is filtered out while typed, and a text the row cannot read, or a number outside
// its limits, is refused with a box naming the row and the text (through the headless-aware
// message box of util/gui/messages.h), the cell marked and the editor staying on the row with
// the text to mend. A click or a key that selects another row moves the editor there, and the
// row left shows the value it holds; a refused text not named before is named by a box then. An
// edit still open when its dialog's OK is pressed counts as made: the grid commits it before
// the dialog's own handler runs, and a refusal keeps the dialog open on the row. The dialogs
// with a property grid of settings create theirs as this. GUI thread only.
#include <wx/dialog.h>
#include <wx/propgrid/propgrid.h>

#include <optional>
#include <string>

#include "util/number_fields.h"

namespace kordal::gui {

class ProgramPropertyGrid : public wxPropertyGrid {
 public:
  ProgramPropertyGrid(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);
  // An edit still open is dropped unchecked: the toolkit's own destructor would validate it and
  // show a box while its dialog is being destroyed.
  ~ProgramPropertyGrid() override;

  // Commits the edit open in the grid, as the toolkit does, after the typed number of a number
  // row has been read; false (the box shown, the grid on the row) when it is refused.
  bool CommitChangesFromEditor(wxUint32 flags = 0) override;

 protected:
  void DoShowPropertyError(wxPGProperty* property, const wxString& message) override;
  bool DoEditorValidate() override;
  bool DoOnValidationFailure(wxPGProperty* property, wxVariant& invalid) override;
  void DoOnValidationFailureReset(wxPGProperty* property) override;
  bool PerformValidation(wxPGProperty* property, wxVariant& pending, int flags = SendEvtChanging) override;

 private:
  // The selected number row's typed text read; none when no number row is being edited.
  std::optional<kordal::util::NumberReading> TypedReading() const;
  void RestoreRefusedText();
  // The failure that follows shows `refusal` and keeps the row.
  void Refuse(const std::string& refusal);
  // The selection moves off a row whose typed text is refused: the box names it unless it
  // has just done so, and the row shows the value it holds again.
  bool LeaveRefusedText(const std::string& refusal);
  bool ShowsRefusedText() const;  // the refused row still holds the text its box named
  void OnSelected(wxPropertyGridEvent& event);
  void OnEditorKey(wxKeyEvent& event);
  void OnDialogOK(wxCommandEvent& event);

  wxPGProperty* refused_ = nullptr;  // the row whose typed text was refused last, until mended
  wxString refused_text_;
  bool asked_ = false;  // Return or OK asks for the typed text, not the focus leaving
};

// How a property holds its number (form, limits and storage, the property's label naming it);
// none for a property that holds no number. A float row is stored as a float, an int row as an
// int32, an unsigned row as a uint32, unless SetNumberStorage named the type of what it sets:
// a row refuses what that type cannot hold as it refuses what lies outside its limits.
std::optional<kordal::util::NumberField> NumberFieldOf(const wxPGProperty& property);
// Names the type the row's value is stored in (a double, or a whole type narrower than 32 bits).
void SetNumberStorage(wxPGProperty* property, kordal::util::NumberStorage storage);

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
