#pragma once
// The two previews of the clock and trigger pages: `wxTriggerWheel`, the crank wheel seen from
// the front with its missing teeth, the TDC line at the top and a red mark at the trigger's TDC
// offset, and `wxTriggerPattern`, the same wheel as the square wave of one revolution with the
// TDC line in the middle and the same mark. Both draw through the canvas interface
// (plot/plot_canvas.h) from one `TriggerPreview`; a disabled preview is a light grey frame.
//
// The code holds the trigger type (1-12) in bits 0-15, plus 0x10000 for an extra single or
// 0x20000 for an extra double missing tooth. The slot layout of a code and the start angle of
// each drawing are plain functions. GUI thread for the controls; the rest is plain data.
#include <wx/control.h>

#include <array>

#include "plot/plot_canvas.h"

namespace kordal::dialogs {

struct TriggerPreview {
  int teeth = 60;  // the clock's resolution, missing teeth included
  unsigned word = 4;
  double angle = 90.0;  // the trigger's TDC offset in degrees
  bool falling = true;  // the active edge
};

// The slots one revolution is drawn in: `slots` in all, the last `missing` of them without
// a tooth, up to four `gaps` among the others drawn without a tooth (-1: unused), missing and
// gap teeth drawn as a faint outline when `outlined`; `step` degrees per slot.
struct SlotLayout {
  int slots = 1;
  int missing = 0;
  bool outlined = true;
  std::array<int, 4> gaps{-1, -1, -1, -1};
  double step = 360.0;
  double half = 180.0;
  bool IsGap(int slot) const;
};
// The layout of a code with `teeth` teeth, the slots limited to `limit` (the pattern's width,
// the wheel's circumference in pixels), then at least 1 and at least the missing teeth; the
// extra-gap bits placed on that final count.
SlotLayout LayoutSlots(int teeth, unsigned word, int limit);

// An angle brought into 0 to 360 (the pattern's mark and start).
double WrapToRevolution(double degrees);
// Where the pattern's first slot starts, with the angle already wrapped.
double PatternStartAngle(const SlotLayout& layout, double wrapped_angle, bool falling);
// Where the wheel's first slot starts (counter-clockwise from 3 o'clock; the angle unwrapped).
double WheelStartAngle(const SlotLayout& layout, double angle, bool falling, unsigned word);
// Whether a code draws the red mark: any but 1 (all 32 bits compared).
bool DrawsMark(unsigned word);

void DrawTriggerWheel(kordal::plot::PlotCanvas& canvas, const TriggerPreview& preview, int width, int height);
void DrawTriggerPattern(kordal::plot::PlotCanvas& canvas, const TriggerPreview& preview, int width, int height);

// The pens of both drawings.
inline constexpr Colour kToothPenColour{0, 0, 0};
inline constexpr Colour kFaintPenColour{192, 192, 192};  // outlines and the TDC line
inline constexpr Colour kMarkPenColour{255, 0, 0};

}  // namespace kordal::dialogs

// The preview controls; the edge flag is set true by the constructor. Each setter stores its
// value and repaints the whole control, as does a size change.
class wxTriggerPreviewBase : public wxControl {
 public:
  wxTriggerPreviewBase(wxWindow* parent, wxWindowID id, int teeth, int word, double angle, const wxSize& minimum);
  const kordal::dialogs::TriggerPreview& preview() const { return preview_; }
  void SetTeeth(int teeth);
  void SetWheelType(int word);
  void SetAngle(double angle);
  void SetEdge(bool falling);
  // Draws the control into `dc` as it paints itself (a bitmap for a picture of it).
  void Render(wxDC& dc) const;

 protected:
  virtual void Draw(kordal::plot::PlotCanvas& canvas, int width, int height) const = 0;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  kordal::dialogs::TriggerPreview preview_;
};

class wxTriggerWheel : public wxTriggerPreviewBase {
 public:
  wxTriggerWheel(wxWindow* parent, wxWindowID id, int teeth, int word, double angle);

 protected:
  void Draw(kordal::plot::PlotCanvas& canvas, int width, int height) const override;
};

class wxTriggerPattern : public wxTriggerPreviewBase {
 public:
  wxTriggerPattern(wxWindow* parent, wxWindowID id, int teeth, int word, double angle);
  void SetPattern(int word) { SetWheelType(word); }

 protected:
  void Draw(kordal::plot::PlotCanvas& canvas, int width, int height) const override;
};
