#pragma once
// The two previews of the clock and trigger pages: `wxTriggerWheel`, the crank wheel with its
// teeth, gaps, active edges and the TDC mark, and `wxTriggerPattern`, the clock signal over
// one revolution with the same mark. Both draw through the canvas interface
// (plot/plot_canvas.h) from one `TriggerPreview`; a disabled preview is an empty rectangle.
//
// The wheel type word holds the trigger kind in bits 0-15 (3, 4 and 10: one, two or three
// missing teeth before the first; 11: one tooth; any other kind: a full wheel) and the extra
// single (0x10000) or double (0x20000) gap half a turn on. The angle is where TDC lies after
// the trigger, the first tooth after the gap. GUI thread for the controls.
#include <wx/control.h>

#include <vector>

#include "plot/plot_canvas.h"

namespace kordal::dialogs {

struct TriggerPreview {
  int teeth = 60;
  unsigned word = 4;
  double angle = 90.0;
  bool falling = true;  // the active edge
};

// Which tooth positions carry a tooth, from the gap on.
std::vector<bool> TeethPresent(int teeth, unsigned word);
void DrawTriggerWheel(kordal::plot::PlotCanvas& canvas, const TriggerPreview& preview, int width, int height);
void DrawTriggerPattern(kordal::plot::PlotCanvas& canvas, const TriggerPreview& preview, int width, int height);

}  // namespace kordal::dialogs

// The preview controls; the edge flag is set true by the constructor.
class wxTriggerPreviewBase : public wxControl {
 public:
  wxTriggerPreviewBase(wxWindow* parent, wxWindowID id, int teeth, int word, double angle, const wxSize& minimum);
  const kordal::dialogs::TriggerPreview& preview() const { return preview_; }
  void SetTeeth(int teeth);
  void SetWheelType(int word);
  void SetAngle(double angle);
  void SetEdge(bool falling);

 protected:
  virtual void Draw(kordal::plot::PlotCanvas& canvas, int width, int height) const = 0;

 private:
  void OnPaint(wxPaintEvent& event);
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
