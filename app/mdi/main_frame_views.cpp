// The main window's helpers over all its views at once: suspending and resuming their display
// for the display guard, re-pointing them from one data source to another, preparing the
// shown ones for a run, and the cycle slider's range.
#include <wx/log.h>

#include "app/mdi/child_frame.h"
#include "app/mdi/cycle_range.h"
#include "app/mdi/dyno_panel.h"
#include "app/main_frame.h"
#include "app/projects/window_layout.h"
#include "diagram/data_source.h"
#include "plot/data_list.h"
#include "plot/plot_window.h"
#include "util/log.h"

namespace {

bool HasPrefix(const wxString& name, const char* prefix) { return name.StartsWith(prefix); }

}  // namespace

void MainFrame::SetViewsSuspended(bool suspend) {
  // The windows of other pages are held too: a page switch must not show them drawing data
  // that is being changed.
  for (kordal::app::MdiChildFrame* child : GetChildFrames()) {
    auto* frame = dynamic_cast<ChildFrame*>(child);
    if (!frame) continue;
    const wxString name = frame->GetName();
    if (HasPrefix(name, "frame_")) {
      if (kordal::plot::wxCAPlot* plot = frame->GetPlot())
        plot->SuspendUpdates(!suspend);
      else if (wxDataList* list = frame->GetDataList())
        list->SetDisplayState(!suspend);
    } else if (HasPrefix(name, "dyno_")) {
      if (wxDynoInterface* dyno = frame->GetDyno()) dyno->SetDisplayState(!suspend);
    }
  }
  if (!suspend) RefreshDiagrams(false);
}

void MainFrame::ReplaceDataSources(uint32_t old_id, uint32_t new_id, DataSource* source, int32_t tab) {
  for (ChildFrame* frame : TabWindows(tab)) {
    frame->ReplaceDataSource(old_id, new_id, source);
    kordal::log::Entry(wxString::Format("MainFrame::ReplaceDataSources: %s: Changing unique ID from %08X to %08X",
                                        frame->GetName(), old_id, new_id)
                           .utf8_string());
  }
}

void MainFrame::PrepareViewsForRun() {
  // Only what the user sees asks for results: the hidden pages' diagrams cost the run nothing.
  for (kordal::app::MdiChildFrame* child : GetChildFrames()) {
    auto* frame = dynamic_cast<ChildFrame*>(child);
    if (!frame || !frame->IsShownOnScreen()) continue;
    const wxString name = frame->GetName();
    if (HasPrefix(name, "frame_")) {
      if (kordal::plot::wxCAPlot* plot = frame->GetPlot())
        plot->MarkAnalysesForPlots();
      else if (wxDataList* list = frame->GetDataList())
        list->UpdateItems();
    } else if (HasPrefix(name, "dyno_")) {
      if (wxDynoInterface* dyno = frame->GetDyno()) dyno->OnCursor();
    }
  }
  if (tdcDetermination_) tdcDetermination_->PrepareForRun();
}

void MainFrame::UpdateMaxCycles() {
  cycleCount = kordal::app::SliderCycleCount(daq, dataSources);
  Status().SetCycleRange(static_cast<int>(cycleCount - 1));
  SetCurrentCycle(currentCycle);
}
