#pragma once
// The about box: the program's icon, heading, tag line and notice above the read-only
// information text of app/about_information.h, and one OK button.
//
// The main window's About command and the task-bar icon's About entry each make the box on
// their own stack with the main window as parent and the main window's DAQStructure (which
// may be null), call ShowModal, ignore its answer and destroy the box. Everything is built
// once, in the constructor: the text is a snapshot of that moment and is not refreshed.
//
// The OK button bears the cancel identifier, so Escape clicks it too; either way the run
// ends with wxID_OK. Holding Control, Shift and Alt while clicking it offers the crash
// test: a box warns that the program is about to crash, and its OK runs the crash action
// (a write through a null pointer, which the crash handler turns into a crash dump);
// anything else ends the run as usual. Closing the window ends the run with 0.
//
// GUI thread only. Nothing is reported; nothing keeps the box from opening.
#include <wx/dialog.h>

#include <functional>

class wxButton;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;
struct DAQStructure;

// Identifiers of the box's controls.
inline constexpr int kAboutIconId = 1001;
inline constexpr int kAboutNoticeId = 1005;
inline constexpr int kAboutTagLineId = 1006;
inline constexpr int kAboutHeadingId = 1007;

class about : public wxDialog {
 public:
  about(wxWindow* parent, DAQStructure* daq);
  ~about() override;

  wxTextCtrl* InformationText() const { return information_; }

 private:
  void CreateControls();
  void BuildInformationText();
  void OnClose(wxCloseEvent& event);
  void OnOK(wxCommandEvent& event);

  DAQStructure* daq_;
  wxTextCtrl* information_ = nullptr;
  wxStaticText* notice_ = nullptr;
  wxStaticText* tag_line_ = nullptr;
  wxStaticText* heading_ = nullptr;
  wxButton* ok_ = nullptr;
  wxStaticBitmap* icon_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};

namespace kordal::app {

// What the crash test consults and does; tests replace them so that no real box opens and
// no real crash happens.
struct CrashTestActions {
  // Whether Control, Shift and Alt are all held down now.
  std::function<bool()> modifiers_down;
  // Shows the warning box; answers wxOK or wxCANCEL.
  std::function<int(const wxString& text)> ask;
  // Crashes the program; returns only when replaced.
  std::function<void()> crash;
};

// The program's actions: the keyboard state, the headless-aware message box and
// WriteThroughNullPointer. Set replaces them (an empty function keeps the program's own).
CrashTestActions DefaultCrashTestActions();
void SetCrashTestActions(CrashTestActions actions);
CrashTestActions GetCrashTestActions();

// The crash test of the about box's OK button: true when the user held the three keys and
// chose OK in the warning box, after the crash action ran (it does not return unless
// replaced).
bool RunCrashTest(const CrashTestActions& actions);

// The warning text of the crash test.
wxString CrashTestWarning();

// Writes a zero byte through a null pointer on the calling thread.
[[noreturn]] void WriteThroughNullPointer();

}  // namespace kordal::app
