#pragma once
// Menu rows as the menu tests read them back from a built menu: id, label as stored ("&"
// and the tab before the accelerator included), kind, enabled and check state; and the
// comparison of a menu with its table, row by row.
#include <gtest/gtest.h>
#include <wx/menu.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace kordal::test::menu_rows {

// One menu row as the test reads it back. Separators and submenu entries carry id 0 (the
// toolkit numbers them itself).
struct Row {
  int id;
  std::string label;
  char kind;  // 'N' normal, 'C' check, 'R' radio, 'S' submenu, '-' separator
  bool enabled = true;
  bool checked = false;
  bool operator==(const Row&) const = default;
};
inline void PrintTo(const Row& row, std::ostream* out) {
  *out << "{" << row.id << ", \"" << row.label << "\", " << row.kind << (row.enabled ? ", on" : ", off")
       << (row.checked ? ", checked}" : "}");
}

inline const Row kSeparator{0, "", '-'};
inline Row N(int id, const char* label, bool enabled = true) { return {id, label, 'N', enabled}; }
inline Row C(int id, const char* label, bool enabled = true, bool checked = false) {
  return {id, label, 'C', enabled, checked};
}

inline std::vector<Row> Rows(wxMenu* menu) {
  std::vector<Row> rows;
  for (wxMenuItem* item : menu->GetMenuItems()) {
    Row row{item->GetId(), item->GetItemLabel().utf8_string(), 'N', item->IsEnabled(), false};
    if (item->IsSeparator()) {
      rows.push_back(kSeparator);
      continue;
    }
    if (item->IsSubMenu()) {
      row.kind = 'S';
      row.id = 0;
    } else if (item->IsCheck()) {
      row.kind = 'C';
    } else if (item->IsRadio()) {
      row.kind = 'R';
    }
    if (item->IsCheckable()) row.checked = item->IsChecked();
    rows.push_back(row);
  }
  return rows;
}

inline void ExpectRows(wxMenu* menu, const std::vector<Row>& want, const std::string& context = std::string()) {
  ASSERT_NE(menu, nullptr);
  const std::vector<Row> got = Rows(menu);
  EXPECT_EQ(got.size(), want.size()) << context << " " << ::testing::PrintToString(got);
  for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
    EXPECT_EQ(got[i], want[i]) << context << " row " << i + 1;
}

inline wxMenu* Submenu(wxMenu* menu, const char* label) {
  for (wxMenuItem* item : menu->GetMenuItems())
    if (item->IsSubMenu() && item->GetItemLabel() == label) return item->GetSubMenu();
  return nullptr;
}

}  // namespace kordal::test::menu_rows
