// The main window's title with the project's name and its modified mark.
#include <wx/filename.h>

#include "app/main_frame.h"
#include "app/shared/program_state.h"
#include "app/shared/window_title.h"
#include "diagram/data_source.h"
#include "util/version.h"

// The project file is looked up on disk at each call, so the existence mark stays as it was until
// this runs again after a save.
void MainFrame::UpdateTitle() {
  const std::string version = kordal::app::VersionTitle(GetVersionMajor(), GetVersionMinor(), GetVersionHotfix());
  ProgramState* app = GetProgramState();
  const wxString path = app ? app->projectPath : wxString();
  const bool exists = !path.empty() && wxFileName::FileExists(path);
  SetTitle(wxString::FromUTF8(kordal::app::WindowTitle(path.utf8_string(), modified, exists, version)));
}

// Returns the state before the call. Repeated edits skip the title update and its disk lookup.
bool MainFrame::SetModified() {
  const bool was = modified;
  if (!modified) {
    modified = true;
    UpdateTitle();
  }
  return was;
}

void MainFrame::ClearModified() {
  if (!modified) return;
  modified = false;
  UpdateTitle();
}

// Leaves out the acquisition's own source: three listed sources with that one among them count as
// two.
uint32_t MainFrame::CountDataSources() const {
  const DataSource* own = daq ? daq->daq_source : nullptr;
  uint32_t count = 0;
  for (const DataSource* s = dataSources; s; s = s->next)
    if (!own || s != own) ++count;
  return count;
}
