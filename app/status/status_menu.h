#pragma once
// The status bar's information menu: which quantity the fourth field shows (the options'
// `acquisitionInformation`, -1 rotating), the menu a right click on that field opens and the
// step a double click makes. Free of the widget library: the main window builds the menu from
// this layout.
//
// GUI thread; nothing here fails.
#include <cstdint>
#include <vector>

namespace kordal::app {

inline constexpr int kRotateInfoId = 1327;
inline constexpr int kFirstQuantityId = 1328;  // + quantity
inline constexpr int kLastQuantityId = 1377;
inline constexpr int kResetAlarmsId = 1267;

// One entry of a submenu: a check item, or a separator (id 0, no label).
struct StatusMenuItem {
  const char* label;
  int id;
};
struct StatusSubmenu {
  const char* label;
  std::vector<StatusMenuItem> items;
};
// "Speed", "DAQ", "Analysis", "Interface", "GUI" and "Debug", in that order.
const std::vector<StatusSubmenu>& StatusMenuLayout();

// The id of the item to check for `quantity`: "Rotate Info" for -1, none (0) for 31, which
// has no item, and for values outside -1 to 32.
int CheckedStatusItem(int32_t quantity);
// A double click: a fixed quantity steps on, past 30 back to 0; rotating stays rotating.
int32_t StepStatusQuantity(int32_t quantity);
// The quantity a menu command chooses.
inline int32_t QuantityOfCommand(int id) { return id - kFirstQuantityId; }

}  // namespace kordal::app
