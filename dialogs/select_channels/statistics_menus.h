#pragma once
// The Select Channels dialog's five statistics menus: their items (ids 239 to 289, labels,
// order, separators and the "Cycle Sum" submenu inside the cycle menu), and the lending of four
// of them to a context menu. The dialog builds the menus once and owns them; every context
// menu of its available list shows the same four menu objects as submenus and gives them back
// before it is destroyed, so no context menu ever frees them. GUI thread.
#include <wx/string.h>

#include <span>

class wxMenu;
class wxMenuItem;

namespace kordal::dialogs {

inline constexpr int kFirstStatisticsId = 239;
inline constexpr int kLastStatisticsId = 289;

// One line of a statistics menu: a command item, a separator or the "Cycle Sum" submenu.
struct StatisticsMenuLine {
  enum Kind { kItem, kSeparator, kCycleSumSubmenu };
  Kind kind;
  int id;             // command id of an item; 0 otherwise
  const char* label;  // English, translated when the menu is built; "" for a separator
};

enum class StatisticsMenuKind { kCylinder, kEngine, kCycle, kCycleSum, kCrankAngle };

// The lines of a menu, top to bottom.
std::span<const StatisticsMenuLine> StatisticsMenuLines(StatisticsMenuKind kind);

// A new menu with the lines of `kind`; the cycle menu takes `cycle_sum_menu` (which it then
// owns) for its submenu line. The caller owns the menu.
wxMenu* NewStatisticsMenu(StatisticsMenuKind kind, wxMenu* cycle_sum_menu = nullptr);

// Appends the four statistics menus to a context menu as its submenus "Cylinder Stats",
// "Engine Stats", "Cycle Stats" and "Crank Angle Stats", and takes them back when it ends,
// leaving the menus whole for the next context menu. It must end before the context menu
// is destroyed (declare it after the menu).
class LentStatisticsMenus {
 public:
  LentStatisticsMenus(wxMenu& context_menu, wxMenu* cylinder, wxMenu* engine, wxMenu* cycle, wxMenu* crank_angle);
  ~LentStatisticsMenus();
  LentStatisticsMenus(const LentStatisticsMenus&) = delete;
  LentStatisticsMenus& operator=(const LentStatisticsMenus&) = delete;

  // The context menu's entries of the four submenus, for enabling them.
  wxMenuItem* cylinder_entry() const { return entries_[0]; }
  wxMenuItem* engine_entry() const { return entries_[1]; }
  wxMenuItem* cycle_entry() const { return entries_[2]; }
  wxMenuItem* crank_angle_entry() const { return entries_[3]; }

 private:
  wxMenu& context_menu_;
  wxMenuItem* entries_[4] = {};
};

}  // namespace kordal::dialogs
