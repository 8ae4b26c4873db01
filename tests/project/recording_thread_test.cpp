// The recording thread's reports: the percentage of the cycles to record that every analysed
// channel has reached, posted when it changes, and the recording-finished event once the
// target is reached or the recording ended before it; and the low-speed log it writes beside
// the threads that feed it.
#include "project/recording_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "daq/records.h"
#include "diagram/plot_list.h"
#include "tests/support/log_capture.h"
#include "tests/support/time_zone.h"

namespace {

using kordal::acquisition::RunEvent;
using kordal::project::RecordingProgress;
using kordal::project::RecordingReport;

// A run area of two analysed channels, the first the reference channel.
class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq_, 2));
    daq_.recording_cycles = 10;
    daq_.reference_slot = 0;
    daq_.acquired_counts[0] = 5;
    daq_.acquired_counts[1] = 5;
  }
  void TearDown() override { FreeDAQConfig(&daq_); }
  void Counts(uint32_t a, uint32_t b) {
    daq_.record_counts[0] = a;
    daq_.record_counts[1] = b;
  }

  DAQStructure daq_;
};

TEST_F(RecordingTest, ProgressIsPostedWhenItChangesAndTheEndOnce) {
  struct Step {
    uint8_t recording;
    uint32_t a, b;
    std::optional<int32_t> progress;
    bool finished;
  } steps[] = {
      {0, 0, 0, std::nullopt, false},    // no recording yet
      {1, 0, 0, 0, false},               // started
      {1, 3, 5, 30, false},              // the slower channel counts
      {1, 3, 6, std::nullopt, false},    // unchanged percentage
      {1, 10, 9, 90, false},             //
      {1, 10, 10, 100, true},            // every channel has its cycles
      {1, 10, 10, std::nullopt, false},  // reported once
      {0, 0, 0, std::nullopt, false},    // the main window ends it: nothing more
      {1, 0, 0, 0, false},               // Auto Rearm: the next recording
      {1, 4, 7, 40, false},              //
      {0, 4, 7, std::nullopt, true},     // ended early by the user: one last done pass
      {0, 0, 0, std::nullopt, false},    //
      {1, 12, 10, 100, true},            // filled before the first pass that sees it
      {1, 10, 10, std::nullopt, false},  //
  };
  RecordingProgress progress;
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(index++);
    daq_.recording_active = step.recording;
    Counts(step.a, step.b);
    const RecordingReport report = progress.Pass(&daq_);
    EXPECT_EQ(report.progress, step.progress);
    EXPECT_EQ(report.finished, step.finished);
  }
  EXPECT_EQ(daq_.recorded_cycles.load(), 10u) << "raised, never lowered";

  // Auto Rearm between two passes: the flag never seen down, the epoch moved on.
  daq_.recording_epoch.fetch_add(1);
  const RecordingReport next = progress.Pass(&daq_);
  EXPECT_EQ(next.progress, std::nullopt) << "still 100";
  EXPECT_TRUE(next.finished);
}

TEST_F(RecordingTest, BeforeTheReferenceChannelAcquiresTheSynchronisingStatesCountOneCycle) {
  daq_.acquired_counts[0] = 0;
  struct Case {
    uint32_t sub_state;
    int32_t percent;
  } cases[] = {{SEARCHING_FOR_MISSING_TOOTH, 10},
               {DETERMINING_720_SYNC, 10},
               {READY_TO_ACQUIRE, 10},
               {ACQUIRING, 10},
               {SEARCHING_FOR_CAMSHAFT_PATTERN, 10},
               {DISCARDING_TEETH_FOR_SYNC, 10},
               {CONFIGURING_DAQ, 0},
               {WAITING_FOR_TRIGGER, 0},
               {SEARCHING_FOR_FIRST_EDGE, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sub_state);
    daq_.daq_sub_state = c.sub_state;
    daq_.recording_active = 1;
    Counts(7, 7);  // left from before: not what the reference channel has acquired
    RecordingProgress progress;
    EXPECT_EQ(progress.Pass(&daq_).progress, c.percent);
  }
}

TEST_F(RecordingTest, PercentagesAreTruncated) {
  // Expected values from float32 arithmetic in numpy: p / n * 100, truncated.
  struct Case {
    uint32_t target, recorded;
    int32_t percent;
  } cases[] = {{3, 1, 33}, {3, 2, 66}, {7, 3, 42}, {100, 29, 29}, {70, 7, 10}, {10, 12, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target * 1000 + c.recorded);
    daq_.recording_cycles = c.target;
    daq_.recording_active = 1;
    Counts(c.recorded, c.recorded + 1);
    RecordingProgress progress;
    EXPECT_EQ(progress.Pass(&daq_).progress, c.percent);
  }
}

// Keeps what the thread posts.
class Sink : public kordal::acquisition::EventSink {
 public:
  void PostMessageBox(const std::string&, int) override {}
  void PostPopupMessage(const std::string&, int) override {}
  void PostEvent(RunEvent event) override {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  void PostRecordingProgress(int32_t percent) override {
    std::lock_guard lock(mutex_);
    progress_.push_back(percent);
  }
  std::vector<RunEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<int32_t> progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RunEvent> events_;
  std::vector<int32_t> progress_;
};

template <class Done>
bool Until(Done done) {
  for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

TEST_F(RecordingTest, TheThreadPostsThroughItsSinkAndEndsWithTheRun) {
  LogCapture capture(LOG_DEBUG);
  Sink sink;
  daq_.daq_status = DAQ_RUNNING;
  daq_.wait_timeout = 20;  // no acquisition broadcasts here: every pass follows a time-out
  daq_.recording_active = 1;
  Counts(0, 0);
  kordal::project::RecordingThread thread(&sink, &daq_, daq_.recording_condition);
  ASSERT_TRUE(thread.Run(0));
  ASSERT_TRUE(Until([&] { return sink.progress() == std::vector<int32_t>{0}; }));
  Counts(5, 5);
  ASSERT_TRUE(Until([&] { return sink.progress().size() == 2; }));
  Counts(10, 10);
  ASSERT_TRUE(Until([&] { return !sink.events().empty(); }));
  EXPECT_EQ(sink.progress(), (std::vector<int32_t>{0, 50, 100}));
  EXPECT_EQ(sink.events(), std::vector<RunEvent>{RunEvent::kRecordingFinished});
  EXPECT_TRUE(Until([&] { return capture.Contains("Recording done after 10 cycles, started on cycle 0"); }));
  EXPECT_TRUE(capture.Contains("Recording thread timed out waiting for segment signal"));

  daq_.daq_status = DAQ_OFFLINE;
  ASSERT_TRUE(Until([&] { return daq_.state_recording.load() == THREAD_DONE; }));
  thread.Wait();
  EXPECT_EQ(sink.events().size(), 1u);
}

// The low-speed log beside the threads that feed it: an alarm thread that sets and clears
// alarm 3 under the configuration mutex, a test bed that leaves a comment, the cycles that
// the display moves on. Auto Start opens the file while the run goes on; the run's end closes
// it and numbers the name on.
TEST_F(RecordingTest, TheThreadWritesTheLowSpeedLogFedByTheAlarmThreadAndTheTestBed) {
  ScopedTimeZone zone("UTC");
  LogCapture capture(LOG_DEBUG);  // the time-outs of the waits nobody broadcasts
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / ("recording_log_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string first = (folder / "log_001.csv").string();
  daq_.ls_log_file = first;
  daq_.ls_log_auto_increment = 1;
  daq_.ls_log_auto_start = 1;
  daq_.ls_log_rate = 1;
  daq_.ls_log_rate_type = kordal::project::LOG_RATE_CYCLES;
  daq_.cycles = 10;
  daq_.engine.number_of_cylinders = 4;
  auto* item = kordal::daq::NewRecord<LSLogChannel>();
  item->name = "CYLINDERS";
  item->source_kind = PLOT_PARAMETER;
  item->type_index = 5;
  kordal::daq::AppendRecord(&daq_.ls_log_channels, item);
  AlarmDefinition* alarm = AddAlarm(&daq_, 3, 0);
  daq_.daq_status = DAQ_RUNNING;
  daq_.wait_timeout = 5;

  std::atomic<int64_t> now{0};
  constexpr std::time_t kMidnight = 1709769600;  // 2024.03.07 00:00:00 UTC
  kordal::project::LogClocks clocks{[&] { return now.load(); }, [] { return kMidnight; }};
  Sink sink;
  kordal::project::RecordingThread thread(&sink, &daq_, daq_.recording_condition, clocks);
  ASSERT_TRUE(thread.Run(0));
  const auto event = [&] {
    std::lock_guard<std::recursive_mutex> lock(daq_.config_mutex);
    return alarm->log_event;
  };
  std::thread alarms([&] {
    for (uint32_t change : {ALARM_FAILED, ALARM_OK}) {
      {
        std::lock_guard<std::recursive_mutex> lock(daq_.config_mutex);
        alarm->log_event = change;
      }
      Until([&] { return event() == 0; });
    }
  });
  std::thread test_bed([&] {
    daq_.ls_log_comment = "oil change";
    daq_.ls_log_comment_pending.store(1, std::memory_order_release);
  });
  const auto lines = [&] {
    std::ifstream in(first, std::ios::binary);
    std::vector<std::string> read;
    for (std::string line; std::getline(in, line);) read.push_back(line);
    return read;
  };
  const std::string record = "2024.03.07 00:00:00,4\r";
  const auto records = [&] {
    const std::vector<std::string> read = lines();
    return static_cast<uint32_t>(std::count(read.begin(), read.end(), record));
  };
  for (uint32_t cycle = 1; cycle <= 3; ++cycle) {
    daq_.display_cycle = cycle;
    daq_.recording_condition->notify_all();
    ASSERT_TRUE(Until([&] { return records() == cycle; }));
  }
  alarms.join();
  test_bed.join();
  ASSERT_TRUE(Until([&] { return daq_.ls_log_comment_pending.load() == 0; }));
  daq_.daq_status = DAQ_OFFLINE;
  thread.Wait();
  EXPECT_EQ(daq_.state_recording.load(), uint32_t{THREAD_DONE});
  EXPECT_NE(daq_.thread_ids[8].load(), 0u);
  EXPECT_EQ(daq_.ls_log_file, (folder / "log_002.csv").string());

  std::vector<std::string> written = lines();
  ASSERT_EQ(written.size(), 2u + 3u + 3u);
  EXPECT_EQ(written[0], "Time,CYLINDERS\r");
  EXPECT_EQ(written[1], "-,\r");
  written.erase(std::remove(written.begin(), written.end(), record), written.end());
  EXPECT_EQ(written.size(), 2u + 3u) << "three records";
  const auto set = std::find(written.begin(), written.end(), "2024.03.07 00:00:00,Alarm 3 SET\r");
  const auto clear = std::find(written.begin(), written.end(), "2024.03.07 00:00:00,Alarm 3 CLEAR\r");
  EXPECT_LT(set, clear);
  EXPECT_NE(clear, written.end());
  EXPECT_NE(std::find(written.begin(), written.end(), "2024.03.07 00:00:00,oil change\r"), written.end());
  std::filesystem::remove_all(folder);
}

}  // namespace
