#pragma once
// The diagram page of the "Format" dialog without a window: the diagram's colours, font,
// title and border ("Diagram Style"), its legend and cursor link ("Legend"), the highlighter,
// the colour map of its plots and the waterfall view. Its values come from the diagram's own
// colour scheme, its layout settings and the first plot of its list; the three conditions
// that decide the cursor link, the highlighter and the waterfall are plain functions of the
// first plot, so that the read-back tests what the page offered.
//
// Plain functions on the GUI thread; they read the live records without the diagram's mutex
// (building only reads) and change nothing. None fails: a null page is left alone.
#include "dialogs/format/format_page.h"

struct PlotColourScheme;
struct PlotData;

namespace kordal::plot {
class PlotState;
struct PlotLayout;
}  // namespace kordal::plot

namespace kordal::dialogs {

// What the diagram page shows, as the dialog holds it.
struct DiagramPageSource {
  const PlotColourScheme* scheme = nullptr;          // the diagram's own; null when formatting a data list
  const kordal::plot::PlotLayout* layout = nullptr;  // null: a new diagram's settings
  int cursor_controls_cycle = 0;                     // 0 none, 1 cursor 1, 2 cursor 2, 3 either
  const PlotData* first = nullptr;                   // the head of the plot list; null without plots
  const kordal::plot::PlotState* state = nullptr;    // the diagram's derived flags, for "Debug Info"
  bool mouse_enabled = true;
};

// "Cursor Controls Cycle": the first plot's x axis is the calculated cycle number.
bool OffersCursorControlsCycle(const PlotData* first);
// "Highlighter": the first plot's x and y axes are both per cycle, or both per event.
bool OffersHighlighter(const PlotData* first);
// "Waterfall": the first plot's x and y axes are both over crank angle.
bool OffersWaterfall(const PlotData* first);

// The whole diagram page, ending with "Debug Info" (dialogs/format/format_debug_page.h); emptied,
// boolean texts "Yes" and "No"; no categories for a data list.
void BuildDiagramPage(FormatPage* page, const DiagramPageSource& source);

}  // namespace kordal::dialogs
