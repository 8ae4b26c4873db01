#pragma once
// Display, theme and DPI services shared by the multiple-document parent frame, its child
// frames and their caption buttons: whether the modern frame style is used, the user's
// light or dark app theme, caption and outline colours, caption metrics at the window's DPI,
// the caption glyphs, and the resize hit test of a frame that draws its own caption.
//
// Here the modern style is always used: no child frame has a native caption to keep. The
// app theme is the widget library's system appearance, read once and cached until
// InvalidateAppThemeCache (the frames call it when the system colours change). The caption
// icon fonts do not exist on this platform, so the glyph font only carries the glyph height
// and DrawCaptionGlyph draws the four glyphs as shapes.
//
// GUI thread only. Nothing here reports errors: a null window means 96 DPI and an empty
// client area, an invalid system colour falls through the chains below.
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>

#include "app/mdi/frame_metrics.h"
#include "app/mdi/frame_theme.h"

class wxDC;
class wxWindow;

bool IsModernFrameStyleAvailable();

bool IsDarkAppTheme();
// The next IsDarkAppTheme reads the system appearance again.
void InvalidateAppThemeCache();

// (from x (255 - amount) + to x amount) / 255 per channel with the amount clamped to
// 0..255; opaque. An invalid colour counts as black.
wxColour BlendColours(const wxColour& from, const wxColour& to, int amount);

// Dark: (32, 32, 32) active, (43, 43, 43) inactive. Light: the active or inactive caption
// system colour; the inactive chain falls back to the button face, then the window colour.
wxColour GetCaptionBackgroundColour(const wxWindow* window, bool active);
// Dark: white active, (128, 128, 128) inactive. Light: the caption text colour (black when
// invalid) active, the grey text colour inactive.
wxColour GetCaptionTextColour(const wxWindow* window, bool active);
// The caption colour 34 toward white when dark, 22 toward black when light; the button
// shadow colour when the caption colour is invalid.
wxColour GetFrameOutlineColour(const wxWindow* window, bool active);

// Height 24 dip at the window's DPI, width 3/2 of it; 36 x 24 without a window.
wxSize GetCaptionButtonSize(const wxWindow* window = nullptr);
// The default GUI font with a pixel height of 8/20 of the caption-button height (at least
// 6): 9 pixels at 96 DPI.
wxFont GetCaptionGlyphFont(const wxWindow* window);
wxFont GetCaptionTitleFont(const wxWindow* window);

wxString MakeGlyphLabel(std::uint16_t glyph);
std::uint16_t GetMinimizeGlyph();
std::uint16_t GetMaximizeGlyph();
std::uint16_t GetRestoreGlyph();
std::uint16_t GetCloseGlyph();
// The glyph of a one-glyph label, 0 for an empty label.
std::uint16_t GlyphOfLabel(const wxString& label);

// Draws `glyph` as shapes glyph_height pixels high, centred in `area`, with a pen of
// `colour`; draws nothing for an unknown glyph.
void DrawCaptionGlyph(wxDC& dc, const wxRect& area, std::uint16_t glyph, const wxColour& colour, int glyph_height);

// 2 dip (at least 2 pixels) and 5 dip (at least 5 pixels); 2 and 5 without a window.
int GetThinBorderWidth(const wxWindow* window = nullptr);
int GetResizeBorderWidth(const wxWindow* window = nullptr);
// 1 pixel, not scaled.
int GetFrameOutlineWidth(const wxWindow* frame);

// The resize edge of the window's client area that `point` (client coordinates) lies on,
// for a band `band` pixels wide (HitTestResize); HTCLIENT for a null window.
int HitTestResizeBorder(const wxWindow* window, const wxPoint& point, int band);
// SC_SIZE plus the matching edge for an edge or corner code, else 0.
int HitTestToSizeCommand(int hit_test);

// There are no native border styles to strip here: false for a null handle, else true.
bool RemoveStandardFrameBorders(void* native_handle);

// Gives the window (0, 0) and its parent's client size unless it has them already; does
// nothing without a window or parent, or when the parent's client area is empty.
void FitToParentClientArea(wxWindow* window);

namespace kordal::app {

// Replaces where IsDarkAppTheme reads the theme (tests pose as a system with or without
// the setting); null restores the system appearance. Either way the cache is cleared.
void SetAppThemeReader(AppThemeReader reader);
// -1 not read yet, 0 light, 1 dark.
int AppThemeCacheState();

Rgb ToRgb(const wxColour& colour);
wxColour ToColour(Rgb rgb);

}  // namespace kordal::app
