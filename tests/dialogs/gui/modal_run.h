#pragma once
// Running a dialog's modal loop in its GUI tests: the event loop for a while, an action taken
// inside the modal loop (which must end it), and a button press as the dialog receives it.
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <functional>

namespace dialogs_test {

inline void RunLoopFor(int ms) {
  wxGUIEventLoop loop;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    // A box shown meanwhile runs a loop of its own inside this one: this one ends after it.
    if (wxEventLoopBase::GetActive() != &loop) {
      timer.StartOnce(10);
      return;
    }
    loop.Exit();
  });
  timer.StartOnce(ms);
  loop.Run();
}

// Runs `act` inside the modal loop of `dialog`, which must end it; the modal result.
inline int RunModal(wxDialog* dialog, const std::function<void()>& act) {
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!dialog->IsModal()) return;
    timer.Stop();
    act();
  });
  timer.Start(20);
  return dialog->ShowModal();
}

inline void Press(wxDialog& dialog, int id) {
  wxCommandEvent button(wxEVT_BUTTON, id);
  dialog.ProcessWindowEvent(button);
}

}  // namespace dialogs_test
