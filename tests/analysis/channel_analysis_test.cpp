#include "analysis/channel_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "analysis/work_results.h"
#include "tests/support/offline_fixture.h"
#include "tests/support/recording_plugin.h"
#include "util/utilities.h"

namespace AT = AnalysisType;
namespace rec = recording_plugin;

namespace {

const std::vector<uint32_t> kPressureTypes = {AT::GROSS_IMEP,      AT::NET_IMEP,      AT::MAX_PRESSURE,
                                              AT::MAX_PRESSURE_CA, AT::MINIMUM_VALUE, AT::MISFIRE_F};

// Every result buffer of every configuration, as bytes.
std::vector<std::vector<char>> Snapshot(const AnalysisCollection& collection) {
  std::vector<std::vector<char>> all;
  for (uint32_t i = 0; i < collection.number_of_configs; ++i) {
    const AnalysisConfig& config = collection.configs[i];
    for (uint32_t t = 0; t < config.number_of_types; ++t) {
      const ChannelData& r = config.results[t];
      if (r.data == nullptr) continue;
      const char* bytes = reinterpret_cast<const char*>(r.data);
      const size_t per_cycle = r.abscissa.type == ABSCISSA_CYCLE ? 1 : r.samples_per_cycle;
      all.emplace_back(bytes, bytes + sizeof(float) * size_t{config.cycles} * per_cycle);
    }
    const char* flags = reinterpret_cast<const char*>(config.cycle_classification);
    all.emplace_back(flags, flags + config.cycles);
  }
  return all;
}

}  // namespace

TEST_F(OfflineTest, ResultsAreIdenticalWithOneTwoAndEightThreads) {
  std::vector<std::vector<char>> reference;
  for (const uint32_t threads : {1u, 1u, 2u, 8u}) {
    SCOPED_TRACE(threads);
    Release_AnalysisCollection(&collection_);
    MakeEngine(4, 100, 720, [](uint32_t n, uint32_t c) { return 2.0 + 0.01 * c + 0.1 * n; });
    for (uint32_t n = 0; n < 4; ++n) AddConfig(n, kPressureTypes);
    Analyse_File_Channels(file_.get(), &collection_, threads, false, nullptr);
    EXPECT_FALSE(Is_Analysis_Running());
    const auto results = Snapshot(collection_);
    if (reference.empty())
      reference = results;
    else {
      ASSERT_EQ(results.size(), reference.size());
      for (size_t i = 0; i < results.size(); ++i) EXPECT_TRUE(results[i] == reference[i]) << "buffer " << i;
    }
  }
}

// The per-sample statistics of each pressure channel, gathered while its cycles are analysed,
// against their definition over the channel's samples as the analysis leaves them.
TEST_F(OfflineTest, SampleStatisticsOfThePressuresMatchTheirDefinition) {
  constexpr uint32_t kCycles = 40;
  MakeEngine(2, kCycles, 720, [](uint32_t n, uint32_t c) { return 2.0 + 0.03 * c + 0.2 * n; });
  for (uint32_t n = 0; n < 2; ++n) AddConfig(n, kPressureTypes);
  Analyse_File_Channels(file_.get(), &collection_, 2, false, nullptr);
  for (uint32_t n = 0; n < 2; ++n) {
    const ChannelData& ch = file_->channels[n];
    const StatisticsArray& got = collection_.configs[n].channel_sample_statistics;
    ASSERT_NE(got.mean, nullptr);
    for (uint32_t j = 0; j < ch.samples_per_cycle; ++j) {
      double sum = 0;
      float low = ch.data[j], high = ch.data[j];
      for (uint32_t c = 0; c < kCycles; ++c) {
        const float v = ch.data[size_t{c} * ch.samples_per_cycle + j];
        sum += v;
        low = std::min(low, v);
        high = std::max(high, v);
      }
      const double mean = sum / kCycles;
      double squares = 0;
      for (uint32_t c = 0; c < kCycles; ++c) {
        const double d = ch.data[size_t{c} * ch.samples_per_cycle + j] - mean;
        squares += d * d;
      }
      ASSERT_EQ(got.values[j], static_cast<float>(sum)) << n << " " << j;
      ASSERT_EQ(got.mean[j], static_cast<float>(mean)) << n << " " << j;
      ASSERT_EQ(got.minimum[j], low) << n << " " << j;
      ASSERT_EQ(got.maximum[j], high) << n << " " << j;
      ASSERT_NEAR(got.std_dev[j], std::sqrt(squares / (kCycles - 1)), 1e-4 * (1 + std::fabs(mean))) << n << " " << j;
    }
  }
}

// CYL1 takes its start of combustion from the results of CYL2, which comes later in the
// same stage: it must read CYL2's finished values on any number of threads.
TEST_F(OfflineTest, StartOfCombustionFromAChannelOfTheSameStageReadsItsFinishedResults) {
  for (const uint32_t threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    Release_AnalysisCollection(&collection_);
    MakeEngine(3, 20);
    SOCConfig& taken = file_->channels[0].soc_config;
    taken.type = SOC_CYC_CHANNEL;
    std::snprintf(taken.channel, sizeof taken.channel, "CYL2");
    for (uint32_t n : {1u, 2u}) {
      file_->channels[n].soc_config.type = SOC_FIXED;
      file_->channels[n].soc_config.fixed_value = n == 1 ? -7.0f : -3.0f;
    }
    for (uint32_t n = 0; n < 3; ++n) AddConfig(n, {AT::START_OF_COMBUSTION});
    Analyse_File_Channels(file_.get(), &collection_, threads, false, nullptr);
    for (uint32_t c = 0; c < 20; ++c) ASSERT_EQ(collection_.configs[0].results[AT::START_OF_COMBUSTION].data[c], -7.0f);
  }
}

TEST_F(OfflineTest, TaskStatusRunsFromWaitingToFinished) {
  const uint32_t plugin = rec::Register(1);
  MakeEngine(1, 3);
  AnalysisConfig& config = AddConfig(0, {AT::GROSS_IMEP});
  config.requested[plugin] = ANALYSIS_REQUESTED;
  ChannelAnalysisTask task{file_.get(), &collection_, 0, 0, {0.0f, 100.0f, nullptr}, TASK_WAITING};
  rec::watched_task = &task;
  EXPECT_EQ(Analyse_Channel(&task), 0);
  rec::watched_task = nullptr;
  EXPECT_EQ(task.status.load(), TASK_FINISHED);
  ASSERT_FALSE(rec::calls.empty());
  for (const rec::Call& call : rec::calls) EXPECT_EQ(call.task_status, TASK_RUNNING);

  // A channel without a configuration finishes at once and says nothing.
  ChannelAnalysisTask orphan{file_.get(), &collection_, 5, 0, {}, TASK_WAITING};
  Analyse_Channel(&orphan);
  EXPECT_EQ(orphan.status.load(), TASK_FINISHED);
  file_->channels[0].loaded = 0;
  Analyse_Channel(&task);
  EXPECT_TRUE(Logged("Cannot analyse channel CYL1 as it is not loaded\n"));
  EXPECT_EQ(task.status.load(), TASK_FINISHED);
}

TEST_F(OfflineTest, FileAnalysisHoldsTheRegistryAgainstReRegistration) {
  const uint32_t plugin = rec::Register(1);
  MakeEngine(2, 3);
  for (uint32_t n = 0; n < 2; ++n) AddConfig(n, {AT::GROSS_IMEP}).requested[plugin] = ANALYSIS_REQUESTED;
  Analyse_File_Channels(file_.get(), &collection_, 2, false, nullptr);
  ASSERT_EQ(rec::Of(rec::INITIALISE, plugin).size(), 2u);
  for (const rec::Call& call : rec::calls) EXPECT_TRUE(call.analysis_running);
  EXPECT_FALSE(Is_Analysis_Running());
}

TEST_F(OfflineTest, MisfireCountsAreLoggedWithTheirPercentage) {
  MakeEngine(1, 100, 720, [](uint32_t, uint32_t c) { return c == 7 || c == 40 || c == 93 ? 1.0 : 3.0; });
  AddConfig(0, {AT::GROSS_IMEP});
  ChannelAnalysisTask task{file_.get(), &collection_, 0, 0, {}, TASK_WAITING};
  Analyse_Channel(&task);
  EXPECT_TRUE(Logged("CYL1: Misfire detected in 3% (3) of cycles\n"));
  EXPECT_FALSE(Logged("Slow burns detected"));
  EXPECT_FALSE(Logged("Knock detected"));
}

TEST_F(OfflineTest, ResultBeyondItsLimitIsReported) {
  MakeEngine(1, 3);
  AnalysisConfig& config = AddConfig(0, {AT::BURN_ANGLE_1});
  CycleStatistics& st = config.cycle_statistics[AT::BURN_ANGLE_1];
  st.minimum = 0.0f;
  st.maximum = 25.0f;
  st.std_dev = 1.0f;
  Check_Result_Limits(file_.get(), &config);
  const std::string expected = std::string("WARNING: CYL1 ") + Get_Analysis_Type_Short_Name(AT::BURN_ANGLE_1) +
                               " calculated max (25.000000) exceeds maximum (18.000000)\n";
  EXPECT_TRUE(Logged(expected)) << expected;
  EXPECT_EQ(LevelOf(expected), LOG_WARNING);
  EXPECT_FALSE(Logged("calculated min"));
}

TEST_F(OfflineTest, SpectraOfDifferentSizesAreNotCombined) {
  MakeEngine(1, 3);
  AnalysisConfig& config = AddConfig(0, {AT::FFT, AT::FFT_FREQUENCY});
  ChannelData& axis = config.results[AT::FFT_FREQUENCY];
  ASSERT_GT(axis.samples_per_cycle, 1u);
  --axis.samples_per_cycle;
  Update_Result_Statistics(&config);
  ++axis.samples_per_cycle;
  EXPECT_EQ(LevelOf("samples_per_cycle do not match\n"), LOG_ERROR);
}

TEST_F(OfflineTest, OffsetCorrectionIsAppliedOnceForTheSameSettings) {
  MakeEngine(1, 2);
  ChannelData& ch = file_->channels[0];
  ch.offset_config.type = OFFSET_FIXED;
  ch.offset_config.fixed_value = 1.5f;
  AddConfig(0, {AT::GROSS_IMEP});
  const float raw = ch.data[10];
  ChannelAnalysisTask task{file_.get(), &collection_, 0, 0, {}, TASK_WAITING};
  Analyse_Channel(&task);
  const float corrected = ch.data[10];
  EXPECT_NE(corrected, raw);
  Analyse_Channel(&task);
  EXPECT_EQ(ch.data[10], corrected);
  ch.offset_config.fixed_value = 2.5f;  // new settings replace the old offsets
  Analyse_Channel(&task);
  EXPECT_NEAR(ch.data[10], raw + 2.5f, 1e-5f);
  ch.offset_config.type = OFFSET_NONE;
  Analyse_Channel(&task);
  EXPECT_NEAR(ch.data[10], raw, 1e-5f);
}

// A second analysis builds fresh results; the offset already in the samples is what they report.
TEST_F(OfflineTest, RepeatedAnalysisReportsThePressureOffsetTheDataCarry) {
  MakeEngine(1, 3);
  ChannelData& ch = file_->channels[0];
  ch.offset_config.type = OFFSET_FIXED;
  ch.offset_config.fixed_value = 1.5f;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Release_AnalysisCollection(&collection_);
    const AnalysisConfig& config = AddConfig(0, {AT::PRESSURE_OFFSET, AT::GROSS_IMEP});
    ChannelAnalysisTask task{file_.get(), &collection_, 0, 0, {}, TASK_WAITING};
    Analyse_Channel(&task);
    for (uint32_t c = 0; c < 3; ++c) EXPECT_EQ(Result(config, AT::PRESSURE_OFFSET, c), 1.5f) << "cycle " << c;
  }
}

namespace {
std::thread::id stage_caller;
bool IsStageCaller() { return std::this_thread::get_id() == stage_caller; }
}  // namespace

// A worker of the stage that asks the user something must not wait for the thread that joins
// it: that thread holds a WorkerWait for as long as the workers run.
TEST_F(OfflineTest, StageCallerWaitsForItsWorkersAsSuch) {
  MakeEngine(4, 1);
  stage_caller = std::this_thread::get_id();
  SetGuiThreadTest(&IsStageCaller);
  std::atomic<int> runs{0}, while_waited_for{0};
  Run_Channel_Stage(file_.get(), {0, 1, 2, 3}, 2, [&](uint32_t) {
    ++runs;
    if (IsGuiThreadWaitingForWorkers()) ++while_waited_for;
  });
  SetGuiThreadTest(nullptr);
  EXPECT_EQ(runs.load(), 4);
  EXPECT_EQ(while_waited_for.load(), 4);
  EXPECT_FALSE(IsGuiThreadWaitingForWorkers());
}
