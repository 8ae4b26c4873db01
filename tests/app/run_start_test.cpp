// Starting a run without a display: the acquisition initialised on the simulated back-end
// with the sixteen-cylinder template, then the start's refusals, progress, analysis
// preparation, thread creation and its failures, and whole runs started and stopped.
#include "app/run/run_start.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "app/run/acquisition_start.h"
#include "app/run/device_notices.h"
#include "app/run/run_control.h"
#include "comms/xcp_a2l.h"
#include "comms/xcp_commands.h"
#include "daq/hardware_templates.h"
#include "daq/live_file.h"
#include "daq/records.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "tests/acquisition/acquisition_fixture.h"
#include "tests/comms/a2l_fixture.h"
#include "tests/comms/xcp_command_bytes.h"
#include "tests/support/acquisition_end.h"
#include "tests/support/alarm_triggers.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_path.h"

namespace {

using namespace kordal::app;
using namespace std::chrono_literals;

constexpr int32_t kSixteenCylinders = 11;
// CPU a run thread may spend in a few hundred ms of waiting: a few wake-ups (a thread that
// polls takes all the time it is given).
constexpr uint64_t kWaitingCpuUs = 3000;

// A thread that only counts what was asked of it, and notes whether the run's wait objects
// were still those it was made with when it was joined.
struct FakeThread : RunThread {
  FakeThread(std::vector<std::string>* log, std::string name, const DAQStructure* daq)
      : log_(log), name_(std::move(name)), daq_(daq), made_with_(daq ? daq->stats_condition : nullptr) {}
  bool Run(uint32_t) override {
    log_->push_back("run " + name_);
    return true;
  }
  void Delete() override { log_->push_back("delete " + name_); }
  void Wait() override {
    log_->push_back("wait " + name_);
    if (daq_ && daq_->stats_condition != made_with_) log_->push_back("joined after its wait objects went " + name_);
  }
  bool IsRunning() const override { return false; }
  std::vector<std::string>* log_;
  std::string name_;
  const DAQStructure* daq_;
  const std::condition_variable* made_with_;
};

const char* KindName(RunThreadKind kind) {
  switch (kind) {
    case RunThreadKind::kCANOutput: return "can";
    case RunThreadKind::kVision: return "vision";
    case RunThreadKind::kLSInput: return "ls";
    case RunThreadKind::kRecording: return "recording";
    case RunThreadKind::kAnalysis: return "analysis";
    case RunThreadKind::kStatistics: return "stats";
    case RunThreadKind::kAcquisition: return "daq";
  }
  return "";
}

// Makes fake threads; refuses the analysis thread of `failing_slot`.
class FakeFactory : public RunThreadFactory {
 public:
  std::unique_ptr<RunThread> Make(RunThreadKind kind, DAQStructure* daq, uint32_t slot) override {
    waits.push_back(daq->wait_timeout.load());
    std::string name = KindName(kind);
    if (kind == RunThreadKind::kAnalysis) name += std::to_string(slot);
    made.push_back(name);
    if (kind == RunThreadKind::kAnalysis && static_cast<int64_t>(slot) == failing_slot) return nullptr;
    return std::make_unique<FakeThread>(&calls, name, daq);
  }
  int64_t failing_slot = -1;
  std::vector<std::string> made;
  std::vector<std::string> calls;
  std::vector<uint32_t> waits;  // the waits' time-out as each thread was made
};

class RunStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Initialise_Analysis_Types();
    AcquisitionStartHooks hooks;
    hooks.createDAQDataSource = [this] { return source_ = NewAcquisitionDataSource(); };
    hooks.newDAQFileDataSource = [] { return NewAcquisitionDataSource(); };
    hooks.resetDialog = [](DAQStructure* d) {
      // The template's segments follow the encoder resolution held before it: the simulator's
      // 1800 pulses give one segment per cylinder, as a rig set up before would have.
      d->encoder_resolution = 1800;
      ResetDAQConfig(d, kSixteenCylinders, "");
      return true;
    };
    AcquisitionStartSettings settings;
    settings.daqConfigPath = "/nonexistent/config.daq";
    ASSERT_TRUE(InitialiseAcquisition(&daq_, &resident_, settings, hooks));
    ASSERT_EQ(daq_.vendor, static_cast<uint32_t>(VENDOR_SIMULATED));
    ASSERT_EQ(daq_.clock_type, static_cast<uint32_t>(CLOCK_CRANK_ANGLE));
    // Short cycles keep a run of the simulated engine quick.
    Rebuild([this] {
      daq_.cycles = 20;
      daq_.buffer_cycles = 5;
      daq_.recording_cycles = 10;
    });
  }
  void TearDown() override { kordal::testing::EndAcquisition(&daq_, &threads_, &resident_, source_); }

  // The live file rebuilt for the set-up after `change`, as a change of it does once the user
  // agreed: with the XCP slave, which reads the set-up, paused until the set-up is whole.
  void Rebuild(const std::function<void()>& change = [] {}) {
    const bool paused = PauseXCP(&daq_, [](std::chrono::milliseconds step) { std::this_thread::sleep_for(step); });
    change();
    const kordal::daq::NewBufferAgreement agreed;
    EXPECT_TRUE(InitialiseDAQStructures(source_->file, source_->analysis, &daq_, daq_.clock_type,
                                        daq_.cycles + daq_.buffer_cycles, daq_.cycles));
    if (paused) daq_.xcp_refresh_request.store(1);
  }

  RunStartHooks Hooks() {
    RunStartHooks hooks;
    hooks.progress = [this](const std::string& text) { progress_.push_back(text); };
    hooks.messageBox = [this](const std::string& text, int style) {
      boxes_.emplace_back(text, style);
      return answer_;
    };
    hooks.clearRunRequested = [this] { run_requested_ = false; };
    hooks.cycleCount = [this] { return cycle_count_; };
    hooks.setCycleCount = [this](uint32_t count) { cycle_count_ = count; };
    hooks.timedRender = [this](bool fast) { fast_render_ = fast; };
    hooks.pauseXCP = [this] {
      xcp_.push_back("pause");
      return true;
    };
    hooks.refreshXCP = [this] { xcp_.push_back("refresh"); };
    return hooks;
  }

  bool Start(RunThreadFactory& factory) {
    run_requested_ = true;
    progress_.clear();
    boxes_.clear();
    return StartRun(&daq_, &threads_, &resident_, factory, Hooks());
  }
  bool StartFake() { return Start(fake_); }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes_) texts.push_back(box.first);
    return texts;
  }
  AnalysisConfig& Config(uint32_t k) { return source_->analysis->configs[k]; }

  LogCapture log_{LOG_SILENT};
  DAQStructure daq_;
  DataSource* source_ = nullptr;
  ResidentThreads resident_;
  RunThreads threads_;
  FakeFactory fake_;
  std::vector<std::string> progress_;
  std::vector<std::pair<std::string, int>> boxes_;
  std::vector<std::string> xcp_;
  int answer_ = 0x8;  // No
  bool run_requested_ = false;
  bool fast_render_ = false;
  uint32_t cycle_count_ = 1;
};

TEST_F(RunStartTest, StartsEveryThreadWithProgressFromZeroToHundredSkipping77) {
  ASSERT_TRUE(StartFake());
  EXPECT_TRUE(run_requested_) << "a successful start leaves the flag to the stop";
  EXPECT_TRUE(boxes_.empty()) << BoxTexts().front();
  ASSERT_GE(progress_.size(), 3u);
  EXPECT_EQ(progress_.front(), "0%");
  EXPECT_EQ(progress_[progress_.size() - 2], "100%");
  EXPECT_EQ(progress_.back(), "");
  EXPECT_EQ(std::count(progress_.begin(), progress_.end(), "77%"), 0);
  EXPECT_EQ(std::count(progress_.begin(), progress_.end(), "76%"), 1);
  EXPECT_EQ(daq_.daq_status.load(), static_cast<uint32_t>(DAQ_STARTING)) << "the acquisition thread sets running";
  EXPECT_EQ(daq_.config_busy.load(), 0);
  EXPECT_EQ(daq_.slot_count, daq_.file_channel_count);
  EXPECT_EQ(cycle_count_, 20u) << "the slider grows to the cycle buffer";
  EXPECT_TRUE(fast_render_);
  EXPECT_EQ(daq_.ls_tasks_configured.load(), 1) << "no low-speed input thread: the acquisition must not wait";
  EXPECT_TRUE(log_.Contains("MainFrame::StartDAQ: All threads started"));
  EXPECT_TRUE(log_.Contains("Unable to configure KordalRT for high priority operation") ||
              !log_.Contains("high priority"));
  // The slot arrays were replaced with the XCP slave held away from them, and the refresh
  // that sends it on came after: one raised before would have ended the pause at once.
  EXPECT_EQ(xcp_, (std::vector<std::string>{"pause", "refresh"}));

  // VISION (the template has a VISION scalar), recording, analysis per slot, statistics,
  // then the acquisition thread last; no CAN or low-speed input thread without their lists.
  ASSERT_NE(daq_.vision_channels, nullptr);
  std::vector<std::string> expected = {"vision", "recording"};
  for (uint32_t s = 0; s < daq_.slot_count; ++s) expected.push_back("analysis" + std::to_string(s));
  expected.push_back("stats");
  expected.push_back("daq");
  EXPECT_EQ(fake_.made, expected);
  EXPECT_TRUE(log_.Contains("Not starting CAN thread as can_channel_data_start is null"));
  EXPECT_TRUE(log_.Contains("Not starting LS DAQ thread as ls_input_channel_start is null"));
}

// The consumers start before the acquisition thread's set-up: their waits have the run's
// time-out from the first, whatever the record held before.
TEST_F(RunStartTest, EveryThreadStartsWithTheRunsWaitTimeOut) {
  daq_.timeout = 0.25f;
  daq_.wait_timeout = 0;
  ASSERT_TRUE(StartFake());
  ASSERT_EQ(fake_.waits.size(), fake_.made.size());
  for (std::size_t k = 0; k < fake_.made.size(); ++k) EXPECT_EQ(fake_.waits[k], 1250u) << fake_.made[k];
}

struct Refusal {
  const char* name;
  void (*set)(DAQStructure&);
  const char* text;
  bool status_changes;
};

TEST_F(RunStartTest, RefusalsNameTheirReasonAndUndoWhatTheyDid) {
  const Refusal cases[] = {
      {"not offline", [](DAQStructure& d) { d.daq_status = DAQ_FINISHING; },
       "Cannot start DAQ because the previous acquisition has not finished correctly", false},
      {"no channels", [](DAQStructure& d) { d.daq_channels = nullptr; },
       "No channels configured to perform data acquisition", false},
      {"busy", [](DAQStructure& d) { d.config_busy = 1; }, "Cannot start DAQ because it is blocked by the GUI", false},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    DAQChannel* kept = daq_.daq_channels;
    const uint32_t status = daq_.daq_status.load();
    c.set(daq_);
    const int32_t busy = daq_.config_busy.load();
    EXPECT_FALSE(StartFake());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.text});
    EXPECT_EQ(boxes_.front().second, kBoxWarning);
    EXPECT_FALSE(run_requested_);
    EXPECT_EQ(progress_.back(), "");
    EXPECT_EQ(daq_.config_busy.load(), busy);
    EXPECT_TRUE(fake_.made.empty());
    // Put back what the case changed.
    daq_.daq_status = status;
    daq_.config_busy = 0;
    if (!daq_.daq_channels) daq_.daq_channels = kept;
  }
}

TEST_F(RunStartTest, WithoutChannelsTheEncoderPeriodRequestStartsTheRun) {
  DAQChannel* kept = daq_.daq_channels;
  daq_.daq_channels = nullptr;
  daq_.standard_channels[kStandardChannelCount - 1] = 2;
  EXPECT_TRUE(StartFake());
  daq_.daq_channels = kept;
}

TEST_F(RunStartTest, ClosingOrNoSourceRefusesSilently) {
  daq_.close_pending = 1;
  EXPECT_FALSE(StartFake());
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(progress_.empty());
  EXPECT_FALSE(run_requested_);
}

TEST_F(RunStartTest, ClockInterpolationWithoutHardwareRefusesAndAsksForARescan) {
  daq_.clock_interpolate = 1;
  daq_.max_sample_rate = 0;  // what the binding answers when no rate can be determined
  daq_rebuild_needed = 0;
  EXPECT_FALSE(StartFake());
  EXPECT_EQ(daq_.time_sample_rate, 0u);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"It was not possible to go online as the acquisition rate could not "
                                                 "be determined.  Is the hardware connected?"});
  EXPECT_EQ(daq_rebuild_needed.load(), 1);
  EXPECT_EQ(daq_.config_busy.load(), 0);
  EXPECT_EQ(daq_.daq_status.load(), static_cast<uint32_t>(DAQ_OFFLINE));
  EXPECT_TRUE(log_.Contains("Rebuilding DAQ structures due to zero acquisition rate"));
  daq_rebuild_needed = 0;
}

TEST_F(RunStartTest, AnNIPlugNoticeMakesTheNextStartDiscoverAgain) {
  for (const bool plugged : {false, true}) {
    SCOPED_TRACE(plugged);
    daq_rebuild_needed = 0;
    if (plugged) {
      kordal::device::DeviceEvent arrival;
      arrival.change = kordal::device::DeviceChange::kArrival;
      arrival.product = kordal::device::UsbProduct{0x3923, 0x7272, 0x100};
      kordal::app::NoteDeviceNotice(arrival, &daq_);
    }
    ASSERT_TRUE(StartFake());
    EXPECT_EQ(std::count(progress_.begin(), progress_.end(), "8%"), plugged ? 1 : 0) << "the discovery step";
    StopRunThreads(&daq_, &threads_);
  }
  daq_rebuild_needed = 0;
}

TEST_F(RunStartTest, OutsideInterpolationAChangedMaximumOnlyAsksForTheRateAgain) {
  daq_.time_sample_rate = 50000;
  ASSERT_TRUE(StartFake());
  EXPECT_EQ(daq_.time_sample_rate, 1u);
  EXPECT_FALSE(log_.Contains("Rebuilding DAQ structures"));
  EXPECT_EQ(std::count(progress_.begin(), progress_.end(), "22%"), 0) << "nothing rebuilt";
}

TEST_F(RunStartTest, InterpolationRebuildsAtTheHardwareRateAndChecksTheEncoder) {
  daq_.clock_interpolate = 1;
  daq_.encoder_resolution = 360;
  for (const auto& [rate, starts] : {std::pair{200000u, false}, std::pair{360000u, true}}) {
    SCOPED_TRACE(rate);
    daq_.max_sample_rate = rate;
    daq_.time_sample_rate = 0;
    daq_rebuild_needed = 0;
    EXPECT_EQ(StartFake(), starts);
    EXPECT_EQ(daq_.time_sample_rate, rate);
    EXPECT_TRUE(log_.Contains("Acquisition rate is now " + std::to_string(rate) + " Hz"));
    EXPECT_EQ(std::count(progress_.begin(), progress_.end(), "22%"), 1) << "rebuilt";
    // The rebuild's pause and refresh, then the slot arrays'.
    EXPECT_EQ(xcp_, starts ? (std::vector<std::string>{"pause", "refresh", "pause", "refresh"})
                           : (std::vector<std::string>{"pause", "refresh"}));
    xcp_.clear();
    EXPECT_EQ(daq_rebuild_needed.load(), starts ? 0 : 1);
    if (!starts) {
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                                "The acquisition rate of the hardware is too low to suit the encoder resolution"});
    }
    StopRunThreads(&daq_, &threads_);
  }
  daq_rebuild_needed = 0;
}

TEST(EncoderRate, InterpolationNeedsAThousandSamplesPerPulse) {
  EXPECT_TRUE(EncoderRateTooLow(200000, 360));   // 555.6
  EXPECT_FALSE(EncoderRateTooLow(360000, 360));  // exactly 1000
  EXPECT_TRUE(EncoderRateTooLow(360000, 0)) << "no pulses: refused, never infinite";
}

TEST(FilterRatio, UsesTheFrequencyTheFilterTypeSelects) {
  struct Case {
    uint32_t rate;
    int32_t type;
    float lower, upper;
    double ratio;
  } cases[] = {
      {10001, FILTER_FIR_LOW_PASS, 10.0f, 500.0f, 1000.1},
      {10000, FILTER_FIR_LOW_PASS, 10.0f, 500.0f, 1000.0},
      {10000, FILTER_FIR_HIGH_PASS, 10.0f, 500.0f, 20.0},
      {10000, FILTER_FIR_BAND_PASS, 50.0f, 20.0f, 500.0},
      {10000, FILTER_FIR_BAND_BARRIER, 20.0f, 50.0f, 500.0},
      {10000, FILTER_MEDIAN, 1.0f, 1.0f, 0.0},
      {10000, FILTER_NONE, 1.0f, 1.0f, 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(FilterRatio(c.rate, c.type, c.lower, c.upper), c.ratio) << c.type;
}

TEST_F(RunStartTest, AFilterTooFarFromTheRateAsksAndNoRefuses) {
  daq_.daq_channels->filter.type = FILTER_FIR_LOW_PASS;
  // Outside interpolation the rate ends at 1 (no hardware): the ratio is that of the rate
  // the check sees, so the question is tested through the ratio above and here only that a
  // No undoes the start.
  daq_.clock_interpolate = 0;
  daq_.daq_channels->filter.lower_frequency = 0.0001f;
  EXPECT_FALSE(StartFake());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].second, kBoxQuestion);
  EXPECT_FALSE(run_requested_);
  EXPECT_EQ(daq_.config_busy.load(), 0);
  EXPECT_EQ(progress_.back(), "");
  answer_ = kAnswerYes;
  EXPECT_TRUE(StartFake());
}

TEST_F(RunStartTest, KeptResultsWithoutStorageAreCountedAndRefused) {
  // Two requests kept per cycle whose result records have no buffer.
  uint32_t set = 0;
  for (uint32_t c = 0; c < source_->analysis->number_of_configs && set < 2; ++c) {
    AnalysisConfig& config = Config(c);
    for (uint32_t t = 0; t < config.number_of_types && set < 2; ++t)
      if (config.requested[t] == 0 && config.results && !config.results[t].data) {
        config.requested[t] = 4;
        ++set;
      }
  }
  ASSERT_EQ(set, 2u);
  EXPECT_FALSE(StartFake());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Analysis requests are mismatched to memory allocation 2 times"});
  EXPECT_EQ(daq_.daq_status.load(), static_cast<uint32_t>(DAQ_OFFLINE));
  EXPECT_FALSE(run_requested_);
  EXPECT_EQ(daq_.config_busy.load(), 0);
}

// The torque sums add every cylinder's torque: one channel computes them for the engine, the one
// the live file's build left them on (the reference cylinder's, here not the first channel);
// it keeps them at the start, and every other channel is told not to calculate them.
TEST_F(RunStartTest, OneChannelKeepsTheTorqueSums) {
  const uint32_t n = source_->analysis->number_of_configs;
  ASSERT_GE(n, 2u);
  const uint32_t types[] = {AnalysisType::ANGULAR_TORQUE_SUM, AnalysisType::FFT_TORQUE_SUM,
                            AnalysisType::FFT_TORQUE_SUM_FREQUENCY};
  auto requests = [&](uint32_t c) {
    std::vector<int> states;
    for (uint32_t t : types) states.push_back(t < Config(c).number_of_types ? Config(c).requested[t] : -1);
    return states;
  };
  std::vector<uint32_t> computing;
  for (uint32_t c = 0; c < n; ++c)
    if (requests(c) != std::vector<int>(3, 0)) computing.push_back(c);
  ASSERT_EQ(computing.size(), 1u) << "one channel computes them in the live file as it is built";
  const uint32_t keeper = computing.front();
  EXPECT_NE(keeper, 0u) << "the reference cylinder's channel is not the first";
  const std::vector<int> kept = requests(keeper);
  ASSERT_TRUE(StartFake());
  EXPECT_EQ(requests(keeper), kept);
  EXPECT_EQ(requests(keeper)[0], 3);
  for (uint32_t c = 0; c < n; ++c) {
    const std::string line = std::string("Not calculating ANGULAR_TORQUE_SUM for channel ") +
                             source_->file->channels[Config(c).channel].name;
    EXPECT_EQ(log_.Contains(line), c != keeper) << line;
    if (c != keeper) {
      EXPECT_EQ(requests(c), std::vector<int>(3, 0)) << c;
    }
  }
}

// The MEASUREMENTs of the A2L as Export Database writes it (ASAP2) now: their addresses.
std::set<uint32_t> ExportedMeasurements(DAQStructure& daq, const std::filesystem::path& path) {
  EXPECT_TRUE(kordal::comms::WriteA2LFile(&daq, &daq.xcp, path.string()));
  const kordal::test::A2LCheck check = kordal::test::CheckA2LFile(path.string());
  EXPECT_EQ(check.status, 0) << (check.errors.empty() ? "" : check.errors.front());
  std::set<uint32_t> addresses;
  for (const kordal::test::A2LCheck::Measurement& m : check.measurements) addresses.insert(m.address);
  return addresses;
}

// The addresses of `addresses` that a master's WRITE_DAQ is refused for.
std::vector<uint32_t> RefusedByTheSlave(DAQStructure& daq, const std::set<uint32_t>& addresses) {
  using namespace xcp_bytes;
  const auto send = [&](const Bytes& command) { return xcp_process(&daq, uint16_t(command.size()), command.data()); };
  EXPECT_EQ(send(Connect()).size(), 8u);
  for (const Bytes& command : {FreeDaq(), AllocDaq(1), AllocOdt(0, 1), AllocEntries(0, 0, 1)})
    EXPECT_EQ(send(command), kOk);
  std::vector<uint32_t> refused;
  for (const uint32_t address : addresses) {
    EXPECT_EQ(send(SetPtr(0, 0, 0)), kOk);
    if (send(Write(4, address)) != kOk) refused.push_back(address);
  }
  EXPECT_EQ(send({XCP_DISCONNECT}), kOk);
  return refused;
}

// A master built from the A2L is served every MEASUREMENT it lists in every state: exported
// offline before the first run, online, and offline again after a change of template before the
// next run, the A2L lists the same MEASUREMENTs, and the slave takes each of them offline and
// online. The torque sums, which one channel computes for the engine, are published by the one
// channel that computes them in both states (the reference cylinder's, which on template 5 is
// not the first channel: TQANGSUM 0x400ABFFC).
TEST_F(RunStartTest, EveryMeasurementOfTheA2LExportedOfflineIsTakenOnline) {
  const std::filesystem::path folder = kordal::test::UniqueTempPath("run_a2l");
  std::filesystem::create_directories(folder);
  PauseXCP(&daq_, [](std::chrono::milliseconds step) { std::this_thread::sleep_for(step); });
  for (const int32_t number : {kSixteenCylinders, 5}) {
    SCOPED_TRACE("template " + std::to_string(number));
    if (number != kSixteenCylinders) {
      daq_.daq_status = DAQ_OFFLINE;  // as the window's stop leaves it
      StopRunThreads(&daq_, &threads_);
      Rebuild([&] {
        daq_.encoder_resolution = 1800;
        ResetDAQConfig(&daq_, number, "");
        daq_.cycles = 20;
        daq_.buffer_cycles = 5;
      });
    }
    const std::set<uint32_t> offline = ExportedMeasurements(daq_, folder / "offline.a2l");
    ASSERT_GT(offline.size(), 32u);
    EXPECT_EQ(RefusedByTheSlave(daq_, offline), std::vector<uint32_t>{}) << "listed offline, refused offline";
    ASSERT_TRUE(StartFake());
    EXPECT_EQ(RefusedByTheSlave(daq_, offline), std::vector<uint32_t>{}) << "listed offline, refused online";
    const std::set<uint32_t> online = ExportedMeasurements(daq_, folder / "online.a2l");
    std::vector<uint32_t> only_offline, only_online;
    std::set_difference(offline.begin(), offline.end(), online.begin(), online.end(), std::back_inserter(only_offline));
    std::set_difference(online.begin(), online.end(), offline.begin(), offline.end(), std::back_inserter(only_online));
    EXPECT_EQ(only_offline, std::vector<uint32_t>{}) << "listed offline alone";
    EXPECT_EQ(only_online, std::vector<uint32_t>{}) << "listed online alone";
    log_.Clear();
  }
  std::filesystem::remove_all(folder);
}

TEST_F(RunStartTest, TheFirstOfEqualSmallestTDCOffsetsIsTheReference) {
  uint32_t index = 0;
  for (DAQChannel* c = daq_.daq_channels; c; c = c->next, ++index) c->tdc_offset = 100.0f + static_cast<float>(index);
  DAQChannel* third = daq_.daq_channels->next->next;
  third->tdc_offset = -5.0f;
  third->next->next->tdc_offset = -5.0f;
  ASSERT_TRUE(StartFake());
  EXPECT_EQ(daq_.reference_slot.load(), 2u);
  EXPECT_TRUE(log_.Contains("Reference channel: " + std::string(source_->file->channels[2].name) + " (-5 deg)"));
}

TEST_F(RunStartTest, TimeAcquisitionCreatesOnlyTheAcquisitionThread) {
  daq_.clock_type = CLOCK_TIME;
  Rebuild();
  ASSERT_TRUE(StartFake());
  EXPECT_EQ(fake_.made, std::vector<std::string>{"daq"});
  const auto at91 = std::find(progress_.begin(), progress_.end(), "91%");
  ASSERT_NE(at91, progress_.end());
  ASSERT_NE(at91 + 1, progress_.end());
  EXPECT_EQ(*(at91 + 1), "98%");
}

// The window's stop ends the threads without keeping them (an error may also have left one
// unjoined): the next start joins every thread of the previous run while that run's wait
// objects still exist, and only then replaces them.
TEST_F(RunStartTest, ASecondStartJoinsThePreviousRunsThreadsBeforeReplacingTheirWaitObjects) {
  ASSERT_TRUE(StartFake());
  const std::vector<std::string> first_run = fake_.made;
  daq_.daq_status = DAQ_OFFLINE;  // as the window's stop leaves it
  fake_.calls.clear();
  ASSERT_TRUE(StartFake());
  for (const std::string& name : first_run) {
    EXPECT_EQ(std::count(fake_.calls.begin(), fake_.calls.end(), "wait " + name), 1) << name;
    EXPECT_EQ(std::count(fake_.calls.begin(), fake_.calls.end(), "joined after its wait objects went " + name), 0)
        << name;
  }
  const auto first_new_run = std::find_if(fake_.calls.begin(), fake_.calls.end(),
                                          [](const std::string& call) { return call.rfind("run ", 0) == 0; });
  const auto last_wait = std::find_if(fake_.calls.rbegin(), fake_.calls.rend(),
                                      [](const std::string& call) { return call.rfind("wait ", 0) == 0; });
  EXPECT_LE(std::distance(fake_.calls.begin(), last_wait.base()), std::distance(fake_.calls.begin(), first_new_run))
      << "every join comes before the first new thread runs";
}

TEST_F(RunStartTest, AFailedAnalysisThreadStillStartsTheOthersThenWindsDown) {
  fake_.failing_slot = 1;
  EXPECT_FALSE(StartFake());
  EXPECT_TRUE(log_.Contains("Could not create Analysis Thread!"));
  // Every other thread ran, the acquisition thread included, and was then stopped and joined.
  for (const std::string& name : fake_.made) {
    if (name == "analysis1") continue;
    EXPECT_EQ(std::count(fake_.calls.begin(), fake_.calls.end(), "run " + name), 1) << name;
    const auto run = std::find(fake_.calls.begin(), fake_.calls.end(), "run " + name);
    const auto wait = std::find(fake_.calls.begin(), fake_.calls.end(), "wait " + name);
    EXPECT_TRUE(wait != fake_.calls.end() && wait > run) << name;
  }
  EXPECT_EQ(fake_.made.back(), "daq");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The acquisition failed to start correctly"});
  EXPECT_EQ(boxes_.front().second, kBoxError);
  EXPECT_EQ(daq_.daq_status.load(), static_cast<uint32_t>(DAQ_OFFLINE));
  EXPECT_FALSE(run_requested_);
  EXPECT_EQ(daq_.config_busy.load(), 0);
  EXPECT_EQ(progress_.back(), "");
}

// Whole runs of the simulated engine: the program's threads, paced by a virtual clock.
class SimulatedRunTest : public RunStartTest {
 protected:
  bool WaitForCycles(uint32_t cycles) {
    for (int i = 0; i < 60000; ++i) {
      if (daq_.run_cycle_count.load() >= cycles) return true;
      if (daq_.daq_status.load() == DAQ_ENDED) return false;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  acquisition_test::VirtualClock clock_;
  acquisition_test::RecordingSink sink_;
};

// The program's threads, the acquisition thread held back until the test lets it run, as a
// slow set-up would hold it.
class HeldAcquisitionFactory : public RunThreadFactory {
 public:
  explicit HeldAcquisitionFactory(RunThreadFactory& threads) : threads_(threads) {}
  std::unique_ptr<RunThread> Make(RunThreadKind kind, DAQStructure* daq, uint32_t slot) override {
    std::unique_ptr<RunThread> thread = threads_.Make(kind, daq, slot);
    if (kind != RunThreadKind::kAcquisition || !thread) return thread;
    auto held = std::make_unique<Held>(std::move(thread));
    acquisition_ = held.get();
    return held;
  }
  bool Release() { return acquisition_ && acquisition_->thread->Run(acquisition_->priority); }

 private:
  struct Held : RunThread {
    explicit Held(std::unique_ptr<RunThread> t) : thread(std::move(t)) {}
    bool Run(uint32_t p) override {
      priority = p;
      return true;
    }
    void Delete() override { thread->Delete(); }
    void Wait() override { thread->Wait(); }
    bool IsRunning() const override { return thread->IsRunning(); }
    std::unique_ptr<RunThread> thread;
    uint32_t priority = 0;
  };
  RunThreadFactory& threads_;
  Held* acquisition_ = nullptr;
};

// CPU time of every thread of the process but the test's own, in microseconds, by the
// kernel's accounting (/proc/self/task/<id>/schedstat), and the threads' names.
struct ThreadTimes {
  std::map<int, uint64_t> us;
  std::map<int, std::string> names;
};
ThreadTimes ReadThreadTimes() {
  ThreadTimes times;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    const int id = std::stoi(entry.path().filename().string());
    if (id == ::getpid()) continue;
    uint64_t ns = 0;
    std::ifstream(entry.path() / "schedstat") >> ns;
    std::string name;
    std::getline(std::ifstream(entry.path() / "comm"), name);
    times.us[id] = ns / 1000;
    times.names[id] = name;
  }
  return times;
}

// A start whose acquisition thread is slow to set up: the consumers, started first, wait with
// the run's time-out from the start, even on a record whose waits never had one: while they
// wait for the set-up none costs CPU (by the kernel's count of each thread's time on a
// processor), and none logs a time-out up to the first cycle.
TEST_F(SimulatedRunTest, ConsumersWaitQuietlyForTheFirstCycle) {
  ASSERT_NE(daq_.vision_channels, nullptr) << "the template's VISION channel";
  daq_.wait_timeout = 0;
  const ThreadTimes resident = ReadThreadTimes();
  auto program = NewRunThreadFactory(&sink_);
  HeldAcquisitionFactory held(*program);
  ASSERT_TRUE(Start(held));
  ASSERT_EQ(daq_.daq_status.load(), static_cast<uint32_t>(DAQ_STARTING));
  const auto set_up = [&] {
    for (uint32_t s = 0; s < daq_.slot_count; ++s)
      if (daq_.slot_states[s].load() != THREAD_RUNNING) return false;
    return daq_.state_stats.load() == THREAD_RUNNING && daq_.state_recording.load() == THREAD_RUNNING &&
           daq_.state_vision.load() == THREAD_RUNNING;
  };
  for (int i = 0; i < 60000 && !set_up(); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(set_up());
  const ThreadTimes waiting = ReadThreadTimes();
  std::this_thread::sleep_for(300ms);  // the acquisition's set-up, which they wait for
  const ThreadTimes waited = ReadThreadTimes();
  ASSERT_TRUE(held.Release());
  EXPECT_TRUE(WaitForCycles(1));
  StopRunThreads(&daq_, &threads_);

  EXPECT_FALSE(log_.Contains("timed out waiting")) << "a wait timed out before the first cycle";
  for (const auto& [id, us] : waited.us) {
    if (resident.us.count(id) != 0) continue;  // the run's threads only
    const auto earlier = waiting.us.find(id);
    const uint64_t spent = us - (earlier != waiting.us.end() ? earlier->second : 0);
    EXPECT_LT(spent, kWaitingCpuUs) << waited.names.at(id) << " (" << id << ")";
  }
}

// No ATI VISION on this host: the VISION thread finds no VISION interface, and the template's
// VISION channel stores 0 once per cycle, keeping pace with the acquired channels, until the
// run ends normally.
TEST_F(SimulatedRunTest, WithoutVisionTheTemplatesVisionChannelStoresZeroEveryCycle) {
  ASSERT_NE(daq_.vision_channels, nullptr);
  uint32_t vision_slot = 0;
  for (const DAQChannel* channel = daq_.daq_channels; channel; channel = channel->next) ++vision_slot;
  auto program = NewRunThreadFactory(&sink_);
  ASSERT_TRUE(Start(*program));
  EXPECT_TRUE(WaitForCycles(20));
  const uint32_t reference = daq_.reference_slot.load();
  const auto published = [&](uint32_t slot) { return daq_.published_cycles[slot].load(); };
  for (int i = 0; i < 60000 && published(vision_slot) < 20; ++i) std::this_thread::sleep_for(1ms);
  const uint64_t vision = published(vision_slot), acquired = published(reference);
  EXPECT_GE(vision, 20u);
  EXPECT_LE(acquired - std::min(acquired, vision), 2u) << "it keeps pace with the reference channel";
  const ChannelData& channel = source_->file->channels[vision_slot];
  for (uint32_t k = 0; k < daq_.cycles + daq_.buffer_cycles && k < vision; ++k) EXPECT_EQ(channel.data[k], 0.0f) << k;
  StopRunThreads(&daq_, &threads_);
  EXPECT_EQ(daq_.daq_status.load(), static_cast<uint32_t>(DAQ_OFFLINE));
  EXPECT_TRUE(log_.Contains("wxVisionThread: Could not find ATI VISION interface"));
  EXPECT_TRUE(log_.Contains("wxVisionThread: Running without attempting to acquire data via VISION interface"));
  EXPECT_TRUE(sink_.boxes().empty());
}

TEST_F(SimulatedRunTest, StartsRunsAHundredCyclesStopsAndStartsAgain) {
  auto factory = NewRunThreadFactory(&sink_);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(Start(*factory)) << (boxes_.empty() ? "" : boxes_.front().first);
    EXPECT_TRUE(WaitForCycles(100)) << "cycles " << daq_.run_cycle_count.load();
    StopRunThreads(&daq_, &threads_);
    EXPECT_EQ(daq_.daq_status.load(), static_cast<uint32_t>(DAQ_OFFLINE));
    for (uint32_t s = 0; s < daq_.slot_count; ++s) EXPECT_EQ(daq_.slot_states[s].load(), uint32_t{THREAD_IDLE});
    EXPECT_EQ(daq_.state_recording.load(), uint32_t{THREAD_IDLE});
  }
  EXPECT_TRUE(sink_.boxes().empty()) << sink_.BoxTexts().front();
}

// The resident alarm thread during a run of the simulated engine: a trigger on the gross IMEP
// of the first cylinder-pressure channel (any IMEP is above -1000 bar) fails its alarm, whose
// message goes out and whose CAN signal takes the alarm value.
TEST_F(SimulatedRunTest, ATriggerOnACylindersImepFailsItsAlarmDuringTheRun) {
  FreeVisionChannels(&daq_);
  Rebuild();
  const FileData* file = source_->file;
  std::string cylinder;
  for (uint32_t c = 0; c < file->number_of_channels && cylinder.empty(); ++c)
    if (file->channels[c].type == CHANNEL_CYLPR) cylinder = file->channels[c].name;
  ASSERT_FALSE(cylinder.empty());
  AlarmDefinition* alarm = AddAlarm(&daq_, 1, ALARM_SHOW_MESSAGE | ALARM_CAN_SIGNAL);
  AlarmTrigger* trigger = AppendTrigger(daq_, 1, 2, cylinder.c_str(), "GROSS_IMEP", ALARM_TEST_GREATER, -1000.0f);
  {
    std::lock_guard<std::recursive_mutex> lock(daq_.config_mutex);
    alarm->message = "IMEP of " + cylinder + " out of range";
  }
  const auto state = [&] {
    std::lock_guard<std::recursive_mutex> lock(daq_.config_mutex);
    return alarm->state;
  };
  auto factory = NewRunThreadFactory(&sink_);
  ASSERT_TRUE(Start(*factory));
  for (int i = 0; i < 60000 && state() != ALARM_FAILED; ++i) std::this_thread::sleep_for(1ms);
  // Two laps of the ring more, its buffered cycles included: every cycle keeps it failed.
  EXPECT_TRUE(WaitForCycles(daq_.run_cycle_count.load() + 2 * (daq_.cycles + daq_.buffer_cycles)));
  StopRunThreads(&daq_, &threads_);
  EXPECT_EQ(state(), uint32_t{ALARM_FAILED});
  EXPECT_EQ(trigger->enabled, 1);
  EXPECT_EQ(alarm->can_message.signals->last_value, 1.0);
  EXPECT_TRUE(log_.Contains("Alarm 1 set to failed state"));
  EXPECT_TRUE(log_.Contains("Alarm send wxUserMessageBox"));
  EXPECT_FALSE(log_.Contains("Alarm 1 cleared"));
}

// Runs python3's csv reader on `path`; its rows, fields joined by "|".
std::vector<std::string> ReadCsvWithPython(const std::string& path) {
  const std::string command =
      "/usr/bin/python3 -c 'import csv,sys\n"
      "for row in csv.reader(open(sys.argv[1], newline=\"\")): print(\"|\".join(row))' '" +
      path + "'";
  std::vector<std::string> rows;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return rows;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) rows.emplace_back(line, std::strcspn(line, "\n"));
  ::pclose(pipe);
  return rows;
}

// The low-speed log during a run of the simulated engine: Auto Start opens it at the first
// running pass, a record a second of the run's clock follows with a channel, a result and an
// engine parameter, and the run's end closes it and numbers the name on.
TEST_F(SimulatedRunTest, AutoStartLogsThreeItemsEverySecondOfTheRun) {
  FreeVisionChannels(&daq_);
  Rebuild();
  const FileData* file = source_->file;
  std::string per_cycle, cylinder;
  for (uint32_t c = 0; c < file->number_of_channels; ++c) {
    const ChannelData& channel = file->channels[c];
    if (cylinder.empty() && channel.type == CHANNEL_CYLPR) cylinder = channel.name;
    if (per_cycle.empty() && channel.abscissa.type == ABSCISSA_CYCLE) per_cycle = channel.name;
  }
  ASSERT_FALSE(cylinder.empty());
  ASSERT_FALSE(per_cycle.empty());
  ASSERT_TRUE(AddLSLogChannel(&daq_, per_cycle.c_str(), 3));
  ASSERT_TRUE(AddLSLogResult(&daq_, cylinder.c_str(), AnalysisType::GROSS_IMEP, 1, 3));
  auto* cylinders = kordal::daq::NewRecord<LSLogChannel>();
  cylinders->name = "CYLINDERS";
  cylinders->source_kind = PLOT_PARAMETER;
  cylinders->type_index = 5;  // the engine's number of cylinders
  kordal::daq::AppendRecord(&daq_.ls_log_channels, cylinders);

  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / ("lslog_run_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string first = (folder / "log_001.csv").string();
  daq_.ls_log_file = first;
  daq_.ls_log_overwrite = 0;
  daq_.ls_log_auto_increment = 1;
  daq_.ls_log_auto_start = 1;
  daq_.ls_log_rate = 1;
  daq_.ls_log_rate_type = 2;  // seconds
  ASSERT_EQ(daq_.ls_log_state.load(), uint32_t{LS_LOG_STOPPED});

  auto factory = NewRunThreadFactory(&sink_);
  ASSERT_TRUE(Start(*factory));
  ASSERT_TRUE(WaitForCycles(1));
  const uint64_t began = acquisition_test::VirtualClock::Now();
  // Three and a half seconds of the run's clock: three whole seconds pass.
  for (int i = 0; i < 60000 && acquisition_test::VirtualClock::Now() - began < 3'500'000; ++i)
    std::this_thread::sleep_for(1ms);
  ASSERT_GE(acquisition_test::VirtualClock::Now() - began, 3'500'000u);
  EXPECT_EQ(daq_.ls_log_state.load(), uint32_t{LS_LOG_LOGGING});
  StopRunThreads(&daq_, &threads_);
  EXPECT_EQ(daq_.ls_log_file, (folder / "log_002.csv").string()) << "numbered on as the run ended";

  const std::vector<std::string> rows = ReadCsvWithPython(first);
  ASSERT_GE(rows.size(), 2u + 3u);
  EXPECT_LE(rows.size(), 2u + 5u);
  EXPECT_EQ(rows[0], "Time|" + per_cycle + "|GMEP1|CYLINDERS");
  EXPECT_EQ(std::count(rows[1].begin(), rows[1].end(), '|'), 3) << rows[1];
  EXPECT_EQ(rows[1].substr(0, 2), "-|");
  // A cycle that the acquisition is already replacing a lap on (the virtual clock lets it run
  // ahead) has no value: its fields read "-". At least one record holds the cycle's values.
  const std::regex record(R"(\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d\|(-?\d+\.\d{6}|-)\|(-?\d+\.\d{6}|-)\|16)");
  const std::regex values(R"(.*\|-?\d+\.\d{6}\|-?\d+\.\d{6}\|16)");
  size_t with_values = 0;
  for (size_t r = 2; r < rows.size(); ++r) {
    EXPECT_TRUE(std::regex_match(rows[r], record)) << rows[r];
    with_values += std::regex_match(rows[r], values) ? 1 : 0;
  }
  EXPECT_GE(with_values, 1u);
  std::filesystem::remove_all(folder);
}

TEST_F(SimulatedRunTest, ASecondStartAfterTheChannelCountChangedReplacesTheSlotArrays) {
  auto factory = NewRunThreadFactory(&sink_);
  ASSERT_TRUE(Start(*factory));
  EXPECT_TRUE(WaitForCycles(5));
  StopRunThreads(&daq_, &threads_);
  const uint32_t before = daq_.slot_count;
  // Drop the last DAQ channel and rebuild: the next start frees the old arrays with the old
  // count (AddressSanitizer watches this) and makes them for the new one.
  DAQChannel** last = &daq_.daq_channels;
  while ((*last)->next) last = &(*last)->next;
  kordal::daq::FreeDAQChannelList(last);
  Rebuild();
  ASSERT_TRUE(Start(*factory));
  EXPECT_LT(daq_.slot_count, before);
  EXPECT_EQ(threads_.analysis.size(), daq_.slot_count);
  EXPECT_TRUE(WaitForCycles(5));
  StopRunThreads(&daq_, &threads_);
}

}  // namespace
