// The main window's support commands: thin handlers over app/commands/support_commands.h that supply
// the window's file dialog, the upload and the message box.
#include <wx/filedlg.h>

#include "app/mdi/child_windows.h"
#include "app/projects/project_controller.h"
#include "app/commands/daq_hardware_report.h"
#include "app/shared/program_state.h"
#include "app/commands/main_commands.h"
#include "app/mdi/mdi.h"
#include "app/shared/startup_settings.h"
#include "app/commands/support_commands.h"
#include "app/status/status_panel.h"
#include "util/gui/messages.h"

namespace kordal::app {

namespace {

int ShowBox(const wxString& message, const wxString& caption, int style) {
  return ShowMessageBox(message, caption, style);
}

}  // namespace

void MainCommands::OnExportHardwareLog(wxCommandEvent& event) {
  auto choose = [this](wxString* path) {
    wxFileDialog dialog(&window_, _("Export DAQ Debug Log As"), wxEmptyString, kordal::app::kHardwareLogFileName,
                        "Text Documents (*.txt)|*.txt", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return false;
    *path = dialog.GetPath();
    return true;
  };
  kordal::app::ExportHardwareLog(event.GetId(), daq, ProgramDataFolder(), choose,
                                 [this](const wxString& path) { return UploadFile(path); });
}

void MainCommands::OnUploadHardwareLog(wxCommandEvent& event) { OnExportHardwareLog(event); }

void MainCommands::OnUploadDAQDebug(wxCommandEvent&) {
  kordal::app::UploadDAQDebug(
      daq, ProgramDataFolder(), [this](const wxString& path) { return UploadFile(path); }, ShowBox);
}

void MainCommands::OnUploadCrashReports(wxCommandEvent&) { crashUploadRequested.Raise(); }

void MainCommands::OnCheckForUpdates(wxCommandEvent&) { kordal::app::RequestUpdateCheck(daq); }

bool MainCommands::SaveDAQHardwareLog(wxString path) { return kordal::app::SaveDAQHardwareLog(daq, path); }

bool MainCommands::UploadFile(const wxString& path) {
  return kordal::app::UploadFile(path, status_.UtcNow(), uploadTransport_, ShowBox);
}

}  // namespace kordal::app
