#include "app/projects_link.h"

#include "app/main_frame.h"
#include "app/mdi/child_frame.h"
#include "app/run/acquisition_start.h"

namespace kordal::app {

void ProjectsLink::ClearAllDiagrams() { frame_.ClearAllDiagrams(); }

void ProjectsLink::RefreshDiagrams(bool force) { frame_.RefreshDiagrams(force); }

void ProjectsLink::UpdateMaxCycles() { frame_.UpdateMaxCycles(); }

void ProjectsLink::ReplaceDataSources(uint32_t old_id, uint32_t new_id, DataSource* source, int32_t tab) {
  frame_.ReplaceDataSources(old_id, new_id, source, tab);
}

uint32_t ProjectsLink::CurrentCycle() const { return frame_.GetCurrentCycle(); }

void ProjectsLink::SetCurrentCycle(uint32_t cycle) { frame_.SetCurrentCycle(cycle); }

int32_t ProjectsLink::CurrentTab() const { return frame_.GetCurrentTab(); }

void ProjectsLink::StoreCurrentTab(int32_t tab) { frame_.StoreCurrentTab(tab); }

void ProjectsLink::SetTab(int32_t tab) { frame_.SetTab(tab); }

void ProjectsLink::UpdateTab() { frame_.UpdateTab(); }

void ProjectsLink::MoveTab(int32_t from, int32_t to) { frame_.MoveTab(from, to); }

void ProjectsLink::MoveTabWindows(int32_t from, int32_t to) { frame_.MoveTabWindows(from, to); }

void ProjectsLink::CopyTabWindows(int32_t from, int32_t to) { frame_.CopyTabWindows(from, to); }

void ProjectsLink::CloseTabWindows(wxWindow* except, int32_t tab) { frame_.CloseTabWindows(except, tab); }

size_t ProjectsLink::CountTabWindows(int32_t tab) const { return frame_.CountTabWindows(tab); }

size_t ProjectsLink::CountChildWindows() const { return frame_.GetChildFrames().size(); }

std::vector<kordal::project::ProjectFrame> ProjectsLink::CollectProjectFrames() {
  return frame_.CollectProjectFrames();
}

void ProjectsLink::CreateProjectFrame(const kordal::project::ProjectFrameRecord& record, int version, int32_t tab) {
  frame_.CreateProjectFrame(record, version, tab);
}

wxWindow* ProjectsLink::NewDiagramFrame(const PlotData* plots) { return frame_.NewDiagramFrame(plots); }

wxWindow* ProjectsLink::NewDataListFrame(PlotData* plots) { return frame_.NewDataListFrame(plots); }

uint32_t ProjectsLink::DiagramCounter() const { return frame_.GetWindowTitleCounter(); }

void ProjectsLink::SetDiagramCounter(uint32_t counter) { frame_.SetWindowTitleCounter(counter); }

bool ProjectsLink::LinkedXAxes() const { return frame_.IsZoomLocked(); }

void ProjectsLink::SetLinkedXAxes(bool linked) { frame_.SetZoomLocked(linked); }

bool ProjectsLink::SetResettingWindows(bool resetting) { return frame_.SetResettingWindows(resetting); }

void ProjectsLink::PauseRendering(bool pause) {
  RenderTimer* timer = frame_.GetRenderTimer();
  if (!timer) return;
  if (pause)
    ++timer->pauseCounter;
  else if (timer->pauseCounter > 0)
    --timer->pauseCounter;
}

void ProjectsLink::AppendChangeSourcesMenu(wxMenu* menu) { frame_.AppendChangeSourcesMenu(menu); }

DataSource* ProjectsLink::NewAcquisitionSource() { return NewAcquisitionDataSource(); }

int32_t ProjectsLink::RunState() const { return frame_.Runs().GetGuiRunState(); }

bool ProjectsLink::PauseXCPThread() { return frame_.Runs().PauseXCPThread(); }

void ProjectsLink::RefreshInterface() { frame_.Runs().RefreshInterface(); }

void ProjectsLink::RefreshRunButtons() { frame_.Runs().SetRunButtons(frame_.Runs().GetGuiRunState()); }

void ProjectsLink::SetApplicationProgress(int32_t percent) { frame_.Status().SetApplicationProgress(percent); }

kordal::gui::StatusSink* ProjectsLink::ProgressSink() { return &frame_; }

void ProjectsLink::UpdateToolbarState() { frame_.UpdateToolbarState(); }

bool ProjectsLink::SaveDAQHardwareLog(const wxString& path) { return frame_.SaveDAQHardwareLog(path); }

bool ProjectsLink::UploadFile(const wxString& path) { return frame_.UploadFile(path); }

WindowPlacement ProjectsLink::Placement() const { return frame_.GetPlacement(); }

}  // namespace kordal::app
