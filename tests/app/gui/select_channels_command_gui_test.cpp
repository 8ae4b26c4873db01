// New Diagram through the main window with the program's own user interface: it opens the
// Select Channels dialog for a new 2D diagram with every page kind offered, and a dialog that
// ends without channels (Cancel, a close request, OK on an empty list) makes no window.
// Headless, no dialog is shown at all.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/treectrl.h>

#include <functional>

#include "analysis/abscissa.h"
#include "app/mdi/child_frame.h"
#include "app/main_frame.h"
#include "daq/daq_structure.h"
#include "dialogs/select_channels/select_channels_dlg.h"
#include "main_frame_fixture.h"
#include "plot/data_list.h"
#include "plot/data_list_model.h"
#include "plot/plot_window.h"
#include "plot/view_commands.h"
#include "util/gui/messages.h"

namespace {

using kordal::test::RunEventLoopFor;

SelectChannelsDlg* OpenSelectChannels() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<SelectChannelsDlg*>(window); dialog && dialog->IsModal()) return dialog;
  return nullptr;
}

class NewDiagramCommand : public kordal::test::MainFrameTest {
 protected:
  NewDiagramCommand() : MainFrameTest("kordal_new_diagram") {}

  void SetUp() override {
    MainFrameTest::SetUp();
    MakeFrame(wxSize(1200, 700));
    DataSource* source = frame_->Projects().CreateDAQDataSource();
    ASSERT_NE(source, nullptr);
    frame_->Show();
    RunEventLoopFor(50);
  }
  void TearDown() override {
    kordal::gui::SetHeadless(false);
    MainFrameTest::TearDown();
  }

  // Runs New Diagram; `with_dialog` acts on the dialog it opens, once it is up.
  void NewDiagram(std::function<void(SelectChannelsDlg&)> with_dialog) {
    frame_->Projects().ClearModified();
    Command(frame_, 1207, std::move(with_dialog));
  }
  // Sends command `id` to `target`; `with_dialog` acts on the dialog it opens.
  void Command(wxWindow* target, int id, std::function<void(SelectChannelsDlg&)> with_dialog) {
    seen_ = false;
    wxTheApp->CallAfter([this, with_dialog] {
      SelectChannelsDlg* dialog = OpenSelectChannels();
      seen_ = dialog != nullptr;
      if (dialog) with_dialog(*dialog);
    });
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(target);
    target->ProcessWindowEvent(event);
    RunEventLoopFor(50);
  }

  bool seen_ = false;
};

void Click(wxWindow* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

TEST_F(NewDiagramCommand, OpensTheChannelSelectionForANewDiagram) {
  NewDiagram([](SelectChannelsDlg& dialog) {
    EXPECT_EQ(dialog.mode, 2);
    EXPECT_EQ(dialog.allowed_modes, 7);
    EXPECT_FALSE(dialog.first_source_only);
    EXPECT_NE(dialog.data_sources, nullptr);
    EXPECT_STREQ(dialog.statistic_names[10], "DIFF");
    // Without an acquisition set-up the X axis opens on crank angle.
    EXPECT_EQ(dialog.x_axis_choice->GetStringSelection(), "Crank Angle");
    EXPECT_EQ(dialog.x_axis_selection->abscissa, ABSCISSA_CRANKANGLE);
    EXPECT_TRUE(dialog.datalist_radio->IsEnabled());
    EXPECT_TRUE(dialog.diagram_3d_radio->IsEnabled());
    Click(dialog.cancel_button);
  });
  EXPECT_TRUE(seen_);
  EXPECT_TRUE(frame_->GetChildFrames().empty());
  EXPECT_FALSE(frame_->Projects().IsModified());
}

// The statistics units of the main window's acquisition set-up name CoV and LNV statistics.
TEST_F(NewDiagramCommand, TheDialogTakesTheSetUpsStatisticsUnits) {
  DAQStructure* daq = frame_->GetDAQ();
  ASSERT_NE(daq, nullptr);
  for (int32_t units : {STATS_PERCENT, STATS_RATIO}) {
    daq->analysis_config.stats_type = units;
    int32_t taken = -1;
    NewDiagram([&taken](SelectChannelsDlg& dialog) {
      taken = dialog.statistics_units;
      Click(dialog.cancel_button);
    });
    EXPECT_EQ(taken, units);
  }
}

// Engine parameter `row` of the acquisition's source added; the X axis on cycles outside a
// data list.
void AddParameter(SelectChannelsDlg& dialog, long row) {
  if (dialog.x_axis_choice->IsShown()) {
    dialog.x_axis_choice->SetSelection(kordal::dialogs::kXCycle);
    wxCommandEvent chosen(wxEVT_CHOICE, dialog.x_axis_choice->GetId());
    dialog.x_axis_choice->GetEventHandler()->ProcessEvent(chosen);
  }
  dialog.channel_tree->SelectItem(dialog.parameter_groups.at(0));
  dialog.available_list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  Click(dialog.add_button);
}

void ChooseDataList(SelectChannelsDlg& dialog) {
  dialog.datalist_radio->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, dialog.datalist_radio->GetId());
  event.SetEventObject(dialog.datalist_radio);
  dialog.datalist_radio->GetEventHandler()->ProcessEvent(event);
}

size_t Count(const PlotData* plots) {
  size_t count = 0;
  for (; plots; plots = plots->next) ++count;
  return count;
}

TEST_F(NewDiagramCommand, ChannelsChosenMakeADiagramOrADataList) {
  NewDiagram([](SelectChannelsDlg& dialog) {
    AddParameter(dialog, 0);
    Click(dialog.ok_button);
  });
  ASSERT_EQ(frame_->GetChildFrames().size(), 1u);
  auto* diagram = dynamic_cast<ChildFrame*>(frame_->GetChildFrames().back());
  ASSERT_TRUE(diagram && diagram->GetPlot());
  EXPECT_EQ(Count(diagram->GetPlot()->State().GetPlotList()), 1u);
  EXPECT_TRUE(frame_->Projects().IsModified());
  NewDiagram([](SelectChannelsDlg& dialog) {
    ChooseDataList(dialog);
    AddParameter(dialog, 0);
    AddParameter(dialog, 1);
    Click(dialog.ok_button);
  });
  ASSERT_EQ(frame_->GetChildFrames().size(), 2u);
  auto* list = dynamic_cast<ChildFrame*>(frame_->GetChildFrames().back());
  ASSERT_TRUE(list && list->GetDataList());
  EXPECT_EQ(Count(list->GetDataList()->GetItems()), 2u);
}

// The diagrams' and data lists' own commands open the dialog through the hooks the main
// window installs: Edit Diagram for the diagram's kind, Add Items for a data list.
TEST_F(NewDiagramCommand, EditDiagramAndAddItemsOpenTheDialog) {
  ASSERT_NE(kordal::plot::GetDiagramDialogs(), nullptr);
  ASSERT_NE(kordal::plot::GetDataListDialogs(), nullptr);
  // A diagram whose plot has X, Y and Z axes.
  PlotData* plots = nullptr;
  PlotData* plot = AppendPlot(&plots);
  plot->data_source = frame_->Projects().GetDataSources();
  for (PlotAxis** axis : {&plot->x_axis, &plot->y_axis, &plot->z_axis}) {
    *axis = NewPlotAxis();
    (*axis)->data_source_type = PLOT_PARAMETER;
    (*axis)->abscissa_kind = ABSCISSA_CYCLE;
  }
  auto* diagram = dynamic_cast<ChildFrame*>(frame_->Windows().NewDiagramFrame(plots));
  FreePlotList(&plots);
  ASSERT_TRUE(diagram && diagram->GetPlot());
  const PlotData* before = diagram->GetPlot()->State().GetPlotList();
  int mode = 0, allowed = 0;
  Command(diagram, 1209, [&](SelectChannelsDlg& dialog) {
    mode = dialog.mode;
    allowed = dialog.allowed_modes;
    AddParameter(dialog, 0);
    Click(dialog.cancel_button);
  });
  EXPECT_TRUE(seen_);
  EXPECT_EQ(mode, 4);
  EXPECT_EQ(allowed, 6);
  EXPECT_EQ(diagram->GetPlot()->State().GetPlotList(), before) << "Cancel changes nothing";
  EXPECT_EQ(Count(before), 1u);
  // Headless nobody chooses: no dialog, the diagram as it was.
  kordal::gui::SetHeadless(true);
  Command(diagram, 1209, [](SelectChannelsDlg& dialog) { Click(dialog.cancel_button); });
  kordal::gui::SetHeadless(false);
  EXPECT_FALSE(seen_);
  EXPECT_EQ(diagram->GetPlot()->State().GetPlotList(), before);

  // A data list: Add Items offers the data list alone and appends what OK ends with.
  NewDiagram([](SelectChannelsDlg& dialog) {
    ChooseDataList(dialog);
    AddParameter(dialog, 0);
    Click(dialog.ok_button);
  });
  auto* list = dynamic_cast<ChildFrame*>(frame_->GetChildFrames().back());
  ASSERT_TRUE(list && list->GetDataList());
  Command(list, 1209, [&](SelectChannelsDlg& dialog) {
    mode = dialog.mode;
    allowed = dialog.allowed_modes;
    AddParameter(dialog, 2);
    Click(dialog.cancel_button);
  });
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(allowed, 1);
  EXPECT_EQ(Count(list->GetDataList()->GetItems()), 1u);
  Command(list, 1209, [](SelectChannelsDlg& dialog) {
    AddParameter(dialog, 2);
    AddParameter(dialog, 3);
    Click(dialog.ok_button);
  });
  EXPECT_EQ(Count(list->GetDataList()->GetItems()), 3u);
}

TEST_F(NewDiagramCommand, NoChannelsChosenMakesNoWindow) {
  const std::function<void(SelectChannelsDlg&)> endings[] = {
      [](SelectChannelsDlg& dialog) { Click(dialog.ok_button); }, [](SelectChannelsDlg& dialog) { dialog.Close(); },
      [](SelectChannelsDlg& dialog) {
        dialog.datalist_radio->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, dialog.datalist_radio->GetId());
        event.SetEventObject(dialog.datalist_radio);
        dialog.datalist_radio->GetEventHandler()->ProcessEvent(event);
        Click(dialog.ok_button);
      }};
  for (const auto& end : endings) {
    seen_ = false;
    NewDiagram(end);
    EXPECT_TRUE(seen_);
    EXPECT_TRUE(frame_->GetChildFrames().empty());
    EXPECT_FALSE(frame_->Projects().IsModified());
  }
}

TEST_F(NewDiagramCommand, HeadlessShowsNoDialog) {
  kordal::gui::SetHeadless(true);
  NewDiagram([](SelectChannelsDlg& dialog) { dialog.Close(); });
  EXPECT_FALSE(seen_);
  EXPECT_TRUE(frame_->GetChildFrames().empty());
}

}  // namespace
