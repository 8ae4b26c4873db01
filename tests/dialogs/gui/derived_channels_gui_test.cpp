// The Select Channels dialog's statistics and calculated channels over an analysed engine
// file: the statistics commands' rows and plots, their refusals, and the formula dialog with
// its caption, size and answers.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/stattext.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/listctrl.h>
#include <wx/textdlg.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "dialogs/select_channels/select_channels_dlg.h"
#include "realtime/custom_function.h"
#include "tests/dialogs/gui/list_dialog_input.h"
#include "tests/dialogs/source_fixture.h"
#include "util/gui/window_helpers.h"

namespace {

using namespace kordal::dialogs;
using namespace select_channels_test;

const char* const kStatisticNames[] = {"SUM", "AVG", "MIN", "MAX", "SD", "COV", "LNV", "KUR", "SKW", "RNG", "DIFF"};

class DerivedChannels : public AnalysedEngineTest {
 protected:
  void SetUp() override {
    kordal::gui::SetDisplaySizeSource([] { return wxSize(1920, 1080); });
    AnalysedEngineTest::SetUp();
    kordal::realtime::RegisterCustomFunction();
    // Stored per cycle: a burn angle and the gross IMEP; nothing else.
    uint8_t* states = source()->analysis->configs[0].requested;
    for (uint32_t type = 0; type < Number_Of_Analysis_Types(); ++type) states[type] = ANALYSIS_OFF;
    states[AnalysisType::BURN_ANGLE_50] = states[AnalysisType::GROSS_IMEP] = ANALYSIS_REQUESTED;
    imep_ = Get_Analysis_Type_Short_Name(AnalysisType::GROSS_IMEP);
  }
  void TearDown() override {
    dialog_.reset();
    AnalysedEngineTest::TearDown();
    kordal::diagram::UnregisterCalculationKind(CustomFunction::kTypeName);
    kordal::gui::SetDisplaySizeSource(nullptr);
  }

  SelectChannelsDlg& Open(int mode, DataSource* sources = nullptr) {
    dialog_ = std::make_unique<SelectChannelsDlg>(nullptr, sources ? sources : source(), &plots_, kStatisticNames, mode,
                                                  7, ABSCISSA_CRANKANGLE, false);
    return *dialog_;
  }

  // Selects the channel item named `name` of a group of the first source.
  void SelectChannelItem(const std::string& name, const std::vector<wxTreeItemId>& groups) {
    const wxTreeCtrl* tree = dialog_->channel_tree;
    wxTreeItemIdValue cookie;
    const wxTreeItemId group = groups.at(0);
    for (wxTreeItemId item = tree->GetFirstChild(group, cookie); item.IsOk(); item = tree->GetNextChild(group, cookie))
      if (tree->GetItemText(item) == name) return dialog_->channel_tree->SelectItem(item);
    FAIL() << name;
  }

  void SelectRows(const std::vector<long>& rows) {
    wxListCtrl* list = dialog_->available_list;
    for (long row = 0; row < list->GetItemCount(); ++row) list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    for (long row : rows) list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }

  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes;
    for (const PlotData* plot = plots_; plot; plot = plot->next) codes.push_back(plot->statistic);
    return codes;
  }
  size_t PlotCount() const {
    size_t count = 0;
    for (const PlotData* plot = plots_; plot; plot = plot->next) ++count;
    return count;
  }

  std::unique_ptr<SelectChannelsDlg> dialog_;
  std::string imep_;
};

// ---- Statistics ------------------------------------------------------------------------------

TEST_F(DerivedChannels, StatisticsCommandsAppendNamedRowsAndPlots) {
  SelectChannelsDlg& dialog = Open(kModeDataList);
  dialog.statistics_units = 2;
  SelectChannelItem("CYL2", dialog.crank_angle_groups);
  ASSERT_EQ(Column(dialog.available_list, 0), (std::vector<std::string>{imep_, "MFB50_"}));
  SelectRows({0});
  Command(&dialog, 268);  // Cycle Stats, "Add CoV"
  EXPECT_EQ(Column(dialog.selected_list, 0), (std::vector<std::string>{"engine.ifl"}));
  EXPECT_EQ(Column(dialog.selected_list, 1), (std::vector<std::string>{imep_ + "CCOV"}));
  EXPECT_EQ(Column(dialog.selected_list, 2),
            (std::vector<std::string>{std::string(Get_Analysis_Type_Description(AnalysisType::GROSS_IMEP)) +
                                      " (Cycle CoV)"}));
  EXPECT_EQ(Column(dialog.selected_list, 3), (std::vector<std::string>{"All"}));
  EXPECT_EQ(Images(dialog.selected_list), (std::vector<int>{3}));
  ASSERT_NE(plots_, nullptr);
  EXPECT_EQ(plots_->y_axis->units, "%");
  EXPECT_EQ(plots_->y_axis->channel, 1u);
  // "Add All Stats" of the cycle menu: its ten codes in order, a plot for each row.
  Command(&dialog, 263);
  EXPECT_EQ(Codes(), (std::vector<int32_t>{26, 21, 22, 24, 23, 30, 25, 26, 27, 29, 28}));
  EXPECT_EQ(static_cast<size_t>(dialog.selected_list->GetItemCount()), PlotCount());
  EXPECT_EQ(Column(dialog.selected_list, 1)[4], imep_ + "CMAX");
  // With several rows selected the last one is taken; the menu of no row adds nothing.
  SelectRows({0, 1});
  Command(&dialog, 240);
  EXPECT_EQ(Column(dialog.selected_list, 1).back(), "MFB50_AVG");
  SelectRows({});
  Command(&dialog, 240);
  Command(&dialog, 238);  // not a statistics command
  EXPECT_EQ(dialog.selected_list->GetItemCount(), 12);
  EXPECT_EQ(PlotCount(), 12u);
}

TEST_F(DerivedChannels, StatisticsUnitsOfAnOpenerWithoutMainWindow) {
  SelectChannelsDlg& dialog = Open(kModeDataList);
  SelectChannelItem("CYL2", dialog.crank_angle_groups);
  SelectRows({0});
  Command(&dialog, 268);
  ASSERT_NE(plots_, nullptr);
  EXPECT_EQ(plots_->y_axis->units, "-");
}

TEST_F(DerivedChannels, RefusedByTheModeAndByTheEntry) {
  {
    SelectChannelsDlg& dialog = Open(kModeDataList | kModeNoStatistics);
    SelectChannelItem("CYL2", dialog.crank_angle_groups);
    SelectRows({0});
    for (int id : {239, 240, 263, 274}) Command(&dialog, id);
    EXPECT_EQ(dialog.selected_list->GetItemCount(), 0);
    EXPECT_EQ(plots_, nullptr);
  }
  {
    // A single-channel dialog: "Add All Stats" adds its first statistic, then nothing.
    SelectChannelsDlg& dialog = Open(kModeDataList | kModeSingleChannel);
    SelectChannelItem("CYL2", dialog.crank_angle_groups);
    SelectRows({0});
    Command(&dialog, 239);
    Command(&dialog, 264);
    EXPECT_EQ(Column(dialog.selected_list, 1), (std::vector<std::string>{imep_ + "AVG"}));
    EXPECT_EQ(Codes(), (std::vector<int32_t>{2}));
  }
  FreePlotList(&plots_);
  {
    // A crank-angle row takes the crank-angle statistics only.
    SelectChannelsDlg& dialog = Open(kMode2D);
    SelectChannelItem("CYL2", dialog.crank_angle_groups);
    ASSERT_EQ(Column(dialog.available_list, 0)[0], "CYL2");
    SelectRows({0});
    Command(&dialog, 240);
    Command(&dialog, 263);
    EXPECT_EQ(plots_, nullptr);
    Command(&dialog, 284);
    EXPECT_EQ(Column(dialog.selected_list, 1),
              (std::vector<std::string>{"CYL2SUM", "CYL2AVG", "CYL2MIN", "CYL2MAX", "CYL2SD"}));
    EXPECT_EQ(Codes(), (std::vector<int32_t>{81, 82, 84, 83, 85}));
    EXPECT_EQ(Images(dialog.selected_list), (std::vector<int>{5, 5, 5, 5, 5}));
  }
}

// ---- Calculated channels -----------------------------------------------------------------------

TEST_F(DerivedChannels, NoSelectedRowShowsNoFormulaDialog) {
  SelectChannelsDlg& dialog = Open(kMode2D);
  ModalAnswer<wxTextEntryDialog> answer([](wxTextEntryDialog* asked) { asked->EndModal(wxID_CANCEL); });
  SelectChannelItem("CYL2", dialog.crank_angle_groups);
  Command(&dialog, kAddCalculatedChannelId);
  EXPECT_EQ(answer.answered(), 0);
  EXPECT_EQ(dialog.selected_list->GetItemCount(), 0);
}

// With KORDAL_SCREENSHOT_DIR set, the screen as the formula dialog shows it, saved there.
void SaveScreenshot(const char* name) {
  const char* folder = std::getenv("KORDAL_SCREENSHOT_DIR");
  if (!folder) return;
  for (int n = 0; n < 10; ++n) {
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    timer.StartOnce(30);
    loop.Run();
  }
  wxExecute(wxString::Format("import -window root %s/%s", folder, name), wxEXEC_SYNC);
}

TEST_F(DerivedChannels, TheFormulaDialogOnACrankAngleRow) {
  kordal::gui::SetDisplaySizeSource([] { return wxSize(2560, 1440); });
  SelectChannelsDlg& dialog = Open(kMode2D);
  dialog.Show();
  SelectChannelItem("CYL2", dialog.crank_angle_groups);
  SelectRows({0});
  wxString caption, initial;
  wxRect rect;
  ModalAnswer<wxTextEntryDialog> answer([&](wxTextEntryDialog* asked) {
    caption = asked->GetTitle();
    initial = asked->GetValue();
    rect = asked->GetRect();
    SaveScreenshot("formula_dialog.png");
    asked->EndModal(wxID_OK);
  });
  Command(&dialog, kAddCalculatedChannelId);
  EXPECT_EQ(answer.answered(), 1);
  EXPECT_EQ(caption, "Channel Formula (Crank Angle Based)");
  EXPECT_EQ(initial, "value");
  // A third of a 2560 x 1440 display, cut to whole pixels, on the dialog's centre.
  EXPECT_EQ(rect.GetSize(), wxSize(852, 479));
  const wxPoint centre = dialog.GetRect().GetPosition() + dialog.GetRect().GetSize() / 2;
  EXPECT_NEAR(rect.x + rect.width / 2, centre.x, 2);
  EXPECT_NEAR(rect.y + rect.height / 2, centre.y, 2);
  EXPECT_EQ(Column(dialog.selected_list, 0), (std::vector<std::string>{"engine.ifl"}));
  EXPECT_EQ(Column(dialog.selected_list, 1), (std::vector<std::string>{"CYL2_CALC"}));
  EXPECT_EQ(Column(dialog.selected_list, 2), (std::vector<std::string>{"Custom Calculation: value"}));
  EXPECT_EQ(Column(dialog.selected_list, 3), (std::vector<std::string>{"All"}));
  EXPECT_EQ(Images(dialog.selected_list), (std::vector<int>{2}));
  ASSERT_NE(plots_, nullptr);
  ASSERT_NE(plots_->y_axis->calculation, nullptr);
  EXPECT_TRUE(plots_->y_axis->calculation->IsValid());
  EXPECT_EQ(plots_->statistic, -1);
  EXPECT_EQ(plots_->label, "CYL2_CALC");
}

TEST_F(DerivedChannels, TheFormulaDialogIsNeverNarrowerThanItsHelp) {
  SelectChannelsDlg& dialog = Open(kMode2D);
  SelectChannelItem("CYL2", dialog.crank_angle_groups);
  SelectRows({0});
  wxSize size, client;
  int help_right = 0;  // where the help lines end
  ModalAnswer<wxTextEntryDialog> answer([&](wxTextEntryDialog* asked) {
    size = asked->GetSize();
    client = asked->GetClientSize();
    for (wxWindow* child : asked->GetChildren())
      if (auto* text = dynamic_cast<wxStaticText*>(child))
        help_right = std::max(help_right, text->GetRect().GetRight());
    asked->EndModal(wxID_CANCEL);
  });
  Command(&dialog, kAddCalculatedChannelId);
  // A third of 1080 pixels high; as wide as a third of 1920 or as the help lines need.
  EXPECT_EQ(size.y, 359);
  EXPECT_GE(size.x, 639);
  EXPECT_GT(help_right, 0);
  EXPECT_LT(help_right, client.x) << "the help lines are not cut";
}

TEST_F(DerivedChannels, TheFormulaDialogsAnswers) {
  struct Case {
    const char* text;  // null: Cancel
    bool added;
  };
  // Blanks are a formula; a formula that does not compile is added all the same.
  const Case cases[] = {{nullptr, false}, {"", false}, {"   ", true}, {"value +", true}, {"value*2", true}};
  // A single-channel dialog takes calculated channels however many are listed.
  SelectChannelsDlg& dialog = Open(kMode2D | kModeSingleChannel | kModeNoStatistics);
  SelectChannelItem("CYL2", dialog.crank_angle_groups);
  int rows = 0;
  for (const Case& c : cases) {
    SelectRows({0});
    ModalAnswer<wxTextEntryDialog> answer([&c](wxTextEntryDialog* asked) {
      if (c.text) asked->SetValue(c.text);
      asked->EndModal(c.text ? wxID_OK : wxID_CANCEL);
    });
    Command(&dialog, kAddCalculatedChannelId);
    EXPECT_EQ(answer.answered(), 1);
    rows += c.added ? 1 : 0;
    EXPECT_EQ(dialog.selected_list->GetItemCount(), rows) << (c.text ? c.text : "Cancel");
  }
  ASSERT_EQ(PlotCount(), 3u);
  const auto* blanks = static_cast<const CustomFunction*>(plots_->y_axis->calculation.get());
  const auto* broken = static_cast<const CustomFunction*>(plots_->next->y_axis->calculation.get());
  EXPECT_EQ(blanks->Settings().formula, "   ");
  EXPECT_EQ(broken->Settings().formula, "value +");
  EXPECT_FALSE(broken->IsValid());
  EXPECT_EQ(Column(dialog.selected_list, 2)[1], "Custom Calculation: value +");
}

TEST_F(DerivedChannels, ATimeRowsFormula) {
  SourceList sources;
  sources.Add("bench.csv", kSourceFormatIFile, {{"SPEED", ABSCISSA_TIME}});
  SelectChannelsDlg& dialog = Open(kMode2D, sources.head());
  Choose(dialog.x_axis_choice, kXTime);
  SelectChannelItem("SPEED", dialog.time_groups);
  ASSERT_EQ(dialog.available_list->GetItemCount(), 1);
  SelectRows({0});
  wxString caption;
  ModalAnswer<wxTextEntryDialog> answer([&caption](wxTextEntryDialog* asked) {
    caption = asked->GetTitle();
    asked->EndModal(wxID_OK);
  });
  Command(&dialog, kAddCalculatedChannelId);
  EXPECT_EQ(caption, "Channel Formula (Time Based)");
  EXPECT_EQ(Column(dialog.selected_list, 1), (std::vector<std::string>{"SPEED_CALC"}));
  EXPECT_EQ(Images(dialog.selected_list), (std::vector<int>{0}));
  ASSERT_NE(plots_, nullptr);
  EXPECT_EQ(plots_->cycle_classification, nullptr);
  dialog_.reset();
  FreePlotList(&plots_);
}

}  // namespace
