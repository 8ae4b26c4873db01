#include "dialogs/format/format_columns.h"

#include <algorithm>
#include <utility>

namespace kordal::dialogs {

namespace {

// Row `from` (selected) and its unselected neighbour `to` change places: text, code and tick
// move, the selection goes to `to`, and the focus with it when `from` had it.
void Exchange(std::vector<ColumnListRow>& rows, size_t from, size_t to) {
  ColumnListRow& moving = rows[from];
  ColumnListRow& other = rows[to];
  std::swap(moving.text, other.text);
  std::swap(moving.code, other.code);
  std::swap(moving.checked, other.checked);
  const bool had_focus = moving.focused;
  moving.selected = false;
  other.selected = true;
  if (had_focus) {
    moving.focused = false;
    other.focused = true;
  }
}

}  // namespace

void MoveColumnsUp(std::vector<ColumnListRow>& rows) {
  for (size_t i = 1; i < rows.size(); ++i)
    if (rows[i].selected && !rows[i - 1].selected) Exchange(rows, i, i - 1);
}

void MoveColumnsDown(std::vector<ColumnListRow>& rows) {
  for (size_t i = rows.size(); i-- > 1;)
    if (rows[i - 1].selected && !rows[i].selected) Exchange(rows, i - 1, i);
}

void SelectAllColumns(std::vector<ColumnListRow>& rows) {
  for (ColumnListRow& row : rows) row.selected = true;
}

bool KeepOneTicked(std::vector<ColumnListRow>& rows, size_t unticked) {
  if (unticked >= rows.size()) return false;
  if (std::any_of(rows.begin(), rows.end(), [](const ColumnListRow& row) { return row.checked; })) return false;
  rows[unticked].checked = true;
  return true;
}

ColumnKeyAction ActionForColumnKey(bool list_focused, ColumnKey key, bool ctrl, bool alt) {
  if (!list_focused || key == ColumnKey::kOther) return ColumnKeyAction::kPass;
  if (key == ColumnKey::kA) return ctrl ? ColumnKeyAction::kSelectAll : ColumnKeyAction::kSwallow;
  if (!alt) return ColumnKeyAction::kSwallow;
  return key == ColumnKey::kUp ? ColumnKeyAction::kMoveUp : ColumnKeyAction::kMoveDown;
}

}  // namespace kordal::dialogs
