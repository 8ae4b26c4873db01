#pragma once
// Reports the progress of a long GUI-thread operation in the main window's status bar,
// without opening a window; Escape asks to skip, Escape with Alt to abort.
#include <wx/defs.h>
#include <wx/string.h>

#include <functional>

namespace kordal::gui {

// Where progress goes: the main window's status bar. Code -1 clears the progress field.
class StatusSink {
 public:
  virtual ~StatusSink() = default;
  virtual void ShowProgress(int code, const wxString& title, const wxString& message) = 0;
};

// Whether a key is held at this moment; the widget library's key-state query unless replaced.
using KeyStateSource = std::function<bool(wxKeyCode)>;
// test seam: the default is the real keyboard.
void SetKeyStateSource(KeyStateSource source);  // null restores the real keyboard

}  // namespace kordal::gui

class ProgressDialog {
 public:
  // A null parent means the main window, when it is a status sink.
  ProgressDialog(const wxString& title, const wxString& message, unsigned maximum,
                 kordal::gui::StatusSink* parent = nullptr);
  ~ProgressDialog();
  ProgressDialog(const ProgressDialog&) = delete;
  ProgressDialog& operator=(const ProgressDialog&) = delete;

  // Passes a percentage on; false once the user asked to abort. `skip` receives the
  // (sticky) skip request. An empty message keeps the previous one.
  bool Update(int value, const wxString& message = wxEmptyString, bool* skip = nullptr);
  // Passes a new value to the status bar; the value shown already is ignored.
  void SetValue(int value);

 private:
  int value = -1;
  unsigned maximum;
  wxString message;
  wxString title;
  kordal::gui::StatusSink* parent;
  bool abort_requested = false;
  bool skip_requested = false;
};
