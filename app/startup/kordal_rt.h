#pragma once
// KordalRT: the application object. Its OnInit runs the whole start-up on the GUI thread
// (registry options, language, window geometry, the hidden main window, folders and paths,
// proxy credentials, project history, menus and status bar, the analysis types, the
// acquisition and the default project); its OnExit releases what it owns after the main loop.
//
// It is the program state the rest of the program fetches through GetProgramState
// (app/shared/program_state.h), and holds the main window, the task-bar icon and the
// chassis LEDs besides. The program takes no command-line options.
//
// OnInit returns false (and the program ends without OnExit) when the acquisition cannot be
// initialised; the main window is then closed. Every other start-up problem is logged or
// shown and start-up goes on.
#include <wx/app.h>
#include <wx/intl.h>

#include <memory>
#include <string>

#include "acquisition/ls_output_thread.h"
#include "app/shared/program_state.h"
#include "util/gui/dialog_tool_tips.h"

class MainFrame;
class TheTaskBarIcon;

class KordalRT : public wxApp, public ProgramState {
 public:
  KordalRT();
  ~KordalRT() override;

  bool OnInit() override;
  int OnExit() override;

  // Fills the options from config.app of the configuration folder; when it cannot be read
  // every option takes its default, and a file that is there is named in a box once the
  // options say whether boxes answer themselves.
  virtual void InitialiseAppConfig();
  bool LoadAppConfig(const wxString& fileName, uint32_t selector) override;
  bool SaveAppConfig(const wxString& fileName, uint32_t selector) override;

  MainFrame* mainFrame = nullptr;
  // The notification-area icon; null until start-up creates it and after exit deletes it.
  TheTaskBarIcon* taskBarIcon = nullptr;
  // The user LEDs of a CompactDAQ chassis; null when the "cDAQ" option is off or no LED
  // was found. The low-speed output thread writes them.
  std::unique_ptr<CDAQChassisIO> chassisLeds;

 private:
  std::string appConfigRefusal_;  // why config.app could not be read; empty when it was, or is not there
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
