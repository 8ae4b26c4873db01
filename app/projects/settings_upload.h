#pragma once
// "All Settings" of the Help menu's support submenu: everything that describes the user's
// set-up (the DAQ configuration, the application configuration, the current project, the DAQ
// hardware report and the clock-interpolation acquisition's log) zipped into one archive in a
// temporary folder, uploaded to the maker's support service and removed again.
//
// The producers and the upload are the host's (the main window in the program, a fake in the
// tests). The temporary folder is made by mkdtemp (mode 0700, a name no other user can take
// first) in the given folder, the intermediate files and the archive inside it; whatever
// happens, the folder and everything in it are gone when UploadAllSettings returns. Each
// step's failure is a log entry tagged "MainFrame::OnUploadAllSettings"; a producer that
// fails costs only its entry, the missing acquisition log only its own. The project is only
// written to its intermediate file: its path and modified state stay as they are. GUI thread.
#include <wx/string.h>

#include <string>

namespace kordal::app {

// The acquisition's timing log, which the support upload sends along.
inline constexpr const char* kDAQDebugFileName = "Time_DAQ_Log.txt";

class SettingsUploadHost {
 public:
  virtual ~SettingsUploadHost() = default;
  // Each writes its file at `path` and reports its own errors; true when the file is whole.
  virtual bool SaveDAQConfig(const wxString& path) = 0;        // the live set-up, .daq version 295
  virtual bool SaveAppConfig(const wxString& path) = 0;        // config.app, layout 3
  virtual bool SaveProject(const wxString& path) = 0;          // the current project, version 132
  virtual bool SaveDAQHardwareLog(const wxString& path) = 0;   // the DAQ hardware report
  // Where the clock-interpolation acquisition keeps its log (it may not exist).
  virtual wxString AcquisitionLogPath() const = 0;
  // Uploads the file and tells the user the outcome; true when it was uploaded.
  virtual bool UploadFile(const wxString& path) = 0;
};

// The host name cut to letters, digits and "-": the installation's identifier in the archive's
// name (so no separator or other character of the host's name reaches a path).
std::string InstallationIdentifier(const std::string& host_name);

// "KordalRT64_Settings_<installation>_26-9-0-133.zip" for the program's version.
wxString SettingsArchiveName(const std::string& installation);

// Builds the archive in a new folder under `temporary_root` (the system's temporary folder in
// the program), uploads it through the host and removes every file it made.
void UploadAllSettings(SettingsUploadHost& host, const wxString& temporary_root, const std::string& installation);

}  // namespace kordal::app
