#pragma once
// Running the event loop in the dialogs' GUI tests: for a while or until something holds, and
// acting on a modal window from inside its own modal loop once it is shown.
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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

// Runs `act` on the modal window of that type once it is shown (from inside its modal loop)
// and the window manager has placed it: the same place and size on three ticks in a row.
template <class Window>
void WhenShown(std::function<void(Window*)> act) {
  auto* timer = new wxTimer;
  auto placed = std::make_shared<std::pair<wxRect, int>>();
  timer->Bind(wxEVT_TIMER, [timer, act, placed](wxTimerEvent&) {
    Window* window = ShownWindow<Window>();
    if (!window || !window->IsModal()) return;
    const wxRect rect = window->GetScreenRect();
    placed->second = rect == placed->first ? placed->second + 1 : 0;
    placed->first = rect;
    if (placed->second < 3) return;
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

// Selects `item` of the choice `id` in `window` and sends the choice's event as a user's pick
// does; false when the choice or the item is missing.
inline bool ChooseAndNotify(wxWindow& window, int id, const std::string& item) {
  auto* choice = dynamic_cast<wxChoice*>(window.FindWindow(id));
  if (choice == nullptr || !choice->SetStringSelection(wxString::FromUTF8(item))) return false;
  wxCommandEvent event(wxEVT_CHOICE, id);
  event.SetEventObject(choice);
  window.GetEventHandler()->ProcessEvent(event);
  return true;
}

// Presses `button` of `dialog` inside its modal run and returns the texts of the message boxes
// that shows, each answered with OK; a dialog the press left open is then cancelled. The modal
// run's result goes to `result`.
inline std::vector<std::string> PressInModalRun(wxDialog& dialog, int button, int* result) {
  MessageBoxAnswerer answer;
  wxTimer press;
  press.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!dialog.IsModal()) return;
    press.Stop();
    wxCommandEvent event(wxEVT_BUTTON, button);
    dialog.ProcessWindowEvent(event);
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  });
  press.Start(20);
  *result = dialog.ShowModal();
  return answer.texts();
}

// What the window's choices and texts show, one line per control: id, shown state, items or
// text and selection; for checking that something left them alone.
inline std::vector<std::string> ControlStates(wxWindow& window) {
  std::vector<std::string> states;
  for (wxWindow* child : window.GetChildren()) {
    std::string state = std::to_string(child->GetId()) + (child->IsShown() ? " shown" : " hidden") +
                        (child->IsEnabled() ? " enabled" : " disabled");
    if (auto* choice = dynamic_cast<wxChoice*>(child)) {
      for (unsigned i = 0; i < choice->GetCount(); ++i) state += " [" + choice->GetString(i).utf8_string() + "]";
      state += " @" + std::to_string(choice->GetSelection());
    } else if (auto* text = dynamic_cast<wxTextCtrl*>(child)) {
      state += " \"" + text->GetValue().utf8_string() + "\"";
    } else {
      continue;
    }
    states.push_back(state);
  }
  return states;
}

// Shows the window for a moment and, when KORDAL_SCREENSHOTS names a folder, saves the screen
// there as `name`.png; the window is hidden again.
inline bool Screenshot(wxWindow& window, const char* name) {
  window.Show();
  RunLoopUntil([] { return false; }, 300);
  bool saved = true;
  if (const char* folder = std::getenv("KORDAL_SCREENSHOTS")) {
    const std::string command = std::string("import -window root ") + folder + "/" + name + ".png";
    saved = std::system(command.c_str()) == 0;
  }
  window.Hide();
  return saved;
}

}  // namespace dialogs_test
