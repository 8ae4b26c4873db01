#include "dialogs/format/format_setup.h"

#include <algorithm>

#include "diagram/plot_list.h"

namespace kordal::dialogs {

namespace {

constexpr uint8_t kLastColumnCode = 17;

bool Listed(const std::vector<ColumnRow>& rows, uint8_t code) {
  return std::any_of(rows.begin(), rows.end(), [code](const ColumnRow& row) { return row.code == code; });
}

// The cursor and sum columns are offered only to a list that already shows them.
bool OfferedUnticked(uint8_t code) { return code != kColumnCursor1 && code != kColumnCursor2 && code != kColumnSum; }

}  // namespace

uint32_t CountPlots(const PlotData* plots) {
  uint32_t count = 0;
  for (; plots; plots = plots->next) ++count;
  return count;
}

std::array<uint8_t, 2> AxisFreeFlags(const PlotData* plots) {
  std::array<uint8_t, 2> free{1, 1};
  for (; plots; plots = plots->next) {
    const PlotAxis* y = plots->y_axis;
    if (y && (y->axis_index == 0 || y->axis_index == 1)) free[y->axis_index] = 0;
  }
  return free;
}

const PlotData* AxisPagePlot(const PlotData* plots, int axis_number) {
  for (const PlotData* plot = plots; plot; plot = plot->next)
    if (plot->y_axis && plot->y_axis->axis_index == axis_number) return plot;
  return plots;
}

std::vector<ColumnRow> ColumnRows(const PlotData* first) {
  std::vector<ColumnRow> rows;
  for (const DataListColumn* column = first ? first->columns : nullptr; column; column = column->next)
    if (column->code <= kLastColumnCode && !Listed(rows, column->code)) rows.push_back({column->code, true});
  for (uint8_t code = 1; code <= kLastColumnCode; ++code)
    if (OfferedUnticked(code) && !Listed(rows, code)) rows.push_back({code, false});
  return rows;
}

PaneChoice PaneForSelection(bool diagram_mode, std::optional<TreeItemInfo> item) {
  PaneChoice choice;
  if (!item) return choice;
  if (!diagram_mode && item->kind == kTreeRoot)
    choice.columns = true;
  else
    choice.page = item->page;
  return choice;
}

}  // namespace kordal::dialogs
