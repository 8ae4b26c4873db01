#pragma once
// A hint beside a control: a small balloon in front of its dialog that takes neither the
// keyboard nor the pointer, so the dialog's own keys (Escape, Return) act at once while it
// shows. It goes by itself after a few seconds, at a click on it, or with its dialog. The
// widget library's rich tool tip grabs the keyboard on GTK, where a first Escape only closed
// the tip. GUI thread only; nothing for a null control.
#include <wx/string.h>

class wxWindow;

namespace kordal::gui {

void ShowHintBalloon(wxWindow* control, const wxString& title, const wxString& text);

}  // namespace kordal::gui
