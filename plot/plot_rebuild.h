#pragma once
// Rebuilding a plot list's data after its channels or data sources changed: plots marked
// for removal go, plots whose source went away stop being drawn, every other plot is
// resized for its source and has its axes built again (BuildChannel) and its cycle
// classification looked up anew.
//
// Failures: nothing is reported to the user; each problem is a log entry of BuildChannel
// and leaves that plot undrawn (status 0). Threads: GUI thread; the caller holds the
// diagram's plot mutex while the renderer may draw the list.
#include "diagram/plot_list.h"

// Nothing for a null address or an empty list. A plot that was not drawn but whose source
// is present again is reset to STATUS_OK (logged at LOG_DEBUG as "+++ Resetting status to
// STATUS_OK") before its axes are built.
void RebuildPlotData(PlotData** head);

// Builds every plot of status STATUS_OK whose source holds a data file as RebuildPlotData
// does (sized for its source, axes built, cycles classified); every other plot is left as
// the list's owner made it. Nothing for a null list.
void BuildPlotData(PlotData* head);
