// The main window's side of the worker threads' messages and alarms, and the Window menu's
// selection; the run events are the run controller's (app/run/run_controller.h).
#include "app/mdi/child_windows.h"
#include "app/projects/project_controller.h"
#include "app/mdi/child_frame.h"
#include "app/commands/main_commands.h"
#include "app/mdi/mdi.h"
#include "app/commands/main_menus.h"
#include "app/shared/command_blocks.h"
#include "app/run/run_controller.h"
#include "app/run/run_events.h"
#include "app/projects/window_layout.h"
#include "dialogs/alarms/configure_alarm_dlg.h"
#include "plot/diagram_defaults_dlg.h"
#include "util/gui/message_window.h"
#include "util/gui/messages.h"
#include "util/log.h"

namespace kordal::app {

// Turns window events into calls on the run, window and project controllers. The two dialog
// handlers share one shape: a replaceable dialog function or the real dialog yields a result, and
// anything but wxID_OK ends the handler before a controller is told. An alarm reset is handed to
// another thread as a stored request, and message events go straight on to shared handlers.
void MainCommands::OnResetAlarms(wxCommandEvent&) {
  // The alarm thread acts on the request and clears it.
  if (daq) daq->alarm_reset_request.store(1);
}

void MainCommands::OnConfigureAlarms(wxCommandEvent&) {
  // The dialog and the calls after it all work on daq, so a null one ends the command before a
  // dialog opens.
  if (!daq) return;
  int result = wxID_CANCEL;
  if (alarmDialog_) {
    result = alarmDialog_(daq);
  } else {
    wxConfigureAlarm dialog(&window_, daq);
    result = dialog.ShowModal();
  }
  if (result != wxID_OK) return;
  kordal::app::RaiseAlarmsChanged(daq);
  runs_.UpdateRemote();
}

void MainCommands::OnDiagramDefaults(wxCommandEvent&) {
  int result = wxID_CANCEL;
  if (diagramDefaultsDialog_) {
    result = diagramDefaultsDialog_(daq);
  } else {
    wxDiagramDefaults dialog(&window_, daq);
    result = dialog.ShowModal();
  }
  if (result != wxID_OK) return;
  windows_.RefreshDiagrams(false);
  projects_.SetModified();
}

void MainCommands::OnSelectWindow(wxCommandEvent& event) {
  // ListedWindows also supplies the windows for the Window menu's state, in the same order, so the
  // id's offset in the block picks the frame: kWindowListFirstId + 2 means listed[2]. It drops
  // frames with a negative tab number, so SetTab gets 0 or more.
  const std::vector<ChildFrame*> listed = ListedWindows();
  const std::optional<size_t> wanted =
      kordal::app::BlockIndex(event.GetId(), kordal::app::kWindowListFirstId, listed.size());
  if (!wanted) return;
  ChildFrame* frame = listed[*wanted];
  windows_.SetTab(frame->GetTabNumber());
  frame->Activate();
}

void MainCommands::OnCrashReportsUploaded(wxCommandEvent&) {}

void MainCommands::OnUserMessage(wxCommandEvent& event) { HandleUserMessage(messageWindow, event); }

void MainCommands::OnUserPopup(wxCommandEvent& event) { HandleUserPopup(event); }

void MainCommands::OnUserClearMessage(wxCommandEvent& event) { HandleUserClearMessage(messageWindow, event); }

}  // namespace kordal::app
