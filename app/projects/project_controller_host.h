#pragma once
// What the project controller asks of the window and its other units: the child windows and
// their tabs, cycles and counters, the run state, the status bar's progress, the tool states,
// the support files and the window's placement.
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/projects/settings_save.h"
#include "project/project_file.h"

class wxMenu;
class wxWindow;
struct DataSource;
struct PlotData;

namespace kordal::gui {
class StatusSink;
}

namespace kordal::project {
struct ProjectFrameRecord;
}

namespace kordal::app {

class ProjectControllerHost {
 public:
  virtual ~ProjectControllerHost() = default;

  // The child windows.
  virtual void ClearAllDiagrams() = 0;
  virtual void RefreshDiagrams(bool force) = 0;
  // The cycle slider's range from the sources and the acquisition.
  virtual void UpdateMaxCycles() = 0;
  // Whether the current page's cycle slider spans the source's cycles: its views show the
  // source, or it shows no view.
  virtual bool PageCounts(const DataSource* source) const = 0;
  // The plots of source `old_id` on tab `tab` (-1: every tab) use `source` (null: dropped).
  virtual void ReplaceDataSources(uint32_t old_id, uint32_t new_id, DataSource* source, int32_t tab) = 0;
  virtual uint32_t CurrentCycle() const = 0;
  virtual void SetCurrentCycle(uint32_t cycle) = 0;
  virtual int32_t CurrentTab() const = 0;
  // Stores the current tab without showing its windows (a project's header).
  virtual void StoreCurrentTab(int32_t tab) = 0;
  // Stores the tab and shows its windows.
  virtual void SetTab(int32_t tab) = 0;
  // Shows the current tab's windows and selects its page.
  virtual void UpdateTab() = 0;
  virtual void MoveTab(int32_t from, int32_t to) = 0;
  virtual void MoveTabWindows(int32_t from, int32_t to) = 0;
  virtual void CopyTabWindows(int32_t from, int32_t to) = 0;
  virtual void CloseTabWindows(wxWindow* except, int32_t tab) = 0;
  // The plot windows of `tab` (-1: every tab) that are not closing.
  virtual size_t CountTabWindows(int32_t tab) const = 0;
  // Every child window of the client area.
  virtual size_t CountChildWindows() const = 0;
  virtual std::vector<kordal::project::ProjectFrame> CollectProjectFrames() = 0;
  virtual void CreateProjectFrame(const kordal::project::ProjectFrameRecord& record, int version, int32_t tab) = 0;
  // A diagram or data-list window around a copy of `plots` on the current tab; null when none was made.
  virtual wxWindow* NewDiagramFrame(const PlotData* plots) = 0;
  virtual wxWindow* NewDataListFrame(PlotData* plots) = 0;
  // The counter that numbers the diagrams' titles.
  virtual uint32_t DiagramCounter() const = 0;
  virtual void SetDiagramCounter(uint32_t counter) = 0;
  virtual bool LinkedXAxes() const = 0;
  virtual void SetLinkedXAxes(bool linked) = 0;
  // Marks a bulk change of the windows (no redraw per window); returns the earlier mark.
  virtual bool SetResettingWindows(bool resetting) = 0;
  // Holds (true) or releases (false) the display tick, which must not draw half-made windows.
  virtual void PauseRendering(bool pause) = 0;
  // The separator and "Change Sources" submenu of the page menu.
  virtual void AppendChangeSourcesMenu(wxMenu* menu) = 0;

  // The run.
  // A new, empty source of the acquisition's kind (app/run/acquisition_start.h); null when none was made.
  virtual DataSource* NewAcquisitionSource() = 0;
  virtual int32_t RunState() const = 0;
  virtual bool PauseXCPThread() = 0;
  // Re-applies the run buttons of the current run state and the tool-bar state.
  virtual void RefreshInterface() = 0;
  // Re-applies the run buttons of the current run state.
  virtual void RefreshRunButtons() = 0;

  // The status bar's progress indicator, and the sink of the progress of a ProgressDialog.
  virtual void SetApplicationProgress(int32_t percent) = 0;
  virtual kordal::gui::StatusSink* ProgressSink() = 0;

  // The commands.
  virtual void UpdateToolbarState() = 0;
  virtual bool SaveDAQHardwareLog(const wxString& path) = 0;
  // Uploads a support file; true when it was uploaded.
  virtual bool UploadFile(const wxString& path) = 0;

  // The window's normal rectangle and state, as "GUI" stores them.
  virtual WindowPlacement Placement() const = 0;
};

}  // namespace kordal::app
