#pragma once
// A menu as rows: what the window's menu builders and popup menus ask for, and how they are
// appended to a toolkit menu.
#include <wx/string.h>

#include <optional>
#include <vector>

class wxMenu;

namespace kordal::app {

enum class MenuRowKind { kNormal, kCheck, kRadio, kSeparator, kSubmenu };

// One row of a menu as the window appends it. The label is untranslated text that the window
// translates; with `fill` it is a format with one "%s", translated first and filled after;
// a `verbatim` label comes from data (a window title, a page name) and is used as it is.
struct MenuItemSpec {
  int id = 0;  // none for a separator or a submenu's entry (the toolkit numbers those)
  wxString label;
  bool enabled = true;
  MenuRowKind kind = MenuRowKind::kNormal;
  bool checked = false;  // check and radio rows
  std::optional<wxString> fill{};
  bool verbatim = false;
  std::vector<MenuItemSpec> submenu{};  // the items of a submenu row

  bool operator==(const MenuItemSpec&) const = default;
};
MenuItemSpec MenuSeparator();

// Appends the rows to `menu` (their submenus as new menus that `menu` owns, under the row's
// id when it has one), translating the labels as their rows say, then sets the check marks
// and disables what is off. A shortcut that two rows of one menu carry reaches the first
// row only; the later one still shows it. Nothing for a null menu.
void AppendMenuRows(wxMenu* menu, const std::vector<MenuItemSpec>& rows);

}  // namespace kordal::app
