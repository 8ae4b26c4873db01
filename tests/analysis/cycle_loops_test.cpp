/*
 * Runs the per-cycle analysis loops on synthetic engines and checks the results, cycle
 * classification, plugin calls and progress reports they produce. The fixture tests follow one
 * path: MakeEngine builds the file, AddConfig requests result types, Analyse_Cycles or
 * Analyse_Signal_Cycles fills the config, and the test reads the values back. Settings and
 * hand-written input must be in place before the analysis call, which reads them. Knock
 * classification is the exception and is called directly on a flag byte.
 */
#include "analysis/cycle_loops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "analysis/work_results.h"
#include "tests/support/offline_fixture.h"
#include "tests/support/recording_plugin.h"

namespace AT = AnalysisType;
namespace rec = recording_plugin;

namespace {

// Keeps the reports in the order they arrive. The lock covers only the append, so a test reads the
// list after the analysis call has returned.
class ProgressRecorder : public AnalysisProgressReporter {
 public:
  bool Update(int value, const std::string& message) override {
    std::lock_guard<std::mutex> lock(mutex_);
    updates.emplace_back(value, message);
    return true;
  }
  std::vector<std::pair<int, std::string>> updates;

 private:
  std::mutex mutex_;
};

}  // namespace

TEST_F(OfflineTest, GrossIMEPClassifiesMisfireAndSlowBurn) {
  // rp scales the gross IMEP linearly: 7.723 bar at rp 3.
  const double targets[] = {0.1, 3.0, 6.0};
  MakeEngine(1, 3, 7200, [&](uint32_t, uint32_t c) {
    synthetic::OttoCycle otto(file_->engine);
    // Inverts the linear relation, which is zero at rp 1: a target of 6.0 bar gives 1 + 2 * 6.0 /
    // 7.723, about 2.55.
    return 1.0 + 2.0 * targets[c] / otto.Gross_IMEP(file_->engine);
  });
  AnalysisConfig& config = AddConfig(0, {AT::GROSS_IMEP});
  Analyse_Cycles(file_.get(), &config, &collection_, nullptr);
  const uint8_t expected[] = {kCycleMisfire, kCycleSlowBurn, 0};
  for (uint32_t c = 0; c < 3; ++c) {
    // The tolerance is 0.1 % plus a small absolute part, so that the 0.1 bar cycle still has
    // 0.0002 bar of room.
    EXPECT_NEAR(Result(config, AT::GROSS_IMEP, c), targets[c], 1e-3 * targets[c] + 1e-4) << c;
    EXPECT_EQ(config.cycle_classification[c], expected[c]) << c;
  }
}

// The limits are 2 and 10: 1.0 sets nothing, 3.0 sets knock, and 12.0 passes both limits but gets
// the mega-knock flag alone.
TEST(CycleClassification, PeakKnockingPressureSetsKnockOrMegaKnock) {
  struct Case {
    float value;
    uint8_t flags;
  };
  for (const Case& k : {Case{1.0f, 0}, Case{3.0f, kCycleKnock}, Case{12.0f, kCycleMegaKnock}}) {
    // Starting with another flag set shows that the classification adds its bit and keeps those
    // already there.
    uint8_t flags = kCycleSlowBurn;
    Classify_Knock(&flags, k.value, 2.0f, 10.0f);
    EXPECT_EQ(flags, kCycleSlowBurn | k.flags) << k.value;
  }
  Classify_Knock(nullptr, 12.0f, 2.0f, 10.0f);  // no classification array: nothing happens
}

TEST_F(OfflineTest, MisfireWindowReadsEachCyclesOwnFlag) {
  // Only cycle 0 misfires; over a one-cycle window cycle 5 must read its own flag.
  MakeEngine(1, 8, 720, [](uint32_t, uint32_t c) { return c == 0 ? 1.0 : 3.0; });
  AnalysisConfig& config = AddConfig(0, {AT::GROSS_IMEP, AT::MISFIRE_F, AT::MISFIRE_M, AT::MISFIRE_S});
  // Each window ends at the cycle being read. With two cycles, cycle 1 covers cycles 0 and 1 and
  // gives 50 %, while cycle 5 covers 4 and 5 and gives 0 %.
  config.settings.misfire_cycles_f = 1;
  config.settings.misfire_cycles_m = 2;
  config.settings.misfire_cycles_s = 8;
  Analyse_Cycles(file_.get(), &config, &collection_, nullptr);
  EXPECT_EQ(config.cycle_classification[0], kCycleMisfire);
  EXPECT_FLOAT_EQ(Result(config, AT::MISFIRE_F, 0), 100.0f);
  EXPECT_FLOAT_EQ(Result(config, AT::MISFIRE_F, 5), 0.0f);
  EXPECT_FLOAT_EQ(Result(config, AT::MISFIRE_M, 1), 50.0f);
  EXPECT_FLOAT_EQ(Result(config, AT::MISFIRE_M, 5), 0.0f);
}

TEST_F(OfflineTest, PluginTypesInStateThreeAreCalledWithTheCycleArguments) {
  // The two plugin types have consecutive indices. Only the first is marked as requested, so the
  // second must receive no call at all.
  const uint32_t first = rec::Register(2);
  MakeEngine(1, 4);
  SetSpeed(0, 2000.0f);
  AnalysisConfig& config = AddConfig(0, {AT::GROSS_IMEP, AT::ENGINE_SPEED});
  config.requested[first] = ANALYSIS_REQUESTED;
  config.requested[first + 1] = ANALYSIS_DEFAULT;
  Analyse_Cycles(file_.get(), &config, &collection_, nullptr);

  EXPECT_TRUE(rec::Of(rec::INITIALISE, first + 1).empty());
  EXPECT_TRUE(rec::Of(rec::CALCULATE, first + 1).empty());
  EXPECT_TRUE(rec::Of(rec::COMPLETE, first + 1).empty());
  // These sizes are asserted, not just expected, because element 0 is read next.
  ASSERT_EQ(rec::Of(rec::INITIALISE, first).size(), 1u);
  ASSERT_EQ(rec::Of(rec::COMPLETE, first).size(), 1u);
  EXPECT_TRUE(rec::Of(rec::INITIALISE, first)[0].geometry);
  EXPECT_TRUE(rec::Of(rec::COMPLETE, first)[0].geometry);
  const auto calculated = rec::Of(rec::CALCULATE, first);
  ASSERT_EQ(calculated.size(), 4u);
  for (uint32_t c = 0; c < 4; ++c) {
    const rec::Call& call = calculated[c];
    EXPECT_EQ(call.cycle, c);
    EXPECT_EQ(call.channel, 0u);
    // The cycle index counts from 0, but the cycle number handed to the plugin counts from 1.
    EXPECT_EQ(call.cycle_number, c + 1);
    EXPECT_EQ(call.reserved, 0u);
    EXPECT_NEAR(call.speed, 2000.0f, 0.01f);
    EXPECT_EQ(call.cycles, 4u);
    EXPECT_EQ(call.reserved2, 0u);
    EXPECT_TRUE(call.geometry) << "each call gets a fresh copy of the geometry and its own slot";
  }
  EXPECT_EQ(rec::calls.front().kind, rec::INITIALISE);
  EXPECT_EQ(rec::calls.back().kind, rec::COMPLETE);
}

TEST_F(OfflineTest, ProgressRunsOverTheTasksSlice) {
  MakeEngine(1, 4);
  AnalysisConfig& config = AddConfig(0, {AT::MAX_PRESSURE});
  ProgressRecorder recorder;
  // The slice runs from 20 to 40, so with four cycles the report before cycle 2 is 20 + 20 * 2 / 4
  // = 30.
  const AnalysisProgress progress{20.0f, 40.0f, &recorder};
  Analyse_Cycles(file_.get(), &config, &collection_, &progress);
  ASSERT_EQ(recorder.updates.size(), 4u);
  EXPECT_EQ(recorder.updates[0].first, 20);
  EXPECT_EQ(recorder.updates[2].first, 30);  // half the cycles done
  EXPECT_EQ(recorder.updates[2].second, "Analysing Channel CYL1");

  file_->number_of_cycles = 0;  // no cycles: no per-cycle steps and no reports
  recorder.updates.clear();
  Analyse_Cycles(file_.get(), &config, &collection_, &progress);
  Analyse_Signal_Cycles(file_.get(), &config, &collection_, 0, &progress);
  EXPECT_TRUE(recorder.updates.empty());
}

TEST_F(OfflineTest, ToothPeriodSpectraNeedTenCyclesAhead) {
  for (const uint32_t cycles : {25u, 10u}) {
    SCOPED_TRACE(cycles);
    // The collection outlives a loop pass, so it is emptied before the next engine is built.
    Release_AnalysisCollection(&collection_);
    MakeEngine(1, cycles);
    file_->channels[0].type = CHANNEL_TOOTH_PERIODS;
    AnalysisConfig& config = AddConfig(0, {AT::TOOTH_SPEED, AT::FFT_TOOTH_PERIOD, AT::FFT_TOOTH_PERIOD_FREQUENCY});
    ChannelData& speed = config.results[AT::TOOTH_SPEED];
    ASSERT_NE(speed.data, nullptr);
    const size_t points = size_t{cycles} * speed.samples_per_cycle;
    // The tooth speed is written by hand because only the signal loop runs here. The ripple gives
    // the spectrum something other than zero to show.
    for (size_t i = 0; i < points; ++i) speed.data[i] = 2000.0f + 50.0f * std::sin(0.05f * static_cast<float>(i));
    const ChannelData& spectrum = config.results[AT::FFT_TOOTH_PERIOD];
    ASSERT_NE(spectrum.data, nullptr);
    Analyse_Signal_Cycles(file_.get(), &config, &collection_, 0, nullptr);
    for (uint32_t c = 0; c < cycles; ++c) {
      const float* s = spectrum.data + size_t{c} * spectrum.samples_per_cycle;
      bool any = false;
      for (uint32_t j = 0; j < spectrum.samples_per_cycle; ++j) any = any || s[j] != 0.0f;
      // With 25 cycles, cycles 0 to 14 have a spectrum. With 10 cycles not even cycle 0 has ten
      // after it, so all stay zero.
      EXPECT_EQ(any, c + 10 < cycles) << c;
    }
  }
}
