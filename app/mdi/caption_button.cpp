#include "app/mdi/caption_button.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "app/mdi/display_services.h"
#include "app/mdi/mdi.h"

namespace kordal::app {

wxModernCaptionButton::wxModernCaptionButton(wxWindow* parent, int kind, std::uint16_t glyph)
    : m_kind(kind), m_animationTimer(this) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, wxControlNameStr);
  SetDoubleBuffered(true);
  SetLabel(MakeGlyphLabel(glyph));
  SetFont(GetCaptionGlyphFont(this));
  Bind(wxEVT_PAINT, &wxModernCaptionButton::OnPaint, this);
  Bind(wxEVT_ENTER_WINDOW, &wxModernCaptionButton::OnMouseEnter, this);
  Bind(wxEVT_LEAVE_WINDOW, &wxModernCaptionButton::OnMouseLeave, this);
  Bind(wxEVT_LEFT_DOWN, &wxModernCaptionButton::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &wxModernCaptionButton::OnLeftUp, this);
  Bind(wxEVT_MOTION, &wxModernCaptionButton::OnMotion, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &wxModernCaptionButton::OnCaptureLost, this);
  Bind(wxEVT_TIMER, &wxModernCaptionButton::OnTimer, this);
}

wxModernCaptionButton::~wxModernCaptionButton() {
  if (m_animationTimer.IsRunning()) m_animationTimer.Stop();
}

void wxModernCaptionButton::UpdateAnimation() {
  if (!m_animation.AtTargets()) {
    if (!m_animationTimer.IsRunning()) m_animationTimer.Start(CaptionButtonAnimation::kTickMs, wxTIMER_CONTINUOUS);
  } else if (m_animationTimer.IsRunning()) {
    m_animationTimer.Stop();
  }
  Refresh(false);
}

void wxModernCaptionButton::SendClick() {
  wxCommandEvent event(wxEVT_BUTTON, GetId());
  event.SetEventObject(this);
  ProcessWindowEvent(event);
}

bool wxModernCaptionButton::IsFrameActive() const {
  const wxWindow* bar = GetParent();
  const auto* frame = bar ? dynamic_cast<const MdiChildFrame*>(bar->GetParent()) : nullptr;
  return !frame || frame->IsActive();
}

void wxModernCaptionButton::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxRect rect = GetClientRect();
  const wxColour base = GetParent() ? GetParent()->GetBackgroundColour() : wxColour();
  const bool dark = base.IsOk() ? Luminance(ToRgb(base)) < 0.5
                                : Luminance(ToRgb(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW))) < 0.5;
  const wxColour text = GetCaptionTextColour(GetParent(), IsFrameActive());
  const CaptionButtonColours colours =
      CaptionButtonColoursFor(m_kind, ToRgb(base), dark, text.IsOk() ? std::optional<Rgb>(ToRgb(text)) : std::nullopt,
                              m_animation.HoverLevel(), m_animation.PressLevel(), IsEnabled());
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(ToColour(colours.fill)));
  dc.DrawRectangle(rect);
  // No icon font here: the glyph is drawn as shapes at the height the glyph font has.
  DrawCaptionGlyph(dc, rect, GlyphOfLabel(GetLabel()), ToColour(colours.glyph),
                   CaptionGlyphHeight(GetCaptionButtonSize(this).y));
}

void wxModernCaptionButton::OnMouseEnter(wxMouseEvent& event) {
  m_animation.SetHovered(true);
  UpdateAnimation();
  event.Skip();
}

void wxModernCaptionButton::OnMouseLeave(wxMouseEvent& event) {
  m_animation.SetHovered(false);
  if (!HasCapture()) m_animation.SetPressed(false);
  UpdateAnimation();
  event.Skip();
}

void wxModernCaptionButton::OnLeftDown(wxMouseEvent& event) {
  if (IsEnabled()) {
    m_animation.SetPressed(true);
    if (!HasCapture()) CaptureMouse();
    UpdateAnimation();
  }
  event.Skip();
}

void wxModernCaptionButton::OnLeftUp(wxMouseEvent& event) {
  if (HasCapture()) ReleaseMouse();
  const bool click = m_animation.IsPressed() && GetClientRect().Contains(event.GetPosition());
  m_animation.SetPressed(false);
  UpdateAnimation();
  if (click) SendClick();
  event.Skip();
}

void wxModernCaptionButton::OnMotion(wxMouseEvent& event) {
  if (HasCapture()) {
    const bool inside = GetClientRect().Contains(event.GetPosition());
    if (inside != m_animation.IsPressed()) {
      m_animation.SetPressed(inside);
      UpdateAnimation();
    }
  }
  event.Skip();
}

void wxModernCaptionButton::OnCaptureLost(wxMouseCaptureLostEvent&) {
  m_animation.SetPressed(false);
  UpdateAnimation();
}

void wxModernCaptionButton::OnTimer(wxTimerEvent&) {
  m_animation.Tick();
  UpdateAnimation();
}

}  // namespace kordal::app
