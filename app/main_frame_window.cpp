// The window itself: its size, display, full screen, keys, exit commands and layout.
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/toolbar.h>
#include <wx/statusbr.h>

#include "app/main_frame.h"
#include "util/gui/resource_bundle.h"
#include "util/gui/window_helpers.h"

namespace {

constexpr int kFullScreenId = 1219;

}  // namespace

void MainFrame::OnSize(wxSizeEvent& event) {
  RememberNormalRect();
  wxStatusBar* bar = GetStatusBar();
  if (!bar) {
    // Nothing of ours to place; the frame's own handling still lays the window out.
    event.Skip();
    return;
  }
  Layout();
  // The bar spans the frame's client width; the bar itself may be placed only after this
  // event, so its own width can still be the old one.
  const wxSize size(GetClientSize().GetWidth(), bar->GetSize().GetHeight());
  Status().PlaceCycleControls(size);
  bar->Refresh(true);
  if (wxWindow* client = GetClientWindow()) client->Refresh(true);
}

void MainFrame::OnDPIChanged(wxDPIChangedEvent& event) {
  wxNotebook* tabs = Projects().GetTabBar();
  if (tabs && tabs->GetPageCount() > 0) SetNotebookPageText(tabs, 0, tabs->GetPageText(0));
  Status().SizeStatusFields();
  event.Skip();
}

void MainFrame::OnFullScreen(wxCommandEvent&) {
  const bool was_full_screen = IsFullScreen();
  ShowFullScreen(!was_full_screen, wxFULLSCREEN_NOBORDER);
  if (wxToolBar* toolBar = GetToolBar()) {
    toolBar->SetToolNormalBitmap(kFullScreenId,
                                 kordal::gui::BundleFromResources(was_full_screen ? "FULLSCREEN" : "EXIT_FULLSCREEN"));
    fullScreenImage_ = was_full_screen ? "FULLSCREEN" : "EXIT_FULLSCREEN";
  }
}

void MainFrame::OnKeyDown(wxKeyEvent& event) {
  wxLogMessage("MainFrame::OnKeyDown: MainFrame: %u", static_cast<unsigned>(event.GetKeyCode()));
}

void MainFrame::OnExit(wxCommandEvent&) { Close(false); }

void MainFrame::OnExitWithoutSaving(wxCommandEvent&) {
  exitWithoutSaving_ = true;
  Close(false);
}

void MainFrame::NoteCloseOutcome(kordal::app::CloseOutcome outcome) {
  exitWithoutSaving_ = kordal::app::ExitWithoutSavingAfter(exitWithoutSaving_, outcome);
}

void MainFrame::OnRelayout(wxCommandEvent&) {
  Layout();
  Refresh(true);
}

kordal::app::WindowPlacement MainFrame::GetPlacement() const {
  auto* self = const_cast<MainFrame*>(this);
  const bool maximised = IsWindowMaximised(self);
  const bool minimised = IsWindowMinimised(self);
  const bool restored = !maximised && !minimised;
  return {restored || normalRect_.IsEmpty() ? GetRect() : normalRect_, maximised, minimised};
}

void MainFrame::RememberNormalRect() {
  auto* self = const_cast<MainFrame*>(this);
  if (!IsWindowMaximised(self) && !IsWindowMinimised(self)) normalRect_ = GetRect();
}

void MainFrame::OnMove(wxMoveEvent& event) {
  RememberNormalRect();
  event.Skip();
}
