#include "app/shared/menu_rows.h"

#include <wx/accel.h>
#include <wx/intl.h>
#include <wx/menu.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/menus/shortcut_text.h"

namespace kordal::app {

MenuItemSpec MenuSeparator() { return {0, wxString(), true, MenuRowKind::kSeparator}; }

void AppendMenuRows(wxMenu* menu, const std::vector<MenuItemSpec>& rows) {
  if (!menu) return;
  // A shortcut that two rows carry belongs to the first; the other only shows it.
  std::vector<std::pair<int, int>> shortcuts;
  for (const MenuItemSpec& row : rows) {
    wxString label = row.verbatim ? row.label : wxGetTranslation(row.label);
    if (row.fill) label = wxString::Format(label, *row.fill);
    wxMenuItem* item = nullptr;
    switch (row.kind) {
      case MenuRowKind::kSeparator: menu->AppendSeparator(); continue;
      case MenuRowKind::kNormal: item = menu->Append(row.id, label); break;
      case MenuRowKind::kCheck: item = menu->AppendCheckItem(row.id, label); break;
      case MenuRowKind::kRadio: item = menu->AppendRadioItem(row.id, label); break;
      case MenuRowKind::kSubmenu: {
        auto* submenu = new wxMenu;
        AppendMenuRows(submenu, row.submenu);
        item = row.id != 0 ? menu->Append(row.id, label, submenu) : menu->AppendSubMenu(submenu, label);
        break;
      }
    }
    // A radio item cannot be unchecked; its group's first item starts checked.
    if (row.checked && item->IsCheckable()) item->Check(true);
    if (!row.enabled) item->Enable(false);
    if (const std::unique_ptr<wxAcceleratorEntry> key{wxAcceleratorEntry::Create(label)}) {
      const std::pair<int, int> shortcut{key->GetFlags(), key->GetKeyCode()};
      if (std::find(shortcuts.begin(), shortcuts.end(), shortcut) != shortcuts.end())
        kordal::platform::KeepShortcutTextOnly(item->GetMenuItem());
      else
        shortcuts.push_back(shortcut);
    }
  }
}

}  // namespace kordal::app
