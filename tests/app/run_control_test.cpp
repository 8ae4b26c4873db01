// The run controls without a window: the run buttons' table, recording on and off with its
// save (counters, file names, cold-start time data, the hand-back by the analysis threads)
// and the XCP and remote waits, whose sleeps are counted instead of slept.
#include "app/run/run_control.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/filedata.h"
#include "comms/xcp_slave.h"
#include "daq/daq_structure.h"
#include "daq/recording_paths.h"
#include "diagram/data_source.h"
#include "support/log_capture.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace kordal::app;
using std::chrono::milliseconds;

struct ButtonCase {
  int32_t state;
  bool online;
  bool record;
  const char* image;
  const char* help;
  const char* label;
};

class RunButtonTable : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(RunButtonTable, EnablesAndDressesTheControls) {
  const ButtonCase& c = GetParam();
  const RunButtonLook look = RunButtonsFor(c.state);
  EXPECT_EQ(look.onlineEnabled, c.online);
  EXPECT_EQ(look.recordEnabled, c.record);
  EXPECT_STREQ(RunButtonImage(look), c.image);
  EXPECT_STREQ(RunButtonHelp(look), c.help);
  EXPECT_STREQ(RunButtonLabel(look), c.label);
}

INSTANTIATE_TEST_SUITE_P(States, RunButtonTable,
                         ::testing::Values(ButtonCase{1, false, false, "STOP", "Go Offline", "Stop"},
                                           ButtonCase{2, true, true, "STOP", "Go Offline", "Stop"},
                                           ButtonCase{3, false, false, "PLAY", "Go Online", "Start"},
                                           ButtonCase{4, true, false, "PLAY", "Go Online", "Start"},
                                           ButtonCase{0, false, false, "PLAY", "Go Online", "Start"},
                                           ButtonCase{7, false, false, "PLAY", "Go Online", "Start"}));

TEST(RunButtons, RecordPictureFollowsTheFlag) {
  EXPECT_STREQ(RecordButtonImage(true), "RECORDING");
  EXPECT_STREQ(RecordButtonImage(false), "RECORD");
}

TEST(RenderPace, ChangesOnlyWhenThePaceChanges) {
  bool fast = false;
  EXPECT_EQ(RenderPaceChange(true, &fast), 10u);
  EXPECT_TRUE(fast);
  EXPECT_EQ(RenderPaceChange(true, &fast), 0u);  // twice fast restarts the timer once
  EXPECT_EQ(RenderPaceChange(false, &fast), 100u);
  EXPECT_FALSE(fast);
  EXPECT_EQ(RenderPaceChange(false, &fast), 0u);
}

// A DAQStructure with three analysis slots and a capture data source of 200 cycles, its
// documents folder in a scratch folder.
class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kordal_recording_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    saved_documents_ = kordal::daq::DocumentsFolder();
    kordal::daq::SetDocumentsFolder(folder_.string());
    daq_.cycles = 100;
    daq_.buffer_cycles = 20;
    ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq_, 3));
    for (uint32_t i = 0; i < 3; ++i) daq_.slot_states[i].store(THREAD_DONE);
    daq_.recording_cycles = 200;
    fs::create_directories(kordal::daq::RecordingsFolder());
    daq_.recording_file = kordal::daq::RecordingsPath("data.001");
    daq_.recording_file_type = 1;
    daq_.recording_content = 0x21;
    daq_.recording_comment = "Run at 2000 rpm";
    capture_.file = Create_FileData();
    capture_.file->number_of_cycles = 200;
    capture_.analysis = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
    daq_.capture_source = &capture_;
    hooks_.write = [this](DataSource* source, const std::string& path, uint32_t format) {
      writes_.push_back({path, source->file->number_of_cycles, format, source->output_mask});
      fs::create_directories(fs::path(path).parent_path());
      std::ofstream(path) << "recording";
      return true;
    };
    hooks_.ask = [this](uint32_t recorded, const std::string& file) {
      asked_.push_back({recorded, file});
      return answer_;
    };
    hooks_.now = [] { return int64_t{1700000000}; };
    hooks_.sleep = [this](milliseconds) { ++sleeps_; };
  }
  void TearDown() override {
    daq_.capture_source = nullptr;
    Release_AnalysisCollection(capture_.analysis);
    std::free(capture_.analysis);
    Release_FileData(capture_.file);
    std::free(capture_.file);
    FreeDAQConfig(&daq_);
    kordal::daq::SetDocumentsFolder(saved_documents_);
    kordal::daq::SetChosenRecordingPaths({});
    fs::remove_all(folder_);
  }

  // Every slot has acquired in this run and copied so many cycles into the recording.
  void Counters(uint32_t a, uint32_t b, uint32_t c) {
    daq_.record_counts[0].store(a);
    daq_.record_counts[1].store(b);
    daq_.record_counts[2].store(c);
    for (uint32_t i = 0; i < 3; ++i) daq_.acquired_counts[i].store(50);
  }
  // Records `cycles` cycles in every slot and ends the recording.
  RecordingOutcome RecordAndStop(uint32_t cycles) {
    EXPECT_TRUE(BeginRecording(&daq_));
    Counters(cycles, cycles, cycles);
    SwitchRecordingOff(&daq_);
    return FinishRecording(&daq_, hooks_);
  }
  std::string Recordings(const char* name) const { return kordal::daq::RecordingsPath(name); }

  struct Write {
    std::string path;
    uint32_t cycles;
    uint32_t format;
    uint32_t mask;
  };
  struct Ask {
    uint32_t recorded;
    std::string file;
  };

  fs::path folder_;
  std::string saved_documents_;
  DAQStructure daq_;
  DataSource capture_;
  RecordingHooks hooks_;
  RecordingDialogAnswer answer_{true, 0, ""};
  std::vector<Write> writes_;
  std::vector<Ask> asked_;
  int sleeps_ = 0;
};

TEST_F(Recording, StartingTwiceIsRefusedAndChangesNothing) {
  Counters(5, 6, 7);
  ASSERT_TRUE(BeginRecording(&daq_));
  EXPECT_EQ(daq_.recording_active.load(), 1);
  EXPECT_EQ(daq_.record_counts[1].load(), 0u);
  daq_.record_counts[1].store(9);
  EXPECT_FALSE(BeginRecording(&daq_));
  EXPECT_EQ(daq_.record_counts[1].load(), 9u);
  EXPECT_EQ(daq_.recording_active.load(), 1);
}

TEST_F(Recording, TheSmallestCounterIsWhatWasRecorded) {
  LogCapture log;
  ASSERT_TRUE(BeginRecording(&daq_));
  Counters(120, 118, 121);
  SwitchRecordingOff(&daq_);
  const RecordingOutcome outcome = FinishRecording(&daq_, hooks_);
  EXPECT_TRUE(log.Contains("Recorded 118 cycles"));
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].cycles, 118u);
  EXPECT_EQ(writes_[0].format, 1u);
  EXPECT_EQ(writes_[0].mask, 0x21u);
  EXPECT_EQ(outcome.recorded, 118u);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].recorded, 118u);
  // The buffer is sized for the next recording again, its counters and progress cleared.
  EXPECT_EQ(capture_.file->number_of_cycles, 200u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(daq_.record_counts[i].load(), 0u);
  EXPECT_STREQ(capture_.file->comment, "Run at 2000 rpm");
  EXPECT_EQ(capture_.file->date, 1700000000);
}

TEST_F(Recording, ChannelsThatAcquiredNothingAreNamedOncePerRecording) {
  // Live channels P1 .. P3 behind the three slots; P2's source never delivered.
  FilePtr live(Create_FileData());
  for (const char* name : {"P1", "P2", "P3"}) ASSERT_TRUE(Add_Channel(live.get(), nullptr, name, false));
  DataSource source;
  source.file = live.get();
  daq_.daq_source = &source;
  std::vector<std::string> warnings;
  hooks_.warn = [&](const std::string& text) { warnings.push_back(text); };
  for (int recording = 1; recording <= 2; ++recording) {
    ASSERT_TRUE(BeginRecording(&daq_));
    Counters(120, 0, 119);
    daq_.acquired_counts[1].store(0);
    SwitchRecordingOff(&daq_);
    const RecordingOutcome outcome = FinishRecording(&daq_, hooks_);
    EXPECT_EQ(outcome.recorded, 119u) << "the count stays over the channels that acquired";
    ASSERT_EQ(warnings.size(), static_cast<size_t>(recording));
    EXPECT_EQ(warnings.back(), "These channels acquired nothing and are missing from the recording: P2");
  }
  EXPECT_EQ(SilentChannels(daq_), std::vector<std::string>{"P2"});
  daq_.acquired_counts[0].store(0);
  EXPECT_EQ(SilentChannels(daq_), (std::vector<std::string>{"P1", "P2"}));
  // Every channel delivering: no warning.
  warnings.clear();
  RecordAndStop(50);
  EXPECT_TRUE(warnings.empty());
  daq_.daq_source = nullptr;
  source.file = nullptr;
}

TEST_F(Recording, ARecordingWithNoCycleIsRefusedWithItsReason) {
  const struct {
    bool ended;     // a recording ran, or only a stop came
    bool acquired;  // the channels acquired cycles in this run
    const char* box;
  } cases[] = {
      {true, true, "The recording was not saved: it ended before its first cycle was recorded."},
      {true, false, "The recording was not saved: no channel has acquired a cycle since the acquisition started."},
      {false, true, nullptr},
      {false, false, nullptr},
  };
  for (const auto& c : cases) {
    LogCapture log;
    hooks_.recordingEnded = c.ended;
    ASSERT_TRUE(BeginRecording(&daq_));
    Counters(0, 0, 0);
    if (!c.acquired)
      for (uint32_t i = 0; i < 3; ++i) daq_.acquired_counts[i].store(0);
    SwitchRecordingOff(&daq_);
    const RecordingOutcome outcome = FinishRecording(&daq_, hooks_);
    EXPECT_TRUE(log.Contains("Recorded 0 cycles"));
    if (c.box != nullptr)
      EXPECT_TRUE(log.Has(LOG_ERROR, c.box)) << c.box;
    else
      EXPECT_FALSE(log.Contains("was not saved")) << "a stop with no recording to finish is no refusal";
    EXPECT_TRUE(asked_.empty());
    EXPECT_TRUE(writes_.empty());
    EXPECT_FALSE(outcome.saved);
  }
}

TEST_F(Recording, AnAgreedSaveWithNothingToWriteIsRefused) {
  // Confirmed in the dialog, the recording is made of the capture's analysis results too.
  LogCapture log;
  AnalysisCollection* analysis = capture_.analysis;
  capture_.analysis = nullptr;
  RecordAndStop(30);
  capture_.analysis = analysis;
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_TRUE(writes_.empty());
  EXPECT_TRUE(log.Has(LOG_ERROR,
                      "The recording of 30 cycles was not saved: its recording buffer holds no analysis "
                      "results."));
  // Saved without asking, it needs the capture data file.
  hooks_.headless = true;
  daq_.capture_source = nullptr;
  RecordAndStop(30);
  daq_.capture_source = &capture_;
  EXPECT_TRUE(writes_.empty());
  EXPECT_TRUE(log.Has(LOG_ERROR, "The recording of 30 cycles was not saved: its recording buffer is missing."));
  // Cancelled, it is the user's choice and says nothing.
  LogCapture quiet;
  hooks_.headless = false;
  answer_ = {false, 0, ""};
  RecordAndStop(30);
  EXPECT_FALSE(quiet.Contains("not saved"));
}

TEST_F(Recording, TheDialogCanLowerTheCyclesOrCancel) {
  answer_ = {true, 50, ""};
  RecordAndStop(80);
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].cycles, 50u);
  answer_ = {false, 0, ""};
  RecordAndStop(80);
  EXPECT_EQ(writes_.size(), 1u);
}

// The gauge shows the recording's progress; once it has ended, the question whether to save
// it is asked with the gauge gone, whatever the answer.
TEST_F(Recording, TheGaugeIsGoneWhileTheSaveQuestionIsOpen) {
  int gauge = 51;
  hooks_.progress = [&gauge](int value) { gauge = value; };
  std::vector<int> gauge_when_asked;
  hooks_.ask = [&](uint32_t, const std::string&) {
    gauge_when_asked.push_back(gauge);
    return answer_;
  };
  for (const bool save : {true, false}) {
    answer_ = {save, 0, ""};
    gauge = 51;
    RecordAndStop(80);
    EXPECT_EQ(gauge, 0) << (save ? "saved" : "cancelled");
  }
  EXPECT_EQ(gauge_when_asked, (std::vector<int>{0, 0}));
}

TEST_F(Recording, AutoIncrementWithoutOverwriteGivesNumberedFiles) {
  daq_.recording_auto_increment = 1;
  daq_.recording_overwrite = 0;
  RecordAndStop(20);
  RecordAndStop(20);
  ASSERT_EQ(writes_.size(), 2u);
  EXPECT_EQ(writes_[0].path, Recordings("data.001"));
  EXPECT_EQ(writes_[1].path, Recordings("data.002"));
  // The file is there now: the next recording's name moves on before its number is taken.
  std::ofstream(Recordings("data.003")) << "taken";
  daq_.recording_file = Recordings("data.003");
  ASSERT_TRUE(BeginRecording(&daq_));
  EXPECT_EQ(daq_.recording_file, Recordings("data.004"));
  EXPECT_EQ(daq_.recording_file_number.load(), 4);
  SwitchRecordingOff(&daq_);
  EXPECT_EQ(daq_.recording_file_number.load(), -1);
}

TEST_F(Recording, HeadlessSavesWithoutAsking) {
  hooks_.headless = true;
  RecordAndStop(30);
  EXPECT_TRUE(asked_.empty());
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].path, Recordings("data.001"));
}

TEST_F(Recording, AHostsRecordingIsSavedWithoutAskingUnlessTheUserEndedIt) {
  daq_.recording_started_by_host.store(1);
  RecordAndStop(30);
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(writes_.size(), 1u);
  daq_.recording_stopped_by_user.store(1);
  RecordAndStop(30);
  EXPECT_EQ(asked_.size(), 1u);
}

TEST_F(Recording, ATakenFileNobodyConfirmedIsSavedUnderAFreeNameNotDropped) {
  LogCapture log;
  daq_.recording_started_by_host.store(1);  // no dialog
  std::ofstream(Recordings("data.001")) << "an older recording";
  RecordAndStop(30);
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].path, Recordings("data.002"));
  EXPECT_TRUE(log.Contains("data.001 exists, so the recording is saved as"));
  std::ifstream older(Recordings("data.001"));
  std::string text;
  std::getline(older, text);
  EXPECT_EQ(text, "an older recording");
}

TEST_F(Recording, ConfirmedInTheDialogTheFileIsOverwritten) {
  std::ofstream(Recordings("data.001")) << "an older recording";
  RecordAndStop(30);
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].path, Recordings("data.001"));
}

TEST_F(Recording, APathFromAFileStaysInsideTheRecordingsFolder) {
  hooks_.headless = true;
  const fs::path outside = folder_ / "elsewhere" / "deep" / "run.001";
  daq_.recording_file = outside.string();
  RecordAndStop(30);
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].path, Recordings("run.001"));
  EXPECT_FALSE(fs::exists(folder_ / "elsewhere"));
  // A path the user chose is kept as it is.
  kordal::daq::RememberChosenRecordingPath(outside.string());
  daq_.recording_file = outside.string();
  RecordAndStop(30);
  ASSERT_EQ(writes_.size(), 2u);
  EXPECT_EQ(writes_[1].path, outside.string());
}

TEST_F(Recording, ColdStartTimeDataIsSavedOnceInARun) {
  LogCapture log;
  hooks_.headless = true;
  daq_.cold_start_recording = 1;
  daq_.time_data_position.store(4000);
  RecordAndStop(30);
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].mask & 8u, 8u);
  EXPECT_TRUE(log.Contains("Saving 4000 samples of time based data"));
  EXPECT_EQ(daq_.time_samples_saved.load(), 4000u);
  RecordAndStop(30);
  ASSERT_EQ(writes_.size(), 2u);
  EXPECT_EQ(writes_[1].mask & 8u, 0u);
  EXPECT_TRUE(log.Contains("Ignoring 4000 samples of time based data as it has already been saved"));
}

TEST_F(Recording, TimeDataWithoutColdStartIsNotSaved) {
  LogCapture log;
  hooks_.headless = true;
  daq_.recording_content = 0x29;
  RecordAndStop(30);
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].mask, 0x21u);
  EXPECT_TRUE(log.Contains("Not saving unexpected time based data"));
}

TEST_F(Recording, CountersAreReadOnlyAfterEverySlotLetGo) {
  hooks_.headless = true;
  ASSERT_TRUE(BeginRecording(&daq_));
  daq_.slot_states[1].store(THREAD_RUNNING);
  Counters(40, 40, 40);
  SwitchRecordingOff(&daq_);
  // Slot 1 is still in a batch that read the flag set: it copies two more cycles and lets go
  // at the third poll.
  hooks_.sleep = [this](milliseconds) {
    if (++sleeps_ == 3) {
      daq_.record_counts[1].store(42);
      daq_.record_counts[0].store(42);
      daq_.record_counts[2].store(42);
      daq_.record_acks[1].store(daq_.recording_epoch.load());
    }
  };
  const RecordingOutcome outcome = FinishRecording(&daq_, hooks_);
  EXPECT_EQ(sleeps_, 3);
  EXPECT_EQ(outcome.recorded, 42u);
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].cycles, 42u);
}

TEST_F(Recording, ASlotThatNeverLetsGoLeavesTheRecordingUntouched) {
  LogCapture log;
  hooks_.headless = true;
  ASSERT_TRUE(BeginRecording(&daq_));
  daq_.slot_states[0].store(THREAD_RUNNING);
  Counters(40, 40, 40);
  SwitchRecordingOff(&daq_);
  const RecordingOutcome outcome = FinishRecording(&daq_, hooks_);
  EXPECT_EQ(sleeps_, static_cast<int>(kRecordingReleaseTimeout.count() / 5));
  EXPECT_FALSE(outcome.saved);
  EXPECT_TRUE(writes_.empty());
  EXPECT_EQ(daq_.record_counts[0].load(), 40u);
  EXPECT_EQ(log.LevelOf("was not saved"), LOG_ERROR);
}

TEST_F(Recording, AWriteFailureIsReported) {
  LogCapture log;
  hooks_.headless = true;
  hooks_.write = [](DataSource*, const std::string&, uint32_t) { return false; };
  const RecordingOutcome outcome = RecordAndStop(30);
  EXPECT_FALSE(outcome.saved);
  EXPECT_EQ(log.LevelOf("could not be saved"), LOG_ERROR);
  EXPECT_EQ(capture_.file->number_of_cycles, 200u);
}

class Waits : public ::testing::Test {
 protected:
  DAQStructure daq_;
  std::vector<milliseconds> sleeps_;
  Sleeper sleep_ = [this](milliseconds d) { sleeps_.push_back(d); };
};

TEST_F(Waits, AStuckXCPSlaveIsReportedPausedAfterExactly100Sleeps) {
  daq_.xcp_state.store(2);
  EXPECT_TRUE(PauseXCP(&daq_, sleep_));
  EXPECT_EQ(sleeps_.size(), 100u);
  for (milliseconds d : sleeps_) EXPECT_EQ(d, milliseconds(100));
  EXPECT_EQ(daq_.xcp_pause_request.load(), 1);
}

TEST_F(Waits, TheWaitEndsWhenTheSlavePauses) {
  daq_.xcp_state.store(2);
  Sleeper pause_at_third = [this](milliseconds d) {
    sleeps_.push_back(d);
    if (sleeps_.size() == 3) daq_.xcp_state.store(XCP_STATE_PAUSED);
  };
  EXPECT_TRUE(PauseXCP(&daq_, pause_at_third));
  EXPECT_EQ(sleeps_.size(), 3u);
}

TEST_F(Waits, AnXCPSlaveThatNeverStartedIsNotAsked) {
  LogCapture log;
  EXPECT_FALSE(PauseXCP(&daq_, sleep_));
  EXPECT_TRUE(log.Contains("XCP thread can't pause as it is not running"));
  EXPECT_EQ(daq_.xcp_pause_request.load(), 0);
  EXPECT_TRUE(sleeps_.empty());
  EXPECT_FALSE(PauseXCP(nullptr, sleep_));
}

// The pause against the XCP slave's own passes (without a transport, as the templates set it
// up): while the GUI thread sleeps, the slave passes until it has slept as long; a pass that
// does not sleep takes no time.
class PauseHandshake : public ::testing::Test {
 protected:
  void SetUp() override {
    daq_.vendor = VENDOR_SIMULATED;
    daq_.xcp_transport = 0;
    kordal::comms::XCPSlaveSeams seams;
    seams.clock = [] { return 0u; };
    seams.sleep = [this](uint32_t ms) { slave_ms_ += ms; };
    slave_ = std::make_unique<kordal::comms::XCPSlave>(&daq_, seams);
    slave_->Start();
    slave_->Pass(false);
    ASSERT_EQ(daq_.xcp_state.load(), uint32_t(kordal::comms::kXCPStateRunning));
  }
  void RunSlaveFor(milliseconds duration) {
    gui_ms_ += uint64_t(duration.count());
    for (int passes = 0; slave_ms_ < gui_ms_ && passes < 1000; ++passes) slave_->Pass(false);
  }

  LogCapture log_{LOG_SILENT};
  DAQStructure daq_;
  std::unique_ptr<kordal::comms::XCPSlave> slave_;
  uint64_t slave_ms_ = 0, gui_ms_ = 0;
  int sleeps_ = 0;
  Sleeper sleep_ = [this](milliseconds d) {
    ++sleeps_;
    RunSlaveFor(d);
  };
};

struct PendingFollowUp {
  const char* what;
  bool paused_before;  // the slave is paused by an earlier pause when the follow-up is raised
  std::atomic<uint8_t> DAQStructure::*request;
};

void PrintTo(const PendingFollowUp& c, std::ostream* os) {
  *os << c.what << (c.paused_before ? " raised to a paused slave" : " raised to a running slave");
}

class PauseAfterAFollowUp : public PauseHandshake, public ::testing::WithParamInterface<PendingFollowUp> {};

// As Go Online does: a refresh raised, or a rebuild's pause and refresh, just before the pause
// of the slot arrays. The follow-up is served first: the new pause holds, and comes quickly.
TEST_P(PauseAfterAFollowUp, IsServedFirstSoThatTheNextPauseHolds) {
  if (GetParam().paused_before) {
    ASSERT_TRUE(PauseXCP(&daq_, sleep_));
  }
  (daq_.*GetParam().request).store(1);
  sleeps_ = 0;
  EXPECT_TRUE(PauseXCP(&daq_, sleep_));
  EXPECT_EQ(daq_.xcp_state.load(), XCP_STATE_PAUSED);
  EXPECT_LE(sleeps_, 6) << "the slave serves a request within 250 ms";
  RunSlaveFor(milliseconds(2000));
  EXPECT_EQ(daq_.xcp_state.load(), XCP_STATE_PAUSED) << "the pause holds until its own follow-up";
  daq_.xcp_refresh_request = 1;
  RunSlaveFor(milliseconds(500));
  EXPECT_EQ(daq_.xcp_state.load(), uint32_t(kordal::comms::kXCPStateRunning));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PauseAfterAFollowUp,
    ::testing::Values(PendingFollowUp{"refresh", false, &DAQStructure::xcp_refresh_request},
                      PendingFollowUp{"refresh", true, &DAQStructure::xcp_refresh_request},
                      PendingFollowUp{"resume", true, &DAQStructure::xcp_resume_request},
                      PendingFollowUp{"restart", true, &DAQStructure::xcp_restart_request}),
    [](const ::testing::TestParamInfo<PendingFollowUp>& info) {
      return std::string(info.param.paused_before ? "Paused" : "Running") + "Slave_" + info.param.what;
    });

TEST_F(Waits, OnlyARemoteUnitIsUpdated) {
  daq_.vendor = VENDOR_SIMULATED;
  UpdateRemoteConfig(&daq_, sleep_);
  DownloadRemoteConfig(&daq_, sleep_);
  EXPECT_EQ(daq_.remote_upload_config.load(), 0);
  EXPECT_EQ(daq_.remote_download_config.load(), 0);
  EXPECT_TRUE(sleeps_.empty());
}

TEST_F(Waits, ARemoteTimeOutLogsAndLeavesTheRequestRaised) {
  LogCapture log;
  daq_.vendor = VENDOR_REMOTE;
  UpdateRemoteConfig(&daq_, sleep_);
  EXPECT_EQ(sleeps_.size(), 101u);
  EXPECT_EQ(daq_.remote_upload_config.load(), 1);
  EXPECT_TRUE(log.Contains("Timed out waiting for remote to update"));
  sleeps_.clear();
  DownloadRemoteConfig(&daq_, sleep_);
  EXPECT_EQ(sleeps_.size(), 101u);
  EXPECT_EQ(daq_.remote_download_config.load(), 1);
  EXPECT_TRUE(log.Contains("Timed out waiting to download remote config"));
}

TEST_F(Waits, ARemoteUnitThatServesInTimeEndsTheWait) {
  LogCapture log;
  daq_.vendor = VENDOR_REMOTE;
  Sleeper served_at_second = [this](milliseconds d) {
    sleeps_.push_back(d);
    if (sleeps_.size() == 2) daq_.remote_upload_config.store(0);
  };
  UpdateRemoteConfig(&daq_, served_at_second);
  EXPECT_EQ(sleeps_.size(), 2u);
  EXPECT_FALSE(log.Contains("Timed out"));
}

}  // namespace
