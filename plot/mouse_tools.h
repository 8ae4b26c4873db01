#pragma once
// The mouse tools of a diagram as a plain state machine: which part of the diagram the
// pointer is over (the hover zone), and the gestures started, continued and finished from
// the zone, the button and the Control key: sizing the hosting child frame from the
// diagram's border, the hand tool, the marquee zoom, the drag zooms on an axis, the wheel
// zoom, placing and dragging the cursors (one, or the twin pair with the right button),
// moving the read-out box, the double-click actions, stepping the cycle with the back and
// forward buttons, the context menus and the highlight of single points of cycle diagrams.
//
// The window turns each wxMouseEvent into a MouseInput, hands it to MouseTools::OnEvent
// and sets the pointer shape it answers; what the gestures need of the window (frame,
// focus, menus, repaint) goes through MouseToolsWindow. Tests drive it without a display.
//
// Threads: GUI thread. Cursor, box and gesture members are plain and the diagram is marked
// dirty after each change, which keeps the renderer away until the next layout pass; the
// writes of axis ranges take the plot mutex as well, since a renderer may be in the middle
// of a frame that began before the flag was cleared.
//
// Failures: none are reported. Without axis layouts (nothing laid out yet) the zooms and
// the pan change no axis and the highlight does not search; a band released where it
// began changes nothing; a wheel step that would make the ends of an axis equal, or widen
// it beyond 4.1 times its data's range, leaves that axis as it is.
#include <cstdint>
#include <optional>

#include "plot/cursor_keys.h"
#include "plot/plot_layout.h"
#include "plot/plot_state.h"

namespace kordal::plot {

enum HoverZone : int {
  kZoneOutside = -1,
  kZoneMargin = 0,
  kZoneDepth = 1,  // the waterfall's depth faces, or a cursor's grab band off its line
  kZonePlot = 2,
  kZoneXLabels = 3,
  kZoneLeftYLabels = 4,
  kZoneRightYLabels = 5,
  kZoneCursorBox = 6,
  kZoneCursor1 = 7,
  kZoneCursor2 = 8,
  kZoneBetweenCursors = 9,
  kZoneColourKey = 10,
  kZoneZLabels = 11,
  kZoneLeftYTitle = 12,
  kZoneRightYTitle = 13,
  kZoneXTitle = 14,
  kZoneRightOfZLabels = 15,
  kZoneTitle = 16,
};

// Which axes the diagram shows (the PlotState's usage flags).
struct ZoneAxes {
  bool left_y = false;
  bool right_y = false;
  bool z = false;
};

// The grab tolerance of the cursors: the left y axis's tick length, 9 before the first layout.
int ZoneTolerance(const PlotLayout& layout);
// The zone of the logical point (x, y) in a client area of width x height.
int FindHoverZone(const PlotLayout& layout, const ZoneAxes& axes, int x, int y, int width, int height);

// A frame edge in the numbering of the window-sizing commands (SC_SIZE + edge).
enum class FrameEdge : int {
  kNone = 0,
  kLeft = 1,
  kRight = 2,
  kTop = 3,
  kTopLeft = 4,
  kTopRight = 5,
  kBottom = 6,
  kBottomLeft = 7,
  kBottomRight = 8,
};
// The edge of a window position within `border` pixels of a width x height window.
FrameEdge BorderEdge(int px, int py, int width, int height, int border);

enum class MouseButton { kNone, kLeft, kMiddle, kRight, kBack, kForward };
enum class MouseAction { kDown, kUp, kDoubleClick, kMotion, kEnter, kLeave, kWheel, kMagnify };

struct MouseInput {
  MouseAction action = MouseAction::kMotion;
  MouseButton button = MouseButton::kNone;
  int x = 0, y = 0;           // logical position (scroll offset applied)
  int px = 0, py = 0;         // window position
  int width = 0, height = 0;  // client size
  bool dragging = false;      // motion with a button held
  int wheel_rotation = 0;
  bool control = false;  // the Control key as the keyboard holds it now
};

enum class PointerShape {
  kKeep,  // the event set no pointer and none is to be set (a frame resize began)
  kDefault,
  kArrow,
  kSizing,
  kSizeWE,
  kSizeNS,
  kSizeNWSE,
  kSizeNESW,
  kGrab,
  kOpenHand,
  kLeftRight,
  kUpDown,
  kZoom,
  kSlide,
};

enum class MenuKind { kXAxis, kYAxis, kPlot, kOutside, kColourMap };

// What the gestures need of the diagram's window.
class MouseToolsWindow {
 public:
  virtual ~MouseToolsWindow() = default;
  // An owning child frame that is neither maximised, iconised nor collapsed.
  virtual bool HasFreeFrame() const = 0;
  // The border band in pixels (5 device-independent pixels, at least 5).
  virtual int BorderWidth() const = 0;
  // Activates the frame, releases the mouse and starts sizing the frame from `edge`.
  virtual void StartFrameResize(FrameEdge edge) = 0;
  // Activates the owning child frame, when there is one.
  virtual void ActivateFrame() = 0;
  virtual void TakeFocus() = 0;
  // Rebuilds the context menus and pops `kind` up at the pointer (modal).
  virtual void ShowContextMenu(MenuKind kind) = 0;
  virtual void Repaint() = 0;
};

// The gesture in progress; the paint draws the bands from it.
struct MouseGesture {
  int hover_zone = kZoneMargin;
  int anchor_x = 0, anchor_y = 0;  // cursor drags: the pointer's offset from the cursor line
  int point_x = 0, point_y = 0;
  bool panning = false;
  bool zooming_x = false;
  bool zooming_y[2] = {false, false};
  bool marquee = false;
  bool dragging_box = false;
  bool dragging_pair = false;
  bool pair_moved = false;
  int pan_zone = 0;
  int pair_offset[2] = {0, 0};
};

class MouseTools {
 public:
  // Every argument must outlive the tools.
  MouseTools(PlotState& state, PlotLayout& layout, CursorKeyState& keys, MouseToolsWindow& window);

  // Processes one event; answers the pointer to set.
  PointerShape OnEvent(const MouseInput& in);

  const MouseGesture& Gesture() const { return g_; }
  bool mouse_enabled = true;

 private:
  bool AnyGesture() const;
  bool AnyBand() const;  // a zoom band (x, y or marquee) is being drawn
  bool Offline() const;
  void MarkDirtyAndRefresh();
  void ClearBands();
  std::optional<PointerShape> FrameBorderPointer(const MouseInput& in);
  int TrackHoverZone(const MouseInput& in);
  void RunGestures(const MouseInput& in, int zone, PointerShape* pointer);
  void DoubleClick(const MouseInput& in, int zone);
  void DoubleClickInPlot(const MouseInput& in);
  void RightUp(int zone, PointerShape* pointer);
  void StepCycle(const MouseInput& in);
  void RightDown(const MouseInput& in, int zone, PointerShape* pointer);
  PointerShape HoverPointer(int zone, bool control) const;
  void Wheel(const MouseInput& in);
  void LeftDown(const MouseInput& in, int zone, PointerShape* pointer);
  void LeftUp(const MouseInput& in);
  void Drag(const MouseInput& in, PointerShape* pointer);
  void Highlight(const MouseInput& in, bool search);
  void CursorControlsCycle();
  void Sync(bool x, bool y);
  void SetCycle(uint32_t cycle);

  PlotState& state_;
  PlotLayout& layout_;
  CursorKeyState& keys_;
  MouseToolsWindow& window_;
  MouseGesture g_;
};

}  // namespace kordal::plot
