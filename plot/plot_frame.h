#pragma once
// What a diagram needs of the child frame that hosts it: whether the frame can be sized
// from the diagram's border and starting that, activation, the frame icon that follows the
// diagram's abscissa, the repaint of linked diagrams and closing. The child frame of the
// main window implements it beside its window class; the diagram finds it through its
// frame pointer, and a frame without it (a dialog, a test window) simply offers none of
// these.
//
// GUI thread only. Nothing here fails visibly: a resize that cannot start is ignored, and
// a close may be vetoed.
#include <cstdint>

namespace kordal::plot {

class PlotFrame {
 public:
  virtual ~PlotFrame() = default;
  // Neither maximised, iconised nor collapsed.
  virtual bool IsFrameFree() const = 0;
  virtual void ActivateFrame() = 0;
  // Starts sizing the frame with the mouse from `edge` (1 left, 2 right, 3 top, 4 top-left,
  // 5 top-right, 6 bottom, 7 bottom-left, 8 bottom-right), until the button is released.
  virtual void StartSizing(int edge) = 0;
  // The frame's icon for a diagram over `abscissa` (an AbscissaType).
  virtual void SetAbscissaIcon(uint32_t abscissa) = 0;
  // Repaints the diagrams linked to the one in this frame.
  virtual void RefreshLinked() = 0;
  // Asks the frame to close (the close may be vetoed).
  virtual void CloseFrame() = 0;
};

}  // namespace kordal::plot
