#pragma once
// The commands of the Select Channels dialog that edit the plot list through the rows of its
// selected list, without the window: one entry added for every cylinder, the selected plots
// moved to another cylinder or another data source, and the channel type a description
// names. Row n of the selected list is plot n of the list throughout; the dialog rebuilds or
// appends its rows from what these return.
//
// The plot list belongs to the dialog's caller and is edited in place. Failures are log
// entries ("message" severity), never boxes. GUI thread (BuildChannel's).
#include <wx/string.h>

#include <cstdint>
#include <vector>

#include "dialogs/select_channels/selected_list.h"

namespace kordal::dialogs {

// The first channel type (0 to 35) whose description is contained, case-sensitively, in
// `text`; -1 for an empty text or none.
int ChannelTypeFromDescription(const wxString& text);

// The entry for every channel of its data source that carries the same quantity: its own
// channel and each loaded channel of its channel type (a RESULTS channel alone), in channel
// order. A plot is appended for each unless one in use already shows that channel with the
// entry's source type, abscissa and analysis type ("Not adding duplicate channel %s" is
// logged). Returns the rows to append to the selected list, one per plot appended. Nothing
// for an engine parameter, an entry without a data source, or a raw-channel entry whose name
// no channel of the source has; stops at a plot that cannot be appended.
std::vector<SelectedRow> AddForAllCylinders(PlotData** head, const AvailableChannel& entry);

// The entry that stands for a plot's Y axis when "Add for All Cylinders" starts from a row of
// the selected list. The plot must have a Y axis.
AvailableChannel EntryOfPlot(const PlotData& plot);

// Moves the Y axis of each selected plot (its `selected` flag) to the channel of cylinder
// `cylinder` with the same abscissa and channel type (the type its description names; any
// type when it names none), the last such channel in channel order winning, and builds it
// again; the plot's `selected` flag is cleared, as its row's selection is. A plot already on
// that cylinder's channel stays. Plots without a Y axis or data file are passed over and keep
// their flag.
void ChangeCylinder(PlotData* head, uint32_t cylinder);

// Points each selected plot (its `selected` flag) that uses another data source at `source`
// and builds its Y axis again; the flags stay.
void ChangeSource(PlotData* head, DataSource* source);

}  // namespace kordal::dialogs
