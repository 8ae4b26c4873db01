#pragma once
// The ranges a settings grid holds as two rows (a window's start and finish, a minimum and a
// maximum), checked at its dialog's OK through the one check of a range typed as two fields
// (util's InvertedRangeRefusal): a range with a row the user edited whose first end lies above
// its second is refused with a box naming both rows (by label, or category and label) and
// their values as it shows them, the grid then on the first row; the dialog stores nothing and stays open. A
// range neither of whose rows was edited is kept as it was given (a script may have set it so),
// as OK keeps every row it was given. GUI thread only.
#include <wx/propgrid/propgrid.h>

#include <span>

#include "util/number_fields.h"

namespace kordal::gui {

// How the box names a range's rows: by their labels where each says which range it ends
// ("Minimum Segment Time"), or after their category's where rows of several categories share
// their labels ("Knock Boss Start Angle", "Pressure Rise Rate Start Angle").
enum class GridRowNaming { kLabel, kCategoryAndLabel };

// The user edited the row in this run of its dialog (the grid marks a row the user changed;
// rows the dialog fills are not so marked). A range is judged when either of its rows was.
bool EditedInThisRun(const wxPGProperty* row);

// True after the box of the first range of `ranges` (rows by internal name; a range whose rows
// the grid lacks is not judged) that is refused, over `dialog`.
bool RefuseInvertedGridRange(wxPropertyGrid* grid, std::span<const kordal::util::RangePair> ranges, wxWindow* dialog,
                             GridRowNaming naming);

}  // namespace kordal::gui
