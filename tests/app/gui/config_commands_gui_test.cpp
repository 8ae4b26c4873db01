// The main window's configuration commands and Hardware Type block under Xvfb: the menu ids
// reach the rules with the window's parts (its DAQStructure, data sources, XCP pause and
// boxes), the dialogs that are not built yet answer Cancel with a notice, the window's own
// Advanced Config dialog edits its DAQStructure, and fake dialogs drive a confirmed command
// through the window.
#include <gtest/gtest.h>
#include <wx/propgrid/propgrid.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shared/box_codes.h"
#include "app/commands/config_commands.h"
#include "app/main_frame.h"
#include "app/commands/vendor_switch.h"
#include "diagram/data_source.h"
#include "dialogs/advanced_daq_config_dlg.h"
#include "dialogs/configure_can_dlg.h"
#include "dialogs/configure_files_dlg.h"
#include "gui_support.h"
#include "main_frame_fixture.h"
#include "modal_dialog.h"
#include "support/log_capture.h"

namespace {

using namespace kordal::app;
using kordal::test::WithModalDialog;

// Confirms every dialog after `edit` (Advanced Config, Configure Analysis), counting them.
class ConfirmingDialogs : public ConfigDialogRunner {
 public:
  int shown = 0;
  int AdvancedConfig(DAQStructure* daq) override {
    ++shown;
    daq->xcp_version = 260;
    return kDialogOk;
  }
  int ConfigureChannels(DAQStructure*) override { return Count(); }
  int ConfigureRealtime(DAQStructure*) override { return Count(); }
  int ConfigureAnalysis(AnalysisSettings* settings, FileData*) override {
    settings->t_wall = 444;
    return Count();
  }
  int ConfigureCAN(DAQStructure*) override { return Count(); }
  int ConfigureFiles(DAQStructure*) override { return Count(); }
  int EditEngine(DataSource*) override { return Count(); }
  std::unique_ptr<LiveModalDialog> TDCDetermination(DAQStructure*) override {
    Count();
    return nullptr;
  }
  int SyncCheck(DAQStructure*) override { return Count(); }
  void ExportCANDatabase(DAQStructure*) override { Count(); }
  bool ConfigureDAQ(DAQStructure*) override {
    Count();
    return false;
  }
  std::unique_ptr<CorrectTDCDialog> CorrectTDC(DataSource*, DAQStructure*) override { return nullptr; }
  int ConfigureData(DataSource*, int32_t) override { return Count(); }
  int ConfigureSimulator(DAQStructure*) override { return Count(); }
  int ConfigureLSLog(DAQStructure*) override { return Count(); }

 private:
  int Count() {
    ++shown;
    return kDialogOk;
  }
};

class ConfigCommandsWindow : public kordal::test::MainFrameTest {
 protected:
  ConfigCommandsWindow() : MainFrameTest("kordal_config_commands") {}

  void SetUp() override {
    MainFrameTest::SetUp();
    MakeFrame(wxSize(1000, 600))->Show();
    frame_->Runs().SetRunSleeper([](std::chrono::milliseconds) {});
    daq_ = frame_->GetDAQ();
    daq_->daq_source = frame_->Projects().CreateDAQDataSource();
    daq_->config_busy.store(0);
    daq_->vendor = VENDOR_SIMULATED;
    kordal::test::RunEventLoopFor(50);
  }

  DAQStructure* daq_ = nullptr;
};

// The window's own Configure CANbus dialog, XCP on CAN ticked and confirmed: the transport
// changed, so the CAN channels reopen and the XCP slave restarts.
TEST_F(ConfigCommandsWindow, ConfigureCANbusOpensTheCANDialogThroughTheWindow) {
  LogCapture log;
  daq_->xcp_transport = 0;
  daq_->can_input_bit_rate = daq_->can_output_bit_rate = daq_->xcp_can_bit_rate = 500000;
  const bool seen = WithModalDialog<wxConfigureCANDlg>(frame_, kCommandConfigureCAN, [&](auto* dialog) {
    dialog->Grid()->ChangePropertyValue("XCP Enabled", wxVariant(true));
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog->ProcessWindowEvent(ok);
  });
  EXPECT_TRUE(seen);
  EXPECT_EQ(daq_->xcp_transport, 3u);
  EXPECT_EQ(daq_->xcp_restart_request.load(), 1);
  EXPECT_EQ(daq_->can_reinitialise_request.load(), 1);
  EXPECT_EQ(daq_->config_busy.load(), 0);
  EXPECT_FALSE(log.Contains("not part of this build"));
}

// "Configure File" opens the window's recording-file dialog on its DAQStructure.
TEST_F(ConfigCommandsWindow, ConfigureFileEditsTheRecordingSettingsThroughTheWindow) {
  LogCapture log;
  daq_->recording_comment = "before";
  daq_->recording_cycles = 100;
  daq_->recording_file = (std::filesystem::temp_directory_path() / "kordal_configure_file" / "run.001").string();
  daq_->recording_file_type = 1;
  daq_->recording_auto_increment = 1;
  bool stored = false;
  const bool seen = WithModalDialog<wxConfigureFilesDlg>(frame_, kCommandConfigureFile, [&](auto* dialog) {
    EXPECT_EQ(dialog->comment_text->GetValue(), "before");
    dialog->comment_text->SetValue("after");
    dialog->cycles_spin->SetValue(250);
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog->ProcessWindowEvent(ok);
    stored = !dialog->IsModal();
    if (!stored) dialog->EndModal(wxID_CANCEL);
  });
  EXPECT_TRUE(seen);
  EXPECT_TRUE(stored) << "OK asked nothing and ended the dialog";
  EXPECT_EQ(daq_->recording_comment, "after");
  EXPECT_EQ(daq_->recording_cycles, 250u);
  EXPECT_FALSE(log.Contains("The Configure File dialog is not part of this build"));
  std::filesystem::remove_all(std::filesystem::temp_directory_path() / "kordal_configure_file");
}

// The window's own Advanced Config dialog, its AK port edited and confirmed: the AK server is
// asked to restart on the new port.
TEST_F(ConfigCommandsWindow, AdvancedConfigEditsTheDAQStructureThroughTheWindow) {
  LogCapture log;
  daq_->ak_protocol = 2;
  daq_->ak_port = 1000;
  daq_->engine.number_of_strokes = 4;
  daq_->engine.number_of_cylinders = 4;
  daq_->encoder_resolution = 3600;
  daq_->segments_per_cycle = 4;
  const bool seen = WithModalDialog<AdvancedDAQConfigDlg>(frame_, kCommandAdvancedConfig, [&](auto* dialog) {
    dialog->Grid()->SetPropertyValue("AK Port", 2000L);
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog->ProcessWindowEvent(ok);
  });
  EXPECT_TRUE(seen);
  EXPECT_EQ(daq_->ak_port, 2000u);
  EXPECT_EQ(daq_->ak_restart_request.load(), 1);
  EXPECT_EQ(daq_->config_busy.load(), 0);
  EXPECT_FALSE(log.Contains("The Advanced Config dialog is not part of this build"));
}

TEST_F(ConfigCommandsWindow, ConfirmedXCPChangeRestartsThroughTheWindow) {
  auto dialogs = std::make_unique<ConfirmingDialogs>();
  ConfirmingDialogs* seen = dialogs.get();
  frame_->Commands().SetConfigDialogs(std::move(dialogs));
  std::vector<wxString> boxes;
  frame_->Commands().SetConfigMessageHook([&boxes](const wxString& text, int) {
    boxes.push_back(text);
    return kAnswerYes;
  });
  Command(kCommandAdvancedConfig);
  EXPECT_EQ(seen->shown, 1);
  EXPECT_EQ(daq_->xcp_restart_request.load(), 1);
  EXPECT_EQ(daq_->can_reinitialise_request.load(), 1);
  Command(kCommandConfigureAnalysis);
  EXPECT_EQ(daq_->analysis_config.t_wall, 444.0f);
  // The record's Wiebe steps are 0 here: the warning comes through the window's box.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], kWiebeWarning);
  EXPECT_EQ(frame_->Windows().GetRenderTimer() ? frame_->Windows().GetRenderTimer()->pauseCounter : 0u, 0u);
  // While running, only the command that runs in any state opens its dialog.
  daq_->daq_status.store(DAQ_RUNNING);
  Command(kCommandRealtimeAnalysis);
  Command(kCommandConfigureChannels);
  EXPECT_EQ(seen->shown, 2);
  daq_->daq_status.store(DAQ_OFFLINE);
}

// A TDC Determination dialog open while a run starts takes its part in the views' preparation.
TEST_F(ConfigCommandsWindow, AnOpenTDCDeterminationDialogIsPreparedForARun) {
  struct Dialog : LiveModalDialog {
    explicit Dialog(MainFrame* frame, int* prepared) : frame_(frame), prepared_(prepared) {}
    int ShowModal() override {
      frame_->Windows().PrepareViewsForRun();
      return kDialogCancel;
    }
    void Close() override {}
    double GetMsSinceRefresh() const override { return 0.0; }
    void RefreshPlots() override {}
    void PrepareForRun() override { ++*prepared_; }
    MainFrame* frame_;
    int* prepared_;
  };
  struct Dialogs : ConfirmingDialogs {
    std::unique_ptr<LiveModalDialog> TDCDetermination(DAQStructure*) override {
      return std::make_unique<Dialog>(frame, &prepared);
    }
    MainFrame* frame = nullptr;
    int prepared = 0;
  };
  auto dialogs = std::make_unique<Dialogs>();
  Dialogs* seen = dialogs.get();
  seen->frame = frame_;
  frame_->Commands().SetConfigDialogs(std::move(dialogs));
  daq_->daq_status.store(DAQ_RUNNING);
  Command(kCommandTDCDetermination);
  daq_->daq_status.store(DAQ_OFFLINE);
  EXPECT_EQ(seen->prepared, 1);
  frame_->Windows().PrepareViewsForRun();  // closed: nothing to prepare
  EXPECT_EQ(seen->prepared, 1);
}

TEST_F(ConfigCommandsWindow, HardwareTypeBlockSwitchesTheVendor) {
  LogCapture log;
  daq_->nidaqmx_loaded = 0;
  int boxes = 0;
  frame_->Commands().SetConfigMessageHook([&boxes](const wxString&, int) {
    ++boxes;
    return kAnswerNo;
  });
  Command(1192);  // National Instruments without its library
  EXPECT_EQ(daq_->vendor, static_cast<uint32_t>(VENDOR_SIMULATED));
  EXPECT_EQ(daq_->ak_restart_request.load(), 1);
  EXPECT_EQ(boxes, 0);
  Command(1194);  // Remote: the save question, answered No
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(daq_->vendor, static_cast<uint32_t>(VENDOR_REMOTE));
  EXPECT_TRUE(log.Contains("Timed out waiting to download remote config"));
}

}  // namespace
