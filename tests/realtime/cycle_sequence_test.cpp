// The per-cycle work of an analysis thread on synthetic engines: engine speed, start of
// combustion, classification and the run's counts, plug-in callbacks, and live results that
// equal the offline analysis of the same cycles.
#include "realtime/cycle_sequence.h"
#include "realtime/analysis_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "acquisition/hand_over.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/cycle_loops.h"
#include "analysis/knock_results.h"
#include "analysis/lookups.h"
#include "analysis/prerequisites.h"
#include "analysis/work_results.h"
#include "diagram/data_source.h"
#include "tests/support/offline_fixture.h"
#include "tests/support/recording_plugin.h"
#include "tests/realtime/fake_cycle_waits.h"

namespace {

namespace AT = AnalysisType;
using kordal::realtime::CycleEngineSpeed;
using kordal::realtime::CycleSequence;
using kordal::realtime::LimitStartOfCombustion;
using kordal::realtime::SequenceInput;
using kordal::realtime::SequenceKind;

// The expected speed is 30000 * strokes / period: 30000 * 4 / 20 gives 6000 rpm, and two strokes
// over the same period give 3000. A period that is zero, tiny, negative or NaN must give 0 and not
// an infinite or negative speed; 1.0e-8 shows that the cut-off lies above zero.
TEST(CycleEngineSpeedTest, StrokesTimesThirtyThousandOverThePeriod) {
  struct Case {
    float period;
    uint32_t strokes;
    float rpm;
  } cases[] = {
      {20.0f, 4, 6000.0f}, {20.0f, 2, 3000.0f}, {0.0f, 4, 0.0f}, {1.0e-8f, 4, 0.0f}, {-5.0f, 4, 0.0f}, {NAN, 4, 0.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(CycleEngineSpeed(c.period, c.strokes), c.rpm) << c.period;
}

// The limit is 90 * strokes on either side, so 360 degrees for four strokes and 180 for two. The
// limit itself still counts as valid: 360 comes back unchanged while -361 becomes NaN. NaN is the
// mark for "none" because 0 is a real angle.
TEST(LimitStartOfCombustionTest, OutsideNinetyDegreesPerStrokeThereIsNone) {
  EXPECT_TRUE(std::isnan(LimitStartOfCombustion(400.0f, 4)));
  EXPECT_TRUE(std::isnan(LimitStartOfCombustion(-361.0f, 4)));
  EXPECT_TRUE(std::isnan(LimitStartOfCombustion(181.0f, 2)));
  EXPECT_EQ(LimitStartOfCombustion(360.0f, 4), 360.0f);
  EXPECT_EQ(LimitStartOfCombustion(0.0f, 4), 0.0f);  // a valid angle, not "none"
  EXPECT_EQ(LimitStartOfCombustion(-12.5f, 2), -12.5f);
}

// Joins the synthetic engine of OfflineTest with a DAQ structure and fake waits, so that a
// CycleSequence can run on the test's own thread. A test makes the engine, adds and completes a
// configuration, then hands it to RunAll or calls Setup and Analyse itself.
class CycleSequenceTest : public OfflineTest {
 protected:
  void SetUp() override {
    OfflineTest::SetUp();
    // The record of plug-in calls is not a member of the fixture, so calls left by an earlier test
    // would spoil the counts in this one.
    recording_plugin::calls.clear();
  }

  // The live ring is the file's cycles; the statistics window 3.
  SequenceInput Input(AnalysisConfig* config) {
    // Needs the engine to exist already, as the ring length is taken from file_. The input carries
    // pointers to the fixture's objects, so these have to outlive the sequence that is set up with
    // it.
    daq_->cycles = file_->number_of_cycles;
    daq_->buffer_cycles = 0;
    daq_->stats_cycles = 3;
    return SequenceInput{file_.get(),     &collection_,           config, daq_.get(), &waits_,
                         config->channel, file_->number_of_cycles};
  }
  // Completes the requested types with their prerequisites and rebuilds the buffers.
  void Complete(AnalysisConfig& config) {
    const ChannelData& c = file_->channels[config.channel];
    // The prerequisites come first because they switch on further entries in requested, and the
    // configure call then builds the buffers for what is requested. A test that edits requested
    // afterwards has to configure again.
    ASSERT_TRUE(Complete_Analysis_Prerequisites(config.requested, c.abscissa.type, c.type, c.cylinder, 1,
                                                config.settings.restrike_analysis));
    ASSERT_EQ(Configure_Analysis_Channels(file_.get(), &config), 1);
  }
  // Analyses every cycle as the thread would, classification cleared first.
  void RunAll(CycleSequence& sequence, AnalysisConfig& config, SequenceKind kind) {
    ASSERT_TRUE(sequence.Setup(Input(&config), kind));
    for (uint32_t c = 0; c < file_->number_of_cycles; ++c) {
      if (config.cycle_classification != nullptr) config.cycle_classification[c] = 0;
      // The second argument is the first cycle of a three-cycle window ending at c, matching
      // stats_cycles: cycle 4 starts at 2. Cycles 0 and 1 start at 0, since c - 2 on an unsigned
      // value would wrap round to a huge cycle number.
      sequence.Analyse(c, c >= 2 ? c - 2 : 0, false);
    }
  }
  // Fixes both ends of combustion, -10 degrees for the start and 50 for the end, so that neither
  // has to be detected from the trace. The start is stored in the file's channel and the rest in
  // the configuration, so two configurations on one channel share the start but each needs its own
  // settings.
  static void FixedCombustion(AnalysisConfig& config, FileData* file) {
    AnalysisSettings& s = config.settings;
    SOCConfig& soc = file->channels[config.channel].soc_config;
    soc.type = SOC_FIXED;
    soc.fixed_value = -10.0f;
    s.eeoc_method = EEOC_FIXED;
    s.eeoc_default = 50.0f;
    s.pkp_smoothing_range = 0.0f;
  }

  // Held by pointer so that a test can swap in a fresh structure between passes, as the cylinder
  // statistics test does.
  std::unique_ptr<DAQStructure> daq_ = std::make_unique<DAQStructure>();
  // Stands in for waiting on other channels: it hands back preset values and counts the calls,
  // which lets a test check what was waited for and how often.
  FakeWaits waits_;
};

// Two configurations with the same types sit on the same channel. One goes through Analyse_Cycles
// and the other cycle by cycle through CycleSequence, and their results must then agree to the
// last bit.
TEST_F(CycleSequenceTest, LiveResultsEqualTheOfflineAnalysisAndTheOttoCycle) {
  const double ratios[] = {2.0, 3.0, 4.5};
  // Each cycle gets its own ratio, so a result written to the wrong cycle's slot would show up as
  // a difference.
  MakeEngine(1, 3, 7200, [&](uint32_t, uint32_t c) { return ratios[c]; });
  SetSpeed(0, 2000.0f);
  const std::vector<uint32_t> types = {AT::GROSS_IMEP,
                                       AT::MAX_PRESSURE,
                                       AT::BURN_ANGLE_50,
                                       AT::EEOC,
                                       AT::START_OF_COMBUSTION,
                                       AT::MAX_HEAT_RELEASE_RATE,
                                       AT::MAX_D2P,
                                       AT::POLY_COMP,
                                       AT::POLY_EXP,
                                       AT::ENGINE_SPEED,
                                       AT::PEAK_KNOCKING_PRESSURE};
  AddConfig(0, types);
  AddConfig(0, types);
  AnalysisConfig& offline = collection_.configs[0];
  AnalysisConfig& live = collection_.configs[1];
  for (AnalysisConfig* config : {&offline, &live}) {
    FixedCombustion(*config, file_.get());
    Complete(*config);
  }
  Analyse_Cycles(file_.get(), &offline, &collection_, nullptr);
  CycleSequence sequence;
  RunAll(sequence, live, SequenceKind::kPressure);
  sequence.Cleanup();

  // Some of these, such as NET_IMEP and BURN_ANGLE_10, are not in the requested list above. The
  // null check below therefore also proves that completing the configuration gave them storage.
  const uint32_t compared[] = {AT::GROSS_IMEP,
                               AT::NET_IMEP,
                               AT::MAX_PRESSURE,
                               AT::MAX_PRESSURE_CA,
                               AT::MIN_PRESSURE,
                               AT::BURN_ANGLE_10,
                               AT::BURN_ANGLE_50,
                               AT::BURN_ANGLE_90,
                               AT::MAX_BURN_RATE,
                               AT::TOTAL_HEAT_RELEASE,
                               AT::MAX_HEAT_RELEASE_RATE,
                               AT::EEOC,
                               AT::POLY_COMP,
                               AT::POLY_EXP,
                               AT::MAX_D2P,
                               AT::ENGINE_SPEED,
                               AT::START_OF_COMBUSTION,
                               AT::PEAK_KNOCKING_PRESSURE};
  for (uint32_t c = 0; c < 3; ++c) {
    for (uint32_t t : compared) {
      ASSERT_NE(live.results[t].data, nullptr) << Get_Analysis_Type_Short_Name(t);
      // Exact equality is intended, with no tolerance between the two paths. It also rules out
      // missing values, because NaN never equals NaN.
      EXPECT_EQ(live.results[t].data[c], offline.results[t].data[c]) << Get_Analysis_Type_Short_Name(t) << " " << c;
    }
    // Agreement between the two paths cannot reveal an error they share, so the gross IMEP is also
    // held against the ideal cycle with the same ratio, within 0.5 percent.
    synthetic::OttoCycle otto(file_->engine);
    otto.rp = ratios[c];
    const double imep = otto.Gross_IMEP(file_->engine);
    EXPECT_NEAR(live.results[AT::GROSS_IMEP].data[c], imep, 0.005 * imep) << c;
    EXPECT_FLOAT_EQ(live.results[AT::ENGINE_SPEED].data[c], 2000.0f);
  }
}

TEST_F(CycleSequenceTest, FlatTracesMisfiresAndKnocksAreClassifiedAndCounted) {
  // A flat cycle, a motored cycle (no work: a misfire) and a firing one.
  MakeEngine(1, 3, 720, [](uint32_t, uint32_t c) { return c == 1 ? 1.0 : 3.0; });
  // Overwrites every sample of cycle 0 with 2.0, so its maximum and minimum are equal whatever
  // ratio the engine was made with.
  for (uint32_t i = 0; i < file_->channels[0].samples_per_cycle; ++i) Set_Channel_Sample(file_.get(), 0, i, 0, 2.0f);
  SetSpeed(0, 2000.0f);
  AddConfig(0, {AT::GROSS_IMEP, AT::MAX_PRESSURE, AT::PEAK_KNOCKING_PRESSURE});
  AnalysisConfig& config = collection_.configs[0];
  FixedCombustion(config, file_.get());
  // The three thresholds force the outcome whatever the trace holds. A peak of 0 is already above
  // -1, while 1.0e9 is out of reach for a mega knock and lies above any IMEP the engine can give.
  config.settings.knock_pkp = -1.0f;  // every cycle knocks
  config.settings.mega_knock_pkp = 1.0e9f;
  config.settings.slowburn_imep = 1.0e9f;  // every firing cycle burns slowly
  Complete(config);
  CycleSequence sequence;
  RunAll(sequence, config, SequenceKind::kPressure);
  const uint8_t* flags = config.cycle_classification;
  EXPECT_EQ(flags[0] & 0x20, 0x20);  // max and min within 1 bar
  // The flat cycle does no work either, so it carries the misfire bit as well as the flat one.
  EXPECT_EQ(flags[0] & kCycleMisfire, kCycleMisfire);
  EXPECT_EQ(flags[1] & (0x20 | kCycleMisfire), kCycleMisfire);
  // The mask holds three bits and one is expected, so this also proves that the firing cycle is
  // neither flat nor a misfire. Bits outside a mask, such as the knock bit here, are ignored.
  EXPECT_EQ(flags[2] & (0x20 | kCycleMisfire | kCycleSlowBurn), kCycleSlowBurn);
  for (uint32_t c = 0; c < 3; ++c) EXPECT_EQ(flags[c] & kCycleKnock, kCycleKnock) << c;
  // Cycles 0 and 1 misfire and all three knock, so one cycle can add to both counts.
  EXPECT_EQ(daq_->misfire_count.load(), 2u);
  EXPECT_EQ(daq_->knock_count.load(), 3u);
}

TEST_F(CycleSequenceTest, StartOfCombustionFromACycleChannelByTheReferencesAbscissa) {
  struct Case {
    uint32_t abscissa;
    uint8_t invert;
    float other;
    float expected;  // NaN: none
    bool from_result;
  } cases[] = {
      {ABSCISSA_CRANKANGLE, 1, 12.5f, -12.5f, true},
      {ABSCISSA_CRANKANGLE, 0, 12.5f, 12.5f, true},
      {ABSCISSA_CYCLE, 1, 12.5f, -12.5f, false},
      {ABSCISSA_CYCLE, 0, 400.0f, NAN, false},  // beyond 360 degrees on four strokes
      {ABSCISSA_CYCLE, 0, 0.0f, 0.0f, false},
  };
  MakeEngine(2, 2);
  SetSpeed(0, 2000.0f);
  AddConfig(0, {AT::START_OF_COMBUSTION});
  AnalysisConfig& config = collection_.configs[0];
  Complete(config);
  SOCConfig& soc = file_->channels[0].soc_config;
  soc.type = SOC_CYC_CHANNEL;
  // The reference is given by name. Setup has to turn it into a channel index, which soc_reference
  // reports as 1 below.
  std::strcpy(soc.channel, file_->channels[1].name);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.other);
    file_->channels[1].abscissa.type = k.abscissa;
    soc.invert = k.invert;
    // Assigning a new object resets the call counters while keeping the address that Input passes
    // on, so each case counts from zero.
    waits_ = FakeWaits{};
    (k.from_result ? waits_.result : waits_.data) = k.other;
    CycleSequence sequence;
    RunAll(sequence, config, SequenceKind::kPressure);
    EXPECT_EQ(sequence.soc_reference(), 1u);
    // One wait per cycle, over two cycles. Checking the counter of the expected kind shows which
    // of the two sources was read.
    EXPECT_EQ(k.from_result ? waits_.result_calls : waits_.data_calls, 2);
    const float stored = config.results[AT::START_OF_COMBUSTION].data[1];
    // NaN compares unequal to everything, itself included, so the missing case needs its own test.
    if (std::isnan(k.expected))
      EXPECT_TRUE(std::isnan(stored)) << stored;
    else
      EXPECT_EQ(stored, k.expected);
  }
  // The last case leaves ABSCISSA_CYCLE on the reference channel, and the fixture still owns that
  // file when it is torn down.
  file_->channels[1].abscissa.type = ABSCISSA_CRANKANGLE;
}

// Setup makes the initialise call, each Analyse one calculate call, and the end of the sequence
// the complete call. The sequence is driven by hand here, not through RunAll, so that the record
// can be inspected between these steps.
TEST_F(CycleSequenceTest, PluginTypesGetTheirThreeCallbacksInOrder) {
  const uint32_t type = recording_plugin::Register(1);
  // Stops the test early if the type gets another number than expected, as the later filters all
  // select by it.
  ASSERT_EQ(type, 210u);
  MakeEngine(1, 2);
  SetSpeed(0, 3000.0f);
  AddConfig(0, {AT::GROSS_IMEP, type});
  AnalysisConfig& config = collection_.configs[0];
  Complete(config);
  {
    CycleSequence sequence;
    ASSERT_TRUE(sequence.Setup(Input(&config), SequenceKind::kPressure));
    ASSERT_EQ(recording_plugin::Of(recording_plugin::INITIALISE, type).size(), 1u);
    EXPECT_TRUE(recording_plugin::Of(recording_plugin::INITIALISE, type)[0].geometry);
    sequence.Analyse(0, 0, false);
    sequence.Analyse(1, 0, false);
    // Nothing may be completed while cycles can still arrive, so the record has to be empty up to
    // the closing brace.
    EXPECT_TRUE(recording_plugin::Of(recording_plugin::COMPLETE, type).empty());
  }  // the sequence completes when it goes
  const auto calls = recording_plugin::Of(recording_plugin::CALCULATE, type);
  ASSERT_EQ(calls.size(), 2u);
  for (uint32_t c = 0; c < 2; ++c) {
    EXPECT_EQ(calls[c].cycle, c);
    EXPECT_EQ(calls[c].cycle_number, 3u);  // the statistics window
    EXPECT_EQ(calls[c].reserved, 0u);      // the window start
    EXPECT_FLOAT_EQ(calls[c].speed, 3000.0f);
    // The ring length handed over by Input, here the file's two cycles; it differs from the
    // statistics window of 3 checked above, so the two cannot be mixed up unnoticed.
    EXPECT_EQ(calls[c].cycles, 2u);
    EXPECT_TRUE(calls[c].geometry) << "the slot and the geometry block are handed back";
  }
  const auto complete = recording_plugin::Of(recording_plugin::COMPLETE, type);
  ASSERT_EQ(complete.size(), 1u);
  EXPECT_TRUE(complete[0].geometry) << "the geometry arrays outlive the complete callback";
}

// The difference is formed with the following channel, so channel 0 waits for channel 1 once per
// cycle, while channel 1 is the last of the two.
TEST_F(CycleSequenceTest, ChannelDeltaWaitsForTheNextChannelAndNeedsOne) {
  MakeEngine(2, 2);
  SetSpeed(0, 2000.0f);
  SetSpeed(1, 2000.0f);
  AddConfig(0, {AT::CHANNEL_DELTA});
  AddConfig(1, {AT::CHANNEL_DELTA});
  // The library's validation leaves the difference off; a configuration may still ask for it.
  for (uint32_t n = 0; n < 2; ++n) {
    AnalysisConfig& config = collection_.configs[n];
    Complete(config);
    for (uint32_t t : {AT::CHANNEL_DELTA, AT::CHANNEL_DELTA_MAX, AT::CHANNEL_DELTA_MAX_CA})
      config.requested[t] = ANALYSIS_REQUESTED;
    // Complete has already configured the buffers, but with these types off. Configuring again
    // after switching them on gives their results the storage that is read below.
    ASSERT_EQ(Configure_Analysis_Channels(file_.get(), &config), 1);
  }
  {
    CycleSequence sequence;
    RunAll(sequence, collection_.configs[0], SequenceKind::kPressure);
    EXPECT_EQ(waits_.channel_calls, 2);
    EXPECT_FALSE(std::isnan(collection_.configs[0].results[AT::CHANNEL_DELTA_MAX].data[1]));
  }
  // The last channel has no next one: nothing is waited for and the value is missing.
  waits_ = FakeWaits{};
  CycleSequence last;
  RunAll(last, collection_.configs[1], SequenceKind::kPressure);
  EXPECT_EQ(waits_.channel_calls, 0);
  EXPECT_TRUE(std::isnan(collection_.configs[1].results[AT::CHANNEL_DELTA_MAX].data[1]));
}

// The same fixed angle is treated differently by kind. On a four-stroke cylinder 400 lies beyond
// 360 and becomes NaN, while the spark current channel stores 400 and -500 as they are.
TEST_F(CycleSequenceTest, AFixedStartOfCombustionBeyondTheCycleIsMissingForACylinderButKeptForOthers) {
  struct Case {
    uint32_t channel_type;
    SequenceKind kind;
    float fixed;
    float expected;  // NaN: none
  } cases[] = {
      {CHANNEL_CYLPR, SequenceKind::kPressure, 400.0f, NAN},
      {CHANNEL_CYLPR, SequenceKind::kPressure, -361.0f, NAN},
      {CHANNEL_CYLPR, SequenceKind::kPressure, 0.0f, 0.0f},
      {CHANNEL_CYLPR, SequenceKind::kPressure, -12.0f, -12.0f},
      {CHANNEL_SPKPRICURR, SequenceKind::kOtherCrankAngle, 400.0f, 400.0f},
      {CHANNEL_SPKPRICURR, SequenceKind::kOtherCrankAngle, -500.0f, -500.0f},
      {CHANNEL_SPKPRICURR, SequenceKind::kOtherCrankAngle, 0.0f, 0.0f},
  };
  MakeEngine(1, 2);
  SetSpeed(0, 2000.0f);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fixed);
    file_->channels[0].type = k.channel_type;
    AddConfig(0, {AT::START_OF_COMBUSTION});
    // Every case adds a further configuration on channel 0, so the current one is the last in the
    // collection and its results do not come from an earlier case.
    AnalysisConfig& config = collection_.configs[collection_.number_of_configs - 1];
    config.requested[AT::START_OF_COMBUSTION] = ANALYSIS_REQUESTED;
    ASSERT_EQ(Configure_Analysis_Channels(file_.get(), &config), 1);
    file_->channels[0].soc_config.type = SOC_FIXED;
    // The angle is set after the buffers are built but before RunAll, whose Setup and Analyse
    // calls are the ones that need it.
    file_->channels[0].soc_config.fixed_value = k.fixed;
    CycleSequence sequence;
    RunAll(sequence, config, k.kind);
    const float stored = config.results[AT::START_OF_COMBUSTION].data[1];
    if (std::isnan(k.expected))
      EXPECT_TRUE(std::isnan(stored)) << stored;
    else
      EXPECT_EQ(stored, k.expected);
  }
}

// Runs the same requests on a primary and a secondary current channel. Both must write their
// restrike values, but just the first may report itself as the primary current.
TEST_F(CycleSequenceTest, OtherChannelsKnowThePrimaryCurrentAndWriteTheirRestrikeValues) {
  MakeEngine(1, 2);
  SetSpeed(0, 2000.0f);
  const uint32_t restrikes[] = {AT::RESTRIKE_MAX_CURRENT, AT::RESTRIKE_TIMING, AT::RESTRIKE_DELAY_TIME,
                                AT::RESTRIKE_DWELL_TIME};
  for (uint32_t type : {CHANNEL_SPKPRICURR, CHANNEL_SPKSECCURR}) {
    file_->channels[0].type = type;
    AddConfig(0, {AT::DWELL_TIME, AT::ENGINE_SPEED});
    AnalysisConfig& config = collection_.configs[collection_.number_of_configs - 1];
    // Has to be set before Complete, which passes it to the prerequisites; that is how the
    // restrike types below become requested without being in the list.
    config.settings.restrike_analysis = 1;
    Complete(config);
    for (uint32_t t : restrikes) {
      ASSERT_NE(config.requested[t], ANALYSIS_OFF) << Get_Analysis_Type_Short_Name(t);
      // The value -7 plays the part of an old result in a reused slot. Reading 0 afterwards proves
      // that the slot was written for this cycle and not left alone.
      std::fill(config.results[t].data, config.results[t].data + 2, -7.0f);  // a lap of the ring ago
    }
    CycleSequence sequence;
    RunAll(sequence, config, SequenceKind::kOtherCrankAngle);
    EXPECT_EQ(sequence.primary_current(), type == CHANNEL_SPKPRICURR);
    EXPECT_FLOAT_EQ(config.results[AT::ENGINE_SPEED].data[1], 2000.0f);
    for (uint32_t t : restrikes)
      for (uint32_t c = 0; c < 2; ++c) EXPECT_EQ(config.results[t].data[c], 0.0f) << Get_Analysis_Type_Short_Name(t);
  }
}

// With twelve cycles, slot 9 is the first with ten cycles up to and including itself, 0 to 9.
// Slots 9, 10 and 11 must therefore change, and the -7 fill makes any write visible.
TEST_F(CycleSequenceTest, ToothPeriodSpectraReadTheTenCyclesEndingAtTheirSlot) {
  MakeEngine(1, 12);
  SetSpeed(0, 2000.0f);
  file_->channels[0].type = CHANNEL_CPS;
  AddConfig(0, {AT::FFT_TOOTH_PERIOD, AT::FFT_TOOTH_PERIOD_FREQUENCY, AT::TOOTH_SPEED});
  AnalysisConfig& config = collection_.configs[0];
  const ChannelData& spectrum = config.results[AT::FFT_TOOTH_PERIOD];
  ASSERT_NE(spectrum.data, nullptr);
  const uint32_t points = spectrum.samples_per_cycle;
  std::fill(spectrum.data, spectrum.data + size_t{points} * 12, -7.0f);
  CycleSequence sequence;
  RunAll(sequence, config, SequenceKind::kOtherCrankAngle);
  // Slots 0 to 8 have no ten cycles behind them in the ring and keep their contents.
  for (uint32_t c = 0; c < 12; ++c) {
    const float* s = spectrum.data + size_t{c} * points;
    // A slot counts as untouched when all its points still hold -7, so a single changed point is
    // enough to mark it as written.
    const bool untouched = std::all_of(s, s + points, [](float v) { return v == -7.0f; });
    EXPECT_EQ(untouched, c < 9) << c;
  }
}

// Drives AnalysisThread directly, calling Setup and RunBatch from the test. The fixed offset of 5
// must be in the samples before the analysis, so the stored peak is the raw peak plus 5.
TEST_F(CycleSequenceTest, TheThreadPegsEachNewCycleThenAnalysesIt) {
  MakeEngine(1, 4);
  SetSpeed(0, 1500.0f);
  ChannelData& channel = file_->channels[0];
  channel.type = CHANNEL_CYLPR;
  channel.offset_config.type = OFFSET_FIXED;
  channel.offset_config.fixed_value = 5.0f;
  std::vector<float> peaks;
  for (uint32_t c = 0; c < 4; ++c) {
    const float* cycle = channel.data + size_t{c} * channel.samples_per_cycle;
    // The raw peaks are read before the thread runs, as they are the values without the offset.
    peaks.push_back(*std::max_element(cycle, cycle + channel.samples_per_cycle));
  }
  AddConfig(0, {AT::MAX_PRESSURE, AT::ENGINE_SPEED});
  AnalysisConfig& config = collection_.configs[0];
  Complete(config);
  // Marks all four slots with -1, so that slot 2 can show later that the batch stopped after the
  // acquired cycles.
  std::fill(config.results[AT::MAX_PRESSURE].data, config.results[AT::MAX_PRESSURE].data + 4, -1.0f);
  DataSource source;
  source.file = file_.get();
  source.analysis = &collection_;
  daq_->daq_source = &source;
  daq_->cycles = 4;
  daq_->stats_cycles = 2;
  // The wait objects must exist before the thread is built, because its constructor is given
  // slot_conditions[0].
  ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(daq_.get(), 1));
  daq_->daq_status = DAQ_RUNNING;
  {
    kordal::realtime::AnalysisThread thread(nullptr, daq_.get(), 0, daq_->slot_conditions[0]);
    ASSERT_TRUE(thread.Setup());
    // Reports two of the ring's four cycles as acquired, so the batch has to take cycles 0 and 1
    // and no more.
    kordal::acquisition::SetChannelSegment(daq_.get(), 0, 2, true);
    EXPECT_EQ(thread.RunBatch().cycles, 2u);
    thread.Cleanup();
  }
  for (uint32_t c = 0; c < 2; ++c) {
    EXPECT_FLOAT_EQ(config.results[AT::MAX_PRESSURE].data[c], peaks[c] + 5.0f) << c;
    EXPECT_FLOAT_EQ(config.results[AT::ENGINE_SPEED].data[c], 1500.0f) << c;
  }
  EXPECT_EQ(config.results[AT::MAX_PRESSURE].data[2], -1.0f);  // not acquired yet
  // The source lives on the stack of this test, so the pointer to it is cleared before the
  // structure is handed over to be freed. The thread has already gone at the end of its block.
  daq_->daq_source = nullptr;
  FreeDAQConfig(daq_.get());
}

// After each batch the thread keeps cylinder statistics over the window of its last cycle for
// the results in state 4 or more, and only when the run asks for cylinder statistics: values
// and traces alike; a result in state 3 is stored but gets none.
TEST_F(CycleSequenceTest, StateFourResultsGetCylinderStatisticsStateThreeNone) {
  const double ratios[] = {2.0, 3.0, 4.0, 5.0, 6.0};
  for (const bool cylinder_statistics : {true, false}) {
    SCOPED_TRACE(cylinder_statistics);
    // Each pass starts from an empty collection, so index 0 is the new configuration and no
    // statistics carry over from the pass before.
    Release_AnalysisCollection(&collection_);
    collection_ = AnalysisCollection{};
    MakeEngine(1, 5, 720, [&](uint32_t, uint32_t c) { return ratios[c]; });  // a ring of five
    SetSpeed(0, 2000.0f);
    file_->channels[0].type = CHANNEL_CYLPR;
    AddConfig(0, {AT::MAX_PRESSURE, AT::GROSS_IMEP, AT::PRESSURE_RISE_RATE, AT::MOVING_PRESSURE_AVERAGE});
    AnalysisConfig& config = collection_.configs[0];
    Complete(config);
    // The states are set after Complete and followed by another configure call, so that the
    // buffers match them. One value and one trace get state 4, and one of each stays at
    // ANALYSIS_REQUESTED, which is state 3.
    config.requested[AT::MAX_PRESSURE] = 4;
    config.requested[AT::PRESSURE_RISE_RATE] = 4;
    config.requested[AT::GROSS_IMEP] = ANALYSIS_REQUESTED;
    config.requested[AT::MOVING_PRESSURE_AVERAGE] = ANALYSIS_REQUESTED;
    ASSERT_EQ(Configure_Analysis_Channels(file_.get(), &config), 1);
    const uint32_t points = file_->channels[0].samples_per_cycle;
    for (uint32_t t : {AT::PRESSURE_RISE_RATE, AT::MOVING_PRESSURE_AVERAGE}) {
      ASSERT_EQ(config.results[t].samples_per_cycle, points);
      // Allocates the mean where configuring left none, so both traces can be filled with -7 and
      // an update, or the lack of one, can be seen.
      if (config.statistics_arrays[t].mean == nullptr) Allocate_StatisticsArray(&config.statistics_arrays[t], points);
      std::fill(config.statistics_arrays[t].mean, config.statistics_arrays[t].mean + points, -7.0f);
    }
    DataSource source;
    source.file = file_.get();
    source.analysis = &collection_;
    // The first pass ends by freeing the contents of the old structure, so the second needs a new
    // one.
    daq_ = std::make_unique<DAQStructure>();
    daq_->daq_source = &source;
    // Four cycles plus one buffer cycle make up the ring of five.
    daq_->cycles = 4;
    daq_->buffer_cycles = 1;
    daq_->stats_cycles = 3;
    daq_->realtime_stats = cylinder_statistics ? uint32_t{STATS_CYLINDER} : 0u;
    ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(daq_.get(), 1));
    daq_->daq_status = DAQ_RUNNING;
    {
      kordal::realtime::AnalysisThread thread(nullptr, daq_.get(), 0, daq_->slot_conditions[0]);
      ASSERT_TRUE(thread.Setup());
      kordal::acquisition::SetChannelSegment(daq_.get(), 0, 4, true);
      const kordal::realtime::AnalysisBatch batch = thread.RunBatch();
      EXPECT_EQ(batch.cycles, 4u);
      // Cycles 0 to 3 are analysed and the window is three long, so it ends at 3 and starts at 1;
      // cycle 0 is left out of the means below.
      EXPECT_EQ(batch.window_start, 1u);  // the last three cycles
      thread.Cleanup();
    }
    daq_->daq_source = nullptr;
    FreeDAQConfig(daq_.get());

    // The window's values, from the stored results.
    const float* peaks = config.results[AT::MAX_PRESSURE].data;
    const double mean = (double{peaks[1]} + peaks[2] + peaks[3]) / 3.0;
    const CycleStatistics& peak = config.cycle_statistics[AT::MAX_PRESSURE];
    const CycleStatistics& imep = config.cycle_statistics[AT::GROSS_IMEP];
    EXPECT_NE(config.results[AT::GROSS_IMEP].data[3], 0.0f);  // stored all the same
    if (cylinder_statistics) {
      // The mean is allowed a small rounding difference, but the minimum and maximum must match
      // exactly because they are picked from the stored values.
      EXPECT_NEAR(peak.mean, mean, 1e-4 * mean);
      EXPECT_EQ(peak.minimum, std::min({peaks[1], peaks[2], peaks[3]}));
      EXPECT_EQ(peak.maximum, std::max({peaks[1], peaks[2], peaks[3]}));
    } else {
      EXPECT_EQ(peak.mean, 0.0f);
      EXPECT_EQ(peak.maximum, 0.0f);
    }
    // Checked in both passes: a result in state 3 gets no statistics even when the run asks for
    // them.
    EXPECT_EQ(imep.mean, 0.0f);
    EXPECT_EQ(imep.maximum, 0.0f);
    const float* rise = config.results[AT::PRESSURE_RISE_RATE].data;
    const float* rise_mean = config.statistics_arrays[AT::PRESSURE_RISE_RATE].mean;
    const float* smoothed_mean = config.statistics_arrays[AT::MOVING_PRESSURE_AVERAGE].mean;
    // Checks every 37th point, which samples the whole trace without a check for each point.
    for (uint32_t j = 0; j < points; j += 37) {
      // Cycles lie end to end in the trace, so point j of cycles 1, 2 and 3 is at points + j, 2 *
      // points + j and 3 * points + j.
      const double expected =
          (double{rise[points + j]} + rise[2 * size_t{points} + j] + rise[3 * size_t{points} + j]) / 3.0;
      if (cylinder_statistics)
        EXPECT_NEAR(rise_mean[j], expected, 1e-5 + 1e-5 * std::fabs(expected)) << j;
      else
        EXPECT_EQ(rise_mean[j], -7.0f) << j;
      EXPECT_EQ(smoothed_mean[j], -7.0f) << j;
    }
  }
}

}  // namespace
