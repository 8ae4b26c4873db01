#pragma once
// The project controller's link to the window and its other units.
#include "app/projects/project_controller_host.h"

class MainFrame;

namespace kordal::app {

class ProjectsLink : public ProjectControllerHost {
 public:
  explicit ProjectsLink(MainFrame& frame) : frame_(frame) {}
  void ClearAllDiagrams() override;
  void RefreshDiagrams(bool force) override;
  void UpdateMaxCycles() override;
  bool PageCounts(const DataSource* source) const override;
  void ReplaceDataSources(uint32_t old_id, uint32_t new_id, DataSource* source, int32_t tab) override;
  uint32_t CurrentCycle() const override;
  void SetCurrentCycle(uint32_t cycle) override;
  int32_t CurrentTab() const override;
  void StoreCurrentTab(int32_t tab) override;
  void SetTab(int32_t tab) override;
  void UpdateTab() override;
  void MoveTab(int32_t from, int32_t to) override;
  void MoveTabWindows(int32_t from, int32_t to) override;
  void CopyTabWindows(int32_t from, int32_t to) override;
  void CloseTabWindows(wxWindow* except, int32_t tab) override;
  size_t CountTabWindows(int32_t tab) const override;
  size_t CountChildWindows() const override;
  std::vector<kordal::project::ProjectFrame> CollectProjectFrames() override;
  void CreateProjectFrame(const kordal::project::ProjectFrameRecord& record, int version, int32_t tab) override;
  wxWindow* NewDiagramFrame(const PlotData* plots) override;
  wxWindow* NewDataListFrame(PlotData* plots) override;
  uint32_t DiagramCounter() const override;
  void SetDiagramCounter(uint32_t counter) override;
  bool LinkedXAxes() const override;
  void SetLinkedXAxes(bool linked) override;
  bool SetResettingWindows(bool resetting) override;
  void PauseRendering(bool pause) override;
  void AppendChangeSourcesMenu(wxMenu* menu) override;
  DataSource* NewAcquisitionSource() override;
  int32_t RunState() const override;
  bool PauseXCPThread() override;
  void RefreshInterface() override;
  void RefreshRunButtons() override;
  void SetApplicationProgress(int32_t percent) override;
  kordal::gui::StatusSink* ProgressSink() override;
  void UpdateToolbarState() override;
  bool SaveDAQHardwareLog(const wxString& path) override;
  bool UploadFile(const wxString& path) override;
  WindowPlacement Placement() const override;

 private:
  MainFrame& frame_;
};

}  // namespace kordal::app
