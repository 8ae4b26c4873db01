#pragma once
// What a child frame (app/mdi/child_frame.h) needs of the main window that holds it: the current
// tab, the window counter that names new windows, the project-modified flag, the interface
// and tool-bar refresh, closing the other windows of a tab, the mouse-tool choice, the tool
// bar, the acquisition structure and the services its diagrams and data lists use.
//
// The main window provides it through ChildFrameHostProvider; an MDI parent frame that
// implements it itself (a test's fake main window) is used as it is. A frame whose parent
// provides none does the window-level work alone and skips what needs the main window.
//
// GUI thread only. Nothing here fails: a host without a tool bar, an acquisition or plot
// services returns null.
#include <cstdint>

class wxToolBar;
class wxWindow;
struct DAQStructure;

namespace kordal::plot {
class PlotHost;
}

namespace kordal::app {

class ChildFrameHost {
 public:
  virtual ~ChildFrameHost() = default;

  // The number of the tab page shown now.
  virtual int32_t GetCurrentTab() const = 0;
  // Increments the window counter and returns the new value, which names a new window
  // ("frame_%u", "dyno_%u").
  virtual uint32_t NextWindowNumber() = 0;
  // Marks the project modified; returns the earlier flag.
  virtual bool SetModified() = 0;
  // Re-applies the run buttons of the current run state and the tool-bar state.
  virtual void RefreshInterface() = 0;
  virtual void UpdateToolbarState() = 0;
  // Closes every "frame_" and "dyno_" child window of `tab` (-1: of every tab) but `keep`.
  virtual void CloseTabWindows(wxWindow* keep, int32_t tab) = 0;
  // true: the marquee-zoom tool, false: the hand tool.
  virtual void SetMarqueeZoomTool(bool on) = 0;
  // Rebuilds the main window's window menu after a tab switch.
  virtual void RefreshWindowMenu() = 0;
  // A child window became the active one: the menu bar's shortcuts (F6 Edit Diagram and the
  // other rows of one kind of view) follow it without the menu being opened first.
  virtual void ActiveViewChanged() {}
  // A view of the current page was closed or shows other data now.
  virtual void PageViewsChanged() {}
  // Whether the workspace may take `more` windows: a project file holds at most
  // kordal::project::kMaxProjectFrames. False after telling the user.
  virtual bool RoomForWindows(size_t more) = 0;

  virtual wxToolBar* GetHostToolBar() const = 0;
  virtual DAQStructure* GetHostDAQ() const = 0;
  // The services diagrams and data lists take from the main window; null when it offers none.
  virtual kordal::plot::PlotHost* GetPlotHost() = 0;
};

// A main window that hands out the host of its child windows.
class ChildFrameHostProvider {
 public:
  virtual ~ChildFrameHostProvider() = default;
  virtual ChildFrameHost* GetChildFrameHost() = 0;
};

// The child windows' implementation (app/mdi/child_windows_frame_host.cpp).
class ChildWindowsFrameHost;

// The host a window's main window offers: the window itself when it implements the
// interface, the provider's host for a ChildFrameHostProvider, else null.
ChildFrameHost* FindChildFrameHost(wxWindow* window);

}  // namespace kordal::app
