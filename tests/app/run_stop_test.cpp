// The end of a run without a display: the end-of-run processing on small rings (every value
// is its ring position, so a rotation shows where each cycle went), the statistics it
// recomputes against closed forms, and the wait for the run threads with its sleeps counted.
#include "app/run/run_stop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "support/log_capture.h"
#include "tests/support/resident_pages.h"

namespace {

using namespace kordal::app;
using std::chrono::milliseconds;

constexpr uint32_t kTypes = AnalysisType::NUMBER_OF_BUILTIN_TYPES;
constexpr float kSentinel = -12345.0f;

// A live data file with its analysis, laid out as a run leaves it: rings of N + M cycles.
class EndOfRun : public ::testing::Test {
 protected:
  void SetUp() override {
    Free_Analysis_Types();
    Initialise_Analysis_Types();
  }
  void TearDown() override {
    Release_AnalysisCollection(collection_);
    std::free(collection_);
    Release_FileData(file_);
    std::free(file_);
    FreeDAQConfig(&daq_);
    Free_Analysis_Types();
  }

  // `channels` slots on a ring of n + m cycles, statistics over s cycles.
  void Build(uint32_t n, uint32_t m, uint32_t s, uint32_t channels) {
    daq_.cycles = n;
    daq_.buffer_cycles = m;
    daq_.stats_cycles = s;
    daq_.clock_type = CLOCK_CRANK_ANGLE;
    daq_.realtime_stats = STATS_CYLINDER;
    ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq_, channels));
    r_ = n + m;
    file_ = Create_FileData();
    file_->number_of_cycles = n;
    file_->number_of_channels = channels;
    file_->channels = static_cast<ChannelData*>(std::calloc(channels, sizeof(ChannelData)));
    collection_ = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
    collection_->number_of_configs = channels;
    collection_->configs = static_cast<AnalysisConfig*>(std::calloc(channels, sizeof(AnalysisConfig)));
    for (uint32_t i = 0; i < channels; ++i) {
      Initialise_Channel(&file_->channels[i]);
      std::snprintf(file_->channels[i].name, sizeof(file_->channels[i].name), "Channel %u", i + 1);
      AnalysisConfig& c = collection_->configs[i];
      c.channel = i;
      c.cycles = n;
      c.number_of_types = kTypes;
      c.requested = static_cast<uint8_t*>(std::calloc(kTypes, 1));
      c.results = static_cast<ChannelData*>(std::calloc(kTypes, sizeof(ChannelData)));
      c.cycle_statistics = static_cast<CycleStatistics*>(std::calloc(kTypes, sizeof(CycleStatistics)));
      c.statistics_arrays = static_cast<StatisticsArray*>(std::calloc(kTypes, sizeof(StatisticsArray)));
      c.statistics_lengths = static_cast<uint32_t*>(std::calloc(kTypes, sizeof(uint32_t)));
      for (uint32_t t = 0; t < kTypes; ++t) c.cycle_statistics[t].mean = kSentinel;
    }
  }

  // A record of `spc` values per cycle (1 for per-cycle kinds), value = ring position.
  static void Fill(ChannelData* c, uint32_t kind, uint32_t spc, uint32_t cycles) {
    c->abscissa.type = kind;
    c->samples_per_cycle = kind == ABSCISSA_CYCLE ? cycles : spc;
    const uint32_t block = kind == ABSCISSA_CYCLE || kind == ABSCISSA_EVENT ? 1 : spc;
    c->data = static_cast<float*>(std::malloc(sizeof(float) * block * cycles));
    for (uint32_t k = 0; k < cycles; ++k)
      for (uint32_t p = 0; p < block; ++p) c->data[k * block + p] = static_cast<float>(k);
  }
  void Raw(uint32_t i, uint32_t kind, uint32_t spc, uint32_t type = CHANNEL_CYLPR) {
    file_->channels[i].type = type;
    Fill(&file_->channels[i], kind, spc, r_);
  }
  ChannelData* Result(uint32_t i, uint32_t type, uint32_t kind, uint32_t spc, uint8_t state = ANALYSIS_REQUESTED) {
    AnalysisConfig& c = collection_->configs[i];
    c.requested[type] = state;
    Fill(&c.results[type], kind, spc, r_);
    return &c.results[type];
  }
  void Classifications(uint32_t i) {
    uint8_t*& bytes = collection_->configs[i].cycle_classification;
    bytes = static_cast<uint8_t*>(std::malloc(r_));
    for (uint32_t k = 0; k < r_; ++k) bytes[k] = static_cast<uint8_t>(k);
  }
  // Ring position of cycle k of a record after the processing.
  static float CycleOf(const ChannelData& c, uint32_t k) {
    const uint32_t block =
        c.abscissa.type == ABSCISSA_CYCLE || c.abscissa.type == ABSCISSA_EVENT ? 1 : c.samples_per_cycle;
    return c.data[k * block];
  }
  void Process(uint32_t mark, bool full) {
    EndOfRunInput input;
    input.mark = mark;
    input.ringFull = full;
    input.status = [this](const char* format, const std::string& name) { statuses_.push_back(format + name); };
    input.allocate = allocate_;
    ProcessEndOfRun(&daq_, file_, collection_, input);
  }

  DAQStructure daq_;
  FileData* file_ = nullptr;
  AnalysisCollection* collection_ = nullptr;
  uint32_t r_ = 0;
  std::vector<std::string> statuses_;
  void* (*allocate_)(std::size_t) = std::malloc;
};

TEST_F(EndOfRun, AFullRingWithTheMarkAtTheEndRotatesNothing) {
  Build(6, 2, 3, 1);
  Raw(0, ABSCISSA_CRANKANGLE, 4);
  Classifications(0);
  Process(6, true);
  for (uint32_t k = 0; k < r_; ++k) EXPECT_EQ(CycleOf(file_->channels[0], k), k);
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(collection_->configs[0].cycle_classification[k], k);
}

TEST_F(EndOfRun, AFullRingPutsTheNewestCyclesFirst) {
  Build(100, 20, 10, 1);
  Raw(0, ABSCISSA_CRANKANGLE, 3);
  ChannelData* imep = Result(0, AnalysisType::GROSS_IMEP, ABSCISSA_CYCLE, 1);
  ChannelData* trace = Result(0, AnalysisType::MFB, ABSCISSA_CRANKANGLE, 5);
  ChannelData* unkept = Result(0, AnalysisType::NET_IMEP, ABSCISSA_CYCLE, 1, ANALYSIS_DEFAULT);
  Classifications(0);
  Process(30, true);
  for (uint32_t k = 0; k < r_; ++k) {
    const float expected = static_cast<float>((50 + k) % 120);
    EXPECT_EQ(CycleOf(file_->channels[0], k), expected) << k;
    EXPECT_EQ(CycleOf(*imep, k), expected) << k;
    EXPECT_EQ(CycleOf(*trace, k), expected) << k;
    EXPECT_EQ(CycleOf(*unkept, k), k) << k;  // not kept: left in ring order
  }
  const uint8_t* bytes = collection_->configs[0].cycle_classification;
  for (uint32_t k = 0; k < 70; ++k) EXPECT_EQ(bytes[k], 50 + k);
  for (uint32_t k = 0; k < 30; ++k) EXPECT_EQ(bytes[70 + k], k);
  EXPECT_EQ(file_->number_of_cycles, 100u);
  // The cycle-value statistics cover the last S cycles of the linear file: 90 .. 99, which
  // hold ring positions 20 .. 29 (mean 24.5, sample deviation sqrt(110 / 12)).
  const CycleStatistics& stats = collection_->configs[0].cycle_statistics[AnalysisType::GROSS_IMEP];
  EXPECT_NEAR(stats.mean, 24.5, 1e-5);
  EXPECT_NEAR(stats.std_dev, std::sqrt(110.0 / 12.0), 1e-5);
  EXPECT_NE(statuses_.end(), std::find(statuses_.begin(), statuses_.end(), "Post processing channel '%s'Channel 1"));
  EXPECT_EQ(statuses_.back(), "Calculating Group Statistics");
}

TEST_F(EndOfRun, AMarkPastTheShownCyclesRotatesFromMarkMinusN) {
  Build(100, 20, 10, 1);
  Raw(0, ABSCISSA_CRANKANGLE, 2);
  Classifications(0);
  Process(110, true);
  for (uint32_t k = 0; k < 100; ++k) EXPECT_EQ(CycleOf(file_->channels[0], k), 10 + k);
  for (uint32_t k = 0; k < 100; ++k) EXPECT_EQ(collection_->configs[0].cycle_classification[k], 10 + k);
}

TEST_F(EndOfRun, NothingAnalysedZeroesEveryCycleOfTheFourLayouts) {
  Build(8, 2, 4, 4);
  Raw(0, ABSCISSA_CRANKANGLE, 3);
  Raw(1, ABSCISSA_FREQUENCY, 5);
  Raw(2, ABSCISSA_CYCLE, 1, CHANNEL_ENG_SPEED);
  Raw(3, ABSCISSA_EVENT, 1, CHANNEL_ENG_SPEED);
  ChannelData* imep = Result(0, AnalysisType::GROSS_IMEP, ABSCISSA_CYCLE, 1);
  Classifications(0);
  Process(0, false);
  for (uint32_t i = 0; i < 4; ++i) {
    const ChannelData& c = file_->channels[i];
    const uint32_t values =
        c.abscissa.type == ABSCISSA_CYCLE || c.abscissa.type == ABSCISSA_EVENT ? r_ : r_ * c.samples_per_cycle;
    for (uint32_t v = 0; v < values; ++v) EXPECT_EQ(c.data[v], 0.0f) << i << " " << v;
  }
  for (uint32_t k = 0; k < r_; ++k) EXPECT_EQ(imep->data[k], 0.0f);
  for (uint32_t k = 0; k < r_; ++k) EXPECT_EQ(collection_->configs[0].cycle_classification[k], 0);
  // A window of no cycles computes nothing.
  EXPECT_EQ(collection_->configs[0].cycle_statistics[AnalysisType::GROSS_IMEP].mean, kSentinel);
  // The file holds no cycle: none of the zeroed slots passes for a measured one.
  EXPECT_EQ(file_->number_of_cycles, 0u);
  EXPECT_EQ(file_->channels[2].samples_per_cycle, 0u);
  EXPECT_EQ(collection_->configs[0].cycles, 0u);
  EXPECT_EQ(Held_Cycles(file_), r_);
}

// A short run's rings past the analysed cycles read as zeros without being written: their
// pages go back, so a run of a few cycles leaves no more resident than it filled.
TEST_F(EndOfRun, TheUnanalysedTailOfAShortRunIsGivenBackNotWritten) {
  constexpr uint32_t kSamples = 7200, kMark = 10;
  Build(100, 10, 100, 1);
  Raw(0, ABSCISSA_CRANKANGLE, kSamples);
  ChannelData* trace = Result(0, AnalysisType::PRESSURE_RISE_RATE, ABSCISSA_CRANKANGLE, kSamples);
  Process(kMark, false);
  for (const ChannelData* c : std::initializer_list<const ChannelData*>{&file_->channels[0], trace}) {
    const float* tail = c->data + size_t{kMark} * kSamples;
    const size_t bytes = size_t{r_ - kMark} * kSamples * sizeof(float);
    EXPECT_LE(kordal::testing::ResidentPages(tail, bytes), 2u);  // the partial pages at either end
    EXPECT_TRUE(std::all_of(tail, tail + bytes / sizeof(float), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(CycleOf(*c, kMark - 1), static_cast<float>(kMark - 1));  // the analysed cycles stay
  }
}

TEST_F(EndOfRun, AMarkBelowTheStatisticsWindowTakesCyclesUpToIt) {
  Build(50, 10, 20, 1);
  Raw(0, ABSCISSA_CRANKANGLE, 2);
  ChannelData* imep = Result(0, AnalysisType::GROSS_IMEP, ABSCISSA_CYCLE, 1);
  for (uint32_t k = 0; k < r_; ++k) imep->data[k] = static_cast<float>(k + 1);
  Process(7, false);
  // Cycles 0 .. 6 hold 1 .. 7: mean 4, sample deviation sqrt(7 x 8 / 12); the tail is zeroed.
  const CycleStatistics& stats = collection_->configs[0].cycle_statistics[AnalysisType::GROSS_IMEP];
  EXPECT_NEAR(stats.mean, 4.0, 1e-6);
  EXPECT_NEAR(stats.std_dev, std::sqrt(7.0 * 8.0 / 12.0), 1e-5);
  EXPECT_NEAR(stats.minimum, 1.0, 1e-6);
  EXPECT_NEAR(stats.maximum, 7.0, 1e-6);
  for (uint32_t k = 7; k < r_; ++k) EXPECT_EQ(imep->data[k], 0.0f);
  for (uint32_t k = 0; k < 7; ++k) EXPECT_EQ(imep->data[k], k + 1.0f);
}

TEST_F(EndOfRun, ASpectrumWithoutAFrequencyPartnerIsShiftedButGetsNoStatistics) {
  Build(10, 2, 5, 1);
  Raw(0, ABSCISSA_CRANKANGLE, 2);
  ChannelData* lonely = Result(0, AnalysisType::MFB, ABSCISSA_FREQUENCY, 4);
  AnalysisConfig& config = collection_->configs[0];
  config.statistics_lengths[AnalysisType::MFB] = 1000;
  Allocate_StatisticsArray(&config.statistics_arrays[AnalysisType::MFB], 1000);
  for (uint32_t b = 0; b < 1000; ++b) config.statistics_arrays[AnalysisType::MFB].mean[b] = kSentinel;
  daq_.analysis_config.fft_stats_maximum = 100.0f;
  daq_.analysis_config.fft_stats_resolution = 10.0f;
  Process(4, true);
  for (uint32_t k = 0; k < r_; ++k) EXPECT_EQ(CycleOf(*lonely, k), (k + 6) % r_);
  for (uint32_t b = 0; b < 1000; ++b) ASSERT_EQ(config.statistics_arrays[AnalysisType::MFB].mean[b], kSentinel);
}

TEST_F(EndOfRun, ATimeChannelInACrankAngleRunShiftsOnlyItsTimeRing) {
  Build(10, 2, 5, 2);
  Raw(0, ABSCISSA_CRANKANGLE, 2);
  ChannelData& time = file_->channels[1];
  time.abscissa.type = ABSCISSA_TIME;
  time.samples_per_cycle = 40;
  time.data = static_cast<float*>(std::malloc(40 * sizeof(float)));
  for (uint32_t k = 0; k < 40; ++k) time.data[k] = static_cast<float>(k);
  ChannelData* result = Result(1, AnalysisType::GROSS_IMEP, ABSCISSA_CYCLE, 1);
  daq_.time_data_position.store(15);
  daq_.time_data_wrapped.store(1);
  Process(4, true);
  for (uint32_t k = 0; k < 40; ++k) EXPECT_EQ(time.data[k], (k + 15) % 40);
  for (uint32_t k = 0; k < r_; ++k) EXPECT_EQ(result->data[k], k);  // untouched
  EXPECT_EQ(collection_->configs[1].cycle_statistics[AnalysisType::GROSS_IMEP].mean, kSentinel);

  daq_.time_data_wrapped.store(0);
  daq_.time_data_position.store(25);
  Process(4, true);
  for (uint32_t k = 25; k < 40; ++k) EXPECT_EQ(time.data[k], 0.0f);
  EXPECT_EQ(time.data[0], 15.0f);
}

TEST_F(EndOfRun, ATimeBasedRunShiftsItsAcquisitionChannels) {
  Build(10, 2, 5, 2);
  daq_.clock_type = CLOCK_TIME;
  daq_.analogue_count = 1;
  for (uint32_t i = 0; i < 2; ++i) {
    ChannelData& c = file_->channels[i];
    c.abscissa.type = ABSCISSA_TIME;
    c.samples_per_cycle = 20;
    c.data = static_cast<float*>(std::malloc(20 * sizeof(float)));
    for (uint32_t k = 0; k < 20; ++k) c.data[k] = static_cast<float>(k);
  }
  daq_.time_data_position.store(5);
  daq_.time_data_wrapped.store(1);
  Process(0, false);
  for (uint32_t k = 0; k < 20; ++k) EXPECT_EQ(file_->channels[0].data[k], (k + 5) % 20);
  for (uint32_t k = 0; k < 20; ++k) EXPECT_EQ(file_->channels[1].data[k], k);  // not an acquisition channel
}

TEST_F(EndOfRun, APendingCloseLeavesEverythingAsItWas) {
  Build(10, 2, 5, 1);
  Raw(0, ABSCISSA_CRANKANGLE, 2);
  Classifications(0);
  daq_.close_pending.store(1);
  Process(4, true);
  for (uint32_t k = 0; k < r_; ++k) EXPECT_EQ(CycleOf(file_->channels[0], k), k);
  for (uint32_t k = 0; k < r_; ++k) EXPECT_EQ(collection_->configs[0].cycle_classification[k], k);
  EXPECT_TRUE(statuses_.empty());
}

TEST_F(EndOfRun, AClassificationBufferThatCannotBeAllocatedIsZeroed) {
  Build(10, 2, 5, 1);
  Raw(0, ABSCISSA_CRANKANGLE, 2);
  Classifications(0);
  allocate_ = [](std::size_t) -> void* { return nullptr; };
  {
    LogCapture log(LOG_FATAL - 10);  // a debug level that does not let the fatal report through
    Process(4, true);
  }
  EXPECT_EQ(CycleOf(file_->channels[0], 0), 6.0f);
  for (uint32_t k = 0; k < r_; ++k) EXPECT_EQ(collection_->configs[0].cycle_classification[k], 0);
}

// The wait for the run threads, with its passes counted.
class RunWait : public ::testing::Test {
 protected:
  void SetUp() override {
    daq_.cycles = 4;
    ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq_, 2));
    daq_.daq_status.store(DAQ_ENDED);
    for (uint32_t i = 0; i < 2; ++i) daq_.slot_states[i].store(THREAD_DONE);
    daq_.state_stats.store(THREAD_DONE);
    daq_.state_recording.store(THREAD_DONE);
    hooks_.daq = [this] { return record_; };
    hooks_.closing = [this] { return closing_; };
    hooks_.dispatch = [this] { ++dispatches_; };
    hooks_.sleep = [this](milliseconds d) {
      EXPECT_EQ(d, milliseconds(50));
      EXPECT_TRUE(RunWaitInProgress());
      ++sleeps_;
      if (on_sleep_) on_sleep_(sleeps_);
    };
  }
  void TearDown() override { FreeDAQConfig(&daq_); }

  DAQStructure daq_;
  DAQStructure* record_ = &daq_;
  bool closing_ = false;
  int sleeps_ = 0;
  int dispatches_ = 0;
  std::function<void(int)> on_sleep_;
  RunWaitHooks hooks_;
};

TEST_F(RunWait, ThreadsAlreadyDoneTakeOnePass) {
  LogCapture log;
  const RunWaitResult result = WaitForRunThreads(30000, THREAD_DONE, hooks_);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.passes, 1u);
  EXPECT_EQ(sleeps_, 1);
  EXPECT_EQ(dispatches_, 1);
  EXPECT_TRUE(log.Contains("All threads present and correct after 50 ms"));
  EXPECT_TRUE(log.Contains("Analysis thread 1: 5"));
  EXPECT_FALSE(RunWaitInProgress());
}

TEST_F(RunWait, ThreadsThatDoNotExistAreNeitherWaitedForNorWoken) {
  // Without CAN output messages, VISION channels or low-speed inputs their words mean nothing.
  daq_.state_can_output.store(THREAD_RUNNING);
  daq_.state_vision.store(THREAD_RUNNING);
  daq_.state_ls_input.store(THREAD_RUNNING);
  const RunWaitResult result = WaitForRunThreads(30000, THREAD_DONE, hooks_);
  EXPECT_EQ(result.passes, 1u);
  EXPECT_FALSE(result.timedOut);
}

TEST_F(RunWait, AThreadThatNeverEndsTimesOutAfter601Sleeps) {
  LogCapture log;
  daq_.slot_states[1].store(THREAD_RUNNING);
  const RunWaitResult result = WaitForRunThreads(30000, THREAD_DONE, hooks_);
  EXPECT_TRUE(result.timedOut);
  EXPECT_EQ(sleeps_, 601);
  EXPECT_EQ(result.elapsedMs, 30050u);
  EXPECT_TRUE(log.Contains("Timed out waiting for DAQ threads to complete"));
  EXPECT_TRUE(log.Contains("Analysis thread 1 still running (3)"));
  EXPECT_FALSE(log.Contains("All threads present"));
  EXPECT_TRUE(AnyRunThreadAlive(daq_));
}

TEST_F(RunWait, AThreadThatNeverStartedIsNotAliveAfterAWait) {
  daq_.state_recording.store(THREAD_INITIALISING);
  EXPECT_TRUE(AnyRunThreadAlive(daq_, true, true));
  EXPECT_FALSE(AnyRunThreadAlive(daq_, true, false));
  daq_.daq_status.store(DAQ_FINISHING);
  EXPECT_TRUE(AnyRunThreadAlive(daq_, true, false));
  EXPECT_FALSE(AnyRunThreadAlive(daq_, false, false));
}

TEST_F(RunWait, ThreadsThatEndDuringTheWaitEndIt) {
  daq_.daq_status.store(DAQ_FINISHING);
  daq_.state_recording.store(THREAD_FINISHING);
  on_sleep_ = [this](int n) {
    if (n == 3) daq_.daq_status.store(DAQ_ENDED);
    if (n == 5) daq_.state_recording.store(THREAD_DONE);
  };
  const RunWaitResult result = WaitForRunThreads(30000, THREAD_DONE, hooks_);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(sleeps_, 6);
  EXPECT_EQ(result.elapsedMs, 300u);
  EXPECT_FALSE(AnyRunThreadAlive(daq_));
}

TEST_F(RunWait, AClosingWindowEndsTheWaitAsIfItSucceeded) {
  LogCapture log;
  daq_.slot_states[0].store(THREAD_RUNNING);
  on_sleep_ = [this](int n) {
    if (n == 4) closing_ = true;
  };
  const RunWaitResult result = WaitForRunThreads(30000, THREAD_DONE, hooks_);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(sleeps_, 4);
  EXPECT_TRUE(log.Contains("All threads present and correct after 150 ms"));
}

TEST_F(RunWait, ARecordGoneDuringTheWaitEndsItQuietly) {
  LogCapture log;
  daq_.slot_states[0].store(THREAD_RUNNING);
  on_sleep_ = [this](int n) {
    if (n == 2) record_ = nullptr;
  };
  const RunWaitResult result = WaitForRunThreads(30000, THREAD_DONE, hooks_);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(sleeps_, 2);
  EXPECT_FALSE(log.Contains("All threads present"));
}

TEST(RunStop, TheRecordingBufferIsReleasedButKept) {
  DAQStructure daq;
  EXPECT_FALSE(ReleaseRecordingBuffer(&daq));
  DataSource capture;
  capture.file = Create_FileData();
  capture.file->number_of_channels = 2;
  capture.file->channels = static_cast<ChannelData*>(std::calloc(2, sizeof(ChannelData)));
  for (uint32_t i = 0; i < 2; ++i) {
    Initialise_Channel(&capture.file->channels[i]);
    capture.file->channels[i].data = static_cast<float*>(std::malloc(64));
  }
  capture.analysis = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
  daq.capture_source = &capture;
  EXPECT_TRUE(ReleaseRecordingBuffer(&daq));
  EXPECT_EQ(capture.file->channels, nullptr);
  EXPECT_EQ(capture.file->number_of_channels, 0u);
  EXPECT_EQ(daq.capture_source, &capture);
  daq.capture_source = nullptr;
  std::free(capture.analysis);
  Release_FileData(capture.file);
  std::free(capture.file);
}

TEST(RunStop, ReturningToOfflineIdlesEveryThreadAndAsksTheXCPSlaveToRefresh) {
  DAQStructure daq;
  daq.cycles = 4;
  ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq, 2));
  daq.daq_status.store(DAQ_ENDED);
  daq.slot_states[0].store(THREAD_DONE);
  daq.state_display.store(THREAD_RUNNING);
  daq.state_recording.store(THREAD_DONE);
  daq.daq_sub_state.store(ACQUIRING);
  ReturnToOffline(&daq, true);
  EXPECT_EQ(daq.daq_status.load(), DAQ_OFFLINE);
  EXPECT_EQ(daq.slot_states[0].load(), THREAD_IDLE);
  EXPECT_EQ(daq.slot_states[1].load(), THREAD_IDLE);
  EXPECT_EQ(daq.state_display.load(), THREAD_IDLE);
  EXPECT_EQ(daq.state_recording.load(), THREAD_IDLE);
  EXPECT_EQ(daq.xcp_refresh_request.load(), 1);
  EXPECT_EQ(daq.daq_sub_state.load(), 0u);
  daq.xcp_refresh_request.store(0);
  ReturnToOffline(&daq, false);
  EXPECT_EQ(daq.xcp_refresh_request.load(), 0);
  FreeDAQConfig(&daq);
}

}  // namespace
