#pragma once
// The minimise, maximise (or restore) and close buttons on the caption bar of a modern MDI
// child frame (modern_mdi_child_frame.h), which creates three of them per frame and is
// their only user.
//
// A button draws one caption glyph (its label, MakeGlyphLabel) on a flat fill that fades
// toward a hover colour while the pointer is over it and toward a press colour while the
// left button holds it, red for the close button (caption_model.h has the colours and the
// steps). A 16 ms timer runs only while a fade is under way. Releasing the mouse over the
// button after pressing it there sends an ordinary wxEVT_BUTTON command event, which
// travels up to the parents; releasing elsewhere, or losing the mouse capture, sends
// nothing. A disabled button takes no press.
//
// The owner sizes and places the button and switches its label between the glyphs. GUI
// thread only; nothing here fails.
#include <wx/control.h>
#include <wx/timer.h>

#include <cstdint>

#include "app/mdi/caption_model.h"

namespace kordal::app {

class wxModernCaptionButton : public wxControl {
 public:
  wxModernCaptionButton(wxWindow* parent, int kind, std::uint16_t glyph);
  ~wxModernCaptionButton() override;

  int GetKind() const { return m_kind; }
  int GetHoverLevel() const { return m_animation.HoverLevel(); }
  int GetPressLevel() const { return m_animation.PressLevel(); }
  bool IsPressed() const { return m_animation.IsPressed(); }
  bool IsAnimating() const { return m_animationTimer.IsRunning(); }

  // Starts the timer while a level is short of its target and stops it when both are
  // there; repaints either way.
  void UpdateAnimation();
  // Sends the button's wxEVT_BUTTON through its own event handling.
  void SendClick();

  // A click on a caption button leaves the keyboard focus where it was, in the content.
  bool AcceptsFocus() const override { return false; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnMouseEnter(wxMouseEvent& event);
  void OnMouseLeave(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnTimer(wxTimerEvent& event);
  // Whether the frame that owns the caption bar is active (true without such a frame).
  bool IsFrameActive() const;

  int m_kind;
  wxTimer m_animationTimer;
  CaptionButtonAnimation m_animation;
};

}  // namespace kordal::app
