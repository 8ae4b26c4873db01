#include "util/gui/messages.h"

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "util/log.h"

wxDEFINE_EVENT(wxEVT_USER_MESSAGE_BOX, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_USER_POPUP_MESSAGE, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_USER_CLEAR_MESSAGE_BOX, wxCommandEvent);

namespace kordal::gui {
namespace {

std::atomic<wxWindow*> main_window{nullptr};
std::atomic<bool> headless{false};
std::atomic<std::chrono::milliseconds::rep> headless_delay_ms{1000};

// The queue takes ownership of the event; the text is copied so no thread shares a buffer.
void PostRequest(wxEventType type, const wxString& text, int value, const char* failure) {
  wxWindow* window = main_window.load();
  if (!window) {
    wxLogMessage("%s", failure);
    return;
  }
  auto* event = new wxCommandEvent(type, 0);
  event->SetString(wxString(text.wc_str()));
  event->SetInt(value);
  window->GetEventHandler()->QueueEvent(event);
}

}  // namespace

void SetMainWindow(wxWindow* window) { main_window.store(window); }
void SetHeadless(bool value) { headless.store(value); }
bool IsHeadless() { return headless.load(); }
void SetHeadlessAnswerDelay(std::chrono::milliseconds delay) { headless_delay_ms.store(delay.count()); }

int HeadlessAnswer(int style) {
  const unsigned bits = static_cast<unsigned>(style);
  if (bits & wxNO_DEFAULT) return wxNO;
  if (bits & static_cast<unsigned>(wxCANCEL_DEFAULT)) return wxCANCEL;
  if (bits & wxOK) return wxOK;
  if (bits & wxCANCEL) return wxCANCEL;
  // An unattended Yes/No question is declined: nothing is done without a user.
  if (bits & (wxYES | wxNO)) return wxNO;
  return wxOK;
}

int MessageIconStyle(int box_style) {
  if (box_style & wxICON_ERROR) return wxICON_ERROR;
  if (box_style & wxICON_WARNING) return wxICON_WARNING;
  return wxICON_INFORMATION;
}

void InstallLogHooks() {
  kordal::log::SetBoxHook([](const std::string& text, const std::string& caption) {
    // A fatal report from a worker ends the process before the GUI thread can show it.
    if (caption == kordal::log::kFatalCaption && !wxIsMainThread())
      std::fprintf(stderr, "%s: %s", caption.c_str(), text.c_str());
    ShowMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | wxICON_ERROR);
  });
  kordal::log::SetEntryHook([](int, const std::string& text) { wxLogMessage("%s", wxString::FromUTF8(text)); });
}

}  // namespace kordal::gui

void wxUserMessageBox(const wxString& text, int style) {
  if (kordal::gui::IsHeadless()) {
    wxLogMessage("%s", text);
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

int ShowMessageBox(const wxString& message, const wxString& caption, int style, wxWindow* parent, int x, int y) {
  if (!wxIsMainThread()) {
    wxUserMessageBox(message, kordal::gui::MessageIconStyle(style));
    return kordal::gui::HeadlessAnswer(style);
  }
  if (!kordal::gui::IsHeadless()) return wxMessageBox(message, caption, style, parent, x, y);
  std::this_thread::sleep_for(std::chrono::milliseconds(kordal::gui::headless_delay_ms.load()));
  return kordal::gui::HeadlessAnswer(style);
}

wxWindow* GetMainWindow() { return kordal::gui::main_window.load(); }
