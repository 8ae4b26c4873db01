// The Select Channels dialog's selected list and axis choices over an analysed engine file:
// rows rebuilt from the plot list with their looks, the X and Z choices the plots imply,
// removing and moving plots, the custom axes taken from the available list, the frequency
// entry, OK building the axes, and the log texts of what goes wrong.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/treectrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "dialogs/select_channels/select_channels_dlg.h"
#include "tests/dialogs/gui/list_dialog_input.h"
#include "tests/dialogs/source_fixture.h"
#include "tests/support/log_capture.h"
#include "util/gui/window_helpers.h"
#include "tests/support/user_input.h"

namespace {

using namespace kordal::dialogs;
using namespace select_channels_test;

const char* const kStatisticNames[] = {"SUM", "AVG", "MIN", "MAX", "SD", "COV", "LNV", "KUR", "SKW", "RNG", "DIFF"};
constexpr uint32_t kMfb50 = AnalysisType::BURN_ANGLE_50;
constexpr uint32_t kNetImep = AnalysisType::NET_IMEP;

class SelectedListDialog : public select_channels_test::AnalysedEngineTest {
 protected:
  void SetUp() override {
    kordal::gui::SetDisplaySizeSource([] { return wxSize(1920, 1080); });
    AnalysedEngineTest::SetUp();
  }
  void TearDown() override {
    AnalysedEngineTest::TearDown();
    kordal::gui::SetDisplaySizeSource(nullptr);
  }

  std::unique_ptr<SelectChannelsDlg> Open(int mode, int allowed = 7, int initial_abscissa = 1) {
    return std::make_unique<SelectChannelsDlg>(nullptr, source(), &plots_, kStatisticNames, mode, allowed,
                                               initial_abscissa, false);
  }
  // Named plots for the list commands: each a raw channel of the engine, its Y axis named.
  void NamedPlots(const std::string& names) {
    for (char name : names) {
      PlotData* plot = Plot(PLOT_DATA, 0, ABSCISSA_CRANKANGLE);
      plot->y_axis->name = std::string(1, name);
    }
  }
};

std::string RowsWithSelection(const wxListCtrl* list) {
  std::string rows;
  for (long row = 0; row < list->GetItemCount(); ++row)
    rows += list->GetItemText(row, 1).utf8_string() + (list->GetItemState(row, wxLIST_STATE_SELECTED) ? "*" : "");
  return rows;
}
void SelectRows(wxListCtrl* list, const std::vector<long>& rows) {
  for (long row = 0; row < list->GetItemCount(); ++row) list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
  for (long row : rows) list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}
std::vector<std::string> ChoiceItems(const wxChoice* choice) {
  std::vector<std::string> items;
  for (unsigned i = 0; i < choice->GetCount(); ++i) items.push_back(choice->GetString(i).utf8_string());
  return items;
}
const std::vector<std::string> kBuiltIn = {"Crank Angle", "Cycle", "Event", "Frequency", "Time", "Histogram"};

enum class Look { kBlack, kGrey, kItalicGrey };
Look LookOf(const wxListCtrl* list, long row) {
  const wxFont font = list->GetItemFont(row);
  if (font.IsOk() && font.GetStyle() == wxFONTSTYLE_ITALIC) {
    EXPECT_EQ(list->GetItemTextColour(row), *wxLIGHT_GREY) << row;
    return Look::kItalicGrey;
  }
  const wxColour colour = list->GetItemTextColour(row);
  EXPECT_TRUE(colour == *wxBLACK || colour == *wxLIGHT_GREY) << row;
  return colour == *wxBLACK ? Look::kBlack : Look::kGrey;
}
std::vector<Look> Looks(const wxListCtrl* list) {
  std::vector<Look> looks;
  for (long row = 0; row < list->GetItemCount(); ++row) looks.push_back(LookOf(list, row));
  return looks;
}

// ---- Rows ------------------------------------------------------------------------------------

TEST_F(SelectedListDialog, OneRowPerPlotWithItsTextsIconAndSelection) {
  PlotData* cylinder = Plot(PLOT_DATA, 0, ABSCISSA_CRANKANGLE);
  cylinder->y_axis->icon = 5;
  cylinder->selected = 1;
  Plot(PLOT_ANALYSIS, 2, ABSCISSA_CYCLE, kNetImep)->y_axis->icon = 3;
  Plot(PLOT_PARAMETER, 0, ABSCISSA_CYCLE, 23);
  engine_->file()->channels[3].type = CHANNEL_SCALAR;
  Plot(PLOT_DATA, 3, ABSCISSA_CYCLE);
  auto dialog = Open(kMode2D);
  const wxListCtrl* list = dialog->selected_list;
  ASSERT_EQ(list->GetItemCount(), 4);
  EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"engine.ifl", "engine.ifl", "engine.ifl", "ATI VISION"}));
  EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"CYL1", "NMEP", "IVO", "CYL4"}));
  EXPECT_EQ(Column(list, 2),
            (std::vector<std::string>{"", "Net IMEP", "Intake Valve Opening", ""}));  // the raw channels have none
  EXPECT_EQ(Column(list, 3), (std::vector<std::string>{"All", "All", "All", "All"}));
  for (long row = 0; row < 4; ++row) EXPECT_EQ(list->GetItemData(row), static_cast<wxUIntPtr>(row));
  wxListItem item;
  item.SetId(1);
  item.SetMask(wxLIST_MASK_IMAGE);
  list->GetItem(item);
  EXPECT_EQ(item.GetImage(), 3);
  EXPECT_EQ(RowsWithSelection(list), "CYL1*NMEPIVOCYL4");
}

TEST_F(SelectedListDialog, RowsLookByTheXAbscissa) {
  Plot(PLOT_DATA, 0, ABSCISSA_CRANKANGLE);
  Plot(PLOT_ANALYSIS, 2, ABSCISSA_CYCLE, kNetImep);
  Plot(PLOT_ANALYSIS, 2, ABSCISSA_CYCLE, kMfb50);
  Plot(PLOT_PARAMETER, 0, ABSCISSA_CYCLE, 23);
  Plot(PLOT_DATA, 1, ABSCISSA_CRANKANGLE)->status = kPlotStatusNone;
  Plot(PLOT_DATA, 2, ABSCISSA_CRANKANGLE)->data_source = nullptr;
  auto dialog = Open(kMode2D);
  ASSERT_EQ(dialog->x_axis_selection->abscissa, ABSCISSA_CRANKANGLE);
  using L = Look;
  EXPECT_EQ(Looks(dialog->selected_list),
            (std::vector<L>{L::kBlack, L::kGrey, L::kBlack, L::kBlack, L::kItalicGrey, L::kItalicGrey}));
  Choose(dialog->x_axis_choice, kXCycle);
  EXPECT_EQ(Looks(dialog->selected_list),
            (std::vector<L>{L::kGrey, L::kBlack, L::kBlack, L::kBlack, L::kItalicGrey, L::kItalicGrey}));
}

// ---- Axis choices from the plots --------------------------------------------------------------

TEST_F(SelectedListDialog, AVolumeXAxisBecomesTheSeventhEntry) {
  for (uint32_t channel : {0u, 1u}) {
    PlotData* plot = Plot(PLOT_DATA, channel, ABSCISSA_CRANKANGLE);
    plot->x_axis = NewAxis(PLOT_ABSCISSA, 0, ABSCISSA_CRANKANGLE, CALC_VOLUME, "VOL1");
  }
  auto dialog = Open(kMode2D);
  std::vector<std::string> expected = kBuiltIn;
  expected.push_back("VOL1");
  EXPECT_EQ(ChoiceItems(dialog->x_axis_choice), expected);
  EXPECT_EQ(dialog->x_axis_choice->GetSelection(), kXCustom);
  EXPECT_EQ(dialog->custom_x_axis->analysis_type, CALC_VOLUME);
  EXPECT_EQ(dialog->x_axis_selection->data_source_type, PLOT_ABSCISSA);
  EXPECT_EQ(dialog->x_axis_text_source, kTextsFromPlots);
}

TEST_F(SelectedListDialog, BuiltInXAxesSelectTheirEntry) {
  for (uint32_t channel : {0u, 2u}) {
    PlotData* plot = Plot(PLOT_ANALYSIS, channel, ABSCISSA_CYCLE, kNetImep);
    plot->x_axis = NewAxis(PLOT_ABSCISSA, channel, ABSCISSA_CYCLE, CALC_NONE, "CYC");
  }
  auto dialog = Open(kMode2D, 6, 1);
  EXPECT_EQ(ChoiceItems(dialog->x_axis_choice), kBuiltIn);
  EXPECT_EQ(dialog->x_axis_choice->GetSelection(), kXCycle);
  EXPECT_EQ(dialog->x_axis_selection->abscissa, ABSCISSA_CYCLE);
  EXPECT_EQ(dialog->x_axis_selection->name, "CYC");
  EXPECT_EQ(dialog->initial_x_axis->abscissa, ABSCISSA_CYCLE);
}

TEST_F(SelectedListDialog, NoXAxisOnTheFirstPlotLeavesTheChoiceAsItWas) {
  Plot(PLOT_DATA, 0, ABSCISSA_CRANKANGLE);
  PlotData* second = Plot(PLOT_DATA, 1, ABSCISSA_CRANKANGLE);
  second->x_axis = NewAxis(PLOT_ABSCISSA, 1, ABSCISSA_CRANKANGLE, CALC_VOLUME, "VOL2");
  auto dialog = Open(kMode2D, 7, 3);
  EXPECT_EQ(ChoiceItems(dialog->x_axis_choice), kBuiltIn);
  EXPECT_EQ(dialog->x_axis_choice->GetSelection(), kXTime);
}

TEST_F(SelectedListDialog, ThreeDWithoutZAxesShowsAnEmptyZChoice) {
  PlotData* plot = Plot(PLOT_DATA, 0, ABSCISSA_CRANKANGLE);
  plot->x_axis = NewAxis(PLOT_ABSCISSA, 0, ABSCISSA_CRANKANGLE, CALC_CRANKANGLE, "CA");
  {
    auto dialog = Open(kMode3D, 6);
    EXPECT_EQ(dialog->z_axis_choice->GetCount(), 0u);
  }
  plot->z_axis = NewAxis(PLOT_ANALYSIS, 0, ABSCISSA_CYCLE, kNetImep, "NMEP1");
  auto dialog = Open(kMode3D, 6);
  EXPECT_EQ(ChoiceItems(dialog->z_axis_choice), (std::vector<std::string>{"NMEP1"}));
  EXPECT_EQ(dialog->z_axis_choice->GetSelection(), 0);
  EXPECT_EQ(dialog->z_axis_selection->analysis_type, kNetImep);
}

// ---- Removing and moving -------------------------------------------------------------------

TEST_F(SelectedListDialog, RemoveTakesTheSelectedRowsPlots) {
  NamedPlots("ABC");
  auto dialog = Open(kMode2D);
  SelectRows(dialog->selected_list, {1});
  Click(dialog->remove_button);
  EXPECT_EQ(RowsWithSelection(dialog->selected_list), "AC");
  ASSERT_NE(plots_, nullptr);
  EXPECT_EQ(plots_->y_axis->name, "A");
  EXPECT_EQ(plots_->next->y_axis->name, "C");
  EXPECT_EQ(plots_->next->next, nullptr);
  // All of them: the list is empty and nothing is logged.
  log_.reports.clear();
  SelectRows(dialog->selected_list, {0, 1});
  dialog->RemoveChannels();
  EXPECT_EQ(plots_, nullptr);
  EXPECT_EQ(dialog->selected_list->GetItemCount(), 0);
  EXPECT_TRUE(log_.reports.empty());
}

TEST_F(SelectedListDialog, RemoveWithNothingSelectedPutsCrankAnglePlotsFirst) {
  Plot(PLOT_ANALYSIS, 0, ABSCISSA_CYCLE, kNetImep);
  Plot(PLOT_DATA, 1, ABSCISSA_CRANKANGLE);
  Plot(PLOT_ANALYSIS, 2, ABSCISSA_CYCLE, kMfb50);
  Plot(PLOT_DATA, 3, ABSCISSA_CRANKANGLE);
  auto dialog = Open(kMode2D);
  SelectRows(dialog->selected_list, {});
  dialog->RemoveChannels();
  EXPECT_EQ(Column(dialog->selected_list, 1), (std::vector<std::string>{"CYL2", "CYL4", "NMEP", "MFB50_"}));
}

TEST_F(SelectedListDialog, MovesKeepTheMovedRowsSelected) {
  NamedPlots("ABCD");
  auto dialog = Open(kMode2D);
  SelectRows(dialog->selected_list, {1, 2});
  dialog->MoveSelectedUp();
  EXPECT_EQ(RowsWithSelection(dialog->selected_list), "B*C*AD");
  dialog->MoveSelectedUp();  // the run starts at the head: nothing moves
  EXPECT_EQ(RowsWithSelection(dialog->selected_list), "B*C*AD");
  FreePlotList(&plots_);
  NamedPlots("ABC");
  dialog->RebuildSelectedItems();
  SelectRows(dialog->selected_list, {0, 2});
  dialog->MoveSelectedDown();
  EXPECT_EQ(RowsWithSelection(dialog->selected_list), "BA*C*");
  std::string order;
  for (const PlotData* plot = plots_; plot; plot = plot->next) order += plot->y_axis->name;
  EXPECT_EQ(order, "BAC");
}

TEST_F(SelectedListDialog, KeysOfTheSelectedList) {
  NamedPlots("ABC");
  auto dialog = Open(kMode2D);
  dialog->Show();
  ASSERT_TRUE(kordal::user_input::Focus(dialog->selected_list)) << "no keyboard focus on this display";
  const auto press = [&](int key, bool alt) {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key;
    event.m_altDown = alt;
    event.SetEventObject(dialog->selected_list);
    dialog->selected_list->GetEventHandler()->ProcessEvent(event);
  };
  SelectRows(dialog->selected_list, {2});
  press(WXK_UP, true);
  EXPECT_EQ(RowsWithSelection(dialog->selected_list), "AC*B");
  press(WXK_UP, false);  // without Alt the key goes on to the list
  EXPECT_EQ(Column(dialog->selected_list, 1), (std::vector<std::string>{"A", "C", "B"}));
  press(WXK_DOWN, true);
  EXPECT_EQ(Column(dialog->selected_list, 1), (std::vector<std::string>{"A", "B", "C"}));
  SelectRows(dialog->selected_list, {0});
  press(WXK_DELETE, false);
  EXPECT_EQ(Column(dialog->selected_list, 1), (std::vector<std::string>{"B", "C"}));
  dialog->Hide();
}

// ---- What goes wrong -------------------------------------------------------------------------

TEST_F(SelectedListDialog, TheFailureTablesLogTexts) {
  auto empty = Open(kMode2D);
  empty->RebuildSelectedItems();
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Cannot rebuild selected items: plot_data NULL"));

  PlotData* plot = Plot(PLOT_DATA, 0, ABSCISSA_CRANKANGLE);
  plot->x_axis = NewAxis(PLOT_ABSCISSA, 0, ABSCISSA_CRANKANGLE, CALC_CRANKANGLE, "CA");
  auto dialog = Open(kMode2D);
  ASSERT_EQ(dialog->selected_list->GetItemCount(), 1);
  dialog->custom_x_axis.reset();
  dialog->RebuildSelectedItems();
  EXPECT_EQ(dialog->selected_list->GetItemCount(), 0);
  EXPECT_TRUE(
      log_.Has(LOG_WARNING, "Cannot rebuild selected items: custom_x_axis NULL when plot_data->x_axis not NULL"));

  // More rows than plots when colouring: each extra row logged once.
  auto rows = Open(kMode2D);
  rows->selected_list->InsertItem(1, "extra");
  rows->selected_list->InsertItem(2, "extra");
  log_.reports.clear();
  rows->UpdateChannelSelections();
  EXPECT_EQ(log_.reports.size(), 2u);
  EXPECT_TRUE(log_.Has(LOG_WARNING, "SelectChannelsDlg::UpdateChannelSelections: Found an item without plot_data"));

  // More plots than rows when removing: the extra plot stays, the selected row's plot goes.
  Plot(PLOT_DATA, 1, ABSCISSA_CRANKANGLE);
  Plot(PLOT_DATA, 2, ABSCISSA_CRANKANGLE);
  SelectRows(dialog->selected_list, {});
  dialog->selected_list->InsertItem(0, "engine.ifl");
  SelectRows(dialog->selected_list, {0});
  log_.reports.clear();
  dialog->RemoveChannels();
  EXPECT_TRUE(log_.Has(LOG_WARNING, "There are more plot_data items than in the list control"));
  EXPECT_EQ(log_.reports.size(), 2u);
  EXPECT_EQ(plots_->y_axis->channel, 1u);

  // A plot without a Y axis: no rows at all.
  AppendPlot(&plots_);
  dialog->RebuildSelectedItems();
  EXPECT_EQ(dialog->selected_list->GetItemCount(), 0);
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Cannot rebuild selected items: plot_data->y_axis NULL"));
}

TEST_F(SelectedListDialog, AnXAbscissaWithoutAnEntryLeavesTheChoiceUnselected) {
  PlotData* plot = Plot(PLOT_DATA, 0, ABSCISSA_ASYNC_UTC);
  plot->x_axis = NewAxis(PLOT_ABSCISSA, 0, ABSCISSA_ASYNC_UTC, CALC_NONE, "UTC");
  auto dialog = Open(kMode2D);
  EXPECT_EQ(ChoiceItems(dialog->x_axis_choice), kBuiltIn);
  EXPECT_EQ(dialog->x_axis_choice->GetSelection(), wxNOT_FOUND);
  EXPECT_TRUE(log_.Has(LOG_WARNING, "SelectChannelsDlg::RebuildSelectedItems: Unknown x-axis abscissa type (7)"));
  EXPECT_EQ(dialog->selected_list->GetItemCount(), 1);
}

// ---- Custom axes from the available list --------------------------------------------------

void OfferRows(SelectChannelsDlg& dialog, const std::vector<AvailableChannel>& rows) {
  for (size_t n = 0; n < rows.size(); ++n) {
    const long row = dialog.available_list->InsertItem(static_cast<long>(n), rows[n].name);
    dialog.available_list->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(new AvailableChannel(rows[n])));
  }
}
AvailableChannel ResultRow(DataSource* source, uint32_t channel, uint32_t type, const char* name) {
  return select_channels_test::AvailableRow(PLOT_ANALYSIS, channel, ABSCISSA_CYCLE, type, name, source);
}

TEST_F(SelectedListDialog, AnAnalysisTypeAsTheXAxisAndBackToItsEntry) {
  auto dialog = Open(kMode2D);
  OfferRows(*dialog,
            {ResultRow(&engine_->source, 0, kNetImep, "NMEP1"), ResultRow(&engine_->source, 2, kMfb50, "MFB50_3")});
  SelectRows(dialog->available_list, {1});
  Command(dialog.get(), kAddAnalysisTypeAsXAxisId);
  std::vector<std::string> expected = kBuiltIn;
  expected.push_back("MFB50_");
  EXPECT_EQ(ChoiceItems(dialog->x_axis_choice), expected);
  EXPECT_EQ(dialog->x_axis_choice->GetSelection(), kXCustom);
  EXPECT_EQ(dialog->x_axis_selection->channel, -1);
  EXPECT_EQ(dialog->x_axis_text_source, kByAnalysisType);
  EXPECT_EQ(dialog->custom_x_axis->name, "MFB50_");
  EXPECT_EQ(dialog->custom_x_axis->data_source, &engine_->source);

  // Another entry, then the custom one again: its kind comes back, the texts stay.
  Choose(dialog->x_axis_choice, kXCrankAngle);
  Choose(dialog->x_axis_choice, kXCustom);
  EXPECT_EQ(dialog->x_axis_selection->data_source_type, PLOT_ANALYSIS);
  EXPECT_EQ(dialog->x_axis_selection->abscissa, ABSCISSA_CYCLE);
  EXPECT_EQ(dialog->x_axis_selection->analysis_type, kMfb50);
  EXPECT_EQ(dialog->x_axis_selection->name, "CA");
  EXPECT_EQ(dialog->x_axis_selection->channel, -1);
  EXPECT_EQ(dialog->x_axis_selection->icon, 2u);

  // By channel, with two rows selected the last wins. The X-axis choice rebuilt the
  // available list for the tree's selection (none): the rows are offered again.
  OfferRows(*dialog,
            {ResultRow(&engine_->source, 0, kNetImep, "NMEP1"), ResultRow(&engine_->source, 2, kMfb50, "MFB50_3")});
  SelectRows(dialog->available_list, {0, 1});
  Command(dialog.get(), kAddChannelAsXAxisId);
  EXPECT_EQ(dialog->x_axis_selection->name, "MFB50_3");
  EXPECT_EQ(dialog->x_axis_selection->channel, 2);
  EXPECT_EQ(dialog->x_axis_text_source, kByChannel);
  EXPECT_EQ(dialog->x_axis_choice->GetString(kXCustom), "MFB50_3");
}

TEST_F(SelectedListDialog, CustomAxesInTheDataListAndIn3D) {
  auto list = Open(kModeDataList, 7);
  OfferRows(*list, {ResultRow(&engine_->source, 2, kMfb50, "MFB50_3")});
  SelectRows(list->available_list, {0});
  Command(list.get(), kAddAnalysisTypeAsXAxisId);
  EXPECT_EQ(ChoiceItems(list->x_axis_choice), kBuiltIn);  // the hidden choice stays
  EXPECT_EQ(list->x_axis_selection->name, "MFB50_");
  Command(list.get(), kAddAnalysisTypeAsZAxisId);  // no Z axis in a data list
  EXPECT_EQ(list->z_axis_selection, nullptr);

  auto diagram = Open(kMode3D, 7);
  OfferRows(*diagram, {ResultRow(&engine_->source, 2, kNetImep, "NMEP3")});
  SelectRows(diagram->available_list, {0});
  Command(diagram.get(), kAddAnalysisTypeAsZAxisId);
  EXPECT_EQ(ChoiceItems(diagram->z_axis_choice), (std::vector<std::string>{"NMEP"}));
  EXPECT_EQ(diagram->z_axis_selection->channel, 2);
  Command(diagram.get(), kAddChannelAsZAxisId);
  EXPECT_EQ(ChoiceItems(diagram->z_axis_choice), (std::vector<std::string>{"NMEP3"}));
  EXPECT_EQ(diagram->z_axis_selection->channel, 2);
}

TEST_F(SelectedListDialog, TheFrequencyEntryTakesTheSelectedItemsSource) {
  auto dialog = Open(kMode2D);
  ASSERT_FALSE(dialog->crank_angle_groups.empty());
  dialog->channel_tree->SelectItem(dialog->crank_angle_groups[0]);
  Choose(dialog->x_axis_choice, kXFrequency);
  EXPECT_EQ(dialog->x_axis_selection->data_source, &engine_->source);
  EXPECT_EQ(dialog->x_axis_selection->analysis_type, 165u);
  EXPECT_EQ(dialog->custom_x_axis->data_source, &engine_->source);
  EXPECT_EQ(dialog->custom_x_axis->name, "FFTFREQ");
  EXPECT_EQ(dialog->x_axis_text_source, kByAnalysisType);

  dialog->channel_tree->Unselect();
  log_.reports.clear();
  Choose(dialog->x_axis_choice, kXFrequency);
  EXPECT_EQ(dialog->x_axis_selection->data_source, nullptr);
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Tree item is NULL"));
}

// ---- OK ----------------------------------------------------------------------------------------

int RunAndEnd(SelectChannelsDlg& dialog, std::function<void()> end) {
  dialog.CallAfter(end);
  return dialog.ShowModal();
}

TEST_F(SelectedListDialog, OkDropsUnresolvedPlotsAndBuildsTheAxes) {
  Plot(PLOT_DATA, 0, ABSCISSA_CRANKANGLE)->status = kPlotStatusNone;
  PlotData* imep = Plot(PLOT_ANALYSIS, 2, ABSCISSA_CYCLE, kNetImep);
  {
    SelectChannelsDlg dialog(nullptr, &engine_->source, &plots_, kStatisticNames, kMode2D, 7, 1, false);
    ASSERT_EQ(dialog.x_axis_selection->abscissa, ABSCISSA_CRANKANGLE);
    EXPECT_EQ(RunAndEnd(dialog, [&] { Click(dialog.ok_button); }), wxID_OK);
    // Per-cycle plots alone turn a crank-angle X axis into cycles.
    EXPECT_EQ(dialog.x_axis_selection->abscissa, ABSCISSA_CYCLE);
    EXPECT_EQ(dialog.x_axis_choice->GetSelection(), kXCrankAngle);
  }
  ASSERT_EQ(plots_, imep);
  EXPECT_EQ(imep->next, nullptr);
  ASSERT_NE(imep->x_axis, nullptr);
  EXPECT_EQ(imep->x_axis->abscissa_kind, ABSCISSA_CYCLE);
  EXPECT_EQ(imep->x_axis->data_source_type, PLOT_ABSCISSA);
  EXPECT_EQ(imep->z_axis, nullptr);
  EXPECT_EQ(imep->colour_map, 0);

  // In 3D the Z axes are built as well: an empty Z choice colours the values.
  Plot(PLOT_DATA, 1, ABSCISSA_CRANKANGLE);
  SelectChannelsDlg dialog(nullptr, &engine_->source, &plots_, kStatisticNames, kMode3D, 7, 1, false);
  EXPECT_EQ(RunAndEnd(dialog, [&] { Click(dialog.ok_button); }), wxID_OK);
  EXPECT_EQ(imep->colour_map, 2);
  // A crank-angle plot among them keeps the X axis on crank angle.
  SelectChannelsDlg again(nullptr, &engine_->source, &plots_, kStatisticNames, kMode2D, 7, 1, false);
  Choose(again.x_axis_choice, kXCrankAngle);
  EXPECT_EQ(RunAndEnd(again, [&] { Click(again.ok_button); }), wxID_OK);
  EXPECT_EQ(again.x_axis_selection->abscissa, ABSCISSA_CRANKANGLE);
}

}  // namespace
