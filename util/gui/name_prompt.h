#pragma once
// The one prompt for a name the user types (a diagram's, a data list's, a page's, a channel's,
// a template's) and the one refusal of an empty name: a name of nothing or of blanks only
// would leave a caption, a tab or a row blank, so it is refused with the box "The name is
// empty: type a name." over the prompt, which stays open with the text as typed; Cancel,
// Escape and the window's close give no name. In-place edits of a label (a tree's, a list's)
// veto an empty label with the same box. GUI thread only.
#include <wx/string.h>
#include <wx/window.h>

#include <optional>

class wxListEvent;
class wxPropertyGrid;
class wxTextValidator;
class wxTreeEvent;

namespace kordal::gui {

// Nothing but blanks (spaces, tabs, line breaks), or nothing at all.
bool IsEmptyName(const wxString& name);

// The refusal's box over `parent`.
void RefuseEmptyName(wxWindow* parent);

// The refusal's box over `parent` of a name emptied in a grid's row (by internal name), the
// grid then on that row.
void RefuseEmptyNameRow(wxPropertyGrid* grid, const wxString& row, wxWindow* parent);

// The refusal of an in-place edit of a label (a tree's, a list's) that ends with an empty
// name: true when it did, the edit vetoed (the label keeps the name it had) and the box shown
// over `parent` once the edit has ended, as the box would otherwise take the focus from the
// editor. A cancelled edit is no name: false. Every end of an in-place edit of a name calls it.
bool RefuseEmptyLabel(wxTreeEvent& event, wxWindow* parent);
bool RefuseEmptyLabel(wxListEvent& event, wxWindow* parent);

struct NamePrompt {
  wxString message;  // the line above the field (may be empty)
  wxString caption;
  wxString current;                            // the text the field starts with
  unsigned long max_length = 0;                // 0: any length
  const wxTextValidator* validator = nullptr;  // what the field lets through, as typed
};

// The name typed, never empty; none after Cancel, Escape or the window's close.
std::optional<wxString> AskName(wxWindow* parent, const NamePrompt& prompt);

}  // namespace kordal::gui
