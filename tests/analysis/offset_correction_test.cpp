/*
 * Checks how a per-cycle pressure offset is found, added to the samples and reported as an
 * analysis result. A test shapes the samples of a small in-memory file, picks a method in the
 * channel's offset settings, runs the correction and then compares both the samples and the stored
 * offsets. Most traces are built from a known offset, so the right answer is known beforehand. The
 * samples are corrected in place and the settings may change with them, so tests that compare
 * several cases rebuild the file for each. A configuration is optional: without one the samples
 * are still corrected but no offset is stored.
 */
#include "analysis/offset_correction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/lookups.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint32_t kCycles = 3;
constexpr uint32_t kPressureOffset = AnalysisType::PRESSURE_OFFSET;
// The whole warning, newline included, shared by the tests in which a method refuses its settings
// or data.
constexpr const char* kOutOfRange = "Offset correction: Reference or polytropic windows out of range\n";

// A file of kCycles cycles, bore and stroke 100 mm, rod 160 mm, compression ratio 11, at
// 20 theta indices per degree. CYL1 (cylinder pressure) and REF are measured every 0.5 deg
// over the whole engine cycle; RESULTS is a cycle channel of one value per cycle.
class OffsetTest : public ::testing::Test {
 protected:
  void SetUp() override { Build(4); }
  void TearDown() override {
    // Runs even after tests that never called Config() or have already released it, which is why
    // config_ starts zeroed.
    Release_AnalysisConfig(&config_);
    Free_Analysis_Types();
  }

  // Replaces the whole file, so samples, settings and flags start afresh. A configuration made for
  // the previous file has to be released, and Config() called again, before results are read.
  void Build(uint32_t strokes) {
    file_.reset(Create_FileData());
    EngineData& e = file_->engine;
    e.number_of_strokes = strokes;
    e.bore = e.stroke = 100.0f;
    e.conrod_length = 160.0f;
    e.compression_ratio = 11.0f;
    Set_Crank_Resolution(file_.get(), 7200);
    file_->number_of_cycles = kCycles;
    const float half_cycle = 90.0f * static_cast<float>(strokes);
    const uint32_t start = static_cast<uint32_t>(Theta_To_Sample(file_.get(), -half_cycle));
    // With 4 strokes half_cycle is 360, giving 1440 samples; at 10 theta indices (0.5 deg) each
    // they span 720 deg. With 2 strokes it is 180, giving 720 samples over 360 deg.
    const uint32_t resolution = 10, samples = 4 * static_cast<uint32_t>(half_cycle);
    for (const char* name : {"CYL1", "REF"}) {
      ASSERT_TRUE(Add_Channel(file_.get(), nullptr, name, false));
      const uint32_t n = file_->number_of_channels - 1;
      Set_Channel_Measurement_Tables(file_.get(), n, 1, &start, &resolution, &samples);
      // Fills the sample-to-angle lookups that Volume() and the reference test read, so it has to
      // follow the measurement table.
      ASSERT_TRUE(Calculate_Abscissa_Lookups(file_.get(), n));
      Allocate(n, samples * kCycles);
    }
    file_->channels[0].type = CHANNEL_CYLPR;
    ASSERT_TRUE(Add_Channel(file_.get(), nullptr, "RESULTS", false));
    ChannelData& r = file_->channels[2];
    r.abscissa.type = ABSCISSA_CYCLE;
    r.samples_per_cycle = kCycles;
    Allocate(2, kCycles);
  }

  // The zeroed samples matter: several tests write none and read the added offset straight from
  // them.
  void Allocate(uint32_t channel, uint32_t count) {
    ChannelData& c = file_->channels[channel];
    c.data = static_cast<float*>(calloc(count, sizeof(float)));
    c.loaded = 1;
  }

  // A configuration of CYL1 that keeps PRESSURE_OFFSET.
  AnalysisConfig* Config() {
    Initialise_Analysis_Types();
    config_.channel = 0;
    config_.cycles = kCycles;
    // The type count sizes the request array, so the types are initialised first. The request
    // itself must be in place before the channels are configured, since that step prepares the
    // results StoredOffset() reads.
    config_.number_of_types = Number_Of_Analysis_Types();
    config_.requested = static_cast<uint8_t*>(calloc(config_.number_of_types, 1));
    config_.requested[kPressureOffset] = ANALYSIS_REQUESTED;
    Initialise_AnalysisConfig(&config_.settings);
    EXPECT_EQ(Configure_Analysis_Channels(file_.get(), &config_), 1);
    return &config_;
  }
  float StoredOffset(uint32_t cycle) const { return config_.results[kPressureOffset].data[cycle]; }

  ChannelData& Cyl1() { return file_->channels[0]; }
  OffsetConfig& Settings() { return Cyl1().offset_config; }
  // Cycles lie one after another in a single block, so cycle 2 of CYL1 with 4 strokes starts at
  // value 2880.
  float* Cycle(uint32_t channel, uint32_t cycle) {
    const ChannelData& c = file_->channels[channel];
    return c.data + size_t{cycle} * c.samples_per_cycle;
  }
  std::vector<float> Samples(uint32_t channel = 0) const {
    const ChannelData& c = file_->channels[channel];
    return std::vector<float>(c.data, c.data + size_t{c.samples_per_cycle} * kCycles);
  }
  // Goes through the sample's theta index because the volume table has 20 entries per degree while
  // CYL1 has 2 samples per degree.
  float Volume(uint32_t sample) {
    const Abscissa& a = Cyl1().abscissa;
    return a.volume[a.sample_theta_index[sample]];
  }

  // Cycle c follows (p + offset) V^k = const, about 1 bar at bottom dead centre, minus `low`.
  void Polytrope(double k, double low) {
    double largest = 0.0;
    for (uint32_t i = 0; i < Cyl1().samples_per_cycle; ++i) largest = std::max(largest, double{Volume(i)});
    for (uint32_t c = 0; c < kCycles; ++c) {
      const double constant = (1.0 + 0.25 * c) * std::pow(largest, k);
      for (uint32_t i = 0; i < Cyl1().samples_per_cycle; ++i)
        Cycle(0, c)[i] = static_cast<float>(constant * std::pow(double{Volume(i)}, -k) - low);
    }
  }

  // Leaves the start and finish windows, fixed value and reference channel name as they are; tests
  // that depend on those set them separately.
  void Use(uint32_t type, float k = 1.32f, uint32_t window_size = 5) {
    Settings().type = type;
    Settings().polytropic_value = k;
    Settings().window_size = window_size;
  }

  // Every stored offset (cycle by cycle) within `tolerance` of `expected`.
  void ExpectOffsets(float expected, float tolerance) {
    for (uint32_t c = 0; c < kCycles; ++c) EXPECT_NEAR(StoredOffset(c), expected, tolerance) << "cycle " << c;
  }

  FilePtr file_;
  AnalysisConfig config_{};
};

TEST_F(OffsetTest, FixedAddsItsValueOncePerCycle) {
  // The values are multiples of 0.25 and small enough for a float to hold exactly, as are their
  // sums with 0.5, so the comparison below can be exact. An offset added twice to a cycle would
  // show as 1.0.
  for (uint32_t c = 0; c < kCycles; ++c)
    for (uint32_t i = 0; i < Cyl1().samples_per_cycle; ++i) Cycle(0, c)[i] = static_cast<float>(c) - 0.25f * i;
  const std::vector<float> before = Samples();
  Use(OFFSET_FIXED);
  Settings().fixed_value = 0.5f;
  LogCapture log;
  ASSERT_TRUE(Offset_Correction(file_.get(), Config(), 0));
  const std::vector<float> after = Samples();
  for (size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i], before[i] + 0.5f) << i;
  ExpectOffsets(0.5f, 0.0f);
  EXPECT_EQ(Cyl1().analysed, 1);
  // The two numbers agree because the method was accepted; a refused method is logged as type 0.
  EXPECT_TRUE(log.Has(LOG_DEBUG, "Performing offset correction on channel 0 type 1 (originally 1)\n"));
}

TEST_F(OffsetTest, WithoutConfigurationTheCorrectionIsTheSame) {
  Use(OFFSET_FIXED);
  Settings().fixed_value = -1.5f;
  ASSERT_TRUE(Offset_Correction(file_.get(), nullptr, 0));
  // The samples started at zero, so each one now equals the offset itself.
  for (float v : Samples()) ASSERT_EQ(v, -1.5f);
}

TEST_F(OffsetTest, MeanMakesTheWindowMeanTheTarget) {
  // The cycle means lie about 3 apart, so one offset shared by the whole channel could not bring
  // them all to the target.
  for (uint32_t c = 0; c < kCycles; ++c)
    for (uint32_t i = 0; i < Cyl1().samples_per_cycle; ++i) Cycle(0, c)[i] = 3.0f * c + std::sin(0.01f * i);
  Use(OFFSET_MEAN);
  Settings().fixed_value = 1.0f;
  ASSERT_TRUE(Offset_Correction(file_.get(), Config(), 0));
  const uint32_t g = Theta_To_Channel_Sample(file_.get(), Settings().start_window, 0);
  const uint32_t h = Theta_To_Channel_Sample(file_.get(), Settings().finish_window, 0);
  ASSERT_LT(g, h);
  for (uint32_t c = 0; c < kCycles; ++c) {
    double sum = 0.0;
    // Both window ends belong to the mean, hence the divisor h - g + 1.
    for (uint32_t i = g; i <= h; ++i) sum += Cycle(0, c)[i];
    EXPECT_NEAR(sum / (h - g + 1), 1.0, 1e-5) << "cycle " << c;
  }
}

TEST_F(OffsetTest, TwoPointPolytropeRecoversTheOffset) {
  struct Case {
    uint32_t window_size;
    float tolerance;
  };
  // With window size 0 the result must match the exact curve to within rounding. Size 5 gets a
  // wider limit, as the curve bends across a window.
  for (const Case& w : {Case{0, 1e-5f}, Case{5, 0.02f}}) {
    SCOPED_TRACE(w.window_size);
    // The previous case corrected the samples in place, so the next one needs a fresh file.
    Build(4);
    Polytrope(1.32, 0.3);
    Use(OFFSET_POLYTROPIC_2PT, 1.32f, w.window_size);
    LogCapture log;
    ASSERT_TRUE(Offset_Correction(file_.get(), Config(), 0));
    ExpectOffsets(0.3f, w.tolerance);
    EXPECT_EQ(log.LevelOf("Cycle 0: 0.3"), LOG_DEBUG);
    Release_AnalysisConfig(&config_);
  }
}

TEST_F(OffsetTest, ThreePointMatchesTwoPointOnThePolytropeAndCorrectsAWrongIndex) {
  // Each call makes its own file, copies the offsets out and only then releases the configuration
  // that holds them. The configured index stays 1.32 whatever index the trace follows, and window
  // size 0 keeps averaging out of the comparison.
  auto offsets = [&](uint32_t type, double true_k) {
    Build(4);
    Polytrope(true_k, 0.3);
    Use(type, 1.32f, 0);
    EXPECT_TRUE(Offset_Correction(file_.get(), Config(), 0));
    std::vector<float> v;
    for (uint32_t c = 0; c < kCycles; ++c) v.push_back(StoredOffset(c));
    Release_AnalysisConfig(&config_);
    return v;
  };
  const std::vector<float> two = offsets(OFFSET_POLYTROPIC_2PT, 1.32);
  const std::vector<float> three = offsets(OFFSET_POLYTROPIC_3PT, 1.32);
  for (uint32_t c = 0; c < kCycles; ++c) EXPECT_NEAR(three[c], two[c], 1e-5f);

  // The trace follows index 1.25 while 1.32 is configured: one correction step of the
  // index brings the offset much nearer the truth than the fixed index does.
  const std::vector<float> two_wrong = offsets(OFFSET_POLYTROPIC_2PT, 1.25);
  const std::vector<float> three_wrong = offsets(OFFSET_POLYTROPIC_3PT, 1.25);
  for (uint32_t c = 0; c < kCycles; ++c) {
    // First makes sure that the wrong index really does harm, since otherwise the next check would
    // prove little. If the two-point error is 0.06, the three-point error has to stay below 0.012.
    EXPECT_GT(std::fabs(two_wrong[c] - 0.3f), 0.05f);
    EXPECT_LT(std::fabs(three_wrong[c] - 0.3f), 0.2f * std::fabs(two_wrong[c] - 0.3f));
  }
}

// Settings a polytropic method refuses: the message, no correction, PRESSURE_OFFSET 0.
TEST_F(OffsetTest, UnusablePolytropicSettingsAreRefused) {
  struct Case {
    const char* name;
    uint32_t type;
    float k;
    float start, finish;
    uint32_t window_size;
  };
  // The two finish window cases differ in what they pass: 358 + 5 = 363 is beyond the cycle end at
  // 360, while 357 + 3 = 360 only passes the last sample at 359.5. The last three cases leave no
  // usable volume ratio: ratio 2 to the power 1e-4 is about 1.00007, and -30 and 30 deg have the
  // same volume.
  const Case cases[] = {
      {"index above 10", OFFSET_POLYTROPIC_2PT, 10.5f, -100, -65, 5},
      {"negative index", OFFSET_POLYTROPIC_3PT, -0.1f, -100, -65, 5},
      {"finish not after start", OFFSET_POLYTROPIC_2PT, 1.32f, -65, -65, 5},
      {"finish window past the cycle end", OFFSET_POLYTROPIC_2PT, 1.32f, -100, 358, 5},
      {"finish window past the measured samples", OFFSET_POLYTROPIC_2PT, 1.32f, -100, 357, 3},
      {"index 0 makes both volume terms 1", OFFSET_POLYTROPIC_2PT, 0.0f, -100, -65, 5},
      {"index near 0", OFFSET_POLYTROPIC_3PT, 1e-4f, -100, -65, 5},
      {"equal volumes either side of TDC", OFFSET_POLYTROPIC_3PT, 1.32f, -30, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(4);
    Polytrope(1.32, 0.3);
    const std::vector<float> before = Samples();
    Use(c.type, c.k, c.window_size);
    Settings().start_window = c.start;
    Settings().finish_window = c.finish;
    Config();
    // A marker no method would give here, so the zeros expected below must have been written by
    // the refused correction and not left from allocation.
    for (uint32_t cycle = 0; cycle < kCycles; ++cycle) config_.results[kPressureOffset].data[cycle] = 99.0f;
    LogCapture log;
    // A refusal is not a failed call: it returns true, warns, goes on as type 0 and still marks
    // the channel as analysed.
    ASSERT_TRUE(Offset_Correction(file_.get(), &config_, 0));
    EXPECT_TRUE(log.Has(LOG_WARNING, kOutOfRange));
    EXPECT_EQ(log.LevelOf("Performing offset correction on channel 0 type 0"), LOG_DEBUG);
    EXPECT_EQ(Samples(), before);
    ExpectOffsets(0.0f, 0.0f);
    EXPECT_EQ(Cyl1().analysed, 1);
    Release_AnalysisConfig(&config_);
  }
}

TEST_F(OffsetTest, ThreePointRefusesACycleWithoutPressureRise) {
  // A constant pressure gives a pressure ratio of 1 between any two angles, from which no index
  // can be estimated. Here the settings are valid and the data alone cause the refusal.
  for (uint32_t c = 0; c < kCycles; ++c)
    for (uint32_t i = 0; i < Cyl1().samples_per_cycle; ++i) Cycle(0, c)[i] = 1.0f;
  Use(OFFSET_POLYTROPIC_3PT, 1.32f, 5);
  LogCapture log;
  ASSERT_TRUE(Offset_Correction(file_.get(), Config(), 0));
  EXPECT_TRUE(log.Has(LOG_WARNING, kOutOfRange));
  ExpectOffsets(0.0f, 0.0f);
  for (float v : Samples()) ASSERT_EQ(v, 1.0f);
}

TEST_F(OffsetTest, StartWindowLimitFollowsTheStrokes) {
  for (uint32_t strokes : {2u, 4u}) {
    SCOPED_TRACE(strokes);
    Build(strokes);
    Polytrope(1.32, 0.3);
    Use(OFFSET_POLYTROPIC_2PT, 1.32f, 0);
    // A 2-stroke cycle starts at -180 deg, so -200 lies outside it; a 4-stroke cycle starts at
    // -360 and contains it. The trace depends on volume alone, so the law also holds on the far
    // side of bottom dead centre.
    Settings().start_window = -200.0f;
    Settings().finish_window = -65.0f;
    LogCapture log;
    ASSERT_TRUE(Offset_Correction(file_.get(), Config(), 0));
    EXPECT_EQ(log.Has(LOG_WARNING, kOutOfRange), strokes == 2);
    // The limit of 1e-4 serves both outcomes, the refused offset of 0 and the recovered 0.3.
    ExpectOffsets(strokes == 2 ? 0.0f : 0.3f, 1e-4f);
    Release_AnalysisConfig(&config_);
  }
}

TEST_F(OffsetTest, ReferenceWindowIsShiftedByTheTdcDifference) {
  // REF holds twice its crank angle; its scale factor 0.5 reads it back as the angle.
  ChannelData& ref = file_->channels[1];
  ref.scale_factor = 0.5f;
  for (uint32_t c = 0; c < kCycles; ++c)
    for (uint32_t i = 0; i < ref.samples_per_cycle; ++i) Cycle(1, c)[i] = 2.0f * ref.abscissa.sample_theta[i];
  Cyl1().tdc_offset = 180.0f;
  // The lower-case name must still find the channel added as REF.
  Copy_Bounded_Text(Settings().channel, kChannelNameSize, "ref");
  Settings().start_window = -100.0f;
  Settings().finish_window = -60.0f;
  auto offset = [&](uint32_t type) {
    // With CYL1 zeroed, whatever is added is the whole offset and can be read from a single
    // sample. The type is set again for each run because a correction can leave it at OFFSET_NONE.
    for (uint32_t c = 0; c < kCycles; ++c) std::memset(Cycle(0, c), 0, sizeof(float) * Cyl1().samples_per_cycle);
    Settings().type = type;
    EXPECT_TRUE(Offset_Correction(file_.get(), nullptr, 0));
    return Cycle(0, kCycles - 1)[0];
  };
  // The mean angle of the window from -100 to -60 is -80. The second method moves the window by
  // the 180 deg between the two channels, to 80 to 120, whose mean is 100.
  EXPECT_FLOAT_EQ(offset(OFFSET_WINDOW_ABSOLUTE), -80.0f);
  EXPECT_FLOAT_EQ(offset(OFFSET_WINDOW), 100.0f);
}

TEST_F(OffsetTest, ReferenceChannelValuesAreAddedOnce) {
  for (uint32_t c = 0; c < kCycles; ++c) file_->channels[2].data[c] = 0.1f * (c + 1);
  Use(OFFSET_RESULT_CHANNEL);
  Copy_Bounded_Text(Settings().channel, kChannelNameSize, "RESULTS");
  AnalysisConfig* config = Config();
  ASSERT_TRUE(Offset_Correction(file_.get(), config, 0));
  // Switching the type off is what keeps the second run from adding the values again.
  EXPECT_EQ(Settings().type, uint32_t{OFFSET_NONE});
  ASSERT_TRUE(Offset_Correction(file_.get(), config, 0));
  for (uint32_t c = 0; c < kCycles; ++c) {
    EXPECT_FLOAT_EQ(Cycle(0, c)[7], 0.1f * (c + 1));
    EXPECT_EQ(StoredOffset(c), 0.0f);  // the second run corrected nothing
  }
}

// A repeated correction adds nothing, yet the result still reports the offset the samples
// carry: a second analysis starts from fresh results, and a correction without results (the
// script's "run-offset-correction") may have come first.
TEST_F(OffsetTest, RepeatedCorrectionReportsTheOffsetTheDataCarry) {
  // Each method has its own expected offset (1.5, 0.3 or 0.25), so a result taken from the wrong
  // setting would show.
  struct Case {
    uint32_t type;
    float offset;
    float tolerance;
  };
  for (const Case& m : {Case{OFFSET_FIXED, 1.5f, 0.0f}, Case{OFFSET_POLYTROPIC_2PT, 0.3f, 1e-5f},
                        Case{OFFSET_RESULT_CHANNEL, 0.25f, 0.0f}}) {
    for (const bool first_with_results : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "type " << m.type << (first_with_results ? ", results" : ", no results"));
      Build(4);
      Polytrope(1.32, 0.3);
      Use(m.type, 1.32f, 0);
      // The fixed value and the reference channel are set for all three methods; each run uses
      // only what its type calls for.
      Settings().fixed_value = 1.5f;
      Copy_Bounded_Text(Settings().channel, kChannelNameSize, "RESULTS");
      for (uint32_t c = 0; c < kCycles; ++c) file_->channels[2].data[c] = 0.25f;
      ASSERT_TRUE(Offset_Correction_Once(file_.get(), first_with_results ? Config() : nullptr, 0));
      const std::vector<float> corrected = Samples();
      // Drops the first run's results but not the file or its settings, so the second run has only
      // what the file carries to report from.
      Release_AnalysisConfig(&config_);
      ASSERT_TRUE(Offset_Correction_Once(file_.get(), Config(), 0));
      EXPECT_TRUE(Samples() == corrected) << "corrected twice";
      ExpectOffsets(m.offset, m.tolerance);
      Release_AnalysisConfig(&config_);
    }
  }
}

TEST_F(OffsetTest, MissingOrUnloadedReferenceLeavesTheChannelAlone) {
  LogCapture log;
  Use(OFFSET_WINDOW);
  Copy_Bounded_Text(Settings().channel, kChannelNameSize, "NOPE");
  ASSERT_TRUE(Offset_Correction(file_.get(), nullptr, 0));
  EXPECT_TRUE(log.Has(LOG_WARNING, "Offset correction: Cannot find reference channel NOPE\n"));
  // Only the flag is cleared and the values stay allocated, so the refusal must come from the
  // flag.
  file_->channels[2].loaded = 0;
  Use(OFFSET_RESULT_CHANNEL);
  Copy_Bounded_Text(Settings().channel, kChannelNameSize, "RESULTS");
  ASSERT_TRUE(Offset_Correction(file_.get(), nullptr, 0));
  EXPECT_TRUE(log.Has(LOG_WARNING, "Offset correction: Reference channel RESULTS is not loaded\n"));
  EXPECT_EQ(Settings().type, uint32_t{OFFSET_RESULT_CHANNEL});  // kept for a later run
  for (float v : Samples()) ASSERT_EQ(v, 0.0f);
}

TEST_F(OffsetTest, TruncateClipsNegativeSamplesWhateverTheMethod) {
  // Only cycle 1 has negative samples, alternating with positive ones that must come through
  // unchanged.
  for (uint32_t i = 0; i < Cyl1().samples_per_cycle; ++i) Cycle(0, 1)[i] = i % 2 ? -0.5f : 0.5f;
  Use(OFFSET_NONE);
  Settings().truncate = 1;
  ASSERT_TRUE(Offset_Correction(file_.get(), nullptr, 0));
  for (uint32_t i = 0; i < Cyl1().samples_per_cycle; ++i) ASSERT_EQ(Cycle(0, 1)[i], i % 2 ? 0.0f : 0.5f);
}

TEST_F(OffsetTest, BadArgumentsChangeNothing) {
  Use(OFFSET_FIXED);
  Settings().fixed_value = 1.0f;
  EXPECT_FALSE(Offset_Correction(nullptr, nullptr, 0));
  // The file has channels 0 to 2, so 3 is the first index out of range.
  EXPECT_FALSE(Offset_Correction(file_.get(), nullptr, 3));
  // Gives the cycle channel a valid fixed offset of 1.0, so its abscissa type is the reason it is
  // refused and a wrongly applied correction would be visible.
  file_->channels[2].offset_config = Settings();
  EXPECT_FALSE(Offset_Correction(file_.get(), nullptr, 2));  // cycle based
  EXPECT_EQ(file_->channels[2].data[0], 0.0f);
  EXPECT_EQ(Cyl1().analysed, 0);
}

}  // namespace
