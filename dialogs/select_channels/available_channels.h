#pragma once
// The available list of the Select Channels dialog without its window: what the selected tree
// item offers against the X abscissa (the channel itself, its stored results, its cylinder
// volume and piston displacement, its per-cycle angle results as crank-angle markers, or the
// engine parameters of a parameters group), in the order the list shows them, and the plot
// that adding an entry appends to the dialog's plot list.
//
// Reads the data source, its data file and analysis collection and the analysis-type
// registry as they are, on the GUI thread while nobody changes them. Missing analysis data is
// logged ("message" severity) and only narrows the offer; nothing here is shown to the user.
#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "dialogs/shared/channel_tree.h"
#include "dialogs/select_channels/select_channels_model.h"

namespace kordal::dialogs {

// The entries a tree item offers against the X abscissa `x_abscissa`, sorted as the list
// shows them. A parameters group (kind 4) offers the engine parameters; a channel item
// (negative kind with a data source) its own entries; anything else nothing.
std::vector<AvailableChannel> AvailableChannelsFor(const TreeItemValues& item, uint32_t x_abscissa);

// What the available list says when a tree item offers nothing over the X abscissa
// `x_abscissa` but would offer entries over another built-in X axis: that the X axis
// decides, naming the first such axis in the X-axis choice's order (translated). Empty
// when the item offers entries, or none over any X axis.
wxString AvailableListHint(const TreeItemValues& item, uint32_t x_abscissa);

// The list's order: raw channels first, then the other source types ascending; within a
// type crank-angle entries first, then ascending abscissa kinds; then names without regard
// to case. Null records sort after the others. Negative, zero or positive.
int CompareAvailableItems(const AvailableChannel* first, const AvailableChannel* second);

// Appends a plot with a new, empty Y axis; null (the list unchanged) when memory runs out.
PlotData* AppendPlotWithYAxis(PlotData** head);

// What a plot made from an entry carries besides the entry: a statistic code (the plot shows
// that statistic of the entry; -1 its own values), or a formula that makes its Y axis a
// calculated channel ("CustomFunction") over the entry.
struct PlotRequest {
  int32_t statistic = -1;
  std::optional<wxString> formula;
};

// Appends a plot for `entry` to the list: its statistic code set, sized for its source, a Y
// axis with the entry's source, channel, abscissa, texts and icon (its index as the analysis
// type) and the requested calculation, in use and built, classified by its channel's
// analysis and labelled with the axis name. Null (the list unchanged) when no plot can be
// made; a calculation that cannot be made leaves the axis without one. A formula that does
// not compile is kept all the same (the calculation is then not valid).
PlotData* AppendPlotFor(PlotData** head, const AvailableChannel& entry, const PlotRequest& request = {});

// The position of the last selected row, the one a command on "the selected entry" takes;
// none when no row is selected.
std::optional<size_t> LastSelectedRow(const std::vector<bool>& selected);

// The "Source" column of an entry's row: "ATI VISION" for a VISION signal's icon, else the
// display name of its data source ("Unknown" without one).
wxString SourceColumnFor(uint32_t icon, const DataSource* source);

// The rows of the available list that "Add" takes, given which rows are selected: every
// selected one, or in a single-channel dialog (`mode` bit 8) only the first selected one and
// only while the selected list (`selected_rows` long) is empty.
std::vector<size_t> RowsToAdd(const std::vector<bool>& selected, int mode, size_t selected_rows);

}  // namespace kordal::dialogs
