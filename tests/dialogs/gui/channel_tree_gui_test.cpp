// The Select Channels dialog's channel tree as the user sees it: items in their sorted order
// with their icons and item data, which branches are open, and the item arrays that point at
// the sources and groups. The tree owns every item's data and deletes it once with the dialog
// (sanitizer builds check both).
#include <gtest/gtest.h>
#include <wx/radiobut.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/select_channels/select_channels_dlg.h"
#include "tests/dialogs/source_fixture.h"
#include "tests/support/log_capture.h"
#include "util/gui/window_helpers.h"

namespace {

using namespace kordal::dialogs;
using select_channels_test::ChannelShape;
using select_channels_test::SourceList;

const char* const kStatisticNames[] = {"SUM", "AVG", "MIN", "MAX", "SD", "COV", "LNV", "KUR", "SKW", "RNG", "DIFF"};

class ChannelTreeDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    kordal::gui::SetDisplaySizeSource([] { return wxSize(1920, 1080); });
  }
  void TearDown() override {
    kordal::gui::SetDisplaySizeSource(nullptr);
    FreePlotList(&plots_);
  }

  std::unique_ptr<SelectChannelsDlg> Open(bool first_source_only = false, int mode = 2, int allowed = 7) {
    return std::make_unique<SelectChannelsDlg>(nullptr, sources_.head(), &plots_, kStatisticNames, mode, allowed, 1,
                                               first_source_only);
  }

  LogCapture log_;
  SourceList sources_;
  PlotData* plots_ = nullptr;
};

const TreeItemData* DataOf(const wxTreeCtrl* tree, const wxTreeItemId& item) {
  return dynamic_cast<const TreeItemData*>(tree->GetItemData(item));
}

// One line per item in display order, indented by depth: label, channel/kind/icon of its
// data, its image, and "+" where it is expanded.
void Outline(const wxTreeCtrl* tree, const wxTreeItemId& item, int depth, std::vector<std::string>& lines) {
  const TreeItemData* data = DataOf(tree, item);
  std::string line = std::string(static_cast<size_t>(depth) * 2, ' ') + tree->GetItemText(item).utf8_string();
  if (data)
    line += " " + std::to_string(data->channel) + "/" + std::to_string(data->kind) + "/" + std::to_string(data->icon);
  else
    line += " (no data)";
  line += " image " + std::to_string(tree->GetItemImage(item));
  if (tree->IsExpanded(item)) line += " +";
  lines.push_back(line);
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk(); child = tree->GetNextChild(item, cookie))
    Outline(tree, child, depth + 1, lines);
}
std::vector<std::string> Outline(const wxTreeCtrl* tree) {
  std::vector<std::string> lines;
  if (tree->GetRootItem().IsOk()) Outline(tree, tree->GetRootItem(), 0, lines);
  return lines;
}

TEST_F(ChannelTreeDialog, NoSourceShowsTheRootAlone) {
  auto dialog = Open();
  EXPECT_EQ(Outline(dialog->channel_tree), (std::vector<std::string>{"Data -1/-1/4 image 4"}));
  EXPECT_TRUE(dialog->tree_root.IsOk());
  EXPECT_EQ(dialog->tree_root, dialog->channel_tree->GetRootItem());
  EXPECT_EQ(DataOf(dialog->channel_tree, dialog->tree_root)->data_source, nullptr);
  EXPECT_TRUE(dialog->source_items.empty());
  EXPECT_TRUE(dialog->parameter_groups.empty());
}

// Every kind of item with the values its data carries, sorted groups, the VISION branch after
// the acquisition, and with two sources every branch open.
TEST_F(ChannelTreeDialog, ItemsTheirDataAndIconsInDisplayOrder) {
  DataSource* acquisition = sources_.Add("Data Acquisition", kSourceFormatAcquisition,
                                         {{"b2", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR},
                                          {"a3", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR},
                                          {"B1", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR},
                                          {"IMEP", ABSCISSA_CYCLE, CHANNEL_RESULTS},
                                          {"CANRPM", ABSCISSA_CYCLE, CHANNEL_CAN},
                                          {"SPEED", ABSCISSA_TIME, CHANNEL_ENG_SPEED},
                                          {"GPS", ABSCISSA_ASYNC_UTC},
                                          {"SPECTRUM", ABSCISSA_FREQUENCY},
                                          {"KNOCKHIST", ABSCISSA_HISTOGRAM},
                                          {"VSTATE", ABSCISSA_CYCLE, CHANNEL_STATEVAR},
                                          {"VSCALAR", ABSCISSA_CYCLE, CHANNEL_SCALAR},
                                          {"VVIRTUAL", ABSCISSA_CYCLE, CHANNEL_VIRTUAL}});
  sources_.Add("engine.ifl", kSourceFormatIFile, {}, false);
  auto dialog = Open();
  const wxTreeCtrl* tree = dialog->channel_tree;
  // The groups sort by the control's own order, which tells capitals from small letters.
  EXPECT_EQ(Outline(tree), (std::vector<std::string>{
                               "Data -1/-1/4 image 4 +",
                               "  Data Acquisition -1/0/10 image 10 +",
                               "    CA - Crank Angle Based 0/3/2 image 2 +",
                               "      B1 2/-1/5 image 5",
                               "      a3 1/-1/5 image 5",
                               "      b2 0/-1/5 image 5",
                               "    CY - Cycle Based 0/2/3 image 3 +",
                               "      CANRPM 4/-1/17 image 17",
                               "      IMEP 3/-1/3 image 3",
                               "    TM - Time Based 0/1/0 image 0 +",
                               "      SPEED 5/-1/0 image 0",
                               "    UTC - Async Data 0/3/18 image 18 +",
                               "      GPS 6/-1/18 image 18",
                               "    FRQ - Frequency 0/5/11 image 11 +",
                               "      SPECTRUM 7/-1/11 image 11",
                               "    HIST - Histogram 0/6/19 image 19 +",
                               "      KNOCKHIST 8/-1/19 image 19",
                               "    PAR - Parameters 0/4/1 image 1",
                               "  ATI VISION -2/0/12 image 12 +",
                               "    VSCALAR 10/-2/13 image 13",
                               "    VSTATE 9/-3/14 image 14",
                               "    VVIRTUAL 11/-4/15 image 15",
                               "  engine.ifl -1/0/21 image 21 +",
                               "    PAR - Parameters 0/4/1 image 1",
                           }));
  // Items of the acquisition and its VISION signals point at the acquisition, the closed
  // file's at the file.
  wxTreeItemIdValue cookie;
  const wxTreeItemId acquisition_item = tree->GetFirstChild(dialog->tree_root, cookie);
  const wxTreeItemId vision_item = tree->GetNextChild(dialog->tree_root, cookie);
  const wxTreeItemId file_item = tree->GetNextChild(dialog->tree_root, cookie);
  EXPECT_EQ(DataOf(tree, acquisition_item)->data_source, acquisition);
  EXPECT_EQ(DataOf(tree, tree->GetLastChild(tree->GetFirstChild(acquisition_item, cookie)))->data_source, acquisition);
  EXPECT_EQ(DataOf(tree, vision_item)->data_source, acquisition);
  EXPECT_EQ(DataOf(tree, tree->GetLastChild(vision_item))->data_source, acquisition);
  EXPECT_EQ(DataOf(tree, file_item)->data_source, sources_.at(1));
  EXPECT_EQ(DataOf(tree, tree->GetLastChild(file_item))->data_source, sources_.at(1));
}

// One slot per source and per VISION group; each array holds its items at the slot of their
// source and nothing where the slot has no such item.
TEST_F(ChannelTreeDialog, ItemArraysBySlot) {
  const std::vector<ChannelShape> live = {{"CYL1", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR},
                                         {"IMEP", ABSCISSA_CYCLE, CHANNEL_RESULTS},
                                         {"SCAL", ABSCISSA_CYCLE, CHANNEL_SCALAR}};
  sources_.Add("Data Acquisition", kSourceFormatAcquisition, live);
  sources_.Add("Capture", kSourceFormatAcquisition, live);
  sources_.Add("run.ifl", kSourceFormatIFile, {{"SPEED", ABSCISSA_TIME}, {"H", ABSCISSA_HISTOGRAM}});
  auto dialog = Open();
  const wxTreeCtrl* tree = dialog->channel_tree;
  ASSERT_EQ(dialog->source_items.size(), 5u);
  const char* labels[] = {"Data Acquisition", "ATI VISION", "Capture", "ATI VISION", "run.ifl"};
  for (size_t slot = 0; slot < 5; ++slot) {
    ASSERT_TRUE(dialog->source_items[slot].IsOk()) << slot;
    EXPECT_EQ(tree->GetItemText(dialog->source_items[slot]), labels[slot]);
    EXPECT_EQ(tree->GetItemParent(dialog->source_items[slot]), dialog->tree_root);
  }
  struct Group {
    std::vector<wxTreeItemId> SelectChannelsDlg::*items;
    const char* label;
    std::vector<size_t> slots;  // the slots that hold the group
  };
  const Group groups[] = {
      {&SelectChannelsDlg::crank_angle_groups, "CA - Crank Angle Based", {0, 2}},
      {&SelectChannelsDlg::cycle_groups, "CY - Cycle Based", {0, 2}},
      {&SelectChannelsDlg::time_groups, "TM - Time Based", {4}},
      {&SelectChannelsDlg::utc_groups, "UTC - Async Data", {}},
      {&SelectChannelsDlg::frequency_groups, "FRQ - Frequency", {}},
      {&SelectChannelsDlg::histogram_groups, "HIST - Histogram", {4}},
      {&SelectChannelsDlg::parameter_groups, "PAR - Parameters", {0, 2, 4}},
  };
  for (const Group& group : groups) {
    const std::vector<wxTreeItemId>& items = (*dialog).*group.items;
    ASSERT_EQ(items.size(), 5u) << group.label;
    for (size_t slot = 0; slot < 5; ++slot) {
      const bool held = std::find(group.slots.begin(), group.slots.end(), slot) != group.slots.end();
      ASSERT_EQ(items[slot].IsOk(), held) << group.label << " slot " << slot;
      if (!held) continue;
      EXPECT_EQ(tree->GetItemText(items[slot]), group.label);
      EXPECT_EQ(tree->GetItemParent(items[slot]), dialog->source_items[slot]);
    }
  }
}

TEST_F(ChannelTreeDialog, ThreeSourcesShowClosedBranchesThatOpenOnTheirGroups) {
  const std::vector<ChannelShape> live = {{"CYL1", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR},
                                         {"SCAL", ABSCISSA_CYCLE, CHANNEL_SCALAR}};
  sources_.Add("Data Acquisition", kSourceFormatAcquisition, live);
  sources_.Add("a.ifl", kSourceFormatIFile, {{"CYL1", ABSCISSA_CRANKANGLE}});
  sources_.Add("b.ifl", kSourceFormatIFile, {{"CYL1", ABSCISSA_CRANKANGLE}});
  auto dialog = Open();
  wxTreeCtrl* tree = dialog->channel_tree;
  EXPECT_TRUE(tree->IsExpanded(dialog->tree_root));
  ASSERT_EQ(dialog->source_items.size(), 4u);
  for (const wxTreeItemId& item : dialog->source_items) {
    EXPECT_FALSE(tree->IsExpanded(item)) << tree->GetItemText(item);
    tree->Expand(item);
  }
  for (const wxTreeItemId& group : dialog->crank_angle_groups) {
    if (group.IsOk()) {
      EXPECT_TRUE(tree->IsExpanded(group));
    }
  }

  // With only the first source shown its branch stays open.
  auto first_only = Open(true);
  ASSERT_EQ(first_only->source_items.size(), 2u);
  EXPECT_EQ(first_only->channel_tree->GetItemText(first_only->source_items[1]), "ATI VISION");
  EXPECT_EQ(first_only->channel_tree->GetChildrenCount(first_only->tree_root, false), 2u);
  for (const wxTreeItemId& item : first_only->source_items) EXPECT_TRUE(first_only->channel_tree->IsExpanded(item));
}

TEST_F(ChannelTreeDialog, TheTreeAndTheModeButtonsOfAnAlarmTrigger) {
  sources_.Add("Data Acquisition", kSourceFormatAcquisition, {{"IMEP", ABSCISSA_CYCLE, CHANNEL_RESULTS}});
  auto dialog = Open(true, 25, 1);
  EXPECT_TRUE(dialog->datalist_radio->GetValue());
  EXPECT_TRUE(dialog->datalist_radio->IsEnabled());
  EXPECT_FALSE(dialog->diagram_2d_radio->IsEnabled());
  EXPECT_FALSE(dialog->diagram_3d_radio->IsEnabled());
  EXPECT_EQ(dialog->source_items.size(), 1u);
}

}  // namespace
