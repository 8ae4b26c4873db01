#pragma once
// The spin fields of the program's dialogs read as the other number fields are: the dialog
// makes each spin control take every key (TakeTypedNumbers) and reads what the user typed at
// OK through the one reading of typed numbers (util/number_fields.h), as a whole number within
// the control's range, in the user's locale. A text it cannot read, or a number outside the
// range, is refused with a box naming the field and the text (the headless-aware box of
// util/gui/messages.h), the focus on the field; the dialog then stays open and stores nothing.
// GUI thread only.
#include <wx/spinctrl.h>

#include <optional>

namespace kordal::gui {

// Every key reaches the control and a typed text stays as typed until it is read.
void TakeTypedNumbers(wxSpinCtrl* spin);

// The number typed into `spin`, its field named `label` (as the dialog shows it); none when it
// is refused, after the box (over `dialog`) and with the field focused and its text selected.
// `maximum`, when given, stands for the control's own. A number read is also set as the
// control's value.
std::optional<int> ReadSpinField(wxSpinCtrl* spin, const wxString& label, wxWindow* dialog,
                                 std::optional<int> maximum = std::nullopt);

}  // namespace kordal::gui
