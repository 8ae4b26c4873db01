#pragma once
// KordalRT: the application object. Its OnInit runs the whole start-up on the GUI thread
// (registry options, language, window geometry, the hidden main window, folders and paths,
// proxy credentials, project history, menus and status bar, the analysis types, the
// acquisition and the default project); its OnExit releases what it owns after the main loop.
//
// It holds what the rest of the program fetches through GetKordalApp: the options, the main
// window, the project history, the file paths, the proxy credentials and the chassis LEDs. Worker threads only
// read single option words through it. The program takes no command-line options.
//
// OnInit returns false (and the program ends without OnExit) when the acquisition cannot be
// initialised; the main window is then closed. Every other start-up problem is logged or
// shown and start-up goes on.
#include <wx/app.h>
#include <wx/filehistory.h>
#include <wx/intl.h>

#include <memory>
#include <string>

#include "acquisition/ls_output_thread.h"
#include "app/startup/app_options.h"
#include "app/startup/startup_settings.h"
#include "util/gui/dialog_tool_tips.h"

class MainFrame;
class TheTaskBarIcon;

class wxMultipleFileHistory : public wxFileHistory {
 public:
  using wxFileHistory::wxFileHistory;
};

class KordalRT : public wxApp {
 public:
  KordalRT();
  ~KordalRT() override;

  bool OnInit() override;
  int OnExit() override;

  // Fills the options from config.app of the configuration folder; when it cannot be read
  // every option takes its default.
  virtual void InitialiseAppConfig();
  // Reads / writes the options from / to a configuration file (selector 1 the legacy layout,
  // any other the current one); false without options or as app/startup/app_config.h says.
  bool LoadAppConfig(const wxString& fileName, uint32_t selector);
  bool SaveAppConfig(const wxString& fileName, uint32_t selector);

  wxMultipleFileHistory* projectHistory = nullptr;
  wxString projectPath;
  wxString daqConfigPath;
  wxString appConfigPath;
  wxString remoteConfigPath;
  wxString virtualEnginePath;
  MainFrame* mainFrame = nullptr;
  // The notification-area icon; null until start-up creates it and after exit deletes it.
  TheTaskBarIcon* taskBarIcon = nullptr;
  AppOptions* options = nullptr;
  kordal::comms::ProxyCredentials proxyCredentials;
  wxString windowGeometry;
  wxString languageName;
  int language = wxLANGUAGE_DEFAULT;
  // Where the paths above were derived from; a test replaces them before OnInit.
  kordal::app::ProgramFolders folders;
  // The secret store that start-up moves the proxy credentials into; a test replaces it.
  kordal::app::SecretStoreAccess secretStore;
  // The user LEDs of a CompactDAQ chassis; null when the "cDAQ" option is off or no LED
  // was found. The low-speed output thread writes them.
  std::unique_ptr<CDAQChassisIO> chassisLeds;

 private:
  // OnInit's steps, in the order it runs them; each logs or shows its own problems.
  std::shared_ptr<wxConfigBase> InitialiseBasics();
  void InstallReports();
  void OpenChassisLeds(wxConfigBase& registry);
  void CreateOptions();
  void RepairRegistry(wxConfigBase& registry);
  void ApplyLanguage();
  void CreateHiddenMainWindow(wxConfigBase& registry);
  kordal::app::StartupPaths PrepareFolders(wxConfigBase& registry);
  void LoadProjectHistory(wxConfigBase& registry);
  void FurnishMainWindow();
  void CreateTaskBarIcon();
  void LoadAnalysisTypes();
  // False, with the main window closed, when the acquisition could not be initialised.
  bool StartAcquisition(wxConfigBase& registry, const std::string& daq_config_path);
  void LoadStartupProject(wxConfigBase& registry);
  void CompleteStartup();
  std::unique_ptr<wxLocale> locale_;
  std::unique_ptr<kordal::diagram::SettingsStore> settingsStore_;
  std::unique_ptr<kordal::acquisition::ChassisIOLeds> chassisLedAccess_;  // over chassisLeds
  std::unique_ptr<kordal::gui::DialogToolTips> dialogToolTips_;
};

// The application object, or null when the running application is not KordalRT (tests).
KordalRT* GetKordalApp();
// Its options, or null while they do not exist.
AppOptions* GetAppOptions();
// The program's data folder (crash reports, support files): the application's, or the
// system's when the running application is not KordalRT.
std::string ProgramDataFolder();
// Loads the history from "/<group>/File1" on, up to its maximum or the first missing or empty
// value, and adds it to the menus the history uses.
void LoadFileHistory(wxFileHistory* history, wxConfigBase* registry, const wxString& group);
// Writes every one of the history's keys: the entry's path, or an empty text past its end.
void SaveFileHistory(wxFileHistory* history, wxConfigBase* registry, const wxString& group);
