#pragma once
// The "Debug Info" categories of the "Format" dialog without a window: on a channel page the
// plot and each of its axes field by field, with the data range the diagram really finds on
// each axis, and the plot's data source; on a diagram's page the layout of the diagram and the
// geometry of each of its axes. The categories start collapsed, their labels stay untranslated
// (but for the standard-deviation rows of the x and y groups) and nothing in them is read
// back: the axis and data-source rows are children of text rows, so the grid knows them only
// by composite names ("X Axis.Plot Std Dev") and a plain lookup of "Plot Std Dev" finds the
// channel page's own row.
//
// Plain functions on the GUI thread; they read the records without the diagram's mutex and
// change nothing. None fails: absent axes, sources, calculations and geometry records give
// their "None", "NULL" or missing rows.
#include <cstdint>
#include <string>

#include "dialogs/format/format_page.h"

struct PlotAxis;
struct PlotData;

namespace kordal::plot {
class PlotState;
struct PlotLayout;
}  // namespace kordal::plot

namespace kordal::dialogs {

// "0x" and the address as 16 upper-case hexadecimal digits.
std::string AddressText(const void* address);
// "0x%08X", followed by " (DAQ)" for the acquisition's own id 0x94665393.
std::string UniqueIdText(uint32_t id);
// "Analysis Type" as text: "%s (%u)" of an analysis type or engine parameter, "Unknown" for
// one outside its table, "None" for every other axis. (A calculated crank-angle abscissa shows
// its calculation kind as a choice instead; see AddPlotDebugRows.)
std::string AnalysisTypeText(const PlotAxis& axis);
// "Custom Function": the calculation's type name and " (OK)" or " (NOT OK)"; "None" without.
std::string CustomFunctionText(const PlotAxis& axis);
// A multiplier as an integer cell: truncated toward zero, held within 32 bits.
int32_t MultiplierCell(float multiplier);

// The channel page's "Debug Info": the plot and its axes, then its data source. `diagram` is
// the diagram the dialog edits (its data ranges); null for a data list, whose actual ranges
// are 0 and 0.
void AddPlotDebugRows(FormatPage& page, const PlotData& plot, const kordal::plot::PlotState* diagram);
void AddDataSourceDebugRows(FormatPage& page, const PlotData& plot);

// The diagram page's "Debug Info": the layout rows, then the axis groups with one block per
// geometry record the last layout made (none before the first layout).
struct DiagramDebugSource {
  const kordal::plot::PlotState* state = nullptr;
  const kordal::plot::PlotLayout* layout = nullptr;
  bool mouse_enabled = true;
};
void AddDiagramDebugRows(FormatPage& page, const DiagramDebugSource& source);

}  // namespace kordal::dialogs
