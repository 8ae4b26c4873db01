// The "Format" dialog's "Columns" list without a display: moves of selected rows as blocks,
// selecting all, keeping one row ticked, and which keys the list takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/format/format_columns.h"

namespace {

using namespace kordal::dialogs;

// Rows "r0".."r4" with codes 10..14, ticked when even; `selected` rows selected.
std::vector<ColumnListRow> Rows(const std::vector<size_t>& selected, size_t focused = 99) {
  std::vector<ColumnListRow> rows;
  for (size_t i = 0; i < 5; ++i) rows.push_back({"r" + std::to_string(i), static_cast<uint32_t>(10 + i), i % 2 == 0});
  for (size_t i : selected) rows[i].selected = true;
  if (focused < rows.size()) rows[focused].focused = true;
  return rows;
}

std::vector<std::string> Texts(const std::vector<ColumnListRow>& rows) {
  std::vector<std::string> texts;
  for (const ColumnListRow& row : rows) texts.push_back(row.text);
  return texts;
}

std::vector<size_t> Selected(const std::vector<ColumnListRow>& rows) {
  std::vector<size_t> selected;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].selected) selected.push_back(i);
  return selected;
}

TEST(FormatColumns, SelectedRowsMoveAsBlocksAndStopAtTheEnds) {
  using Texts_ = std::vector<std::string>;
  struct Case {
    const char* what;
    bool up;
    std::vector<size_t> selected;
    Texts_ texts;
    std::vector<size_t> after;
  };
  const Case cases[] = {
      {"rows 2, 3 up", true, {2, 3}, {"r0", "r2", "r3", "r1", "r4"}, {1, 2}},
      {"rows 0, 2 up", true, {0, 2}, {"r0", "r2", "r1", "r3", "r4"}, {0, 1}},
      {"all up", true, {0, 1, 2, 3, 4}, {"r0", "r1", "r2", "r3", "r4"}, {0, 1, 2, 3, 4}},
      {"all down", false, {0, 1, 2, 3, 4}, {"r0", "r1", "r2", "r3", "r4"}, {0, 1, 2, 3, 4}},
      {"rows 1, 2 down", false, {1, 2}, {"r0", "r3", "r1", "r2", "r4"}, {2, 3}},
      {"rows 2, 4 down", false, {2, 4}, {"r0", "r1", "r3", "r2", "r4"}, {3, 4}},
      {"none", true, {}, {"r0", "r1", "r2", "r3", "r4"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ColumnListRow> rows = Rows(c.selected);
    if (c.up)
      MoveColumnsUp(rows);
    else
      MoveColumnsDown(rows);
    EXPECT_EQ(Texts(rows), c.texts);
    EXPECT_EQ(Selected(rows), c.after);
    // Code and tick travel with the text.
    for (const ColumnListRow& row : rows) {
      const int original = row.text[1] - '0';
      EXPECT_EQ(row.code, 10u + original);
      EXPECT_EQ(row.checked, original % 2 == 0);
    }
  }
}

TEST(FormatColumns, TheFocusMovesWithItsRow) {
  std::vector<ColumnListRow> rows = Rows({3}, 3);
  MoveColumnsUp(rows);
  EXPECT_TRUE(rows[2].focused);
  EXPECT_FALSE(rows[3].focused);
  rows = Rows({3}, 1);
  MoveColumnsUp(rows);
  EXPECT_TRUE(rows[1].focused);
}

TEST(FormatColumns, SelectAllMarksEveryRow) {
  std::vector<ColumnListRow> rows = Rows({1});
  SelectAllColumns(rows);
  EXPECT_EQ(Selected(rows), (std::vector<size_t>{0, 1, 2, 3, 4}));
}

TEST(FormatColumns, TheLastTickCannotBeTakenAway) {
  std::vector<ColumnListRow> rows = Rows({});
  for (ColumnListRow& row : rows) row.checked = false;
  EXPECT_TRUE(KeepOneTicked(rows, 2));
  EXPECT_TRUE(rows[2].checked);
  rows[4].checked = true;
  rows[1].checked = false;
  EXPECT_FALSE(KeepOneTicked(rows, 1));
  EXPECT_FALSE(rows[1].checked);
  EXPECT_FALSE(KeepOneTicked(rows, 9));
}

TEST(FormatColumns, TheListTakesAUpAndDownWhileFocused) {
  struct Case {
    bool focused;
    ColumnKey key;
    bool ctrl, alt;
    ColumnKeyAction action;
  };
  const Case cases[] = {
      {true, ColumnKey::kA, true, false, ColumnKeyAction::kSelectAll},
      {true, ColumnKey::kA, false, false, ColumnKeyAction::kSwallow},
      {true, ColumnKey::kA, false, true, ColumnKeyAction::kSwallow},
      {true, ColumnKey::kUp, false, true, ColumnKeyAction::kMoveUp},
      {true, ColumnKey::kUp, false, false, ColumnKeyAction::kSwallow},
      {true, ColumnKey::kUp, true, false, ColumnKeyAction::kSwallow},
      {true, ColumnKey::kDown, false, true, ColumnKeyAction::kMoveDown},
      {true, ColumnKey::kDown, false, false, ColumnKeyAction::kSwallow},
      {true, ColumnKey::kOther, true, true, ColumnKeyAction::kPass},
      {false, ColumnKey::kA, true, false, ColumnKeyAction::kPass},
      {false, ColumnKey::kUp, false, true, ColumnKeyAction::kPass},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ActionForColumnKey(c.focused, c.key, c.ctrl, c.alt), c.action)
        << c.focused << " " << static_cast<int>(c.key) << c.ctrl << c.alt;
}

}  // namespace
