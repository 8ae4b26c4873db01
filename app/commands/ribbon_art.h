#pragma once
// The main window's ribbon look: flat fills instead of gradients, one-pixel square borders,
// light greys with a light blue, and a tab row 6 pixels lower than the MSW provider's.
//
// wxRibbonMetroArtProvider derives from the ribbon library's MSW provider and keeps all its
// state there (scheme colours, pens, brushes, fonts, bitmaps, flags, metrics); it replaces
// only the drawing of the tab row, tabs, pages, panels, minimised panels, button bars, tool
// bars, tool groups and tools, and the tab row height. Everything else, cloning included,
// is the base's and works on the values set here. The main window constructs one with its
// colour scheme and hands it to the ribbon bar, which owns it. GUI thread only. Nothing here
// fails: drawing with a null or foreign window falls back to a white page background.
#include <wx/ribbon/art.h>
#include <wx/string.h>

#include <functional>

namespace kordal::app {

// How a panel label is shown in `width` pixels: whole, shortened to the longest prefix (at
// least three characters) that fits with "..." appended, or whole and clipped when even three
// characters and "..." do not fit. `text_width` measures a text in the label font.
struct PanelLabelFit {
  wxString text;
  bool clipped = false;
};
PanelLabelFit FitPanelLabel(const wxString& label, int width, const std::function<int(const wxString&)>& text_width);

}  // namespace kordal::app

class wxRibbonMetroArtProvider : public wxRibbonMSWArtProvider {
 public:
  // With the flag set the base first applies its own scheme, then this class its own:
  // white primary, light blue (120, 174, 229) secondary, black tertiary.
  explicit wxRibbonMetroArtProvider(bool set_colour_scheme = true);
  ~wxRibbonMetroArtProvider() override;

  void SetFlags(long flags) override;
  void GetColourScheme(wxColour* primary, wxColour* secondary, wxColour* tertiary) const override;
  void SetColourScheme(const wxColour& primary, const wxColour& secondary, const wxColour& tertiary) override;

  void DrawTabCtrlBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;
  void DrawTab(wxDC& dc, wxWindow* wnd, const wxRibbonPageTabInfo& tab) override;
  void DrawPageBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;
  void DrawPanelBackground(wxDC& dc, wxRibbonPanel* wnd, const wxRect& rect) override;
  void DrawMinimisedPanel(wxDC& dc, wxRibbonPanel* wnd, const wxRect& rect, wxBitmap& bitmap) override;
  void DrawButtonBarBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;
  void DrawButtonBarButton(wxDC& dc, wxWindow* wnd, const wxRect& rect, wxRibbonButtonKind kind, long state,
                           const wxString& label, const wxBitmap& bitmap_large, const wxBitmap& bitmap_small) override;
  void DrawToolBarBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;
  void DrawToolGroupBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;
  void DrawTool(wxDC& dc, wxWindow* wnd, const wxRect& rect, const wxBitmap& bitmap, wxRibbonButtonKind kind,
                long state) override;

  // The base's height less 6, never below 0 (the base keeps a thin row for a single page).
  int GetTabCtrlHeight(wxDC& dc, wxWindow* wnd, const wxRibbonPageTabInfoArray& pages) override;

 protected:
  // These take the place of the base's helpers of the same names.
  void DrawPartialPageBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect, bool allow_hovered);
  void DrawPanelBorder(wxDC& dc, const wxRect& rect, wxPen& primary_colour, wxPen& secondary_colour);
  void DrawButtonBarButtonForeground(wxDC& dc, const wxRect& rect, wxRibbonButtonKind kind, long state,
                                     const wxString& label, const wxBitmap& bitmap_large, const wxBitmap& bitmap_small);
  void DrawMinimisedPanelCommon(wxDC& dc, wxRibbonPanel* wnd, const wxRect& rect, wxRect* preview_rect);

 private:
  // SetColourScheme's steps, area by area in the order the areas borrow from each other.
  struct SchemeShades;
  void SetPageAndTabColours(const SchemeShades& shades);
  void SetPanelColours(const SchemeShades& shades);
  void SetButtonBarColours(const SchemeShades& shades);
  void SetGalleryColours(const SchemeShades& shades);
  void SetToolColours(const SchemeShades& shades);
};
