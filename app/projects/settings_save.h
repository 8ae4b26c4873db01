#pragma once
// Save All and the save at exit: the project, the DAQ configuration (or the remote unit's),
// the last acquisition, the application configuration, the project history and the main
// window's geometry, each path recorded in the registry (a wxFileConfig file, DESIGN).
//
// The steps run in a fixed order over a host that does the writing (the main window in the
// program, a fake in the tests); a step that fails does not stop the later ones, and the
// registry value of a file that was neither written nor present keeps its previous content.
// Each writer reports its own failures through the host. GUI thread only.
#include <wx/config.h>
#include <wx/filehistory.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>

struct DataSource;

namespace kordal::app {

// Raw crank-angle, raw time and raw per-cycle data ("CA_RAW", "TIME", "RESULTS_RAW"): what
// the last acquisition is written with.
inline constexpr uint32_t kLastAcquisitionMask = 0x89;

// The main window's place: its normal (restored) rectangle and its state.
struct WindowPlacement {
  wxRect normal;
  bool maximised = false;
  bool minimised = false;
};

class SettingsSaveHost {
 public:
  virtual ~SettingsSaveHost() = default;

  // ---- Project ----
  virtual wxString ProjectPath() const = 0;
  virtual bool ProjectModified() const = 0;
  // "Do you want to save the project?"; true on Yes (headless: No).
  virtual bool AskSaveProject() = 0;
  // The project's save-as dialog; the project path is read again afterwards.
  virtual void RequestSaveProjectAs() = 0;
  // Saves the project in the current format, reporting its own errors.
  virtual bool SaveProject(const wxString& path) = 0;
  virtual void ClearModified() = 0;

  // ---- Configurations ----
  virtual bool RemoteUnit() const = 0;
  virtual wxString DAQConfigPath() const = 0;
  virtual wxString RemoteConfigPath() const = 0;
  virtual bool SaveDAQConfig(const wxString& path) = 0;
  virtual wxString AppConfigPath() const = 0;
  virtual bool SaveAppConfig(const wxString& path) = 0;

  // ---- Last acquisition ----
  virtual bool ReloadDataAtStart() const = 0;
  // The acquisition's own source; null without an acquisition configuration.
  virtual DataSource* AcquisitionSource() const = 0;
  virtual wxString LastDataPath() const = 0;
  // Writes the source as an AVL I-File with its output mask; a failure is reported here.
  virtual bool WriteLastAcquisition(DataSource* source, const wxString& path) = 0;

  // ---- History and window ----
  virtual wxFileHistory* ProjectHistory() const = 0;
  virtual WindowPlacement Placement() const = 0;
};

// Runs the six steps in order and writes the registry values they give.
void SaveSettings(SettingsSaveHost& host, wxConfigBase& registry);

// The steps on their own.
void SaveProjectStep(SettingsSaveHost& host, wxConfigBase& registry);
void SaveDAQConfigStep(SettingsSaveHost& host, wxConfigBase& registry);
void SaveLastAcquisitionStep(SettingsSaveHost& host);
void SaveAppConfigStep(SettingsSaveHost& host, wxConfigBase& registry);
void SaveProjectHistoryStep(SettingsSaveHost& host, wxConfigBase& registry);

// "left top width height state": state 1 maximised (also when minimised too), -1 minimised,
// else 0.
wxString FormatWindowGeometry(const WindowPlacement& placement);

}  // namespace kordal::app
