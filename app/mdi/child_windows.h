#pragma once
// ChildWindows: the main window's child windows as a whole: the diagram, data-list and dyno
// windows of its client area, the render timer and the tick that redraws them, the cycle
// they show, the tab pages they sit on, their tiling, the client area's menu and watermark,
// the windows a project stores and creates, and the services the windows ask of the main
// window (its ChildFrameHost and PlotHost).
//
// The window makes it in its constructor and hands it the window, its DAQStructure pointer
// (read through, since the close releases it) and a host. GUI thread only; the current
// cycle is also read by the diagrams' renderer threads.
#include <wx/event.h>
#include <wx/menu.h>
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/mdi/child_frame_host.h"
#include "app/mdi/child_windows_host.h"
#include "app/mdi/display_refresh.h"
#include "app/mdi/live_dialogs.h"
#include "app/mdi/render_timer.h"
#include "plot/plot_host.h"
#include "project/project_file.h"
#include "project/project_reader.h"

class ChildFrame;
class MainFrame;
class DiagramStyle;
class wxWin11ModernMDIParentFrame;
struct DAQStructure;
struct DataSource;
struct PlotData;

namespace kordal::plot {
class PlotState;
}

namespace kordal::app {

class ChildWindows {
 public:
  ChildWindows(wxWin11ModernMDIParentFrame& window, DAQStructure* const& daq, ChildWindowsHost& host);
  ~ChildWindows();

  // Display refresh and tabs (child_windows.cpp).
  // Creates the render timer (100 ms, repeating), replacing one that exists.
  void StartTimer();
  // One render tick: the status bar, then the newest display cycle when it moved and the
  // toolkit has been idle since the tick's last redraw (kordal::app::DecideTick).
  void OnRenderTimer();
  // Bound to the window's idle events: the toolkit has served its idle work, so the next tick
  // may redraw again.
  void OnDisplayIdle(wxIdleEvent& event);
  // Shows `cycle` (the last cycle for one past `cycleCount`, 0 without cycles) in the slider
  // and the entry (1-based) and redraws the current tab's windows at once.
  void SetCurrentCycle(uint32_t cycle);
  uint32_t GetCurrentCycle() const { return currentCycle; }
  // The cycle slider and the cycle box: the cycle chosen (the display cycle while acquiring).
  void OnCycleSlider(wxCommandEvent& event);
  void OnCycleEntered(wxCommandEvent& event);
  // Reads the cycle entry's text: the views go to the cycle typed, or a box refuses the text and
  // the entry shows the cycle shown again, focused after Return (`by_return`).
  void ReadTypedCycle(bool by_return);
  // Redraws the current tab's windows that are due (all but dyno windows with `force`), and
  // the plots of a shown Correct TDC dialog when they are older than the display interval.
  void RefreshDiagrams(bool force);
  // Re-applies the diagram style to every window and redraws it.
  void RedrawAllDiagrams();
  // Copies the axis ranges of `source` to the diagrams of the same abscissa on the current
  // tab (every tab with `all_tabs`). Nothing for a null source or one without a y axis.
  void SyncDiagramAxes(const kordal::plot::PlotState* source, bool copy_x, bool copy_y, bool all_tabs);
  // Stores the tab and shows its windows.
  void SetTab(int32_t tab);
  // Shows the windows of `currentTab`, hides the others and selects the tab in the tab bar;
  // logs "Invalid tab requested! (%u/%u)" for a tab past the pages (the windows still follow).
  void UpdateTab();
  // A diagram window around a copy of `plots` on the current tab; null (and nothing made)
  // for null plots.
  wxWindow* NewDiagramFrame(const PlotData* plots);
  // Rebuilds every diagram, data list and dyno panel from the data as they are now; offline,
  // the slider's range then follows the cycles they hold (PageViewsChanged).
  void ClearAllDiagrams();
  // Asks the "frame_" and "dyno_" windows of `tab` (-1: every tab) but `except` to close;
  // marks the project modified when it asked any.
  void CloseTabWindows(wxWindow* except, int32_t tab);
  void MoveTabWindows(int32_t from, int32_t to);
  void SwapTabWindows(int32_t a, int32_t b);
  void MoveTab(int32_t from, int32_t to);
  int32_t GetCurrentTab() const { return currentTab; }
  // Stores the current tab without showing its windows (a project's header).
  void StoreCurrentTab(int32_t tab) { currentTab = tab; }
  uint32_t GetRefreshedWindowCount() const { return refreshedWindowCount; }
  RenderTimer* GetRenderTimer() const { return renderTimer.get(); }
  // Holds (true) or releases (false) the render timer's ticks; the holds nest.
  void PauseRendering(bool pause);
  // While set, ClearAllDiagrams does nothing: a reset closes the windows instead. Returns the
  // earlier flag.
  bool SetResettingWindows(bool resetting);
  // The cycles the views span; a new count sets the slider's range.
  uint32_t GetCycleCount() const { return cycleCount; }
  void SetCycleCount(uint32_t count);
  // Sets the cycle slider's range from the data sources of the current page (every open one
  // when its views show none) and the acquisition's cycles (app/mdi/cycle_range.h), then shows
  // the current cycle again, clamped to it. Called wherever the data or the page's views change.
  void UpdateMaxCycles();
  // The data sources the current page's diagrams and data lists show, each once.
  std::vector<const DataSource*> PageSources() const;
  // Whether the slider spans the source's cycles on the current page (CountsOnPage).
  bool PageCounts(const DataSource* source) const;
  // The current page or its views changed: offline, the slider's range follows what the page
  // shows now; a run keeps the range its start set.
  void PageViewsChanged();

  // The views all at once (child_windows_views.cpp).
  // Suspends (true) or resumes (false) the display of every diagram, data list and dyno
  // panel on every page; a resume redraws the current page. The display guard calls it.
  void SetViewsSuspended(bool suspend);
  // The diagrams and data lists of tab `tab` (-1: every page) that use the source `old_id`
  // use `source` instead, or drop those plots and items for a null source; one log line per
  // "frame_" and "dyno_" window.
  void ReplaceDataSources(uint32_t old_id, uint32_t new_id, DataSource* source, int32_t tab);
  // The shown views prepare for a run (diagrams ask for the results they plot), then an open
  // TDC Determination dialog; the windows of other pages are left alone. A run's start calls
  // it before its threads start.
  void PrepareViewsForRun();

  // Arrangement, the client area and the project's windows (child_windows_arrange.cpp).
  // Binds the client area's handlers; the window's event binding calls it.
  void BindClientHandlers();
  // True for a shown plot window ("frame_" or "dyno_") of `tab` (-1: any tab).
  bool IsPlotWindow(wxWindow* window, int32_t tab) const;
  // The plot windows of `tab` (-1: any), collapsed ones only when asked.
  uint32_t CountPlotWindows(int32_t tab, bool count_collapsed) const;
  // The plot windows of `tab` (-1: all) that are not closing.
  std::vector<ChildFrame*> TabWindows(int32_t tab) const;
  // Tiles the plot windows of the current tab (4 horizontally, 8 vertically) and marks the
  // project modified; nothing when the tab has none.
  void TileWindows(int orientation);
  void OnTileHorizontally(wxCommandEvent& event);
  void OnTileVertically(wxCommandEvent& event);
  void OnClientRightDown(wxMouseEvent& event);
  void OnClientPaint(wxPaintEvent& event);
  void OnClientEraseBackground(wxEraseEvent& event);
  // Appends a separator and the "Change Sources" submenu (disabled with fewer than two
  // data sources).
  void AppendChangeSourcesMenu(wxMenu* menu);
  // Commands 926-1125: the windows of the current tab that use the first source of the
  // pair use the second instead; the project is marked modified.
  void OnChangeSources(wxCommandEvent& event);
  // The diagram menu of the client area, as it would pop up now; the caller owns it.
  wxMenu* BuildDiagramMenu();
  // Copies of the windows of tab `from` (-1: every tab), titled "<title> - Copy", on tab `to`.
  void CopyTabWindows(int32_t from, int32_t to);
  // A data-list window of the plots (copied) on the current tab, "Datalist %u"; null for
  // no plots.
  ChildFrame* NewDataListFrame(PlotData* plots);
  // The child windows a project file stores: those with a view it has a record for.
  std::vector<kordal::project::ProjectFrame> CollectProjectFrames();
  // A project's window record as a hidden child window on `tab`, its view made from the record.
  void CreateProjectFrame(const kordal::project::ProjectFrameRecord& record, int version, int32_t tab);
  // The counters that name new windows ("frame_%u", "dyno_%u") and title them ("Diagram %u").
  uint32_t GetWindowNameCounter() const { return frameCounter; }
  uint32_t NextWindowNumber() { return ++frameCounter; }
  uint32_t GetWindowTitleCounter() const { return diagramCounter; }
  void SetWindowTitleCounter(uint32_t count) { diagramCounter = count; }

  // What the child windows and their views ask of the main window (child_windows_frame_host.cpp).
  ChildFrameHost* GetChildFrameHost();
  // The services of the main window to its diagrams and data lists; lives as long as the window.
  kordal::plot::PlotHost* GetPlotHost();
  bool HasSmallBorders() const { return smallBorders; }
  // The child windows read it when they next draw their borders.
  void SetSmallBorders(bool small) { smallBorders = small; }
  // true: the marquee-zoom tool, false: the hand tool, for every diagram.
  bool IsMarqueeZoomTool() const { return marqueeZoom; }
  // Switches the mouse tool of every diagram and presses the matching tool of the tool bar.
  void SetMarqueeZoomTool(bool on);
  // Linked x axes: rescaling one diagram copies its x range to the others of its abscissa.
  bool IsZoomLocked() const { return linkedXAxes; }
  void SetZoomLocked(bool locked) { linkedXAxes = locked; }
  // The style new plots take: the options' diagram defaults, else the installed application
  // style, else the built-in one.
  const DiagramStyle& GetDefaultDiagramStyle() const;
  // The Correct TDC dialog while it is shown, else null; the display tick redraws its plots.
  CorrectTDCDialog* GetCorrectTDCDialog() const { return correctTDC_; }
  void SetCorrectTDCDialog(CorrectTDCDialog* dialog) { correctTDC_ = dialog; }
  // The shown TDC Determination dialog: the render tick runs its measurement.
  LiveModalDialog* GetTDCDeterminationDialog() const { return tdcDetermination_; }
  void SetTDCDeterminationDialog(LiveModalDialog* dialog) { tdcDetermination_ = dialog; }

 private:
  friend class ChildWindowsFrameHost;
  // The main window's aliases of this state bind here.

  std::vector<std::unique_ptr<DisplayChild>> CollectDisplayChildren() const;
  ChildFrame* NewProjectChild(const kordal::project::ProjectFrameRecord& record, int version);
  void AttachProjectDiagram(ChildFrame* child, const kordal::project::ProjectFrameRecord& record);

  wxWin11ModernMDIParentFrame& window_;
  DAQStructure* const& daq;
  ChildWindowsHost& host_;

  std::atomic<uint32_t> currentCycle{0};  // diagrams' renderer threads draw it
  uint32_t cycleCount = 100;
  int32_t currentTab = 0;
  bool resettingWindows = false;
  uint32_t frameCounter = 0;
  uint32_t diagramCounter = 0;
  bool marqueeZoom = false;
  bool linkedXAxes = false;
  bool smallBorders = false;
  std::unique_ptr<RenderTimer> renderTimer;  // its pace: its period, fastRender
  uint32_t refreshedWindowCount = 0;
  DisplayRefresher displayRefresher_;
  uint32_t previousTick_ = 0;
  bool idleSinceRedraw_ = true;  // see OnDisplayIdle
  CorrectTDCDialog* correctTDC_ = nullptr;
  LiveModalDialog* tdcDetermination_ = nullptr;
  std::unique_ptr<ChildFrameHost> childFrameHost_;
  std::unique_ptr<kordal::plot::PlotHost> plotHost_;
};

}  // namespace kordal::app
