// The main window's title with the project's name and its modified mark.
#include "app/projects/project_controller.h"
#include "app/shared/program_state.h"
#include "app/shared/window_title.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "util/version.h"

namespace kordal::app {

void ProjectController::UpdateTitle() {
  const std::string version = VersionTitle(GetVersionMajor(), GetVersionMinor(), GetVersionHotfix());
  ProgramState* app = GetProgramState();
  const wxString path = app ? app->projectPath : wxString();
  window_.SetTitle(wxString::FromUTF8(WindowTitle(path.utf8_string(), modified, version)));
}

bool ProjectController::SetModified() {
  const bool was = modified;
  if (!modified) {
    modified = true;
    UpdateTitle();
  }
  return was;
}

void ProjectController::ClearModified() {
  if (!modified) return;
  modified = false;
  UpdateTitle();
}

uint32_t ProjectController::CountDataSources() const {
  const DataSource* own = daq ? daq->daq_source : nullptr;
  uint32_t count = 0;
  for (const DataSource* s = dataSources; s; s = s->next)
    if (!own || s != own) ++count;
  return count;
}

}  // namespace kordal::app
