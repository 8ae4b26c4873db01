// Save All and the save at exit on the main window: the settings steps of app/projects/settings_save.h
// over this window's project, acquisition and the application's paths and options; and the
// upload of the settings archive.
#include <wx/filename.h>
#include <wx/utils.h>

#include "app/shared/app_options.h"
#include "app/shared/program_state.h"
#include "app/projects/project_controller.h"
#include "app/projects/settings_save.h"
#include "app/projects/settings_upload.h"
#include "app/shared/startup_settings.h"
#include "daq/daq_file.h"
#include "daq/daq_file_io.h"
#include "daq/daq_structure.h"

namespace kordal::app {

class ProjectController::SettingsHost : public SettingsSaveHost {
 public:
  explicit SettingsHost(ProjectController& frame) : frame_(frame), app_(GetProgramState()), options_(GetAppOptions()) {}

  wxString ProjectPath() const override { return frame_.GetProjectPath(); }
  bool ProjectModified() const override { return frame_.modified; }
  bool AskSaveProject() override {
    // A close asked already; its Yes named the project before this step.
    if (frame_.projectDeclinedForClose_) return false;
    return frame_.projectUi_->Ask(&frame_.window_, _("Do you want to save the project?"), "KordalRT",
                                  wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) == wxYES;
  }
  void RequestSaveProjectAs() override { frame_.SaveProjectAs(); }
  bool SaveProject(const wxString& path) override { return frame_.SaveProject(path, true, kCurrentProjectVersion); }
  void ClearModified() override { frame_.ClearModified(); }

  bool RemoteUnit() const override { return options_ && options_->remoteDAQ; }
  wxString DAQConfigPath() const override { return app_ ? app_->daqConfigPath : wxString(); }
  wxString RemoteConfigPath() const override { return app_ ? app_->remoteConfigPath : wxString(); }
  bool SaveDAQConfig(const wxString& path) override {
    return frame_.daq && !path.empty() && ::SaveDAQConfig(frame_.daq, path.utf8_string(), kordal::daq::kDAQFileVersion);
  }
  wxString AppConfigPath() const override { return app_ ? app_->appConfigPath : wxString(); }
  bool SaveAppConfig(const wxString& path) override { return app_ && !path.empty() && app_->SaveAppConfig(path, 3); }

  bool ReloadDataAtStart() const override { return options_ && options_->reloadDataAtStart; }
  DataSource* AcquisitionSource() const override { return frame_.daq ? frame_.daq->daq_source : nullptr; }
  wxString LastDataPath() const override {
    return app_ ? wxString::FromUTF8(AppDataFolder(app_->folders) + "/last_data.dat") : wxString();
  }
  bool WriteLastAcquisition(DataSource* source, const wxString& path) override {
    return frame_.SaveDataSource(source, path, kFormatIFile);
  }

  wxFileHistory* ProjectHistory() const override { return frame_.GetProjectHistory(); }
  WindowPlacement Placement() const override { return frame_.host_.Placement(); }

 private:
  ProjectController& frame_;
  ProgramState* app_;
  AppOptions* options_;
};

void ProjectController::SaveSettings() {
  SettingsHost host(*this);
  auto registry = OpenRegistry();
  kordal::app::SaveSettings(host, *registry);
}

void ProjectController::OnSaveAll(wxCommandEvent&) { SaveSettings(); }

// The settings archive's producers: the same writers as Save All, into the archive's own files.
class ProjectController::SettingsUploadHost : public kordal::app::SettingsUploadHost {
 public:
  explicit SettingsUploadHost(ProjectController& frame) : frame_(frame), save_(frame) {}

  bool SaveDAQConfig(const wxString& path) override { return save_.SaveDAQConfig(path); }
  bool SaveAppConfig(const wxString& path) override { return save_.SaveAppConfig(path); }
  bool SaveProject(const wxString& path) override { return save_.SaveProject(path); }
  bool SaveDAQHardwareLog(const wxString& path) override { return frame_.host_.SaveDAQHardwareLog(path); }
  wxString AcquisitionLogPath() const override {
    return wxString::FromUTF8(ProgramDataFolder()) + "/" + kDAQDebugFileName;
  }
  bool UploadFile(const wxString& path) override { return frame_.host_.UploadFile(path); }

 private:
  ProjectController& frame_;
  SettingsHost save_;
};

void ProjectController::OnUploadAllSettings(wxCommandEvent&) {
  SettingsUploadHost host(*this);
  UploadAllSettings(host, wxFileName::GetTempDir(), InstallationIdentifier(wxGetHostName().utf8_string()));
}

}  // namespace kordal::app
