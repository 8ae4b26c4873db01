#pragma once
// The channel page of the "Format" dialog without a window: which categories a plot's page
// holds and, for the trace, the categories "Channel" (label, visibility), "Style" (line,
// markers, axis side, sorting, all cycles, polytropic lines) and "Mathematics" (envelope,
// mean, standard deviation and sum lines), "Classification" (which classified cycles are drawn
// and which raise the diagram's warning), and on a data list's page the cell format
// (dialogs/format/format_cell_page.h); every page ends with "Debug Info" (dialogs/format/format_debug_page.h).
// The conditions are plain functions of the plot,
// its axes and the diagram's display mode, so that the read-back tests exactly what the
// page offered.
//
// Plain functions on the GUI thread; they read the live plot without the diagram's mutex
// (building only reads) and change nothing. None fails: a null page or plot is left alone,
// and a missing axis only removes the rows that need it.
#include <cstdint>
#include <span>

#include "dialogs/format/format_page.h"

struct PlotData;

namespace kordal::plot {
class PlotState;
}

namespace kordal::dialogs {

// What a channel page needs of the dialog beside its plot.
struct ChannelPageContext {
  bool diagram_mode = false;                       // false: the dialog formats a data list
  int display_mode = 0;                            // the diagram's: 0 normal, 1 waterfall, 2 spectrogram, 3 wireframe
  const kordal::plot::PlotState* state = nullptr;  // the diagram's, for the axes' data ranges
};

// Integer rows of the channel and diagram pages spin from 1 to 100.
inline constexpr long kSpinMinimum = 1;
inline constexpr long kSpinMaximum = 100;

// The x and y axes have different abscissa kinds (false without either axis).
bool MixedAxes(const PlotData& plot);
// One per-cycle or per-event quantity against another: same kind, cycle or event, neither
// axis calculated (false without either axis).
bool ValueAgainstValue(const PlotData& plot);

// The rows "Style" and "Mathematics" offer, each as the page tests it.
bool OffersLineRows(const PlotData& plot);
bool OffersMarkerEvery(const PlotData& plot);
bool OffersSortValues(const PlotData& plot);
bool OffersAllCycles(const PlotData& plot, int display_mode);
bool OffersPolytropicLines(const PlotData& plot);
bool OffersMathematics(const PlotData& plot, const ChannelPageContext& context);
// The sum line's four rows of "Mathematics": crank-angle plots only.
bool OffersSumLine(const PlotData& plot);

// One class of the cycle classification as "Classification" shows it: its filter choice and
// its warning flag, in the page's order (knock, mega knock, misfire, slow burn, deactivated).
struct ClassificationRow {
  const char* filter;   // internal name and label of the filter choice
  const char* warning;  // internal name and label of the warning flag
  uint8_t bit;          // the class's bit of the classification byte
  const FormatChoices& (*choices)();
};
std::span<const ClassificationRow> ClassificationRows();

// "Classification": on a diagram's page of a plot with a y axis.
bool OffersClassification(const PlotData& plot, const ChannelPageContext& context);
// Its five filters: a y axis per cycle or per event.
bool OffersClassFilters(const PlotData& plot);
// A class's filter value: 0 in the only-mask, else 1 in the exclude-mask, else 2.
int32_t ClassFilterValue(uint8_t only_classes, uint8_t exclude_classes, uint8_t bit);

// The categories of the trace: "Channel", "Style" and "Mathematics" as their conditions say.
void AddChannelRows(FormatPage& page, const PlotData& plot);
void AddStyleRows(FormatPage& page, const PlotData& plot, const ChannelPageContext& context);
void AddMathematicsRows(FormatPage& page, const PlotData& plot, const ChannelPageContext& context);
void AddClassificationRows(FormatPage& page, const PlotData& plot, const ChannelPageContext& context);

// The whole channel page of `plot`, in the order the page shows its categories.
void BuildChannelPage(FormatPage* page, const PlotData* plot, const ChannelPageContext& context);

}  // namespace kordal::dialogs
