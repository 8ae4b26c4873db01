#include "util/gui/typed_numbers.h"

#include <wx/intl.h>

#include <functional>
#include <string>

#include "platform/dialogs/typed_spin_text.h"
#include "util/gui/messages.h"

namespace kordal::gui {

namespace {

std::string Translated(const char* text) { return wxGetTranslation(text).utf8_string(); }

// The reading of `typed`, or none after the refusal's box with `field` focused and selected.
std::optional<double> Read(const kordal::util::NumberField& field, const wxString& typed, wxWindow* control,
                           const std::function<void()>& select_all, wxWindow* dialog) {
  const kordal::util::NumberReading reading = kordal::util::ReadNumberField(field, typed.utf8_string(), Translated);
  if (reading.value) return reading.value;
  ShowMessageBox(wxString::FromUTF8(reading.refusal), "KordalRT", wxOK | wxICON_EXCLAMATION, dialog);
  control->SetFocus();
  select_all();
  return std::nullopt;
}

}  // namespace

void TakeTypedNumbers(wxSpinCtrl* spin) { kordal::platform::KeepTypedSpinText(spin->GetHandle()); }

std::optional<int> ReadSpinField(wxSpinCtrl* spin, const wxString& label, wxWindow* dialog,
                                 std::optional<int> maximum) {
  kordal::util::NumberField field;
  field.label = label.utf8_string();
  field.form = kordal::util::NumberForm::kWhole;
  field.minimum = spin->GetMin();
  field.maximum = maximum.value_or(spin->GetMax());
  const std::optional<double> read = Read(
      field, spin->GetTextValue(), spin, [spin] { spin->SetSelection(-1, -1); }, dialog);
  if (!read) return std::nullopt;
  const int value = static_cast<int>(*read);
  spin->SetValue(value);
  return value;
}

std::optional<double> ReadTextField(wxTextCtrl* text, const kordal::util::NumberField& field, wxWindow* dialog) {
  return Read(
      field, text->GetValue(), text, [text] { text->SelectAll(); }, dialog);
}

}  // namespace kordal::gui
