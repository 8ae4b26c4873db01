#pragma once
// Running the event loop in the dialogs' GUI tests: for a while or until something holds, and
// acting on a modal window from inside its own modal loop once it is shown.
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <functional>
#include <string>
#include <vector>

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

// While it lives, answers every modal message box that is shown with OK and keeps its text.
class MessageBoxAnswerer {
 public:
  MessageBoxAnswerer() {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      auto* box = ShownWindow<wxGenericMessageDialog>();
      if (box == nullptr || !box->IsModal()) return;
      texts_.push_back(box->GetMessage().utf8_string());
      box->EndModal(wxID_OK);
    });
    timer_.Start(20);
  }
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  wxTimer timer_;
  std::vector<std::string> texts_;
};

}  // namespace dialogs_test
