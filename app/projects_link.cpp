#include "app/projects_link.h"

#include "app/main_frame.h"
#include "app/mdi/child_frame.h"
#include "app/mdi/child_windows.h"
#include "app/run/acquisition_start.h"

namespace kordal::app {

void ProjectsLink::ClearAllDiagrams() { frame_.Windows().ClearAllDiagrams(); }

void ProjectsLink::RefreshDiagrams(bool force) { frame_.Windows().RefreshDiagrams(force); }

void ProjectsLink::UpdateMaxCycles() { frame_.Windows().UpdateMaxCycles(); }
bool ProjectsLink::PageCounts(const DataSource* source) const { return frame_.Windows().PageCounts(source); }

void ProjectsLink::ReplaceDataSources(uint32_t old_id, uint32_t new_id, DataSource* source, int32_t tab) {
  frame_.Windows().ReplaceDataSources(old_id, new_id, source, tab);
}

uint32_t ProjectsLink::CurrentCycle() const { return frame_.Windows().GetCurrentCycle(); }

void ProjectsLink::SetCurrentCycle(uint32_t cycle) { frame_.Windows().SetCurrentCycle(cycle); }

int32_t ProjectsLink::CurrentTab() const { return frame_.Windows().GetCurrentTab(); }

void ProjectsLink::StoreCurrentTab(int32_t tab) { frame_.Windows().StoreCurrentTab(tab); }

void ProjectsLink::SetTab(int32_t tab) { frame_.Windows().SetTab(tab); }

void ProjectsLink::UpdateTab() { frame_.Windows().UpdateTab(); }

void ProjectsLink::MoveTab(int32_t from, int32_t to) { frame_.Windows().MoveTab(from, to); }

void ProjectsLink::MoveTabWindows(int32_t from, int32_t to) { frame_.Windows().MoveTabWindows(from, to); }

void ProjectsLink::CopyTabWindows(int32_t from, int32_t to) { frame_.Windows().CopyTabWindows(from, to); }

void ProjectsLink::CloseTabWindows(wxWindow* except, int32_t tab) { frame_.Windows().CloseTabWindows(except, tab); }

size_t ProjectsLink::CountTabWindows(int32_t tab) const { return frame_.Windows().TabWindows(tab).size(); }

size_t ProjectsLink::CountChildWindows() const { return frame_.GetChildFrames().size(); }

std::vector<kordal::project::ProjectFrame> ProjectsLink::CollectProjectFrames() {
  return frame_.Windows().CollectProjectFrames();
}

void ProjectsLink::CreateProjectFrame(const kordal::project::ProjectFrameRecord& record, int version, int32_t tab) {
  frame_.Windows().CreateProjectFrame(record, version, tab);
}

wxWindow* ProjectsLink::NewDiagramFrame(const PlotData* plots) { return frame_.Windows().NewDiagramFrame(plots); }

wxWindow* ProjectsLink::NewDataListFrame(PlotData* plots) { return frame_.Windows().NewDataListFrame(plots); }

uint32_t ProjectsLink::DiagramCounter() const { return frame_.Windows().GetWindowTitleCounter(); }

void ProjectsLink::SetDiagramCounter(uint32_t counter) { frame_.Windows().SetWindowTitleCounter(counter); }

bool ProjectsLink::LinkedXAxes() const { return frame_.Windows().IsZoomLocked(); }

void ProjectsLink::SetLinkedXAxes(bool linked) { frame_.Windows().SetZoomLocked(linked); }

bool ProjectsLink::SetResettingWindows(bool resetting) { return frame_.Windows().SetResettingWindows(resetting); }

void ProjectsLink::PauseRendering(bool pause) { frame_.Windows().PauseRendering(pause); }

void ProjectsLink::AppendChangeSourcesMenu(wxMenu* menu) { frame_.Windows().AppendChangeSourcesMenu(menu); }

DataSource* ProjectsLink::NewAcquisitionSource() { return NewAcquisitionDataSource(); }

int32_t ProjectsLink::RunState() const { return frame_.Runs().GetGuiRunState(); }

bool ProjectsLink::PauseXCPThread() { return frame_.Runs().PauseXCPThread(); }

void ProjectsLink::RefreshInterface() { frame_.Runs().RefreshInterface(); }

void ProjectsLink::RefreshRunButtons() { frame_.Runs().SetRunButtons(frame_.Runs().GetGuiRunState()); }

void ProjectsLink::SetApplicationProgress(int32_t percent) { frame_.Status().SetApplicationProgress(percent); }

kordal::gui::StatusSink* ProjectsLink::ProgressSink() { return &frame_; }

void ProjectsLink::UpdateToolbarState() { frame_.Commands().UpdateToolbarState(); }

bool ProjectsLink::SaveDAQHardwareLog(const wxString& path) { return frame_.Commands().SaveDAQHardwareLog(path); }

bool ProjectsLink::UploadFile(const wxString& path) { return frame_.Commands().UploadFile(path); }

WindowPlacement ProjectsLink::Placement() const { return frame_.GetPlacement(); }

}  // namespace kordal::app
