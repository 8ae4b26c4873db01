#pragma once
// What a diagram needs of the window that hosts it and of the application: the cycle
// selector, the project-modified flag, the zoom lock and the mouse tool of the main
// window, the copying of axis ranges to linked diagrams, and the application's default
// diagram style. The main window implements it; tests fake it. A diagram without a host
// (a preview in a dialog) follows its own cycle and marks nothing modified.
//
// Called on the GUI thread only.
#include <cstdint>

class DiagramStyle;

namespace kordal::plot {

class PlotState;

class PlotHost {
 public:
  virtual ~PlotHost() = default;
  // The cycle index of the main window's cycle selector.
  virtual uint32_t GetCurrentCycle() const = 0;
  // Moves the cycle selector (clamped by the host to its last cycle) and redraws.
  virtual void SetCurrentCycle(uint32_t cycle) = 0;
  // Marks the project changed; returns the earlier flag.
  virtual bool SetModified() = 0;
  // The zoom lock: rescaling one diagram copies its x range to the linked ones.
  virtual bool IsZoomLocked() const = 0;
  // True for the marquee-zoom tool, false for the hand tool.
  virtual bool IsMarqueeZoomTool() const = 0;
  // Switches the tool of every diagram and updates the tool bar; a host without tools
  // ignores it.
  virtual void SetMarqueeZoomTool(bool /*on*/) {}
  // Copies the source diagram's ranges to the other diagrams of the same abscissa.
  virtual void SyncDiagramAxes(const PlotState* source, bool copy_x, bool copy_y, bool all_tabs) = 0;
  // The application's default diagram style, from which plots take their trace styles.
  virtual const DiagramStyle& GetDefaultDiagramStyle() const = 0;
};

}  // namespace kordal::plot
