#pragma once
// The main window's commands for the maker's support staff: exporting and uploading the DAQ
// hardware report, uploading the DAQ debug report, and raising the housekeeping thread's
// requests to upload crash reports or to check for updates now.
//
// The commands are plain functions so that the main window's handlers only pass their
// command id and the window's services (the export's file dialog, the upload, the message
// box) and the tests can stand in for them. The support files lie in the program's folder
// of the user's data folder ("Meridel/KordalRT"), which the caller passes. GUI thread;
// the request words are atomic because the housekeeping thread takes them.
#include <wx/confbase.h>
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

struct DAQStructure;
class ProgressDialog;

#include "comms/web_exchange.h"
#include "app/projects/settings_upload.h"

namespace kordal::app {

// Command ids of the menus and the ribbon.
enum SupportCommand : int {
  kCommandCheckForUpdates = 1299,
  kCommandUploadCrashReports = 1300,
  kCommandUploadDAQDebug = 1301,
  kCommandUploadHardwareLog = 1302,
  kCommandExportHardwareLog = 1261,
};

inline constexpr const char* kHardwareLogFileName = "KordalRT-DAQ.txt";

// Asks the user for the export path (the save dialog, starting with kHardwareLogFileName);
// false when the user cancelled.
using ExportPathChooser = std::function<bool(wxString* path)>;
// Uploads a file to the maker's server and shows the outcome; true when it was uploaded (a
// missing file gives false without a message). The file stays where it is.
using FileUploader = std::function<bool(const wxString& path)>;
using MessageBoxShower = std::function<int(const wxString& message, const wxString& caption, int style)>;

// The transfer to the support service: sends the file at `path` as the uploaded part named
// `upload_name`, moving `progress` from 0 to 100 by the share of bytes sent; true when the
// service accepted the file. It logs its own reasons for a failure.
using UploadTransport =
    std::function<bool(const wxString& path, const wxString& upload_name, ProgressDialog* progress)>;

// The transfer to the maker's server (comms/crash_upload.h) through `access`, the progress
// moving with the share of the body sent.
bool SendToSupportService(const wxString& path, const wxString& upload_name, ProgressDialog* progress,
                          const kordal::comms::WebAccess& access);
// The program's transport: SendToSupportService with the program's web access.
bool SendToProgramSupportService(const wxString& path, const wxString& upload_name, ProgressDialog* progress);

// The name a file is uploaded under: its base name with "_YYYYMMDD_HHMMSS" of `utc` (UTC,
// whatever the machine's time zone) before the extension, "." and the extension; a name
// without extension ends in the dot. The folder is left out, so no local path (and no
// account name in it) reaches the service.
wxString SupportUploadName(const wxString& path, std::time_t utc);

// Sends the file at `path` through `transport` under SupportUploadName(path, utc), with the
// progress "Uploading File" in the main window's status bar, and tells the user the outcome
// through `show`: "The file was successfully uploaded." or "The file did not upload.  Please
// try again later." (a headless ShowMessageBox shows neither). True when the service accepted
// the file; a missing file gives false without calling anything.
bool UploadFile(const wxString& path, std::time_t utc, const UploadTransport& transport, const MessageBoxShower& show);

// Command 1261 asks for a path and writes the DAQ hardware report there (a cancel writes
// nothing). Any other id (1302) writes the report to kHardwareLogFileName in
// `support_folder`, uploads it and deletes it whatever the upload's outcome, so no copy is
// left behind. A report that could not be written has shown its own message; the upload
// of a missing file shows nothing. Nothing without a DAQStructure beyond what the report
// does (it writes nothing then).
void ExportHardwareLog(int command, DAQStructure* daq, const std::string& support_folder,
                       const ExportPathChooser& choose_path, const FileUploader& upload);

// Uploads kDAQDebugFileName of `support_folder` when it exists (it stays there). Otherwise,
// with the DAQ debug-log flag already 1, says that there is no report yet; with the flag 0
// asks whether to enable the reports (No the default, so a headless program answers No) and
// sets the flag on Yes. Nothing but the upload without a DAQStructure.
void UploadDAQDebug(DAQStructure* daq, const std::string& support_folder, const FileUploader& upload,
                    const MessageBoxShower& show);

// A request raised on the GUI thread and taken by a worker (the crash-report upload): raising
// it again before it was taken leaves a single request, and taking it clears it.
class OneShotRequest {
 public:
  void Raise() { raised_.store(true); }
  // True once for each raised request.
  bool Take() { return raised_.exchange(false); }

 private:
  std::atomic<bool> raised_{false};
};

// Start-up's decision on the crash reports waiting to be uploaded (`waiting` of them): none
// (below 1) decides nothing and reads nothing. "Active Debugging" holding the maker's full-dump
// code (kActiveDebuggingCode) uploads without asking; otherwise "UploadCrashReports" 2 uploads,
// 1 asks (the crash reporter's Yes/No question through `ask`; Yes writes 2 so it is not asked
// again, and uploads; No changes nothing), 0 or a missing value does nothing. True: upload.
bool DecideCrashUpload(wxConfigBase& registry, int32_t waiting, const MessageBoxShower& ask);

// One-shot requests: raising one that was not taken yet leaves a single request, which the
// taker clears as it takes it. Nothing for a null DAQStructure.
void RequestUpdateCheck(DAQStructure* daq);
// True once for each raised request (the housekeeping thread's side).
bool TakeUpdateCheckRequest(DAQStructure* daq);

}  // namespace kordal::app
