#pragma once
// The program's "Format" dialog (dialogs/format/format_plot_dlg.h) behind the formatting members of
// the diagrams' and data lists' dialog hooks (plot/view_commands.h, plot/data_list_model.h).
// The diagram widget opens it with itself as the parent, the data list with its frame; the
// host is the child frame that hosts either, and the dialog is in diagram mode exactly when
// that frame's view is a diagram (view kind 1), whose state it then formats. What follows OK
// (rescaling, recomputing, repainting) stays with the opener.
//
// The channel dialogs' hooks (app/commands/channel_dialogs.h) open it for both. GUI thread only;
// nothing is reported.
#include "plot/data_list_model.h"
#include "plot/view_commands.h"

class wxWindow;
struct DAQStructure;
struct PlotData;

namespace kordal::app {

// The child frame hosting what opened the dialog: a diagram widget's parent, else the window.
wxWindow* FormatHost(wxWindow* opener);
// The state of the diagram `host` shows when it is a child frame of view kind 1; else null.
kordal::plot::PlotState* HostedDiagram(wxWindow* host);

// The dialog over a diagram's plots, run modally; `ok` is the user's OK.
kordal::plot::FormatResult RunFormatDiagram(wxWindow* opener, DAQStructure* daq, kordal::plot::PlotState& state);
// The dialog over a data list's items, run modally; true on OK.
bool RunFormatItems(wxWindow* host, DAQStructure* daq, PlotData** items);

}  // namespace kordal::app
