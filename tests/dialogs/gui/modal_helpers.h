#pragma once
// Running the event loop in the dialogs' GUI tests: for a while or until something holds, and
// acting on a modal window from inside its own modal loop once it is shown.
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <functional>

namespace dialogs_test {

// Runs the event loop until `done` holds, at most about `ms` milliseconds.
inline bool RunLoopUntil(const std::function<bool()>& done, int ms = 5000) {
  for (int waited = 0; waited < ms && !done(); waited += 20) {
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    timer.StartOnce(20);
    loop.Run();
  }
  return done();
}

// The top-level window of that type that is shown, if any.
template <class Window>
Window* ShownWindow() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* found = dynamic_cast<Window*>(window); found && found->IsShown()) return found;
  return nullptr;
}

// Runs `act` on the modal window of that type once it is shown (from inside its modal loop).
template <class Window>
void WhenShown(std::function<void(Window*)> act) {
  auto* timer = new wxTimer;
  timer->Bind(wxEVT_TIMER, [timer, act](wxTimerEvent&) {
    Window* window = ShownWindow<Window>();
    if (!window || !window->IsModal()) return;
    timer->Stop();
    act(window);
    wxTheApp->CallAfter([timer] { delete timer; });
  });
  timer->Start(20);
}

}  // namespace dialogs_test
