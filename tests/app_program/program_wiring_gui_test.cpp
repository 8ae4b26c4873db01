// What the running program connects, seen through the program itself: the application object
// started as scripts/run starts it, on the simulated back-ends. No box at start, during a run
// and at the close; the recordings carry the channel set-up; the colour maps, the chassis LEDs
// on the simulated NI System Configuration, the CAN hardware list from the simulated CAN
// vendor libraries, the CAN output signals' channels, the about box's DBC reader, the Diagram
// Defaults dialog and the keep-awake inhibitor are the program's own.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/propgrid/propgrid.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/analysis_collection.h"
#include "app/commands/about_information.h"
#include "app/startup/app_config.h"
#include "app/shared/app_options.h"
#include "app/mdi/child_frame.h"
#include "app/commands/data_file_tools.h"
#include "app/main_frame.h"
#include "app/projects/project_commands.h"
#include "app/run/run_events.h"
#include "can/can_drivers.h"
#include "daq/can_binding.h"
#include "daq/daq_file.h"
#include "daq/device_backup.h"
#include "daq/device_change.h"
#include "daq/live_file.h"
#include "daq/records.h"
#include "util/gui/message_window.h"
#include "util/gui/messages.h"
#include "diagram/data_source.h"
#include "platform/can/sim/cansim_control.h"
#include "platform/devices/device_events.h"
#include "platform/nidaqmx/nisim_control.h"
#include "platform/nidaqmx/nisim_presets.h"
#include "platform/power/sleep_inhibitor.h"
#include "plot/diagram_defaults_dlg.h"
#include "util/gui/enum_choice.h"
#include "util/gui/file_list.h"
#include "plot/layout_pass.h"
#include "plot/plot_canvas.h"
#include "plot/plot_state.h"
#include "plot/plot_window.h"
#include "plot/plot_axes.h"
#include "tests/app/gui/gui_support.h"
#include "tests/app_program/program_fixture.h"
#include "tests/plot/layout_fixtures.h"
#include "tests/support/alarm_triggers.h"
#include "tests/support/build_paths.h"
#include "tests/support/driver_bindings.h"
#include "tests/support/fake_logind.h"
#include "tests/support/fake_socketcan.h"
#include "tests/support/ifile_generator.h"
#include "tests/support/python_zip.h"
#include "tests/support/socket_device_monitor.h"
#include "util/gui/drawing.h"
#include "util/thread_start.h"
#include "util/version.h"

namespace {

namespace fs = std::filesystem;
using namespace kordal::test;

constexpr int32_t kSixteenCylinders = 11;

// Every modal dialog and message box the program opens, answered at once so that nothing
// waits for a user; the tests expect none unless they ask for one.
class BoxWatch : public wxModalDialogHook {
 public:
  BoxWatch() { Register(); }
  ~BoxWatch() override { Unregister(); }
  int Enter(wxDialog* dialog) override {
    std::string text = dialog->GetTitle().utf8_string();
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) text += ": " + box->GetMessage().utf8_string();
    boxes.push_back(text);
    return answer;
  }
  void Exit(wxDialog*) override {}
  std::string All() const {
    std::string all;
    for (const std::string& box : boxes) all += "[" + box + "] ";
    return all;
  }
  std::vector<std::string> boxes;
  int answer = wxID_CANCEL;
};

class ProgramWiring : public StartupGuiTest {
 protected:
  void TearDown() override {
    kordal::power::SetInhibitorBusAddress("");
    StartupGuiTest::TearDown();
  }
  bool StartProgram() {
    app_ = new TestApp;
    if (!Start(app_)) return false;
    frame_ = app_->mainFrame;
    daq_ = frame_ ? frame_->GetDAQ() : nullptr;
    return daq_ != nullptr;
  }
  // The simulated sixteen-cylinder engine with a short ring, as a configuration change builds it.
  void UseSixteenCylinders() {
    ResetDAQConfig(daq_, kSixteenCylinders, "");
    {
      std::lock_guard lock(daq_->config_mutex);  // the display thread reads it
      daq_->vendor = VENDOR_SIMULATED;
    }
    daq_->cycles = 20;
    daq_->buffer_cycles = 5;
    // Without VISION on this host its channel would only store zeros.
    FreeVisionChannels(daq_);
    ASSERT_TRUE(InitialiseDAQStructures(daq_->daq_source->file, daq_->daq_source->analysis, daq_, daq_->clock_type,
                                        daq_->cycles + daq_->buffer_cycles, daq_->cycles));
  }
  void SizeRecording(uint32_t cycles) {
    daq_->recording_cycles = cycles;
    ASSERT_TRUE(InitialiseDAQStructures(daq_->capture_source->file, daq_->capture_source->analysis, daq_,
                                        daq_->clock_type, cycles, cycles));
  }
  void GoOnline() {
    frame_->Runs().ToggleOnline();
    ASSERT_TRUE(RunEventLoopUntil([&] { return daq_->daq_sub_state.load() == ACQUIRING; }, 30000))
        << "status " << daq_->daq_status.load() << " run state " << frame_->Runs().GetGuiRunState();
  }
  void GoOffline() {
    frame_->Runs().ToggleOnline();
    ASSERT_TRUE(RunEventLoopUntil([&] { return daq_->daq_status.load() == DAQ_OFFLINE; }, 30000))
        << "status " << daq_->daq_status.load();
  }
  // Asks the window to close as the user does and runs the program's main loop to its end.
  int CloseAndRun() {
    MainFrame* frame = frame_;
    app_->CallAfter([frame] { frame->Close(); });
    const int code = app_->OnRun();
    app_->OnExit();
    wxEntryCleanup();
    return code;
  }
  fs::path Recordings() const { return home_ / "docs" / "KordalRT" / "Recordings"; }

  TestApp* app_ = nullptr;
  MainFrame* frame_ = nullptr;
  DAQStructure* daq_ = nullptr;
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(ProgramWiring, StartRunStopAndCloseOpenNoBoxAndTheLoopEndsWithCodeZero) {
  BoxWatch watch;
  ASSERT_TRUE(StartProgram());
  EXPECT_TRUE(watch.boxes.empty()) << "at start: " << watch.All();
  UseSixteenCylinders();
  GoOnline();
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq_->run_cycle_count.load() >= 40; }, 30000));
  EXPECT_TRUE(watch.boxes.empty()) << "while online: " << watch.All();
  GoOffline();
  RunEventLoopFor(300);  // the log is flushed when the loop idles
  EXPECT_TRUE(watch.boxes.empty()) << "after the run: " << watch.All();

  // Every thread the program starts has logging off and a signal stack of its own.
  bool logging = true, stack = false;
  kordal::util::StartThread([&] {
    logging = wxLog::IsEnabled();
    stack_t current{};
    stack = sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0;
  }).join();
  EXPECT_FALSE(logging);
  EXPECT_TRUE(stack);

  EXPECT_EQ(CloseAndRun(), 0);
  EXPECT_TRUE(watch.boxes.empty()) << "at the close: " << watch.All();
}

// The close box while online, answered Yes: the running acquisition is told to finish, every
// thread ends and the main loop ends with code 0.
TEST_F(ProgramWiring, ClosingWhileOnlineEndsEveryThreadAndTheLoop) {
  BoxWatch watch;
  ASSERT_TRUE(StartProgram());
  UseSixteenCylinders();
  GoOnline();
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq_->run_cycle_count.load() >= 5; }, 30000));
  watch.answer = wxID_YES;
  EXPECT_EQ(CloseAndRun(), 0);
  EXPECT_EQ(watch.boxes, std::vector<std::string>{"KordalRT: Are you sure you want to exit whilst online?"});
}

// An alarm on the gross IMEP of the simulated engine's first cylinder fails during the run:
// the running program's alarm thread puts its text into the message window, which shows it.
TEST_F(ProgramWiring, AnAlarmOnACylindersImepShowsItsTextInTheMessageWindow) {
  BoxWatch watch;
  ASSERT_TRUE(StartProgram());
  kordal::gui::SetHeadless(false);
  UseSixteenCylinders();
  const FileData* file = daq_->daq_source->file;
  std::string cylinder;
  for (uint32_t c = 0; c < file->number_of_channels && cylinder.empty(); ++c)
    if (file->channels[c].type == CHANNEL_CYLPR) cylinder = file->channels[c].name;
  ASSERT_FALSE(cylinder.empty());
  const std::string text = "IMEP of " + cylinder + " above 1 bar";
  AlarmDefinition* alarm = AddAlarm(daq_, 1, ALARM_SHOW_MESSAGE);
  AppendTrigger(*daq_, 1, 2, cylinder.c_str(), "GROSS_IMEP", ALARM_TEST_GREATER, 1.0f);
  {
    std::lock_guard<std::recursive_mutex> lock(daq_->config_mutex);
    alarm->message = text;
  }
  GoOnline();
  const kordal::gui::MessageList& list = frame_->Commands().GetMessageWindow()->Messages();
  EXPECT_TRUE(RunEventLoopUntil([&] { return list.Text().utf8_string().find(text) != std::string::npos; }, 30000))
      << list.Text().utf8_string();
  EXPECT_TRUE(frame_->Commands().GetMessageWindow()->IsShown());
  EXPECT_EQ(list.Icon(), wxICON_ERROR);
  GoOffline();
  EXPECT_EQ(CloseAndRun(), 0);
  EXPECT_TRUE(watch.boxes.empty()) << watch.All();
}

TEST_F(ProgramWiring, ClosingAtRestOpensNoBox) {
  BoxWatch watch;
  ASSERT_TRUE(StartProgram());
  RunEventLoopFor(300);
  EXPECT_EQ(CloseAndRun(), 0);
  EXPECT_TRUE(watch.boxes.empty()) << watch.All();
}

// The I-File and the CSV file the program saves from a recording of the simulated run.
TEST_F(ProgramWiring, RecordingsOfTemplateElevenCarryTheChannelSetUp) {
  BoxWatch watch;
  ASSERT_TRUE(StartProgram());
  UseSixteenCylinders();
  SizeRecording(5);
  daq_->recording_auto_rearm = 1;  // saved without asking, into the recordings folder
  daq_->recording_file_type = 1;   // AVL I-File
  const DAQChannel* first = daq_->daq_channels;
  ASSERT_NE(first, nullptr);
  const std::string name = first->name;
  const float tdc = first->tdc_offset;
  int finished = 0;
  frame_->Bind(wxEVT_RECORDING_FINISHED, [&](wxCommandEvent& event) {
    ++finished;
    // Once this one is saved, the next (rearmed) recording is saved as CSV.
    app_->CallAfter([this] { daq_->recording_file_type = 2; });
    event.Skip();
  });
  GoOnline();
  kordal::app::RunController::GoStartRecording(frame_);
  ASSERT_TRUE(RunEventLoopUntil([&] { return finished >= 2; }, 60000)) << "recordings finished " << finished;
  GoOffline();
  EXPECT_EQ(CloseAndRun(), 0);
  EXPECT_TRUE(watch.boxes.empty()) << watch.All();

  std::string ifile, csv;
  for (const auto& entry : fs::directory_iterator(Recordings())) {
    const std::string bytes = ReadText(entry.path());
    (bytes.find("SYS'Software,") != std::string::npos ? csv : ifile) = bytes;
  }
  ASSERT_FALSE(ifile.empty());
  ASSERT_FALSE(csv.empty());
  // The set-up records: the channel's TDC value, sensitivity and input range, the standard
  // channels' states.
  for (const char* record : {".TDCValue", ".SensorSensitivity", ".InputRange", ".InputChannel"}) {
    EXPECT_NE(ifile.find("CA'" + name + record), std::string::npos) << record;
    EXPECT_NE(csv.find("CA'" + name + record + ","), std::string::npos) << record;
  }
  const std::string key = "CA'" + name + ".TDCValue,";
  const size_t at = csv.find(key);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NEAR(std::stod(csv.substr(at + key.size())), tdc, 1e-4);
}

// The program's colour maps reach the diagrams: the key of a Viridis-mapped plot shows
// Viridis's top colour (matplotlib's viridis(1.0) = 0.993248, 0.906157, 0.143936).
TEST_F(ProgramWiring, AViridisColourKeyShowsTheViridisTable) {
  ASSERT_TRUE(StartProgram());
  using kordal::plot::testing::Diagram;
  Diagram d;
  PlotAxis* y = Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1);
  PlotData* plot = d.Add(y, Diagram::Axis(ABSCISSA_CRANKANGLE, -180, 180, 8, 2));
  plot->show_colour_key = 1;
  plot->colour_map = 9;  // Viridis
  plot->colour_map_range = 50;
  kordal::plot::PlotState state(nullptr, nullptr, d.head);
  state.UpdateAxisUsage();
  state.AssignDefaultTraceStyles();
  kordal::plot::PlotLayout layout;
  wxBitmap bitmap(560, 360, 24);
  {
    wxMemoryDC dc(bitmap);
    kordal::plot::DcCanvas canvas(dc, 1.0);
    ASSERT_TRUE(kordal::plot::Calculate(state, layout, canvas, 560, 360));
    kordal::plot::DrawAxes(state, layout, canvas);
    dc.SelectObject(wxNullBitmap);
  }
  const wxImage image = bitmap.ConvertToImage();
  const int x = layout.x2 + layout.key_width / 2, top = layout.y0 + 1;
  EXPECT_NEAR(image.GetRed(x, top), 253, 2);
  EXPECT_NEAR(image.GetGreen(x, top), 231, 2);
  EXPECT_NEAR(image.GetBlue(x, top), 37, 2);
  EXPECT_EQ(CloseAndRun(), 0);
}

// On the simulated NI System Configuration with a CompactDAQ chassis and the "cDAQ" option.
TEST_F(ProgramWiring, ChassisLedsFollowStartRunRecordingAndExitAndTheSwitchRecords) {
  DriverBindingScope bindings;
  std::string error;
  kordal::nisim::Control* sim = kordal::nisim::LoadControl(NISIM_CORE_PATH, &error);
  ASSERT_NE(sim, nullptr) << error;
  sim->Reset();
  ASSERT_EQ(sim->AddDevice(kordal::nisim::PresetCdaq9178("cDAQ1", 1)), 0);
  kordal::daq::SetNISysCfgLibrary(NISIM_SYSCFG_PATH);
  fs::create_directories(fs::path(registry_).parent_path());
  StoreSetting("cDAQ", "1");

  ASSERT_TRUE(StartProgram());
  ASSERT_NE(app_->chassisLeds, nullptr);
  const std::vector<kordal::nisim::TimedValue> at_start = sim->LedHistory("cDAQ1", 0);
  ASSERT_FALSE(at_start.empty());
  EXPECT_EQ(at_start.front().value, 0) << "opened with every LED off";
  // Start-up shows 2, then ready (1) once start-up is complete.
  EXPECT_TRUE(std::any_of(at_start.begin(), at_start.end(), [](auto& v) { return v.value == 2; }));
  ASSERT_TRUE(RunEventLoopUntil([&] { return sim->LedState("cDAQ1", 0) == 1; }, 5000));
  EXPECT_EQ(sim->LedState("cDAQ1", 1), 0);

  UseSixteenCylinders();
  SizeRecording(1000);  // longer than the test
  GoOnline();
  ASSERT_TRUE(RunEventLoopUntil([&] { return sim->LedState("cDAQ1", 1) == 1; }, 5000)) << "acquiring";
  // The chassis switch starts a recording; the acquisition LED blinks while it records.
  ASSERT_EQ(sim->SetSwitch("cDAQ1", 0, true), 0);
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq_->recording_active.load() == 1; }, 5000));
  ASSERT_EQ(sim->SetSwitch("cDAQ1", 0, false), 0);
  ASSERT_TRUE(RunEventLoopUntil([&] { return sim->LedState("cDAQ1", 1) == 0; }, 5000)) << "blink off";
  ASSERT_TRUE(RunEventLoopUntil([&] { return sim->LedState("cDAQ1", 1) == 1; }, 5000)) << "blink on";
  frame_->Runs().SetRecordingDialog([](uint32_t, const std::string&) { return kordal::app::RecordingDialogAnswer{}; });
  GoOffline();
  EXPECT_EQ(CloseAndRun(), 0);
  EXPECT_EQ(sim->LedState("cDAQ1", 0), 0);
  EXPECT_EQ(sim->LedState("cDAQ1", 1), 0);
  sim->Reset();
}

// Without the vendors' libraries start-up binds the program's own SocketCAN layers and lists
// the host's interfaces through them: the setting "CAN/SocketCANVendor" gives a virtual
// interface to PEAK. The kernel's side (its CAN sockets) is the layers' seam, so this runs on
// a kernel without SocketCAN too.
TEST_F(ProgramWiring, StartUpListsTheHostsSocketCANInterfacesThroughItsOwnLayers) {
  DriverBindingScope bindings;
  using kordal::daq::CANLibrary;
  kordal::cansim::Control* kvaser = kordal::cansim::LoadControl(kordal::daq::OwnCANLayer(CANLibrary::kKvaser).c_str());
  kordal::cansim::Control* peak = kordal::cansim::LoadControl(kordal::daq::OwnCANLayer(CANLibrary::kPeak).c_str());
  ASSERT_TRUE(kvaser != nullptr && peak != nullptr);
  const fs::path net = home_ / "net";
  fs::create_directories(net / "vcan0");
  std::ofstream(net / "vcan0" / "type") << "280\n";
  for (kordal::cansim::Control* control : {kvaser, peak}) {
    control->Clear();
    control->net_class_folder = net.string();
  }
  FakeSocketCAN sockets({kvaser, peak});
  kvaser->kvaser = {{"Kvaser Leaf Light v2", "", 2, 0, 0}};
  fs::create_directories(fs::path(registry_).parent_path());
  StoreSetting("CAN/SocketCANVendor", "5");

  const bool started = StartProgram();
  std::vector<std::string> names;
  if (started) {
    std::lock_guard lock(daq_->device_mutex);
    for (const CANHardwareChannel* e = daq_->can_hardware; e != nullptr; e = e->next) names.push_back(e->name);
  }
  EXPECT_EQ(kordal::daq::BoundCANLibrary(CANLibrary::kKvaser), kordal::daq::OwnCANLayer(CANLibrary::kKvaser));
  EXPECT_EQ(kordal::daq::BoundCANLibrary(CANLibrary::kPeak), kordal::daq::OwnCANLayer(CANLibrary::kPeak));
  for (kordal::cansim::Control* control : {kvaser, peak}) {
    control->Clear();
    control->net_class_folder = "/sys/class/net";
  }
  kordal::daq::SetSocketCANVendor(2);
  ASSERT_TRUE(started);
  EXPECT_EQ(names, (std::vector<std::string>{"Kvaser Leaf Light v2 #2 (Channel 1)", "PEAK vcan0", "Simulated CAN"}));
  EXPECT_EQ(CloseAndRun(), 0);
}

// The about box's database-library line names the version of our DBC reader, whose call the
// program hands in at start-up, and reads "not loaded" again once the program has ended.
TEST_F(ProgramWiring, TheAboutBoxShowsTheDBCReadersVersion) {
  ASSERT_TRUE(StartProgram());
  const std::string text = kordal::app::AboutInformationText(kordal::app::CurrentAboutInputs(daq_)).utf8_string();
  const std::string line = "\nKordalRT DBC reader Version " + std::to_string(GetVersionMajor()) + "." +
                           std::to_string(GetVersionMinor()) + "." + std::to_string(GetVersionBuild()) + " Loaded\n";
  EXPECT_NE(text.find(line), std::string::npos) << text;
  EXPECT_EQ(CloseAndRun(), 0);
  const std::string after = kordal::app::AboutInformationText(kordal::app::CurrentAboutInputs(nullptr)).utf8_string();
  EXPECT_NE(after.find("\nKvaser kvadblib not loaded\n"), std::string::npos) << after;
}

// A raw-channel CAN output signal read from the DAQ configuration keeps its channel.
TEST_F(ProgramWiring, ACANOutputSignalKeepsItsChannelThroughStartAndSave) {
  const fs::path config = home_ / "data" / "Meridel" / "KordalRT" / "config.daq";
  const uint32_t kChannel = 3;
  std::string channel_name;
  {
    // The configuration the program will start with: template 11 and one CAN output frame.
    DAQStructure prepared;
    DataSource source;  // a configuration is reset for a data source
    source.file = Create_FileData();
    prepared.daq_source = &source;
    ResetDAQConfig(&prepared, kSixteenCylinders, "");
    FreeVisionChannels(&prepared);
    // The live file's channels begin with the DAQ channels, in their order.
    const DAQChannel* channel = prepared.daq_channels;
    for (uint32_t i = 0; i < kChannel && channel; ++i) channel = channel->next;
    ASSERT_NE(channel, nullptr);
    channel_name = channel->name;
    CANOutputMessage* message = kordal::daq::NewRecord<CANOutputMessage>();
    kordal::daq::AppendRecord(&prepared.can_output_messages, message);
    std::snprintf(message->name, sizeof message->name, "ENGINE");
    CANSignal* signal = kordal::daq::NewRecord<CANSignal>();
    kordal::daq::AppendRecord(&message->signals, signal);
    std::snprintf(signal->name, sizeof signal->name, "PCYL");
    std::snprintf(signal->source_channel_name, sizeof signal->source_channel_name, "%s", channel_name.c_str());
    signal->source_kind = CAN_SOURCE_RAW_CHANNEL;
    signal->source_channel_index = kChannel;
    signal->length = 16;
    fs::create_directories(config.parent_path());
    ASSERT_TRUE(SaveDAQConfig(&prepared, config.string(), kordal::daq::kDAQFileVersion));
    prepared.daq_source = nullptr;
    Release_FileData(source.file);
    std::free(source.file);
    source.file = nullptr;
    FreeDAQConfig(&prepared);
  }
  ASSERT_TRUE(StartProgram());
  ASSERT_NE(daq_->can_output_messages, nullptr);
  ASSERT_NE(daq_->can_output_messages->signals, nullptr);
  EXPECT_EQ(daq_->can_output_messages->signals->source_channel_index, kChannel);
  const fs::path saved = home_ / "saved.daq";
  ASSERT_TRUE(SaveDAQConfig(daq_, saved.string(), kordal::daq::kDAQFileVersion));
  EXPECT_EQ(CloseAndRun(), 0);

  DAQStructure reread;
  ASSERT_TRUE(LoadDAQConfig(&reread, saved.string(), kordal::daq::kDAQFileVersion));
  ASSERT_NE(reread.can_output_messages, nullptr);
  ASSERT_NE(reread.can_output_messages->signals, nullptr);
  EXPECT_EQ(reread.can_output_messages->signals->source_channel_index, kChannel);
  EXPECT_STREQ(reread.can_output_messages->signals->source_channel_name, channel_name.c_str());
  FreeDAQConfig(&reread);
}

// The Diagram Defaults dialog's OK reaches the options (saved with them) and the open diagrams.
TEST_F(ProgramWiring, DiagramDefaultsOkChangesTheStoredDefaultsAndRedrawsTheDiagrams) {
  ASSERT_TRUE(StartProgram());
  {
    using kordal::plot::testing::Diagram;
    Diagram d;
    d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, -180, 180, 8, 2));
    ASSERT_NE(frame_->Windows().NewDiagramFrame(d.head), nullptr);
  }
  RunEventLoopFor(200);
  const Colour before = app_->options->diagramDefaults.style.GetPlotBackgroundColour();
  const Colour wanted{12, 34, 56};
  ASSERT_FALSE(before.red == wanted.red && before.green == wanted.green && before.blue == wanted.blue);
  // The user changes the plot background and presses OK.
  app_->CallAfter([&] {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<wxDiagramDefaults*>(window);
      if (!dialog) continue;
      wxVariant colour;
      colour << wxColour(wanted.red, wanted.green, wanted.blue);
      dialog->GetGrid()->SetPropertyValue("Plot Background", colour);
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      dialog->GetEventHandler()->ProcessEvent(ok);
    }
  });
  wxCommandEvent command(wxEVT_MENU, 1221);
  frame_->GetEventHandler()->ProcessEvent(command);
  const Colour now = app_->options->diagramDefaults.style.GetPlotBackgroundColour();
  EXPECT_EQ(now.red, wanted.red);
  EXPECT_EQ(now.green, wanted.green);
  EXPECT_EQ(now.blue, wanted.blue);
  // The open diagram took the new style.
  bool redrawn = false;
  for (kordal::app::MdiChildFrame* child : frame_->GetChildFrames())
    if (auto* frame = dynamic_cast<ChildFrame*>(child); frame && frame->GetPlot()) {
      const Colour shown = frame->GetPlot()->State().colour_scheme.plot_background;
      redrawn = shown.red == wanted.red && shown.green == wanted.green && shown.blue == wanted.blue;
    }
  EXPECT_TRUE(redrawn);
  const std::string path = app_->appConfigPath.utf8_string();
  EXPECT_EQ(CloseAndRun(), 0);
  // The options file the close saved holds the new defaults.
  AppOptions stored;
  ASSERT_TRUE(kordal::app::LoadAppConfigFile(&stored, path, 3, (home_ / "data" / "Meridel" / "KordalRT").string()));
  const Colour saved = stored.diagramDefaults.style.GetPlotBackgroundColour();
  EXPECT_EQ(saved.red, wanted.red);
  EXPECT_EQ(saved.green, wanted.green);
  EXPECT_EQ(saved.blue, wanted.blue);
}

// While online the system is kept awake: a logind sleep inhibitor, released at the stop.
TEST_F(ProgramWiring, TheSleepInhibitorIsHeldWhileOnlineAndReleasedAfter) {
  FakeLogind logind;
  ASSERT_TRUE(logind.Usable()) << "no dbus-daemon here: scripts/setup installs it";
  kordal::power::SetInhibitorBusAddress(logind.Address());
  ASSERT_TRUE(StartProgram());
  UseSixteenCylinders();
  EXPECT_FALSE(logind.Held());
  GoOnline();
  EXPECT_TRUE(logind.Held());
  ASSERT_EQ(logind.Calls().size(), 1u);
  EXPECT_EQ(logind.Calls()[0].rfind("sleep|KordalRT|", 0), 0u) << logind.Calls()[0];
  GoOffline();
  EXPECT_TRUE(logind.Released(5000));
  EXPECT_EQ(CloseAndRun(), 0);
}

// Waiting crash reports with "UploadCrashReports" 1: the program asks, and Yes is kept.
TEST_F(ProgramWiring, WaitingCrashReportsAreOfferedForUploadAtStart) {
  const fs::path folder = home_ / "data" / "Meridel" / "KordalRT";
  fs::create_directories(folder);
  std::ofstream(folder / "KordalRT64_MiniDump_20261231_235959_26-9-0-133.dmp.gz") << "report";
  fs::create_directories(fs::path(registry_).parent_path());
  StoreSetting("UploadCrashReports", "1");
  BoxWatch watch;
  watch.answer = wxID_YES;
  ASSERT_TRUE(StartProgram());
  ASSERT_EQ(watch.boxes.size(), 1u) << watch.All();
  EXPECT_EQ(watch.boxes[0].rfind("KordalRT Crash Reporter: There are crash reports available", 0), 0u)
      << watch.boxes[0];
  EXPECT_EQ(Value("UploadCrashReports"), "2");
  EXPECT_EQ(CloseAndRun(), 0);
}

// Batch Process in the Analysis menu opens the dialog over the application's batch settings;
// its OK stores the choices and the folder and hands the files to the batch run.
TEST_F(ProgramWiring, BatchProcessOkHandsTheFilesToTheBatchRun) {
  ASSERT_TRUE(StartProgram());
  wxMenu* analysis = frame_->GetMenuBar()->GetMenu(frame_->GetMenuBar()->FindMenu("Analysis"));
  ASSERT_NE(analysis, nullptr);
  EXPECT_NE(analysis->FindItem(1246), nullptr);
  std::vector<kordal::app::MainCommands::BatchRequest> runs;
  frame_->Commands().SetBatchRunner([&](const kordal::app::MainCommands::BatchRequest& request) { runs.push_back(request); });
  wxString startFolder;
  app_->CallAfter([&] {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<BatchProcess*>(window);
      if (!dialog) continue;
      startFolder = dialog->GetFileBox()->default_folder;
      wxArrayString rows;
      rows.Add("/data/run1.dat");
      rows.Add("/data/run2.dat");
      dialog->GetFileBox()->SetItems(rows);
      dialog->GetFileBox()->default_folder = "/data";
      dialog->GetOutputChoice()->SetSelectedValue(5);
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      dialog->GetEventHandler()->ProcessEvent(ok);
    }
  });
  wxCommandEvent command(wxEVT_MENU, 1246);
  frame_->GetEventHandler()->ProcessEvent(command);
  EXPECT_EQ(startFolder.utf8_string(), (home_ / "docs" / "KordalRT").string());
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].files.size(), 2u);
  EXPECT_EQ(runs[0].files[1], "/data/run2.dat");
  EXPECT_EQ(runs[0].fileNames[0], "run1.dat");
  EXPECT_EQ(runs[0].templateText, "Cycle Results & Stats");
  EXPECT_EQ(runs[0].outputFormat, 5);
  EXPECT_EQ(app_->options->batchTemplates.text, "Cycle Results & Stats");
  EXPECT_EQ(app_->options->batchTemplates.option, 5u);
  EXPECT_EQ(Value("Pathnames/Batch"), "/data");
  EXPECT_EQ(CloseAndRun(), 0);
}

}  // namespace

namespace {

// Says Yes to every question and counts them; chooses no file and no channels.
struct YesUi : kordal::app::ProjectUi {
  int questions = 0;
  std::optional<kordal::app::FileChoice> ChooseFile(wxWindow*, const kordal::app::FileDialogRequest&,
                                                    kordal::app::ExportOptions*) override {
    return std::nullopt;
  }
  int Ask(wxWindow*, const wxString&, const wxString&, int, bool) override {
    ++questions;
    return wxYES;
  }
  std::optional<kordal::app::ChannelSelection> SelectChannels(wxWindow*,
                                                              const kordal::app::ChannelSelectionRequest&) override {
    return std::nullopt;
  }
  std::optional<wxString> AskText(wxWindow*, const wxString&, const wxString&, const wxString&) override {
    return std::nullopt;
  }
};

// Recalculate All in the running program analyses the acquisition's live data again while it
// is offline, showing the cycle buffer, and leaves them to the acquisition while it runs.
TEST_F(ProgramWiring, RecalculateAllAnalysesTheLiveDataAgainOnlyWhileOffline) {
  ASSERT_TRUE(StartProgram());
  UseSixteenCylinders();
  auto ui = std::make_unique<YesUi>();
  YesUi* answered = ui.get();
  frame_->Projects().SetProjectUi(std::move(ui));
  DataSource* own = daq_->daq_source;
  ASSERT_EQ(own->analysis_state, 1);
  wxCommandEvent recalculate(wxEVT_MENU, 321);
  frame_->GetEventHandler()->ProcessEvent(recalculate);
  EXPECT_EQ(answered->questions, 1);
  EXPECT_EQ(own->analysis_state, 3);
  EXPECT_EQ(own->file->number_of_cycles, daq_->cycles);

  GoOnline();
  own->analysis_state = 1;  // an analysis would end in 3
  frame_->GetEventHandler()->ProcessEvent(recalculate);
  EXPECT_EQ(answered->questions, 2);
  EXPECT_EQ(own->analysis_state, 1);
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq_->run_cycle_count.load() >= 20; }, 30000));
  GoOffline();
  EXPECT_EQ(CloseAndRun(), 0);
}

}  // namespace

// The running program's Data and Analysis menus list its data sources as they open: the
// acquisition's own source in the Recalculate submenu, none yet as a file of the Data menu.
TEST_F(ProgramWiring, TheDataAndAnalysisMenusListTheSourcesAsTheyOpen) {
  ASSERT_TRUE(StartProgram());
  wxMenuBar* bar = frame_->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  auto open = [&](const char* title) {
    wxMenu* menu = bar->GetMenu(bar->FindMenu(title));
    wxMenuEvent event(wxEVT_MENU_OPEN, 0, menu);
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
    return menu;
  };
  wxMenu* data = open("Data");
  ASSERT_NE(data, nullptr);
  ASSERT_GT(data->GetMenuItemCount(), 0u);
  EXPECT_EQ(data->FindItemByPosition(0)->GetItemLabelText(), "Data Acquisition");
  ASSERT_NE(data->FindItem(120), nullptr);
  EXPECT_FALSE(data->FindItem(120)->IsEnabled()) << "no data file to close";
  wxMenu* analysis = open("Analysis");
  ASSERT_NE(analysis, nullptr);
  wxMenuItem* first = analysis->FindItem(322);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetItemLabel(), wxString::FromUTF8(daq_->daq_source->display_name) + "\tAlt+1");
  EXPECT_EQ(CloseAndRun(), 0);
}

// A kernel record of a plugged NI device reaches the running program's main window through
// its own subscription and marks both device lists; Scan for Hardware builds the CAN list
// again, which clears its mark.
TEST_F(ProgramWiring, APluggedDeviceMarksTheDeviceListsOfTheRunningProgram) {
  kordal::testing::SocketDeviceMonitor monitor;
  kordal::device::SetDeviceMonitor(&monitor);
  ASSERT_TRUE(StartProgram());
  NIDeviceRescanNeeded = 0;  // start-up's own discovery has run
  CANDeviceRescanNeeded = 0;
  ASSERT_TRUE(monitor.Send(kordal::testing::SocketDeviceMonitor::Record("add", "usb", "3923/7272/100")));
  EXPECT_TRUE(RunEventLoopUntil([] { return NIDeviceRescanNeeded.load() == 1; }, 5000));
  EXPECT_EQ(CANDeviceRescanNeeded.load(), 1);
  wxCommandEvent scan(wxEVT_MENU, 1259);
  frame_->ProcessWindowEvent(scan);
  EXPECT_EQ(CANDeviceRescanNeeded.load(), 0);
  EXPECT_EQ(CloseAndRun(), 0);
  kordal::device::SetDeviceMonitor(nullptr);
  NIDeviceRescanNeeded = 0;
}

// "All Settings" zips the program's own configurations, project, hardware report and
// acquisition log (read back by python3's zipfile) and leaves the project's name and
// modified state as they were.
TEST_F(ProgramWiring, AllSettingsUploadsTheProgramsOwnFilesAndLeavesTheProjectAlone) {
  ASSERT_TRUE(StartProgram());
  const fs::path folder = home_ / "data" / "Meridel" / "KordalRT";
  fs::create_directories(folder);
  std::ofstream(folder / "Time_DAQ_Log.txt") << "tooth 1\r\n";
  const fs::path kept = home_ / "uploaded.zip";
  std::vector<std::string> names;
  frame_->Commands().SetUploadTransportForTesting([&](const wxString& path, const wxString&, ProgressDialog*) {
    names.push_back(fs::path(path.utf8_string()).filename().string());
    fs::copy_file(path.utf8_string(), kept);
    return true;
  });
  kordal::gui::SetHeadless(true);
  const wxString project = frame_->Projects().GetProjectPath();
  const bool modified = frame_->Projects().IsModified();
  wxCommandEvent command(wxEVT_MENU, 1303);
  frame_->ProcessWindowEvent(command);
  kordal::gui::SetHeadless(false);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("KordalRT64_Settings_", 0), 0u) << names[0];
  EXPECT_EQ(names[0].substr(names[0].size() - 15), "_26-9-0-133.zip");
  const std::vector<std::string> entries = PythonZipRows(kept, "\"%s|%d\" % (i.filename, len(z.read(i)))");
  ASSERT_EQ(entries.size(), 5u);
  const char* expected[] = {"config.daq|", "config.app|", "project.kpj|", "KordalRT-DAQ.txt|"};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(entries[i].rfind(expected[i], 0), 0u) << entries[i];
    EXPECT_NE(entries[i], expected[i] + std::string("0")) << "an empty entry";
  }
  EXPECT_EQ(entries[4], "Time_DAQ_Log.txt|9") << "copied byte for byte";
  EXPECT_EQ(frame_->Projects().GetProjectPath(), project);
  EXPECT_EQ(frame_->Projects().IsModified(), modified);
  EXPECT_EQ(CloseAndRun(), 0);
}

namespace {

// The survey folder dialog answered with one folder.
class SurveyFolderUi : public kordal::app::DataToolsUi {
 public:
  explicit SurveyFolderUi(std::string folder) : folder_(std::move(folder)) {}
  std::optional<std::string> ChooseDatabase(const std::string&) override { return std::nullopt; }
  std::optional<std::string> ChooseLog(const std::string&, int*) override { return std::nullopt; }
  std::optional<std::string> ChooseMatFile(const std::string&, const std::string&) override { return std::nullopt; }
  std::optional<std::string> ChooseSurveyFolder(const std::string&) override { return folder_; }

 private:
  std::string folder_;
};

}  // namespace

// The running program's I-File survey writes into the user's documents folder and remembers
// the folder it surveyed.
TEST_F(ProgramWiring, TheIFileSurveyWritesIntoTheUsersDocuments) {
  ASSERT_TRUE(StartProgram());
  const fs::path tree = home_ / "survey";
  fs::create_directories(tree);
  ifile_test::File file;
  ifile_test::Group group;
  group.tables = 1;
  group.zyklng = 4;
  ifile_test::Channel channel;
  channel.name = "P1";
  channel.kind_code = 1;
  channel.tables = {{0, 4, 1, 1}};
  channel.values = {1, 2, 3, 4};
  group.channels = {channel};
  file.groups = {group};
  const std::string bytes = ifile_test::Build(file);
  std::ofstream(tree / "one.dat", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  frame_->Commands().SetDataToolsUi(std::make_unique<SurveyFolderUi>(tree.string()));
  EXPECT_EQ(frame_->Commands().AnalyseIFiles(), 1u);
  const std::string lines = ReadText(home_ / "docs" / "KordalRT" / "ifile_versions.csv");
  EXPECT_EQ(lines.rfind((tree / "one.dat").string() + ",2308,", 0), 0u) << lines;
  EXPECT_EQ(Value("Pathnames/ImportDataDir").utf8_string(), tree.string());
  EXPECT_EQ(CloseAndRun(), 0);
}
