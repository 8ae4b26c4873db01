#pragma once
// What the main window's commands ask of the window and of the units beside them that own
// the project, its data sources and the child windows: the commands run on those, and
// reach them only through here.
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/commands/options_dialog.h"
#include "app/projects/project_commands.h"

class ChildFrame;
class wxFileHistory;
class wxNotebook;
struct DataSource;

namespace kordal::acquisition {
class DisplayThread;
}
namespace kordal::gui {
class StatusSink;
}

namespace kordal::app {

class CorrectTDCDialog;
class LiveModalDialog;

class MainCommandsHost : public PropertiesTarget {
 public:
  ~MainCommandsHost() override = default;

  // The project and its data sources.
  // The list of open data sources (the acquisition's own among them); null when empty.
  virtual DataSource* DataSources() const = 0;
  // The sources other than the acquisition's own.
  virtual uint32_t CountDataSources() const = 0;
  virtual void SaveSettings() = 0;
  virtual void OpenProject() = 0;
  virtual wxString GetProjectPath() const = 0;
  virtual bool SaveProjectAs() = 0;
  virtual bool SaveCurrentProject() = 0;
  virtual void ExportDataSource(DataSource* source, int command_id) = 0;
  // Channel selection, then a diagram or data list on the current tab.
  virtual void NewDiagram() = 0;
  // Returns the earlier modified flag.
  virtual bool SetModified() = 0;
  virtual bool SaveDataSource(DataSource* source, const wxString& path, int32_t format) = 0;
  virtual DataSource* LoadDataFile(const wxString& file_name, const wxString& display_name, int format,
                                   bool into_acquisition, bool add_to_list, bool quiet, bool configure_only) = 0;
  virtual wxFileHistory* GetProjectHistory() const = 0;
  // The folder a file dialog opens in (the registry value `key`, else the documents folder
  // followed by `fallback`), and the folder chosen, written back.
  virtual wxString DataFileFolder(const char* key, const char* fallback) const = 0;
  virtual void RememberDataFileFolder(const char* key, const wxString& folder) = 0;
  // The project's file dialog; none when cancelled.
  virtual std::optional<FileChoice> ChooseFile(const FileDialogRequest& request) = 0;

  // Where the commands' progress reports show (the status bar's).
  virtual kordal::gui::StatusSink* ProgressSink() = 0;

  // The acquisition's sources and the virtual engine.
  virtual DataSource* NewDAQFileDataSource() = 0;
  virtual void Load_Virtual_Engine() = 0;
  // Hands the options' "Minimum Display Update" to the display thread.
  virtual void ApplyMinimumDisplayUpdate(kordal::acquisition::DisplayThread* display) = 0;

  // The child windows and their tabs.
  virtual int32_t CurrentTab() const = 0;
  virtual void SetTab(int32_t tab) = 0;
  // The tab bar (null without one) and the count of its pages.
  virtual wxNotebook* TabBar() const = 0;
  virtual uint32_t TabCount() const = 0;
  virtual void RefreshDiagrams(bool force) = 0;
  virtual void ClearAllDiagrams() = 0;
  virtual void UpdateMaxCycles() = 0;
  virtual void CloseTabWindows(wxWindow* except, int32_t tab) = 0;
  virtual uint32_t CountPlotWindows(int32_t tab, bool count_collapsed) const = 0;
  virtual bool IsPlotWindow(wxWindow* window, int32_t tab) const = 0;
  // The plot windows of `tab` (-1: all) that are not closing.
  virtual std::vector<ChildFrame*> TabWindows(int32_t tab) const = 0;
  // Whether `more` windows fit in a project file beside those open; false after a box.
  virtual bool RoomForWindows(size_t more) = 0;
  // The number the next new child window is named with.
  virtual uint32_t NextWindowNumber() = 0;
  virtual bool IsZoomLocked() const = 0;
  virtual bool IsMarqueeZoomTool() const = 0;
  // The render tick is held (true) or let go (false) while the live file is rebuilt.
  virtual void HoldRenderTick(bool hold) = 0;
  // The live dialogs the render tick redraws while they are shown (null: none).
  virtual void SetCorrectTDCDialog(CorrectTDCDialog* dialog) = 0;
  virtual void SetTDCDeterminationDialog(LiveModalDialog* dialog) = 0;
};

}  // namespace kordal::app
