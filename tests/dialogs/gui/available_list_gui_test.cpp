// The Select Channels dialog's available list over an analysed engine file: filled from the
// tree's selected item and the X axis, "Add" with its single-channel rule, and the commands
// on the rows of both lists (all cylinders, change cylinder, change source, Ctrl+A, Ctrl+U).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/treectrl.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "dialogs/select_channels/select_channels_dlg.h"
#include "tests/dialogs/gui/list_dialog_input.h"
#include "tests/dialogs/source_fixture.h"
#include "util/gui/window_helpers.h"
#include "tests/support/user_input.h"

namespace {

using namespace kordal::dialogs;
using namespace select_channels_test;

const char* const kStatisticNames[] = {"SUM", "AVG", "MIN", "MAX", "SD", "COV", "LNV", "KUR", "SKW", "RNG", "DIFF"};

class AvailableListDialog : public select_channels_test::AnalysedEngineTest {
 protected:
  void SetUp() override {
    kordal::gui::SetDisplaySizeSource([] { return wxSize(1920, 1080); });
    AnalysedEngineTest::SetUp();
    // Stored per cycle: a burn angle and the gross IMEP; nothing else.
    uint8_t* states = source()->analysis->configs[0].requested;
    for (uint32_t type = 0; type < Number_Of_Analysis_Types(); ++type) states[type] = ANALYSIS_OFF;
    states[AnalysisType::BURN_ANGLE_50] = states[AnalysisType::GROSS_IMEP] = ANALYSIS_REQUESTED;
  }
  void TearDown() override {
    dialog_.reset();
    AnalysedEngineTest::TearDown();
    kordal::gui::SetDisplaySizeSource(nullptr);
  }

  SelectChannelsDlg& Open(int mode, DataSource* sources = nullptr) {
    dialog_ = std::make_unique<SelectChannelsDlg>(nullptr, sources ? sources : source(), &plots_, kStatisticNames, mode,
                                                  7, ABSCISSA_CRANKANGLE, false);
    return *dialog_;
  }

  // Selects the channel item of the first source's crank-angle group named `name`.
  void SelectChannelItem(const std::string& name) {
    const wxTreeCtrl* tree = dialog_->channel_tree;
    wxTreeItemIdValue cookie;
    const wxTreeItemId group = dialog_->crank_angle_groups.at(0);
    for (wxTreeItemId item = tree->GetFirstChild(group, cookie); item.IsOk(); item = tree->GetNextChild(group, cookie))
      if (tree->GetItemText(item) == name) return dialog_->channel_tree->SelectItem(item);
    FAIL() << name;
  }

  std::unique_ptr<SelectChannelsDlg> dialog_;
};

std::string Selection(const wxListCtrl* list) {
  std::string rows;
  for (long row = 0; row < list->GetItemCount(); ++row)
    rows += list->GetItemState(row, wxLIST_STATE_SELECTED) ? 'o' : '_';
  return rows;
}

void SelectRows(wxListCtrl* list, const std::vector<long>& rows) {
  for (long row : rows) list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

TEST_F(AvailableListDialog, TheTreeSelectionAndTheXAxisChooseWhatIsOffered) {
  SelectChannelsDlg& dialog = Open(kMode2D);
  EXPECT_EQ(dialog.available_list->GetItemCount(), 0);
  SelectChannelItem("CYL2");
  EXPECT_EQ(Column(dialog.available_list, 0), (std::vector<std::string>{"CYL2", "MFB50_2", "DISP2", "VOL2"}));
  EXPECT_EQ(Column(dialog.available_list, 1)[1], "Mass Fraction Burned 50% for Cylinder 2");
  EXPECT_EQ(Column(dialog.available_list, 2), (std::vector<std::string>{"", "deg", "mm", "cc"}));
  EXPECT_EQ(Images(dialog.available_list), (std::vector<int>{5, 3, 2, 2}));
  // Per cycle, the stored results under their own names.
  Choose(dialog.x_axis_choice, kXCycle);
  EXPECT_EQ(Column(dialog.available_list, 0), (std::vector<std::string>{"GMEP", "MFB50_"}));
  // The parameters group, then the root.
  dialog.channel_tree->SelectItem(dialog.parameter_groups.at(0));
  EXPECT_EQ(dialog.available_list->GetItemCount(), 15);
  dialog.channel_tree->SelectItem(dialog.tree_root);
  EXPECT_EQ(dialog.available_list->GetItemCount(), 0);
}

TEST_F(AvailableListDialog, AddAppendsAPlotAndARowForEachSelectedRow) {
  SelectChannelsDlg& dialog = Open(kMode2D);
  SelectChannelItem("CYL2");
  SelectRows(dialog.available_list, {0, 3});
  Click(dialog.add_button);
  EXPECT_EQ(Column(dialog.selected_list, 0), (std::vector<std::string>{"engine.ifl", "engine.ifl"}));
  EXPECT_EQ(Column(dialog.selected_list, 1), (std::vector<std::string>{"CYL2", "VOL2"}));
  EXPECT_EQ(Column(dialog.selected_list, 3), (std::vector<std::string>{"All", "All"}));
  EXPECT_EQ(Images(dialog.selected_list), (std::vector<int>{5, 2}));
  EXPECT_EQ(Selection(dialog.available_list), "____");
  ASSERT_NE(plots_, nullptr);
  ASSERT_NE(plots_->next, nullptr);
  EXPECT_EQ(plots_->y_axis->channel, 1u);
  EXPECT_EQ(plots_->next->y_axis->data_source_type, PLOT_ABSCISSA);
  EXPECT_EQ(plots_->next->y_axis->analysis_type, CALC_VOLUME);
  // Adding again appends again: row n stays plot n.
  SelectRows(dialog.available_list, {0});
  Click(dialog.add_button);
  EXPECT_EQ(Column(dialog.selected_list, 1), (std::vector<std::string>{"CYL2", "VOL2", "CYL2"}));
  EXPECT_EQ(plots_->next->next->y_axis->channel, 1u);
  // OK keeps them and gives each a crank-angle X axis.
  dialog.CallAfter([&dialog] { Click(dialog.ok_button); });
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  for (const PlotData* plot = plots_; plot; plot = plot->next) {
    ASSERT_NE(plot->x_axis, nullptr);
    EXPECT_EQ(plot->x_axis->abscissa_kind, ABSCISSA_CRANKANGLE);
  }
}

TEST_F(AvailableListDialog, ASingleChannelDialogAddsOneRowOnly) {
  SelectChannelsDlg& dialog = Open(kModeDataList | kModeSingleChannel | kModeNoStatistics);
  dialog.channel_tree->SelectItem(dialog.parameter_groups.at(0));
  SelectRows(dialog.available_list, {1, 2, 3});
  Click(dialog.add_button);
  EXPECT_EQ(dialog.selected_list->GetItemCount(), 1);
  EXPECT_EQ(Selection(dialog.available_list).find('o'), std::string::npos);
  SelectRows(dialog.available_list, {4});
  Click(dialog.add_button);
  EXPECT_EQ(dialog.selected_list->GetItemCount(), 1);
  EXPECT_EQ(plots_->next, nullptr);
  // Nor may "Add for All Cylinders" add to it.
  SelectRows(dialog.selected_list, {0});
  Command(dialog_.get(), kAddSelectedForAllCylindersId);
  EXPECT_EQ(dialog.selected_list->GetItemCount(), 1);
}

TEST_F(AvailableListDialog, AddForAllCylindersFromEitherList) {
  SelectChannelsDlg& dialog = Open(kMode2D);
  SelectChannelItem("CYL1");
  SelectRows(dialog.available_list, {0});
  Command(dialog_.get(), kAddAvailableForAllCylindersId);
  EXPECT_EQ(Column(dialog.selected_list, 1), (std::vector<std::string>{"CYL1", "CYL2", "CYL3", "CYL4"}));
  // From the selected list the same quantity is there already: nothing more.
  SelectRows(dialog.selected_list, {1});
  Command(dialog_.get(), kAddSelectedForAllCylindersId);
  EXPECT_EQ(dialog.selected_list->GetItemCount(), 4);
  EXPECT_TRUE(log_.Contains("Not adding duplicate channel CYL2"));
}

TEST_F(AvailableListDialog, ChangeCylinderAndChangeSourceActOnTheSelectedRows) {
  AnalysedEngine other;
  other.source.display_name = "other.ifl";
  source()->next = &other.source;
  SelectChannelsDlg& dialog = Open(kMode2D);
  SelectChannelItem("CYL1");
  SelectRows(dialog.available_list, {0});
  Click(dialog.add_button);
  Click(dialog.add_button);  // nothing selected: nothing added
  SelectRows(dialog.available_list, {0});
  Click(dialog.add_button);
  ASSERT_EQ(dialog.selected_list->GetItemCount(), 2);
  SelectRows(dialog.selected_list, {1});
  Command(dialog_.get(), kFirstChangeCylinderId + 2);  // "Cylinder 3"
  EXPECT_EQ(Column(dialog.selected_list, 1), (std::vector<std::string>{"CYL1", "CYL3"}));
  EXPECT_EQ(Selection(dialog.selected_list), "__");
  SelectRows(dialog.selected_list, {0});
  Command(dialog_.get(), kFirstChangeSourceId + 1);
  EXPECT_EQ(Column(dialog.selected_list, 0), (std::vector<std::string>{"other.ifl", "engine.ifl"}));
  EXPECT_EQ(Selection(dialog.selected_list), "o_");
  EXPECT_EQ(plots_->data_source, &other.source);
  Command(dialog_.get(), kFirstChangeSourceId + 2);  // no third source: nothing
  EXPECT_EQ(plots_->data_source, &other.source);
  dialog_.reset();
  FreePlotList(&plots_);
  source()->next = nullptr;
}

TEST_F(AvailableListDialog, ControlAAndControlUActOnTheFocusedList) {
  SelectChannelsDlg& dialog = Open(kMode2D);
  SelectChannelItem("CYL2");
  dialog.Show();
  ASSERT_TRUE(kordal::user_input::Focus(dialog.available_list)) << "no keyboard focus on this display";
  const auto press = [&](int key) {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key;
    event.m_controlDown = true;
    event.SetEventObject(dialog.available_list);
    dialog.available_list->GetEventHandler()->ProcessEvent(event);
  };
  press('A');
  EXPECT_EQ(Selection(dialog.available_list), "oooo");
  press('U');
  EXPECT_EQ(Selection(dialog.available_list), "____");
}

}  // namespace
