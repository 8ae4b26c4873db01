#pragma once
// The "Format" dialog's "Columns" list without a window: its rows (title, column code, tick,
// selection and focus marks), moving the selected rows one place up or down as blocks, selecting
// every row, keeping one row ticked, and which keys the list takes while it has the focus. The
// dialog reads its list control into rows, runs these and writes the rows back. Plain functions
// on the GUI thread; none fails.
#include <cstdint>
#include <string>
#include <vector>

namespace kordal::dialogs {

struct ColumnListRow {
  std::string text;
  uint32_t code = 0;
  bool checked = false;
  bool selected = false;
  bool focused = false;
  friend bool operator==(const ColumnListRow&, const ColumnListRow&) = default;
};

// A selected row changes place with the unselected row above (below); the selection and the
// focus go with it. Runs of selected rows move as blocks; one touching the end stays.
void MoveColumnsUp(std::vector<ColumnListRow>& rows);
void MoveColumnsDown(std::vector<ColumnListRow>& rows);
void SelectAllColumns(std::vector<ColumnListRow>& rows);
// After row `unticked` lost its tick: ticks it again when no row is ticked any more; whether it did.
bool KeepOneTicked(std::vector<ColumnListRow>& rows, size_t unticked);

enum class ColumnKey { kOther, kA, kUp, kDown };
enum class ColumnKeyAction { kPass, kSwallow, kSelectAll, kMoveUp, kMoveDown };
// What the dialog's key hook does with a key: A, Up and Down are the list's while it has the
// focus (Ctrl+A, Alt+Up, Alt+Down act; without the modifier they do nothing); every other key,
// and every key while the list lacks the focus, passes on.
ColumnKeyAction ActionForColumnKey(bool list_focused, ColumnKey key, bool ctrl, bool alt);

}  // namespace kordal::dialogs
