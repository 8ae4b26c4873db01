#include "mdf3/property_list.h"

namespace tarvex::mdf3 {

namespace {
// One flag for the process, like the columns of the one property view it serves.
bool columns_prepared = false;
}  // namespace

PropertyTable::PropertyTable(int columns) : columns_(static_cast<std::size_t>(columns > 0 ? columns : 0)) {}

int PropertyTable::InsertItem(int row, std::u16string_view text) {
  if (row < 0 || row > GetItemCount()) row = GetItemCount();
  rows_.insert(rows_.begin() + row, std::vector<std::u16string>{std::u16string(text)});
  return row;
}

void PropertyTable::SetItemText(int row, int column, std::u16string_view text) {
  if (row < 0 || row >= GetItemCount() || column < 0) return;
  auto& cells = rows_[static_cast<std::size_t>(row)];
  if (cells.size() <= static_cast<std::size_t>(column)) cells.resize(static_cast<std::size_t>(column) + 1);
  cells[static_cast<std::size_t>(column)] = text;
}

std::u16string PropertyTable::Text(int row, int column) const {
  if (row < 0 || row >= GetItemCount() || column < 0) return {};
  const auto& cells = rows_[static_cast<std::size_t>(row)];
  return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)] : std::u16string();
}

void PropertyTable::SetHeaderItemText(int index, std::u16string_view text) {
  if (IsColumn(index)) columns_[static_cast<std::size_t>(index)].title = text;
}

void PropertyTable::InsertColumn(int index, std::u16string_view title, ColumnAlign align, int width) {
  if (index < 0 || index > GetHeaderItemCount()) index = GetHeaderItemCount();
  columns_.insert(columns_.begin() + index, Column{std::u16string(title), align, width});
  for (auto& cells : rows_)
    if (static_cast<std::size_t>(index) < cells.size()) cells.insert(cells.begin() + index, std::u16string());
}

void PropertyTable::DeleteColumn(int index) {
  if (!IsColumn(index)) return;
  columns_.erase(columns_.begin() + index);
  for (auto& cells : rows_)
    if (static_cast<std::size_t>(index) < cells.size()) cells.erase(cells.begin() + index);
}

void PropertyTable::SetColumnWidth(int column, int width) {
  if (IsColumn(column)) columns_[static_cast<std::size_t>(column)].width = width;
}

void PrepareListColumns(PropertyList& list) {
  if (columns_prepared) return;
  while (list.GetHeaderItemCount() > 2) list.DeleteHeaderItem(0);
  // A control that comes without its two columns gets them, or its rows would not show.
  while (list.GetHeaderItemCount() < 2) list.InsertColumn(list.GetHeaderItemCount(), u"", ColumnAlign::Left, 0);
  list.SetHeaderItemText(0, u"Property");
  list.SetColumnWidth(0, 100);
  list.SetHeaderItemText(1, u"Contents");
  list.SetColumnWidth(1, 300);
  columns_prepared = true;
}

void ClearListColumnsPrepared() { columns_prepared = false; }
bool ListColumnsPrepared() { return columns_prepared; }

}  // namespace tarvex::mdf3
