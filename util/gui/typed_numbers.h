#pragma once
// The number fields of the program's dialogs read at OK: the dialog makes each spin control
// take every key (TakeTypedNumbers) and reads what the user typed into a spin control or a text
// field through the one reading of typed numbers (util/number_fields.h), in the user's locale,
// a spin control's text as a whole number within the control's range. A text it cannot read, or a number outside the
// range, is refused with a box naming the field and the text (the headless-aware box of
// util/gui/messages.h), the focus on the field; the dialog then stays open and stores nothing.
// GUI thread only.
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <optional>
#include <string>
#include <utility>

#include "util/number_fields.h"

namespace kordal::gui {

// `text` in the user's language, as the readings' refusals are written (a TranslateText).
std::string TranslatedText(const char* text);

// Every key reaches the control and a typed text stays as typed until it is read.
void TakeTypedNumbers(wxSpinCtrl* spin);

// The number typed into `spin`, its field named `label` (as the dialog shows it); none when it
// is refused, after the box (over `dialog`) and with the field focused and its text selected.
// `maximum`, when given, stands for the control's own. A number read is also set as the
// control's value.
std::optional<int> ReadSpinField(wxSpinCtrl* spin, const wxString& label, wxWindow* dialog,
                                 std::optional<int> maximum = std::nullopt);

// The number typed into `text` as `field` holds it; none when it is refused, after the box
// (over `dialog`) and with the field focused and its text selected.
std::optional<double> ReadTextField(wxTextCtrl* text, const kordal::util::NumberField& field, wxWindow* dialog);

// The count "n in m" typed into `first` and `second` as util's ReadNumberPair reads it; none when
// it is refused, after the box (over `dialog`) and with the refused field focused and selected.
std::optional<std::pair<double, double>> ReadTextPair(wxTextCtrl* first, const kordal::util::NumberField& first_field,
                                                      wxTextCtrl* second, const kordal::util::NumberField& second_field,
                                                      wxWindow* dialog);

// A refusal a model gave for a text typed into `control` (a text, combo or spin field): the box over
// `dialog`, then the field focused with its text selected.
void RefuseTypedNumber(wxWindow* control, const std::string& refusal, wxWindow* dialog);

// Shows `value` in `text` as `field` shows it in the user's locale (util's NumberFieldText),
// without a change event.
void ShowNumber(wxTextCtrl* text, double value, const kordal::util::NumberField& field);

}  // namespace kordal::gui
