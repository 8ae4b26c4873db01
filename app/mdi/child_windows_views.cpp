// The child windows' helpers over all their views at once: suspending and resuming their display
// for the display guard, re-pointing them from one data source to another, preparing the
// shown ones for a run, and the cycle slider's range.
#include <wx/log.h>

#include <algorithm>

#include "app/mdi/child_frame.h"
#include "app/mdi/modern_mdi_parent_frame.h"
#include "app/mdi/cycle_range.h"
#include "app/mdi/dyno_panel.h"
#include "app/mdi/child_windows.h"
#include "app/mdi/window_arrangement.h"
#include "diagram/data_source.h"
#include "daq/daq_structure.h"
#include "plot/data_list.h"
#include "plot/plot_window.h"
#include "util/log.h"

namespace {

bool HasPrefix(const wxString& name, const char* prefix) { return name.StartsWith(prefix); }

}  // namespace

namespace kordal::app {

void ChildWindows::SetViewsSuspended(bool suspend) {
  // The windows of other pages are held too: a page switch must not show them drawing data
  // that is being changed.
  for (kordal::app::MdiChildFrame* child : window_.GetChildFrames()) {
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

void ChildWindows::ReplaceDataSources(uint32_t old_id, uint32_t new_id, DataSource* source, int32_t tab) {
  for (ChildFrame* frame : TabWindows(tab)) {
    frame->ReplaceDataSource(old_id, new_id, source);
    kordal::log::Entry(wxString::Format("MainFrame::ReplaceDataSources: %s: Changing unique ID from %08X to %08X",
                                        frame->GetName(), old_id, new_id)
                           .utf8_string());
  }
}

void ChildWindows::PrepareViewsForRun() {
  // Only what the user sees asks for results: the hidden pages' diagrams cost the run nothing.
  for (kordal::app::MdiChildFrame* child : window_.GetChildFrames()) {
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

std::vector<const DataSource*> ChildWindows::PageSources() const {
  std::vector<const DataSource*> sources;
  auto add = [&sources](const PlotData* plots) {
    for (const PlotData* p = plots; p; p = p->next)
      if (p->data_source && std::find(sources.begin(), sources.end(), p->data_source) == sources.end())
        sources.push_back(p->data_source);
  };
  for (ChildFrame* frame : TabWindows(currentTab)) {
    if (kordal::plot::wxCAPlot* plot = frame->GetPlot())
      add(plot->State().GetPlotList());
    else if (wxDataList* list = frame->GetDataList())
      add(list->GetItems());
  }
  return sources;
}

bool ChildWindows::PageCounts(const DataSource* source) const {
  return kordal::app::CountsOnPage(source, PageSources());
}

void ChildWindows::UpdateMaxCycles() {
  cycleCount = kordal::app::SliderCycleCount(daq, host_.DataSources(), PageSources());
  host_.SetCycleRange(static_cast<int>(cycleCount - 1));
  SetCurrentCycle(currentCycle);
}

void ChildWindows::PageViewsChanged() {
  if (daq && daq->daq_status.load() != DAQ_OFFLINE) return;
  UpdateMaxCycles();
}

void ChildWindows::SetCycleCount(uint32_t count) {
  cycleCount = count;
  host_.SetCycleRange(count > 0 ? static_cast<int>(count - 1) : 0);
}

void ChildWindows::PauseRendering(bool pause) {
  if (!renderTimer) return;
  if (pause)
    ++renderTimer->pauseCounter;
  else if (renderTimer->pauseCounter > 0)
    --renderTimer->pauseCounter;
}

bool ChildWindows::SetResettingWindows(bool resetting) {
  const bool was = resettingWindows;
  resettingWindows = resetting;
  return was;
}

}  // namespace kordal::app
