// The main window's title with the modified mark and the tool bar's states; they go to the
// project and command units when those take them.
#include <wx/clipbrd.h>
#include <wx/filename.h>

#include "app/main_frame.h"
#include "app/mdi/child_frame.h"
#include "app/shared/program_state.h"
#include "app/status/status_text.h"
#include "diagram/data_source.h"
#include "util/gui/resource_bundle.h"
#include "util/version.h"

void MainFrame::UpdateTitle() {
  const std::string version = kordal::app::VersionTitle(GetVersionMajor(), GetVersionMinor(), GetVersionHotfix());
  ProgramState* app = GetProgramState();
  const wxString path = app ? app->projectPath : wxString();
  const bool exists = !path.empty() && wxFileName::FileExists(path);
  SetTitle(wxString::FromUTF8(kordal::app::WindowTitle(path.utf8_string(), modified, exists, version)));
}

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

uint32_t MainFrame::CountDataSources() const {
  const DataSource* own = daq ? daq->daq_source : nullptr;
  uint32_t count = 0;
  for (const DataSource* s = dataSources; s; s = s->next)
    if (!own || s != own) ++count;
  return count;
}

void MainFrame::UpdateToolbarState() {
  if (!toolBar) return;
  bool diagram_on_clipboard = false;
  if (wxTheClipboard->Open()) {
    diagram_on_clipboard = wxTheClipboard->IsSupported(kordal::app::DiagramClipboardFormat());
    wxTheClipboard->Close();
  }
  toolBar->EnableTool(1225, CountDataSources() > 0);
  toolBar->EnableTool(1203, diagram_on_clipboard);
  toolBar->SetToolNormalBitmap(1220, kordal::gui::BundleFromResources(linkedXAxes ? "ZOOM_LOCKED" : "ZOOM_LOCK"));
  toolBar->ToggleTool(1320, !marqueeZoom);
  toolBar->ToggleTool(1319, marqueeZoom);
  // An active window sets its own diagram tools; an empty desktop has none to offer.
  if (auto* active = dynamic_cast<ChildFrame*>(GetActiveChild()))
    active->UpdateCommandStates(toolBar);
  else
    UpdateToolStates();
}
