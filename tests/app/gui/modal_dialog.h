#pragma once
// A modal dialog met in a window test: the menu command that opens it, and what the test does
// with it once it is up.
#include <wx/event.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <functional>

namespace kordal::test {

// Runs the menu command `id` of `frame` and, once a modal `Dialog` is up, hands it to `act`,
// which must end it. False when no such dialog came up.
template <class Dialog>
bool WithModalDialog(wxWindow* frame, int id, const std::function<void(Dialog*)>& act) {
  bool shown = false;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<Dialog*>(window);
      if (!dialog || !dialog->IsModal()) continue;
      timer.Stop();
      shown = true;
      act(dialog);
      return;
    }
  });
  timer.Start(20);
  wxCommandEvent command(wxEVT_MENU, id);
  command.SetEventObject(frame);
  frame->GetEventHandler()->ProcessEvent(command);
  return shown;
}

}  // namespace kordal::test
