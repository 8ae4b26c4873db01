#pragma once
// The main window's event table: one row per event kind and command id (or id block), naming
// the unit and member that handle it. The handlers live with their units; only the binding is
// here, so that a command id meets its handler in one place.
#include <wx/event.h>

class wxCloseEvent;
class wxDPIChangedEvent;
class wxKeyEvent;
class wxMoveEvent;
class wxSizeEvent;

namespace kordal::app {

class ChildWindows;
class MainCommands;
class ProjectController;
class RunController;
class StatusPanel;

// The window's own handlers that rows of the table reach.
class WindowEvents {
 public:
  virtual void OnClose(wxCloseEvent& event) = 0;
  virtual void OnSize(wxSizeEvent& event) = 0;
  virtual void OnMove(wxMoveEvent& event) = 0;
  virtual void OnKeyDown(wxKeyEvent& event) = 0;
  virtual void OnDPIChanged(wxDPIChangedEvent& event) = 0;
  virtual void OnExit(wxCommandEvent& event) = 0;
  virtual void OnExitWithoutSaving(wxCommandEvent& event) = 0;
  virtual void OnFullScreen(wxCommandEvent& event) = 0;
  virtual void OnRelayout(wxCommandEvent& event) = 0;

 protected:
  ~WindowEvents() = default;
};

// Whom the rows run on: the window's units and the window itself.
struct EventUnits {
  MainCommands* commands = nullptr;
  ProjectController* projects = nullptr;
  RunController* runs = nullptr;
  ChildWindows* windows = nullptr;
  StatusPanel* status = nullptr;
  WindowEvents* window = nullptr;
};

// One row: events of `type` with an id from `first` to `last` (wxID_ANY both: any id) run the
// member `handler` names.
struct EventRow {
  const char* handler;
  wxEventType (*type)();  // read when the window binds, after the program's types exist
  int first;
  int last;
  void (*run)(const EventUnits& units, wxEvent& event);
};

}  // namespace kordal::app
