// The tool bar's states that follow the clipboard, the current child window and the mouse tool.
#include <wx/clipbrd.h>
#include <wx/toolbar.h>

#include "app/mdi/child_windows.h"
#include "app/projects/project_controller.h"
#include "app/commands/main_commands.h"
#include "app/mdi/mdi.h"
#include "app/mdi/child_frame.h"
#include "util/gui/resource_bundle.h"

namespace kordal::app {

void MainCommands::UpdateToolbarState() {
  if (!toolBar) return;
  bool diagram_on_clipboard = false;
  if (wxTheClipboard->Open()) {
    diagram_on_clipboard = wxTheClipboard->IsSupported(kordal::app::DiagramClipboardFormat());
    wxTheClipboard->Close();
  }
  toolBar->EnableTool(1225, projects_.CountDataSources() > 0);
  toolBar->EnableTool(1203, diagram_on_clipboard);
  toolBar->SetToolNormalBitmap(1220, kordal::gui::BundleFromResources(windows_.IsZoomLocked() ? "ZOOM_LOCKED" : "ZOOM_LOCK"));
  toolBar->ToggleTool(1320, !windows_.IsMarqueeZoomTool());
  toolBar->ToggleTool(1319, windows_.IsMarqueeZoomTool());
  // An active window sets its own diagram tools; an empty desktop has none to offer.
  if (auto* active = dynamic_cast<ChildFrame*>(window_.GetActiveChild()))
    active->UpdateCommandStates(toolBar);
  else
    UpdateToolStates();
}

}  // namespace kordal::app
