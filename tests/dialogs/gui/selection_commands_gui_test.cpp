// The Select Channels dialog's commands: a tree channel activated, the context menus of both
// lists (shown through the dialog's menu seam, and once each as real popups), the keys of the
// focused list, the item-deleted notification, OK and Cancel.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "dialogs/select_channels/select_channels_dlg.h"
#include "dialogs/select_channels/selection_commands.h"
#include "tests/dialogs/gui/list_dialog_input.h"
#include "tests/dialogs/source_fixture.h"
#include "util/gui/window_helpers.h"
#include "util/trace_style.h"
#include "tests/support/user_input.h"

namespace {

using namespace kordal::dialogs;
using namespace select_channels_test;

const char* const kStatisticNames[] = {"SUM", "AVG", "MIN", "MAX", "SD", "COV", "LNV", "KUR", "SKW", "RNG", "DIFF"};

// An item's state in a shown menu: its label, or "" when the menu has no such id, and "-"
// appended when it is disabled.
struct MenuSeen {
  std::vector<std::string> lines;  // top-level labels, "-" suffix for disabled entries
  std::vector<std::pair<int, std::string>> change_cylinder;
  std::vector<std::pair<int, std::string>> change_source;
  bool change_source_has_submenu = false;
  bool cycle_sum_enabled = false;
};

std::vector<std::pair<int, std::string>> Items(const wxMenu* menu) {
  std::vector<std::pair<int, std::string>> items;
  if (!menu) return items;
  for (const wxMenuItem* item : menu->GetMenuItems())
    items.emplace_back(item->GetId(), item->GetItemLabelText().utf8_string());
  return items;
}

MenuSeen See(wxMenu& menu, wxMenu* cycle_stats) {
  MenuSeen seen;
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    if (item->IsSeparator()) continue;
    const std::string label = item->GetItemLabelText().utf8_string();
    seen.lines.push_back(label + (item->IsEnabled() ? "" : "-"));
    if (label == "Change Cylinder") seen.change_cylinder = Items(item->GetSubMenu());
    if (label == "Change Source") {
      seen.change_source_has_submenu = item->GetSubMenu() != nullptr;
      seen.change_source = Items(item->GetSubMenu());
    }
  }
  if (cycle_stats)
    if (const wxMenuItem* sum = FindMenuItemByLabel(cycle_stats, "Cycle Sum"))
      seen.cycle_sum_enabled = sum->IsEnabled();
  return seen;
}

class SelectionCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    kordal::gui::SetDisplaySizeSource([] { return wxSize(1920, 1080); });
    Free_Analysis_Types();
    Initialise_Analysis_Types();
  }
  void TearDown() override {
    dialog_.reset();
    FreePlotList(&plots_);
    Free_Analysis_Types();
    kordal::gui::SetDisplaySizeSource(nullptr);
  }

  SelectChannelsDlg& Open(int mode, DataSource* sources, int allowed = 7) {
    dialog_ = std::make_unique<SelectChannelsDlg>(nullptr, sources, &plots_, kStatisticNames, mode, allowed,
                                                  ABSCISSA_CRANKANGLE, false);
    dialog_->show_context_menu = [this](wxMenu& menu) { seen_ = See(menu, dialog_->cycle_stats_menu.get()); };
    return *dialog_;
  }

  // The item named `name` under `parent`, searched depth first.
  wxTreeItemId Find(const wxTreeItemId& parent, const std::string& name) {
    const wxTreeCtrl* tree = dialog_->channel_tree;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk();
         item = tree->GetNextChild(parent, cookie)) {
      if (tree->GetItemText(item) == name) return item;
      if (const wxTreeItemId found = Find(item, name); found.IsOk()) return found;
    }
    return {};
  }
  void Activate(const std::string& name) {
    const wxTreeItemId item = Find(dialog_->tree_root, name);
    ASSERT_TRUE(item.IsOk()) << name;
    dialog_->channel_tree->SelectItem(item);
    wxTreeEvent event(wxEVT_TREE_ITEM_ACTIVATED, dialog_->channel_tree, item);
    dialog_->channel_tree->GetEventHandler()->ProcessEvent(event);
  }
  void SelectRows(wxListCtrl* list, const std::vector<long>& rows) {
    for (long row = 0; row < list->GetItemCount(); ++row) list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    for (long row : rows) list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  size_t PlotCount() const {
    size_t count = 0;
    for (const PlotData* plot = plots_; plot; plot = plot->next) ++count;
    return count;
  }

  SourceList sources_;
  std::unique_ptr<SelectChannelsDlg> dialog_;
  PlotData* plots_ = nullptr;
  MenuSeen seen_;
};

const std::vector<ChannelShape> kBench = {
    {"CYL1", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, 1, 1}, {"CYL2", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, 1, 2},
    {"TORQUE", ABSCISSA_CYCLE, CHANNEL_UNKNOWN},        {"VSCALAR", ABSCISSA_CYCLE, CHANNEL_SCALAR},
    {"VSTATE", ABSCISSA_CYCLE, CHANNEL_STATEVAR},       {"VVIRTUAL", ABSCISSA_CYCLE, CHANNEL_VIRTUAL}};

// ---- Tree activation -------------------------------------------------------------------------

TEST_F(SelectionCommands, ACycleChannelTurnsANewDiagramsXAxis) {
  SelectChannelsDlg& dialog = Open(kMode2D, sources_.Add("Data Acquisition", kSourceFormatAcquisition, kBench));
  ASSERT_EQ(dialog.x_axis_selection->abscissa, ABSCISSA_CRANKANGLE);
  Activate("TORQUE");
  EXPECT_EQ(dialog.x_axis_choice->GetStringSelection(), "Cycle");
  EXPECT_EQ(dialog.x_axis_selection->abscissa, ABSCISSA_CYCLE);
  EXPECT_EQ(Column(dialog.selected_list, 0), (std::vector<std::string>{"Data Acquisition"}));
  EXPECT_EQ(Column(dialog.selected_list, 1), (std::vector<std::string>{"TORQUE"}));
  EXPECT_EQ(Column(dialog.selected_list, 3), (std::vector<std::string>{"All"}));
  ASSERT_NE(plots_, nullptr);
  EXPECT_FLOAT_EQ(plots_->y_min, 0.0f);
  EXPECT_FLOAT_EQ(plots_->y_range, 1.0f);
  EXPECT_EQ(plots_->y_axis->data_source_type, PLOT_DATA);
  EXPECT_EQ(plots_->y_axis->channel, 2u);
  // The VISION signals of every kind show "ATI VISION"; they are per cycle, as the X axis now is.
  for (const char* name : {"VSCALAR", "VSTATE", "VVIRTUAL"}) Activate(name);
  EXPECT_EQ(Column(dialog.selected_list, 0),
            (std::vector<std::string>{"Data Acquisition", "ATI VISION", "ATI VISION", "ATI VISION"}));
  EXPECT_EQ(Images(dialog.selected_list), (std::vector<int>{3, 13, 14, 15}));
  // With plots listed a crank-angle channel no longer turns the X axis, and is not added.
  Activate("CYL1");
  EXPECT_EQ(dialog.x_axis_selection->abscissa, ABSCISSA_CYCLE);
  EXPECT_EQ(PlotCount(), 4u);
}

TEST_F(SelectionCommands, WhatActivationPassesOver) {
  DataSource* source = sources_.Add("run.ifl", kSourceFormatIFile, kBench);
  {
    SelectChannelsDlg& dialog = Open(kModeDataList, source);
    Activate("CYL1");  // crank angle in a data list: nothing, nothing switched
    EXPECT_EQ(dialog.x_axis_selection->abscissa, ABSCISSA_CYCLE);
    for (const char* item : {"CA - Crank Angle Based", "run.ifl", "PAR - Parameters"}) Activate(item);
    dialog.channel_tree->SelectItem(dialog.tree_root);
    wxTreeEvent root(wxEVT_TREE_ITEM_ACTIVATED, dialog.channel_tree, dialog.tree_root);
    dialog.channel_tree->GetEventHandler()->ProcessEvent(root);
    EXPECT_EQ(dialog.selected_list->GetItemCount(), 0);
    EXPECT_EQ(plots_, nullptr);
  }
  {
    // A single-channel dialog takes one channel only.
    SelectChannelsDlg& dialog = Open(kMode2D | kModeSingleChannel, source);
    Activate("CYL1");
    Activate("CYL2");
    EXPECT_EQ(Column(dialog.selected_list, 1), (std::vector<std::string>{"CYL1"}));
  }
}

// A right click or a drag on a tree item only selects it (the available list follows); no
// drag is allowed to start.
TEST_F(SelectionCommands, TreeRightClickAndDragSelect) {
  SelectChannelsDlg& dialog = Open(kMode2D, sources_.Add("run.ifl", kSourceFormatIFile, kBench));
  const wxEventType kinds[] = {wxEVT_TREE_ITEM_RIGHT_CLICK, wxEVT_TREE_BEGIN_DRAG, wxEVT_TREE_BEGIN_RDRAG};
  const char* names[] = {"CYL1", "CYL2", "CYL1"};
  for (size_t n = 0; n < std::size(kinds); ++n) {
    const wxTreeItemId item = Find(dialog.tree_root, names[n]);
    ASSERT_TRUE(item.IsOk());
    wxTreeEvent event(kinds[n], dialog.channel_tree, item);
    dialog.channel_tree->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(dialog.channel_tree->GetSelection(), item) << n;
    EXPECT_FALSE(event.IsAllowed() && kinds[n] != wxEVT_TREE_ITEM_RIGHT_CLICK) << n;
    EXPECT_EQ(Column(dialog.available_list, 0).at(0), names[n]);
  }
  EXPECT_EQ(dialog.selected_list->GetItemCount(), 0);
}

// ---- Context menus ---------------------------------------------------------------------------

class MenuCommands : public SelectionCommands {
 protected:
  void SetUp() override {
    SelectionCommands::SetUp();
    engine_ = std::make_unique<AnalysedEngine>();
    uint8_t* states = engine_->source.analysis->configs[0].requested;
    for (uint32_t type = 0; type < Number_Of_Analysis_Types(); ++type) states[type] = ANALYSIS_OFF;
    states[AnalysisType::GROSS_IMEP] = ANALYSIS_REQUESTED;
  }
  void TearDown() override {
    SelectionCommands::TearDown();
    engine_.reset();
  }
  void SelectChannel(const std::string& name) {
    const wxTreeItemId item = Find(dialog_->tree_root, name);
    ASSERT_TRUE(item.IsOk()) << name;
    dialog_->channel_tree->SelectItem(item);
  }

  std::unique_ptr<AnalysedEngine> engine_;
};

// The available list's menu with "Add for All Cylinders" on, no X or Z item, and the
// per-cycle or the crank-angle statistics on.
std::vector<std::string> AvailableMenuLines(bool per_cycle, bool crank_angle) {
  const std::string cycle_mark = per_cycle ? "" : "-";
  return {"Add Channel",
          "Add for All Cylinders",
          "Add Channel as X-Axis-",
          "Add Analysis Type as X-Axis-",
          "Add Channel as Z-Axis-",
          "Add Analysis Type as Z-Axis-",
          "Cylinder Stats" + cycle_mark,
          "Engine Stats" + cycle_mark,
          "Cycle Stats" + cycle_mark,
          std::string("Crank Angle Stats") + (crank_angle ? "" : "-"),
          "Add Calculated Channel"};
}

TEST_F(MenuCommands, TheAvailableListsMenuForARawCrankAngleChannel) {
  SelectChannelsDlg& dialog = Open(kMode2D, &engine_->source);
  SelectChannel("CYL2");
  ASSERT_EQ(Column(dialog.available_list, 0)[0], "CYL2");
  dialog.ShowAvailableMenu(0);
  EXPECT_EQ(seen_.lines, AvailableMenuLines(false, true));
  EXPECT_FALSE(seen_.cycle_sum_enabled);
  // The statistics menus come back whole for the next menu.
  EXPECT_EQ(dialog.cylinder_stats_menu->GetMenuItemCount(), 11u);
  EXPECT_EQ(dialog.crank_angle_stats_menu->GetMenuItemCount(), 6u);
}

TEST_F(MenuCommands, TheAvailableListsMenuForAPerCycleResult) {
  {
    SelectChannelsDlg& dialog = Open(kModeDataList, &engine_->source);
    SelectChannel("CYL2");
    dialog.ShowAvailableMenu(0);
    EXPECT_EQ(seen_.lines, AvailableMenuLines(true, false));
    EXPECT_TRUE(seen_.cycle_sum_enabled);
  }
  {
    // In 2D the X items follow the X axis: none on crank angle, both on cycle.
    SelectChannelsDlg& dialog = Open(kMode2D, &engine_->source);
    SelectChannel("CYL2");
    Choose(dialog.x_axis_choice, kXCycle);
    dialog.ShowAvailableMenu(0);
    EXPECT_EQ(seen_.lines[2], "Add Channel as X-Axis");
    EXPECT_EQ(seen_.lines[3], "Add Analysis Type as X-Axis");
    EXPECT_EQ(seen_.lines[4], "Add Channel as Z-Axis-");
    EXPECT_FALSE(seen_.cycle_sum_enabled);
  }
  {
    // The parameters and the no-statistics bit turn "Add for All Cylinders" off.
    SelectChannelsDlg& dialog = Open(kModeDataList | kModeNoStatistics, &engine_->source);
    SelectChannel("CYL2");
    dialog.ShowAvailableMenu(0);
    EXPECT_EQ(seen_.lines[1], "Add for All Cylinders-");
    EXPECT_EQ(seen_.lines[6], "Cylinder Stats-");
    dialog.channel_tree->SelectItem(dialog.parameter_groups.at(0));
    dialog.ShowAvailableMenu(0);
    EXPECT_EQ(seen_.lines[1], "Add for All Cylinders-");
  }
}

TEST_F(MenuCommands, TheSelectedListsMenu) {
  AnalysedEngine second, third;
  second.source.display_name = "second.ifl";
  third.source.display_name = "third.ifl";
  engine_->source.unique_id = 1;
  second.source.unique_id = 2;
  third.source.unique_id = 3;
  {
    engine_->file()->engine.number_of_cylinders = 6;
    SelectChannelsDlg& dialog = Open(kMode2D, &engine_->source);
    Activate("CYL3");
    dialog.ShowSelectedMenu(0);
    EXPECT_EQ(seen_.lines,
              (std::vector<std::string>{"Remove", "Add for All Cylinders", "Change Cylinder", "Change Source-"}));
    EXPECT_FALSE(seen_.change_source_has_submenu);
    EXPECT_EQ(seen_.change_cylinder, (std::vector<std::pair<int, std::string>>{{223, "Cylinder 1"},
                                                                               {224, "Cylinder 2"},
                                                                               {225, "Cylinder 3"},
                                                                               {226, "Cylinder 4"},
                                                                               {227, "Cylinder 5"},
                                                                               {228, "Cylinder 6"}}));
  }
  dialog_.reset();
  FreePlotList(&plots_);
  engine_->source.next = &second.source;
  second.source.next = &third.source;
  {
    SelectChannelsDlg& dialog = Open(kMode2D, &engine_->source);
    PlotData* plot = AppendChannelPlot(&plots_, &second.source, 0, 5);
    ASSERT_NE(plot, nullptr);
    dialog.ShowSelectedMenu(0);
    EXPECT_TRUE(seen_.change_source_has_submenu);
    EXPECT_EQ(seen_.change_source, (std::vector<std::pair<int, std::string>>{{123, "engine.ifl"}, {125, "third.ifl"}}));
    // A plot without a Y axis cannot be added for all cylinders.
    FreePlotAxis(plot->y_axis);
    plot->y_axis = nullptr;
    dialog.ShowSelectedMenu(0);
    EXPECT_EQ(seen_.lines[1], "Add for All Cylinders-");
  }
  dialog_.reset();
  FreePlotList(&plots_);
  engine_->source.next = nullptr;
  second.source.next = nullptr;
}

TEST_F(MenuCommands, MenuCommandsReachTheirOperations) {
  SelectChannelsDlg& dialog = Open(kMode2D, &engine_->source);
  SelectChannel("CYL1");
  SelectRows(dialog.available_list, {0});
  Command(&dialog, kAddChannelMenuId);
  EXPECT_EQ(Column(dialog.selected_list, 1), (std::vector<std::string>{"CYL1"}));
  SelectRows(dialog.available_list, {0});
  Command(&dialog, kAddAvailableForAllCylindersId);
  EXPECT_EQ(Column(dialog.selected_list, 1), (std::vector<std::string>{"CYL1", "CYL2", "CYL3", "CYL4"}));
  EXPECT_EQ(dialog.available_list->GetItemState(0, wxLIST_STATE_SELECTED), 0);
  SelectRows(dialog.selected_list, {1, 2});
  Command(&dialog, kRemoveMenuId);
  EXPECT_EQ(Column(dialog.selected_list, 1), (std::vector<std::string>{"CYL1", "CYL4"}));
  EXPECT_EQ(PlotCount(), 2u);
}

// ---- Item deleted, keys, OK and Cancel ---------------------------------------------------------

TEST_F(MenuCommands, TheItemDeletedNotificationRemovesButNotFromARebuild) {
  SelectChannelsDlg& dialog = Open(kMode2D, &engine_->source);
  for (const char* name : {"CYL1", "CYL2", "CYL3", "CYL4"}) Activate(name);
  // Clearing the list notifies each row's deletion, as some platforms' list controls do.
  wxListCtrl* list = dialog.selected_list;
  list->Bind(wxEVT_LIST_DELETE_ALL_ITEMS, [list](wxListEvent& event) {
    event.Skip();
    wxListEvent row(wxEVT_LIST_DELETE_ITEM, list->GetId());
    row.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(row);
  });
  // Removing the first row rebuilds the list with the second row selected again; were the
  // rebuild's deletions taken as removals, that row would go too.
  SelectRows(dialog.selected_list, {0});
  Click(dialog.remove_button);
  EXPECT_EQ(Column(dialog.selected_list, 1), (std::vector<std::string>{"CYL2", "CYL3", "CYL4"}));
  // A move rebuilds with its rows selected.
  SelectRows(dialog.selected_list, {2});
  dialog.MoveSelectedUp();
  EXPECT_EQ(Column(dialog.selected_list, 1), (std::vector<std::string>{"CYL2", "CYL4", "CYL3"}));
  EXPECT_EQ(PlotCount(), 3u);
  // The notification itself, from outside a rebuild, removes the selected rows' plots.
  SelectRows(dialog.selected_list, {0});
  wxListEvent deleted(wxEVT_LIST_DELETE_ITEM, dialog.selected_list->GetId());
  deleted.SetEventObject(dialog.selected_list);
  dialog.selected_list->GetEventHandler()->ProcessEvent(deleted);
  EXPECT_EQ(Column(dialog.selected_list, 1), (std::vector<std::string>{"CYL4", "CYL3"}));
  EXPECT_EQ(PlotCount(), 2u);
}

TEST_F(MenuCommands, KeysActOnTheFocusedList) {
  SelectChannelsDlg& dialog = Open(kMode2D, &engine_->source);
  for (const char* name : {"CYL1", "CYL2", "CYL3"}) Activate(name);
  SelectChannel("CYL2");
  dialog.Show();
  const auto press = [&](wxListCtrl* list, int key, bool control, bool alt = false) {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key;
    event.m_controlDown = control;
    event.m_altDown = alt;
    event.m_shiftDown = control;  // other modifiers held with Ctrl do not matter
    event.SetEventObject(list);
    event.Skip(false);
    dialog.GetEventHandler()->ProcessEvent(event);
    return !event.GetSkipped();  // consumed
  };
  const auto selection = [](const wxListCtrl* list) {
    std::string rows;
    for (long row = 0; row < list->GetItemCount(); ++row)
      rows += list->GetItemState(row, wxLIST_STATE_SELECTED) ? 'o' : '_';
    return rows;
  };
  ASSERT_TRUE(kordal::user_input::Focus(dialog.available_list)) << "no keyboard focus on this display";
  EXPECT_TRUE(press(dialog.available_list, 'A', true));
  EXPECT_EQ(selection(dialog.available_list), "ooo");
  EXPECT_TRUE(press(dialog.available_list, 'u', true));
  EXPECT_EQ(selection(dialog.available_list), "___");
  EXPECT_FALSE(press(dialog.available_list, 'A', false));
  EXPECT_EQ(selection(dialog.available_list), "___");
  SelectRows(dialog.selected_list, {0});
  EXPECT_FALSE(press(dialog.available_list, WXK_DELETE, false));
  EXPECT_EQ(dialog.selected_list->GetItemCount(), 3);

  ASSERT_TRUE(kordal::user_input::Focus(dialog.selected_list));
  EXPECT_TRUE(press(dialog.selected_list, 'a', true));
  EXPECT_EQ(selection(dialog.selected_list), "ooo");
  EXPECT_TRUE(press(dialog.selected_list, 'U', true));
  EXPECT_EQ(selection(dialog.selected_list), "___");
  SelectRows(dialog.selected_list, {2});
  EXPECT_FALSE(press(dialog.selected_list, WXK_UP, false));
  EXPECT_TRUE(press(dialog.selected_list, WXK_UP, false, true));
  EXPECT_EQ(Column(dialog.selected_list, 1), (std::vector<std::string>{"CYL1", "CYL3", "CYL2"}));
  EXPECT_TRUE(press(dialog.selected_list, WXK_DOWN, false, true));
  EXPECT_EQ(Column(dialog.selected_list, 1), (std::vector<std::string>{"CYL1", "CYL2", "CYL3"}));
  EXPECT_TRUE(press(dialog.selected_list, WXK_DELETE, false));
  EXPECT_EQ(Column(dialog.selected_list, 1), (std::vector<std::string>{"CYL1", "CYL2"}));
}

TEST_F(MenuCommands, OkTurnsTheXAxisOfPerCyclePlotsAndPrunes) {
  // Per-cycle results alone end on a cycle X axis; one crank-angle plot keeps crank angle.
  for (bool with_pressure : {false, true}) {
    dialog_.reset();
    FreePlotList(&plots_);
    SelectChannelsDlg* dialog = &Open(kMode2D, &engine_->source);
    SelectChannel("CYL2");
    Choose(dialog->x_axis_choice, kXCycle);
    SelectRows(dialog->available_list, {0});
    Click(dialog->add_button);
    Choose(dialog->x_axis_choice, kXCrankAngle);
    if (with_pressure) {
      SelectRows(dialog->available_list, {0});
      Click(dialog->add_button);
    }
    // A plot the dialog could not resolve (status 0) goes.
    PlotData* unresolved = AppendPlot(&plots_);
    unresolved->data_source = &engine_->source;
    unresolved->y_axis = NewPlotAxis();
    dialog->CallAfter([dialog] { Click(dialog->ok_button); });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_EQ(PlotCount(), with_pressure ? 2u : 1u);
    EXPECT_EQ(dialog->x_axis_selection->abscissa, with_pressure ? ABSCISSA_CRANKANGLE : ABSCISSA_CYCLE);
    EXPECT_EQ(dialog->x_axis_choice->GetStringSelection(), "Crank Angle");
    ASSERT_NE(plots_->x_axis, nullptr);
    EXPECT_EQ(plots_->x_axis->abscissa_kind, with_pressure ? ABSCISSA_CRANKANGLE : ABSCISSA_CYCLE);
  }
}

class OkTitles : public MenuCommands {
 protected:
  // A 2D diagram of the burn angle over the IMEP (a per-cycle X axis of its own) through OK.
  void MakeDiagram() {
    engine_->source.analysis->configs[0].requested[AnalysisType::BURN_ANGLE_50] = ANALYSIS_REQUESTED;
    SelectChannelsDlg* dialog = &Open(kMode2D, &engine_->source);
    SelectChannel("CYL2");
    Choose(dialog->x_axis_choice, kXCycle);
    ASSERT_EQ(Column(dialog->available_list, 0)[1], "MFB50_");
    SelectRows(dialog->available_list, {1});
    Click(dialog->add_button);
    plots_->trace_style.marker_type = kMarkerNone;
    SelectRows(dialog->available_list, {0});
    Command(dialog, kAddChannelAsXAxisId);
    Finish(true);
  }
  // Reopens the dialog on the list and ends it with OK or Cancel.
  void Finish(bool ok) {
    SelectChannelsDlg* dialog = dialog_.get();
    dialog->CallAfter([dialog, ok] { Click(ok ? dialog->ok_button : dialog->cancel_button); });
    EXPECT_EQ(dialog->ShowModal(), ok ? wxID_OK : wxID_CANCEL);
  }
  void Reopen(bool ok) {
    dialog_.reset();
    Open(kMode2D, &engine_->source);
    Finish(ok);
  }
};

TEST_F(OkTitles, TheOpeningTitlesGoBackToTheAxes) {
  MakeDiagram();
  ASSERT_NE(plots_->x_axis, nullptr);
  EXPECT_EQ(plots_->x_axis->data_source_type, PLOT_ANALYSIS);
  EXPECT_EQ(plots_->x_axis->abscissa_kind, ABSCISSA_CYCLE);
  // The per-cycle X axis gave the unset marker type the hollow marker.
  EXPECT_EQ(plots_->trace_style.marker_type, kMarkerHollow);
  // The titles the dialog opened with are written back (a title that only names the cycle
  // axis is not: OpeningTitles.WrittenBackByAxisKind).
  plots_->x_axis->title = "Indicated work";
  plots_->y_axis->title = "Burn angle";
  Reopen(true);
  EXPECT_EQ(plots_->x_axis->title, "Indicated work");
  EXPECT_EQ(plots_->y_axis->title, "Burn angle");
}

TEST_F(OkTitles, ZTitlesLikeTheOthersAndCancelKeepsTheEdits) {
  SelectChannelsDlg* dialog = &Open(kMode3D, &engine_->source);
  SelectChannel("CYL2");
  SelectRows(dialog->available_list, {0});
  Click(dialog->add_button);
  SelectRows(dialog->available_list, {0});
  Command(dialog, kAddAnalysisTypeAsZAxisId);
  Finish(true);
  ASSERT_NE(plots_->z_axis, nullptr);
  plots_->z_axis->title = "My Z";
  dialog_.reset();
  Open(kMode3D, &engine_->source);
  Finish(true);
  EXPECT_EQ(plots_->z_axis->title, "My Z");
  // Cancel after an edit: the list handed in keeps it.
  dialog_.reset();
  dialog = &Open(kMode3D, &engine_->source);
  SelectChannel("CYL2");
  SelectRows(dialog->available_list, {0});
  Click(dialog->add_button);
  Finish(false);
  EXPECT_EQ(PlotCount(), 2u);
}

// ---- Real events ------------------------------------------------------------------------------

// With KORDAL_SCREENSHOT_DIR set, the screen saved there as `name`.
void SaveScreenshot(const char* name) {
  const char* folder = std::getenv("KORDAL_SCREENSHOT_DIR");
  if (!folder) return;
  wxExecute(wxString::Format("import -window root %s/%s", folder, name), wxEXEC_SYNC);
}

// Runs the event loop for about `ms` milliseconds.
void RunFor(int ms) {
  wxGUIEventLoop loop;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
  timer.StartOnce(ms);
  loop.Run();
}

TEST_F(MenuCommands, RealDoubleClickAndRightClicks) {
  SelectChannelsDlg& dialog = Open(kMode2D, &engine_->source);
  // The real popup menus; each is seen, photographed and closed by a click beside it.
  std::vector<MenuSeen> popups;
  int shots = 0;
  dialog.show_context_menu = [&](wxMenu& menu) {
    popups.push_back(See(menu, dialog.cycle_stats_menu.get()));
    wxTimer later;
    later.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      SaveScreenshot(wxString::Format("context_menu_%d.png", ++shots).c_str());
      wxUIActionSimulator outside;
      outside.MouseMove(dialog.GetScreenPosition() + wxPoint(dialog.GetSize().x - 5, dialog.GetSize().y - 5));
      outside.MouseClick();
    });
    later.StartOnce(400);
    dialog.PopupMenu(&menu);
  };
  dialog.Show();
  RunFor(300);
  const wxTreeItemId item = Find(dialog.tree_root, "CYL2");
  ASSERT_TRUE(item.IsOk());
  wxRect rect;
  ASSERT_TRUE(dialog.channel_tree->GetBoundingRect(item, rect, true));
  wxUIActionSimulator user;
  user.MouseMove(dialog.channel_tree->ClientToScreen(rect.GetPosition() + wxPoint(8, rect.height / 2)));
  RunFor(50);
  user.MouseDblClick();
  RunFor(300);
  ASSERT_EQ(Column(dialog.selected_list, 1), (std::vector<std::string>{"CYL2"})) << "the double click";
  ASSERT_GT(dialog.available_list->GetItemCount(), 0);

  // A right click on the first row of each list opens its menu.
  const auto right_click = [&](wxListCtrl* list) {
    wxRect row;
    list->GetItemRect(0, row);
    user.MouseMove(list->ClientToScreen(row.GetPosition() + wxPoint(10, row.height / 2)));
    RunFor(50);
    user.MouseClick(wxMOUSE_BTN_RIGHT);
    RunFor(1200);
  };
  right_click(dialog.available_list);
  const bool raw_channel_menu = std::any_of(popups.begin(), popups.end(), [](const MenuSeen& seen) {
    return seen.lines.size() == 11 && seen.lines[9] == "Crank Angle Stats";
  });
  EXPECT_TRUE(raw_channel_menu);
  popups.clear();
  right_click(dialog.selected_list);
  ASSERT_FALSE(popups.empty());
  EXPECT_EQ(popups.back().lines.front(), "Remove");
  // The menus changed nothing; OK ends the dialog with the channel.
  EXPECT_EQ(dialog.selected_list->GetItemCount(), 1);
  dialog.Hide();
  dialog.CallAfter([&dialog] { Click(dialog.ok_button); });
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(PlotCount(), 1u);
}

}  // namespace
