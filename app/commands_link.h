#pragma once
// The commands' link: implements the commands' host by forwarding to the main window and
// its other units, so that the commands include no header of the window.
#include "app/commands/main_commands_host.h"

class MainFrame;

namespace kordal::app {

class CommandsLink : public MainCommandsHost {
 public:
  explicit CommandsLink(MainFrame& frame) : frame_(frame) {}

  void SetSmallBorders(bool small) override;
  void SetInterfaceHidden(bool hidden) override;

  DataSource* DataSources() const override;
  uint32_t CountDataSources() const override;
  void SaveSettings() override;
  void OpenProject() override;
  wxString GetProjectPath() const override;
  bool SaveProjectAs() override;
  bool SaveCurrentProject() override;
  void ExportDataSource(DataSource* source, int command_id) override;
  void NewDiagram() override;
  bool SetModified() override;
  bool SaveDataSource(DataSource* source, const wxString& path, int32_t format) override;
  DataSource* LoadDataFile(const wxString& file_name, const wxString& display_name, int format, bool into_acquisition,
                           bool add_to_list, bool quiet, bool configure_only) override;
  wxFileHistory* GetProjectHistory() const override;
  wxString DataFileFolder(const char* key, const char* fallback) const override;
  void RememberDataFileFolder(const char* key, const wxString& folder) override;
  std::optional<FileChoice> ChooseFile(const FileDialogRequest& request) override;

  kordal::gui::StatusSink* ProgressSink() override;
  DataSource* NewDAQFileDataSource() override;
  void Load_Virtual_Engine() override;
  void ApplyMinimumDisplayUpdate(kordal::acquisition::DisplayThread* display) override;

  int32_t CurrentTab() const override;
  void SetTab(int32_t tab) override;
  wxNotebook* TabBar() const override;
  uint32_t TabCount() const override;
  void RefreshDiagrams(bool force) override;
  void ClearAllDiagrams() override;
  void UpdateMaxCycles() override;
  void CloseTabWindows(wxWindow* except, int32_t tab) override;
  uint32_t CountPlotWindows(int32_t tab, bool count_collapsed) const override;
  bool IsPlotWindow(wxWindow* window, int32_t tab) const override;
  std::vector<ChildFrame*> TabWindows(int32_t tab) const override;
  bool RoomForWindows(size_t more) override;
  uint32_t NextWindowNumber() override;
  bool IsZoomLocked() const override;
  bool IsMarqueeZoomTool() const override;
  void HoldRenderTick(bool hold) override;
  void SetCorrectTDCDialog(CorrectTDCDialog* dialog) override;
  void SetTDCDeterminationDialog(LiveModalDialog* dialog) override;

 private:
  MainFrame& frame_;
};

}  // namespace kordal::app
