#include "util/gui/typed_numbers.h"

#include <wx/intl.h>

#include <string>

#include "platform/dialogs/typed_spin_text.h"
#include "util/gui/messages.h"

namespace kordal::gui {

namespace {

void SelectAll(wxWindow* control) {
  if (auto* text = dynamic_cast<wxTextEntry*>(control)) text->SelectAll();
  if (auto* spin = dynamic_cast<wxSpinCtrl*>(control)) spin->SetSelection(-1, -1);
}

// The reading of `typed`, or none after the refusal's box with `control` focused and selected.
std::optional<double> Read(const kordal::util::NumberField& field, const wxString& typed, wxWindow* control,
                           wxWindow* dialog) {
  const kordal::util::NumberReading reading = kordal::util::ReadNumberField(field, typed.utf8_string(), TranslatedText);
  if (reading.value) return reading.value;
  RefuseTypedNumber(control, reading.refusal, dialog);
  return std::nullopt;
}

// What a spin button takes as typed: a whole number within its range, read as every typed
// number is; the button keeps any other text for ReadSpinField to refuse.
std::optional<double> SpinTextValue(const char* text, double lowest, double highest) {
  const kordal::util::NumberField field{"", kordal::util::NumberForm::kWhole, lowest, highest,
                                        kordal::util::NumberStorage::kInt32};
  return kordal::util::ReadNumberField(field, text, nullptr).value;
}

}  // namespace

std::string TranslatedText(const char* text) { return wxGetTranslation(text).utf8_string(); }

void RefuseTypedNumber(wxWindow* control, const std::string& refusal, wxWindow* dialog) {
  ShowMessageBox(wxString::FromUTF8(refusal), "KordalRT", wxOK | wxICON_EXCLAMATION, dialog);
  control->SetFocus();
  SelectAll(control);
}

void TakeTypedNumbers(wxSpinCtrl* spin) {
  kordal::platform::KeepTypedSpinText(spin->GetHandle(), SpinTextValue);
}

std::optional<int> ReadSpinField(wxSpinCtrl* spin, const wxString& label, wxWindow* dialog,
                                 std::optional<int> maximum) {
  kordal::util::NumberField field;
  field.label = label.utf8_string();
  field.form = kordal::util::NumberForm::kWhole;
  field.minimum = spin->GetMin();
  field.maximum = maximum.value_or(spin->GetMax());
  const std::optional<double> read = Read(field, spin->GetTextValue(), spin, dialog);
  if (!read) return std::nullopt;
  const int value = static_cast<int>(*read);
  spin->SetValue(value);
  return value;
}

std::optional<double> ReadTextField(wxTextCtrl* text, const kordal::util::NumberField& field, wxWindow* dialog) {
  return Read(field, text->GetValue(), text, dialog);
}

std::optional<std::pair<double, double>> ReadTextPair(wxTextCtrl* first, const kordal::util::NumberField& first_field,
                                                      wxTextCtrl* second, const kordal::util::NumberField& second_field,
                                                      wxWindow* dialog) {
  const kordal::util::NumberPairReading reading = kordal::util::ReadNumberPair(
      first_field, first->GetValue().utf8_string(), second_field, second->GetValue().utf8_string(), TranslatedText);
  if (reading.first && reading.second) return std::make_pair(*reading.first, *reading.second);
  RefuseTypedNumber(reading.second_refused ? second : first, reading.refusal, dialog);
  return std::nullopt;
}

void ShowNumber(wxTextCtrl* text, double value, const kordal::util::NumberField& field) {
  text->ChangeValue(wxString::FromUTF8(kordal::util::NumberFieldText(value, field)));
}

}  // namespace kordal::gui
