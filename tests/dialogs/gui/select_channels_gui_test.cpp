// The Select Channels dialog as its callers open it: size from the display, controls and
// their layout, the arrangement for each mode, the axis choices it starts with and keeps
// across mode switches, the three ways a modal run ends, its icons and statistics menus.
#include "dialogs/select_channels/select_channels_dlg.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "diagram/plot_list.h"
#include "dialogs/select_channels/statistics_menus.h"
#include "tests/support/build_paths.h"
#include "util/gui/channel_icons.h"
#include "util/gui/window_helpers.h"

namespace {

using namespace kordal::dialogs;

const char* const kStatisticNames[] = {"SUM", "AVG", "MIN", "MAX", "SD", "COV", "LNV", "KUR", "SKW", "RNG", "DIFF"};

class SelectChannelsTest : public ::testing::Test {
 protected:
  void SetUp() override { PoseAsDisplay(wxSize(1920, 1080)); }
  void TearDown() override {
    kordal::gui::SetDisplaySizeSource(nullptr);
    FreePlotList(&plots_);
  }

  static void PoseAsDisplay(wxSize size) {
    kordal::gui::SetDisplaySizeSource([size] { return size; });
  }

  std::unique_ptr<SelectChannelsDlg> Open(int mode, int allowed, int initial_abscissa = 1) {
    return std::make_unique<SelectChannelsDlg>(nullptr, nullptr, &plots_, kStatisticNames, mode, allowed,
                                               initial_abscissa, false);
  }

  PlotData* plots_ = nullptr;
};

std::vector<std::string> ChoiceItems(const wxChoice* choice) {
  std::vector<std::string> items;
  for (unsigned i = 0; i < choice->GetCount(); ++i) items.push_back(choice->GetString(i).utf8_string());
  return items;
}

struct ColumnSeen {
  std::string title;
  int width;
  bool operator==(const ColumnSeen&) const = default;
};

std::vector<ColumnSeen> Columns(wxListCtrl* list) {
  std::vector<ColumnSeen> columns;
  for (int i = 0; i < list->GetColumnCount(); ++i) {
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_FORMAT);
    list->GetColumn(i, item);
    EXPECT_EQ(item.GetAlign(), wxLIST_FORMAT_LEFT) << i;
    columns.push_back({item.GetText().utf8_string(), list->GetColumnWidth(i)});
  }
  return columns;
}

// ---- Window and layout ---------------------------------------------------------------------

TEST_F(SelectChannelsTest, SizeFromTheDisplayNeverBelowItsMinimum) {
  struct Case {
    wxSize display;
    wxSize dialog;
  };
  const Case cases[] = {
      {{1024, 768}, {800, 620}}, {{1920, 1080}, {1440, 810}}, {{640, 480}, {800, 620}}, {{1100, 700}, {825, 620}}};
  for (const Case& c : cases) {
    PoseAsDisplay(c.display);
    auto dialog = Open(2, 7);
    EXPECT_EQ(dialog->GetSize(), c.dialog) << c.display.x << "x" << c.display.y;
    EXPECT_EQ(dialog->GetMinSize(), wxSize(800, 620));
  }
}

TEST_F(SelectChannelsTest, TitleStyleAndName) {
  auto dialog = Open(2, 7);
  EXPECT_EQ(dialog->GetTitle(), "Select Channels");
  EXPECT_EQ(dialog->GetName(), "dialog");
  EXPECT_TRUE(dialog->HasFlag(wxCAPTION));
  EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
  EXPECT_FALSE(dialog->HasFlag(wxSYSTEM_MENU));
  EXPECT_FALSE(dialog->HasFlag(wxCLOSE_BOX));
  EXPECT_TRUE(dialog->GetIcons().GetIconCount() > 0);
}

TEST_F(SelectChannelsTest, ControlsAndTheirIds) {
  auto dialog = Open(2, 7);
  const std::pair<wxWindow*, int> ids[] = {
      {dialog->add_button, 294},    {dialog->remove_button, 295},  {dialog->x_axis_label, 299},
      {dialog->y_axis_label, 300},  {dialog->z_axis_label, 301},   {dialog->x_axis_choice, 302},
      {dialog->z_axis_choice, 303}, {dialog->available_list, 304}, {dialog->selected_list, 305},
      {dialog->channel_tree, 306},  {dialog->ok_button, wxID_OK},  {dialog->cancel_button, wxID_CANCEL}};
  for (const auto& [window, id] : ids) {
    ASSERT_NE(window, nullptr) << id;
    EXPECT_EQ(window->GetId(), id);
  }
  EXPECT_EQ(dialog->ok_button->GetLabel(), "OK");
  EXPECT_EQ(dialog->cancel_button->GetLabel(), "Cancel");
  EXPECT_EQ(dialog->add_button->GetLabel(), "Add");
  EXPECT_EQ(dialog->remove_button->GetLabel(), "Remove");
  EXPECT_EQ(dialog->GetDefaultItem(), dialog->ok_button);
  EXPECT_EQ(dialog->datalist_radio->GetLabel(), "Datalist");
  EXPECT_EQ(dialog->diagram_2d_radio->GetLabel(), "2D Diagram");
  EXPECT_EQ(dialog->diagram_3d_radio->GetLabel(), "3D Diagram");
  EXPECT_TRUE(dialog->datalist_radio->HasFlag(wxRB_GROUP));
  EXPECT_TRUE(dialog->available_list->HasFlag(wxLC_REPORT));
  EXPECT_FALSE(dialog->available_list->HasFlag(wxLC_SINGLE_SEL));
  EXPECT_FALSE(dialog->selected_list->HasFlag(wxLC_SINGLE_SEL));
  EXPECT_FALSE(dialog->channel_tree->HasFlag(wxTR_MULTIPLE));
  EXPECT_FALSE(dialog->channel_tree->HasFlag(wxTR_HIDE_ROOT));
  EXPECT_EQ(dialog->selected_list->GetParent(), dialog->axes_panel);
  EXPECT_TRUE(dialog->tree_root.IsOk());
}

TEST_F(SelectChannelsTest, ColumnTitlesAndWidths) {
  auto dialog = Open(2, 7);
  EXPECT_EQ(Columns(dialog->available_list),
            (std::vector<ColumnSeen>{{"Channel", 95}, {"Description", 270}, {"Units", 70}}));
  EXPECT_EQ(Columns(dialog->selected_list),
            (std::vector<ColumnSeen>{{"Source", 170}, {"Channel", 100}, {"Description", 305}, {"Cycle", 100}}));
}

TEST_F(SelectChannelsTest, AxisChoicesAsTheControlsLeaveThem) {
  // A data-list dialog leaves the X-axis choice as the controls built it.
  auto dialog = Open(1, 1, 3);
  EXPECT_EQ(ChoiceItems(dialog->x_axis_choice),
            (std::vector<std::string>{"Crank Angle", "Cycle", "Event", "Frequency", "Time", "Histogram"}));
  EXPECT_EQ(dialog->x_axis_choice->GetSelection(), 0);
  EXPECT_EQ(ChoiceItems(dialog->z_axis_choice), (std::vector<std::string>{"None"}));
  EXPECT_EQ(dialog->z_axis_choice->GetSelection(), 0);
}

wxSplitterWindow* OuterSplitter(SelectChannelsDlg& dialog) {
  return dynamic_cast<wxSplitterWindow*>(dialog.axes_panel->GetParent());
}
wxSplitterWindow* InnerSplitter(SelectChannelsDlg& dialog) {
  return dynamic_cast<wxSplitterWindow*>(dialog.channel_tree->GetParent()->GetParent());
}

TEST_F(SelectChannelsTest, SplittersAndTheirSashesStopAtTheMinimumPane) {
  auto dialog = Open(2, 7);
  dialog->Show();
  dialog->Layout();
  wxSplitterWindow* outer = OuterSplitter(*dialog);
  wxSplitterWindow* inner = InnerSplitter(*dialog);
  ASSERT_TRUE(outer && inner);
  EXPECT_EQ(outer->GetName(), "splitter");
  EXPECT_EQ(inner->GetName(), "splitter");
  EXPECT_EQ(outer->GetSplitMode(), wxSPLIT_HORIZONTAL);
  EXPECT_EQ(inner->GetSplitMode(), wxSPLIT_VERTICAL);
  EXPECT_EQ(outer->GetWindow2(), dialog->axes_panel);
  EXPECT_EQ(inner->GetWindow1(), dialog->channel_tree->GetParent());
  EXPECT_EQ(inner->GetWindow2(), dialog->available_list->GetParent());
  EXPECT_EQ(outer->GetSashPosition(), 300);
  EXPECT_EQ(inner->GetSashPosition(), 400);
  EXPECT_TRUE(outer->HasFlag(wxSP_LIVE_UPDATE));
  EXPECT_FALSE(outer->HasFlag(wxSP_3DSASH));
  for (wxSplitterWindow* splitter : {outer, inner}) {
    EXPECT_EQ(splitter->GetMinimumPaneSize(), 150);
    const wxSize size = splitter->GetClientSize();
    const int extent = splitter == outer ? size.y : size.x;
    splitter->SetSashPosition(20);
    EXPECT_EQ(splitter->GetSashPosition(), 150);
    splitter->SetSashPosition(extent - 20);
    EXPECT_EQ(splitter->GetSashPosition(), extent - 150 - splitter->GetSashSize());
  }
  dialog->Hide();
}

TEST_F(SelectChannelsTest, ModeButtonsAboveAndButtonColumnBeside) {
  for (const wxSize display : {wxSize(1024, 768), wxSize(1920, 1080)}) {
    PoseAsDisplay(display);
    auto dialog = Open(2, 7);
    dialog->Show();
    dialog->Layout();
    const wxSize client = dialog->GetClientSize();
    const wxRect outer = OuterSplitter(*dialog)->GetRect();
    const wxRect ok = dialog->ok_button->GetRect();
    const wxRect cancel = dialog->cancel_button->GetRect();
    const wxRect add = dialog->add_button->GetRect();
    const wxRect remove = dialog->remove_button->GetRect();
    // OK and Cancel at the top of the column, Add and Remove at its bottom.
    EXPECT_EQ(ok.y, outer.y);
    EXPECT_EQ(cancel.y, ok.GetBottom() + 1 + 5);
    EXPECT_EQ(remove.GetBottom() + 1, client.y - 10);
    EXPECT_EQ(remove.y, add.GetBottom() + 1 + 5);
    EXPECT_GT(add.y, cancel.GetBottom());
    EXPECT_EQ(ok.x, outer.GetRight() + 1 + 10);
    EXPECT_EQ(outer.GetBottom() + 1, client.y - 10);
    // The mode buttons in one row above the splitters, 10 pixels apart.
    const wxRect datalist = dialog->datalist_radio->GetRect();
    const wxRect diagram_2d = dialog->diagram_2d_radio->GetRect();
    const wxRect diagram_3d = dialog->diagram_3d_radio->GetRect();
    EXPECT_EQ(datalist.x, 10);
    EXPECT_EQ(datalist.y, 10);
    EXPECT_EQ(diagram_2d.x, datalist.GetRight() + 1 + 10);
    EXPECT_EQ(diagram_3d.x, diagram_2d.GetRight() + 1 + 10);
    EXPECT_LT(datalist.GetBottom(), outer.y);
    // The selected list takes the spare height of the lower pane.
    const wxRect selected = dialog->selected_list->GetRect();
    EXPECT_GT(selected.height, 130);
    EXPECT_EQ(dialog->z_axis_choice->IsShown(), false);
    dialog->Hide();
  }
}

// ---- Modes ---------------------------------------------------------------------------------

TEST_F(SelectChannelsTest, ArrangedForTheModeWithTheAllowedModeButtons) {
  struct Case {
    int mode, allowed;
    bool x_choice, y_label, z_label, z_choice;
    const char* x_label;
    wxRadioButton* SelectChannelsDlg::*set;
    bool datalist, diagram_2d, diagram_3d;
  };
  const Case cases[] = {
      {1, 1, false, false, false, false, "Channels", &SelectChannelsDlg::datalist_radio, true, false, false},
      {25, 1, false, false, false, false, "Channels", &SelectChannelsDlg::datalist_radio, true, false, false},
      {2, 6, true, true, false, false, "X-Axis", &SelectChannelsDlg::diagram_2d_radio, false, true, true},
      {4, 6, true, true, true, true, "X-Axis", &SelectChannelsDlg::diagram_3d_radio, false, true, true},
      {2, 7, true, true, false, false, "X-Axis", &SelectChannelsDlg::diagram_2d_radio, true, true, true},
  };
  for (const Case& c : cases) {
    auto dialog = Open(c.mode, c.allowed);
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", allowed " << c.allowed);
    EXPECT_EQ(dialog->x_axis_choice->IsShown(), c.x_choice);
    EXPECT_EQ(dialog->y_axis_label->IsShown(), c.y_label);
    EXPECT_EQ(dialog->z_axis_label->IsShown(), c.z_label);
    EXPECT_EQ(dialog->z_axis_choice->IsShown(), c.z_choice);
    EXPECT_TRUE(dialog->x_axis_label->IsShown());
    EXPECT_TRUE(dialog->selected_list->IsShown());
    EXPECT_EQ(dialog->x_axis_label->GetLabel(), c.x_label);
    EXPECT_TRUE((dialog.get()->*c.set)->GetValue());
    EXPECT_EQ(dialog->datalist_radio->IsEnabled(), c.datalist);
    EXPECT_EQ(dialog->diagram_2d_radio->IsEnabled(), c.diagram_2d);
    EXPECT_EQ(dialog->diagram_3d_radio->IsEnabled(), c.diagram_3d);
  }
}

TEST_F(SelectChannelsTest, OpeningAbscissaAndAxisChoicesOfEachMode) {
  struct Case {
    int mode, initial_abscissa, choice;
    uint32_t abscissa;
    bool custom, z;
  };
  const Case cases[] = {
      {2, 3, 4, ABSCISSA_TIME, true, false},        // a time-clocked acquisition
      {2, 1, 0, ABSCISSA_CRANKANGLE, true, false},  // a crank-angle clock, or no acquisition
      {2, 9, 0, ABSCISSA_CRANKANGLE, true, false},  // a histogram does not open a diagram
      {2, 2, 1, ABSCISSA_CYCLE, true, false},      {2, 8, 2, ABSCISSA_EVENT, true, false},
      {1, 3, 0, ABSCISSA_CYCLE, false, false},     {25, 1, 0, ABSCISSA_CYCLE, false, false},
      {4, 3, 0, ABSCISSA_CYCLE, true, true},
  };
  for (const Case& c : cases) {
    auto dialog = Open(c.mode, 7, c.initial_abscissa);
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", abscissa " << c.initial_abscissa);
    EXPECT_EQ(dialog->x_axis_choice->GetSelection(), c.choice);
    ASSERT_TRUE(dialog->x_axis_selection);
    EXPECT_EQ(dialog->x_axis_selection->abscissa, c.abscissa);
    EXPECT_EQ(dialog->x_axis_selection->data_source_type, PLOT_ABSCISSA);
    EXPECT_EQ(dialog->x_axis_selection->channel, -1);
    EXPECT_EQ(dialog->custom_x_axis != nullptr, c.custom);
    EXPECT_EQ(dialog->initial_x_axis != nullptr, c.custom);
    EXPECT_EQ(dialog->z_axis_selection != nullptr, c.z);
    if (dialog->z_axis_selection) {
      EXPECT_EQ(dialog->z_axis_selection->abscissa, 0u);
    }
    if (dialog->initial_x_axis) {
      EXPECT_EQ(dialog->initial_x_axis->abscissa, c.abscissa);
      EXPECT_EQ(dialog->initial_x_axis->data_source_type, PLOT_ABSCISSA);
      EXPECT_EQ(dialog->initial_x_axis->channel, -1);
      EXPECT_EQ(dialog->initial_x_axis->analysis_type, dialog->x_axis_selection->analysis_type);
      EXPECT_TRUE(dialog->initial_x_axis->name.empty());
    }
  }
}

TEST_F(SelectChannelsTest, AnEmptyListStartsAlignedAndLinearWithoutTitles) {
  auto dialog = Open(2, 7);
  EXPECT_TRUE(dialog->x_axis_title.empty());
  EXPECT_TRUE(dialog->y_axis_title.empty());
  EXPECT_TRUE(dialog->z_axis_title.empty());
  EXPECT_TRUE(dialog->x_axis_selection->align_tdc);
  EXPECT_FALSE(dialog->x_axis_selection->logarithmic);
  EXPECT_FALSE(dialog->initial_x_axis->logarithmic);
  EXPECT_EQ(dialog->selected_list->GetItemCount(), 0);
  EXPECT_EQ(dialog->plot_data, &plots_);
  EXPECT_EQ(dialog->statistic_names, kStatisticNames);
}

TEST_F(SelectChannelsTest, TitlesOfTheFirstPlotsAxes) {
  PlotData* first = AppendPlot(&plots_);
  ASSERT_NE(first, nullptr);
  first->x_axis = NewPlotAxis();
  first->x_axis->title = "Crank Angle [deg]";
  first->y_axis = NewPlotAxis();
  first->y_axis->title = "Cylinder Pressure [bar]";
  PlotData* second = AppendPlot(&plots_);
  second->z_axis = NewPlotAxis();
  second->z_axis->title = "not the first plot's";
  auto dialog = Open(2, 7);
  EXPECT_EQ(dialog->x_axis_title, "Crank Angle [deg]");
  EXPECT_EQ(dialog->y_axis_title, "Cylinder Pressure [bar]");
  EXPECT_TRUE(dialog->z_axis_title.empty());
  EXPECT_EQ(plots_, first);
  EXPECT_EQ(first->next, second);
}

TEST_F(SelectChannelsTest, ModeSwitchesCreateAndFreeTheAxisChoices) {
  auto dialog = Open(2, 7, 3);
  ASSERT_EQ(dialog->x_axis_selection->abscissa, ABSCISSA_TIME);
  // 2D to 3D keeps the X selection and adds an empty Z axis.
  dialog->ChangeMode(kMode3D);
  EXPECT_EQ(dialog->mode, 4);
  EXPECT_EQ(dialog->x_axis_selection->abscissa, ABSCISSA_TIME);
  ASSERT_TRUE(dialog->z_axis_selection);
  EXPECT_EQ(dialog->z_axis_selection->abscissa, 0u);
  EXPECT_TRUE(dialog->z_axis_choice->IsShown());
  // 3D to 2D drops the Z axis; the X selection becomes cycles, the choice keeps its entry.
  dialog->ChangeMode(kMode2D);
  EXPECT_EQ(dialog->mode, 2);
  EXPECT_FALSE(dialog->z_axis_selection);
  EXPECT_TRUE(dialog->custom_x_axis);
  EXPECT_EQ(dialog->x_axis_selection->abscissa, ABSCISSA_CYCLE);
  EXPECT_EQ(dialog->x_axis_choice->GetSelection(), 4);
  // To the data list: only the X selection is left.
  dialog->ChangeMode(kModeDataList);
  EXPECT_EQ(dialog->mode, 1);
  EXPECT_FALSE(dialog->custom_x_axis);
  EXPECT_FALSE(dialog->initial_x_axis);
  EXPECT_FALSE(dialog->z_axis_selection);
  EXPECT_FALSE(dialog->x_axis_choice->IsShown());
  EXPECT_EQ(dialog->x_axis_label->GetLabel(), "Channels");
  // Back to 2D: fresh custom and opening records, the cycle entry shown.
  dialog->x_axis_choice->SetSelection(0);
  dialog->ChangeMode(kMode2D);
  ASSERT_TRUE(dialog->custom_x_axis);
  ASSERT_TRUE(dialog->initial_x_axis);
  EXPECT_EQ(dialog->initial_x_axis->abscissa, 0u);
  EXPECT_TRUE(dialog->initial_x_axis->name.empty());
  EXPECT_EQ(dialog->x_axis_choice->GetSelection(), 1);
  EXPECT_EQ(dialog->x_axis_selection->abscissa, ABSCISSA_CYCLE);
  EXPECT_EQ(dialog->x_axis_label->GetLabel(), "X-Axis");
  // From the data list straight to 3D.
  dialog->ChangeMode(kModeDataList);
  dialog->ChangeMode(kMode3D);
  EXPECT_TRUE(dialog->custom_x_axis && dialog->initial_x_axis && dialog->z_axis_selection);
}

TEST_F(SelectChannelsTest, ASwitchKeepsTheSingleChannelAndNoStatisticsFlags) {
  auto dialog = Open(25, 7);
  dialog->ChangeMode(kModeDataList);  // the kind it has: nothing happens
  EXPECT_EQ(dialog->mode, 25);
  EXPECT_FALSE(dialog->custom_x_axis);
  dialog->ChangeMode(kMode2D);
  EXPECT_EQ(dialog->mode, 26);
  dialog->ChangeMode(kModeDataList);
  EXPECT_EQ(dialog->mode, 25);
}

void Press(wxRadioButton* radio) {
  radio->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
  event.SetEventObject(radio);
  event.SetInt(1);
  radio->GetEventHandler()->ProcessEvent(event);
}

TEST_F(SelectChannelsTest, ModeButtonsSwitchTheMode) {
  auto dialog = Open(2, 7);
  Press(dialog->diagram_3d_radio);
  EXPECT_EQ(dialog->mode, 4);
  EXPECT_TRUE(dialog->z_axis_label->IsShown());
  Press(dialog->datalist_radio);
  EXPECT_EQ(dialog->mode, 1);
  EXPECT_FALSE(dialog->y_axis_label->IsShown());
  Press(dialog->diagram_2d_radio);
  EXPECT_EQ(dialog->mode, 2);
  EXPECT_TRUE(dialog->y_axis_label->IsShown());
}

void Choose(wxChoice* choice, int position) {
  choice->SetSelection(position);
  wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
  event.SetEventObject(choice);
  event.SetInt(position);
  choice->GetEventHandler()->ProcessEvent(event);
}

TEST_F(SelectChannelsTest, TheXAxisChoiceActsOnlyInDiagramModes) {
  auto diagram = Open(2, 7);
  Choose(diagram->x_axis_choice, 5);
  EXPECT_EQ(diagram->x_axis_selection->abscissa, ABSCISSA_HISTOGRAM);
  EXPECT_EQ(diagram->x_axis_selection->description, "Histrogram");
  Choose(diagram->x_axis_choice, 4);
  EXPECT_EQ(diagram->x_axis_selection->abscissa, ABSCISSA_TIME);
  auto list = Open(1, 1);
  Choose(list->x_axis_choice, 4);
  EXPECT_EQ(list->x_axis_selection->abscissa, ABSCISSA_CYCLE);
}

TEST_F(SelectChannelsTest, SelectingARowEnablesAddAndRemove) {
  auto dialog = Open(2, 7);
  dialog->add_button->Disable();
  dialog->remove_button->Disable();
  wxListEvent event(wxEVT_LIST_ITEM_SELECTED, kSelectedListId);
  event.SetEventObject(dialog->selected_list);
  dialog->selected_list->GetEventHandler()->ProcessEvent(event);
  EXPECT_TRUE(dialog->add_button->IsEnabled());
  EXPECT_TRUE(dialog->remove_button->IsEnabled());
}

// ---- Ending the modal run ------------------------------------------------------------------

int RunAndEnd(SelectChannelsDlg& dialog, std::function<void()> end) {
  dialog.CallAfter(end);
  return dialog.ShowModal();
}

void Click(wxButton* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

TEST_F(SelectChannelsTest, OkCancelAndACloseRequest) {
  {
    SelectChannelsDlg dialog(nullptr, nullptr, &plots_, kStatisticNames, 2, 7, 1, false);
    EXPECT_EQ(RunAndEnd(dialog, [&] { Click(dialog.ok_button); }), wxID_OK);
    EXPECT_EQ(RunAndEnd(dialog, [&] { Click(dialog.cancel_button); }), wxID_CANCEL);
    // A close request ends the run with 0, which no caller takes for OK, and leaves the
    // dialog to its owner: nothing is scheduled to destroy it a second time.
    EXPECT_EQ(RunAndEnd(dialog, [&] { dialog.Close(); }), 0);
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(&dialog));
    EXPECT_FALSE(dialog.IsBeingDeleted());
    EXPECT_FALSE(dialog.IsShown());
  }
  wxTheApp->ProcessIdle();
  EXPECT_EQ(plots_, nullptr);
}

// ---- Icons and statistics menus ------------------------------------------------------------

TEST_F(SelectChannelsTest, TheIconListHoldsTheDrawnIconsInTheirOrder) {
  auto dialog = Open(2, 7);
  wxImageList* icons = dialog->icon_list;
  ASSERT_NE(icons, nullptr);
  EXPECT_EQ(dialog->channel_tree->GetImageList(), icons);
  EXPECT_EQ(dialog->available_list->GetImageList(wxIMAGE_LIST_SMALL), icons);
  EXPECT_EQ(dialog->selected_list->GetImageList(wxIMAGE_LIST_SMALL), icons);
  ASSERT_EQ(icons->GetImageCount(), 23);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  for (int index = 0; index < icons->GetImageCount(); ++index) {
    const std::string path = std::string(KORDAL_SOURCE_DIR) + "/platform/resources/png/CHANNEL_LIST_" +
                             (index < 10 ? "0" : "") + std::to_string(index) + "_16.png";
    wxImage drawn;
    ASSERT_TRUE(drawn.LoadFile(path, wxBITMAP_TYPE_PNG)) << path;
    const wxImage held = icons->GetBitmap(index).ConvertToImage();
    ASSERT_EQ(held.GetSize(), wxSize(16, 16)) << index;
    ASSERT_TRUE(held.HasAlpha()) << index;
    int differing = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        if (held.GetAlpha(x, y) != drawn.GetAlpha(x, y)) ++differing;
        if (drawn.GetAlpha(x, y) != 0 &&
            (held.GetRed(x, y) != drawn.GetRed(x, y) || held.GetGreen(x, y) != drawn.GetGreen(x, y) ||
             held.GetBlue(x, y) != drawn.GetBlue(x, y)))
          ++differing;
      }
    EXPECT_EQ(differing, 0) << "icon " << index;
  }
}

struct MenuLineSeen {
  std::string label;
  int id;
  wxMenu* submenu;
  bool operator==(const MenuLineSeen&) const = default;
};

std::vector<MenuLineSeen> Lines(const wxMenu* menu) {
  std::vector<MenuLineSeen> lines;
  for (const wxMenuItem* item : menu->GetMenuItems()) {
    EXPECT_FALSE(item->IsCheckable()) << item->GetItemLabel();
    EXPECT_TRUE(item->GetHelp().empty());
    lines.push_back({item->IsSeparator() ? "-" : item->GetItemLabel().utf8_string(),
                     item->IsSeparator() || item->IsSubMenu() ? 0 : item->GetId(), item->GetSubMenu()});
  }
  return lines;
}

std::vector<MenuLineSeen> Expected(StatisticsMenuKind kind, wxMenu* cycle_sum = nullptr) {
  std::vector<MenuLineSeen> lines;
  for (const StatisticsMenuLine& line : StatisticsMenuLines(kind))
    lines.push_back({line.kind == StatisticsMenuLine::kSeparator ? "-" : line.label, line.id,
                     line.kind == StatisticsMenuLine::kCycleSumSubmenu ? cycle_sum : nullptr});
  return lines;
}

TEST_F(SelectChannelsTest, StatisticsMenusAsBuilt) {
  auto dialog = Open(1, 1);
  EXPECT_EQ(Lines(dialog->cylinder_stats_menu.get()), Expected(StatisticsMenuKind::kCylinder));
  EXPECT_EQ(Lines(dialog->engine_stats_menu.get()), Expected(StatisticsMenuKind::kEngine));
  EXPECT_EQ(Lines(dialog->cycle_stats_menu.get()), Expected(StatisticsMenuKind::kCycle, dialog->cycle_sum_menu));
  EXPECT_EQ(Lines(dialog->cycle_sum_menu), Expected(StatisticsMenuKind::kCycleSum));
  EXPECT_EQ(Lines(dialog->crank_angle_stats_menu.get()), Expected(StatisticsMenuKind::kCrankAngle));
  EXPECT_EQ(dialog->cycle_sum_menu->GetParent(), dialog->cycle_stats_menu.get());
}

// The context menu of the available list shows the dialog's own four menus each time and
// gives them back; the dialog frees them once, with itself (sanitizer builds check the
// freeing).
TEST_F(SelectChannelsTest, TwoContextMenusInARowShowTheSameMenus) {
  auto dialog = Open(1, 1);
  const auto cycle_lines = Lines(dialog->cycle_stats_menu.get());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto* context = new wxMenu;
    context->Append(107, "Add Channel");
    {
      LentStatisticsMenus lent(*context, dialog->cylinder_stats_menu.get(), dialog->engine_stats_menu.get(),
                               dialog->cycle_stats_menu.get(), dialog->crank_angle_stats_menu.get());
      context->Append(290, "Add Calculated Channel");
      EXPECT_EQ(Lines(context),
                (std::vector<MenuLineSeen>{{"Add Channel", 107, nullptr},
                                           {"Cylinder Stats", 0, dialog->cylinder_stats_menu.get()},
                                           {"Engine Stats", 0, dialog->engine_stats_menu.get()},
                                           {"Cycle Stats", 0, dialog->cycle_stats_menu.get()},
                                           {"Crank Angle Stats", 0, dialog->crank_angle_stats_menu.get()},
                                           {"Add Calculated Channel", 290, nullptr}}));
      lent.cycle_entry()->Enable(false);
      wxMenuItem* cycle_sum = FindMenuItemByLabel(context, "Cycle Sum");
      ASSERT_NE(cycle_sum, nullptr);
      EXPECT_EQ(cycle_sum->GetSubMenu(), dialog->cycle_sum_menu);
    }
    EXPECT_EQ(context->GetMenuItemCount(), 2u);
    delete context;
    EXPECT_EQ(Lines(dialog->cycle_stats_menu.get()), cycle_lines);
    EXPECT_EQ(dialog->cylinder_stats_menu->GetMenuItemCount(), 11u);
  }
}

}  // namespace
