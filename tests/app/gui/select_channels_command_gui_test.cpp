// New Diagram through the main window with the program's own user interface: it opens the
// Select Channels dialog for a new 2D diagram with every page kind offered, and a dialog that
// ends without channels (Cancel, a close request, OK on an empty list) makes no window.
// Headless, no dialog is shown at all.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>

#include <functional>

#include "analysis/abscissa.h"
#include "app/main_frame.h"
#include "daq/daq_structure.h"
#include "dialogs/select_channels_dlg.h"
#include "main_frame_fixture.h"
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
    DataSource* source = frame_->CreateDAQDataSource();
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
    wxTheApp->CallAfter([this, with_dialog] {
      SelectChannelsDlg* dialog = OpenSelectChannels();
      seen_ = dialog != nullptr;
      if (dialog) with_dialog(*dialog);
    });
    frame_->ClearModified();
    wxCommandEvent event(wxEVT_MENU, 1207);
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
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
  EXPECT_FALSE(frame_->IsModified());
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
    EXPECT_FALSE(frame_->IsModified());
  }
}

TEST_F(NewDiagramCommand, HeadlessShowsNoDialog) {
  kordal::gui::SetHeadless(true);
  NewDiagram([](SelectChannelsDlg& dialog) { dialog.Close(); });
  EXPECT_FALSE(seen_);
  EXPECT_TRUE(frame_->GetChildFrames().empty());
}

}  // namespace
