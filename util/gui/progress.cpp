#include "util/gui/progress.h"

#include <wx/utils.h>
#include <wx/window.h>

#include "util/gui/messages.h"

namespace kordal::gui {
namespace {

KeyStateSource key_state_source;  // GUI thread only, like the reporter itself

bool KeyHeld(wxKeyCode key) { return key_state_source ? key_state_source(key) : wxGetKeyState(key); }

}  // namespace

void SetKeyStateSource(KeyStateSource source) { key_state_source = std::move(source); }

}  // namespace kordal::gui

ProgressDialog::ProgressDialog(const wxString& title, const wxString& message, unsigned maximum,
                               kordal::gui::StatusSink* parent)
    : maximum(maximum),
      message(message),
      title(title),
      parent(parent ? parent : dynamic_cast<kordal::gui::StatusSink*>(GetMainWindow())) {}

ProgressDialog::~ProgressDialog() {
  if (parent) parent->ShowProgress(-1, wxEmptyString, wxEmptyString);
}

bool ProgressDialog::Update(int new_value, const wxString& new_message, bool* skip) {
  if (!new_message.empty()) message = new_message;
  // Polled rather than delivered: the caller's loop does not dispatch events.
  if (kordal::gui::KeyHeld(WXK_ESCAPE)) {
    skip_requested = true;
    if (kordal::gui::KeyHeld(WXK_ALT)) abort_requested = true;
  }
  SetValue(new_value);
  if (skip) *skip = skip_requested;
  return !abort_requested;
}

void ProgressDialog::SetValue(int new_value) {
  if (new_value == value) return;
  value = new_value;
  if (parent) parent->ShowProgress(value, title, message);
}
