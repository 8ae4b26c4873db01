// Interim tab and window services of the main window, until the display and tab code lands
// (it replaces this file): the least the layout and project commands call.
#include <wx/log.h>

#include "app/child_frame.h"
#include "app/main_frame.h"
#include "plot/plot_window.h"

void MainFrame::SetTab(int32_t tab) {
  currentTab = tab;
  UpdateTab();
}

void MainFrame::UpdateTab() {
  if (tabPageCounter > 0 && currentTab >= tabPageCounter)
    wxLogMessage("Invalid tab requested! (%u/%u)", static_cast<unsigned>(currentTab),
                 static_cast<unsigned>(tabPageCounter));
  for (ChildFrame* frame : TabWindows(-1)) frame->Show(frame->GetTabNumber() == currentTab);
}

void MainFrame::MoveTab(int32_t from, int32_t to) {
  if (from == to) return;
  const int32_t step = from < to ? 1 : -1;
  for (int32_t tab = from; tab != to; tab += step)
    for (ChildFrame* frame : TabWindows(-1)) {
      if (frame->GetTabNumber() == tab)
        frame->SetTabNumber(tab + step);
      else if (frame->GetTabNumber() == tab + step)
        frame->SetTabNumber(tab);
    }
}

void MainFrame::ResetProjectWindows() {
  const bool was = resettingWindows;
  resettingWindows = true;
  SetProjectPath(wxString());
  for (ChildFrame* frame : TabWindows(-1)) frame->Close(true);
  if (tabBar) {
    tabBar->DeleteAllPages();
    tabBar->Hide();
  }
  tabPageCounter = 0;
  currentTab = 0;
  Layout();
  resettingWindows = was;
}

void MainFrame::ClearAllDiagrams() {}

ChildFrame* MainFrame::NewDiagramFrame(PlotData* plots) {
  if (!plots) return nullptr;
  ++diagramCounter;
  auto* child = new ChildFrame(this, wxString::Format(_("Diagram %u"), diagramCounter));
  child->Hide();
  child->SetSize(800, 500);
  child->SetName(wxString::Format("frame_%u", ++frameCounter));
  auto* plot = new kordal::plot::wxCAPlot(child, child, wxPoint(0, 0), child->GetClientSize(), daq, plots);
  child->SetView(plot, 1);
  child->SetTabNumber(currentTab);
  child->Show();
  return child;
}
