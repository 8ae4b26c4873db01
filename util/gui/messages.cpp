#include "util/gui/messages.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/richmsgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/thread.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "util/gui/window_helpers.h"
#include "util/log.h"
#include "util/utilities.h"

wxDEFINE_EVENT(wxEVT_USER_MESSAGE_BOX, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_USER_POPUP_MESSAGE, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_USER_CLEAR_MESSAGE_BOX, wxCommandEvent);

namespace kordal::gui {
namespace {

std::atomic<wxWindow*> main_window{nullptr};
std::atomic<bool> headless{false};
std::atomic<std::chrono::milliseconds::rep> headless_delay_ms{1000};
std::atomic<HeadlessPause> headless_pause{nullptr};

// The pause of a headless box before it answers.
void PauseHeadless() {
  const std::chrono::milliseconds delay(headless_delay_ms.load());
  if (const HeadlessPause pause = headless_pause.load())
    pause(delay);
  else
    std::this_thread::sleep_for(delay);
}

// The queue takes ownership of the event; the text is copied so no thread shares a buffer.
void PostRequest(wxEventType type, const wxString& text, int value, const char* failure) {
  wxWindow* window = main_window.load();
  if (!window) {
    kordal::log::Entry(failure);
    return;
  }
  auto* event = new wxCommandEvent(type, 0);
  event->SetString(wxString(text.wc_str()));
  event->SetInt(value);
  window->GetEventHandler()->QueueEvent(event);
}

// While the GUI thread joins workers it cannot show their boxes (util/utilities.h).
const bool gui_thread_test_installed = (SetGuiThreadTest([] { return wxIsMainThread(); }), true);

// How often a worker waiting for an answer looks whether the GUI thread can still give one.
constexpr std::chrono::milliseconds kAnswerPoll{20};

// A modal window a worker hands to the GUI thread; both hold it until the answer is read.
struct ModalRequest {
  enum class State { kQueued, kShowing, kAnswered, kWithdrawn };

  explicit ModalRequest(std::function<int()> show) : show(std::move(show)) {}

  const std::function<int()> show;
  std::mutex mutex;
  std::condition_variable changed;
  State state = State::kQueued;
  int answer = 0;
};

// On the GUI thread: shows the window unless the worker has stopped waiting for it.
void ShowRequest(const std::shared_ptr<ModalRequest>& request) {
  {
    std::lock_guard<std::mutex> lock(request->mutex);
    if (request->state == ModalRequest::State::kWithdrawn) return;
    request->state = ModalRequest::State::kShowing;
  }
  const int answer = request->show();
  {
    std::lock_guard<std::mutex> lock(request->mutex);
    request->answer = answer;
    request->state = ModalRequest::State::kAnswered;
  }
  request->changed.notify_all();
}

const char* AnswerName(int answer) {
  return answer == wxYES ? "Yes" : answer == wxNO ? "No" : answer == wxCANCEL ? "Cancel" : "OK";
}

// Why a window still queued for the GUI thread cannot be shown now; null while it can.
const char* ReasonNotShown() {
  return wxTheApp == nullptr                ? "the application has ended"
         : IsGuiThreadWaitingForWorkers() ? "the GUI thread is waiting for worker threads"
                                          : nullptr;
}

// A worker's box: shown by the GUI thread, whose answer the worker waits for.
int AskOnGuiThread(const wxString& message, const wxString& caption, int style, wxWindow* parent,
                   const BoxOptions& options) {
  if (IsHeadless()) {
    PauseHeadless();
    return NoChangeAnswer(style);
  }
  // The texts are copied so that no thread shares a buffer.
  const wxString message_copy(message.wc_str()), caption_copy(caption.wc_str());
  const BoxOptions options_copy{wxString(options.yes.wc_str()), wxString(options.no.wc_str()),
                                wxString(options.cancel.wc_str()), wxString(options.check_box.wc_str()),
                                options.checked};
  return ShowModalOnGuiThread([=] { return ShowMessageBox(message_copy, caption_copy, style, parent, options_copy); },
                              NoChangeAnswer(style), message_copy);
}

}  // namespace

int ShowModalOnGuiThread(const std::function<int()>& show, int unanswered, const wxString& what) {
  if (wxIsMainThread()) return show();
  auto answer_without_asking = [&](const char* reason) {
    kordal::log::Entry(std::string("ShowMessageBox: ") + reason + "; answered " + AnswerName(unanswered) +
                       " without asking: " + what.utf8_string());
    return unanswered;
  };
  if (!wxTheApp) return answer_without_asking("there is no GUI thread");
  auto request = std::make_shared<ModalRequest>(show);
  wxTheApp->CallAfter([request] { ShowRequest(request); });
  std::unique_lock<std::mutex> lock(request->mutex);
  for (;;) {
    if (request->state == ModalRequest::State::kAnswered) return request->answer;
    // A window the GUI thread has not taken yet can be withdrawn; one on screen is answered.
    if (request->state == ModalRequest::State::kQueued) {
      if (const char* reason = ReasonNotShown()) {
        request->state = ModalRequest::State::kWithdrawn;
        lock.unlock();
        return answer_without_asking(reason);
      }
    }
    request->changed.wait_for(lock, kAnswerPoll);
  }
}

void SetMainWindow(wxWindow* window) { main_window.store(window); }
void SetHeadless(bool value) { headless.store(value); }
bool IsHeadless() { return headless.load(); }
void SetHeadlessAnswerDelay(std::chrono::milliseconds delay) { headless_delay_ms.store(delay.count()); }
void SetHeadlessPause(HeadlessPause pause) { headless_pause.store(pause); }

int NoChangeAnswer(int style) {
  // The default button is what Return gives, which a user chose to press; nobody chose here.
  if (style & wxCANCEL) return wxCANCEL;
  if (style & wxNO) return wxNO;
  return wxOK;
}

int MessageIconStyle(int box_style) {
  if (box_style & wxICON_ERROR) return wxICON_ERROR;
  if (box_style & wxICON_WARNING) return wxICON_WARNING;
  return wxICON_INFORMATION;
}

void InstallLogHooks(kordal::log::ProgramLog& log) {
  kordal::log::SetBoxHook([](const std::string& text, const std::string& caption) {
    const wxString message = wxString::FromUTF8(text);
    const bool fatal = caption == kordal::log::kFatalCaption;
    // A worker's error report joins the message window and the worker goes on; a box there
    // would hold the worker, and every other worker that reports, until the user answers.
    if (!fatal && !wxIsMainThread()) {
      wxUserMessageBox(message, wxICON_ERROR);
      return;
    }
    // The process ends after a fatal report: its reason survives even when no box can be shown.
    if (fatal && !wxIsMainThread()) std::fprintf(stderr, "%s: %s", caption.c_str(), text.c_str());
    ShowMessageBox(message, wxString::FromUTF8(caption), wxOK | wxICON_ERROR);
  });
  kordal::log::SetEntryHook([&log](int, const std::string& text) {
    // The widget library's log stays off on every thread (its GUI target would turn each line
    // into a box); the program's log takes the entries, queued, so no thread waits for it.
    if (wxIsMainThread() && wxLog::IsEnabled())
      wxLogMessage("%s", wxString::FromUTF8(text));
    else
      log.Add(text);
  });
}

}  // namespace kordal::gui

void wxUserMessageBox(const wxString& text, int style) {
  if (kordal::gui::IsHeadless()) {
    kordal::log::Entry(text.utf8_string());
    return;
  }
  kordal::gui::PostRequest(wxEVT_USER_MESSAGE_BOX, text, style, "Failed to send wxUserMessageBox");
}

void wxUserPopupMessage(const wxString& text, int style) {
  kordal::gui::PostRequest(wxEVT_USER_POPUP_MESSAGE, text, style, "Failed to send wxUserPopupMessage");
}

void wxUserClearMessageBox(const wxString& text, int count) {
  kordal::gui::PostRequest(wxEVT_USER_CLEAR_MESSAGE_BOX, text, count, "Failed to send wxUserClearMessageBox");
}

namespace {

// Breaks at its spaces each line of the box wider than two thirds of its screen: the toolkit
// would make the box as wide as the line and cut its end off at the screen's edge.
void WrapLongLines(wxDialog* box) {
  const int widest = wxDisplay(box).GetClientArea().GetWidth() * 2 / 3;
  bool wrapped = false;
  for (wxWindow* child : box->GetChildren()) {
    auto* line = dynamic_cast<wxStaticText*>(child);
    if (line == nullptr || line->GetBestSize().GetWidth() <= widest) continue;
    line->Wrap(widest);
    wrapped = true;
  }
  if (!wrapped || box->GetSizer() == nullptr) return;
  box->SetMinSize(wxDefaultSize);
  box->GetSizer()->SetSizeHints(box);
}

}  // namespace

namespace {

// The button that gives an answer.
int ButtonOf(int answer) { return answer == wxCANCEL ? wxID_CANCEL : answer == wxNO ? wxID_NO : wxID_OK; }

int AnswerOf(int button) {
  switch (button) {
    case wxID_YES: return wxYES;
    case wxID_NO: return wxNO;
    case wxID_HELP: return wxHELP;
    case wxID_OK: return wxOK;
    default: return wxCANCEL;
  }
}

void Relabel(wxMessageDialogBase& dialog, const BoxOptions& options) {
  // A label set, even an empty one, makes the dialog build its buttons by the custom labels.
  if (!options.yes.empty() || !options.no.empty() || !options.cancel.empty())
    dialog.SetYesNoCancelLabels(options.yes, options.no, options.cancel);
}

}  // namespace

int ShowMessageDialog(const wxString& message, const wxString& caption, int style, wxWindow* parent,
                      const BoxOptions& options) {
  if (!(style & (wxOK | wxYES_NO | wxCANCEL))) style |= wxOK;
  if (!(style & wxICON_MASK)) style |= (style & wxYES) ? wxICON_QUESTION : wxICON_INFORMATION;
  wxRichMessageDialog dialog(parent ? parent : GetMainWindow(), message, caption, style & ~wxCENTRE);
  Relabel(dialog, options);
  if (!options.check_box.empty()) dialog.ShowCheckBox(options.check_box);
  // Without a Cancel the library's Escape, and the window manager's close with it, press the
  // affirmative button: Yes.
  dialog.SetEscapeId(ButtonOf(kordal::gui::NoChangeAnswer(style)));
  // The dialog builds its controls and takes its size as it is shown.
  dialog.Bind(wxEVT_INIT_DIALOG, [&dialog](wxInitDialogEvent& event) {
    event.Skip();
    WrapLongLines(&dialog);
    PlaceCentred(&dialog);
  });
  const int answer = AnswerOf(dialog.ShowModal());
  if (options.checked && !options.check_box.empty()) *options.checked = dialog.IsCheckBoxChecked();
  return answer;
}

int ShowMessageBox(const wxString& message, const wxString& caption, int style, wxWindow* parent,
                   const BoxOptions& options) {
  if (!wxIsMainThread()) return kordal::gui::AskOnGuiThread(message, caption, style, parent, options);
  if (!kordal::gui::IsHeadless()) return ShowMessageDialog(message, caption, style, parent, options);
  kordal::gui::PauseHeadless();
  return kordal::gui::NoChangeAnswer(style);
}

int ShowMessageBox(const wxString& message, const wxString& caption, int style, wxWindow* parent, int, int) {
  return ShowMessageBox(message, caption, style, parent, BoxOptions{});
}

wxWindow* GetMainWindow() { return kordal::gui::main_window.load(); }
