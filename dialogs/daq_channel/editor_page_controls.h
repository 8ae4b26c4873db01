#pragma once
// Small helpers the channel editor's pages share to build and fill their controls: labels and
// texts created on the dialog, choices filled from lists, texts set without a change event,
// labels that carry their text as tooltip, and the selected entry's text.
//
// GUI thread. Texts are UTF-8; fixed labels pass through the translation catalogue.
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace kordal::dialogs::page {

inline wxString Text(const std::string& text) { return wxString::FromUTF8(text); }
inline std::string Utf8(const wxString& text) { return text.utf8_string(); }

inline wxStaticText* Label(wxWindow& dialog, int id, const char* text) {
  return new wxStaticText(&dialog, id, wxGetTranslation(text));
}

// A text control `width` pixels wide holding at most `limit` characters (0: no limit).
inline wxTextCtrl* NewText(wxWindow& dialog, int id, int width, unsigned long limit) {
  auto* text = new wxTextCtrl(&dialog, id, wxEmptyString, wxDefaultPosition, wxSize(width, -1));
  if (limit != 0) text->SetMaxLength(limit);
  return text;
}

// Replaces the choice's entries and selects `selection` (none for -1).
inline void Fill(wxChoice* choice, const std::vector<std::string>& items, int selection) {
  choice->Clear();
  for (const std::string& item : items) choice->Append(Text(item));
  if (selection >= 0) choice->SetSelection(selection);
}

// Sets the text without raising its change event; the text counts as not edited.
inline void SetText(wxTextCtrl* text, const std::string& value) { text->ChangeValue(Text(value)); }

// The label's text, and the same text as its tooltip.
inline void SetLabel(wxStaticText* label, const std::string& text) {
  label->SetLabel(Text(text));
  label->SetToolTip(Text(text));
}

inline void ShowAll(std::initializer_list<wxWindow*> windows, bool show) {
  for (wxWindow* window : windows) window->Show(show);
}

// The selected entry's text; empty when none is selected.
inline std::string Selected(const wxChoice* choice) {
  const int selection = choice->GetSelection();
  return selection == wxNOT_FOUND ? std::string() : Utf8(choice->GetString(selection));
}

// The upper rows both channel pages share, rows 0 to 5 of the grid: Device and Units, Channel
// with Slope and its unit, Input Configuration and Range with Offset and its unit. The free
// units text is created on the dialog but placed in no cell: PlaceUnitsText lays it over the
// units choice's cell while that choice is hidden.
struct ScalingRows {
  wxChoice* units_choice = nullptr;
  wxTextCtrl* units_text = nullptr;
  wxChoice* channel_choice = nullptr;
  wxStaticText* slope_label = nullptr;
  wxTextCtrl* slope_text = nullptr;
  wxStaticText* slope_units = nullptr;
  wxStaticText* configuration_label = nullptr;
  wxChoice* configuration_choice = nullptr;
  wxStaticText* range_label = nullptr;
  wxChoice* range_choice = nullptr;
  wxStaticText* offset_label = nullptr;
  wxTextCtrl* offset_text = nullptr;
  wxStaticText* offset_units = nullptr;

  void Create(wxWindow& dialog);
  void Place(wxWindow& dialog, wxWindow* device_choice, wxGridBagSizer* grid);
  // Only once the dialog's controls are built (`built`), and only while the units choice is
  // hidden: lays the dialog out and gives the units text the choice's cell.
  void PlaceUnitsText(wxWindow& dialog, bool built, wxGridBagSizer* grid);
};

}  // namespace kordal::dialogs::page
