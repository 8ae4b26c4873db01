// The main window's Acquisition menu and its commands under Xvfb: the menu opened as the menu
// bar opens it and compared with its table over the run states, vendors, libraries, CAN and
// XCP set-ups and low-speed log states; then the Online, Record, Clear, low-speed logging,
// re-sync, simulator and low-speed log commands sent as the menu sends them, for the local
// acquisition and for a remote unit.
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/propgrid/propgrid.h>
#include <gtk/gtk.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/config_commands.h"
#include "app/main_frame.h"
#include "daq/can_records.h"
#include "daq/channel_records.h"
#include "diagram/data_source.h"
#include "dialogs/configure_ls_log_dlg.h"
#include "dialogs/simulator_config_dlg.h"
#include "dialogs/sync_check_dlg.h"
#include "gui_support.h"
#include "main_frame_fixture.h"
#include "modal_dialog.h"
#include "menu_rows.h"
#include "support/log_capture.h"
#include "support/text_files.h"
#include "app/shared/startup_settings.h"

namespace {

using kordal::test::RunEventLoopFor;
using kordal::test::WithModalDialog;
using namespace kordal::test::menu_rows;
using namespace kordal::app;

constexpr int32_t kStarting = 1, kOnline = 2, kStopping = 3, kOffline = 4;

Row R(int id, const char* label, bool enabled, bool checked) { return {id, label, 'R', enabled, checked}; }

// What the table of the menu says for one set-up.
struct MenuSetup {
  int32_t runState = kOffline;
  uint32_t vendor = VENDOR_SIMULATED;
  bool niLibrary = false;
  bool canMessages = false;
  uint32_t xcpTransport = 0;
  bool lsAutoStart = false;
  uint32_t lsState = LS_LOG_STOPPED;
  bool lsChannels = false;
  bool recording = false;
};

std::vector<Row> MainTable(const MenuSetup& s) {
  const bool offline = s.runState == kOffline, online = s.runState == kOnline;
  return {C(1248, "Online\tF4", offline || online, online),
          C(1249, "Record", online, s.recording),
          kSeparator,
          N(1252, "Configure DAQ\tF7", offline),
          N(1253, "Configure File", offline),
          N(1254, "Configure Real-Time Analysis\tF8", offline),
          N(1251, "Advanced Config", offline),
          {0, "Hardware Type", 'S'},
          kSeparator,
          N(1255, "Force TDC Re-sync\tCtrl+Shift+R", online),
          N(1271, "TDC Determination\tF9", online),
          kSeparator,
          N(1256, "Configure CANbus", offline),
          N(1257, "Export Database", s.canMessages || s.xcpTransport != 0),
          kSeparator,
          {0, "Alarms", 'S'},
          {0, "Low Speed Logging", 'S'},
          kSeparator,
          N(1261, "Export Hardware Log"),
          N(1259, "Scan for Hardware"),
          N(1260, "Upload Remote Config", s.vendor == VENDOR_REMOTE)};
}

std::vector<Row> HardwareTable(const MenuSetup& s) {
  const bool offline = s.runState == kOffline;
  return {R(1192, "National Instruments", offline && s.niLibrary, s.vendor == VENDOR_NIDAQMX),
          R(1193, "Simulated", offline, s.vendor == VENDOR_SIMULATED),
          R(1194, "Remote", false, s.vendor == VENDOR_REMOTE)};
}

std::vector<Row> LowSpeedTable(bool start, bool stop, bool configure) {
  return {N(1265, "Start", start), N(1266, "Stop", stop), kSeparator, N(1264, "Configure", configure)};
}

// Counts what reaches the simulator and low-speed log dialogs; the rest answer Cancel.
class CountingDialogs : public ConfigDialogRunner {
 public:
  std::vector<std::string> opened;
  int lsAnswer = kDialogOk;
  int AdvancedConfig(DAQStructure*) override { return kDialogCancel; }
  int ConfigureChannels(DAQStructure*) override { return kDialogCancel; }
  int ConfigureRealtime(DAQStructure*) override { return kDialogCancel; }
  int ConfigureAnalysis(AnalysisSettings*, FileData*) override { return kDialogCancel; }
  int ConfigureCAN(DAQStructure*) override { return kDialogCancel; }
  int ConfigureFiles(DAQStructure*) override { return kDialogCancel; }
  int EditEngine(DataSource*) override { return kDialogCancel; }
  std::unique_ptr<kordal::app::LiveModalDialog> TDCDetermination(DAQStructure*) override { return nullptr; }
  int SyncCheck(DAQStructure*) override { return kDialogCancel; }
  void ExportCANDatabase(DAQStructure*) override {}
  bool ConfigureDAQ(DAQStructure*) override { return false; }
  int ConfigureSimulator(DAQStructure*) override {
    opened.push_back("simulator");
    return kDialogOk;
  }
  int ConfigureLSLog(DAQStructure*) override {
    opened.push_back("ls-log");
    return lsAnswer;
  }
  std::unique_ptr<kordal::app::CorrectTDCDialog> CorrectTDC(DataSource*, DAQStructure*) override { return nullptr; }
  int ConfigureData(DataSource*, int32_t) override { return kDialogCancel; }
};

class AcquisitionMenu : public kordal::test::MainFrameTest {
 protected:
  AcquisitionMenu() : MainFrameTest("kordal_acquisition_menu", 100) {}

  void SetUp() override {
    MainFrameTest::SetUp();
    MakeFrameWithMenus(std::nullopt, wxSize(1200, 700), 100);
    ASSERT_NE(frame_->GetMenuBar(), nullptr);
    frame_->Runs().SetRunSleeper([](std::chrono::milliseconds) {});
    daq_ = frame_->GetDAQ();
    ASSERT_NE(daq_, nullptr);
    daq_->config_busy.store(0);
  }
  void TearDown() override {
    if (daq_) {
      kordal::daq::FreeLSLogChannelList(&daq_->ls_log_channels);
      can_free_message_list(&daq_->can_output_messages);
    }
    MainFrameTest::TearDown();
  }

  void Apply(const MenuSetup& s) {
    daq_->vendor = s.vendor;
    daq_->nidaqmx_loaded = s.niLibrary ? 1 : 0;
    can_free_message_list(&daq_->can_output_messages);
    if (s.canMessages) daq_->can_output_messages = new CANOutputMessage{};
    daq_->xcp_transport = s.xcpTransport;
    daq_->ls_log_auto_start = s.lsAutoStart ? 1 : 0;
    daq_->ls_log_state.store(s.lsState);
    kordal::daq::FreeLSLogChannelList(&daq_->ls_log_channels);
    if (s.lsChannels) daq_->ls_log_channels = new LSLogChannel{};
    daq_->recording_active.store(s.recording ? 1 : 0);
    frame_->Runs().SetRunButtons(s.runState);
  }
  wxMenu* Open() { return OpenMenu(5); }
  // Opens the menu for `s` and compares it, its Hardware Type and Low Speed Logging
  // submenus with the tables.
  void Expect(const MenuSetup& s, bool ls_start, bool ls_stop, const std::string& context) {
    Apply(s);
    wxMenu* menu = Open();
    ExpectRows(menu, MainTable(s), context);
    ExpectRows(Submenu(menu, "Hardware Type"), HardwareTable(s), context + " hardware");
    ExpectRows(Submenu(menu, "Low Speed Logging"), LowSpeedTable(ls_start, ls_stop, s.runState == kOffline),
               context + " low speed");
  }
  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
  }

  DAQStructure* daq_ = nullptr;
};

// ---- The menu -------------------------------------------------------------------------------

TEST_F(AcquisitionMenu, OfflineSimulatedWithoutTheNILibrary) {
  MenuSetup s;
  Expect(s, false, false, "offline");
  wxMenu* menu = Open();
  ExpectRows(Submenu(menu, "Alarms"), {N(1267, "Reset"), kSeparator, N(1268, "Configure")});
  // The Hardware Type submenu is entry 1258.
  const wxMenuItem* entry = menu->FindChildItem(1258);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetSubMenu(), Submenu(menu, "Hardware Type"));
  s.niLibrary = true;
  s.vendor = VENDOR_NIDAQMX;
  Expect(s, false, false, "offline NI");
}

// A remote unit is marked but never chosen here, and uploads its configuration in every state.
TEST_F(AcquisitionMenu, EveryRunStateForEachVendor) {
  for (uint32_t vendor : {VENDOR_SIMULATED, VENDOR_NIDAQMX, VENDOR_REMOTE})
    for (int32_t state : {kStarting, kOnline, kStopping, kOffline}) {
      MenuSetup s;
      s.runState = state;
      s.vendor = vendor;
      s.niLibrary = true;
      Expect(s, false, false, "vendor " + std::to_string(vendor) + " run state " + std::to_string(state));
    }
}

// Record shows its state as Online does.
TEST_F(AcquisitionMenu, RecordIsCheckedWhileRecording) {
  MenuSetup s;
  s.runState = kOnline;
  for (const bool recording : {true, false}) {
    s.recording = recording;
    Expect(s, false, false, recording ? "recording" : "online, not recording");
  }
  daq_->recording_active.store(0);
}

TEST_F(AcquisitionMenu, ExportDatabaseNeedsCANOutputOrXCP) {
  for (const auto& [messages, transport] : {std::pair{false, 0u}, {true, 0u}, {false, 1u}, {true, 3u}}) {
    MenuSetup s;
    s.canMessages = messages;
    s.xcpTransport = transport;
    Expect(s, false, false, "CAN " + std::to_string(messages) + " XCP " + std::to_string(transport));
  }
}

TEST_F(AcquisitionMenu, LowSpeedStartAndStopFollowTheLog) {
  const struct {
    bool autoStart;
    uint32_t state;
    bool channels;
    bool start, stop;
  } cases[] = {
      {true, LS_LOG_LOGGING, true, false, false},   {true, LS_LOG_STOPPED, true, false, false},
      {false, LS_LOG_LOGGING, true, false, true},   {false, LS_LOG_LOGGING, false, false, true},
      {false, LS_LOG_STOPPED, false, false, false}, {false, LS_LOG_STOPPED, true, true, false},
  };
  for (const auto& c : cases) {
    MenuSetup s;
    s.runState = kOnline;
    s.lsAutoStart = c.autoStart;
    s.lsState = c.state;
    s.lsChannels = c.channels;
    Expect(s, c.start, c.stop,
           "auto " + std::to_string(c.autoStart) + " state " + std::to_string(c.state) + " channels " +
               std::to_string(c.channels));
    // Outside the online state both stay off.
    s.runState = kOffline;
    Expect(s, false, false, "offline");
  }
}

TEST_F(AcquisitionMenu, StopFromTheMenuOffersStartAgain) {
  MenuSetup s;
  s.runState = kOnline;
  s.lsState = LS_LOG_LOGGING;
  s.lsChannels = true;
  Apply(s);
  ExpectRows(Submenu(Open(), "Low Speed Logging"), LowSpeedTable(false, true, false));
  Command(1266);
  EXPECT_EQ(daq_->ls_log_state.load(), static_cast<uint32_t>(LS_LOG_STOPPED));
  EXPECT_EQ(frame_->Runs().GetGuiRunState(), kOnline) << "the run buttons keep the run state";
  ExpectRows(Submenu(Open(), "Low Speed Logging"), LowSpeedTable(true, false, false));
  Command(1265);
  EXPECT_EQ(daq_->ls_log_state.load(), static_cast<uint32_t>(LS_LOG_LOGGING));
}

// ---- Online and Record ----------------------------------------------------------------------

TEST_F(AcquisitionMenu, OnlineOnARemoteUnitFollowsTheUnit) {
  daq_->vendor = VENDOR_REMOTE;
  frame_->Runs().SetRunButtons(kOffline);
  // The unit records while the window shows offline: the first Online only shows it online.
  daq_->remote_state.store(5);
  Command(1248);
  EXPECT_EQ(frame_->Runs().GetGuiRunState(), kOnline);
  EXPECT_EQ(daq_->remote_go_online_request.load() + daq_->remote_go_offline_request.load(), 0);
  Command(1248);
  EXPECT_EQ(daq_->remote_go_offline_request.load(), 1);
  EXPECT_EQ(frame_->Runs().GetGuiRunState(), kStopping);
  // A stopping unit while the window shows offline goes online.
  frame_->Runs().SetRunButtons(kOffline);
  daq_->remote_state.store(4);
  Command(1248);
  EXPECT_EQ(daq_->remote_go_online_request.load(), 1);
  EXPECT_EQ(frame_->Runs().GetGuiRunState(), kStarting);
  // Not connected: nothing.
  daq_->remote_go_online_request.store(0);
  frame_->Runs().SetRunButtons(kOffline);
  daq_->remote_state.store(0);
  Command(1248);
  EXPECT_EQ(frame_->Runs().GetGuiRunState(), kOffline);
  EXPECT_EQ(daq_->remote_go_online_request.load(), 0);
}

TEST_F(AcquisitionMenu, RecordTwiceOnARemoteUnitRequestsStartThenStop) {
  daq_->vendor = VENDOR_REMOTE;
  frame_->Runs().SetRunButtons(kStarting);
  Command(1249);
  EXPECT_EQ(daq_->remote_start_recording_request.load(), 1);
  EXPECT_EQ(daq_->recording_active.load(), 1);
  EXPECT_EQ(frame_->Runs().GetGuiRunState(), kOnline);
  Command(1249);
  EXPECT_EQ(daq_->remote_stop_recording_request.load(), 1);
  EXPECT_EQ(daq_->recording_active.load(), 0);
  EXPECT_EQ(frame_->Runs().GetGuiRunState(), kOnline);
}

TEST_F(AcquisitionMenu, RecordWhileOfflineDoesNothing) {
  daq_->vendor = VENDOR_SIMULATED;
  frame_->Runs().SetRunButtons(kOffline);
  daq_->recording_started_by_host.store(1);
  Command(1249);
  EXPECT_EQ(daq_->recording_active.load(), 0);
  EXPECT_EQ(daq_->recording_started_by_host.load(), 1);
  EXPECT_EQ(daq_->recording_stopped_by_user.load(), 0);
}

// ---- Clear, re-sync, simulator and low-speed log dialog -------------------------------------

TEST_F(AcquisitionMenu, ClearRunsOnlyOffline) {
  daq_->daq_source = frame_->Projects().CreateDAQDataSource();
  ASSERT_NE(daq_->daq_source, nullptr);
  ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(daq_, 2));
  daq_->daq_source->display_name = "Last run";
  daq_->display_cycle.store(9);
  daq_->daq_status.store(DAQ_RUNNING);
  Command(1250);
  EXPECT_EQ(daq_->daq_source->display_name, "Last run");
  EXPECT_NE(daq_->acquired_counts, nullptr) << "running threads read them";
  daq_->daq_status.store(DAQ_OFFLINE);
  Command(1250);
  EXPECT_EQ(daq_->daq_source->display_name, "Data Acquisition");
  EXPECT_EQ(daq_->acquired_counts, nullptr);
  EXPECT_EQ(daq_->analysed_counts, nullptr);
  EXPECT_EQ(daq_->display_cycle.load(), 0u);
}

TEST_F(AcquisitionMenu, ResyncTwiceLeavesOneRequest) {
  Command(1255);
  Command(1255);
  EXPECT_EQ(daq_->resync_request.load(), 1);
}

// Runs `act` on the shown modal dialog of that type once, from inside its modal loop.
template <class Dialog>
class WhenModal {
 public:
  explicit WhenModal(std::function<void(Dialog*)> act) : act_(std::move(act)) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<Dialog*>(window);
        if (!dialog || !dialog->IsModal()) continue;
        timer_.Stop();
        seen = true;
        act_(dialog);
        return;
      }
    });
    timer_.Start(20);
  }
  bool seen = false;

 private:
  std::function<void(Dialog*)> act_;
  wxTimer timer_;
};

TEST_F(AcquisitionMenu, TheSimulatorAndSyncCheckOpenTheirDialogs) {
  LogCapture log;
  daq_->sim_speed = 1000.0f;
  {
    WhenModal<SimulatorConfig> simulator([](SimulatorConfig* dialog) {
      dialog->Grid()->SetPropertyValue("Simulator Speed", 2500.0);
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      dialog->ProcessWindowEvent(ok);
    });
    Command(1231);
    EXPECT_TRUE(simulator.seen);
  }
  EXPECT_EQ(daq_->sim_speed, 2500.0f) << "the window's simulator dialog edits its DAQStructure";
  EXPECT_FALSE(log.Contains("The Configure Simulation dialog is not part of this build"));
  {
    WhenModal<::SyncCheck> sync([](::SyncCheck* dialog) {
      wxCommandEvent ok(wxEVT_BUTTON, ::SyncCheck::ID_OK);
      dialog->ProcessWindowEvent(ok);
    });
    Command(1272);
    EXPECT_TRUE(sync.seen);
  }
  EXPECT_FALSE(log.Contains("The Sync Check dialog is not part of this build"));
}

TEST_F(AcquisitionMenu, TheLowSpeedLogOpensItsDialog) {
  LogCapture log;
  daq_->ls_log_rate = 1;
  const bool seen = WithModalDialog<wxConfigureLSLog>(frame_, 1264, [&](auto* dialog) {
    dialog->grid->SetPropertyValue("Log Rate", 30L);
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog->ProcessWindowEvent(ok);
  });
  EXPECT_TRUE(seen);
  EXPECT_EQ(daq_->ls_log_rate, 30u) << "the window's dialog edits its DAQStructure";
  EXPECT_FALSE(log.Contains("The Configure LS Logging dialog is not part of this build"));
}

TEST_F(AcquisitionMenu, TheSimulatorAndLowSpeedLogEntriesReachTheRunner) {
  auto dialogs = std::make_unique<CountingDialogs>();
  CountingDialogs* seen = dialogs.get();
  frame_->Commands().SetConfigDialogs(std::move(dialogs));
  frame_->Runs().SetRunButtons(kOffline);
  Command(1231);
  Command(1264);
  EXPECT_EQ(seen->opened, (std::vector<std::string>{"simulator", "ls-log"}));
  EXPECT_EQ(frame_->Runs().GetGuiRunState(), kOffline);
}

}  // namespace

// ---- Export Database --------------------------------------------------------------------

// The window's Export Database opens its save dialog on the first export's name; the file
// confirmed there is written as a DBC file, and the folder and name are kept.
TEST_F(AcquisitionMenu, ExportDatabaseWritesTheFileTheSaveDialogConfirmed) {
  auto* message = new CANOutputMessage{};
  message->identifier = 0x100;
  std::snprintf(message->name, sizeof message->name, "Msg100");
  daq_->can_output_messages = message;
  const std::string path = (home_ / "engine.dbc").string();
  std::string offered;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    // The toolkit keeps its file dialog out of its own window list: GTK's chooser is found and
    // given the file as the user would.
    GtkWidget* chooser = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
      if (GTK_IS_FILE_CHOOSER(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) chooser = GTK_WIDGET(w->data);
    g_list_free(windows);
    if (!chooser) {
      timer.StartOnce(100);
      return;
    }
    gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
    offered = name ? name : "";
    g_free(name);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), home_.c_str());
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), "engine.dbc");
    RunEventLoopFor(300);
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  });
  timer.StartOnce(300);
  Command(1257);
  timer.Stop();
  EXPECT_EQ(offered, "KordalRT.dbc");
  const std::string text = kordal::test::ReadWholeFile(path);
  EXPECT_NE(text.find("\r\nBO_ 256 Msg100: 8 DAQ\r\n"), std::string::npos) << text.substr(0, 80);
  EXPECT_EQ(kordal::app::OpenRegistry()->Read("Filenames/CANDatabase", ""), "engine.dbc");
}
