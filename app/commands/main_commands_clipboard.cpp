// The main window's clipboard and page set-up commands: the copy of the active window's name,
// the paste that duplicates the window the clipboard names, and the page set-up dialog over
// the window's print data. The other copy and print commands belong to the active child
// window (app/mdi/child_frame.h), which the menu commands reach first.
#include <wx/printdlg.h>

#include <vector>

#include "app/mdi/child_windows.h"
#include "app/projects/project_controller.h"
#include "app/mdi/child_frame.h"
#include "app/commands/main_commands.h"
#include "app/mdi/mdi.h"

namespace kordal::app {

namespace {

// The program's page set-up dialog (GTK's).
bool ShowPageSetupDialog(wxWindow* parent, wxPageSetupDialogData& data) {
  wxPageSetupDialog dialog(parent, &data);
  if (dialog.ShowModal() != wxID_OK) return false;
  data = dialog.GetPageSetupDialogData();
  return true;
}

}  // namespace

void MainCommands::OnCopyActiveDiagram(wxCommandEvent&) {
  if (kordal::app::MdiChildFrame* active = window_.GetActiveChild()) kordal::app::CopyDiagramReference(active->GetName());
}

void MainCommands::OnPasteDiagram(wxCommandEvent&) {
  // The clipboard is read and closed before any copy is made: a copy refreshes the tool bar,
  // which opens the clipboard again.
  const wxString name = kordal::app::ReadDiagramReference();
  if (name.empty()) return;
  // The windows are chosen before the first copy, so that no copy is copied again.
  std::vector<ChildFrame*> named;
  for (kordal::app::MdiChildFrame* child : window_.GetChildFrames()) {
    auto* frame = dynamic_cast<ChildFrame*>(child);
    if (frame && !frame->IsBeingDeleted() && frame->GetName() == name) named.push_back(frame);
  }
  bool pasted = false;
  for (ChildFrame* frame : named) pasted = frame->Duplicate(windows_.GetCurrentTab(), false) != nullptr || pasted;
  if (pasted) projects_.SetModified();
}

void MainCommands::OnPageSetup(wxCommandEvent&) {
  if (!printData || !pageSetupData) return;
  // The page-setup data takes the printer, paper and orientation; its margins stay.
  *pageSetupData = *printData;
  wxPageSetupDialogData chosen(*pageSetupData);
  const bool ok = pageSetupDialog_ ? pageSetupDialog_(&window_, chosen) : ShowPageSetupDialog(&window_, chosen);
  if (!ok) return;
  // Assigned, not replaced: the diagrams' printouts hold the print data's address.
  *printData = chosen.GetPrintData();
  *pageSetupData = chosen;
}

}  // namespace kordal::app
