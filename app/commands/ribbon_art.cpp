/*
 * Paints the ribbon in a flat style by overriding drawing steps of the library's MSW art provider.
 * SetColourScheme derives pens, brushes and colours from two scheme colours and keeps them in
 * members, which the Draw methods then read, so it has to run before anything is painted. SetFlags
 * fits the page borders to the flow direction, and the tab and minimised panel drawing consult the
 * same flags for their layout. Panels, button bars and tool bars first paint the page colour
 * beneath themselves through DrawPartialPageBackground. Text that does not fit is shortened,
 * clipped or broken in two, depending on the element.
 */
#include "app/commands/ribbon_art.h"

#include <wx/dc.h>
#include <wx/frame.h>
#include <wx/ribbon/art_internal.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/ribbon/toolbar.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kordal::app {

// Measures through the callback, so the rule needs no device context. Tries the full label, then
// ever shorter prefixes with an ellipsis, but never keeps fewer than three characters. With 6
// pixels per character and a width of 50, "Acquisition" (66) becomes "Acqui..." (48), since six
// characters and the dots would need 54.
PanelLabelFit FitPanelLabel(const wxString& label, int width, const std::function<int(const wxString&)>& text_width) {
  if (text_width(label) <= width) return {label, false};
  const wxString ellipsis = wxS("...");
  // When even the shortest form is too wide, the whole label is returned with the clipped flag
  // set; DrawPanelBackground then draws it left-aligned and cut off. Testing this first also means
  // the loop below only runs when some shortened form is known to fit.
  if (text_width(label.Mid(0, 3) + ellipsis) > width) return {label, true};
  for (size_t length = label.length() - 1; length > 3; --length) {
    const wxString shortened = label.Mid(0, length) + ellipsis;
    if (text_width(shortened) <= width) return {shortened, false};
  }
  // The loop stops before three characters, the length already found to fit above.
  return {label.Mid(0, 3) + ellipsis, false};
}

}  // namespace kordal::app

namespace {

// Every pen and brush of this look is solid and one pixel wide.
wxPen SolidPen(const wxColour& colour) { return wxPen(colour, 1, wxPENSTYLE_SOLID); }
wxBrush SolidBrush(const wxColour& colour) { return wxBrush(colour, wxBRUSHSTYLE_SOLID); }

// Leaves a transparent pen and the fill brush selected in the device context. Callers that draw an
// outline or a line afterwards have to set their own pen again.
void FillRect(wxDC& dc, const wxRect& rect, const wxColour& colour) {
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(SolidBrush(colour));
  dc.DrawRectangle(rect);
}

// The bitmap helpers of the widget library assert on invalid bitmaps; a missing bitmap
// simply takes no room.
wxSize BitmapSize(const wxBitmap& bitmap) { return bitmap.IsOk() ? bitmap.GetSize() : wxSize(0, 0); }

void DrawMaskedBitmap(wxDC& dc, const wxBitmap& bitmap, int x, int y) {
  if (bitmap.IsOk()) dc.DrawBitmap(bitmap, x, y, true);
}

}  // namespace

// While the base constructor runs, virtual calls do not reach this class, so the base cannot apply
// this look's colours; they are set here once the base is complete. With false, the caller has to
// supply a scheme through SetColourScheme.
wxRibbonMetroArtProvider::wxRibbonMetroArtProvider(bool set_colour_scheme) : wxRibbonMSWArtProvider(set_colour_scheme) {
  // SetFlags compares new flags with this value, and the border sizes set below are those for a
  // horizontal flow, so the two have to start out in agreement.
  m_flags = 0;
  m_tab_label_font = *wxNORMAL_FONT;
  m_button_bar_label_font = *wxNORMAL_FONT;
  m_panel_label_font = *wxNORMAL_FONT;
  if (set_colour_scheme)
    wxRibbonMetroArtProvider::SetColourScheme(wxColour(255, 255, 255), wxColour(120, 174, 229), wxColour(0, 0, 0));

  m_cached_tab_separator_visibility = -10.0;  // no separator cached yet
  m_tab_separation_size = 3;
  m_page_border_left = 2;
  m_page_border_top = 2;
  m_page_border_right = 2;
  m_page_border_bottom = -1;
  m_panel_x_separation_size = 2;
  m_panel_y_separation_size = 1;
  m_tool_group_separation_size = 3;
  m_gallery_bitmap_padding_left_size = 4;
  m_gallery_bitmap_padding_right_size = 4;
  m_gallery_bitmap_padding_top_size = 4;
  m_gallery_bitmap_padding_bottom_size = 4;
}

wxRibbonMetroArtProvider::~wxRibbonMetroArtProvider() = default;

void wxRibbonMetroArtProvider::SetFlags(long flags) {
  // The exclusive-or is non-zero only when the flow direction really changes, so setting the same
  // flags twice does not shift the borders twice. Going vertical turns the constructor's left,
  // right, top and bottom of 2, 2, 2, -1 into 3, 3, 1, -2; going back restores them.
  if ((flags ^ m_flags) & wxRIBBON_BAR_FLOW_VERTICAL) {
    const int step = (flags & wxRIBBON_BAR_FLOW_VERTICAL) ? 1 : -1;
    m_page_border_left += step;
    m_page_border_right += step;
    m_page_border_top -= step;
    m_page_border_bottom -= step;
  }
  // Stored before the loop below, because the arrows redrawn there take their direction from the
  // current flags.
  m_flags = flags;

  // The arrows of galleries and panel buttons point along the flow: setting their colours
  // again makes the base draw those bitmaps anew.
  for (int setting : {wxRIBBON_ART_GALLERY_BUTTON_FACE_COLOUR, wxRIBBON_ART_GALLERY_BUTTON_HOVER_FACE_COLOUR,
                      wxRIBBON_ART_GALLERY_BUTTON_ACTIVE_FACE_COLOUR, wxRIBBON_ART_GALLERY_BUTTON_DISABLED_FACE_COLOUR,
                      wxRIBBON_ART_PANEL_BUTTON_FACE_COLOUR, wxRIBBON_ART_PANEL_BUTTON_HOVER_FACE_COLOUR})
    SetColour(setting, GetColour(setting));
}

// Hands back the colours exactly as they were given, not the adjusted shades, so passing them to
// SetColourScheme again gives the same look. A null pointer skips that colour.
void wxRibbonMetroArtProvider::GetColourScheme(wxColour* primary, wxColour* secondary, wxColour* tertiary) const {
  if (primary) *primary = m_primary_scheme_colour;
  if (secondary) *secondary = m_secondary_scheme_colour;
  if (tertiary) *tertiary = m_tertiary_scheme_colour;
}

// The scheme colours brought into the range this look draws with, and the fixed greys and blues
// that go with every scheme.
struct wxRibbonMetroArtProvider::SchemeShades {
  SchemeShades(const wxColour& primary, const wxColour& secondary) : primary_hsl(primary), secondary_hsl(secondary) {
    // A grey scheme colour has no hue to saturate: its derived colours stay grey.
    constexpr float kGreySaturation = 0.01f;
    // Must be decided before the saturation is remapped: the curve below would lift a saturation
    // of 0 to 0.25 and so tint a grey with an arbitrary hue.
    primary_is_grey = primary_hsl.saturation <= kGreySaturation;
    // The cosine squeezes 0 to 1 smoothly into 0.25 to 0.75: 0 gives 0.25, 0.5 stays 0.5 and 1
    // gives 0.75.
    if (!primary_is_grey)
      primary_hsl.saturation = static_cast<float>(std::cos(primary_hsl.saturation * std::numbers::pi) * -0.25 + 0.5);
    // Luminance ends up between 0.23 and 0.83, so neither black nor white is taken as it is. The
    // constructor's white primary becomes 0.83, and the tab label, 0.49 darker, comes out at 0.34
    // as a dark grey.
    primary_hsl.luminance = static_cast<float>(std::cos(primary_hsl.luminance * std::numbers::pi) * -0.3 + 0.53);
    secondary_is_grey = secondary_hsl.saturation <= kGreySaturation;
    // The secondary colour gets a wider range than the primary: 0.16 to 0.84 for saturation and
    // 0.1 to 0.9 for luminance.
    if (!secondary_is_grey)
      secondary_hsl.saturation =
          static_cast<float>(std::cos(secondary_hsl.saturation * std::numbers::pi) * -0.34 + 0.5);
    secondary_hsl.luminance = static_cast<float>(std::cos(secondary_hsl.luminance * std::numbers::pi) * -0.4 + 0.5);
  }
  // Shifts the adjusted primary by h degrees of hue and by s and l, which are added to saturation
  // and luminance. For a grey, s is dropped, since any added saturation would bring out a hue the
  // scheme does not have.
  wxColour Primary(float h, float s, float l) const {
    return primary_hsl.ShiftHue(h).Saturated(primary_is_grey ? 0.0f : s).Lighter(l).ToRGB();
  }
  wxColour Secondary(float h, float s, float l) const {
    return secondary_hsl.ShiftHue(h).Saturated(secondary_is_grey ? 0.0f : s).Lighter(l).ToRGB();
  }

  wxRibbonHSLColour primary_hsl;
  wxRibbonHSLColour secondary_hsl;
  bool primary_is_grey = false;
  bool secondary_is_grey = false;
  const wxColour light{245, 246, 247};
  const wxColour hover{232, 239, 247};
  const wxColour hover_border{164, 206, 249};
};

// Can be called again at any time to change the scheme, as every derived pen, brush and colour is
// set anew.
void wxRibbonMetroArtProvider::SetColourScheme(const wxColour& primary, const wxColour& secondary,
                                               const wxColour& tertiary) {
  m_primary_scheme_colour = primary;
  m_secondary_scheme_colour = secondary;
  m_tertiary_scheme_colour = tertiary;  // kept for GetColourScheme only

  const SchemeShades shades(primary, secondary);
  // The order of these calls matters: the panel colours copy the tab label colour, and the gallery
  // and tool colours copy the button bar's hover look. Moved ahead of their source, they would
  // pick up the previous scheme.
  SetPageAndTabColours(shades);
  SetPanelColours(shades);
  SetButtonBarColours(shades);
  SetGalleryColours(shades);
  SetToolColours(shades);

  m_cached_tab_separator_visibility = -1.0;  // the cached separator has the old colours
}

// The greys are fixed; only the tab label and the end colour of the tab separator follow the
// scheme.
void wxRibbonMetroArtProvider::SetPageAndTabColours(const SchemeShades& shades) {
  m_page_border_pen = SolidPen(wxColour(218, 219, 220));
  m_page_background_top_colour = shades.light;
  m_page_background_top_gradient_colour = shades.light;
  m_page_background_colour = shades.light;
  m_page_background_gradient_colour = shades.light;

  m_tab_active_background_colour = shades.light;
  m_tab_active_background_gradient_colour = *wxBLUE;
  m_tab_separator_colour = shades.light;
  m_tab_ctrl_background_brush = SolidBrush(wxColour(254, 254, 254));
  m_tab_hover_background_colour = wxColour(253, 253, 253);
  m_tab_hover_background_top_colour = *wxBLUE;
  m_tab_border_pen = SolidPen(wxColour(218, 219, 220));
  m_tab_separator_gradient_colour = shades.Primary(1.7f, -0.15f, -0.18f);
  m_tab_hover_background_top_gradient_colour = *wxBLUE;
  m_tab_label_colour = shades.Primary(4.3f, 0.13f, -0.49f);
  m_tab_hover_background_gradient_colour = *wxBLUE;
}

void wxRibbonMetroArtProvider::SetPanelColours(const SchemeShades& shades) {
  m_panel_minimised_border_gradient_pen = SolidPen(shades.hover);
  m_panel_minimised_border_pen = SolidPen(shades.hover_border);
  m_panel_border_gradient_pen = SolidPen(*wxBLUE);
  m_panel_border_pen = SolidPen(wxColour(226, 227, 228));
  m_panel_hover_label_background_brush = SolidBrush(*wxBLUE);
  m_panel_active_background_colour = shades.Primary(1.6f, -0.18f, 0.18f);
  m_panel_active_background_gradient_colour = shades.Primary(0.5f, 0.34f, 0.05f);
  m_panel_label_colour = shades.Primary(2.8f, -0.14f, -0.45f);
  // Copies the value set by SetPageAndTabColours, so minimised panels are labelled in the same
  // colour as the tabs.
  m_panel_minimised_label_colour = m_tab_label_colour;
  m_panel_hover_button_background_brush = SolidBrush(shades.hover);
  m_panel_hover_button_border_pen = SolidPen(shades.hover_border);
  // Set through SetColour rather than by assigning a member, so that the base also redraws the
  // button's bitmap in the new colour.
  SetColour(wxRIBBON_ART_PANEL_BUTTON_FACE_COLOUR, shades.Primary(1.4f, -0.21f, -0.23f));
  SetColour(wxRIBBON_ART_PANEL_BUTTON_HOVER_FACE_COLOUR, shades.Primary(1.5f, -0.24f, -0.29f));
}

void wxRibbonMetroArtProvider::SetButtonBarColours(const SchemeShades& shades) {
  m_button_bar_label_colour = shades.Primary(2.8f, -0.14f, -0.6f);
  m_button_bar_hover_border_pen = SolidPen(shades.hover_border);
  m_button_bar_hover_background_gradient_colour = shades.hover;
  m_button_bar_hover_background_colour = shades.hover;
  m_button_bar_hover_background_top_gradient_colour = shades.hover;
  m_button_bar_active_border_pen = SolidPen(wxColour(102, 167, 232));
  m_button_bar_active_background_top_colour = *wxYELLOW;
  m_button_bar_active_background_top_gradient_colour = *wxYELLOW;
  // The solid fill of a pressed or toggled button. DrawMinimisedPanel uses it as well, for a panel
  // that is currently expanded.
  m_button_bar_active_background_colour = wxColour(209, 232, 255);
  m_button_bar_active_background_gradient_colour = *wxYELLOW;
}

// Part of the gallery's hover look is the button bar's, set before it.
void wxRibbonMetroArtProvider::SetGalleryColours(const SchemeShades& shades) {
  m_gallery_button_disabled_background_colour = shades.Primary(-2.8f, -0.46f, 0.09f);
  m_gallery_button_disabled_background_top_brush = SolidBrush(shades.Primary(-2.8f, -0.36f, 0.15f));
  m_gallery_hover_background_brush = SolidBrush(shades.Primary(-0.8f, 0.05f, 0.15f));
  m_gallery_border_pen = SolidPen(shades.Primary(0.7f, -0.02f, 0.03f));
  m_gallery_button_background_top_brush = SolidBrush(shades.Primary(0.8f, 0.34f, 0.13f));
  m_gallery_button_background_colour = shades.Primary(1.3f, 0.10f, 0.08f);
  SetColour(wxRIBBON_ART_GALLERY_BUTTON_FACE_COLOUR, shades.Primary(1.4f, -0.21f, -0.23f));
  SetColour(wxRIBBON_ART_GALLERY_BUTTON_HOVER_FACE_COLOUR, shades.Primary(1.5f, -0.24f, -0.29f));
  SetColour(wxRIBBON_ART_GALLERY_BUTTON_ACTIVE_FACE_COLOUR, shades.Primary(1.5f, -0.24f, -0.29f));
  SetColour(wxRIBBON_ART_GALLERY_BUTTON_DISABLED_FACE_COLOUR, shades.Primary(0.0f, -1.0f, 0.0f));
  m_gallery_button_disabled_background_gradient_colour = shades.Primary(1.5f, -0.43f, 0.12f);
  m_gallery_button_background_gradient_colour = shades.Primary(1.7f, 0.11f, 0.09f);
  m_gallery_item_border_pen = SolidPen(shades.Secondary(-3.9f, -0.16f, -0.14f));
  m_gallery_button_hover_background_colour = m_button_bar_hover_background_colour;
  m_gallery_button_hover_background_gradient_colour = m_button_bar_hover_background_gradient_colour;
  m_gallery_button_hover_background_top_brush = SolidBrush(m_button_bar_hover_background_top_gradient_colour);
  m_gallery_button_active_background_colour = shades.Secondary(-9.9f, 0.03f, -0.22f);
  m_gallery_button_active_background_gradient_colour = shades.Secondary(-9.5f, 0.14f, -0.11f);
  m_gallery_button_active_background_top_brush = SolidBrush(shades.Secondary(-9.0f, 0.15f, -0.08f));
}

// The tool bar's border and hover look are the button bar's, set before it.
void wxRibbonMetroArtProvider::SetToolColours(const SchemeShades& shades) {
  m_toolbar_border_pen = m_button_bar_hover_border_pen;
  SetColour(wxRIBBON_ART_TOOLBAR_FACE_COLOUR, shades.Primary(1.4f, -0.17f, -0.22f));
  m_tool_background_top_colour = shades.Primary(-1.9f, -0.07f, 0.06f);
  m_tool_background_top_gradient_colour = shades.Primary(1.4f, 0.12f, 0.08f);
  m_tool_background_colour = shades.hover;
  m_tool_background_gradient_colour = *wxRED;
  m_tool_hover_background_top_colour = m_button_bar_hover_background_top_colour;
  m_tool_hover_background_top_gradient_colour = m_button_bar_hover_background_top_gradient_colour;
  m_tool_hover_background_colour = m_button_bar_hover_background_colour;
  m_tool_hover_background_gradient_colour = m_button_bar_hover_background_gradient_colour;
  m_tool_active_background_top_colour = shades.Secondary(-9.9f, -0.12f, -0.09f);
  m_tool_active_background_top_gradient_colour = shades.Secondary(-8.5f, 0.16f, -0.12f);
  m_tool_active_background_colour = shades.Secondary(-7.9f, 0.16f, -0.20f);
  m_tool_active_background_gradient_colour = shades.Secondary(-6.6f, 0.16f, -0.10f);
}

// Fills `rect` with the page colour when the window lies on a ribbon page, else with white. It
// walks up the parents until it meets a page; for a button bar in an expanded panel the walk goes
// bar, panel, dummy panel, page. A null window finds no page and gives white.
void wxRibbonMetroArtProvider::DrawPartialPageBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect,
                                                         bool /*allow_hovered: the flat fill has no hover*/) {
  // An expanded panel lives in a window of its own; its page is found through the dummy
  // panel that stands in for it on the page.
  wxRibbonPage* page = nullptr;
  wxWindow* parent = wnd;
  // dynamic_cast, not wxDynamicCast: that one converts the pointer to the target type
  // before it checks the type, undefined behaviour when the window is something else.
  wxRibbonPanel* panel = dynamic_cast<wxRibbonPanel*>(wnd);
  if (panel && panel->GetExpandedDummy()) parent = panel->GetExpandedDummy();
  while (parent) {
    // Only the first panel met on the way up is considered, and only until one is found. Jumping
    // to its dummy moves the walk from the separate window back into the bar's own window tree.
    if (!panel) {
      panel = dynamic_cast<wxRibbonPanel*>(parent);
      if (panel && panel->GetExpandedDummy()) parent = panel->GetExpandedDummy();
    }
    // Moves up before testing, so `wnd` itself is not taken as its own page, and a dummy panel set
    // just above leads directly to the page that holds it.
    parent = parent->GetParent();
    if (!parent) break;
    page = dynamic_cast<wxRibbonPage*>(parent);
    if (page) break;
  }
  if (page) {
    FillRect(dc, rect, m_page_background_colour);
  } else {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(rect);
  }
}

// Ignores the pens passed in and uses the member pen, so both callers get the same line whatever
// they hand over.
void wxRibbonMetroArtProvider::DrawPanelBorder(wxDC& dc, const wxRect& rect, wxPen& /*primary_colour*/,
                                               wxPen& /*secondary_colour*/) {
  // Flat panels are separated by a single line on their right.
  dc.SetPen(m_panel_border_pen);
  dc.DrawLine(rect.GetRight(), rect.GetTop(), rect.GetRight(), rect.GetBottom());
}

void wxRibbonMetroArtProvider::DrawTabCtrlBackground(wxDC& dc, wxWindow* /*wnd*/, const wxRect& rect) {
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(m_tab_ctrl_background_brush);
  dc.DrawRectangle(rect);
  dc.SetPen(m_page_border_pen);
  // DrawLine does not paint its end point, so the end lies one pixel past the right edge. This
  // line is the top edge of the page, which an active tab later paints over.
  dc.DrawLine(rect.x, rect.y + rect.height - 1, rect.x + rect.width, rect.y + rect.height - 1);
}

void wxRibbonMetroArtProvider::DrawTab(wxDC& dc, wxWindow* /*wnd*/, const wxRibbonPageTabInfo& tab) {
  const wxRect& r = tab.rect;
  // The hover fill below is two pixels lower than the tab, so nothing sensible is left to draw at
  // this height.
  if (r.height <= 2) return;

  if (tab.active || tab.hovered) {
    // The active fill reaches the tab's last row and covers the line drawn by
    // DrawTabCtrlBackground, while the hover fill stops one row short and leaves it visible. With
    // a height of 24, the rows filled are 1 to 23 and 1 to 22.
    if (tab.active)
      FillRect(dc, wxRect(r.x + 2, r.y + 1, r.width - 3, r.height - 1), m_tab_active_background_colour);
    else
      FillRect(dc, wxRect(r.x + 2, r.y + 1, r.width - 3, r.height - 2), m_tab_hover_background_colour);
    // Left, top and right edges with square corners; the open bottom joins the page.
    const wxPoint border[] = {{1, r.height - 2}, {1, 0}, {r.width - 1, 0}, {r.width - 1, r.height - 1}};
    dc.SetPen(m_tab_border_pen);
    dc.DrawLines(4, border, r.x, r.y);
  }

  wxBitmap icon;
  if ((m_flags & wxRIBBON_BAR_SHOW_PAGE_ICONS) && tab.page) icon = tab.page->GetIcon();
  if (icon.IsOk()) {
    int x = r.x + 4;
    // Without labels the icon has the tab to itself and is centred instead of standing at the
    // left.
    if (!(m_flags & wxRIBBON_BAR_SHOW_PAGE_LABELS)) x = r.x + (r.width - icon.GetWidth()) / 2;
    dc.DrawBitmap(icon, x, r.y + (r.height - 1 - icon.GetHeight()) / 2 + 1, true);
  }

  if ((m_flags & wxRIBBON_BAR_SHOW_PAGE_LABELS) && tab.page) {
    const wxString label = tab.page->GetLabel();
    if (label.empty()) return;
    dc.SetFont(m_tab_label_font);
    dc.SetTextForeground(m_tab_label_colour);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxSize text = dc.GetTextExtent(label);
    // The space for text, less the icon and a gap of 3 when there is one. In a tab 80 wide with a
    // 16 pixel icon, the text area shrinks from 75 to 56 and starts 22 pixels from the tab's left
    // edge.
    int width = r.width - 5;
    int x = r.x + 3;
    if (icon.IsOk()) {
      x += icon.GetWidth() + 3;
      width -= icon.GetWidth() + 3;
    }
    const int y = r.y + (r.height - text.y) / 2;
    if (text.x < width) {
      dc.DrawText(label, x + (width - text.x) / 2 + 1, y);
    } else if (width > 0) {  // a tab too narrow for any text shows none
      // Too long a label starts at the left edge of its area and is cut off at the right, so its
      // beginning stays readable. The clipper's destructor lifts the clipping again.
      wxDCClipper clip(dc, x, r.y, width, r.height);
      dc.DrawText(label, x, y);
    }
  }
}

void wxRibbonMetroArtProvider::DrawPageBackground(wxDC& dc, wxWindow* /*wnd*/, const wxRect& rect) {
  FillRect(dc, rect, m_page_background_colour);
  dc.SetPen(m_page_border_pen);
  // FillRect has left a transparent pen selected, so the border pen is set just before this line.
  // The extra pixel makes up for the end point that DrawLine leaves out.
  dc.DrawLine(rect.GetLeft(), rect.GetBottom(), rect.GetRight() + 1, rect.GetBottom());
}

// Paints the page colour over all of `rect`, then places the label strip, the extension button and
// the border inside the padded area. Without a panel only the background is painted.
void wxRibbonMetroArtProvider::DrawPanelBackground(wxDC& dc, wxRibbonPanel* wnd, const wxRect& rect) {
  DrawPartialPageBackground(dc, wnd, rect, false);
  if (!wnd) return;

  wxRect true_rect(rect);
  RemovePanelPadding(&true_rect);
  const bool has_ext_button = wnd->HasExtButton();

  dc.SetFont(m_panel_label_font);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetTextForeground(m_panel_label_colour);

  const wxString label = wnd->GetLabel();
  wxRect label_rect(true_rect);
  const wxSize label_size = dc.GetTextExtent(label);
  label_rect.x += 1;
  label_rect.width -= 2;
  label_rect.height = label_size.y + 2;
  // The strip sits at the bottom of the padded area, as high as the text plus 2. If that area
  // starts at 0 and is 80 high, a 14 pixel text gives a strip of 16 covering rows 63 to 78.
  label_rect.y = true_rect.GetBottom() - label_rect.height;
  // Makes room for the extension button before the label is fitted, so that text and button cannot
  // overlap. For an area 60 wide starting at 0, the strip ends at column 45, the 14 pixel button
  // takes 45 to 58, and column 59 is left for the border line.
  if (has_ext_button) label_rect.width -= 13;

  const kordal::app::PanelLabelFit fit = kordal::app::FitPanelLabel(
      label, label_rect.width, [&dc](const wxString& text) { return dc.GetTextExtent(text).x; });
  // Measured again because the fitted text may be shorter than the label, and centring needs the
  // width of what is really drawn.
  const wxSize fit_size = dc.GetTextExtent(fit.text);
  const int text_y = label_rect.y + (label_rect.height - fit_size.y) / 2;
  if (fit.clipped) {
    if (!label_rect.IsEmpty()) {  // a panel too small for any text shows none
      wxDCClipper clip(dc, label_rect);
      dc.DrawText(fit.text, label_rect.x, text_y);
    }
  } else {
    dc.DrawText(fit.text, label_rect.x + (label_rect.width - fit_size.x) / 2, text_y);
  }

  if (has_ext_button) {
    const int right = label_rect.GetRight();
    const int bottom = label_rect.GetBottom();
    if (wnd->IsExtButtonHovered()) {
      dc.SetPen(m_panel_hover_button_border_pen);
      dc.SetBrush(m_panel_hover_button_background_brush);
      dc.DrawRectangle(right, bottom - 14, 14, 14);
      DrawMaskedBitmap(dc, m_panel_extension_bitmap[1], right + 3, bottom - 10);
    } else {
      DrawMaskedBitmap(dc, m_panel_extension_bitmap[0], right + 3, bottom - 10);
    }
  }

  if (wnd->GetParent() && wnd->GetParent()->IsKindOf(wxCLASSINFO(wxFrame))) {
    // Shown expanded in a window of its own: a shadow line right and below, then a frame.
    const wxRect shadow(rect.x + 4, rect.y + 4, rect.width, rect.height);
    dc.SetPen(SolidPen(*wxRED));
    dc.DrawLine(shadow.GetLeft(), shadow.GetBottom(), shadow.GetRight(), shadow.GetBottom());
    dc.DrawLine(shadow.GetRight(), shadow.GetTop(), shadow.GetRight(), shadow.GetBottom());
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(m_panel_border_pen);
    dc.DrawRoundedRectangle(rect, 1.0);
  } else {
    DrawPanelBorder(dc, true_rect, m_panel_border_pen, m_panel_border_gradient_pen);
  }
}

// Draws in layers: page colour, state box, label and arrow, preview square, icon, and the border
// line last.
void wxRibbonMetroArtProvider::DrawMinimisedPanel(wxDC& dc, wxRibbonPanel* wnd, const wxRect& rect, wxBitmap& bitmap) {
  DrawPartialPageBackground(dc, wnd, rect, false);
  if (!wnd) return;

  // Two columns narrower than the panel, so the box keeps clear of the separating line on the
  // right: for a width of 50 from 0, the box covers columns 0 to 47 and the line is at 49.
  const wxRect box(rect.x, rect.y + 1, rect.width - 2, rect.height - 2);
  // Being expanded takes precedence over being hovered, so the box keeps its active look while the
  // pointer is on it.
  if (wnd->GetExpandedPanel()) {
    dc.SetPen(m_button_bar_active_border_pen);
    dc.SetBrush(SolidBrush(m_button_bar_active_background_colour));
  } else if (wnd->IsHovered()) {
    dc.SetPen(m_button_bar_hover_border_pen);
    dc.SetBrush(SolidBrush(m_panel_active_background_colour));
  } else {
    dc.SetPen(m_button_bar_hover_border_pen);
    dc.SetBrush(SolidBrush(m_button_bar_hover_background_colour));
  }
  dc.DrawRectangle(box);

  wxRect preview;
  // Draws the label and the arrow and reports where the preview square goes. It runs after the box
  // has been filled, which would otherwise cover the text.
  DrawMinimisedPanelCommon(dc, wnd, rect, &preview);

  dc.SetBrush(SolidBrush(m_panel_active_background_colour));
  dc.SetPen(m_button_bar_hover_border_pen);
  dc.DrawRectangle(preview);

  // The icon is centred in the square less its bottom 7 pixels, so it sits above the middle: a 16
  // pixel icon in the 32 pixel square starts 4 from the top and leaves 12 below.
  if (bitmap.IsOk())
    dc.DrawBitmap(bitmap, preview.x + (preview.width - bitmap.GetWidth()) / 2,
                  preview.y + (preview.height - 7 - bitmap.GetHeight()) / 2, true);

  DrawPanelBorder(dc, rect, m_panel_border_pen, m_panel_border_gradient_pen);
}

// Places a 32 by 32 preview square and the label along the flow: square above text in a horizontal
// bar, square left of text in a vertical one. It does not paint the square itself but returns its
// place through `preview_rect`, which may be null; a null panel gives an empty label.
void wxRibbonMetroArtProvider::DrawMinimisedPanelCommon(wxDC& dc, wxRibbonPanel* wnd, const wxRect& rect,
                                                        wxRect* preview_rect) {
  const bool vertical = (m_flags & wxRIBBON_BAR_FLOW_VERTICAL) != 0;
  wxRect preview(0, 0, 32, 32);
  if (vertical) {
    preview.x = rect.x + 4;
    preview.y = rect.y + (rect.height - preview.height) / 2;
  } else {
    preview.x = rect.x + (rect.width - preview.width) / 2;
    preview.y = rect.y + 4;
  }
  if (preview_rect) *preview_rect = preview;

  dc.SetFont(m_panel_label_font);
  const wxString label = wnd ? wnd->GetLabel() : wxString();
  const wxSize text = dc.GetTextExtent(label);
  int x, y;
  if (vertical) {
    x = preview.x + preview.width + 5;
    y = rect.y + (rect.height - text.y) / 2;
  } else {
    x = rect.x + (rect.width - text.x + 1) / 2;
    y = preview.y + preview.height + 5;
  }
  dc.SetTextForeground(m_panel_minimised_label_colour);
  dc.DrawText(label, x, y);

  wxPoint arrow[3];
  if (vertical) {
    arrow[0] = wxPoint(x + text.x + 5, y + text.y / 2);
    arrow[1] = arrow[0] + wxPoint(-3, 3);
    arrow[2] = arrow[0] + wxPoint(-3, -3);
  } else {
    arrow[0] = wxPoint(rect.width / 2, y + text.y + 5);
    arrow[1] = arrow[0] + wxPoint(-3, -3);
    arrow[2] = arrow[0] + wxPoint(3, -3);
  }
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(SolidBrush(m_panel_minimised_label_colour));
  dc.DrawPolygon(3, arrow, rect.x, rect.y, wxODDEVEN_RULE);
}

// The bar has no surface of its own, so it shows the colour of the page found through its parents.
void wxRibbonMetroArtProvider::DrawButtonBarBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) {
  DrawPartialPageBackground(dc, wnd, rect, true);
}

void wxRibbonMetroArtProvider::DrawButtonBarButton(wxDC& dc, wxWindow* /*wnd*/, const wxRect& rect,
                                                   wxRibbonButtonKind kind, long state, const wxString& label,
                                                   const wxBitmap& bitmap_large, const wxBitmap& bitmap_small) {
  // A toggle is drawn as a normal button, which also keeps DrawButtonBarButtonForeground from
  // adding the dropdown arrow it gives to other kinds. Flipping the active bits makes a toggled
  // button at rest look pressed. Both parameters are local copies, so the caller's state is
  // unchanged.
  if (kind == wxRIBBON_BUTTON_TOGGLE) {
    kind = wxRIBBON_BUTTON_NORMAL;
    if (state & wxRIBBON_BUTTONBAR_BUTTON_TOGGLED) state ^= wxRIBBON_BUTTONBAR_BUTTON_ACTIVE_MASK;
  }

  if (state & (wxRIBBON_BUTTONBAR_BUTTON_HOVER_MASK | wxRIBBON_BUTTONBAR_BUTTON_ACTIVE_MASK)) {
    const bool active = (state & wxRIBBON_BUTTONBAR_BUTTON_ACTIVE_MASK) != 0;
    const wxPen& border = active ? m_button_bar_active_border_pen : m_button_bar_hover_border_pen;
    dc.SetPen(border);

    wxRect background(rect);
    background.Deflate(1);  // moved by (+1, +1), 2 smaller each way
    // The inner area is split into an upper third and the rest, so a rect 66 high gives 21 and 43
    // rows. Both get the same fill, but each has to be cut to the hybrid part separately.
    wxRect top(background);
    top.height = background.height / 3;
    background.y += top.height;
    background.height -= top.height;

    if (kind == wxRIBBON_BUTTON_HYBRID) {
      // A hybrid button shows its state only on the part under the mouse.
      const bool normal_part = (state & wxRIBBON_BUTTONBAR_BUTTON_NORMAL_HOVERED) != 0;
      switch (state & wxRIBBON_BUTTONBAR_BUTTON_SIZE_MASK) {
        case wxRIBBON_BUTTONBAR_BUTTON_LARGE: {
          // The divider lies 4 pixels below the large bitmap, where the label begins. With a 32
          // pixel bitmap it is at row 36: the upper part ends at row 35 and the dropdown part
          // starts at 37, so neither fill covers the line.
          const int divider = rect.y + BitmapSize(bitmap_large).y + 4;
          wxRect part(rect);
          if (normal_part) {
            part.SetBottom(divider - 1);
          } else {
            // SetTop moves the whole rectangle without changing its height, so SetBottom has to
            // follow to bring the lower edge back to the button's own.
            part.SetTop(divider + 1);
            part.SetBottom(rect.GetBottom());
          }
          dc.DrawLine(rect.x, divider, rect.x + rect.width, divider);
          background.Intersect(part);
          top.Intersect(part);
          break;
        }
        case wxRIBBON_BUTTONBAR_BUTTON_MEDIUM: {
          // Both branches put the divider in the same column. For a button 80 wide from 0 the
          // inner area is columns 1 to 78: the normal part keeps 1 to 69, the dropdown part takes
          // 71 to 78, and the line is at 70 either way.
          if (normal_part) {
            background.width -= 9;
            top.width -= 9;
            dc.DrawLine(top.x + top.width, rect.y, top.x + top.width, rect.y + rect.height);
          } else {
            background.x += background.width - 8;
            top.x += top.width - 8;
            background.width = 8;
            top.width = 8;
            dc.DrawLine(top.x - 1, rect.y, top.x - 1, rect.y + rect.height);
          }
          break;
        }
        default: break;
      }
    }

    const wxColour& fill = active ? m_button_bar_active_background_colour : m_button_bar_hover_background_colour;
    FillRect(dc, top, fill);
    FillRect(dc, background, fill);

    // FillRect has replaced the pen, so the border pen is selected again. The outline goes round
    // the whole button, even when only one part of a hybrid is filled.
    dc.SetPen(border);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(rect);
  }

  dc.SetFont(m_button_bar_label_font);
  dc.SetTextForeground(m_button_bar_label_colour);
  // Uses the font and text colour just set and the adjusted `kind`, so all three have to be in
  // place before this call.
  DrawButtonBarButtonForeground(dc, rect, kind, state, label, bitmap_large, bitmap_small);
}

void wxRibbonMetroArtProvider::DrawButtonBarButtonForeground(wxDC& dc, const wxRect& rect, wxRibbonButtonKind kind,
                                                             long state, const wxString& label,
                                                             const wxBitmap& bitmap_large,
                                                             const wxBitmap& bitmap_small) {
  // Disabled buttons keep the label colour: their bitmaps already show the state.
  switch (state & wxRIBBON_BUTTONBAR_BUTTON_SIZE_MASK) {
    case wxRIBBON_BUTTONBAR_BUTTON_LARGE: {
      const wxSize bitmap = BitmapSize(bitmap_large);
      DrawMaskedBitmap(dc, bitmap_large, rect.x + (rect.width - bitmap.x) / 2, rect.y + 2);
      int y = rect.y + bitmap.y + 4;
      const int arrow_width = kind == wxRIBBON_BUTTON_NORMAL ? 0 : 8;
      wxSize text = dc.GetTextExtent(label);
      // Keeps at least 4 pixels free in total beside the text. A label that fits on one line has
      // its arrow below it, at the middle of where a second line would be: 21 pixels below the
      // text's top for a text height of 14.
      if (text.x + 4 <= rect.width) {
        dc.DrawText(label, rect.x + (rect.width - text.x) / 2, y);
        if (arrow_width != 0)
          DrawDropdownArrow(dc, rect.x + rect.width / 2, y + text.y * 3 / 2, m_button_bar_label_colour);
        break;
      }
      // Too wide for one line: break it in two where the library allows a break.
      for (int position = static_cast<int>(label.length()) - 1; position >= 0; --position) {
        if (!wxRibbonCanLabelBreakAtPosition(label, position)) continue;
        const wxString first = label.Mid(0, position);
        text = dc.GetTextExtent(first);
        if (text.x + 4 > rect.width) continue;
        dc.DrawText(first, rect.x + (rect.width - text.x) / 2, y);
        y += text.y;
        // The character at the break is left out of both lines.
        const wxString rest = label.Mid(position + 1);
        text = dc.GetTextExtent(rest);
        // The arrow counts as part of the second line when it is centred. With a button 60 wide
        // and 40 pixels of text, the line takes 48 and starts at 6; the text ends at 46 and the
        // arrow is placed at 48.
        text.x += arrow_width;
        const int x = rect.x + (rect.width - text.x) / 2;
        dc.DrawText(rest, x, y);
        if (arrow_width != 0)
          DrawDropdownArrow(dc, x + text.x + 2 - arrow_width, y + text.y / 2 + 1, m_button_bar_label_colour);
        break;
      }
      break;
    }
    case wxRIBBON_BUTTONBAR_BUTTON_MEDIUM: {
      const wxSize bitmap = BitmapSize(bitmap_small);
      // Lays bitmap, label and arrow out from left to right, each starting from the measured end
      // of the one before. A 16 pixel bitmap puts the text at 20 from the left edge; a missing one
      // puts it at 4.
      int x = rect.x + 2;
      DrawMaskedBitmap(dc, bitmap_small, x, rect.y + (rect.height - bitmap.y) / 2);
      x += bitmap.x + 2;
      const wxSize text = dc.GetTextExtent(label);
      dc.DrawText(label, x, rect.y + (rect.height - text.y) / 2);
      x += text.x + 3;
      if (kind != wxRIBBON_BUTTON_NORMAL) DrawDropdownArrow(dc, x, rect.y + rect.height / 2, m_button_bar_label_colour);
      break;
    }
    default: break;  // small buttons show nothing in this look
  }
}

void wxRibbonMetroArtProvider::DrawToolBarBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) {
  DrawPartialPageBackground(dc, wnd, rect, true);
}

void wxRibbonMetroArtProvider::DrawToolGroupBackground(wxDC& dc, wxWindow* /*wnd*/, const wxRect& rect) {
  // Groups have no frame: a thin fading line separates them.
  dc.GradientFillLinear(wxRect(rect.GetRight() + 4, rect.y + 5, 1, rect.height - 10), wxColour(232, 234, 237),
                        wxColour(178, 183, 189), wxSOUTH);
}

void wxRibbonMetroArtProvider::DrawTool(wxDC& dc, wxWindow* /*wnd*/, const wxRect& rect, const wxBitmap& bitmap,
                                        wxRibbonButtonKind kind, long state) {
  // As with button bar buttons, a toggled tool at rest is drawn with the active look.
  if (kind == wxRIBBON_BUTTON_TOGGLE && (state & wxRIBBON_TOOLBAR_TOOL_TOGGLED))
    state ^= wxRIBBON_TOOLBAR_TOOL_ACTIVE_MASK;

  wxRect background(rect);
  background.Deflate(1);
  // A tool that is not the last of its group extends its inner area by one pixel towards its
  // neighbour.
  if (!(state & wxRIBBON_TOOLBAR_TOOL_LAST)) background.width += 1;
  const bool split_hybrid = kind == wxRIBBON_BUTTON_HYBRID &&
                            (state & (wxRIBBON_TOOLBAR_TOOL_HOVER_MASK | wxRIBBON_TOOLBAR_TOOL_ACTIVE_MASK));

  dc.SetPen(m_toolbar_border_pen);
  // Tested before hover, as a pressed tool is usually under the mouse as well and should show the
  // pressed colour.
  if (state & wxRIBBON_TOOLBAR_TOOL_ACTIVE_MASK) {
    dc.SetBrush(SolidBrush(m_tool_background_colour));
    dc.DrawRectangle(rect);
  } else if (state & wxRIBBON_TOOLBAR_TOOL_HOVER_MASK) {
    dc.SetBrush(SolidBrush(m_tool_hover_background_colour));
    dc.DrawRectangle(rect);
  }

  if (split_hybrid) {
    // Only the part in use keeps its state colour; the other goes back to the page.
    wxRect unused(background);
    // For a tool 32 wide from 0 that is not the last, the inner area is columns 1 to 31. With the
    // dropdown in use, columns 1 to 23 go back to the page colour; otherwise columns 24 to 30 do.
    if (state & (wxRIBBON_TOOLBAR_TOOL_DROPDOWN_HOVERED | wxRIBBON_TOOLBAR_TOOL_DROPDOWN_ACTIVE)) {
      unused.width -= 8;
    } else {
      unused.x += unused.width - 8;
      unused.width = 7;
    }
    FillRect(dc, unused, m_page_background_top_gradient_colour);
  }

  int available = background.width;
  // The hybrid kind contains the dropdown bit, so this covers both. The 8 pixels taken off keep
  // the bitmap centred in the remaining part.
  if (kind & wxRIBBON_BUTTON_DROPDOWN) {
    available -= 8;
    if (split_hybrid) {
      // Drawn after the fill above, which can cover the divider's column and has also replaced the
      // pen.
      dc.SetPen(m_toolbar_border_pen);
      dc.DrawLine(rect.x + available + 1, rect.y, rect.x + available + 1, rect.y + rect.height);
    }
    DrawMaskedBitmap(dc, m_toolbar_drop_bitmap, background.x + available + 2, background.y + background.height / 2 - 2);
  }

  const wxSize size = BitmapSize(bitmap);
  DrawMaskedBitmap(dc, bitmap, background.x + (available - size.x) / 2,
                   background.y + (background.height - size.y) / 2);
}

int wxRibbonMetroArtProvider::GetTabCtrlHeight(wxDC& dc, wxWindow* wnd, const wxRibbonPageTabInfoArray& pages) {
  // The base hides the tab row of a single page with height 0; a negative height would
  // pull the page up over the top of the bar.
  const int base = wxRibbonMSWArtProvider::GetTabCtrlHeight(dc, wnd, pages);
  // The tab row is 6 pixels lower than the base's: 28 becomes 22, and any base height up to 6
  // becomes 0.
  return std::max(base - 6, 0);
}
