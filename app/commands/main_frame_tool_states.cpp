// The tool bar's states that follow the clipboard, the current child window and the mouse tool.
#include <wx/clipbrd.h>

#include "app/main_frame.h"
#include "app/mdi/child_frame.h"
#include "util/gui/resource_bundle.h"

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
