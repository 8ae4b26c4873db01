// The analysis thread's batches over the cycle ring, its waits on other channels and its
// recording copy, driven directly through the hand-over.
#include "realtime/analysis_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/hand_over.h"
#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "analysis/lookups.h"
#include "diagram/data_source.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/log_capture.h"

namespace {

using kordal::acquisition::SetChannelSegment;
using kordal::realtime::AnalysisBatch;
using kordal::realtime::AnalysisThread;
using kordal::realtime::SlotHoldsCycle;

constexpr uint32_t kRing = 10;

TEST(SlotHoldsCycleTest, HalfARingDecidesTheLap) {
  struct Case {
    uint32_t count, cycle;
    bool holds;
  } cases[] = {
      {5, 3, true},  {5, 4, true}, {5, 5, false}, {3, 9, true},  // 9 is last lap's
      {9, 3, false},                                             // too far ahead: an old lap
      {4, 11, true},                                             // reduced once: cycle 1
      {0, 0, false}, {0, 7, true}, {1, 0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(SlotHoldsCycle(c.count, c.cycle, kRing), c.holds) << c.count << " " << c.cycle;
}

// Two crank-angle pressure channels over a ring of ten cycles, each pegged by +1 per
// analysis, and the run's wait objects.
class AnalysisThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Initialise_Analysis_Types();
    file_ = CrankFile(kRing, 2);
    for (uint32_t n = 0; n < 2; ++n) {
      ChannelData& c = file_->channels[n];
      c.type = CHANNEL_CYLPR;
      c.offset_config.type = OFFSET_FIXED;
      c.offset_config.fixed_value = 1.0f;
    }
    Configure(file_.get(), &collection_, configs_, states_, classes_);
    source_.file = file_.get();
    source_.analysis = &collection_;
    daq_->daq_source = &source_;
    daq_->cycles = kRing;
    daq_->stats_cycles = 5;
    ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(daq_.get(), 2));
    daq_->daq_status = DAQ_RUNNING;
  }
  void TearDown() override {
    daq_->capture_source = nullptr;
    FreeDAQConfig(daq_.get());
    Free_Analysis_Types();
  }

 public:
  // One configuration per channel that keeps nothing, with a classification byte per cycle.
  static void Configure(FileData* file, AnalysisCollection* collection, std::vector<AnalysisConfig>& configs,
                        std::vector<std::vector<uint8_t>>& states, std::vector<std::vector<uint8_t>>& classes) {
    configs.assign(file->number_of_channels, AnalysisConfig{});
    states.assign(file->number_of_channels, std::vector<uint8_t>(Number_Of_Analysis_Types(), 0));
    classes.assign(file->number_of_channels, std::vector<uint8_t>(kRing, 0));
    for (uint32_t n = 0; n < file->number_of_channels; ++n) {
      configs[n].channel = n;
      configs[n].requested = states[n].data();
      configs[n].number_of_types = Number_Of_Analysis_Types();
      configs[n].cycle_classification = classes[n].data();
      configs[n].cycles = kRing;
    }
    collection->configs = configs.data();
    collection->number_of_configs = file->number_of_channels;
  }

 protected:
  // How many times each ring slot of channel `n` was pegged since the file was made.
  std::vector<int> Corrections(uint32_t n) {
    std::vector<int> times;
    for (uint32_t cycle = 0; cycle < kRing; ++cycle)
      times.push_back(
          static_cast<int>(std::lround(Get_Channel_Sample(file_.get(), cycle, 5, n) - 1000.0f * cycle - 5)));
    return times;
  }

  FilePtr file_;
  std::vector<AnalysisConfig> configs_;
  std::vector<std::vector<uint8_t>> states_, classes_;
  AnalysisCollection collection_{};
  DataSource source_;
  std::unique_ptr<DAQStructure> daq_ = std::make_unique<DAQStructure>();
  LogCapture log_{LOG_ERROR};
  std::condition_variable stats_;
};

TEST_F(AnalysisThreadTest, BatchAcrossTheRingEnd) {
  AnalysisThread thread(nullptr, daq_.get(), 0, daq_->slot_conditions[0]);
  ASSERT_TRUE(thread.Setup());
  SetChannelSegment(daq_.get(), 0, 9, true);
  AnalysisBatch first = thread.RunBatch();
  EXPECT_EQ(first.cycles, 9u);
  EXPECT_EQ(daq_->analysed_counts[0].load(), 9u);

  // Acquired 10, 1, 2 since: analysed 9, acquired 2.
  for (uint32_t position : {10u, 1u, 2u}) SetChannelSegment(daq_.get(), 0, position, true);
  const AnalysisBatch batch = thread.RunBatch();
  EXPECT_EQ(batch.first_slot, 9u);
  EXPECT_EQ(batch.last_slot, 1u);
  EXPECT_EQ(batch.cycles, 3u);
  EXPECT_EQ(batch.published, 2u);
  EXPECT_EQ(daq_->analysed_counts[0].load(), 2u);
  EXPECT_FLOAT_EQ(daq_->slot_loads[0].load(), 3.0f);
  EXPECT_EQ(batch.window_start, 7u);  // the ring has wrapped: slots 7, 8, 9, 0, 1
  EXPECT_EQ(Corrections(0), (std::vector<int>{2, 2, 1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(Corrections(1), std::vector<int>(kRing, 0));  // another slot's cycles are not this thread's
  EXPECT_EQ(daq_->slot_states[0].load(), static_cast<uint32_t>(THREAD_RUNNING));
}

TEST_F(AnalysisThreadTest, PositionAfterTheLastSlotThenSlotZero) {
  AnalysisThread thread(nullptr, daq_.get(), 0, daq_->slot_conditions[0]);
  ASSERT_TRUE(thread.Setup());
  SetChannelSegment(daq_.get(), 0, 9, true);
  thread.RunBatch();
  SetChannelSegment(daq_.get(), 0, 10, true);
  AnalysisBatch batch = thread.RunBatch();
  EXPECT_EQ(batch.cycles, 1u);
  EXPECT_EQ(batch.first_slot, 9u);
  EXPECT_EQ(batch.published, 10u);
  SetChannelSegment(daq_.get(), 0, 1, true);
  batch = thread.RunBatch();
  EXPECT_EQ(batch.first_slot, 0u);
  EXPECT_EQ(batch.published, 1u);
  // Nothing new: nothing done, however often asked.
  EXPECT_EQ(thread.RunBatch().cycles, 0u);
}

TEST_F(AnalysisThreadTest, WithoutPublishedCountsTheRingPositionsDecide) {
  std::atomic<uint64_t>* published = daq_->published_cycles;
  daq_->published_cycles = nullptr;
  daq_->analysed_counts[0] = 9;
  daq_->acquired_counts[0] = 2;
  AnalysisThread thread(nullptr, daq_.get(), 0, daq_->slot_conditions[0]);
  ASSERT_TRUE(thread.Setup());
  const AnalysisBatch batch = thread.RunBatch();
  daq_->published_cycles = published;
  EXPECT_EQ(batch.first_slot, 9u);
  EXPECT_EQ(batch.cycles, 3u);
  EXPECT_EQ(batch.published, 2u);
  EXPECT_EQ(Corrections(0), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(AnalysisThreadTest, NothingAcquiredMeansNoBatch) {
  daq_->analysed_counts[0] = 4;
  AnalysisThread thread(nullptr, daq_.get(), 0, daq_->slot_conditions[0]);
  ASSERT_TRUE(thread.Setup());
  EXPECT_EQ(thread.RunBatch().cycles, 0u);
  EXPECT_EQ(daq_->analysed_counts[0].load(), 4u);
}

TEST_F(AnalysisThreadTest, ALappedThreadSkipsTheOverwrittenCycles) {
  AnalysisThread thread(nullptr, daq_.get(), 0, daq_->slot_conditions[0]);
  ASSERT_TRUE(thread.Setup());
  for (uint32_t cycle = 0; cycle < 25; ++cycle) SetChannelSegment(daq_.get(), 0, cycle % kRing + 1, true);
  const AnalysisBatch batch = thread.RunBatch();
  EXPECT_EQ(batch.cycles, kRing - 1);  // cycles 16 to 24: the slot being written next is not read
  EXPECT_EQ(batch.first_slot, 6u);
  EXPECT_EQ(batch.published, 5u);
  EXPECT_EQ(daq_->lost_cycles[0].load(), 16u);
}

// The thread waits for the reference of its window offset before it claims its cycle: while
// it waits, the acquisition can write the cycle's index and readers read it. A cycle the
// acquisition left out is skipped.
TEST_F(AnalysisThreadTest, NoClaimIsHeldWhileWaitingForAnotherChannel) {
  OffsetConfig& o = file_->channels[0].offset_config;
  o.type = OFFSET_WINDOW;
  std::snprintf(o.channel, sizeof o.channel, "%s", file_->channels[1].name);
  o.start_window = -100.0f;
  o.finish_window = -60.0f;
  AnalysisThread thread(nullptr, daq_.get(), 0, daq_->slot_conditions[0]);
  ASSERT_TRUE(thread.Setup());
  SetChannelSegment(daq_.get(), 0, 1, true);
  std::thread analysis([&] { thread.RunBatch(); });
  // Long enough for the thread to be waiting for channel 1 (which it does for a second).
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const bool readable = kordal::acquisition::TryClaimRead(*daq_, 0, 0);
  if (readable) kordal::acquisition::EndRead(*daq_, 0, 0);
  {
    std::lock_guard lock(*daq_->slot_mutexes[1]);
    daq_->analysed_counts[1] = 1;
  }
  analysis.join();
  EXPECT_TRUE(readable) << "the cycle was claimed during the wait";
  EXPECT_EQ(daq_->analysed_counts[0].load(), 1u);
  EXPECT_EQ(classes_[0][0] & kordal::realtime::kClassificationMissingValue, 0);

  // The acquisition left cycle 1 out (its index was held): the analysis skips it.
  kordal::acquisition::ClaimWrite(*daq_, 0, 1);
  EXPECT_FALSE(kordal::acquisition::TryClaimProducerWrite(*daq_, 0, 1));
  kordal::acquisition::EndWrite(*daq_, 0, 1);
  SetChannelSegment(daq_.get(), 0, 2, true);
  {
    std::lock_guard lock(*daq_->slot_mutexes[1]);
    daq_->analysed_counts[1] = 2;
  }
  const std::vector<int> before = Corrections(0);
  EXPECT_EQ(thread.RunBatch().cycles, 1u);
  EXPECT_EQ(Corrections(0), before) << "nothing pegged";
  EXPECT_EQ(daq_->analysed_counts[0].load(), 2u);
  EXPECT_EQ(daq_->lost_cycles[0].load(), 1u) << "counted once, by the acquisition";
}

TEST_F(AnalysisThreadTest, RecordingCopiesFromItsStartUntilFull) {
  FilePtr recording = CrankFile(3, 2);
  DataSource capture;
  capture.file = recording.get();
  daq_->capture_source = &capture;
  daq_->recording_cycles = 3;
  daq_->recording_start_cycle = 4;
  daq_->recording_active = 1;
  AnalysisThread thread(nullptr, daq_.get(), 0, daq_->slot_conditions[0]);
  ASSERT_TRUE(thread.Setup());
  SetChannelSegment(daq_.get(), 0, 9, true);
  EXPECT_EQ(thread.RunBatch().recorded, 3u);
  EXPECT_EQ(daq_->record_counts[0].load(), 3u);
  for (uint32_t k = 0; k < 3; ++k) {
    for (uint32_t j : {0u, 100u, 719u})
      EXPECT_FLOAT_EQ(Get_Channel_Sample(recording.get(), k, j, 0), Get_Channel_Sample(file_.get(), 4 + k, j, 0));
  }
  SetChannelSegment(daq_.get(), 0, 10, true);
  SetChannelSegment(daq_.get(), 0, 1, true);
  EXPECT_EQ(thread.RunBatch().recorded, 0u);
  EXPECT_EQ(daq_->record_counts[0].load(), 3u);
}

TEST_F(AnalysisThreadTest, OtherChannelDataAlreadyAcquiredIsReturnedAtOnce) {
  AnalysisThread thread(nullptr, daq_.get(), 0, daq_->slot_conditions[0]);
  ASSERT_TRUE(thread.Setup());
  SetChannelSegment(daq_.get(), 1, 5, true);
  EXPECT_FLOAT_EQ(thread.Return_Other_Channel_Data(3, 1), file_->channels[1].data[3]);
  EXPECT_EQ(thread.MillisecondsWaitedAtMost(), 0u);
}

// Asked to stop, the acquisition still hands over the cycles the run closed: a value it
// delivers then is read, not taken as missing. Once it has ended, a value that did not come
// is missing at once, and so is a result of a slot that no longer runs.
TEST_F(AnalysisThreadTest, AWaitOutlastsTheStopUntilTheAcquisitionHasEnded) {
  AnalysisThread thread(nullptr, daq_.get(), 0, daq_->slot_conditions[0]);
  ASSERT_TRUE(thread.Setup());
  SetChannelSegment(daq_.get(), 0, 5, true);
  thread.RunBatch();  // the thread's current cycle is now slot 4
  daq_->daq_status = DAQ_FINISHING;
  const uint64_t before = thread.MillisecondsWaitedAtMost();
  float read = 0.0f;
  std::thread waiting([&] { read = thread.Return_Other_Channel_Data(3, 1); });
  for (int i = 0; i < 5000 && thread.MillisecondsWaitedAtMost() == before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  SetChannelSegment(daq_.get(), 1, 5, true);  // channel 1's cycles reach its slot after the stop
  waiting.join();
  EXPECT_FLOAT_EQ(read, file_->channels[1].data[3]);
  EXPECT_EQ(classes_[0][4] & kordal::realtime::kClassificationMissingValue, 0);

  daq_->daq_status = DAQ_ENDED;
  const uint64_t ended = thread.MillisecondsWaitedAtMost();
  EXPECT_TRUE(std::isnan(thread.Return_Other_Channel_Data(7, 1)));
  EXPECT_TRUE(std::isnan(thread.ReturnOtherChannelResult(3, 1, 0)));
  EXPECT_EQ(thread.MillisecondsWaitedAtMost(), ended) << "no wait for what an ended run cannot deliver";
  EXPECT_EQ(classes_[0][4] & kordal::realtime::kClassificationMissingValue,
            kordal::realtime::kClassificationMissingValue);
  EXPECT_FALSE(log_.Contains("Timeout waiting"));
}

TEST_F(AnalysisThreadTest, ASlotWithoutAMutexWaitsOutTheTimeOut) {
  AnalysisThread thread(nullptr, daq_.get(), 0, daq_->slot_conditions[0]);
  std::mutex* mutex = daq_->slot_mutexes[0];
  daq_->slot_mutexes[0] = nullptr;
  EXPECT_EQ(thread.WaitForSegment(40), kordal::realtime::kWaitTimedOut);
  EXPECT_EQ(thread.MillisecondsWaitedAtMost(), 40u) << "the whole time-out is slept, not answered at once";
  daq_->slot_mutexes[0] = mutex;
}

TEST_F(AnalysisThreadTest, PublishingWakesTheStatisticsThread) {
  std::mutex stats_mutex;
  std::condition_variable* const run_condition = daq_->stats_condition;  // the run area's, freed with it
  daq_->stats_condition = &stats_;
  AnalysisThread thread(nullptr, daq_.get(), 0, daq_->slot_conditions[0]);
  ASSERT_TRUE(thread.Setup());
  std::atomic<bool> woken{false};
  std::thread waiter([&] {
    std::unique_lock lock(stats_mutex);
    woken = stats_.wait_for(lock, std::chrono::seconds(5), [&] { return daq_->analysed_counts[0].load() == 3; });
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  SetChannelSegment(daq_.get(), 0, 3, true);
  thread.RunBatch();
  waiter.join();
  daq_->stats_condition = run_condition;
  EXPECT_TRUE(woken);
}

TEST_F(AnalysisThreadTest, TheThreadEndsWhenTheRunFinishes) {
  AnalysisThread thread(nullptr, daq_.get(), 1, daq_->slot_conditions[1]);
  daq_->wait_timeout = 20;
  ASSERT_TRUE(thread.Run(daq_->priority_analysis));
  SetChannelSegment(daq_.get(), 1, 4, true);
  for (int i = 0; i < 5000 && daq_->analysed_counts[1].load() != 4; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(daq_->analysed_counts[1].load(), 4u);
  daq_->daq_status = DAQ_FINISHING;
  kordal::acquisition::WakeAllConsumers(daq_.get());
  EXPECT_EQ(thread.Wait(), 0);
  EXPECT_EQ(daq_->slot_states[1].load(), static_cast<uint32_t>(THREAD_DONE));
  EXPECT_EQ(Corrections(1), (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
}

// Cycles handed over as the run stops are analysed before the threads end, every one each
// slot was given: the end of the run keeps only the cycles every slot has analysed.
TEST_F(AnalysisThreadTest, AtTheStopEverySlotAnalysesWhatWasAcquired) {
  daq_->wait_timeout = 20;
  std::vector<std::unique_ptr<AnalysisThread>> threads;
  for (uint32_t n = 0; n < 2; ++n) {
    threads.push_back(std::make_unique<AnalysisThread>(nullptr, daq_.get(), n, daq_->slot_conditions[n]));
    ASSERT_TRUE(threads.back()->Run(daq_->priority_analysis));
  }
  for (uint32_t n = 0; n < 2; ++n) SetChannelSegment(daq_.get(), n, 4, true);
  for (int i = 0; i < 5000 && (daq_->analysed_counts[0].load() != 4 || daq_->analysed_counts[1].load() != 4); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(daq_->analysed_counts[1].load(), 4u);
  // The last segments arrive once the stop is asked for, slot 0 one cycle ahead.
  daq_->daq_status = DAQ_FINISHING;
  for (uint32_t n = 0; n < 2; ++n)
    for (uint32_t position = 5; position <= (n == 0 ? 7u : 6u); ++position)
      SetChannelSegment(daq_.get(), n, position, true);
  for (const auto& thread : threads) EXPECT_EQ(thread->Wait(), 0);
  EXPECT_EQ(daq_->analysed_counts[0].load(), 7u);
  EXPECT_EQ(daq_->analysed_counts[1].load(), 6u);
  EXPECT_EQ(Corrections(0), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(Corrections(1), (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
  for (uint32_t n = 0; n < 2; ++n) EXPECT_EQ(daq_->slot_states[n].load(), static_cast<uint32_t>(THREAD_DONE));
}

// A slot whose source never delivers times out at every wait and says so once; one that
// stalls after cycles came says so once more.
TEST_F(AnalysisThreadTest, ASilentSlotLogsItsSilenceOnce) {
  const auto silences = [this] {
    const std::vector<std::string> entries = log_.Entries();
    return std::count_if(entries.begin(), entries.end(), [](const std::string& text) {
      return text.find("Analysis thread CH2 (1) timed out waiting for segment signal") != std::string::npos;
    });
  };
  const auto after_time_outs = [&](std::ptrdiff_t logged) {
    for (int i = 0; i < 5000 && silences() < logged; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // ten more time-outs
  };
  std::snprintf(file_->channels[1].name, sizeof file_->channels[1].name, "CH2");
  AnalysisThread thread(nullptr, daq_.get(), 1, daq_->slot_conditions[1]);
  daq_->wait_timeout = 5;
  ASSERT_TRUE(thread.Run(daq_->priority_analysis));
  after_time_outs(1);
  EXPECT_EQ(silences(), 1);

  SetChannelSegment(daq_.get(), 1, 2, true);
  for (int i = 0; i < 5000 && daq_->analysed_counts[1].load() != 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(daq_->analysed_counts[1].load(), 2u);
  after_time_outs(2);
  EXPECT_EQ(silences(), 2);

  daq_->daq_status = DAQ_FINISHING;
  kordal::acquisition::WakeAllConsumers(daq_.get());
  EXPECT_EQ(thread.Wait(), 0);
}

// Ending a recording raises the epoch after clearing the flag; the running thread hands the
// epoch back once the pass that may still have copied is over, so the main window knows when
// the recording buffer is no longer written.
TEST_F(AnalysisThreadTest, TheThreadAcknowledgesAnEndedRecording) {
  AnalysisThread thread(nullptr, daq_.get(), 0, daq_->slot_conditions[0]);
  daq_->wait_timeout = 20;
  ASSERT_TRUE(thread.Run(daq_->priority_analysis));
  daq_->recording_active.store(0);
  daq_->recording_epoch.store(7);
  kordal::acquisition::WakeAllConsumers(daq_.get());
  for (int i = 0; i < 5000 && daq_->record_acks[0].load() != 7; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(daq_->record_acks[0].load(), 7u);
  EXPECT_EQ(daq_->record_acks[1].load(), 0u);  // no thread on slot 1
  daq_->daq_status = DAQ_FINISHING;
  kordal::acquisition::WakeAllConsumers(daq_.get());
  EXPECT_EQ(thread.Wait(), 0);
}

// A time channel's buffer goes into the recording when the recording fills, oldest first.
TEST(TimeChannelTest, RecordingReceivesTheTimeBufferInTimeOrder) {
  Initialise_Analysis_Types();
  for (bool wrapped : {true, false}) {
    FilePtr live = TimeFile(8, 1);
    FilePtr recorded = TimeFile(8, 1);
    std::fill_n(recorded->channels[0].data, 8, -1.0f);
    AnalysisCollection collection{};
    std::vector<AnalysisConfig> configs;
    std::vector<std::vector<uint8_t>> states, classes;
    AnalysisThreadTest::Configure(live.get(), &collection, configs, states, classes);
    DataSource source, capture;
    source.file = live.get();
    source.analysis = &collection;
    capture.file = recorded.get();
    auto daq = std::make_unique<DAQStructure>();
    daq->daq_source = &source;
    daq->capture_source = &capture;
    daq->cycles = kRing;
    ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(daq.get(), 1));
    daq->recording_active = 1;
    daq->recording_cycles = 2;
    daq->time_channels_enabled = 1;
    daq->time_data_wrapped = wrapped ? 1 : 0;
    daq->time_data_position = 3;
    LogCapture log(LOG_SILENT);
    {
      AnalysisThread thread(nullptr, daq.get(), 0, daq->slot_conditions[0]);
      ASSERT_TRUE(thread.Setup());
      SetChannelSegment(daq.get(), 0, 1, true);
      EXPECT_EQ(thread.RunBatch().recorded, 0u);
      EXPECT_EQ(daq->record_counts[0].load(), 1u);
      SetChannelSegment(daq.get(), 0, 2, true);
      EXPECT_EQ(thread.RunBatch().recorded, 8u);
      EXPECT_EQ(daq->record_counts[0].load(), 2u);
      EXPECT_EQ(daq->analysed_counts[0].load(), 2u);
    }
    const std::vector<float> expected =
        wrapped ? std::vector<float>{3, 4, 5, 6, 7, 0, 1, 2} : std::vector<float>{0, 1, 2, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<float>(recorded->channels[0].data, recorded->channels[0].data + 8), expected);
    daq->capture_source = nullptr;
    FreeDAQConfig(daq.get());
  }
  Free_Analysis_Types();
}

}  // namespace
