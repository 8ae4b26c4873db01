#pragma once
// Maps a page of the "Format" dialog (dialogs/format_page.h) onto a wxPropertyGrid: labels
// through the translation catalogue unless a property keeps its own, categories named by their
// translated label, enumerations over their own list (a code that no entry holds shows no
// label and is given back unchanged), integer limits as the grid's "Step", minimum and maximum
// attributes, which make the grid refuse a value outside them. GUI thread only; a null grid
// is left alone.
#include "dialogs/format_page.h"

class wxPGProperty;
class wxPropertyGrid;

namespace kordal::dialogs {

// Appends one property (to the category appended last) with its attributes and editor.
wxPGProperty* AppendFormatProperty(wxPropertyGrid* grid, const FormatProperty& property);
// Empties the grid when the page's builder did, sets the boolean texts when it did (a setting
// of every grid of the program) and appends the page's properties in order.
void FillGrid(wxPropertyGrid* grid, const FormatPage& page);

}  // namespace kordal::dialogs
