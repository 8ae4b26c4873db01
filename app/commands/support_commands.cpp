#include "app/commands/support_commands.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "app/shared/crash_handler.h"
#include "app/commands/daq_hardware_report.h"
#include "app/shared/startup_settings.h"
#include "app/commands/web_access.h"
#include "comms/crash_upload.h"
#include "daq/daq_structure.h"
#include "util/gui/progress.h"

namespace kordal::app {

namespace {

wxString SupportFile(const std::string& folder, const char* name) {
  return wxString::FromUTF8(folder) + "/" + wxString::FromUTF8(name);
}

}  // namespace

bool DecideCrashUpload(wxConfigBase& registry, int32_t waiting, const MessageBoxShower& ask) {
  if (waiting < 1) return false;
  long value = 0;
  if (ReadRegistryInteger(registry, "Active Debugging", &value) && static_cast<uint32_t>(value) == kActiveDebuggingCode)
    return true;
  if (!ReadRegistryInteger(registry, "UploadCrashReports", &value)) return false;
  if (value == 2) return true;
  if (value != 1 || !ask) return false;
  const int answer = ask(_("There are crash reports available that can be used to prevent future occurances.  Would "
                           "you like to upload these now and in the future?"),
                         _("KordalRT Crash Reporter"), wxYES_NO | wxICON_QUESTION);
  if (answer != wxYES) return false;
  registry.Write("UploadCrashReports", 2L);
  registry.Flush();
  return true;
}

bool SendToSupportService(const wxString& path, const wxString& upload_name, ProgressDialog* progress,
                          const kordal::comms::WebAccess& access) {
  auto report = [progress](int percent) {
    if (progress) progress->Update(percent, wxEmptyString);
  };
  return kordal::comms::UploadFileToServer(path.utf8_string(), upload_name.utf8_string(), report, nullptr, access);
}

bool SendToProgramSupportService(const wxString& path, const wxString& upload_name, ProgressDialog* progress) {
  return SendToSupportService(path, upload_name, progress, ProgramWebAccess());
}

wxString SupportUploadName(const wxString& path, std::time_t utc) {
  std::tm calendar{};
  gmtime_r(&utc, &calendar);
  const wxString stamp = wxString::Format("_%04d%02d%02d_%02d%02d%02d", calendar.tm_year + 1900, calendar.tm_mon + 1,
                                          calendar.tm_mday, calendar.tm_hour, calendar.tm_min, calendar.tm_sec);
  const wxFileName file(path);
  return file.GetName() + stamp + "." + file.GetExt();
}

bool UploadFile(const wxString& path, std::time_t utc, const UploadTransport& transport, const MessageBoxShower& show) {
  const wxString upload_name = SupportUploadName(path, utc);
  if (!wxFileExists(path)) return false;
  ProgressDialog progress(_("Uploading File"), wxEmptyString, 101);
  const bool uploaded = transport && transport(path, upload_name, &progress);
  progress.Update(101, wxEmptyString);
  if (show) {
    if (uploaded)
      show(_("The file was successfully uploaded."), "KordalRT", wxOK | wxICON_INFORMATION);
    else
      show(_("The file did not upload.  Please try again later."), "KordalRT", wxOK | wxICON_WARNING);
  }
  return uploaded;
}

void ExportHardwareLog(int command, DAQStructure* daq, const std::string& support_folder,
                       const ExportPathChooser& choose_path, const FileUploader& upload) {
  wxString path;
  if (command == kCommandExportHardwareLog) {
    if (!choose_path || !choose_path(&path)) return;
  } else {
    path = SupportFile(support_folder, kHardwareLogFileName);
  }
  SaveDAQHardwareLog(daq, path);
  if (command != kCommandUploadHardwareLog) return;
  if (upload) upload(path);
  // The report is written there only to be sent: it must not stay behind, sent or not.
  if (wxFileExists(path)) wxRemoveFile(path);
}

void UploadDAQDebug(DAQStructure* daq, const std::string& support_folder, const FileUploader& upload,
                    const MessageBoxShower& show) {
  const wxString path = SupportFile(support_folder, kDAQDebugFileName);
  if (wxFileExists(path)) {
    if (upload) upload(path);
    return;
  }
  if (daq == nullptr || !show) return;
  if (daq->create_daq_log_file == 1) {
    show(_("DAQ debugging is enabled however there is no DAQ debug report to upload."), "KordalRT",
         wxOK | wxICON_INFORMATION);
    return;
  }
  const int answer = show(_("DAQ debug reports are not being generated.  Do you want to enable them?"), "KordalRT",
                          wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
  if (answer == wxYES) daq->create_daq_log_file = 1;
}

void RequestUpdateCheck(DAQStructure* daq) {
  if (daq != nullptr) daq->update_check_request.store(1);
}

bool TakeUpdateCheckRequest(DAQStructure* daq) { return daq != nullptr && daq->update_check_request.exchange(0) != 0; }

}  // namespace kordal::app
