#include "app/mdi/mdi.h"

#include <wx/app.h>
#include <wx/mdi.h>
#include <wx/weakref.h>

#include <algorithm>

#include "app/mdi/display_services.h"
#include "app/mdi/frame_metrics.h"
#include "platform/stacking/child_stacking.h"

namespace kordal::app {

namespace {

// The collapsed strip of a modern child frame: 160 dip wide, caption (24 dip) plus 4 dip high.
constexpr int kIconSlotWidthDip = 160;
constexpr int kIconSlotHeightDip = kCaptionButtonHeightDip + 4;
// How much of a frame that is moved with the mouse stays inside the client area.
constexpr int kReachableGripDip = 32;

LayoutRect ToLayout(const wxRect& r) { return {r.x, r.y, r.width, r.height}; }

bool HasFocusWithin(const wxWindow* window) {
  for (const wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
    if (w == window) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client window

MdiClientWindow::MdiClientWindow(MdiParentFrame* parent, long style)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style, "MDIClient"),
      parent_frame_(parent),
      click_activation_(this) {
  Bind(wxEVT_SIZE, &MdiClientWindow::OnSize, this);
  wxEvtHandler::AddFilter(&click_activation_);
  platform::InstallChildDrawOrder(GetHandle(), [this] {
    std::vector<platform::NativeWidget> handles;
    for (MdiChildFrame* child : GetDrawOrder()) handles.push_back(child->GetHandle());
    return handles;
  });
}

MdiClientWindow::~MdiClientWindow() {
  closing_ = true;
  platform::RemoveChildDrawOrder(GetHandle());
  wxEvtHandler::RemoveFilter(&click_activation_);
  // The frames outlive this part of the client while the window hierarchy deletes them.
  for (MdiChildFrame* child : order_.BottomFirst()) child->client_ = nullptr;
  active_ = nullptr;
}

std::vector<MdiChildFrame*> MdiClientWindow::GetChildFrames() const {
  std::vector<MdiChildFrame*> frames;
  for (wxWindow* window : GetChildren()) {
    auto* child = dynamic_cast<MdiChildFrame*>(window);
    if (child && order_.Contains(child)) frames.push_back(child);
  }
  return frames;
}

std::vector<MdiChildFrame*> MdiClientWindow::GetStackingOrder() const { return order_.BottomFirst(); }

std::vector<MdiChildFrame*> MdiClientWindow::GetDrawOrder() const {
  std::vector<MdiChildFrame*> frames = order_.BottomFirst();
  std::stable_partition(frames.begin(), frames.end(), [](MdiChildFrame* c) { return !c->HasMinimisedLook(); });
  return frames;
}

wxSize MdiClientWindow::GetAreaAboveIcons() const {
  const wxSize area = GetClientSize();
  int minimised_count = 0;
  for (MdiChildFrame* child : order_.BottomFirst())
    if (child->IsShown() && child->HasMinimisedLook()) ++minimised_count;
  const wxSize slot = GetIconSlotSize();
  const int icon_rows = IconGridRows(minimised_count, area.x, slot.x);
  return wxSize(area.x, std::max(1, area.y - icon_rows * slot.y));
}

void MdiClientWindow::ActivateChild(MdiChildFrame* child, bool focus) {
  if (closing_ || (child && !order_.Contains(child))) return;
  if (child == active_) {
    if (child) {
      RaiseChildFrame(child);
      if (focus && !HasFocusWithin(child)) child->SetFocus();
    }
    return;
  }
  MdiChildFrame* previous = active_;
  const bool carry_maximised = previous && previous->maximized_ && previous->IsShown() && child &&
                               !child->HasMinimisedLook() && !child->maximized_;
  active_ = child;
  if (child) RaiseChildFrame(child);
  if (carry_maximised) {
    previous->Restore();
    child->Maximize(true);
  }
  if (previous) previous->SendActivation(false);
  if (child) {
    child->SendActivation(true);
    if (focus && !HasFocusWithin(child)) child->SetFocus();
  }
}

void MdiClientWindow::ActivateNext() {
  if (!active_) {
    ActivateChild(TopmostShown());
    return;
  }
  MdiChildFrame* below = TopmostShown(active_);
  if (!below) return;
  MdiChildFrame* previous = active_;
  ActivateChild(below);
  LowerChildFrame(previous);
}

void MdiClientWindow::ActivatePrevious() {
  const std::optional<MdiChildFrame*> bottom =
      order_.Bottom([this](MdiChildFrame* c) { return c->IsShown() && c != active_; });
  if (bottom) ActivateChild(*bottom);
}

void MdiClientWindow::Cascade() {
  std::vector<MdiChildFrame*> frames;
  bool any_minimised = false;
  for (MdiChildFrame* child : order_.BottomFirst()) {
    if (!child->IsShown()) continue;
    if (child->HasMinimisedLook()) {
      any_minimised = true;
      continue;
    }
    frames.push_back(child);
  }
  if (any_minimised) ArrangeIcons();
  for (MdiChildFrame* child : frames)
    if (child->IsMaximized()) child->Restore();
  // The active frame ends in front.
  auto active = std::find(frames.begin(), frames.end(), active_);
  if (active != frames.end()) std::rotate(active, active + 1, frames.end());

  const wxSize area = GetAreaAboveIcons();
  const int step = GetCaptionButtonSize(this).y + 2 * GetFrameOutlineWidth(this);
  const std::vector<LayoutRect> rects = CascadeRects(static_cast<int>(frames.size()), area.x, area.y, step);
  for (size_t i = 0; i < frames.size(); ++i) {
    frames[i]->SetSize(rects[i].x, rects[i].y, rects[i].width, rects[i].height, wxSIZE_ALLOW_MINUS_ONE);
    RaiseChildFrame(frames[i]);
  }
}

void MdiClientWindow::ArrangeIcons() {
  const wxSize area = GetClientSize();
  const wxSize slot = GetIconSlotSize();
  struct Placed {
    MdiChildFrame* child;
    int slot;
  };
  std::vector<Placed> icons;
  for (MdiChildFrame* child : GetChildFrames()) {
    if (!child->IsShown() || !child->HasMinimisedLook()) continue;
    const wxPoint p = child->GetPosition();
    const int current = IconSlotOfPosition(p.x, p.y, area.x, area.y, slot.x, slot.y);
    icons.push_back({child, current < 0 ? INT_MAX : current});
  }
  std::stable_sort(icons.begin(), icons.end(), [](const Placed& a, const Placed& b) { return a.slot < b.slot; });
  for (size_t i = 0; i < icons.size(); ++i) {
    int x = 0, y = 0;
    IconSlotPosition(static_cast<int>(i), area.x, area.y, slot.x, slot.y, x, y);
    icons[i].child->Move(x, y, wxSIZE_ALLOW_MINUS_ONE);
  }
}

wxSize MdiClientWindow::GetIconSlotSize() const {
  int height = 0;
  for (MdiChildFrame* child : order_.BottomFirst())
    if (child->HasMinimisedLook()) height = std::max(height, child->GetSize().y);
  return wxSize(FromDIP(kIconSlotWidthDip), height > 0 ? height : FromDIP(kIconSlotHeightDip));
}

int MdiClientWindow::FirstFreeIconSlot(const MdiChildFrame* except, const wxSize& slot) const {
  const wxSize area = GetClientSize();
  std::vector<int> occupied;
  for (MdiChildFrame* child : order_.BottomFirst()) {
    if (child == except || !child->HasMinimisedLook()) continue;
    const wxPoint p = child->GetPosition();
    occupied.push_back(IconSlotOfPosition(p.x, p.y, area.x, area.y, slot.x, slot.y));
  }
  return LowestFreeIconSlot(occupied);
}

void MdiClientWindow::AddChildFrame(MdiChildFrame* child) {
  order_.Add(child);
  ApplyStacking();
  if (child->IsShown()) ActivateChild(child);
}

void MdiClientWindow::RemoveChildFrame(MdiChildFrame* child) {
  if (!order_.Remove(child)) return;
  if (child == active_) {
    active_ = nullptr;
    if (!closing_) ActivateChild(TopmostShown());
  }
  ApplyStacking();
}

void MdiClientWindow::RaiseChildFrame(MdiChildFrame* child) {
  if (order_.Raise(child)) ApplyStacking();
}

void MdiClientWindow::LowerChildFrame(MdiChildFrame* child) {
  if (order_.Lower(child)) ApplyStacking();
}

void MdiClientWindow::ChildShown(MdiChildFrame* child, bool shown) {
  if (closing_ || !order_.Contains(child)) return;
  // Showing a window puts its native window on top; put it back where it belongs.
  ApplyStacking();
  if (!shown && child == active_) {
    active_ = nullptr;
    child->SendActivation(false);
    ActivateChild(TopmostShown(child));
  } else if (shown && !active_) {
    ActivateChild(TopmostShown());
  }
}

void MdiClientWindow::ApplyStacking() {
  std::vector<platform::NativeWidget> handles;
  for (MdiChildFrame* child : GetDrawOrder()) handles.push_back(child->GetHandle());
  platform::RestackChildWindows(handles);
  Refresh(false);
}

MdiChildFrame* MdiClientWindow::TopmostShown(MdiChildFrame* except) const {
  const std::optional<MdiChildFrame*> top = order_.Top([](MdiChildFrame* c) { return c->IsShown(); },
                                                       except ? std::optional<MdiChildFrame*>(except) : std::nullopt);
  return top ? *top : nullptr;
}

MdiChildFrame* MdiClientWindow::OwningChildFrame(wxWindow* window) const {
  for (wxWindow* w = window; w && !w->IsTopLevel(); w = w->GetParent()) {
    if (w->GetParent() != this) continue;
    auto* child = dynamic_cast<MdiChildFrame*>(w);
    return child && order_.Contains(child) ? child : nullptr;
  }
  return nullptr;
}

void MdiClientWindow::OnSize(wxSizeEvent& event) {
  const wxSize area = GetClientSize();
  for (MdiChildFrame* child : order_.BottomFirst())
    if (child->maximized_) child->SetMaximizedRect();
  // Only what the user sees follows the area: a window still hidden at start-up may pass
  // through sizes the user never meets.
  if (placed_area_.x > 0 && placed_area_.y > 0 && area.x > 0 && area.y > 0 && area != placed_area_ &&
      IsShownOnScreen()) {
    const wxSize slot = GetIconSlotSize();
    const int grip = FromDIP(kReachableGripDip);
    for (MdiChildFrame* child : order_.BottomFirst()) {
      if (child->maximized_) continue;
      const wxRect r = child->GetRect();
      const LayoutRect moved =
          FollowResizedArea(ToLayout(r), child->HasMinimisedLook(), {placed_area_.x, placed_area_.y}, {area.x, area.y},
                            {slot.x, slot.y}, grip);
      if (moved.x != r.x || moved.y != r.y) child->Move(moved.x, moved.y, wxSIZE_ALLOW_MINUS_ONE);
    }
  }
  if (area.x > 0 && area.y > 0) placed_area_ = area;
  event.Skip();
}

int MdiClientWindow::ClickActivation::FilterEvent(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type != wxEVT_LEFT_DOWN && type != wxEVT_RIGHT_DOWN && type != wxEVT_MIDDLE_DOWN && type != wxEVT_LEFT_DCLICK &&
      type != wxEVT_RIGHT_DCLICK && type != wxEVT_MIDDLE_DCLICK)
    return Event_Skip;
  auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (!window || client_->closing_) return Event_Skip;
  MdiChildFrame* child = client_->OwningChildFrame(window);
  // A control that takes the focus on the click keeps it; elsewhere the frame takes it.
  if (child && child != client_->active_) client_->ActivateChild(child, !window->AcceptsFocus());
  return Event_Skip;
}

// ---------------------------------------------------------------------------------------
// Child frame

wxBEGIN_EVENT_TABLE(MdiChildFrame, wxPanel) EVT_CLOSE(MdiChildFrame::OnCloseWindow)
    EVT_CHILD_FOCUS(MdiChildFrame::OnChildFocus) wxEND_EVENT_TABLE()

        MdiChildFrame::MdiChildFrame(MdiParentFrame* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                     const wxSize& size, long style, const wxString& name) {
  Create(parent, id, title, pos, size, style, name);
}

bool MdiChildFrame::Create(MdiParentFrame* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                           const wxSize& size, long style, const wxString& name) {
  MdiClientWindow* client = parent ? parent->GetClientWindow() : nullptr;
  if (!client || client_) return false;
  // New frames land on the next cascade position at three quarters of the client area, as
  // frames without a position and size of their own do on the other platform.
  const wxSize area = client->GetClientSize();
  wxRect rect(pos, size);
  if (pos == wxDefaultPosition || size == wxDefaultSize) {
    const int step = GetCaptionButtonSize(client).y + 2 * GetFrameOutlineWidth(client);
    const int count = static_cast<int>(client->GetStackingOrder().size());
    const LayoutRect r = area.x > 0 && area.y > 0 ? CascadeRects(count + 1, area.x, area.y, step).back()
                                                  : LayoutRect{0, 0, client->FromDIP(400), client->FromDIP(300)};
    if (pos == wxDefaultPosition) rect.SetPosition(wxPoint(r.x, r.y));
    if (size.x < 0) rect.width = r.width;
    if (size.y < 0) rect.height = r.height;
  }
  // Frame styles mean nothing to a child window: the frame draws whatever border it has.
  const long window_style = wxTAB_TRAVERSAL | wxBORDER_NONE | (style & (wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE));
  if (!wxPanel::Create(client, id, rect.GetPosition(), rect.GetSize(), window_style, name)) return false;
  // The widget library takes a window's creation size for its minimum size; a frame has
  // none until its owner sets one, or it could never be sized smaller than it started.
  SetMinSize(wxDefaultSize);
  parent_frame_ = parent;
  client_ = client;
  title_ = title;
  restore_rect_ = GetRect();
  client_->AddChildFrame(this);
  return true;
}

MdiChildFrame::~MdiChildFrame() {
  EndTracking();
  if (client_ && !closing_) client_->RemoveChildFrame(this);
}

void MdiChildFrame::SetTitle(const wxString& title) {
  if (title_ == title) return;
  title_ = title;
  Refresh(false);
}

void MdiChildFrame::SetIcons(const wxIconBundle& icons) {
  icons_ = icons;
  Refresh(false);
}

wxIcon MdiChildFrame::GetIcon() const { return icons_.IsEmpty() ? wxIcon() : icons_.GetIconByIndex(0); }

void MdiChildFrame::Activate() {
  if (client_) client_->ActivateChild(this);
}

void MdiChildFrame::ShowInFront() {
  Show();
  Activate();
}

bool MdiChildFrame::IsActive() const { return client_ && client_->GetActiveChild() == this; }

void MdiChildFrame::SetMaximizedRect() {
  if (!client_) return;
  const wxSize area = client_->GetClientSize();
  if (area.x <= 0 || area.y <= 0) return;
  const wxRect target(0, 0, area.x, area.y);
  if (GetRect() != target) SetSize(target, wxSIZE_ALLOW_MINUS_ONE);
}

void MdiChildFrame::Maximize(bool maximize) {
  if (!maximize) {
    Restore();
    return;
  }
  if (!client_) return;
  if (iconized_) {
    iconized_ = false;
    maximized_before_iconize_ = false;
  } else if (!maximized_) {
    restore_rect_ = GetRect();
  }
  const bool was_maximized = maximized_;
  maximized_ = true;
  SetMaximizedRect();
  if (!was_maximized) {
    wxMaximizeEvent event(GetId());
    event.SetEventObject(this);
    HandleWindowEvent(event);
  }
  Activate();
}

void MdiChildFrame::Restore() {
  if (iconized_) {
    Iconize(false);
    return;
  }
  if (!maximized_) return;
  maximized_ = false;
  SetSize(restore_rect_, wxSIZE_ALLOW_MINUS_ONE);
}

void MdiChildFrame::Iconize(bool iconize) {
  if (iconize == iconized_) return;
  if (!iconize) {
    iconized_ = false;
    wxIconizeEvent event(GetId(), false);
    event.SetEventObject(this);
    HandleWindowEvent(event);
    if (maximized_before_iconize_) {
      maximized_before_iconize_ = false;
      Maximize(true);
    } else if (!iconized_) {
      SetSize(restore_rect_, wxSIZE_ALLOW_MINUS_ONE);
    }
    return;
  }
  if (!maximized_) restore_rect_ = GetRect();
  maximized_before_iconize_ = maximized_;
  maximized_ = false;
  iconized_ = true;
  wxIconizeEvent event(GetId(), true);
  event.SetEventObject(this);
  HandleWindowEvent(event);
  // A handler may have taken the frame back (the modern frame collapses instead).
  if (!iconized_ || !client_) return;
  const wxSize area = client_->GetClientSize();
  const wxSize slot(FromDIP(kIconSlotWidthDip), FromDIP(kIconSlotHeightDip));
  int x = 0, y = 0;
  IconSlotPosition(client_->FirstFreeIconSlot(this, slot), area.x, area.y, slot.x, slot.y, x, y);
  SetSize(x, y, slot.x, slot.y, wxSIZE_ALLOW_MINUS_ONE);
  if (IsActive()) {
    const std::optional<MdiChildFrame*> next =
        client_->order_.Top([](MdiChildFrame* c) { return c->IsShown() && !c->HasMinimisedLook(); }, this);
    if (next) client_->ActivateChild(*next);
  }
}

bool MdiChildFrame::SystemCommand(int command) {
  switch (command & 0xFFF0) {
    case SC_MOVE: return !maximized_ && BeginTracking(HTCAPTION);
    case SC_SIZE: {
      // Without an edge (the window menu's Size) the bottom-right corner is taken, as the
      // menu leaves no pointer on an edge to choose one.
      const int edge = command & 0xF;
      const int hit = edge == 0 && !wxGetMouseState().LeftIsDown() ? HTBOTTOMRIGHT : HitTestForSizeEdge(edge);
      return hit != HTNOWHERE && !maximized_ && !iconized_ && BeginTracking(hit);
    }
    case SC_MINIMIZE: Iconize(true); return true;
    case SC_MAXIMIZE: Maximize(true); return true;
    case SC_RESTORE:
      Restore();
      if (IsShown()) Activate();
      return true;
    case SC_CLOSE: Close(); return true;
    default: return false;
  }
}

bool MdiChildFrame::SystemCommandFrom(int command, const wxPoint& screen_origin) {
  tracking_origin_ = screen_origin;
  const bool started = SystemCommand(command);
  tracking_origin_.reset();
  return started;
}

void MdiChildFrame::GetTrackSizeLimits(wxSize& min_size, wxSize& max_size) const {
  min_size = GetMinSize();
  max_size = GetMaxSize();
}

wxPoint MdiChildFrame::TrackingGrip(int hit_test) const {
  const wxSize size = GetSize();
  if (hit_test == HTCAPTION) return wxPoint(size.x / 2, std::min(size.y / 2, FromDIP(kCaptionButtonHeightDip) / 2));
  const bool left = hit_test == HTLEFT || hit_test == HTTOPLEFT || hit_test == HTBOTTOMLEFT;
  const bool right = hit_test == HTRIGHT || hit_test == HTTOPRIGHT || hit_test == HTBOTTOMRIGHT;
  const bool top = hit_test == HTTOP || hit_test == HTTOPLEFT || hit_test == HTTOPRIGHT;
  const bool bottom = hit_test == HTBOTTOM || hit_test == HTBOTTOMLEFT || hit_test == HTBOTTOMRIGHT;
  return wxPoint(left ? 0 : right ? size.x - 1 : size.x / 2, top ? 0 : bottom ? size.y - 1 : size.y / 2);
}

bool MdiChildFrame::BeginTracking(int hit_test) {
  if (tracking_hit_ || !client_ || closing_ || !IsShown()) return false;
  // With the button up (a choice from the window menu) the pointer jumps to where the frame
  // is held, and the frame follows it until the next click.
  tracking_until_click_ = !wxGetMouseState().LeftIsDown();
  if (tracking_until_click_) {
    const wxPoint grip = TrackingGrip(hit_test);
    WarpPointer(grip.x, grip.y);
    tracking_mouse_ = ClientToScreen(grip);
  } else {
    tracking_mouse_ = tracking_origin_.value_or(wxGetMousePosition());
  }
  tracking_hit_ = hit_test;
  tracking_rect_ = GetRect();
  Bind(wxEVT_MOTION, &MdiChildFrame::OnTrackMotion, this);
  Bind(wxEVT_LEFT_DOWN, &MdiChildFrame::OnTrackDown, this);
  Bind(wxEVT_LEFT_UP, &MdiChildFrame::OnTrackUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &MdiChildFrame::OnTrackCaptureLost, this);
  CaptureMouse();
  return true;
}

void MdiChildFrame::EndTracking() {
  if (!tracking_hit_) return;
  tracking_hit_ = 0;
  Unbind(wxEVT_MOTION, &MdiChildFrame::OnTrackMotion, this);
  Unbind(wxEVT_LEFT_DOWN, &MdiChildFrame::OnTrackDown, this);
  Unbind(wxEVT_LEFT_UP, &MdiChildFrame::OnTrackUp, this);
  Unbind(wxEVT_MOUSE_CAPTURE_LOST, &MdiChildFrame::OnTrackCaptureLost, this);
  if (HasCapture()) ReleaseMouse();
}

void MdiChildFrame::OnTrackMotion(wxMouseEvent& event) {
  if (!tracking_hit_ || !client_) {
    event.Skip();
    return;
  }
  const wxPoint now = wxGetMousePosition();
  wxSize min_size, max_size;
  GetTrackSizeLimits(min_size, max_size);
  LayoutRect r = DragRect(ToLayout(tracking_rect_), tracking_hit_, now.x - tracking_mouse_.x, now.y - tracking_mouse_.y,
                          {min_size.x, min_size.y}, {max_size.x, max_size.y});
  if (tracking_hit_ == HTCAPTION) {
    const wxSize area = client_->GetClientSize();
    r = KeepReachable(r, area.x, area.y, FromDIP(kReachableGripDip));
  }
  const wxRect target(r.x, r.y, r.width, r.height);
  if (GetRect() != target) SetSize(target, wxSIZE_ALLOW_MINUS_ONE);
}

void MdiChildFrame::OnTrackDown(wxMouseEvent& event) {
  // The click that ends a move or size begun from the window menu goes nowhere else.
  if (tracking_until_click_) {
    EndTracking();
    return;
  }
  event.Skip();
}

void MdiChildFrame::OnTrackUp(wxMouseEvent& event) {
  if (!tracking_until_click_) EndTracking();
  event.Skip();
}

void MdiChildFrame::OnTrackCaptureLost(wxMouseCaptureLostEvent&) { EndTracking(); }

bool MdiChildFrame::Destroy() {
  if (closing_) return true;
  closing_ = true;
  EndTracking();
  if (client_) client_->RemoveChildFrame(this);
  wxPanel::Show(false);
  // Deleted once the event loop is idle, so that a frame may close itself from one of its
  // own handlers; the window hierarchy may delete it sooner when the client goes.
  if (!wxTheApp) return wxPanel::Destroy();
  wxWeakRef<MdiChildFrame> frame(this);
  wxTheApp->CallAfter([frame] {
    if (frame) delete frame.get();
  });
  return true;
}

bool MdiChildFrame::Show(bool show) {
  if (!wxPanel::Show(show)) return false;
  if (client_ && !closing_) client_->ChildShown(this, show);
  return true;
}

void MdiChildFrame::Raise() {
  if (client_ && !closing_)
    client_->RaiseChildFrame(this);
  else
    wxPanel::Raise();
}

void MdiChildFrame::Lower() {
  if (client_ && !closing_)
    client_->LowerChildFrame(this);
  else
    wxPanel::Lower();
}

void MdiChildFrame::SendActivation(bool active) {
  wxActivateEvent event(wxEVT_ACTIVATE, active, GetId());
  event.SetEventObject(this);
  HandleWindowEvent(event);
  Refresh(false);
}

void MdiChildFrame::OnCloseWindow(wxCloseEvent&) { Destroy(); }

void MdiChildFrame::OnChildFocus(wxChildFocusEvent& event) {
  if (client_ && !closing_ && IsShown() && !IsActive()) client_->ActivateChild(this, false);
  event.Skip();
}

// ---------------------------------------------------------------------------------------
// Parent frame

wxBEGIN_EVENT_TABLE(MdiParentFrame, wxFrame) EVT_MENU(wxID_MDI_WINDOW_CASCADE, MdiParentFrame::OnCascade)
    EVT_MENU(wxID_MDI_WINDOW_ARRANGE_ICONS, MdiParentFrame::OnArrangeIcons)
        EVT_MENU(wxID_MDI_WINDOW_NEXT, MdiParentFrame::OnNext) EVT_MENU(wxID_MDI_WINDOW_PREV,
                                                                        MdiParentFrame::OnPrevious) wxEND_EVENT_TABLE()

            MdiParentFrame::MdiParentFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                           const wxSize& size, long style, const wxString& name) {
  Create(parent, id, title, pos, size, style, name);
}

bool MdiParentFrame::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                            const wxSize& size, long style, const wxString& name) {
  const long frame_style = style & ~(wxVSCROLL | wxHSCROLL | wxFRAME_NO_WINDOW_MENU);
  if (!wxFrame::Create(parent, id, title, pos, size, frame_style, name)) return false;
  client_ = new MdiClientWindow(this);
  return true;
}

std::vector<MdiChildFrame*> MdiParentFrame::GetChildFrames() const {
  return client_ ? client_->GetChildFrames() : std::vector<MdiChildFrame*>();
}

void MdiParentFrame::ActivateNext() {
  if (client_) client_->ActivateNext();
}

void MdiParentFrame::ActivatePrevious() {
  if (client_) client_->ActivatePrevious();
}

void MdiParentFrame::Cascade() {
  if (client_) client_->Cascade();
}

void MdiParentFrame::ArrangeIcons() {
  if (client_) client_->ArrangeIcons();
}

bool MdiParentFrame::TryBefore(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_MENU || type == wxEVT_UPDATE_UI) {
    if (MdiChildFrame* child = GetActiveChild()) {
      // An event that comes up from inside the child has been there already.
      auto* from = dynamic_cast<wxWindow*>(event.GetPropagatedFrom());
      if ((!from || !from->IsDescendant(child)) && child->ProcessWindowEventLocally(event)) return true;
    }
  }
  return wxFrame::TryBefore(event);
}

void MdiParentFrame::OnCascade(wxCommandEvent&) { Cascade(); }
void MdiParentFrame::OnArrangeIcons(wxCommandEvent&) { ArrangeIcons(); }
void MdiParentFrame::OnNext(wxCommandEvent&) { ActivateNext(); }
void MdiParentFrame::OnPrevious(wxCommandEvent&) { ActivatePrevious(); }

}  // namespace kordal::app
