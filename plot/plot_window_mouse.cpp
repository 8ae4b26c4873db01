// The diagram's mouse and key handlers: wxWidgets events turned into the plain inputs of
// the mouse tools and cursor keys, and the window services those need.
#include <wx/dcclient.h>
#include <wx/utils.h>

#include "plot/plot_frame.h"
#include "plot/plot_window.h"

namespace kordal::plot {

namespace {

PlotFrame* FrameOf(wxWindow* frame) { return dynamic_cast<PlotFrame*>(frame); }

// The button and action of a mouse event; false for an event the tools do not know.
bool Classify(const wxMouseEvent& event, MouseInput* in) {
  const wxEventType type = event.GetEventType();
  struct Row {
    wxEventType type;
    MouseAction action;
    MouseButton button;
  };
  const Row rows[] = {
      {wxEVT_LEFT_DOWN, MouseAction::kDown, MouseButton::kLeft},
      {wxEVT_LEFT_UP, MouseAction::kUp, MouseButton::kLeft},
      {wxEVT_LEFT_DCLICK, MouseAction::kDoubleClick, MouseButton::kLeft},
      {wxEVT_MIDDLE_DOWN, MouseAction::kDown, MouseButton::kMiddle},
      {wxEVT_MIDDLE_UP, MouseAction::kUp, MouseButton::kMiddle},
      {wxEVT_MIDDLE_DCLICK, MouseAction::kDoubleClick, MouseButton::kMiddle},
      {wxEVT_RIGHT_DOWN, MouseAction::kDown, MouseButton::kRight},
      {wxEVT_RIGHT_UP, MouseAction::kUp, MouseButton::kRight},
      {wxEVT_RIGHT_DCLICK, MouseAction::kDoubleClick, MouseButton::kRight},
      {wxEVT_AUX1_DOWN, MouseAction::kDown, MouseButton::kBack},
      {wxEVT_AUX1_UP, MouseAction::kUp, MouseButton::kBack},
      {wxEVT_AUX1_DCLICK, MouseAction::kDoubleClick, MouseButton::kBack},
      {wxEVT_AUX2_DOWN, MouseAction::kDown, MouseButton::kForward},
      {wxEVT_AUX2_UP, MouseAction::kUp, MouseButton::kForward},
      {wxEVT_AUX2_DCLICK, MouseAction::kDoubleClick, MouseButton::kForward},
      {wxEVT_MOTION, MouseAction::kMotion, MouseButton::kNone},
      {wxEVT_ENTER_WINDOW, MouseAction::kEnter, MouseButton::kNone},
      {wxEVT_LEAVE_WINDOW, MouseAction::kLeave, MouseButton::kNone},
      {wxEVT_MOUSEWHEEL, MouseAction::kWheel, MouseButton::kNone},
      {wxEVT_MAGNIFY, MouseAction::kMagnify, MouseButton::kNone},
  };
  for (const Row& row : rows) {
    if (row.type != type) continue;
    in->action = row.action;
    in->button = row.button;
    return true;
  }
  return false;
}

wxCursor StockPointer(PointerShape pointer) {
  switch (pointer) {
    case PointerShape::kArrow: return wxCursor(wxCURSOR_ARROW);
    case PointerShape::kSizing: return wxCursor(wxCURSOR_SIZING);
    case PointerShape::kSizeWE: return wxCursor(wxCURSOR_SIZEWE);
    case PointerShape::kSizeNS: return wxCursor(wxCURSOR_SIZENS);
    case PointerShape::kSizeNWSE: return wxCursor(wxCURSOR_SIZENWSE);
    case PointerShape::kSizeNESW: return wxCursor(wxCURSOR_SIZENESW);
    default: return wxNullCursor;
  }
}

}  // namespace

void wxCAPlot::OnMouseEvent(wxMouseEvent& event) {
  MouseInput in;
  if (!Classify(event, &in)) return;
  wxClientDC dc(this);
  PrepareDC(dc);
  const wxPoint logical = event.GetLogicalPosition(dc);
  in.x = logical.x;
  in.y = logical.y;
  in.px = event.GetX();
  in.py = event.GetY();
  GetClientSize(&in.width, &in.height);
  in.dragging = event.Dragging();
  if (in.action == MouseAction::kWheel && event.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL)
    in.wheel_rotation = event.GetWheelRotation();
  // The key as it is held now, not as the event remembers it.
  in.control = wxGetKeyState(WXK_CONTROL);
  mouse_.mouse_enabled = mouse_enabled_;

  const PointerShape pointer = mouse_.OnEvent(in);

  const MouseGesture& g = mouse_.Gesture();
  band_.anchor = wxPoint(g.anchor_x, g.anchor_y);
  band_.point = wxPoint(g.point_x, g.point_y);
  band_.zooming_x = g.zooming_x;
  band_.zooming_y[0] = g.zooming_y[0];
  band_.zooming_y[1] = g.zooming_y[1];
  band_.marquee = g.marquee;

  switch (pointer) {
    case PointerShape::kKeep: return;
    case PointerShape::kGrab: SetCursor(Pointer(PointerImage::kGrab)); break;
    case PointerShape::kOpenHand: SetCursor(Pointer(PointerImage::kOpenHand)); break;
    case PointerShape::kLeftRight: SetCursor(Pointer(PointerImage::kLeftRight)); break;
    case PointerShape::kUpDown: SetCursor(Pointer(PointerImage::kUpDown)); break;
    case PointerShape::kZoom: SetCursor(Pointer(PointerImage::kZoom)); break;
    case PointerShape::kSlide: SetCursor(Pointer(PointerImage::kSlide)); break;
    default: SetCursor(StockPointer(pointer)); break;
  }
}

void wxCAPlot::OnKey(wxKeyEvent& event) {
  const CursorKeyResult result =
      OnCursorKey(CursorKey{event.GetKeyCode(), event.ControlDown()}, layout_, cursor_keys_, state_, state_.GetHost());
  if (result == CursorKeyResult::kSkip) {
    event.Skip();
    return;
  }
  if (result == CursorKeyResult::kRefresh) Refresh(true, nullptr);
}

void wxCAPlot::OnKeyUp(wxKeyEvent& event) {
  OnCursorKeyUp(cursor_keys_);
  event.Skip();
}

bool wxCAPlot::HasFreeFrame() const {
  const PlotFrame* frame = FrameOf(frame_);
  return frame && frame->IsFrameFree();
}

int wxCAPlot::BorderWidth() const { return std::max(5, FromDIP(5)); }

void wxCAPlot::StartFrameResize(FrameEdge edge) {
  PlotFrame* frame = FrameOf(frame_);
  if (!frame) return;
  frame->ActivateFrame();
  if (HasCapture()) ReleaseMouse();
  frame->StartSizing(static_cast<int>(edge));
}

void wxCAPlot::ActivateFrame() {
  if (PlotFrame* frame = FrameOf(frame_)) frame->ActivateFrame();
}

void wxCAPlot::TakeFocus() { SetFocus(); }

void wxCAPlot::ShowContextMenu(MenuKind kind) {
  BuildMenus();
  wxMenu* menu = ContextMenu(kind);
  if (kind == MenuKind::kColourMap) {
    int colour_map = 0;
    {
      std::lock_guard lock(state_.Mutex());
      if (const PlotData* first = state_.GetPlotList()) colour_map = first->colour_map;
    }
    if (wxMenuItem* item = menu->FindItem(kCmdColourMapBase + colour_map)) item->Check(true);
  }
  if (popup_hook_)
    popup_hook_(menu);
  else
    PopupMenu(menu);
}

}  // namespace kordal::plot
