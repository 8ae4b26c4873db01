#pragma once
// A spin button that keeps what the user typed until the program reads it.
//
// GTK's spin button drops every key but digits and a sign while it is typed, and as it loses
// the focus (a click on OK) it replaces a text it cannot read by its lowest value and a number
// outside its range by the nearest limit. KeepTypedSpinText lets every key through and leaves a
// text that is not a whole number within the button's range as typed, the button's value
// unchanged (also when the program sets a value meanwhile), so that the caller can read the
// text and refuse it; a text that `read` takes is taken as the button's value. The caller's
// reading decides, so that the button takes exactly what the program's reading of typed numbers
// takes.
//
// The button is passed as the widget library's native handle of a spin control (GtkSpinButton*
// here). GUI thread only. Nothing is reported: a handle that is not a spin button is left alone.
#include <optional>

namespace kordal::platform {

using NativeSpinButton = void*;

// The value of the button's text within the button's range; none for a text it does not take.
using ReadSpinText = std::optional<double> (*)(const char* text, double lowest, double highest);

void KeepTypedSpinText(NativeSpinButton spin, ReadSpinText read);

}  // namespace kordal::platform
