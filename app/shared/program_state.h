#pragma once
// ProgramState: what the whole program fetches from the application object (the options, the
// project history, the file paths, the proxy credentials, the language and the folders).
// The application object (app/startup/kordal_rt.h) is one; every folder below start-up reaches
// it through GetProgramState, so none of them depends on start-up itself. Worker threads only
// read single option words through it.
#include <wx/config.h>
#include <wx/filehistory.h>
#include <wx/intl.h>

#include <string>

#include "app/shared/app_options.h"
#include "app/shared/startup_settings.h"

class wxMultipleFileHistory : public wxFileHistory {
 public:
  using wxFileHistory::wxFileHistory;
};

class ProgramState {
 public:
  ProgramState();
  virtual ~ProgramState();

  // Reads / writes the options from / to a configuration file (selector 1 the legacy layout,
  // any other the current one); false without options or as app/startup/app_config.h says.
  virtual bool LoadAppConfig(const wxString& fileName, uint32_t selector) = 0;
  virtual bool SaveAppConfig(const wxString& fileName, uint32_t selector) = 0;

  wxMultipleFileHistory* projectHistory = nullptr;
  wxString projectPath;
  wxString daqConfigPath;
  wxString appConfigPath;
  wxString remoteConfigPath;
  wxString virtualEnginePath;
  AppOptions* options = nullptr;
  kordal::comms::ProxyCredentials proxyCredentials;
  wxString windowGeometry;
  wxString languageName;
  int language = wxLANGUAGE_DEFAULT;
  // Where the paths above were derived from; a test replaces them before OnInit.
  kordal::app::ProgramFolders folders;
  // The secret store that start-up moves the proxy credentials into; a test replaces it.
  kordal::app::SecretStoreAccess secretStore;
};

// The running application's state, or null when the running application has none (tests).
ProgramState* GetProgramState();
// Its options, or null while they do not exist.
AppOptions* GetAppOptions();
// The program's data folder (crash reports, support files): the application's, or the
// system's when the running application has no program state.
std::string ProgramDataFolder();
// Loads the history from "/<group>/File1" on, up to its maximum or the first missing or empty
// value, and adds it to the menus the history uses.
void LoadFileHistory(wxFileHistory* history, wxConfigBase* registry, const wxString& group);
// Writes every one of the history's keys: the entry's path, or an empty text past its end.
void SaveFileHistory(wxFileHistory* history, wxConfigBase* registry, const wxString& group);
