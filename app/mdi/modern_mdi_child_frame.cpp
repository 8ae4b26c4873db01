#include "app/mdi/modern_mdi_child_frame.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "app/mdi/caption_model.h"
#include "app/mdi/display_services.h"
#include "app/mdi/frame_metrics.h"

#include <cmath>

using kordal::app::CaptionLayout;
using kordal::app::CaptionLayoutFor;
using kordal::app::CaptionLook;
using kordal::app::CaptionLookFor;
using kordal::app::HTCAPTION;
using kordal::app::HTCLIENT;
using kordal::app::HTMAXBUTTON;
using kordal::app::LayoutRect;
using kordal::app::MdiChildFrame;
using kordal::app::wxModernCaptionButton;

namespace {

// The collapsed strip: 160 dip wide, 4 dip below the caption.
constexpr int kCollapsedWidthDip = 160;
constexpr int kCollapsedStripDip = 4;
// The smallest content a free frame can be sized to.
constexpr int kMinTrackWidthDip = 120;
constexpr int kMinTrackContentHeightDip = 40;
// The icon area at the left of the caption bar.
constexpr int kIconAreaDip = 22;
constexpr int kIconDip = 16;
constexpr int kIconLeftDip = 4;
constexpr int kTitleGapDip = 4;

wxRect ToRect(const LayoutRect& r) { return wxRect(r.x, r.y, r.width, r.height); }

bool HasFocusWithin(const wxWindow* window) {
  for (const wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
    if (w == window) return true;
  return false;
}

kordal::app::WindowMenuPresenter& MenuPresenter() {
  static kordal::app::WindowMenuPresenter presenter;
  return presenter;
}

}  // namespace

namespace kordal::app {

void SetWindowMenuPresenter(WindowMenuPresenter presenter) { MenuPresenter() = std::move(presenter); }

const wxCursor& CursorForSizing(SizingCursor cursor) {
  static const wxCursor west_east(wxCURSOR_SIZEWE), north_south(wxCURSOR_SIZENS), nwse(wxCURSOR_SIZENWSE),
      nesw(wxCURSOR_SIZENESW);
  switch (cursor) {
    case SizingCursor::kWestEast: return west_east;
    case SizingCursor::kNorthSouth: return north_south;
    case SizingCursor::kNorthWestSouthEast: return nwse;
    case SizingCursor::kNorthEastSouthWest: return nesw;
    default: return wxNullCursor;
  }
}

}  // namespace kordal::app

// ---------------------------------------------------------------------------------------
// Services that read the frame

bool IsFrameZoomed(const wxWin11ModernMDIChildFrame* frame) {
  return frame && !frame->IsCollapsed() && frame->IsMaximized();
}

bool ShowFrameSystemMenu(wxWin11ModernMDIChildFrame* frame, const wxPoint& screen_point) {
  using namespace kordal::app;
  if (!frame || !frame->GetHandle()) return false;
  const WindowMenuItems enabled = WindowMenuItemsFor(frame->IsCollapsed(), frame->IsIconized(), IsFrameZoomed(frame));
  wxMenu menu;
  auto add = [&menu](int command, const wxString& label, bool enable) {
    menu.Append(WindowMenuItemId(command), label);
    menu.Enable(WindowMenuItemId(command), enable);
  };
  add(SC_RESTORE, _("&Restore"), enabled.restore);
  add(SC_MOVE, _("&Move"), enabled.move);
  add(SC_SIZE, _("&Size"), enabled.size);
  add(SC_MINIMIZE, _("Mi&nimize"), enabled.minimize);
  add(SC_MAXIMIZE, _("Ma&ximize"), enabled.maximize);
  menu.AppendSeparator();
  add(SC_CLOSE, _("&Close"), true);
  const wxPoint client = frame->ScreenToClient(screen_point);
  const int choice =
      MenuPresenter() ? MenuPresenter()(frame, menu, client) : frame->GetPopupMenuSelectionFromUser(menu, client);
  if (choice == wxID_NONE || !menu.FindItem(choice) || !menu.IsEnabled(choice)) return false;
  // Carried out after the menu has gone, as a posted command would be; the queued call
  // dies with the frame.
  const int command = WindowMenuCommandOf(choice);
  frame->CallAfter([frame, command] { frame->SystemCommand(command); });
  return true;
}

// ---------------------------------------------------------------------------------------
// Creation

wxWin11ModernMDIChildFrame::wxWin11ModernMDIChildFrame(kordal::app::MdiParentFrame* parent, wxWindowID id,
                                                       const wxString& title, const wxPoint& pos, const wxSize& size,
                                                       long style, const wxString& name) {
  Create(parent, id, title, pos, size, style, name);
}

bool wxWin11ModernMDIChildFrame::Create(kordal::app::MdiParentFrame* parent, wxWindowID id, const wxString& title,
                                        const wxPoint& pos, const wxSize& size, long style, const wxString& name) {
  const long frame_style =
      style | wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER | wxBORDER_NONE;
  if (!MdiChildFrame::Create(parent, id, title, pos, size, frame_style, name)) return false;
  ApplyCaptionMetrics();
  m_minimizedLook = IsIconized();
  m_maximizedLook = IsMaximized();
  m_customCaption = true;
  m_collapsed = false;
  m_sizeHintsSaved = false;
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
  SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  // The paint handler covers the whole frame; a separate erase would only flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  UpdateCaptionMode();
  if (m_customCaption) {
    CreateCaptionBar();
    ApplyCaptionMetrics();
  }
  Bind(wxEVT_SIZE, &wxWin11ModernMDIChildFrame::OnSize, this);
  Bind(wxEVT_MOVE, &wxWin11ModernMDIChildFrame::OnMove, this);
  Bind(wxEVT_ICONIZE, &wxWin11ModernMDIChildFrame::OnIconize, this);
  Bind(wxEVT_IDLE, &wxWin11ModernMDIChildFrame::OnIdle, this);
  Bind(wxEVT_ACTIVATE, &wxWin11ModernMDIChildFrame::OnActivate, this);
  Bind(wxEVT_PAINT, &wxWin11ModernMDIChildFrame::OnPaint, this);
  Bind(wxEVT_ERASE_BACKGROUND, &wxWin11ModernMDIChildFrame::OnEraseBackground, this);
  // What the other platform's window messages did: theme and DPI changes, the keyboard
  // path to the window menu, and the mouse on the frame's own border.
  Bind(wxEVT_SYS_COLOUR_CHANGED, &wxWin11ModernMDIChildFrame::OnSysColourChanged, this);
  Bind(wxEVT_DPI_CHANGED, &wxWin11ModernMDIChildFrame::OnDpiChanged, this);
  Bind(wxEVT_CHAR_HOOK, &wxWin11ModernMDIChildFrame::OnCharHook, this);
  Bind(wxEVT_LEFT_DOWN, &wxWin11ModernMDIChildFrame::OnFrameLeftDown, this);
  Bind(wxEVT_LEFT_DCLICK, &wxWin11ModernMDIChildFrame::OnFrameLeftDClick, this);
  Bind(wxEVT_RIGHT_UP, &wxWin11ModernMDIChildFrame::OnFrameRightUp, this);
  Bind(wxEVT_MOTION, &wxWin11ModernMDIChildFrame::OnFrameMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, &wxWin11ModernMDIChildFrame::OnFrameLeave, this);
  Bind(wxEVT_LEFT_UP, &wxWin11ModernMDIChildFrame::OnCaptionLeftUp, this);
  m_handlersBound = true;
  UpdateCaptionState();
  LayoutCaptionAndContent();
  return true;
}

wxWin11ModernMDIChildFrame::~wxWin11ModernMDIChildFrame() {
  if (!m_handlersBound) return;
  Unbind(wxEVT_SIZE, &wxWin11ModernMDIChildFrame::OnSize, this);
  Unbind(wxEVT_MOVE, &wxWin11ModernMDIChildFrame::OnMove, this);
  Unbind(wxEVT_ICONIZE, &wxWin11ModernMDIChildFrame::OnIconize, this);
  Unbind(wxEVT_IDLE, &wxWin11ModernMDIChildFrame::OnIdle, this);
  Unbind(wxEVT_ACTIVATE, &wxWin11ModernMDIChildFrame::OnActivate, this);
  Unbind(wxEVT_PAINT, &wxWin11ModernMDIChildFrame::OnPaint, this);
  Unbind(wxEVT_ERASE_BACKGROUND, &wxWin11ModernMDIChildFrame::OnEraseBackground, this);
  Unbind(wxEVT_SYS_COLOUR_CHANGED, &wxWin11ModernMDIChildFrame::OnSysColourChanged, this);
  Unbind(wxEVT_DPI_CHANGED, &wxWin11ModernMDIChildFrame::OnDpiChanged, this);
  Unbind(wxEVT_CHAR_HOOK, &wxWin11ModernMDIChildFrame::OnCharHook, this);
  Unbind(wxEVT_LEFT_DOWN, &wxWin11ModernMDIChildFrame::OnFrameLeftDown, this);
  Unbind(wxEVT_LEFT_DCLICK, &wxWin11ModernMDIChildFrame::OnFrameLeftDClick, this);
  Unbind(wxEVT_RIGHT_UP, &wxWin11ModernMDIChildFrame::OnFrameRightUp, this);
  Unbind(wxEVT_MOTION, &wxWin11ModernMDIChildFrame::OnFrameMotion, this);
  Unbind(wxEVT_LEAVE_WINDOW, &wxWin11ModernMDIChildFrame::OnFrameLeave, this);
  Unbind(wxEVT_LEFT_UP, &wxWin11ModernMDIChildFrame::OnCaptionLeftUp, this);
}

void wxWin11ModernMDIChildFrame::UpdateCaptionMode() {
  if (!IsModernFrameStyleAvailable()) {
    m_customCaption = false;
    return;
  }
  if (!GetHandle()) return;
  const bool stripped = RemoveStandardFrameBorders(GetHandle());
  if (!m_captionBar) {
    m_customCaption = stripped;
    return;
  }
  ApplyCaptionColours(IsActive());
  if (m_captionBar->IsShown() != m_customCaption) m_captionBar->Show(m_customCaption);
}

void wxWin11ModernMDIChildFrame::CreateCaptionBar() {
  if (!m_customCaption || m_captionBar) return;
  m_captionBar = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
  m_captionBar->SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_captionBar->SetDoubleBuffered(true);
  m_captionBar->Bind(wxEVT_PAINT, &wxWin11ModernMDIChildFrame::OnCaptionPaint, this);
  m_captionBar->Bind(wxEVT_LEFT_DOWN, &wxWin11ModernMDIChildFrame::OnCaptionLeftDown, this);
  m_captionBar->Bind(wxEVT_LEFT_DCLICK, &wxWin11ModernMDIChildFrame::OnCaptionLeftDClick, this);
  m_captionBar->Bind(wxEVT_RIGHT_UP, &wxWin11ModernMDIChildFrame::OnCaptionRightUp, this);
  m_captionBar->Bind(wxEVT_MOTION, &wxWin11ModernMDIChildFrame::OnCaptionMotion, this);
  m_captionBar->Bind(wxEVT_LEAVE_WINDOW, &wxWin11ModernMDIChildFrame::OnCaptionLeave, this);
  m_captionBar->Bind(wxEVT_LEFT_UP, &wxWin11ModernMDIChildFrame::OnCaptionLeftUp, this);

  // A label draws on its parent's background here, so the title shows the bar's colour
  // without a transparent background style.
  m_titleText =
      new wxStaticText(m_captionBar, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
  m_titleText->SetLabelText(GetTitle());
  m_titleText->Bind(wxEVT_LEFT_DOWN, &wxWin11ModernMDIChildFrame::OnCaptionLeftDown, this);
  m_titleText->Bind(wxEVT_LEFT_DCLICK, &wxWin11ModernMDIChildFrame::OnCaptionLeftDClick, this);
  m_titleText->Bind(wxEVT_RIGHT_UP, &wxWin11ModernMDIChildFrame::OnCaptionRightUp, this);
  m_titleText->Bind(wxEVT_MOTION, &wxWin11ModernMDIChildFrame::OnCaptionMotion, this);
  m_titleText->Bind(wxEVT_LEAVE_WINDOW, &wxWin11ModernMDIChildFrame::OnCaptionLeave, this);
  m_titleText->Bind(wxEVT_LEFT_UP, &wxWin11ModernMDIChildFrame::OnCaptionLeftUp, this);
  m_titleText->SetFont(GetCaptionTitleFont(this));
  // The title shrinks into its ellipsis instead of pushing the buttons off the bar.
  m_titleText->SetMinSize(wxSize(1, -1));

  using kordal::app::kCloseButton;
  using kordal::app::kMaximizeButton;
  using kordal::app::kMinimizeButton;
  m_minimizeButton = new wxModernCaptionButton(m_captionBar, kMinimizeButton, GetMinimizeGlyph());
  m_maximizeButton = new wxModernCaptionButton(m_captionBar, kMaximizeButton, GetMaximizeGlyph());
  m_closeButton = new wxModernCaptionButton(m_captionBar, kCloseButton, GetCloseGlyph());
  m_minimizeButton->Bind(wxEVT_BUTTON, &wxWin11ModernMDIChildFrame::OnMinimizeButton, this);
  m_maximizeButton->Bind(wxEVT_BUTTON, &wxWin11ModernMDIChildFrame::OnMaximizeButton, this);
  m_closeButton->Bind(wxEVT_BUTTON, &wxWin11ModernMDIChildFrame::OnCloseButton, this);

  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->AddSpacer(FromDIP(kIconAreaDip));
  sizer->Add(m_titleText, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(kTitleGapDip));
  sizer->Add(m_minimizeButton, 0, wxEXPAND, 0);
  sizer->Add(m_maximizeButton, 0, wxEXPAND, 0);
  sizer->Add(m_closeButton, 0, wxEXPAND, 0);
  m_captionBar->SetSizer(sizer);
  ApplyCaptionColours(IsActive());
}

void wxWin11ModernMDIChildFrame::ApplyCaptionMetrics() {
  const wxSize button = GetCaptionButtonSize(this);
  m_captionHeight = button.y;
  for (wxModernCaptionButton* b : {m_minimizeButton, m_maximizeButton, m_closeButton}) {
    if (!b) continue;
    b->SetMinSize(button);
    b->SetMaxSize(button);
    b->SetSize(button);
    b->SetFont(GetCaptionGlyphFont(this));
  }
  if (m_titleText) m_titleText->SetFont(GetCaptionTitleFont(this));
  if (m_captionBar && m_captionBar->GetSizer()) m_captionBar->Layout();
}

void wxWin11ModernMDIChildFrame::ApplyCaptionColours(bool active) {
  if (!m_captionBar) return;
  const wxColour bg = GetCaptionBackgroundColour(this, active);
  const wxColour fg = GetCaptionTextColour(this, active);
  bool changed = false;
  if (m_captionBar->GetBackgroundColour() != bg) {
    m_captionBar->SetBackgroundColour(bg);
    changed = true;
  }
  if (m_titleText) {
    if (m_titleText->GetForegroundColour() != fg) {
      m_titleText->SetForegroundColour(fg);
      changed = true;
    }
    if (m_titleText->GetBackgroundColour() != bg) {
      m_titleText->SetBackgroundColour(bg);
      changed = true;
    }
  }
  if (!changed) return;
  m_captionBar->Refresh(false);
  if (m_titleText) m_titleText->Refresh(false);
  for (wxModernCaptionButton* b : {m_minimizeButton, m_maximizeButton, m_closeButton})
    if (b) b->Refresh(false);
}

void wxWin11ModernMDIChildFrame::SetTitleTooltip() {
  if (!m_titleText) return;
  const wxString title = GetTitle();
  const wxString tip = m_titleText->GetTextExtent(title).x > m_titleText->GetSize().x ? title : wxString();
  if (m_titleText->GetToolTipText() != tip) m_titleText->SetToolTip(tip);
}

void wxWin11ModernMDIChildFrame::UpdateCaptionState() {
  const CaptionLook look = CaptionLookFor(m_customCaption, m_collapsed, IsIconized(), IsMaximized());
  m_minimizedLook = look.minimized_look;
  m_maximizedLook = look.maximized_look;
  if (m_customCaption && m_maximizedLook && !m_collapsed) FitToParentClientArea(this);
  if (!m_captionBar) return;
  ApplyCaptionColours(IsActive());
  if (m_titleText && m_titleText->GetLabelText() != GetTitle()) m_titleText->SetLabelText(GetTitle());
  if (m_minimizeButton) {
    m_minimizeButton->SetLabel(MakeGlyphLabel(look.minimize_glyph));
    m_minimizeButton->Refresh(false);
  }
  if (m_maximizeButton) {
    if (m_maximizeButton->IsShown() != look.maximize_shown) m_maximizeButton->Show(look.maximize_shown);
    if (look.maximize_shown) {
      m_maximizeButton->SetLabel(MakeGlyphLabel(look.maximize_glyph));
      m_maximizeButton->Refresh(false);
    }
  }
  if (m_titleText && m_titleText->IsShown() != look.title_shown) m_titleText->Show(look.title_shown);
  if (m_captionBar->IsShown() != look.bar_shown) m_captionBar->Show(look.bar_shown);
  if (m_captionBar->GetSizer()) m_captionBar->Layout();
  // After the layout, so that the rule sees the width the title now has.
  SetTitleTooltip();
  m_captionBar->Refresh(false);
}

void wxWin11ModernMDIChildFrame::LayoutCaptionAndContent() {
  const wxSize client = GetClientSize();
  if (client.x <= 0 || client.y <= 0) return;
  const bool bar_shown = m_customCaption && m_captionBar && m_captionBar->IsShown();
  const CaptionLayout layout =
      CaptionLayoutFor(client.x, client.y, m_captionHeight, m_customCaption, m_maximizedLook, bar_shown);
  if (bar_shown) {
    const wxRect bar = ToRect(layout.bar);
    if (m_captionBar->GetRect() != bar) m_captionBar->SetSize(bar, wxSIZE_ALLOW_MINUS_ONE);
    m_captionBar->Raise();
  }
  const wxRect content = ToRect(layout.content);
  for (wxWindow* child : GetChildren()) {
    if (child == m_captionBar || child->IsTopLevel() || child->GetParent() != this) continue;
    const bool visible = !m_collapsed;
    if (child->IsShown() != visible) {
      if (!visible && HasFocusWithin(child)) {
        if (bar_shown)
          m_captionBar->SetFocus();
        else
          SetFocus();
      }
      child->Show(visible);
    }
    if (m_customCaption && !m_contentHandlersBound) {
      child->Bind(wxEVT_LEFT_DOWN, &wxWin11ModernMDIChildFrame::OnContentLeftDown, this);
      child->Bind(wxEVT_MOTION, &wxWin11ModernMDIChildFrame::OnCaptionMotion, this);
      child->Bind(wxEVT_LEAVE_WINDOW, &wxWin11ModernMDIChildFrame::OnCaptionLeave, this);
    }
    if (visible) {
      if (child->GetRect() != content) child->SetSize(content, wxSIZE_ALLOW_MINUS_ONE);
      child->Lower();
    }
  }
  m_contentHandlersBound = true;
  if (bar_shown) m_captionBar->Raise();
}

// ---------------------------------------------------------------------------------------
// States

bool wxWin11ModernMDIChildFrame::IsFrameMaximized() const { return IsFrameZoomed(this); }

int wxWin11ModernMDIChildFrame::GetCaptionInset() const {
  if (!m_customCaption || !m_captionBar || !m_captionBar->IsShown()) return 0;
  // A maximised frame keeps its bar but has no outline above the content.
  return m_captionHeight + (m_maximizedLook ? 0 : GetFrameOutlineWidth(this));
}

kordal::app::wxModernCaptionButton* wxWin11ModernMDIChildFrame::GetCaptionButton(int kind) const {
  switch (kind) {
    case kordal::app::kMinimizeButton: return m_minimizeButton;
    case kordal::app::kMaximizeButton: return m_maximizeButton;
    case kordal::app::kCloseButton: return m_closeButton;
    default: return nullptr;
  }
}

void wxWin11ModernMDIChildFrame::RestoreSizeHints() {
  if (!m_sizeHintsSaved) return;
  SetSizeHints(m_savedMinSize, m_savedMaxSize);
  m_sizeHintsSaved = false;
}

void wxWin11ModernMDIChildFrame::CollapseToCaption() {
  if (m_collapsed) return;
  // Before anything moves, so that a maximised frame records its maximised rectangle.
  m_restoreRect = GetRect();
  if (IsFrameMaximized()) Restore();
  if (IsIconized()) Iconize(false);
  m_collapsed = true;
  if (!m_sizeHintsSaved) {
    m_savedMinSize = GetMinSize();
    m_savedMaxSize = GetMaxSize();
    m_sizeHintsSaved = true;
  }
  SetSizeHints(wxSize(1, 1),
               wxSize(m_savedMaxSize.x > 0 ? m_savedMaxSize.x : -1, m_savedMaxSize.y > 0 ? m_savedMaxSize.y : -1));
  const wxSize slot(FromDIP(kCollapsedWidthDip),
                    kordal::app::CollapsedHeight(m_captionHeight, FromDIP(kCollapsedStripDip)));
  int x = 0, y = 0;
  if (kordal::app::MdiClientWindow* client = GetClientWindow()) {
    const wxSize area = client->GetClientSize();
    kordal::app::IconSlotPosition(client->FirstFreeIconSlot(this, slot), area.x, area.y, slot.x, slot.y, x, y);
  }
  SetSize(x, y, slot.x, slot.y, wxSIZE_ALLOW_MINUS_ONE);
  Lower();
  UpdateCaptionState();
  LayoutCaptionAndContent();
}

void wxWin11ModernMDIChildFrame::ExpandFromCaption() {
  if (!m_collapsed) return;
  m_collapsed = false;
  RestoreSizeHints();
  if (IsIconized()) Iconize(false);
  if (m_restoreRect.width > 0 && m_restoreRect.height > 0) SetSize(m_restoreRect, wxSIZE_ALLOW_MINUS_ONE);
  Activate();
  UpdateCaptionState();
  LayoutCaptionAndContent();
  Refresh();
}

wxRect wxWin11ModernMDIChildFrame::GetNormalRect() const {
  if (m_collapsed && m_restoreRect.width > 0 && m_restoreRect.height > 0) return m_restoreRect;
  return MdiChildFrame::GetNormalRect();
}

wxSize wxWin11ModernMDIChildFrame::GetNormalMinSize() const {
  return m_sizeHintsSaved ? m_savedMinSize : MdiChildFrame::GetNormalMinSize();
}

void wxWin11ModernMDIChildFrame::Maximize(bool maximize) {
  if (maximize && m_collapsed) ExpandFromCaption();
  MdiChildFrame::Maximize(maximize);
}

void wxWin11ModernMDIChildFrame::Restore() {
  if (m_collapsed) {
    ExpandFromCaption();
    return;
  }
  MdiChildFrame::Restore();
}

void wxWin11ModernMDIChildFrame::Iconize(bool iconize) {
  if (!iconize && m_collapsed) {
    ExpandFromCaption();
    return;
  }
  MdiChildFrame::Iconize(iconize);
}

bool wxWin11ModernMDIChildFrame::SystemCommand(int command) {
  switch (command & 0xFFF0) {
    case kordal::app::SC_MINIMIZE: CollapseToCaption(); return true;
    case kordal::app::SC_RESTORE:
      if (m_collapsed) {
        ExpandFromCaption();
        return true;
      }
      break;
    default: break;
  }
  return MdiChildFrame::SystemCommand(command);
}

void wxWin11ModernMDIChildFrame::ToggleMaximized() {
  if (IsFrameMaximized())
    Restore();
  else
    Maximize(true);
}

void wxWin11ModernMDIChildFrame::GetTrackSizeLimits(wxSize& min_size, wxSize& max_size) const {
  MdiChildFrame::GetTrackSizeLimits(min_size, max_size);
  if (!m_customCaption) return;
  const kordal::app::MdiClientWindow* client = GetClientWindow();
  const wxSize area = client ? client->GetClientSize() : wxSize(0, 0);
  const kordal::app::TrackLimits limits = kordal::app::FrameTrackLimits(
      m_collapsed, m_captionHeight, FromDIP(kCollapsedStripDip), FromDIP(kMinTrackWidthDip),
      FromDIP(kMinTrackContentHeightDip), GetFrameOutlineWidth(this), {min_size.x, min_size.y},
      {max_size.x, max_size.y}, {area.x, area.y});
  min_size = wxSize(limits.min.width, limits.min.height);
  max_size = wxSize(limits.max.width > 0 ? limits.max.width : -1, limits.max.height > 0 ? limits.max.height : -1);
}

void wxWin11ModernMDIChildFrame::DoSetSize(int x, int y, int width, int height, int size_flags) {
  if (m_customCaption && m_collapsed && height >= 0) {
    const int limit = kordal::app::CollapsedHeight(m_captionHeight, FromDIP(kCollapsedStripDip));
    if (height > limit) {
      // Sized open: the frame stays where it is now; the content comes back with the
      // layout that follows the size change.
      m_collapsed = false;
      RestoreSizeHints();
      UpdateCaptionState();
    } else {
      height = limit;
    }
  }
  MdiChildFrame::DoSetSize(x, y, width, height, size_flags);
}

void wxWin11ModernMDIChildFrame::AddChild(wxWindowBase* child) {
  MdiChildFrame::AddChild(child);
  // A view made after the frame (the usual case) is placed below the caption once it has
  // been created; the caption bar's own creation comes before m_captionBar is set.
  if (m_captionBar) m_layoutPending = true;
}

bool wxWin11ModernMDIChildFrame::IsOverCaptionButton(const wxPoint& point) const {
  if (!m_captionBar || !m_captionBar->IsShown()) return false;
  const wxPoint bar = m_captionBar->GetPosition();
  for (const wxModernCaptionButton* b : {m_minimizeButton, m_maximizeButton, m_closeButton}) {
    if (!b || !b->IsShown()) continue;
    if (wxRect(bar + b->GetPosition(), b->GetSize()).Contains(point)) return true;
  }
  return false;
}

int wxWin11ModernMDIChildFrame::NonClientHitTest(const wxPoint& point) const {
  kordal::app::FrameHitInput in;
  const wxSize client = GetClientSize();
  in.width = client.x;
  in.height = client.y;
  in.free = !IsFrameMaximized() && !IsIconized() && !m_collapsed;
  in.grip = std::max(GetResizeBorderWidth(this), GetThinBorderWidth(this));
  in.bar_shown = m_captionBar && m_captionBar->IsShown();
  in.caption_height = m_captionHeight;
  if (in.bar_shown) {
    const wxPoint bar = m_captionBar->GetPosition();
    auto rect = [&bar](const wxModernCaptionButton* b) -> std::optional<LayoutRect> {
      if (!b || !b->IsShown()) return std::nullopt;
      const wxRect r(bar + b->GetPosition(), b->GetSize());
      return LayoutRect{r.x, r.y, r.width, r.height};
    };
    in.buttons = {rect(m_minimizeButton), rect(m_maximizeButton), rect(m_closeButton)};
  }
  return kordal::app::FrameHitTest(in, point.x, point.y);
}

wxColour wxWin11ModernMDIChildFrame::WorkspaceColour() const {
  const wxWindow* parent = GetParent();
  if (parent && parent->GetBackgroundColour().IsOk()) return parent->GetBackgroundColour();
  return wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE);
}

// ---------------------------------------------------------------------------------------
// Frame handlers

void wxWin11ModernMDIChildFrame::OnSize(wxSizeEvent& event) {
  if (m_customCaption && IsFrameMaximized() && !m_collapsed) FitToParentClientArea(this);
  UpdateCaptionState();
  LayoutCaptionAndContent();
  event.Skip();
}

void wxWin11ModernMDIChildFrame::OnMove(wxMoveEvent& event) {
  LayoutCaptionAndContent();
  event.Skip();
}

void wxWin11ModernMDIChildFrame::OnIconize(wxIconizeEvent& event) {
  if (!m_inIconize) {
    m_inIconize = true;
    if (event.IsIconized()) {
      // Never left iconic: the frame takes itself back and collapses instead.
      Iconize(false);
      CollapseToCaption();
      m_inIconize = false;
      return;
    }
    UpdateCaptionState();
    m_inIconize = false;
  }
  event.Skip();
}

void wxWin11ModernMDIChildFrame::OnIdle(wxIdleEvent&) {
  ApplyCaptionColours(IsActive());
  if ((m_collapsed || IsIconized()) != m_minimizedLook || IsFrameMaximized() != m_maximizedLook) {
    UpdateCaptionState();
    LayoutCaptionAndContent();
  }
  if (m_layoutPending) {
    m_layoutPending = false;
    LayoutCaptionAndContent();
  }
  if (m_titleText && m_titleText->GetLabelText() != GetTitle()) {
    m_titleText->SetLabelText(GetTitle());
    if (m_captionBar && m_captionBar->GetSizer()) m_captionBar->Layout();
    SetTitleTooltip();
  }
  const wxIcon icon = CaptionIconSource();
  if (m_captionIcon.IsOk() && !icon.IsOk()) {
    m_captionIcon = wxBitmap();
    m_captionIconSource = wxIcon();
    return;
  }
  // No cache yet, or one of an icon the frame no longer has: the next paint makes it.
  if (icon.IsOk() && m_captionBar && (!m_captionIcon.IsOk() || !m_captionIconSource.IsSameAs(icon)))
    m_captionBar->Refresh(false);
}

void wxWin11ModernMDIChildFrame::OnActivate(wxActivateEvent& event) {
  if (m_captionBar) {
    ApplyCaptionColours(event.GetActive());
    m_captionBar->Raise();
  }
  UpdateCaptionState();
  LayoutCaptionAndContent();
  Refresh(false);
  event.Skip();
}

void wxWin11ModernMDIChildFrame::OnPaint(wxPaintEvent& event) {
  if (!m_customCaption) {
    event.Skip();
    return;
  }
  {
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    if (client.x > 0 && client.y > 0) {
      const wxColour workspace = WorkspaceColour();
      const bool active = IsActive();
      const int b = m_maximizedLook ? 0 : GetFrameOutlineWidth(this);
      const bool bar_shown = m_captionBar && m_captionBar->IsShown();
      dc.SetBackground(wxBrush(workspace));
      dc.Clear();
      const wxRect content = ToRect(kordal::app::PaintedContentRect(client.x, client.y, m_captionHeight, bar_shown, b));
      if (content.width > 0 && content.height > 0) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(m_collapsed ? GetCaptionBackgroundColour(this, active) : GetBackgroundColour()));
        dc.DrawRectangle(content);
      }
      if (b > 0) {
        dc.SetPen(wxPen(GetFrameOutlineColour(this, active), 1));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(0, 0, client.x, client.y);
      }
    }
  }
  // A maximised frame has no outline of its own to draw: what the view paints is the frame.
  if (m_maximizedLook) event.Skip();
}

void wxWin11ModernMDIChildFrame::OnEraseBackground(wxEraseEvent& event) {
  wxDC* dc = event.GetDC();
  if (!dc) return;
  dc->SetBackground(wxBrush(WorkspaceColour()));
  dc->Clear();
}

void wxWin11ModernMDIChildFrame::OnSysColourChanged(wxSysColourChangedEvent& event) {
  InvalidateAppThemeCache();
  UpdateCaptionMode();
  UpdateCaptionState();
  event.Skip();
}

void wxWin11ModernMDIChildFrame::OnDpiChanged(wxDPIChangedEvent& event) {
  // Sizes in dip may stay the same in pixels here while the screen's pixel density
  // changes, so the icon is made again rather than judged by its size.
  m_captionIcon = wxBitmap();
  m_captionIconSource = wxIcon();
  ApplyCaptionMetrics();
  UpdateCaptionState();
  LayoutCaptionAndContent();
  event.Skip();
}

void wxWin11ModernMDIChildFrame::OnCharHook(wxKeyEvent& event) {
  if (m_customCaption && event.GetKeyCode() == WXK_SPACE && event.GetModifiers() == wxMOD_ALT) {
    const bool bar_shown = m_captionBar && m_captionBar->IsShown();
    const wxPoint at(FromDIP(8), bar_shown ? m_captionHeight - FromDIP(2) : FromDIP(6));
    ShowFrameSystemMenu(this, ClientToScreen(at));
    return;
  }
  event.Skip();
}

// The frame's own area is what the other platform called the non-client area: its border
// and whatever no child covers.
void wxWin11ModernMDIChildFrame::OnFrameLeftDown(wxMouseEvent& event) {
  if (!m_customCaption) {
    event.Skip();
    return;
  }
  const int hit = NonClientHitTest(event.GetPosition());
  if (const int size = HitTestToSizeCommand(hit)) {
    if (SystemCommand(size)) return;
  } else if (hit == HTCAPTION) {
    ArmCaptionDrag(event);
    return;
  } else if (hit == HTMAXBUTTON) {
    ToggleMaximized();
    UpdateCaptionState();
    LayoutCaptionAndContent();
    return;
  }
  event.Skip();
}

void wxWin11ModernMDIChildFrame::OnFrameLeftDClick(wxMouseEvent& event) {
  const int hit = m_customCaption ? NonClientHitTest(event.GetPosition()) : HTCLIENT;
  if ((hit == HTCAPTION || hit == HTMAXBUTTON) && !IsIconized()) {
    ToggleMaximized();
    return;
  }
  event.Skip();
}

void wxWin11ModernMDIChildFrame::OnFrameRightUp(wxMouseEvent& event) {
  if (m_customCaption && NonClientHitTest(event.GetPosition()) == HTCAPTION) {
    ShowFrameSystemMenu(this, ClientToScreen(event.GetPosition()));
    return;
  }
  event.Skip();
}

void wxWin11ModernMDIChildFrame::OnFrameMotion(wxMouseEvent& event) {
  FollowCaptionDrag(event);
  const int hit = m_customCaption ? NonClientHitTest(event.GetPosition()) : HTCLIENT;
  SetCursor(kordal::app::CursorForSizing(kordal::app::SizingCursorFor(hit)));
  event.Skip();
}

void wxWin11ModernMDIChildFrame::OnFrameLeave(wxMouseEvent& event) {
  SetCursor(wxNullCursor);
  event.Skip();
}

wxIcon wxWin11ModernMDIChildFrame::CaptionIconSource() const {
  if (GetIcons().IsEmpty()) return wxIcon();
  const wxWindow* bar = m_captionBar ? static_cast<const wxWindow*>(m_captionBar) : this;
  const int pixels = std::lround(FromDIP(kIconDip) * bar->GetContentScaleFactor());
  return GetIcons().GetIcon(wxSize(pixels, pixels), wxIconBundle::FALLBACK_NEAREST_LARGER);
}

void wxWin11ModernMDIChildFrame::OnCaptionPaint(wxPaintEvent&) {
  if (!m_captionBar) return;
  wxAutoBufferedPaintDC dc(m_captionBar);
  wxColour bg = m_captionBar->GetBackgroundColour();
  if (!bg.IsOk()) bg = GetCaptionBackgroundColour(this, IsActive());
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(bg));
  dc.DrawRectangle(m_captionBar->GetClientRect());

  const wxIcon icon = CaptionIconSource();
  if (!icon.IsOk()) return;
  const int s = FromDIP(kIconDip);
  const double scale = m_captionBar->GetContentScaleFactor();
  const int x = FromDIP(kIconLeftDip);
  const int y = (m_captionBar->GetClientSize().y - s) / 2;
  // Made at the screen's pixel density, so that the icon stays sharp on a scaled display.
  const bool cached = m_captionIcon.IsOk() && m_captionIcon.GetDIPSize() == wxSize(s, s) &&
                      m_captionIcon.GetScaleFactor() == scale && m_captionIconSource.IsSameAs(icon);
  if (!cached) {
    wxBitmap bitmap;
    if (bitmap.CopyFromIcon(icon)) {
      wxImage image = bitmap.ConvertToImage();
      const int pixels = std::lround(s * scale);
      if (image.GetWidth() != pixels || image.GetHeight() != pixels)
        image.Rescale(pixels, pixels, wxIMAGE_QUALITY_BILINEAR);
      m_captionIcon = wxBitmap(image, wxBITMAP_SCREEN_DEPTH, scale);
      m_captionIconSource = icon;
    }
  }
  if (m_captionIcon.IsOk()) dc.DrawBitmap(m_captionIcon, x, y, true);
}

// ---------------------------------------------------------------------------------------
// The mouse on caption, title and content

wxPoint wxWin11ModernMDIChildFrame::FramePointOf(const wxMouseEvent& event) const {
  const auto* source = wxDynamicCast(event.GetEventObject(), wxWindow);
  if (!source) return event.GetPosition();
  return ScreenToClient(source->ClientToScreen(event.GetPosition()));
}

bool wxWin11ModernMDIChildFrame::InIconArea(const wxMouseEvent& event) const {
  const auto* source = wxDynamicCast(event.GetEventObject(), wxWindow);
  if (!source || !m_captionBar) return false;
  return m_captionBar->ScreenToClient(source->ClientToScreen(event.GetPosition())).x < FromDIP(kIconAreaDip);
}

bool wxWin11ModernMDIChildFrame::StartSystemTracking(int command) {
  // A control that took the mouse on the press gives it up, as the move loop takes it.
  if (wxWindow* captured = wxWindow::GetCapture(); captured && captured != this && IsDescendant(captured))
    captured->ReleaseMouse();
  return SystemCommand(command);
}

void wxWin11ModernMDIChildFrame::OnCaptionLeftDown(wxMouseEvent& event) {
  if (!m_customCaption) {
    event.Skip();
    return;
  }
  const wxPoint point = FramePointOf(event);
  if (IsOverCaptionButton(point)) {
    event.Skip();
    return;
  }
  const bool free = !IsFrameMaximized() && !IsIconized() && !m_collapsed;
  if (GetHandle() && free) {
    const int command = HitTestToSizeCommand(HitTestResizeBorder(this, point, GetResizeBorderWidth(this)));
    if (command && StartSystemTracking(command)) return;
  }
  if (GetIcon().IsOk() && m_captionBar && !m_collapsed && InIconArea(event)) {
    const wxPoint below_icon = m_captionBar->GetPosition() + wxPoint(0, m_captionHeight);
    ShowFrameSystemMenu(this, ClientToScreen(below_icon));
    return;
  }
  if (m_collapsed) Activate();
  if (GetHandle())
    ArmCaptionDrag(event);
  else
    event.Skip();
}

void wxWin11ModernMDIChildFrame::OnCaptionLeftDClick(wxMouseEvent& event) {
  if (!m_customCaption) return;
  if (GetIcon().IsOk() && m_captionBar && InIconArea(event)) {
    Close(true);
    return;
  }
  if (m_collapsed) {
    ExpandFromCaption();
    return;
  }
  if (IsIconized()) return;
  ToggleMaximized();
  UpdateCaptionState();
  LayoutCaptionAndContent();
}

void wxWin11ModernMDIChildFrame::OnCaptionRightUp(wxMouseEvent& event) {
  const auto* source = wxDynamicCast(event.GetEventObject(), wxWindow);
  ShowFrameSystemMenu(this, (source ? source : this)->ClientToScreen(event.GetPosition()));
}

void wxWin11ModernMDIChildFrame::OnContentLeftDown(wxMouseEvent& event) {
  const bool free = !IsFrameMaximized() && !IsIconized() && !m_collapsed;
  if (m_customCaption && free && wxDynamicCast(event.GetEventObject(), wxWindow)) {
    const int hit = HitTestResizeBorder(this, FramePointOf(event), GetResizeBorderWidth(this));
    const int command = HitTestToSizeCommand(hit);
    if (GetHandle() && hit != HTCLIENT && command && StartSystemTracking(command)) return;
  }
  event.Skip();
}

void wxWin11ModernMDIChildFrame::ArmCaptionDrag(const wxMouseEvent& event) {
  const auto* source = wxDynamicCast(event.GetEventObject(), wxWindow);
  m_dragArmed = true;
  m_dragOrigin = (source ? source : this)->ClientToScreen(event.GetPosition());
}

void wxWin11ModernMDIChildFrame::FollowCaptionDrag(const wxMouseEvent& event) {
  if (!m_dragArmed) return;
  if (!event.LeftIsDown()) {
    m_dragArmed = false;
    return;
  }
  const auto* source = wxDynamicCast(event.GetEventObject(), wxWindow);
  if ((source ? source : this)->ClientToScreen(event.GetPosition()) == m_dragOrigin) return;
  m_dragArmed = false;
  SystemCommandFrom(kordal::app::SC_MOVE | HTCAPTION, m_dragOrigin);
}

void wxWin11ModernMDIChildFrame::OnCaptionLeftUp(wxMouseEvent& event) {
  m_dragArmed = false;
  event.Skip();
}

void wxWin11ModernMDIChildFrame::OnCaptionMotion(wxMouseEvent& event) {
  event.Skip();
  FollowCaptionDrag(event);
  auto* source = wxDynamicCast(event.GetEventObject(), wxWindow);
  if (!source) return;
  if (!m_customCaption || IsFrameMaximized() || IsIconized()) {
    source->SetCursor(wxNullCursor);
    return;
  }
  const int hit = m_collapsed ? HTCLIENT : HitTestResizeBorder(this, FramePointOf(event), GetResizeBorderWidth(this));
  source->SetCursor(kordal::app::CursorForSizing(kordal::app::SizingCursorFor(hit)));
}

void wxWin11ModernMDIChildFrame::OnCaptionLeave(wxMouseEvent& event) {
  if (auto* source = wxDynamicCast(event.GetEventObject(), wxWindow)) source->SetCursor(wxNullCursor);
  event.Skip();
}

// ---------------------------------------------------------------------------------------
// Caption buttons

void wxWin11ModernMDIChildFrame::OnMinimizeButton(wxCommandEvent&) {
  if (m_collapsed)
    ExpandFromCaption();
  else
    CollapseToCaption();
  UpdateCaptionState();
}

void wxWin11ModernMDIChildFrame::OnMaximizeButton(wxCommandEvent&) {
  if (m_collapsed) ExpandFromCaption();
  ToggleMaximized();
  UpdateCaptionState();
  LayoutCaptionAndContent();
}

void wxWin11ModernMDIChildFrame::OnCloseButton(wxCommandEvent&) { Close(true); }
