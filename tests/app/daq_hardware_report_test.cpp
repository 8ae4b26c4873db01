// The DAQ hardware report of a fixture configuration, compared line by line with the expected
// text once the time stamps are stripped: the forced NI listing of the simulated driver,
// the backup devices, two channels (one without measurement blocks), trigger, clock, an
// engine of 20 cylinders, the advanced settings; and the report's file handling.
#include "app/commands/daq_hardware_report.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "daq/can_binding.h"
#include "daq/daq_structure.h"
#include "daq/nidaqmx/driver_binding.h"
#include "daq/records.h"
#include "diagram/data_source.h"
#include "platform/can/sim/cansim_control.h"
#include "platform/nidaqmx/nisim_control.h"
#include "platform/nidaqmx/nisim_presets.h"
#include "tests/support/driver_bindings.h"
#include "tests/support/fake_socketcan.h"
#include "tests/support/test_support.h"
#include "util/gui/messages.h"
#include "util/log.h"
#include "tests/support/build_paths.h"

namespace {

namespace fs = std::filesystem;
using kordal::app::SaveDAQHardwareLog;
using kordal::daq::AppendRecord;
using kordal::daq::NewRecord;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a CR LF text with the log's time stamp (up to the first ": ") removed.
std::vector<std::string> ReportLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t end = text.find("\r\n", begin);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF at " << begin;
    if (end == std::string::npos) break;
    std::string line = text.substr(begin, end - begin);
    const size_t stamp = line.find(": ");
    EXPECT_NE(stamp, std::string::npos) << line;
    lines.push_back(stamp == std::string::npos ? line : line.substr(stamp + 2));
    begin = end + 2;
  }
  return lines;
}

std::vector<std::string> ExpectedLines(const char* name) {
  std::ifstream in(std::string(KORDAL_SOURCE_DIR) + "/tests/app/data/" + name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

kordal::nisim::Control* Simulator() {
  static kordal::nisim::Control* control = [] {
    std::string error;
    kordal::nisim::Control* c = kordal::nisim::LoadControl(NISIM_CORE_PATH, &error);
    if (c == nullptr) ADD_FAILURE() << error;
    return c;
  }();
  return control;
}

class HardwareReport : public ::testing::Test {
 protected:
  // First member, so that the binding is forgotten after everything else has ended.
  DriverBindingScope bindings_;

  void SetUp() override {
    kordal::gui::SetHeadless(true);
    kordal::gui::SetHeadlessAnswerDelay(std::chrono::milliseconds(0));
    // The program's entries reach the widget library's log, as start-up arranges.
    kordal::log::SetEntryHook([](int, const std::string& text) { wxLogMessage("%s", wxString::FromUTF8(text)); });
    kordal::daq::SetNIDAQmxLibrary(NISIM_DAQMX_PATH);
    ASSERT_TRUE(initialise_NIDAQmx_DLL());
    sim_ = Simulator();
    ASSERT_NE(sim_, nullptr);
    sim_->Reset();
    daq_.nidaqmx_loaded = 1;
    folder_ = fs::temp_directory_path() / ("kordal_report_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    path_ = folder_ / "KordalRT-DAQ.txt";
  }
  void TearDown() override {
    if (sim_ != nullptr) sim_->Reset();
    kordal::log::SetEntryHook(nullptr);
    FreeDAQConfig(&daq_);
    fs::remove_all(folder_);
  }

  std::vector<std::string> Report() {
    EXPECT_TRUE(SaveDAQHardwareLog(&daq_, path_.string()));
    return ReportLines(ReadAll(path_));
  }

  // The fixture configuration of the expected report.
  void FillConfiguration() {
    sim_->SetDriverVersion(21, 3, 1);
    ASSERT_EQ(sim_->AddDevice(kordal::nisim::PresetUsb6356("Dev1", 0x01000002)), 0);

    DAQDeviceInfo* backup = NewRecord<DAQDeviceInfo>();
    backup->vendor = 7;
    std::strcpy(backup->name, "Dev1");
    std::strcpy(backup->product_type, "NI USB-6356");
    backup->serial_number = 0x01000002;
    backup->product_category = 15858;
    backup->product_number = 30049;
    backup->ai_channel_count = 8;
    backup->pfi_count = 16;
    backup->trigger_source_count = 32;
    backup->timebase_count = 3;
    backup->counter_count = 4;
    backup->ai_range_mask = 0x1F;
    backup->counter_size = 32;
    backup->max_counter_timebase = 100e6;
    backup->max_ai_rate = 1.25e6;
    backup->simultaneous_sampling = 1;
    AppendRecord(&daq_.backup_devices, backup);

    DAQChannel* pressure = NewRecord<DAQChannel>();
    std::strcpy(pressure->name, "CYLPR1");
    std::strcpy(pressure->units, "bar");
    std::strcpy(pressure->physical_channel, "Dev1/ai0");
    pressure->device_serial = 0x01000002;
    pressure->type = 2;
    pressure->tdc_offset = 0.25f;
    pressure->cylinder = 1;
    pressure->channel_number = 0;
    pressure->terminal_config = 4;
    pressure->input_type = 1;
    pressure->slope = 20.0f;
    pressure->offset = -1.5f;
    pressure->charge_amp_gain = 10.0f;
    pressure->transducer_gain = 16.2f;
    pressure->gain_type = 2;
    pressure->range = 1;
    pressure->filter = FilterConfig{9, 100.0f, 3000.0f, 1};
    pressure->offset_config.type = 2;
    pressure->offset_config.start_window = -100.0f;
    pressure->offset_config.finish_window = -65.0f;
    std::strcpy(pressure->offset_config.channel, "MAP");
    pressure->offset_config.polytropic_value = 1.32f;
    pressure->offset_config.fixed_value = 1.0f;
    pressure->offset_config.window_size = 2;
    pressure->soc_config = SOCConfig{-30.0f, 30.0f, -5.0f, 6, "SPARK", 1, 0};
    pressure->digital = DigitalConfig{1, 2.5f, 1.0f, 0, 0.5f};
    pressure->samples_per_cycle = 720;
    Abscissa& blocks = pressure->abscissa;  // the channel list frees these arrays
    blocks.number_of_blocks = 1;
    blocks.start = static_cast<uint32_t*>(malloc(sizeof(uint32_t)));
    blocks.samples = static_cast<uint32_t*>(malloc(sizeof(uint32_t)));
    blocks.resolution = static_cast<uint32_t*>(malloc(sizeof(uint32_t)));
    blocks.start[0] = 0;
    blocks.samples[0] = 720;
    blocks.resolution[0] = 10;
    AppendRecord(&daq_.daq_channels, pressure);

    DAQChannel* speed = NewRecord<DAQChannel>();
    std::strcpy(speed->name, "SPEED");
    std::strcpy(speed->units, "RPM");
    std::strcpy(speed->physical_channel, "Dev1/ai1");
    speed->device_serial = 0x01000002;
    speed->type = 40;
    speed->terminal_config = 3;
    speed->input_type = 7;
    speed->gain_type = 0;
    speed->range = 99;
    speed->filter.type = 10;
    speed->offset_config.type = 8;
    speed->soc_config.type = 9;
    speed->digital.type = 3;
    AppendRecord(&daq_.daq_channels, speed);

    std::strcpy(daq_.trigger_channel, "/Dev1/PFI1");
    daq_.trigger_device_serial = 0x01000002;
    daq_.trigger_type = 0;
    daq_.trigger_edge = 10280;
    daq_.trigger_tdc_offset = 12.5f;
    std::strcpy(daq_.clock_channel, "/Dev1/PFI0");
    daq_.clock_device_serial = 0x01000002;
    daq_.clock_type = 1;
    daq_.clock_interpolate = 1;
    daq_.clock_edge = 10171;
    daq_.clock_filter_enabled = 1;
    std::strcpy(daq_.clock_filter, "Dev1/ctr0");
    daq_.encoder_resolution = 360;
    daq_.minimum_resolution = 3600;

    EngineData& engine = daq_.engine;
    std::strcpy(engine.name, "V20");
    engine.number_of_cylinders = 20;
    engine.number_of_strokes = 4;
    engine.type = 3;
    engine.volume_calculation = 1;
    engine.firing_order = 2;
    engine.bore = 86.0f;
    engine.stroke = 86.0f;
    engine.conrod_length = 143.5f;
    engine.compression_ratio = 10.5f;
    for (uint32_t i = 0; i < kMaxCylinders; ++i) engine.pin_offset[i] = 0.5f * static_cast<float>(i);

    daq_.vendor = 8;
    daq_.segments_per_cycle = 4;
    daq_.timeout = 2.5f;
    daq_.buffer_cycles = 50;
    daq_.reset_devices_before_daq = 1;
    daq_.resync_if_cdm_incorrect = 0;
    daq_.create_daq_log_file = 1;
    daq_.standard_channels = static_cast<uint8_t*>(calloc(kStandardChannelCount, 1));
    daq_.standard_channels[kStandardChannelCount - 1] = 3;
    daq_.daq_monitoring = 1;
    daq_.cold_start_recording = 1;
    daq_.cold_start_cycles = 200;
    daq_.simulate_real_daq = 0;
    daq_.ak_protocol = 2;
    daq_.ak_port = 8000;
    daq_.xcp_transport = 1;
    daq_.xcp_port = 5555;
    daq_.xcp_correction = -120;
    daq_.xcp_correction_angle = 1.5f;
    daq_.xcp_crank_angle_rate = 100;
    daq_.xcp_cycle_offset = -2.0f;
    daq_.xcp_version = 0x0103;
    daq_.tdc_delta_p = 0.5f;
    daq_.tdc_max_symmetry = 2.0f;
    daq_.tdc_max_std_dev = 0.25f;
    daq_.tdc_loss_angle = 0.75f;
    daq_.ai_data_transfer_mechanism = -1;
    daq_.ai_sample_clock_timing = 1;
    daq_.ai_sample_timing = 2;
    daq_.ai_wait_mode = 10144;
    daq_.ai_convert_rate = 500000;
    daq_.ai_sleep_time = 5;
    daq_.interpolation_type = 1;
    daq_.crank_glitch_filter = 20.0f;
    daq_.cam_glitch_filter = 30.0f;
    daq_.sim_use_file_speed = 1;
    daq_.sim_use_speed_channel = 1;
    std::strcpy(daq_.sim_speed_channel, "SPEED");
    daq_.sim_fixed_speed = 1500;

    // The live file at 20 samples per degree: sample 7190 lies at -0.5 degrees.
    live_.reset(Create_FileData());
    Set_Crank_Resolution(live_.get(), 7200);
    source_.file = live_.get();
    daq_.daq_source = &source_;
  }

  DAQStructure daq_;
  kordal::nisim::Control* sim_ = nullptr;
  fs::path folder_, path_;
  FilePtr live_;
  DataSource source_;
};

TEST_F(HardwareReport, FixtureConfigurationLineByLine) {
  FillConfiguration();
  const std::vector<std::string> lines = Report();
  const std::vector<std::string> expected = ExpectedLines("daq_hardware_report.txt");
  for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i) {
    EXPECT_EQ(i < lines.size() ? lines[i] : "<none>", i < expected.size() ? expected[i] : "<none>") << "line " << i + 1;
  }
  EXPECT_STREQ(daq_.can_hardware != nullptr ? daq_.can_hardware->name.c_str() : "", "Simulated CAN");
}

// The CAN section is the log of the rebuild the report runs, between its two lines.
TEST_F(HardwareReport, CANSectionIsTheRebuildsLog) {
  kordal::daq::SetCANLibrary(kordal::daq::CANLibrary::kKvaser, CANSIM_KVASER_PATH);
  kordal::cansim::Control* kvaser = kordal::cansim::LoadControl(CANSIM_KVASER_PATH);
  ASSERT_NE(kvaser, nullptr);
  kvaser->Clear();
  FakeSocketCAN sockets({kvaser});  // CAN sockets, whatever this kernel has
  kvaser->kvaser = {{"Kvaser Leaf Light v2", "", 4, 0, 0}, {"", "", 0, 0, 0}};
  kvaser->failures = {{"canGetChannelData", -3, 1, canCHANNELDATA_CHAN_NO_ON_CARD}};
  daq_.kvaser_loaded = initialise_canlib32_DLL() ? 1 : 0;
  ASSERT_EQ(daq_.kvaser_loaded, 1);
  const std::vector<std::string> lines = Report();
  kvaser->Clear();
  const auto begin = std::find(lines.begin(), lines.end(), "----==== CAN Hardware ====----");
  ASSERT_NE(begin, lines.end());
  EXPECT_EQ(std::vector<std::string>(begin + 1, lines.end()),
            (std::vector<std::string>{"Found 2 Kvaser channels", "Kvaser Leaf Light v2 #4 (Channel 1)",
                                      "Kvaser CAN Error: Could not retrieve CAN channel 1 number on card",
                                      "Kvaser CAN Error: canGetChannelData (Simulated status -3)", "Simulated CAN",
                                      "----==== Done ====----"}));
}

TEST_F(HardwareReport, EmptyListsAndNoLiveFile) {
  daq_.engine.number_of_cylinders = 0;
  DAQChannel* blocks_without_file = NewRecord<DAQChannel>();
  std::strcpy(blocks_without_file->name, "P");
  Abscissa& a = blocks_without_file->abscissa;
  a.number_of_blocks = 1;
  a.start = static_cast<uint32_t*>(malloc(sizeof(uint32_t)));
  a.samples = static_cast<uint32_t*>(malloc(sizeof(uint32_t)));
  a.resolution = static_cast<uint32_t*>(malloc(sizeof(uint32_t)));
  a.start[0] = 7200;
  a.samples[0] = 0;
  a.resolution[0] = 20;

  std::vector<std::string> lines = Report();
  auto at = [&lines](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
  const auto backup = at("----==== Backup ====----");
  ASSERT_LT(backup, static_cast<long>(lines.size()));
  EXPECT_EQ(lines[backup + 1], "There are no DAQ channels configured");
  EXPECT_EQ(lines[backup + 2], "----==== Trigger ====----");
  const auto engine = at("----==== Engine ====----");
  ASSERT_LT(engine + 4, static_cast<long>(lines.size()));
  EXPECT_EQ(lines[engine + 1].rfind("Name: ", 0), 0u);
  EXPECT_EQ(lines[engine + 4], "----==== Advanced Config ====----");  // no cylinder lines
  EXPECT_EQ(lines.back(), "----==== Done ====----");
  EXPECT_EQ(lines[lines.size() - 2], "Simulated CAN");  // no CAN vendor library bound
  EXPECT_EQ(lines[lines.size() - 3], "----==== CAN Hardware ====----");

  // Without the live file the angles are not known; a block without samples has no last one.
  AppendRecord(&daq_.daq_channels, blocks_without_file);
  lines = Report();
  const auto heading = at("#  Start  Samp   Res    Start  Finish Start    Finish   Res");
  ASSERT_LT(heading + 1, static_cast<long>(lines.size()));
  EXPECT_EQ(lines[heading + 1], "0: 7200   0      20     7200   7200   -        -        -       ");
}

TEST_F(HardwareReport, NoDAQStructureWritesNothing) {
  EXPECT_FALSE(SaveDAQHardwareLog(nullptr, path_.string()));
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(HardwareReport, AnExistingFileIsReplaced) {
  std::ofstream(path_) << std::string(200000, 'x') << "\n";
  const std::vector<std::string> lines = Report();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "KordalRT 26.9.0.133");
  EXPECT_EQ(ReadAll(path_).find('x' + std::string(20, 'x')), std::string::npos);
}

TEST_F(HardwareReport, LoggingStateAndTargetComeBack) {
  wxLogBuffer outside;
  wxLog* before = wxLog::SetActiveTarget(&outside);
  for (bool enabled : {false, true}) {
    wxLog::EnableLogging(enabled);
    Report();
    EXPECT_EQ(wxLog::IsEnabled(), enabled);
    EXPECT_EQ(wxLog::GetActiveTarget(), &outside);
  }
  wxLogMessage("after the report");
  EXPECT_NE(outside.GetBuffer().Find("after the report"), wxNOT_FOUND);
  EXPECT_EQ(outside.GetBuffer().Find("Backup"), wxNOT_FOUND);  // the report went to its file only
  wxLog::SetActiveTarget(before);
}

TEST_F(HardwareReport, AFileThatCannotBeOpenedOrWrittenFails) {
  wxLogBuffer outside;
  wxLog* before = wxLog::SetActiveTarget(&outside);
  wxLog::EnableLogging(false);
  EXPECT_FALSE(SaveDAQHardwareLog(&daq_, (folder_ / "missing" / "report.txt").string()));
  EXPECT_FALSE(wxLog::IsEnabled());
  EXPECT_EQ(wxLog::GetActiveTarget(), &outside);
  wxLog::EnableLogging(true);
  wxLog::SetActiveTarget(before);
  // A full device takes the open but refuses the lines: that is no success.
  if (fs::exists("/dev/full")) {
    EXPECT_FALSE(SaveDAQHardwareLog(&daq_, "/dev/full"));
  }
}

}  // namespace
