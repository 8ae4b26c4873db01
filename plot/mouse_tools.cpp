/*
 * Turns mouse events over a diagram into changes of axis ranges, cursors, the cursor box and the
 * current cycle, and answers with the pointer shape to show. An event goes first to the border of
 * the hosting frame, then to the zone lookup and the gestures, and last to the sample highlight
 * and the cursor that drives the cycle. A press records an anchor and a gesture flag, motion with
 * a button held moves what that flag names, and the left release applies a zoom band and clears
 * the flags. Pixels become values through the scalers of the last layout, so a changed range has
 * to clear the geometry-calculated flag before the next paint. The wheel, pan and band zoom code
 * writes the axes under the plot mutex, which the layout pass takes too.
 */
#include "plot/mouse_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "analysis/abscissa.h"
#include "daq/daq_structure.h"
#include "plot/axis_ranges.h"
#include "plot/axis_scale.h"
#include "plot/plot_host.h"
#include "plot/plot_legend.h"
#include "util/log.h"

namespace kordal::plot {

namespace {

// A cursor's grab band: on the line (and its run into the waterfall depth) or beside it.
int CursorZone(const PlotLayout& l, int c, int t, int x, int y, int wx, int wy, int hit) {
  // -2 says the pointer is not near this cursor, so the caller goes on looking. The box spans the
  // line at c, its run of wx to the right and wy upwards, and t pixels on both sides.
  if (!(l.y0 - wy <= y && y <= l.y1 && c - t <= x && x <= c + wx + t)) return -2;
  if (l.y0 < y && y < l.y1 - wy) return hit;
  // Above y0 the cursor's run into the depth climbs to the right by one pixel per row, so the
  // limit moves with y. With c = 100, y0 = 50 and t = 9, a pointer at row 40 hits from x = 102 on,
  // as x - c must exceed 10 - 9.
  if (y < l.y0 && x - c > l.y0 - y - t) return hit;
  // The same slant at the lower end: the nearer the row is to y1, the less far right of c the
  // pointer may be. With t = 9, five rows above y1 allow x - c up to 13.
  if (y > l.y1 - wy && x - c < l.y1 - y + t) return hit;
  return kZoneDepth;
}

// Folds every index other than 1 to 0, so the result can index the two y axis layouts once their
// count has been checked.
int AxisIndex(const PlotAxis& axis) { return axis.axis_index == 1 ? 1 : 0; }

// A zoom edge at pixel p on a tick (drawn within a pixel of p, as the axis draws its ticks
// and grid lines from `start`) takes the tick's value: a box drawn on the grid asks for the
// grid's values, not for those of pixels that the lines' truncation put up to two pixels
// off. The plots of one axis side share the scale their layout was made from.
std::optional<float> TickValue(const AxisLayout& l, bool count_up, int start, int p) {
  // Written as a negated comparison so that a NaN spacing is turned away along with zero and
  // negative ones.
  if (!(l.tick_spacing > 0.0)) return std::nullopt;
  for (int i = 0; i < l.number_of_ticks; ++i) {
    // Truncates like the drawing does. From start 50 with offset 0 and spacing 33.3 the third tick
    // falls on 116.6, so column 116, and a pointer at 115, 116 or 117 takes its value.
    const int at = static_cast<int>(start + l.tick_offset + i * l.tick_spacing);
    // Columns grow with the value, so an x axis counts up from its minimum. Rows grow downwards,
    // so a y axis counts down from its maximum at the top.
    if (std::abs(at - p) <= 1) return count_up ? l.min + i * l.step : l.max - i * l.step;
  }
  return std::nullopt;
}

// A zoom's scale with an end held to the data: that end stays where it was held rather than
// going out to a multiple of the step, and the other end goes out far enough for whole
// steps of the same size. Held at both ends, the steps divide the held range.
void KeepHeldEnds(PlotAxis& axis, std::optional<float> low, std::optional<float> high) {
  if (!low && !high) return;
  // The step comes from the range and count already stored in the axis, so the zoom has to be
  // applied before this runs. At least one step is assumed, which avoids a division by zero.
  const double step = (static_cast<double>(axis.max) - axis.min) / std::max<uint32_t>(axis.steps, 1);
  if (!(step > 0.0)) return;
  const double bottom = low ? *low : axis.min, top = high ? *high : axis.max;
  // With an axis of 0 to 10 in 5 steps and the low end held at 1, 9 / 2 = 4.5 goes up to 5 steps
  // and the top moves to 11. Held at 1 and 9.4, 8.4 / 2 = 4.2 rounds to 4 steps across exactly
  // that range. The 1e-3 keeps float noise such as 4.0005 from costing a whole extra step.
  const long steps = std::max(1L, low && high ? std::lround((top - bottom) / step)
                                              : static_cast<long>(std::ceil((top - bottom) / step - 1e-3)));
  // The end that is not held is the one that moves. The early return rules out both being free, so
  // at least one of the two assignments keeps a held value.
  axis.min = static_cast<float>(low || !high ? bottom : top - steps * step);
  axis.max = static_cast<float>(high ? top : bottom + steps * step);
  axis.steps = static_cast<uint32_t>(steps);
  axis.magnitude = axis_magnitude(axis.min, axis.max, axis.steps);
}

// Requested step count of a drag zoom over n pixels; narrow windows still get one step.
int32_t DragSteps(int n) { return std::max(1, n / 100); }

// On a logarithmic axis low and high arrive as exponents, the unit its pixels are laid out in, and
// zoom_axis is given plain values: 2 and 3 go in as 100 and 1000.
void ZoomInto(PlotAxis& axis, float low, float high, int32_t steps) {
  if (axis.logarithmic) {
    low = std::pow(10.0f, low);
    high = std::pow(10.0f, high);
  }
  zoom_axis(low, high, steps, axis.logarithmic != 0, &axis.min, &axis.max, &axis.steps, &axis.magnitude);
}

// One wheel step on one axis around the value under the pointer; false when it would
// leave the axis unusable (equal ends) or far wider than its data.
bool WheelAxis(const PlotState& state, const PlotData& plot, PlotAxis& axis, float v, bool zoom_in) {
  // A logarithmic axis keeps its width and moves by one decade, down for zooming in and up for
  // zooming out. The value under the pointer plays no part here.
  if (axis.logarithmic) {
    const float shift = zoom_in ? -1.0f : 1.0f;
    axis.min += shift;
    axis.max += shift;
    return true;
  }
  const float range = axis.max - axis.min;
  const float new_range = zoom_in ? range / 2.0f : range * 2.0f;
  if (!(range > 0.0f)) return false;
  // f is the pointer's share of the range, and keeping it leaves the value under the pointer where
  // it is. For 0 to 10 with v = 2.5, f is 0.25; zooming in gives a range of 5 from 1.25 to 6.25,
  // and 2.5 still lies a quarter of the way in.
  const float f = (v - axis.min) / range;
  const float minimum = v - f * new_range;
  const float maximum = minimum + new_range;
  // Repeated zooming in can bring the ends so close that float addition returns the minimum again,
  // and zooming out can overflow. In both cases the axis keeps its old range.
  if (!(minimum < maximum) || !std::isfinite(minimum) || !std::isfinite(maximum)) return false;
  if (!zoom_in) {
    float data_min = 0.0f, data_max = 0.0f;
    if (GetAxisDataRange(state, &axis, &plot, &data_min, &data_max)) {
      const float data_range = data_max - data_min;
      // Allows about four times the width of the data, with a little slack for rounding. For data
      // 10 wide, going from 20 to 40 passes and the next step to 80 is refused. Data without any
      // width sets no limit.
      if (data_range > 0.0f && new_range > 4.1f * data_range) return false;
    }
  }
  axis.min = minimum;
  axis.max = maximum;
  axis.magnitude = axis_magnitude(minimum, maximum, axis.steps);
  axis.steps = static_cast<uint32_t>(choose_axis_step(static_cast<int32_t>(axis.steps), minimum, maximum, nullptr));
  return true;
}

// A double click arrives as its own action, so it does not count as a press and starts no drag.
bool Pressed(const MouseInput& in, MouseButton button) {
  return in.action == MouseAction::kDown && in.button == button;
}

bool Released(const MouseInput& in, MouseButton button) { return in.action == MouseAction::kUp && in.button == button; }

// Motion without a held button is plain hovering and must not move anything, hence the second
// condition.
bool IsDrag(const MouseInput& in) { return in.action == MouseAction::kMotion && in.dragging; }

// Leaves out motion, wheel and leave events, after which the pointer has to be chosen again from
// the zone.
bool IsButtonEvent(const MouseInput& in) {
  return in.action == MouseAction::kDown || in.action == MouseAction::kUp || in.action == MouseAction::kDoubleClick;
}

// The sizing pointer of a frame edge.
PointerShape SizingPointer(FrameEdge edge) {
  switch (edge) {
    case FrameEdge::kLeft:
    case FrameEdge::kRight: return PointerShape::kSizeWE;
    case FrameEdge::kTop:
    case FrameEdge::kBottom: return PointerShape::kSizeNS;
    case FrameEdge::kTopLeft:
    case FrameEdge::kBottomRight: return PointerShape::kSizeNWSE;
    default: return PointerShape::kSizeNESW;
  }
}

}  // namespace

// Nine pixels serve until a layout has y axes. The absolute value keeps the tolerance from going
// negative when the tick height is, since a negative one would shrink the grab bands.
int ZoneTolerance(const PlotLayout& layout) {
  return layout.y_axis.empty() ? 9 : std::abs(layout.y_axis[0].tick_height);
}

// The tests run in order of precedence and the first match wins: the cursor box covers the
// cursors, and the cursors cover the plot area below them. Moving a test changes what a press at
// an overlapping spot grabs.
int FindHoverZone(const PlotLayout& l, const ZoneAxes& axes, int x, int y, int width, int height) {
  const int t = ZoneTolerance(l);
  const int wx = l.waterfall_x_offset, wy = l.waterfall_y_offset;
  const int m = l.cursor_mode, c1 = l.cursor_1_x, c2 = l.cursor_2_x;
  if (x < 0 || x >= width || y < 0 || y >= height) return kZoneOutside;
  if ((m > 0 || (l.legend_style & 1)) && l.cursorbox_height > 0 && l.x0 + l.cursorbox_x_offset <= x &&
      x <= l.x0 + l.cursorbox_x_offset + l.cursorbox_width && l.y0 + l.cursorbox_y_offset <= y &&
      y <= l.y0 + l.cursorbox_y_offset + l.cursorbox_height)
    return kZoneCursorBox;
  // Cursors parked beside the plot area are grabbed at its edge.
  const bool near_left = l.x0 - t < x && x < l.x0 + wx + t;
  // When both cursors are parked beyond the same edge, the one tested first is grabbed: cursor 2
  // on the left and cursor 1 on the right. With cursor 1 left of cursor 2 that is the one nearer
  // to the plot.
  const bool near_right = l.x1 - t < x && x < l.x1 + wx + t;
  if (m == 2 && c2 < l.x0 && near_left) return kZoneCursor2;
  if (m > 0 && c1 < l.x0 && near_left) return kZoneCursor1;
  if (m > 0 && c1 > l.x1 && near_right) return kZoneCursor1;
  if (m == 2 && c2 > l.x1 && near_right) return kZoneCursor2;
  if (l.x0 < x && x < l.x1 + wx) {
    // Tested before the cursors and the depth strip, so with a title shown the rows above y0
    // belong to the title for this whole span of columns.
    if (l.show_title && y < l.y0) return kZoneTitle;
    if (m > 0) {
      // Any answer but -2 ends the search, including kZoneDepth for a pointer within the cursor's
      // box but off its slanted run.
      const int zone = CursorZone(l, c1, t, x, y, wx, wy, kZoneCursor1);
      if (zone != -2) return zone;
    }
    if (m == 2) {
      const int zone = CursorZone(l, c2, t, x, y, wx, wy, kZoneCursor2);
      if (zone != -2) return zone;
    }
    // The cursors may have been dragged past each other, so the span is taken from the smaller to
    // the larger column.
    if (m == 2 && l.y0 <= y && y <= l.y1 && std::min(c1, c2) <= x && x <= std::max(c1, c2)) return kZoneBetweenCursors;
    if (l.y0 <= y && y < l.y1 && x < l.x1) return kZonePlot;
    if (x < l.x1 && y >= l.y1) return y <= l.x_axis_y ? kZoneXLabels : kZoneXTitle;
    if (l.y0 - wy < y && y < l.y0 && x > l.x0 + wx) return kZoneDepth;
    if (x > l.x1 && l.y0 < y && y < l.y1 - wy) return kZoneDepth;
    // The depth strip is a slanted band, so its upper left corner is cut along a diagonal of one
    // pixel per row. Five rows above y0, a pointer 6 pixels right of x0 is in the depth, one 5
    // pixels right is in the margin.
    if (x < l.x0 + wx && l.y0 - wy < y && y < l.y0) return x - l.x0 > l.y0 - y ? kZoneDepth : kZoneMargin;
    // The lower right corner is cut the same way. Rows above y1 - wy were answered two tests
    // earlier, so this decides the rest: three rows above y1, up to 3 pixels right of x1 still
    // count as depth.
    if (x > l.x1 && l.y0 < y && y < l.y1) return x - l.x1 > l.y1 - y ? kZoneMargin : kZoneDepth;
    return kZoneMargin;
  }
  if (axes.left_y && l.y0 < y && y < l.y1 && x <= l.x0) {
    if (x > l.y_axis_x[0]) return kZoneLeftYLabels;
    const int tick = l.x_axis.empty() ? 0 : l.x_axis[0].tick_height;
    return x > tick ? kZoneLeftYTitle : kZoneMargin;
  }
  // Comes before the right y axis, so where both are shown the colour key and its labels win from
  // x2 on.
  if (axes.z && l.y0 - wy < y && y < l.y1 && x > l.x2) {
    if (x <= l.x2 + l.key_width) return kZoneColourKey;
    return x <= l.z_axis_x ? kZoneZLabels : kZoneRightOfZLabels;
  }
  // The right axis stands at the back of the waterfall, so its columns are shifted by wx and its
  // rows by wy.
  if (axes.right_y && x > l.x1 + wx && l.y0 - wy < y && y < l.y1 - wy)
    return x <= l.y_axis_x[1] + wx ? kZoneRightYLabels : kZoneRightYTitle;
  return kZoneMargin;
}

// Corners are tested before sides, as a corner pixel satisfies both side tests. The border is at
// least one pixel wide, and the right and bottom bands include the coordinate equal to the size:
// at width 400 and border 4, columns 396 to 400 are the right edge.
FrameEdge BorderEdge(int px, int py, int width, int height, int border) {
  if (width <= 0 || height <= 0) return FrameEdge::kNone;
  const int b = std::max(border, 1);
  const bool left = 0 <= px && px < b;
  const bool right = width - b <= px && px <= width;
  const bool top = 0 <= py && py < b;
  const bool bottom = height - b <= py && py <= height;
  if (top && left) return FrameEdge::kTopLeft;
  if (top && right) return FrameEdge::kTopRight;
  if (bottom && left) return FrameEdge::kBottomLeft;
  if (bottom && right) return FrameEdge::kBottomRight;
  if (top) return FrameEdge::kTop;
  if (left) return FrameEdge::kLeft;
  if (right) return FrameEdge::kRight;
  if (bottom) return FrameEdge::kBottom;
  return FrameEdge::kNone;
}

MouseTools::MouseTools(PlotState& state, PlotLayout& layout, CursorKeyState& keys, MouseToolsWindow& window)
    : state_(state), layout_(layout), keys_(keys), window_(window) {}

// The two cursor flags live in the layout and the others in the gesture state, so both must be
// asked. While this is true the frame border leaves events alone, and a drag that reaches the edge
// goes on.
bool MouseTools::AnyGesture() const {
  return g_.panning || g_.zooming_x || g_.zooming_y[0] || g_.zooming_y[1] || g_.marquee || g_.dragging_box ||
         g_.dragging_pair || layout_.dragging_cursor_1 || layout_.dragging_cursor_2;
}

// The gestures that stretch a band and change no axis before the release. Dropping one therefore
// needs no range to be restored.
bool MouseTools::AnyBand() const { return g_.zooming_x || g_.zooming_y[0] || g_.zooming_y[1] || g_.marquee; }

// A diagram without a DAQ structure counts as offline, so highlighting and cursor control of the
// cycle work there as well.
bool MouseTools::Offline() const {
  const DAQStructure* daq = state_.GetDAQ();
  return !daq || daq->daq_status.load() == DAQ_OFFLINE;
}

// The flag is cleared first, so that the paint asked for here finds the layout out of date and
// computes it again. A bare Repaint draws with the layout at hand.
void MouseTools::MarkDirtyAndRefresh() {
  state_.geometry_calculated.exchange(false);
  window_.Repaint();
}

void MouseTools::ClearBands() {
  g_.zooming_x = false;
  g_.zooming_y[0] = g_.zooming_y[1] = false;
  g_.marquee = false;
}

// Reached after the block holding the plot mutex has closed, so the host is not called with this
// diagram's mutex held. The diagram is marked modified whether or not the zoom is locked.
void MouseTools::Sync(bool x, bool y) {
  PlotHost* host = state_.GetHost();
  if (host && host->IsZoomLocked()) host->SyncDiagramAxes(&state_, x, y, false);
  state_.SetModified();
}

// Cycles count from 0 here. A host takes precedence; a diagram without one keeps the cycle in its
// own state.
void MouseTools::SetCycle(uint32_t cycle) {
  if (PlotHost* host = state_.GetHost())
    host->SetCurrentCycle(cycle);
  else
    state_.SetCycle(cycle);
}

PointerShape MouseTools::OnEvent(const MouseInput& in) {
  if (const std::optional<PointerShape> sizing = FrameBorderPointer(in)) return *sizing;
  PointerShape pointer = PointerShape::kDefault;
  // The zone is tracked even when no gesture is running, because the wheel reads the stored copy
  // later. The pointer stays at its default while the diagram is not ready or its mouse is
  // disabled.
  if (state_.ready.load() && mouse_enabled) RunGestures(in, TrackHoverZone(in), &pointer);
  const bool motion = in.action == MouseAction::kMotion;  // a drag is a motion as well
  // Runs after the gestures, so it sees the geometry flag they may just have cleared. An event
  // that is neither motion nor a left press searches nothing and thereby drops a standing
  // highlight.
  Highlight(in, motion || Pressed(in, MouseButton::kLeft));
  // Has to follow the gestures, as a drag moves the cursor in them and the cycle is read from the
  // cursor's new column.
  if (motion && Offline()) CursorControlsCycle();
  return pointer;
}

// The diagram's border sizes the frame that hosts it; no answer leaves the event to the
// diagram's tools.
std::optional<PointerShape> MouseTools::FrameBorderPointer(const MouseInput& in) {
  if (!window_.HasFreeFrame() || AnyGesture()) return std::nullopt;
  const FrameEdge edge = BorderEdge(in.px, in.py, in.width, in.height, window_.BorderWidth());
  if (edge == FrameEdge::kNone) return std::nullopt;
  if (Pressed(in, MouseButton::kLeft)) {
    window_.StartFrameResize(edge);
    return PointerShape::kKeep;
  }
  // A drag or a leave event goes on to the tools. Other events on the border end here with a
  // sizing pointer, so no zone menu or wheel zoom starts there.
  if (IsDrag(in) || in.action == MouseAction::kLeave) return std::nullopt;
  return SizingPointer(edge);
}

int MouseTools::TrackHoverZone(const MouseInput& in) {
  const ZoneAxes axes{state_.plot_left_y_axis, state_.plot_right_y_axis, state_.plot_z_axis};
  g_.hover_zone = FindHoverZone(layout_, axes, in.x, in.y, in.width, in.height);
  return g_.hover_zone;
}

// Each gesture's share of the event. The order counts: a right release decides on its menu
// before it ends a pair drag, and a left release finishes its gesture before the hover
// pointer is set.
void MouseTools::RunGestures(const MouseInput& in, int zone, PointerShape* pointer) {
  if (in.action == MouseAction::kDoubleClick && in.button == MouseButton::kLeft) DoubleClick(in, zone);
  if (Released(in, MouseButton::kRight)) RightUp(zone, pointer);
  if (in.action == MouseAction::kWheel && in.wheel_rotation != 0) Wheel(in);
  // Leaving the window cancels a band without zooming. Pans and cursor drags are not bands and
  // carry on when the pointer comes back.
  if (in.action == MouseAction::kLeave && AnyBand()) {
    ClearBands();
    MarkDirtyAndRefresh();
  }
  StepCycle(in);
  if (Pressed(in, MouseButton::kRight)) RightDown(in, zone, pointer);
  if (Pressed(in, MouseButton::kLeft)) LeftDown(in, zone, pointer);
  if (Released(in, MouseButton::kLeft)) LeftUp(in);
  // A press keeps the pointer its handler chose. A left release takes the hover pointer, since its
  // gesture is over by then, and a drag may still replace the pointer below.
  if (!IsButtonEvent(in) || Released(in, MouseButton::kLeft)) *pointer = HoverPointer(zone, in.control);
  if (Released(in, MouseButton::kRight)) g_.dragging_pair = false;
  if (IsDrag(in)) Drag(in, pointer);
}

void MouseTools::DoubleClick(const MouseInput& in, int zone) {
  const ClientSize client{in.width, in.height};
  switch (zone) {
    case kZoneDepth:
    case kZonePlot:
    case kZoneCursor1:
    case kZoneCursor2:
    case kZoneBetweenCursors: DoubleClickInPlot(in); break;
    case kZoneXLabels:
      RescaleX(state_, layout_, client, true);
      window_.Repaint();
      break;
    case kZoneLeftYLabels:
    case kZoneRightYLabels:
      RescaleYAxis(state_, layout_, client, zone == kZoneLeftYLabels ? 0 : 1);
      window_.Repaint();
      break;
    case kZoneCursorBox:
      layout_.cursorbox_x_offset = layout_.cursorbox_y_offset = 10;
      MarkDirtyAndRefresh();
      break;
    case kZoneColourKey:
    case kZoneZLabels:
      RescaleZ(state_);
      window_.Repaint();
      break;
    default: break;
  }
}

// The double-click action the keys set: place cursor 1 or 2 at the pointer, or reset the axes.
void MouseTools::DoubleClickInPlot(const MouseInput& in) {
  if (keys_.double_click_action == 1) {
    layout_.cursor_1_x = in.x;
    layout_.active_cursor = 1;
    // A diagram already showing two cursors stays in mode 2; mode 1 is set just when none was
    // shown. Cursor 2 exists in mode 2 alone, so placing it sets that mode outright.
    if (layout_.cursor_mode == 0) layout_.cursor_mode = 1;
    layout_.cursor_1_moved = true;
    MarkDirtyAndRefresh();
  } else if (keys_.double_click_action == 2) {
    layout_.cursor_2_x = in.x;
    layout_.active_cursor = 2;
    layout_.cursor_mode = 2;
    layout_.cursor_2_moved = true;
    MarkDirtyAndRefresh();
  } else {
    ResetAxes(state_, layout_, ClientSize{in.width, in.height}, true);
    window_.Repaint();
  }
}

// The context menu of the zone, unless the release ends a drag of the cursor pair.
void MouseTools::RightUp(int zone, PointerShape* pointer) {
  // The flag is used up here, so one moved pair suppresses one menu. A right click between the
  // cursors without motion still opens it.
  if (g_.pair_moved) {
    g_.pair_moved = false;
    return;
  }
  bool shown = true;
  switch (zone) {
    case kZoneColourKey: window_.ShowContextMenu(MenuKind::kColourMap); break;
    case kZoneXLabels: window_.ShowContextMenu(MenuKind::kXAxis); break;
    case kZoneLeftYLabels:
    case kZoneRightYLabels: window_.ShowContextMenu(MenuKind::kYAxis); break;
    case kZoneMargin:
    case kZoneZLabels: window_.ShowContextMenu(MenuKind::kOutside); break;
    case kZoneDepth:
    case kZonePlot:
    case kZoneCursorBox:
    case kZoneCursor1:
    case kZoneCursor2:
    case kZoneBetweenCursors: window_.ShowContextMenu(MenuKind::kPlot); break;
    default: shown = false; break;
  }
  if (shown) *pointer = PointerShape::kArrow;
}

// The back and forward buttons step the current cycle.
void MouseTools::StepCycle(const MouseInput& in) {
  if (Pressed(in, MouseButton::kBack)) {
    const uint32_t c = state_.GetCurrentCycle();
    // The cycle is unsigned, and stepping back from 0 would wrap to 4294967295.
    if (c != 0) SetCycle(c - 1);
  } else if (Pressed(in, MouseButton::kForward)) {
    SetCycle(state_.GetCurrentCycle() + 1);
  }
}

// The right button between the twin cursors grabs the pair.
void MouseTools::RightDown(const MouseInput& in, int zone, PointerShape* pointer) {
  window_.ActivateFrame();
  window_.TakeFocus();
  if (zone != kZoneBetweenCursors) return;
  const int x = in.x, y = in.y;
  g_.anchor_x = g_.point_x = x;
  g_.anchor_y = g_.point_y = y;
  // Distances from the pointer to the cursors, which keep the pair's spacing during the drag. For
  // cursors at 100 and 160 grabbed at 120 they are -20 and 40, so a pointer at 130 puts the
  // cursors at 110 and 170.
  g_.pair_offset[0] = layout_.cursor_1_x - x;
  g_.pair_offset[1] = layout_.cursor_2_x - x;
  ClearBands();
  g_.panning = g_.dragging_box = false;
  layout_.dragging_cursor_1 = layout_.dragging_cursor_2 = false;
  g_.dragging_pair = true;
  g_.pair_moved = false;
  *pointer = PointerShape::kSlide;
  window_.Repaint();
}

// The pointer that tells what a press in the zone would start.
PointerShape MouseTools::HoverPointer(int zone, bool control) const {
  switch (zone) {
    case kZoneDepth:
    case kZonePlot:
    case kZoneBetweenCursors: {
      // Over a highlighted sample a left press selects its cycle, so the arrow replaces the hand
      // or the zoom pointer.
      if (layout_.highlighting) return PointerShape::kArrow;
      const PlotHost* host = state_.GetHost();
      return host && host->IsMarqueeZoomTool() ? PointerShape::kZoom : PointerShape::kOpenHand;
    }
    case kZoneXLabels: return control ? PointerShape::kOpenHand : PointerShape::kLeftRight;
    case kZoneLeftYLabels:
    case kZoneRightYLabels: return PointerShape::kUpDown;
    case kZoneCursorBox: return PointerShape::kSizing;
    case kZoneCursor1:
    case kZoneCursor2: return PointerShape::kLeftRight;
    default: return PointerShape::kArrow;
  }
}

void MouseTools::Wheel(const MouseInput& in) {
  const int zone = g_.hover_zone;
  switch (zone) {
    case kZoneDepth:
    case kZonePlot:
    case kZoneXLabels:
    case kZoneLeftYLabels:
    case kZoneRightYLabels:
    case kZoneCursor1:
    case kZoneCursor2:
    case kZoneBetweenCursors: break;
    default: return;
  }
  const bool zoom_in = in.wheel_rotation > 0;
  {
    std::lock_guard lock(state_.Mutex());
    for (PlotData* p = state_.GetPlotList(); p; p = p->next) {
      // The x axis is zoomed in every accepted zone except the y labels, so over a cursor x
      // changes alone. A zero scaler is skipped because the next line divides by it.
      if (p->x_axis && zone != kZoneLeftYLabels && zone != kZoneRightYLabels && !layout_.x_axis.empty() &&
          layout_.x_axis[0].scaler != 0.0f) {
        // Reverses the drawing: with x0 = 50, a scaler of 4 and a minimum of 10, column 90 is 40 /
        // 4 + 10 = 20. Taken per plot, because plots may have axes of their own.
        const float v = (in.x - layout_.x0) / layout_.x_axis[0].scaler + p->x_axis->min;
        WheelAxis(state_, *p, *p->x_axis, v, zoom_in);
      }
      if (!p->y_axis || layout_.y_axis.size() < 2) continue;
      const int k = AxisIndex(*p->y_axis);
      const bool y_too = zone == kZoneDepth || zone == kZonePlot || zone == kZoneBetweenCursors ||
                         (zone == kZoneLeftYLabels && k == 0) || (zone == kZoneRightYLabels && k == 1);
      if (!y_too || layout_.y_axis[k].scaler == 0.0f) continue;
      const float v = (layout_.y1 - in.y) / layout_.y_axis[k].scaler + p->y_axis->min;
      WheelAxis(state_, *p, *p->y_axis, v, zoom_in);
    }
    // Cleared before the mutex is released, so no layout pass can come between the new ranges and
    // the cleared flag.
    state_.geometry_calculated.exchange(false);
  }
  window_.Repaint();
  Sync(true, true);
}

void MouseTools::LeftDown(const MouseInput& in, int zone, PointerShape* pointer) {
  window_.TakeFocus();
  const int x = in.x, y = in.y;
  auto start = [&] {
    g_.anchor_x = g_.point_x = x;
    g_.anchor_y = g_.point_y = y;
  };
  switch (zone) {
    case kZoneCursorBox:
      start();
      ClearBands();
      g_.panning = g_.dragging_pair = false;
      layout_.dragging_cursor_1 = layout_.dragging_cursor_2 = false;
      g_.dragging_box = true;
      *pointer = PointerShape::kSizing;
      window_.Repaint();
      break;
    case kZoneCursor1:
    case kZoneCursor2: {
      const bool first = zone == kZoneCursor1;
      const int c = first ? layout_.cursor_1_x : layout_.cursor_2_x;
      // A cursor parked outside the plot was grabbed at the edge, so the grab is measured from
      // that edge. With the cursor at 20, x0 = 50 and a press at 53, the distance is 3 and the
      // first drag brings the cursor in to the edge.
      const int e = c < layout_.x0 ? layout_.x0 : c > layout_.x1 ? layout_.x1 : c;
      // For a cursor drag anchor_x holds the distance from line to pointer, not a column as in the
      // other gestures. It is subtracted from the pointer while dragging, so the line does not
      // jump to it.
      g_.anchor_x = x - e;
      g_.anchor_y = y;
      g_.point_x = x;
      g_.point_y = y;
      ClearBands();
      g_.panning = g_.dragging_box = g_.dragging_pair = false;
      layout_.dragging_cursor_1 = first;
      layout_.dragging_cursor_2 = !first;
      layout_.active_cursor = first ? 1 : 2;
      *pointer = PointerShape::kLeftRight;
      MarkDirtyAndRefresh();
      break;
    }
    case kZoneXLabels:
      start();
      g_.zooming_y[0] = g_.zooming_y[1] = g_.marquee = false;
      if (in.control) {
        g_.panning = true;
        // The zone where a pan began is kept, as the pointer may wander into another one while
        // Drag still has to know which axes stand still.
        g_.pan_zone = kZoneXLabels;
        g_.zooming_x = false;
        *pointer = PointerShape::kGrab;
      } else {
        g_.zooming_x = true;
        g_.panning = false;
        *pointer = PointerShape::kLeftRight;
      }
      window_.Repaint();
      break;
    case kZoneLeftYLabels:
    case kZoneRightYLabels: {
      const int k = zone == kZoneLeftYLabels ? 0 : 1;
      start();
      g_.zooming_y[1 - k] = g_.marquee = g_.zooming_x = g_.dragging_pair = false;
      layout_.dragging_cursor_1 = layout_.dragging_cursor_2 = false;
      if (in.control) {
        g_.panning = true;
        g_.pan_zone = zone;
        *pointer = PointerShape::kGrab;
      } else {
        g_.zooming_y[k] = true;
        *pointer = PointerShape::kUpDown;
      }
      window_.Repaint();
      break;
    }
    case kZoneDepth:
    case kZonePlot:
    case kZoneBetweenCursors: {
      start();
      g_.zooming_x = g_.zooming_y[0] = g_.zooming_y[1] = false;
      layout_.dragging_cursor_1 = layout_.dragging_cursor_2 = false;
      g_.dragging_box = g_.dragging_pair = false;
      PlotHost* host = state_.GetHost();
      if (host && host->IsMarqueeZoomTool()) {
        // With the zoom tool chosen, a press in the depth strip starts neither a marquee nor a
        // pan.
        g_.marquee = zone != kZoneDepth;
        *pointer = g_.marquee ? PointerShape::kZoom : PointerShape::kArrow;
        g_.panning = false;
      } else {
        g_.panning = true;
        g_.pan_zone = zone;
        g_.marquee = false;
        *pointer = PointerShape::kGrab;
      }
      window_.Repaint();
      break;
    }
    default: break;
  }
}

void MouseTools::LeftUp(const MouseInput& in) {
  const int x = in.x, y = in.y;
  const bool have_x = !layout_.x_axis.empty() && layout_.x_axis[0].scaler != 0.0f;
  const bool have_y = layout_.y_axis.size() >= 2;
  // An edge on a tick takes the tick's exact value; elsewhere the pixel is converted with the
  // scaler. On a logarithmic axis the result is an exponent.
  auto x_value = [&](const PlotAxis& axis, int p) {
    return TickValue(layout_.x_axis[0], true, layout_.x0, p)
        .value_or((p - layout_.x0) / layout_.x_axis[0].scaler + axis.min);
  };
  // d is the number of rows by which the axis is drawn higher, so it moves both the first tick and
  // the base line. With y1 = 400, d = 20, a scaler of 5 and a minimum of 0, row 280 is (400 - 280
  // - 20) / 5 = 20.
  auto y_value = [&](const PlotAxis& axis, int k, int p, int d) {
    return TickValue(layout_.y_axis[k], false, layout_.y0 - d, p)
        .value_or((layout_.y1 - p - d) / layout_.y_axis[k].scaler + axis.min);
  };
  // A press and release in the same column is a click, not a zoom, and an empty range never
  // reaches the axis. The branches exclude each other, so one release applies one gesture.
  if (g_.zooming_x && x != g_.anchor_x && have_x) {
    {
      std::lock_guard lock(state_.Mutex());
      for (PlotData* p = state_.GetPlotList(); p; p = p->next) {
        if (!p->x_axis) continue;
        PlotAxis& a = *p->x_axis;
        // Ordering the two columns lets the drag run either way. Both ends are computed before the
        // zoom, since the conversion reads the minimum that the zoom overwrites.
        float low = x_value(a, std::min(g_.anchor_x, x)), high = x_value(a, std::max(g_.anchor_x, x));
        if (a.logarithmic) {
          low = std::pow(10.0f, low);
          high = std::pow(10.0f, high);
        }
        logmessage(LOG_NOTICE, "wxCAPlot::OnMouseEvent: drag_zoom_x finished.  new_x_min: %f new_x_max: %f", low, high);
        zoom_axis(low, high, DragSteps(in.width), a.logarithmic != 0, &a.min, &a.max, &a.steps, &a.magnitude);
        logmessage(LOG_NOTICE,
                   "wxCAPlot::OnMouseEvent: New axis calculated as: min: %f max: %f steps: %u magnitude: %d", a.min,
                   a.max, a.steps, a.magnitude);
      }
      state_.geometry_calculated.exchange(false);
    }
    Sync(true, false);
  } else if ((g_.zooming_y[0] || g_.zooming_y[1]) && y != g_.anchor_y && have_y) {
    const int k = g_.zooming_y[0] ? 0 : 1;
    const int d = k == 0 ? 0 : layout_.waterfall_y_offset;
    if (layout_.y_axis[k].scaler != 0.0f) {
      std::lock_guard lock(state_.Mutex());
      for (PlotData* p = state_.GetPlotList(); p; p = p->next) {
        if (!p->y_axis || p->y_axis->axis_index != k) continue;
        PlotAxis& a = *p->y_axis;
        // The larger row lies lower on the screen and gives the low end, the reverse of the x
        // axis.
        ZoomInto(a, y_value(a, k, std::max(g_.anchor_y, y), d), y_value(a, k, std::min(g_.anchor_y, y), d),
                 DragSteps(in.height));
      }
      state_.geometry_calculated.exchange(false);
    }
    Sync(false, true);
  } else if (g_.marquee && x != g_.anchor_x && y != g_.anchor_y && have_x && have_y) {
    {
      std::lock_guard lock(state_.Mutex());
      for (PlotData* p = state_.GetPlotList(); p; p = p->next) {
        if (PlotAxis* a = p->x_axis) {
          float low = x_value(*a, std::min(g_.anchor_x, x)), high = x_value(*a, std::max(g_.anchor_x, x));
          std::optional<float> held_low, held_high;
          // A marquee reaching past the data does not stretch the axis beyond it.
          const bool held = p->status == STATUS_OK &&
                            (a->data_source_type == PLOT_ABSCISSA ||
                             (a->data_source_type == PLOT_ANALYSIS && a->abscissa_kind == ABSCISSA_FREQUENCY));
          // Only an axis with this known kind of values is held to its data, and the ends are then
          // read from the first and last value.
          if (held) {
            const uint32_t n = a->abscissa_kind == ABSCISSA_CYCLE ? p->cycle_count : p->point_count;
            uint32_t held_count = 0;
            const float* d = AxisValues(a, n, &held_count);
            if (d && held_count > 0) {
              const float first = d[0], last = d[held_count - 1];
              // emplace records the end and returns it, so low and the held value agree. With data
              // from 1, an axis minimum of 0 and a box dragged out to -2, low becomes 0. The old
              // minimum must be read before ZoomInto replaces it.
              if (first > low) low = held_low.emplace(std::min(first, a->min));
              if (high > last) high = held_high.emplace(std::max(last, a->max));
            }
          }
          ZoomInto(*a, low, high, DragSteps(in.width));
          // Must follow ZoomInto, whose new ends and step count give the step size that is kept
          // here.
          if (!a->logarithmic) KeepHeldEnds(*a, held_low, held_high);
        }
        if (PlotAxis* a = p->y_axis) {
          const int k = AxisIndex(*a);
          if (layout_.y_axis[k].scaler != 0.0f)
            ZoomInto(*a, y_value(*a, k, std::max(g_.anchor_y, y), 0), y_value(*a, k, std::min(g_.anchor_y, y), 0),
                     DragSteps(in.height));
        }
      }
      state_.geometry_calculated.exchange(false);
    }
    Sync(true, true);
  } else if (g_.panning) {
    // The drag has already moved the axes, so the release of a pan has nothing left to apply.
    Sync(true, false);
  }
  // Reached by every left release, plain clicks included, so no gesture outlives its button.
  g_.panning = false;
  ClearBands();
  layout_.dragging_cursor_1 = layout_.dragging_cursor_2 = false;
  g_.dragging_box = g_.dragging_pair = false;
  MarkDirtyAndRefresh();
}

void MouseTools::Drag(const MouseInput& in, PointerShape* pointer) {
  const int x = in.x, y = in.y;
  if (g_.panning) {
    if (!layout_.x_axis.empty() && layout_.y_axis.size() >= 2) {
      std::lock_guard lock(state_.Mutex());
      for (PlotData* p = state_.GetPlotList(); p; p = p->next) {
        if (PlotAxis* a = p->x_axis; a && layout_.x_axis[0].scaler != 0.0f) {
          const bool hold = (g_.pan_zone == kZoneLeftYLabels || g_.pan_zone == kZoneRightYLabels) && in.control;
          // The anchor follows the pointer, so an event adds just the motion since the last one.
          // Going from column 100 to 110 at a scaler of 5 gives -2, and a range of 0 to 10 becomes
          // -2 to 8: the curve moves right with the hand.
          const float dx = hold ? 0.0f : (g_.anchor_x - x) / layout_.x_axis[0].scaler;
          a->min += dx;
          a->max += dx;
        }
        if (PlotAxis* a = p->y_axis) {
          const int k = AxisIndex(*a);
          // A pan begun on one side's labels leaves the other side's axis alone. Control is read
          // anew at every event, so letting go of it during a pan from the x labels sets the y
          // axes moving too.
          const bool hold = (g_.pan_zone == kZoneXLabels && in.control) ||
                            (g_.pan_zone == kZoneLeftYLabels && k == 1) || (g_.pan_zone == kZoneRightYLabels && k == 0);
          if (!hold && layout_.y_axis[k].scaler != 0.0f) {
            // The sign is opposite to x because rows grow downwards: dragging down raises both
            // ends and the curve follows.
            const float dy = (y - g_.anchor_y) / layout_.y_axis[k].scaler;
            a->min += dy;
            a->max += dy;
          }
        }
      }
    }
    g_.anchor_x = x;
    g_.anchor_y = y;
    *pointer = PointerShape::kGrab;
    MarkDirtyAndRefresh();
    Sync(true, false);
  } else if (AnyBand()) {
    // Only the band moves; the diagram is laid out again when the button is released.
    g_.point_x = x;
    g_.point_y = y;
    *pointer = g_.zooming_x ? PointerShape::kLeftRight : g_.marquee ? PointerShape::kZoom : PointerShape::kUpDown;
    window_.Repaint();
  } else if (layout_.dragging_cursor_1 || layout_.dragging_cursor_2) {
    int& c = layout_.dragging_cursor_1 ? layout_.cursor_1_x : layout_.cursor_2_x;
    // The upper bound is raised to x0 when x1 lies below it, as std::clamp requires its bounds in
    // order.
    c = std::clamp(x - g_.anchor_x, layout_.x0, std::max(layout_.x0, layout_.x1));
    (layout_.dragging_cursor_1 ? layout_.cursor_1_moved : layout_.cursor_2_moved) = true;
    *pointer = PointerShape::kLeftRight;
    MarkDirtyAndRefresh();
  } else if (g_.dragging_box) {
    // The box is placed relative to the plot's corner, so the motion is added to its offsets and
    // it keeps its place when the plot area moves.
    layout_.cursorbox_x_offset += x - g_.anchor_x;
    layout_.cursorbox_y_offset += y - g_.anchor_y;
    g_.anchor_x = x;
    g_.anchor_y = y;
    *pointer = PointerShape::kSizing;
    MarkDirtyAndRefresh();
  } else if (g_.dragging_pair) {
    // The pointer is held to the plot area, not the cursors. With x0 = 50 and an offset of -20, a
    // pointer at 55 puts cursor 1 at 35, and the pair keeps its spacing.
    if (layout_.x0 <= x && x <= layout_.x1) {
      layout_.cursor_1_x = x + g_.pair_offset[0];
      layout_.cursor_2_x = x + g_.pair_offset[1];
      g_.anchor_x = x;
      g_.anchor_y = y;
      layout_.cursor_1_moved = layout_.cursor_2_moved = true;
      // Tells the coming right release that it ends a drag, so it opens no menu.
      g_.pair_moved = true;
    }
    *pointer = PointerShape::kSlide;
    MarkDirtyAndRefresh();
  }
}

void MouseTools::Highlight(const MouseInput& in, bool search) {
  const PlotData* first = state_.GetPlotList();
  // Pixel positions mean something just while the layout is current, so a gesture that has cleared
  // the geometry flag also ends the highlight until the next layout.
  const bool allowed = Offline() && state_.geometry_calculated.load() && first && first->x_axis && first->y_axis;
  DAQStructure* daq = state_.GetDAQ();
  bool hit = false;
  PlotData* best_plot = nullptr;
  int best_index = -1;
  if (allowed && search && !layout_.x_axis.empty() && layout_.y_axis.size() >= 2 &&
      first->x_axis->abscissa_kind == ABSCISSA_CYCLE && first->y_axis->abscissa_kind == ABSCISSA_CYCLE) {
    // A squared distance, so a sample must lie less than 10 pixels away: 6 across and 7 down make
    // 85 and hit, 6 and 8 make 100 and miss. Of equally near samples the first one found stays.
    int best = 100;
    for (PlotData* p = state_.GetPlotList(); p; p = p->next) {
      if (p->status != STATUS_OK || p->hidden || !p->x_axis || !p->y_axis) continue;
      const PlotAxis& xa = *p->x_axis;
      const PlotAxis& ya = *p->y_axis;
      if (ya.data_source_type != PLOT_DATA && ya.data_source_type != PLOT_ANALYSIS) continue;
      // Only the values the axes hold are read, whatever the plot's cycle count says.
      uint32_t nx = 0, ny = 0;
      const float* xd = AxisValues(&xa, p->cycle_count, &nx);
      const float* yd = AxisValues(&ya, p->cycle_count, &ny);
      if (!xd || !yd) continue;
      const bool sorted = ya.sort_order != 0 && !ya.index_map.empty();
      const AxisLayout& xl = layout_.x_axis[0];
      const AxisLayout& yl = layout_.y_axis[AxisIndex(ya)];
      for (uint32_t i = 0; i < nx; ++i) {
        // On a sorted axis the sample at position i belongs to cycle index_map[i]. A position past
        // the map becomes ny, which the next line skips.
        const uint32_t j = sorted ? (i < ya.index_map.size() ? ya.index_map[i] : ny) : i;
        if (j >= ny) continue;
        const float xv = xa.logarithmic ? safe_log10(xd[i]) : xd[i];
        const float yv = ya.logarithmic ? safe_log10(yd[j]) : yd[j];
        const double pxd = layout_.x0 + double(xl.scaler) * (xv - xa.min);
        const double pyd = layout_.y1 + double(yl.scaler) * (ya.min - yv);
        // Turns away NaN, infinity and far-off positions before the cast to an integer, which
        // would be undefined for them. Below 1e9 the sum of the squares also fits in 64 bits.
        if (!(std::fabs(pxd) < 1e9 && std::fabs(pyd) < 1e9)) continue;
        const int64_t dx = static_cast<int64_t>(pxd) - in.x, dy = static_cast<int64_t>(pyd) - in.y;
        const int64_t d = dx * dx + dy * dy;
        if (d < best) {
          best = static_cast<int>(d);
          best_plot = p;
          best_index = static_cast<int>(i);
          hit = true;
        }
      }
    }
  }
  if (hit) {
    const PlotAxis& ya = *best_plot->y_axis;
    const bool sorted = ya.sort_order != 0 && static_cast<size_t>(best_index) < ya.index_map.size();
    // best_index is the position along x; on a sorted axis the map turns it into the cycle that
    // was measured there.
    const uint32_t cycle = sorted ? ya.index_map[best_index] : static_cast<uint32_t>(best_index);
    // Repaints when the highlight changes and not for every motion over the same sample.
    if (!layout_.highlighting || layout_.highlighted_plot != best_plot || layout_.highlighted_sample != best_index) {
      layout_.highlighted_plot = best_plot;
      layout_.highlighted_sample = best_index;
      layout_.highlighting = true;
      // The hovered cycle counts from 1, unlike the index passed to SetCycle, and -1 stands for
      // none.
      if (daq) daq->hovered_cycle = static_cast<int32_t>(cycle + 1);
      window_.Repaint();
    }
    if (in.action == MouseAction::kDown && in.button == MouseButton::kLeft) SetCycle(cycle);
  } else if (layout_.highlighting) {
    layout_.highlighting = false;
    layout_.highlighted_plot = nullptr;
    layout_.highlighted_sample = -1;
    if (daq) daq->hovered_cycle = -1;
    window_.Repaint();
  }
}

void MouseTools::CursorControlsCycle() {
  const int control = keys_.cursor_controls_cycle;
  const PlotData* first = state_.GetPlotList();
  if (control == 0 || !first || !first->x_axis || layout_.x_axis.empty() || layout_.x_axis[0].scaler == 0.0f) return;
  const PlotAxis& x = *first->x_axis;
  if (x.data_source_type != PLOT_ABSCISSA || x.abscissa_kind != ABSCISSA_CYCLE) return;
  auto follow = [&](int pixel) {
    // Adding a half makes the later truncation round to the nearest cycle. With x0 = 50, a scaler
    // of 10 and a minimum of 0.5, column 119 gives 6.9 + 0.5 + 0.5 = 7.9, so cycle number 7 and
    // index 6.
    const float v = (pixel - layout_.x0) / layout_.x_axis[0].scaler + x.min + 0.5f;
    // Tested before the cast, so NaN and values below 1 change nothing.
    if (!std::isfinite(v) || v < 1.0f || v > 4294967295.0f) return;
    const uint32_t n = static_cast<uint32_t>(v);
    if (n >= 1) SetCycle(n - 1);
  };
  // Dragging the pair counts as dragging both cursors. With control 3 the first branch then wins
  // and the cycle follows cursor 1.
  const bool drag_1 = layout_.dragging_cursor_1 || g_.dragging_pair;
  const bool drag_2 = layout_.dragging_cursor_2 || g_.dragging_pair;
  if (drag_1 && layout_.cursor_mode > 0 && (control == 1 || control == 3))
    follow(layout_.cursor_1_x);
  else if (drag_2 && layout_.cursor_mode == 2 && (control == 2 || control == 3))
    follow(layout_.cursor_2_x);
}

}  // namespace kordal::plot
