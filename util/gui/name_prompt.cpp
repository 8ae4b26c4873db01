#include "util/gui/name_prompt.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/treectrl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/intl.h>
#include <wx/textdlg.h>
#include <wx/valtext.h>

#include "util/gui/messages.h"
#include "util/gui/window_helpers.h"
#include "util/shown_text.h"

namespace kordal::gui {

namespace {

// The text entry whose OK refuses an empty name and stays open on its field.
class NameEntryDialog : public wxTextEntryDialog {
 public:
  NameEntryDialog(wxWindow* parent, const NamePrompt& prompt)
      : wxTextEntryDialog(parent, prompt.message, prompt.caption, prompt.current, wxOK | wxCANCEL | wxCENTRE) {
    if (prompt.max_length != 0) SetMaxLength(prompt.max_length);
    if (prompt.validator != nullptr) SetTextValidator(*prompt.validator);
    // Bound before the dialog's own OK handler, which would take the text and end the dialog.
    Bind(wxEVT_BUTTON, &NameEntryDialog::OnOKButton, this, wxID_OK);
  }

 private:
  void OnOKButton(wxCommandEvent& event) {
    if (!IsEmptyName(m_textctrl->GetValue())) {
      event.Skip();
      return;
    }
    RefuseEmptyName(this);
    m_textctrl->SetFocus();
    m_textctrl->SelectAll();
  }
};

// The veto and the box after the edit, for an edit of either kind that ended with an empty name.
template <typename LabelEvent>
bool RefuseEmptyLabelOf(LabelEvent& event, wxWindow* parent) {
  if (event.IsEditCancelled() || !IsEmptyName(event.GetLabel())) return false;
  event.Veto();
  parent->CallAfter([parent] { RefuseEmptyName(parent); });
  return true;
}

}  // namespace

bool RefuseEmptyLabel(wxTreeEvent& event, wxWindow* parent) { return RefuseEmptyLabelOf(event, parent); }
bool RefuseEmptyLabel(wxListEvent& event, wxWindow* parent) { return RefuseEmptyLabelOf(event, parent); }

bool IsEmptyName(const wxString& name) { return kordal::util::IsEmptyName(name.utf8_string()); }

void RefuseEmptyName(wxWindow* parent) {
  ShowMessageBox(_("The name is empty: type a name."), "KordalRT", wxOK | wxICON_EXCLAMATION, parent);
}

void RefuseEmptyNameRow(wxPropertyGrid* grid, const wxString& row, wxWindow* parent) {
  RefuseEmptyName(parent);
  if (grid != nullptr) grid->SelectProperty(row, true);
}

std::optional<wxString> AskName(wxWindow* parent, const NamePrompt& prompt) {
  NameEntryDialog dialog(parent, prompt);
  PlaceCentred(&dialog);
  // OK refuses an empty name; a run ended otherwise with one gives none.
  if (dialog.ShowModal() != wxID_OK || IsEmptyName(dialog.GetValue())) return std::nullopt;
  return dialog.GetValue();
}

}  // namespace kordal::gui
