#include "app/commands_link.h"

#include "app/main_frame.h"

namespace kordal::app {

void CommandsLink::SetSmallBorders(bool small) { frame_.Windows().SetSmallBorders(small); }
void CommandsLink::SetInterfaceHidden(bool hidden) { frame_.SetInterfaceHidden(hidden); }

DataSource* CommandsLink::DataSources() const { return frame_.Projects().GetDataSources(); }
uint32_t CommandsLink::CountDataSources() const { return frame_.Projects().CountDataSources(); }
void CommandsLink::SaveSettings() { frame_.Projects().SaveSettings(); }
void CommandsLink::OpenProject() { frame_.Projects().OpenProject(); }
wxString CommandsLink::GetProjectPath() const { return frame_.Projects().GetProjectPath(); }
bool CommandsLink::SaveProjectAs() { return frame_.Projects().SaveProjectAs(); }
bool CommandsLink::SaveCurrentProject() { return frame_.Projects().SaveCurrentProject(); }
void CommandsLink::ExportDataSource(DataSource* source, int command_id) { frame_.Projects().ExportDataSource(source, command_id); }
void CommandsLink::NewDiagram() { frame_.Projects().NewDiagram(); }
bool CommandsLink::SetModified() { return frame_.Projects().SetModified(); }
bool CommandsLink::SaveDataSource(DataSource* source, const wxString& path, int32_t format) {
  return frame_.Projects().SaveDataSource(source, path, format);
}
DataSource* CommandsLink::LoadDataFile(const wxString& file_name, const wxString& display_name, int format,
                                       bool into_acquisition, bool add_to_list, bool quiet, bool configure_only) {
  return frame_.Projects().LoadDataFile(file_name, display_name, format, into_acquisition, add_to_list, quiet, configure_only);
}
wxFileHistory* CommandsLink::GetProjectHistory() const { return frame_.Projects().GetProjectHistory(); }
wxString CommandsLink::DataFileFolder(const char* key, const char* fallback) const {
  return frame_.Projects().DataFileFolder(key, fallback);
}
void CommandsLink::RememberDataFileFolder(const char* key, const wxString& folder) {
  ProjectController::RememberDataFileFolder(key, folder);
}
std::optional<FileChoice> CommandsLink::ChooseFile(const FileDialogRequest& request) {
  return frame_.Projects().Ui().ChooseFile(&frame_, request, nullptr);
}

kordal::gui::StatusSink* CommandsLink::ProgressSink() { return &frame_; }
DataSource* CommandsLink::NewDAQFileDataSource() { return frame_.Projects().NewDAQFileDataSource(); }
void CommandsLink::Load_Virtual_Engine() { frame_.Load_Virtual_Engine(); }
void CommandsLink::ApplyMinimumDisplayUpdate(kordal::acquisition::DisplayThread* display) {
  frame_.ApplyMinimumDisplayUpdate(display);
}

int32_t CommandsLink::CurrentTab() const { return frame_.Windows().GetCurrentTab(); }
void CommandsLink::SetTab(int32_t tab) { frame_.Windows().SetTab(tab); }
wxNotebook* CommandsLink::TabBar() const { return frame_.Projects().GetTabBar(); }
uint32_t CommandsLink::TabCount() const { return frame_.Projects().GetTabCount(); }
void CommandsLink::RefreshDiagrams(bool force) { frame_.Windows().RefreshDiagrams(force); }
void CommandsLink::ClearAllDiagrams() { frame_.Windows().ClearAllDiagrams(); }
void CommandsLink::UpdateMaxCycles() { frame_.Windows().UpdateMaxCycles(); }
void CommandsLink::CloseTabWindows(wxWindow* except, int32_t tab) { frame_.Windows().CloseTabWindows(except, tab); }
uint32_t CommandsLink::CountPlotWindows(int32_t tab, bool count_collapsed) const {
  return frame_.Windows().CountPlotWindows(tab, count_collapsed);
}
bool CommandsLink::IsPlotWindow(wxWindow* window, int32_t tab) const { return frame_.Windows().IsPlotWindow(window, tab); }
std::vector<ChildFrame*> CommandsLink::TabWindows(int32_t tab) const { return frame_.Windows().TabWindows(tab); }
bool CommandsLink::RoomForWindows(size_t more) { return frame_.Projects().RoomForWindows(more); }
uint32_t CommandsLink::NextWindowNumber() { return frame_.Windows().NextWindowNumber(); }
bool CommandsLink::IsZoomLocked() const { return frame_.Windows().IsZoomLocked(); }
bool CommandsLink::IsMarqueeZoomTool() const { return frame_.Windows().IsMarqueeZoomTool(); }
void CommandsLink::HoldRenderTick(bool hold) {
  frame_.Windows().PauseRendering(hold);
}
void CommandsLink::SetCorrectTDCDialog(CorrectTDCDialog* dialog) { frame_.Windows().SetCorrectTDCDialog(dialog); }
void CommandsLink::SetTDCDeterminationDialog(LiveModalDialog* dialog) { frame_.Windows().SetTDCDeterminationDialog(dialog); }

}  // namespace kordal::app
