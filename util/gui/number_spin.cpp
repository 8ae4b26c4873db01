/*
 * Reads a spin control's text through the shared number reading, bounded by the control's limits,
 * then either sets and returns the number or shows the refusal and returns none.
 */
#include "util/gui/number_spin.h"

#include <wx/intl.h>

#include <string>

#include "platform/dialogs/typed_spin_text.h"
#include "util/gui/messages.h"
#include "util/number_fields.h"

namespace kordal::gui {

void TakeTypedNumbers(wxSpinCtrl* spin) { kordal::platform::KeepTypedSpinText(spin->GetHandle()); }

std::optional<int> ReadSpinField(wxSpinCtrl* spin, const wxString& label, wxWindow* dialog,
                                 std::optional<int> maximum) {
  kordal::util::NumberField field;
  field.label = label.utf8_string();
  field.form = kordal::util::NumberForm::kWhole;
  field.minimum = spin->GetMin();
  field.maximum = maximum.value_or(spin->GetMax());
  const kordal::util::NumberReading reading = kordal::util::ReadNumberField(
      field, spin->GetTextValue().utf8_string(), [](const char* text) { return wxGetTranslation(text).utf8_string(); });
  if (!reading.value) {
    ShowMessageBox(wxString::FromUTF8(reading.refusal), "KordalRT", wxOK | wxICON_EXCLAMATION, dialog);
    spin->SetFocus();
    // -1, -1 selects the whole text, so the next key typed replaces it.
    spin->SetSelection(-1, -1);
    return std::nullopt;
  }
  // A whole number between two int limits, so the cast loses nothing.
  const int value = static_cast<int>(*reading.value);
  spin->SetValue(value);
  return value;
}

}  // namespace kordal::gui
