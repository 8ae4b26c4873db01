#pragma once
// What the "Format" dialog works out from its plot list before it has any window: the plot
// and page counts, the axis free flags, the representative plot of each axis page, the rows
// of the "Columns" list, and what a tree selection shows. The dialog
// (dialogs/format/format_plot_dlg.h) builds its controls from these; tests read them without a
// display. Plain functions of their arguments on the GUI thread; none fails (a null list is an
// empty one).
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct PlotData;

namespace kordal::dialogs {

// Pages 0 (diagram), 1 and 2 (axis numbers 0 and 1), then one per plot.
inline constexpr uint32_t kFirstChannelPage = 3;

uint32_t CountPlots(const PlotData* plots);

// One flag per axis number 0 and 1: set while no plot's y axis has that number.
std::array<uint8_t, 2> AxisFreeFlags(const PlotData* plots);

// The plot axis page n + 1 is built from: the first plot whose y axis has axis number n, else
// the first plot; null for an empty list.
const PlotData* AxisPagePlot(const PlotData* plots, int axis_number);

struct ColumnRow {
  uint8_t code;  // data-list column code
  bool ticked;
  friend bool operator==(const ColumnRow&, const ColumnRow&) = default;
};
// The "Columns" list: the first plot's columns in its order, ticked (repeats and codes above
// 17 skipped), then the codes 1 to 17 not yet listed, unticked, without 3, 4 and 16.
std::vector<ColumnRow> ColumnRows(const PlotData* first);

// Tree item kinds.
inline constexpr uint32_t kTreeRoot = 0;
inline constexpr uint32_t kTreeAxis = 1;
inline constexpr uint32_t kTreeChannel = 2;

struct TreeItemInfo {
  uint32_t page;
  uint32_t kind;
};
// What the right pane shows for a tree selection: the "Columns" list with its arrow buttons,
// or the page of that index (none without a selection).
struct PaneChoice {
  bool columns = false;
  std::optional<uint32_t> page;
};
PaneChoice PaneForSelection(bool diagram_mode, std::optional<TreeItemInfo> item);

}  // namespace kordal::dialogs
