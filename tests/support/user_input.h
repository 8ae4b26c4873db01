#pragma once
// What a user does to a window in the GUI tests, through the X server's real keyboard and
// pointer (wxUIActionSimulator), so that the toolkit's own handlers send the events: a choice's
// item picked from the keyboard, text typed into a control, a click on a control. Each first
// gives the control the keyboard focus and fails when the display gives none: these tests need
// a window manager (tests/support/with_openbox.sh) and run alone on their display.
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <functional>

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

// Raises the control's window and gives the control the keyboard; false when the display
// gives it none within ten seconds.
inline bool Focus(wxWindow* control) {
  if (control == nullptr) return false;
  wxWindow* top = wxGetTopLevelParent(control);
  if (top == nullptr) return false;
  if (!top->IsShown()) top->Show();
  top->Raise();
  LoopUntil([&] { return static_cast<wxTopLevelWindow*>(top)->IsActive(); }, 10000);
  control->SetFocus();
  return LoopUntil([&] { return wxWindow::FindFocus() == control; }, 10000);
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

// Types `text` into `control` from the keyboard; false without focus.
inline bool TypeText(wxWindow* control, const char* text) {
  if (!Focus(control)) return false;
  wxUIActionSimulator user;
  user.Text(text);
  LoopFor(200);
  return true;
}

// Clicks the middle of `control` with the left button.
inline void Click(wxWindow* control) {
  wxUIActionSimulator user;
  const wxRect area = control->GetScreenRect();
  user.MouseMove(area.GetPosition() + area.GetSize() / 2);
  LoopFor(50);
  user.MouseClick();
  LoopFor(100);
}

}  // namespace kordal::user_input
