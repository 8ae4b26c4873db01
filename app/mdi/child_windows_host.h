#pragma once
// What the child windows ask of the window they sit in: the data sources their views show,
// the project's modified flag and its room for windows, the tab bar's pages, the tool bar
// and its states, the menus' shortcuts, the run's interface and pace, and the status bar's
// readouts and cycle controls.
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <optional>

class wxToolBar;
struct DataSource;

namespace kordal::app {

class ChildWindowsHost {
 public:
  virtual ~ChildWindowsHost() = default;
  // The open data sources, the acquisition's own first; null when there are none.
  virtual DataSource* DataSources() const = 0;
  // Marks the project modified; returns the earlier flag.
  virtual bool SetModified() = 0;
  // Whether `more` windows fit in a project file beside those open; false after a box.
  virtual bool RoomForWindows(size_t more) = 0;
  // The tab bar's page count; none without a tab bar.
  virtual std::optional<size_t> PageCount() const = 0;
  // Selects `page` in the tab bar without the page-changed notification.
  virtual void SelectPage(size_t page) = 0;
  // Re-applies the run buttons of the current run state and the tool-bar state.
  virtual void RefreshInterface() = 0;
  // A new render timer starts at the normal pace.
  virtual void ForgetRenderPace() = 0;
  // The tool bar's states after a change of the mouse tool or the linked axes.
  virtual void UpdateToolbarState() = 0;
  // The menus' shortcuts follow the active view.
  virtual void BuildMenusForShortcuts() = 0;
  // The classic tool bar; null with the ribbon.
  virtual wxToolBar* ToolBar() const = 0;
  // The status bar's readouts, refreshed by every render tick.
  virtual void UpdateStatusBar() = 0;
  // The cycle controls: the cycle they show (0-based), the last cycle of their range, the
  // slider's position and the entry's text.
  virtual void ShowCycle(uint32_t cycle) = 0;
  virtual void SetCycleRange(int last) = 0;
  virtual uint32_t SliderPosition() const = 0;
  virtual wxString EntryText() const = 0;
  // The entry focused with its text selected, after its text was refused and the cycle shown
  // put back.
  virtual void FocusCycleEntry() = 0;
};

}  // namespace kordal::app
