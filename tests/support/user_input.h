#pragma once
// What a user does to a window in the GUI tests, through the X server's real keyboard and
// pointer (wxUIActionSimulator), so that the toolkit's own handlers send the events: a choice's
// item picked from the keyboard, text typed into a control, a click on a control. Each first
// gives the control the keyboard focus and fails when the display gives none: these tests need
// a window manager (tests/support/with_openbox.sh) and run alone on their display.
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <functional>

// GDK's X11 call, declared here: its header brings Xlib's macros (Status, None, Bool), which
// would clash with the tests' own names.
extern "C" guint32 gdk_x11_get_server_time(GdkWindow* window);

namespace kordal::user_input {

// Runs the event loop until `done` holds, at most about `ms` milliseconds.
inline bool LoopUntil(const std::function<bool()>& done, int ms = 10000) {
  for (int waited = 0; waited < ms && !done(); waited += 10) {
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    timer.StartOnce(10);
    loop.Run();
  }
  return done();
}

inline void LoopFor(int ms) {
  LoopUntil([] { return false; }, ms);
}

// Clicks with the left button at `point` on the screen.
inline void ClickAt(const wxPoint& point) {
  wxUIActionSimulator user;
  user.MouseMove(point);
  LoopFor(50);
  user.MouseClick();
  LoopFor(100);
}

// Clicks the middle of `control` with the left button.
inline void Click(wxWindow* control) {
  const wxRect area = control->GetScreenRect();
  ClickAt(area.GetPosition() + area.GetSize() / 2);
}

// Waits until the window manager has placed `top`: the same place and size twice in a row.
inline void WaitUntilPlaced(wxWindow* top) {
  wxRect last = top->GetScreenRect();
  int same = 0;
  LoopUntil(
      [&] {
        const wxRect now = top->GetScreenRect();
        same = now == last ? same + 1 : 0;
        last = now;
        return same >= 3;
      },
      3000);
}

// Whether the window manager has given `top` the keyboard.
inline bool HasKeyboard(wxWindow* top) {
  return top->GetHandle() != nullptr && gtk_window_is_active(GTK_WINDOW(top->GetHandle()));
}

// Shows the control's window (or the window `control` itself) and has the window manager give
// it the keyboard, as a user's click on it would (the window presented with the display's current time: a window first
// shown before any user input carries none, and the window manager keeps the focus where it
// is), then moves the focus to the control; false when the display gives none within a few
// seconds.
inline bool Focus(wxWindow* control) {
  if (control == nullptr) return false;
  wxWindow* top = wxGetTopLevelParent(control);
  if (top == nullptr) return false;
  if (!top->IsShown()) top->Show();
  WaitUntilPlaced(top);
  for (int tries = 0; tries < 5 && !HasKeyboard(top); ++tries) {
    GtkWidget* window = static_cast<GtkWidget*>(top->GetHandle());
    GdkWindow* native = gtk_widget_get_window(window);
    if (native == nullptr) return false;
    gtk_window_present_with_time(GTK_WINDOW(window), gdk_x11_get_server_time(native));
    LoopUntil([&] { return HasKeyboard(top); }, 1000);
  }
  if (!HasKeyboard(top)) return false;
  if (control == top) return true;  // the window itself: its own first control has the focus
  for (int tries = 0; tries < 25; ++tries) {
    control->SetFocus();
    if (LoopUntil([&] { return wxWindow::FindFocus() == control; }, 200)) return true;
  }
  return false;
}

// Picks the item labelled `label` of `choice` from the keyboard: Home, then Down one item at
// a time, each key waited for. False without focus or when no item has that label.
inline bool PickChoiceItem(wxChoice* choice, const wxString& label) {
  if (choice == nullptr || choice->FindString(label, true) == wxNOT_FOUND || !Focus(choice)) return false;
  wxUIActionSimulator user;
  if (choice->GetSelection() != 0) {
    user.Char(WXK_HOME);
    if (!LoopUntil([&] { return choice->GetSelection() == 0; }, 5000)) return false;
  }
  while (choice->GetStringSelection() != label) {
    const int before = choice->GetSelection();
    if (before + 1 >= static_cast<int>(choice->GetCount())) return false;
    user.Char(WXK_DOWN);
    if (!LoopUntil([&] { return choice->GetSelection() == before + 1; }, 5000)) return false;
  }
  LoopFor(50);  // the change event that follows the new item
  return true;
}

// Types `text` into the text control `control` from the keyboard; false without focus. Keys
// that reach no window (the focus still on its way) change nothing: then the user clicks into
// the control and types again, once.
inline bool TypeText(wxTextCtrl* control, const char* text) {
  if (control == nullptr || !Focus(control)) return false;
  const wxString before = control->GetValue();
  wxUIActionSimulator user;
  for (int attempt = 0; attempt < 2; ++attempt) {
    LoopFor(100);
    user.Text(text);
    if (LoopUntil([&] { return control->GetValue() != before; }, 2000)) break;
    Click(control);
  }
  LoopFor(200);  // the rest of the keys
  return true;
}

}  // namespace kordal::user_input
