#include "dialogs/select_channels/statistics_menus.h"

#include <wx/intl.h>
#include <wx/menu.h>

namespace kordal::dialogs {

namespace {

using Line = StatisticsMenuLine;

// The range item follows the maximum item in every menu that has one, and in the engine menu
// each cylinder-mean variant precedes its engine-mean variant: display order, not id order.
const Line kCylinderLines[] = {
    {Line::kItem, 239, "Add All Stats"}, {Line::kSeparator, 0, ""},          {Line::kItem, 240, "Add Mean"},
    {Line::kItem, 241, "Add Minimum"},   {Line::kItem, 242, "Add Maximum"},  {Line::kItem, 248, "Add Range"},
    {Line::kItem, 243, "Add Std Dev"},   {Line::kItem, 244, "Add CoV"},      {Line::kItem, 245, "Add LNV"},
    {Line::kItem, 246, "Add Kurtosis"},  {Line::kItem, 247, "Add Skewness"},
};

const Line kEngineLines[] = {
    {Line::kItem, 249, "Add All Stats"},
    {Line::kSeparator, 0, ""},
    {Line::kItem, 250, "Add Mean"},
    {Line::kItem, 251, "Add Minimum"},
    {Line::kItem, 252, "Add Maximum"},
    {Line::kItem, 262, "Add Range"},
    {Line::kItem, 254, "Add Std Dev (Cyl Mean)"},
    {Line::kItem, 253, "Add Std Dev (Eng Mean)"},
    {Line::kItem, 256, "Add CoV (Cyl Mean)"},
    {Line::kItem, 255, "Add CoV (Eng Mean)"},
    {Line::kItem, 257, "Add LNV"},
    {Line::kItem, 259, "Add Kurtosis (Cyl Mean)"},
    {Line::kItem, 258, "Add Kurtosis (Eng Mean)"},
    {Line::kItem, 261, "Add Skewness (Cyl Mean)"},
    {Line::kItem, 260, "Add Skewness (Eng Mean)"},
};

const Line kCycleLines[] = {
    {Line::kItem, 263, "Add All Stats"}, {Line::kSeparator, 0, ""},       {Line::kCycleSumSubmenu, 0, "Cycle Sum"},
    {Line::kSeparator, 0, ""},           {Line::kItem, 264, "Add Mean"},  {Line::kItem, 265, "Add Minimum"},
    {Line::kItem, 266, "Add Maximum"},   {Line::kItem, 272, "Add Range"}, {Line::kItem, 267, "Add Std Dev"},
    {Line::kItem, 268, "Add CoV"},       {Line::kItem, 269, "Add LNV"},   {Line::kItem, 270, "Add Kurtosis"},
    {Line::kItem, 271, "Add Skewness"},
};

const Line kCycleSumLines[] = {
    {Line::kItem, 273, "Add Sum"},   {Line::kItem, 274, "Add All Stats"}, {Line::kSeparator, 0, ""},
    {Line::kItem, 275, "Add Mean"},  {Line::kItem, 276, "Add Minimum"},   {Line::kItem, 277, "Add Maximum"},
    {Line::kItem, 283, "Add Range"}, {Line::kItem, 278, "Add Std Dev"},   {Line::kItem, 279, "Add CoV"},
    {Line::kItem, 280, "Add LNV"},   {Line::kItem, 281, "Add Kurtosis"},  {Line::kItem, 282, "Add Skewness"},
};

const Line kCrankAngleLines[] = {
    {Line::kItem, 284, "Add All Stats"}, {Line::kItem, 285, "Add Sum"},     {Line::kItem, 286, "Add Mean"},
    {Line::kItem, 287, "Add Minimum"},   {Line::kItem, 288, "Add Maximum"}, {Line::kItem, 289, "Add Std Dev"},
};

}  // namespace

std::span<const StatisticsMenuLine> StatisticsMenuLines(StatisticsMenuKind kind) {
  switch (kind) {
    case StatisticsMenuKind::kCylinder: return kCylinderLines;
    case StatisticsMenuKind::kEngine: return kEngineLines;
    case StatisticsMenuKind::kCycle: return kCycleLines;
    case StatisticsMenuKind::kCycleSum: return kCycleSumLines;
    case StatisticsMenuKind::kCrankAngle: return kCrankAngleLines;
  }
  return {};
}

wxMenu* NewStatisticsMenu(StatisticsMenuKind kind, wxMenu* cycle_sum_menu) {
  auto* menu = new wxMenu;
  for (const StatisticsMenuLine& line : StatisticsMenuLines(kind)) {
    switch (line.kind) {
      case StatisticsMenuLine::kItem: menu->Append(line.id, wxGetTranslation(line.label)); break;
      case StatisticsMenuLine::kSeparator: menu->AppendSeparator(); break;
      case StatisticsMenuLine::kCycleSumSubmenu:
        if (cycle_sum_menu) menu->AppendSubMenu(cycle_sum_menu, wxGetTranslation(line.label));
        break;
    }
  }
  return menu;
}

LentStatisticsMenus::LentStatisticsMenus(wxMenu& context_menu, wxMenu* cylinder, wxMenu* engine, wxMenu* cycle,
                                         wxMenu* crank_angle)
    : context_menu_(context_menu) {
  entries_[0] = context_menu.AppendSubMenu(cylinder, _("Cylinder Stats"));
  entries_[1] = context_menu.AppendSubMenu(engine, _("Engine Stats"));
  entries_[2] = context_menu.AppendSubMenu(cycle, _("Cycle Stats"));
  entries_[3] = context_menu.AppendSubMenu(crank_angle, _("Crank Angle Stats"));
}

LentStatisticsMenus::~LentStatisticsMenus() {
  for (wxMenuItem* entry : entries_) {
    if (!entry) continue;
    // Removing detaches the entry without freeing it; the entry then forgets its submenu so
    // that deleting it leaves the menu to the dialog.
    context_menu_.Remove(entry);
    entry->SetSubMenu(nullptr);
    delete entry;
  }
}

}  // namespace kordal::dialogs
