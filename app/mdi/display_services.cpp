#include "app/mdi/display_services.h"

#include <wx/dc.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <algorithm>

namespace {

std::optional<std::uint32_t> ReadSystemAppearance() {
  // The widget library's appearance stands in for the "apps use light theme" value.
  return wxSystemSettings::GetAppearance().IsDark() ? 0u : 1u;
}

kordal::app::AppThemeCache& ThemeCache() {
  static kordal::app::AppThemeCache cache(ReadSystemAppearance);
  return cache;
}

wxColour FirstValid(std::initializer_list<wxSystemColour> chain) {
  for (wxSystemColour index : chain) {
    const wxColour colour = wxSystemSettings::GetColour(index);
    if (colour.IsOk()) return colour;
  }
  return wxColour();
}

int Dip(const wxWindow* window, int dip) { return window ? window->FromDIP(dip) : dip; }

}  // namespace

namespace kordal::app {

void SetAppThemeReader(AppThemeReader reader) {
  ThemeCache().SetReader(reader ? std::move(reader) : ReadSystemAppearance);
}

int AppThemeCacheState() { return ThemeCache().State(); }

Rgb ToRgb(const wxColour& colour) {
  if (!colour.IsOk()) return {};
  return {colour.Red(), colour.Green(), colour.Blue()};
}

wxColour ToColour(Rgb rgb) { return wxColour(rgb.red, rgb.green, rgb.blue, wxALPHA_OPAQUE); }

}  // namespace kordal::app

using kordal::app::ToColour;
using kordal::app::ToRgb;

bool IsModernFrameStyleAvailable() { return true; }

bool IsDarkAppTheme() { return ThemeCache().IsDark(); }

void InvalidateAppThemeCache() { ThemeCache().Invalidate(); }

wxColour BlendColours(const wxColour& from, const wxColour& to, int amount) {
  return ToColour(kordal::app::BlendRgb(ToRgb(from), ToRgb(to), amount));
}

wxColour GetCaptionBackgroundColour(const wxWindow*, bool active) {
  if (IsDarkAppTheme()) return ToColour(kordal::app::DarkCaptionBackground(active));
  if (active) {
    const wxColour colour = wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVECAPTION);
    if (colour.IsOk()) return colour;
  }
  return FirstValid({wxSYS_COLOUR_INACTIVECAPTION, wxSYS_COLOUR_BTNFACE, wxSYS_COLOUR_WINDOW});
}

wxColour GetCaptionTextColour(const wxWindow*, bool active) {
  if (IsDarkAppTheme()) return ToColour(kordal::app::DarkCaptionText(active));
  if (!active) return wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
  const wxColour colour = wxSystemSettings::GetColour(wxSYS_COLOUR_CAPTIONTEXT);
  return colour.IsOk() ? colour : *wxBLACK;
}

wxColour GetFrameOutlineColour(const wxWindow* window, bool active) {
  const wxColour caption = GetCaptionBackgroundColour(window, active);
  if (!caption.IsOk()) return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
  return ToColour(kordal::app::OutlineFromCaption(ToRgb(caption)));
}

wxSize GetCaptionButtonSize(const wxWindow* window) {
  const int height = Dip(window, kordal::app::kCaptionButtonHeightDip);
  return wxSize(kordal::app::CaptionButtonWidth(height), height);
}

wxFont GetCaptionGlyphFont(const wxWindow* window) {
  const int height = kordal::app::CaptionGlyphHeight(GetCaptionButtonSize(window).y);
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  if (!font.IsOk()) font = *wxNORMAL_FONT;
  font.SetPixelSize(wxSize(0, height));
  return font;
}

wxFont GetCaptionTitleFont(const wxWindow*) { return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT); }

wxString MakeGlyphLabel(std::uint16_t glyph) { return wxString(wxUniChar(static_cast<unsigned>(glyph))); }
std::uint16_t GetMinimizeGlyph() { return kordal::app::kMinimizeGlyph; }
std::uint16_t GetMaximizeGlyph() { return kordal::app::kMaximizeGlyph; }
std::uint16_t GetRestoreGlyph() { return kordal::app::kRestoreGlyph; }
std::uint16_t GetCloseGlyph() { return kordal::app::kCloseGlyph; }

std::uint16_t GlyphOfLabel(const wxString& label) {
  return label.empty() ? 0 : static_cast<std::uint16_t>(static_cast<wxUint32>(label[0].GetValue()));
}

void DrawCaptionGlyph(wxDC& dc, const wxRect& area, std::uint16_t glyph, const wxColour& colour, int glyph_height) {
  const kordal::app::GlyphShape shape = kordal::app::CaptionGlyphShape(glyph, glyph_height);
  if (shape.lines.empty() && shape.boxes.empty()) return;
  const int x0 = area.x + (area.width - glyph_height) / 2;
  const int y0 = area.y + (area.height - glyph_height) / 2;
  // The icon font's strokes are one pixel wide up to about 20 pixels of glyph height.
  dc.SetPen(wxPen(colour, std::max(1, glyph_height / 20)));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  for (const auto& box : shape.boxes) dc.DrawRectangle(x0 + box.x, y0 + box.y, box.width, box.height);
  for (const auto& line : shape.lines) {
    dc.DrawLine(x0 + line.x1, y0 + line.y1, x0 + line.x2, y0 + line.y2);
    dc.DrawPoint(x0 + line.x2, y0 + line.y2);  // DrawLine leaves out the last point
  }
}

int GetThinBorderWidth(const wxWindow* window) { return std::max(2, Dip(window, kordal::app::kThinBorderDip)); }

int GetResizeBorderWidth(const wxWindow* window) { return std::max(5, Dip(window, kordal::app::kResizeBorderDip)); }

int GetFrameOutlineWidth(const wxWindow*) { return 1; }

int HitTestResizeBorder(const wxWindow* window, const wxPoint& point, int band) {
  if (!window) return kordal::app::HTCLIENT;
  const wxSize size = window->GetClientSize();
  return kordal::app::HitTestResize(size.x, size.y, point.x, point.y, band);
}

int HitTestToSizeCommand(int hit_test) { return kordal::app::SizeCommandForHitTest(hit_test); }

bool RemoveStandardFrameBorders(void* native_handle) { return native_handle != nullptr; }

void FitToParentClientArea(wxWindow* window) {
  if (!window || !window->GetParent()) return;
  const wxSize area = window->GetParent()->GetClientSize();
  if (area.x <= 0 || area.y <= 0) return;
  const wxRect target(0, 0, area.x, area.y);
  if (window->GetRect() != target) window->SetSize(target, wxSIZE_AUTO);
}
