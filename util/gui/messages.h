#pragma once
// Message requests that any thread may raise, and the modal message box every GUI-thread
// caller uses so that the program can also run without a user.
//
// Worker threads never touch windows: the request functions post a command event to the
// main window, which handles it on the GUI thread. Until the application object exists
// the main window and the headless flag are registered here by whoever owns them.
#include <wx/event.h>
#include <wx/msgdlg.h>
#include <wx/string.h>
#include <wx/window.h>

#include <chrono>
#include <functional>

#include "util/program_log.h"

// Command events posted to the main window; string payload = text, int payload = icon
// style (message, popup) or repeat count to remove (clear).
wxDECLARE_EVENT(wxEVT_USER_MESSAGE_BOX, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_USER_POPUP_MESSAGE, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_USER_CLEAR_MESSAGE_BOX, wxCommandEvent);

// Requests; any thread. Failures are logged, never reported to the caller.
void wxUserMessageBox(const wxString& text, int style);
void wxUserPopupMessage(const wxString& text, int style);
void wxUserClearMessageBox(const wxString& text, int count);

// What a box shows beyond its text and the buttons of its style. A question neither of whose
// answers leaves everything as it is says in its buttons what each does ("Save", "Don't Save"
// for Yes and No); an empty label keeps the button's own. A check box under the text ("Don't
// remind me again"), when named, hands its state to `checked` once the box is answered; a
// headless box leaves `checked` alone.
struct BoxOptions {
  wxString yes, no, cancel;
  wxString check_box;
  bool* checked = nullptr;

  static BoxOptions Labels(const wxString& yes, const wxString& no, const wxString& cancel = wxString()) {
    BoxOptions options;
    options.yes = yes;
    options.no = no;
    options.cancel = cancel;
    return options;
  }
  static BoxOptions CheckBox(const wxString& text, bool* checked) {
    BoxOptions options;
    options.check_box = text;
    options.checked = checked;
    return options;
  }
};

// A modal message box; returns wxYES, wxOK, wxNO or wxCANCEL. Escape and the window manager's
// close choose no button: they give the answer that changes nothing (NoChangeAnswer), whichever
// button is the default. Headless it shows nothing and gives that answer after a pause. A worker
// never opens a dialog: off the GUI thread the box is handed to the GUI thread, which shows it,
// and the worker waits for the user's answer. While the GUI thread is itself waiting for
// workers (WorkerWait in util/utilities.h), or when there is no application, a worker's box
// still waiting to be shown gets the headless answer at once and a log line saying so.
//
// This is the program's one way to show a message box or to ask a question: the widget
// library's boxes answer Yes to Escape where they have no Cancel (tests/layering refuses them
// elsewhere).
int ShowMessageBox(const wxString& message, const wxString& caption, int style = wxOK | wxCENTRE,
                   wxWindow* parent = nullptr, int x = -1, int y = -1);
int ShowMessageBox(const wxString& message, const wxString& caption, int style, wxWindow* parent,
                   const BoxOptions& options);

// The box ShowMessageBox shows on the GUI thread when a user is there: the widget library's
// rich message dialog (its generic one with a check box on GTK), which draws the icon of the box's kind from the icon theme (GTK 3's
// own message dialog draws none), a style without an icon getting the question icon with
// Yes and No buttons and the information icon otherwise, and a style without buttons an OK,
// centred on its parent (the main window when none is given), Escape and the close taking the
// button of NoChangeAnswer. Returns wxYES, wxOK, wxNO, wxCANCEL or wxHELP. GUI thread only.
int ShowMessageDialog(const wxString& message, const wxString& caption, int style, wxWindow* parent,
                      const BoxOptions& options = {});

// The main window (null before it exists); any thread.
wxWindow* GetMainWindow();

namespace kordal::gui {

// Registered by start-up (and by tests); read by any thread without a lock.
void SetMainWindow(wxWindow* window);
void SetHeadless(bool headless);
bool IsHeadless();
// How long a headless ShowMessageBox waits before it answers (one second by default).
void SetHeadlessAnswerDelay(std::chrono::milliseconds delay);
// How that wait passes: the calling thread sleeps the delay (null restores that). Any thread.
// Test seam: the default sleeps on the system clock.
using HeadlessPause = void (*)(std::chrono::milliseconds delay);
void SetHeadlessPause(HeadlessPause pause);

// Runs `show` (which shows a modal window and returns its answer) on the GUI thread: at once
// when called there; from a worker it is handed to the GUI thread while the worker waits for
// the answer. When no GUI thread can show it (no application, or the GUI thread is waiting for
// workers before it was taken) the worker gets `unanswered` at once and a log line naming
// `what`. Any thread; the caller decides beforehand what a headless program answers.
int ShowModalOnGuiThread(const std::function<int()>& show, int unanswered, const wxString& what);

// The answer of a box of this style that changes nothing: Cancel where it has one, else No,
// else OK. Escape and the window manager's close give it, and so does a box without a user
// (headless, or a worker's box the GUI thread cannot show): nothing is done without a user.
int NoChangeAnswer(int style);

// The icon style a request carries for a box style: error, warning or information.
int MessageIconStyle(int box_style);

// Routes logmessage reports: boxes on the GUI thread to ShowMessageBox, error boxes of
// other threads to the message window, fatal boxes of other threads to ShowMessageBox (and
// standard error, as the process ends). Log entries of every thread go to `log` (the
// program's log, util/program_log.h), never to a window; only where the GUI thread has the
// widget library's logging on (the DAQ hardware report collects its lines so) do its entries
// go to the widget library's log instead. `log` must outlive the hooks.
void InstallLogHooks(kordal::log::ProgramLog& log = kordal::log::ProcessLog());

}  // namespace kordal::gui
