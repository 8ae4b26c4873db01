#include "app/projects/settings_save.h"

#include <wx/filename.h>

#include "app/shared/program_state.h"
#include "diagram/data_source.h"

namespace kordal::app {

namespace {

constexpr const char* kHistoryGroup = "Project History";

// Records `path` under `key` when the writer worked or an older file is there.
void RecordWhenPresent(wxConfigBase& registry, const char* key, const wxString& path, bool written) {
  if (written || wxFileName::FileExists(path)) registry.Write(key, path);
}

}  // namespace

void SaveProjectStep(SettingsSaveHost& host, wxConfigBase& registry) {
  wxString path = host.ProjectPath();
  if (path.empty()) {
    if (host.ProjectModified() && host.AskSaveProject()) {
      host.RequestSaveProjectAs();
      path = host.ProjectPath();
    }
    registry.Write("Project", path);
    return;
  }
  const bool saved = host.SaveProject(path);
  RecordWhenPresent(registry, "Project", path, saved);
  // Only a save that worked makes the project saved: an older file beside a failed write
  // does not hold the changes.
  if (saved) host.ClearModified();
}

void SaveDAQConfigStep(SettingsSaveHost& host, wxConfigBase& registry) {
  const bool remote = host.RemoteUnit();
  const wxString path = remote ? host.RemoteConfigPath() : host.DAQConfigPath();
  RecordWhenPresent(registry, remote ? "RemoteConfig" : "Config", path, host.SaveDAQConfig(path));
}

void SaveLastAcquisitionStep(SettingsSaveHost& host) {
  DataSource* source = host.AcquisitionSource();
  if (!source || !source->file || !host.ReloadDataAtStart()) return;
  const uint32_t mask = source->output_mask;
  source->output_mask = kLastAcquisitionMask;
  (void)host.WriteLastAcquisition(source, host.LastDataPath());
  source->output_mask = mask;
}

void SaveAppConfigStep(SettingsSaveHost& host, wxConfigBase& registry) {
  const wxString path = host.AppConfigPath();
  RecordWhenPresent(registry, "AppConfig", path, host.SaveAppConfig(path));
}

void SaveProjectHistoryStep(SettingsSaveHost& host, wxConfigBase& registry) {
  wxFileHistory* history = host.ProjectHistory();
  const wxString path = host.ProjectPath();
  if (!history || path.empty()) return;
  history->AddFileToHistory(path);
  SaveFileHistory(history, &registry, kHistoryGroup);
}

wxString FormatWindowGeometry(const WindowPlacement& placement) {
  const int state = placement.maximised ? 1 : placement.minimised ? -1 : 0;
  const wxRect& r = placement.normal;
  return wxString::Format("%d %d %d %d %d", r.x, r.y, r.width, r.height, state);
}

void SaveSettings(SettingsSaveHost& host, wxConfigBase& registry) {
  SaveProjectStep(host, registry);
  SaveDAQConfigStep(host, registry);
  SaveLastAcquisitionStep(host);
  SaveAppConfigStep(host, registry);
  SaveProjectHistoryStep(host, registry);
  registry.Write("GUI", FormatWindowGeometry(host.Placement()));
  registry.Flush();
}

}  // namespace kordal::app
