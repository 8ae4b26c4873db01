#pragma once
// Small GUI-thread services: window sizing from the display, number tidying, text
// validators, property-grid values, choice client data, menus, lists, notebook tabs and
// an XML search. Every function given a null window or control does nothing.
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/valtext.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class wxSizer;
class wxItemContainer;
class wxListCtrl;
class wxMenu;
class wxMenuBar;
class wxMenuItem;
class wxNotebook;
class wxPropertyGrid;
class wxTopLevelWindow;
class wxWindow;
class wxXmlNode;

namespace kordal::gui {

// The primary display's size in pixels; replaceable so tests can pose as any display.
using DisplaySizeSource = std::function<wxSize()>;
// test seam: the default is the real display.
void SetDisplaySizeSource(DisplaySizeSource source);  // null restores the real display

wxSize SizeFromDisplay(const wxSize& display, double fraction_x, double fraction_y, int min_width, int min_height);
// The item EnsureListItemVisible scrolls to, or none when everything fits on one page.
std::optional<long> ListItemToShow(long first, long per_page, long count);
// Fixed tab size for the widest and tallest tab title: 10% room, at least 100 x 20.
wxSize FixedTabSize(int widest, int tallest);

}  // namespace kordal::gui

inline constexpr std::int32_t kNoClientData = INT32_MIN;

void SetWindowSizeFromDisplay(wxWindow* window, double fraction_x, double fraction_y, int min_width, int min_height);
// Widens the window's minimum, and the window, to hold a row of controls that does not wrap
// (`row`, laid out `margins` pixels from the client area's sides in all): a display's share
// can be narrower than the row, whose last controls the window's edge would then cut off.
// Call it while every control of the row is shown.
void HoldRowWhole(wxWindow* window, wxSizer* row, int margins);
// Centres a dialog or frame that has its size on its parent (on the display with
// wxCENTRE_ON_SCREEN in `direction`, or when it has no parent), and puts it there once more
// when it is first activated if the window system placed it elsewhere, or, for a moment after
// it is shown (it may never be activated), when it lands in the display's top-left corner: GTK
// may map a new window there however it was placed before it was shown.
void PlaceCentred(wxTopLevelWindow* window, int direction = wxBOTH);

// Where a window centred on a parent goes: the parent's rectangle, or, for a parent that is
// maximised but still smaller than its display's client area (the main window at start-up,
// before the window system has grown it), that client area.
wxRect CentringArea(const wxRect& parent, bool maximised, const wxRect& display_client);
// The same for a real parent (its screen rectangle, state and display).
wxRect CentringArea(const wxWindow* parent);
// The place of a window of `size` centred on `area` in `direction` (wxHORIZONTAL, wxVERTICAL
// or wxBOTH; the other coordinate stays `current`), kept inside `display_client`.
wxPoint CentredPosition(const wxRect& area, const wxSize& size, const wxPoint& current, int direction,
                        const wxRect& display_client);
// A window that opens over another of the same size is put `offset` from its top-left corner
// (inside the display), so that both stay in sight; PlaceOffset does it as PlaceCentred does
// its centring.
wxPoint OffsetPosition(const wxRect& over, const wxSize& size, const wxPoint& offset, const wxRect& display_client);
void PlaceOffset(wxTopLevelWindow* window, const wxWindow* over, const wxPoint& offset);
void BringToTop(wxWindow* window);
bool IsWindowMinimised(wxWindow* window);
bool IsWindowMaximised(wxWindow* window);

// Drops trailing zeros of a decimal text ("1.500" -> "1.5", "2.000" -> "2.0", "-0.0" ->
// "0.0"); integers and texts with an exponent stay as they are.
void FormatNumberString(wxString& text);

// Names take letters, digits, "_" and "-" only. Number fields take every key and are read
// through util/gui/typed_numbers.h, so no filter of digits is offered here.
wxTextValidator IdentifierValidator();

wxColour GetPropertyColour(wxPropertyGrid* grid, const wxString& name);
wxFont GetPropertyFont(wxPropertyGrid* grid, const wxString& name);
void SetPropertyFont(wxPropertyGrid* grid, const wxString& name, const wxFont& font);

std::int32_t GetSelectedClientData(wxItemContainer* choice);
bool SelectByClientData(wxItemContainer* choice, std::int32_t value);
int AppendWithClientData(wxItemContainer* choice, const wxString& text, std::int32_t value);

wxMenu* FindMenuByTitle(wxMenuBar* menu_bar, const wxString& title);
// The first item, depth first through the submenus, whose label (with or without its menu
// codes) is `label`; null when none is.
wxMenuItem* FindMenuItemByLabel(wxMenu* menu, const wxString& label);
void ClearMenu(wxMenu* menu);

void EnsureListItemVisible(wxListCtrl* list, long first);
// Widens the first columns of a report list, one a width of `least`, to show their headers and
// every cell whole, never narrower than that width (the width a column is made with). Called
// again after the rows change; later columns are left as they are.
void FitListColumns(wxListCtrl* list, std::span<const int> least);
// Returns the fixed tab size for the widest title (wxDefaultSize for a null notebook or a
// bad page). GTK has no fixed-size tabs: there the size is computed but not applied.
wxSize SetNotebookPageText(wxNotebook* notebook, std::size_t page, const wxString& title);

wxXmlNode* FindXmlNode(wxXmlNode* node, const wxString& name);
