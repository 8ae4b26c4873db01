// Formula channels: binding to the axis's source, the names of each abscissa kind, the
// closures, the channel, result and cursor names, evaluation per cycle and the project
// record. Expected values are closed forms of the fixture's data (sample j of cycle c of P1
// holds 1000 c + j, one sample per degree from -360).
#include "realtime/custom_function.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "analysis/lookups.h"
#include "diagram/plot_list.h"
#include "diagram/plot_list_file.h"
#include "realtime/plot_data.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/test_support.h"
#include "util/binary_records.h"

namespace {

// unique_ptr calls its deleter only for a pointer that is not null, so fclose never receives null.
// Closing a file from tmpfile also removes it.
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

constexpr uint32_t kCycles = 4;
// Two turns of the crank at one degree per sample, so a cycle runs from -360 to 359 degrees and
// sample j lies at j - 360.
constexpr uint32_t kSamples = 720;

// A four-cycle crank-angle file with channels P1 and P2 (P2 = 3 x P1), a cycle channel
// SPEED (600 + c) and channel 0 analysed: result type kCrankType "HEAT" (a crank-angle trace,
// 2 x P1) and kCycleType "IMEP" (10 + c).
class CustomFunctionTest : public ::testing::Test {
 protected:
  // These two are indices into results_ and requested_, not ids of real analysis types.
  static constexpr uint32_t kCrankType = 1;
  static constexpr uint32_t kCycleType = 2;

  void SetUp() override {
    Initialise_Analysis_Types();
    file_ = CrankFile(kCycles, 2);
    // Runs over the samples of all cycles in one go, as the cycles lie one after another in the
    // buffer.
    for (size_t n = 0; n < size_t{kCycles} * kSamples; ++n) file_->channels[1].data[n] *= 3.0f;
    ASSERT_TRUE(Add_Channel(file_.get(), nullptr, "SPEED", false));
    ChannelData& speed = file_->channels[2];
    // A single block that starts at 0 with step 1 and holds one value for each cycle.
    const uint32_t start = 0, resolution = 1, count = kCycles;
    Set_Channel_Measurement_Tables(file_.get(), 2, 1, &start, &resolution, &count);
    speed.abscissa.type = ABSCISSA_CYCLE;
    speed.samples_per_cycle = 1;
    speed.data = static_cast<float*>(malloc(sizeof(float) * kCycles));
    for (uint32_t c = 0; c < kCycles; ++c) speed.data[c] = 600.0f + c;
    // The engine values differ from one another, so that a formula name that read the wrong field
    // would show: 4 strokes, 6 cylinders, a TDC error of 0.5 and a pin offset of 1.25 for the
    // second cylinder.
    file_->engine.number_of_strokes = 4;
    file_->engine.pin_offset[1] = 1.25f;
    file_->engine.tdc_error = 0.5f;
    file_->engine.number_of_cylinders = 6;

    // At least three entries, so that the indices 1 and 2 exist however many types are registered.
    const uint32_t types = std::max<uint32_t>(Number_Of_Analysis_Types(), 3);
    results_.assign(types, ChannelData{});
    requested_.assign(types, 0);
    ChannelData& heat = results_[kCrankType];
    std::strcpy(heat.name, "HEAT");
    // Copies the structure but not the tables it points to, so the file must outlive every use of
    // this result, and TearDown has to drop the copy.
    heat.abscissa = file_->channels[0].abscissa;  // results share their channel's lookups
    heat.samples_per_cycle = kSamples;
    heat_.resize(size_t{kCycles} * kSamples);
    for (size_t n = 0; n < heat_.size(); ++n) heat_[n] = 2.0f * file_->channels[0].data[n];
    heat.data = heat_.data();
    // State 3 is accepted as the source of a formula; the test of unusable sources sets 2 here and
    // expects the binding to fail.
    requested_[kCrankType] = 3;
    ChannelData& imep = results_[kCycleType];
    std::strcpy(imep.name, "IMEP");
    imep.abscissa.type = ABSCISSA_CYCLE;
    imep.abscissa.number_of_blocks = 1;
    // Points at a fixture member because the abscissa keeps only the address of its count.
    imep.abscissa.samples = &imep_count_;
    imep.samples_per_cycle = 1;
    for (uint32_t c = 0; c < kCycles; ++c) imep_[c] = 10.0f + c;
    imep.data = imep_;
    requested_[kCycleType] = 3;
    config_.channel = 0;
    config_.cycles = kCycles;
    // From here on the configuration, the collection and the source point into the fixture's own
    // members, so results_ and requested_ must not be resized afterwards.
    config_.results = results_.data();
    config_.requested = requested_.data();
    config_.number_of_types = types;
    analysis_.configs = &config_;
    analysis_.number_of_configs = 1;
    source_.file = file_.get();
    source_.analysis = &analysis_;
    plot_.data_source = &source_;
    plot_.status = STATUS_OK;
    plot_.point_count = kSamples;
    plot_.cycle_count = kCycles;
  }

  void TearDown() override {
    // The axis goes first, while the plot, the source and the file that its calculation refers to
    // still exist.
    FreePlotAxis(plot_.y_axis);
    plot_.y_axis = nullptr;
    // The results share the channel's lookups, which the file frees.
    for (ChannelData& r : results_) r.abscissa = Abscissa{};
  }

  // A formula channel on a new y axis.
  CustomFunction& Make(const std::string& formula, uint32_t source = PLOT_DATA, uint32_t kind = ABSCISSA_CRANKANGLE,
                       uint32_t channel = 0, uint32_t type = 0) {
    // Frees the previous axis together with its calculation, so a reference returned by an earlier
    // Make is dangling once Make is called again.
    FreePlotAxis(plot_.y_axis);
    plot_.y_axis = NewPlotAxis();
    plot_.y_axis->data_source_type = source;
    plot_.y_axis->abscissa_kind = kind;
    plot_.y_axis->channel = channel;
    plot_.y_axis->analysis_type = type;
    // The constructor binds to the axis at once, so the source, kind, channel and type must be set
    // before it runs. The tests call IsValid directly after Make without a Reset. The empty
    // description is replaced by one made from the formula.
    plot_.y_axis->calculation = std::make_unique<CustomFunction>(&plot_, plot_.y_axis, formula, "P1_CALC", "bar", "");
    return static_cast<CustomFunction&>(*plot_.y_axis->calculation);
  }

  // The index is a sample within the calculated cycle for crank-angle and time formulas, but the
  // cycle itself for cycle formulas, which keep one value per cycle.
  float Out(uint32_t i) const { return plot_.y_axis->channel_data->data[i]; }
  // For example, P1(2, 359) is 2359. The values are small whole numbers that float holds exactly,
  // which allows comparing with EXPECT_EQ.
  static float P1(uint32_t c, uint32_t j) { return 1000.0f * c + j; }

  FilePtr file_;
  std::vector<ChannelData> results_;
  std::vector<uint8_t> requested_;
  std::vector<float> heat_;
  float imep_[kCycles];
  uint32_t imep_count_ = kCycles;
  AnalysisConfig config_{};
  AnalysisCollection analysis_{};
  DataSource source_;
  PlotData plot_;
};

TEST_F(CustomFunctionTest, ResetGivesTheAxisARecordOfItsOwn) {
  CustomFunction& f = Make("y");
  ASSERT_TRUE(f.IsValid());
  EXPECT_EQ(f.GetTypeName(), "CustomFunction");
  EXPECT_EQ(f.length, kSamples);
  EXPECT_EQ(f.cycles, kCycles);
  PlotAxis& axis = *plot_.y_axis;
  ASSERT_NE(axis.channel_data, nullptr);
  // The output must not be the file's own channel, or calculating would overwrite the data the
  // formula reads.
  EXPECT_NE(axis.channel_data, &file_->channels[0]);
  // The record carries the name of the source channel and not the name P1_CALC given to the
  // calculation.
  EXPECT_STREQ(axis.channel_data->name, "P1");
  EXPECT_EQ(axis.channel_data->samples_per_cycle, kSamples);
  EXPECT_EQ(axis.owns_data, 1);
  EXPECT_EQ(axis.owns_channel_data, 1);
  EXPECT_EQ(f.Settings().description, "Custom Calculation: y");
  EXPECT_EQ(f.Settings().kind, ABSCISSA_CRANKANGLE);
  EXPECT_FALSE(f.compile_each_time);
  for (uint32_t i : {0u, 359u, 719u}) EXPECT_EQ(Out(i), 0.0f) << "zeroed until calculated";
  ASSERT_TRUE(f.Calculate(2));
  for (uint32_t i : {0u, 359u, 719u}) EXPECT_EQ(Out(i), P1(2, i));
}

// Each case breaks one condition of the binding: channel 9 in a file of three, a result state too
// low, a channel without a configuration, and a source type or axis kind that formulas do not
// take.
TEST_F(CustomFunctionTest, ResetFailsWithoutAUsableSource) {
  struct Case {
    const char* what;
    uint32_t source, kind, channel, type;
    uint8_t state;
  };
  const Case cases[] = {
      {"channel beyond the file", PLOT_DATA, ABSCISSA_CRANKANGLE, 9, 0, 3},
      {"result kept for no cycle", PLOT_ANALYSIS, ABSCISSA_CRANKANGLE, 0, kCrankType, 2},
      {"result of a channel without analysis", PLOT_ANALYSIS, ABSCISSA_CRANKANGLE, 1, kCrankType, 3},
      {"engine parameter", PLOT_PARAMETER, ABSCISSA_CRANKANGLE, 0, 0, 3},
      {"frequency axis", PLOT_DATA, ABSCISSA_FREQUENCY, 0, 0, 3},
  };
  for (const Case& c : cases) {
    // Set before Make, because the constructor reads the state when it binds. Only the cases that
    // use the analysis as their source depend on it.
    requested_[kCrankType] = c.state;
    CustomFunction& f = Make("y", c.source, c.kind, c.channel, c.type);
    EXPECT_FALSE(f.IsValid()) << c.what;
    EXPECT_FALSE(f.Calculate(0)) << c.what;
    EXPECT_EQ(plot_.y_axis->channel_data, nullptr) << c.what;
    // Setting a formula does not make an unbound calculation valid.
    EXPECT_FALSE(f.SetFormula("2*y")) << c.what;
  }
}

TEST_F(CustomFunctionTest, StatementsChainAndOnlyTheListBeforeAnEmptyOneCounts) {
  struct Case {
    const char* formula;
    // A plain function pointer is enough, since lambdas without captures convert to it.
    float (*expected)(float);
    // True when more than one statement counts. In "y*2;;y+100" the empty statement ends the list
    // after the first, so a single one is left.
    bool compile_each_time;
  };
  const Case cases[] = {
      {"2*value;value+1", [](float v) { return 2 * v + 1; }, true},
      {"y*2;;y+100", [](float v) { return 2 * v; }, false},
      {"y*2;", [](float v) { return 2 * v; }, false},
      {"y+1;y*y;y-2", [](float v) { return (v + 1) * (v + 1) - 2; }, true},
  };
  for (const Case& c : cases) {
    CustomFunction& f = Make(c.formula);
    ASSERT_TRUE(f.IsValid()) << c.formula;
    EXPECT_EQ(f.compile_each_time, c.compile_each_time) << c.formula;
    ASSERT_TRUE(f.Calculate(1));
    // In a later statement y is the result of the one before. For "y+1;y*y;y-2" at cycle 1, sample
    // 17, the value 1017 becomes 1018, then 1036324, then 1036322.
    for (uint32_t i : {0u, 17u, 719u}) EXPECT_FLOAT_EQ(Out(i), c.expected(P1(1, i))) << c.formula << " " << i;
  }
}

TEST_F(CustomFunctionTest, EmptyFormulaIsValidAndWritesNothing) {
  CustomFunction& f = Make("");
  // No statement means nothing to compile and nothing to fail, so Calculate succeeds too and the
  // zeroed record stays as it was.
  EXPECT_TRUE(f.IsValid());
  EXPECT_TRUE(f.Calculate(3));
  EXPECT_EQ(Out(5), 0.0f);
}

TEST_F(CustomFunctionTest, AFailingStatementMakesTheFormulaInvalid) {
  CustomFunction& f = Make("y");
  EXPECT_FALSE(f.SetFormula("y*(2"));
  EXPECT_FALSE(f.IsValid());
  // Positions count from 0. Here 4 is the end of the text, where the closing parenthesis is
  // missing, while the unknown name below is reported at 2, its first letter.
  EXPECT_EQ(f.GetErrorPosition(), 4);
  EXPECT_FALSE(f.Calculate(0));
  // The position refers to the statement compiled last, which compiled.
  EXPECT_FALSE(f.SetFormula("2*(;y"));
  EXPECT_EQ(f.GetErrorPosition(), -1);
  EXPECT_FALSE(f.SetFormula("y*NOSUCH"));
  EXPECT_EQ(f.GetErrorPosition(), 2);
  // The text and the description are replaced even though compiling fails, so a formula that does
  // not compile can still be shown and saved.
  EXPECT_EQ(f.Settings().formula, "y*NOSUCH");
  EXPECT_EQ(f.Settings().description, "Custom Calculation: y*NOSUCH");
  EXPECT_TRUE(f.SetFormula("y/2"));
  EXPECT_EQ(f.GetErrorPosition(), -1);
  ASSERT_TRUE(f.Calculate(0));
  EXPECT_FLOAT_EQ(Out(9), 4.5f);
}

TEST_F(CustomFunctionTest, TheSameCycleIsComputedOnceUnlessACursorIsRead) {
  CustomFunction& f = Make("y");
  ASSERT_TRUE(f.Calculate(1));
  // Sample 5 of cycle 1, changed behind the calculation's back. Calculating cycle 1 again keeps
  // the old value, and only after cycle 0 has been calculated in between is the new one read.
  file_->channels[0].data[kSamples + 5] = -1.0f;
  ASSERT_TRUE(f.Calculate(1));
  EXPECT_EQ(Out(5), P1(1, 5)) << "not computed again";
  ASSERT_TRUE(f.Calculate(0));
  ASSERT_TRUE(f.Calculate(1));
  EXPECT_EQ(Out(5), -1.0f);

  CustomFunction& g = Make("CURSOR_1");
  ASSERT_TRUE(g.IsValid());
  // A cursor can move while the cycle stays the same, so formulas that read one are computed on
  // every call. Sample 10 lies at -350 degrees and sample 20 at -340.
  EXPECT_TRUE(g.uses_cursor);
  plot_.cursor1_sample = 10;
  ASSERT_TRUE(g.Calculate(1));
  EXPECT_FLOAT_EQ(Out(0), -350.0f);
  plot_.cursor1_sample = 20;
  ASSERT_TRUE(g.Calculate(1));
  EXPECT_FLOAT_EQ(Out(0), -340.0f);
  plot_.cursor1_sample = -1;  // off the trace
  ASSERT_TRUE(g.Calculate(1));
  EXPECT_EQ(Out(0), 0.0f);
}

TEST_F(CustomFunctionTest, ASourceChangedSinceTheBindIsNotRead) {
  CustomFunction& f = Make("y");
  ASSERT_TRUE(f.Calculate(0));
  // Allocated with malloc because the file takes over this buffer in the swap; `moved` then holds
  // the original one, which the free at the end releases.
  float* moved = static_cast<float*>(malloc(sizeof(float) * kSamples * 2));
  for (uint32_t n = 0; n < kSamples * 2; ++n) moved[n] = 5.0f;
  std::swap(moved, file_->channels[0].data);
  // The new buffer holds two cycles only, so the file's count must shrink with it.
  file_->number_of_cycles = 2;
  // Cycle 1 exists in the new data as well, but the binding still describes the old buffer. The
  // call is refused and the record keeps the values of cycle 0 until Reset binds again.
  EXPECT_FALSE(f.Calculate(1));
  EXPECT_EQ(Out(3), P1(0, 3)) << "nothing written";
  f.Reset();
  EXPECT_EQ(f.cycles, 2u);
  ASSERT_TRUE(f.Calculate(1));
  EXPECT_EQ(Out(3), 5.0f);
  free(moved);
}

TEST_F(CustomFunctionTest, ACycleBeyondTheSourceIsItsLast) {
  CustomFunction& f = Make("y");
  plot_.point_count = kSamples;  // far more than the cycles: not what the cycle is held to
  // Cycle 100 is held to the last one, 3, so sample 7 reads 3007.
  ASSERT_TRUE(f.Calculate(100));
  EXPECT_EQ(f.current_cycle, static_cast<int32_t>(kCycles - 1));
  EXPECT_EQ(Out(7), P1(kCycles - 1, 7));
}

TEST_F(CustomFunctionTest, CycleIsZeroBasedInCrankAngleAndOneBasedInCycleFormulas) {
  CustomFunction& crank = Make("cycle*10 + current_cycle");
  ASSERT_TRUE(crank.Calculate(2));
  // Cycle 2 counted from zero: 2 x 10 + 2.
  EXPECT_EQ(Out(0), 22.0f);
  CustomFunction& per_cycle = Make("cycle*10 + current_cycle + 0*x", PLOT_DATA, ABSCISSA_CYCLE, 2);
  ASSERT_TRUE(per_cycle.IsValid());
  ASSERT_TRUE(per_cycle.Calculate(2));
  // In a cycle formula `cycle` is 3 for the third cycle while `current_cycle` stays 2: 3 x 10 + 2.
  // The result is stored at the index of the cycle.
  EXPECT_EQ(Out(2), 32.0f);
}

TEST_F(CustomFunctionTest, CycleFormulasChainOnTheCycleValue) {
  CustomFunction& f = Make("value*2;value+dCycle;value+dValue", PLOT_DATA, ABSCISSA_CYCLE, 2);
  ASSERT_TRUE(f.IsValid());
  EXPECT_EQ(f.length, kCycles);
  ASSERT_TRUE(f.Calculate(0));
  EXPECT_EQ(Out(0), 1200.0f);  // 600 x 2, no step at the first cycle
  ASSERT_TRUE(f.Calculate(2));
  // 602 x 2 + 1, then + (that - the previous statement's value of the cycle before, still 0
  // since cycle 1 was never computed).
  EXPECT_EQ(Out(2), 1205.0f + (1205.0f - 0.0f));

  CustomFunction& result = Make("y+x", PLOT_ANALYSIS, ABSCISSA_CYCLE, 0, kCycleType);
  ASSERT_TRUE(result.IsValid());
  ASSERT_TRUE(result.Calculate(3));
  // Cycle 3 of the result holds 13, and x is the cycle number counted from one, 4.
  EXPECT_EQ(Out(3), 13.0f + 4.0f);
}

// Steps such as dTheta and dValue are 0 at the first sample, which has no predecessor. A missing
// or negative argument gives 0 instead of an error. ThetaValue(-300) reads sample 60, so 1060, and
// after "y-1000" it reads that statement's output, 60. PIN_OFFSET cuts 2.9 to 2 and counts
// cylinders from one, which gives the second offset, 1.25; the numbers 0 and 17 lie outside the
// range and give 0.
TEST_F(CustomFunctionTest, CrankAngleNames) {
  struct Case {
    const char* formula;
    uint32_t sample;
    float expected;
  };
  // Cycle 1, sample j at -360 + j degrees, value 1000 + j.
  const Case cases[] = {
      {"x", 100, -260.0f},
      {"theta + 0*y", 0, -360.0f},
      {"dTheta", 0, 0.0f},
      {"dTheta", 5, 1.0f},
      {"dValue", 0, 0.0f},
      {"dValue", 5, 1.0f},
      {"y*2;dValue", 5, 2.0f},
      {"Smooth(0)", 100, 1100.0f},
      {"Smooth()", 100, 0.0f},
      {"Smooth(-1)", 100, 0.0f},
      {"Smooth(2)", 100, 1100.0f},  // mean of a straight line around its middle
      {"Derivate(0)", 100, 0.0f},
      {"Derivate()", 100, 0.0f},
      {"Derivate(3)", 100, 1.0f},
      {"Derivate(1e-300)", 100, 0.0f},
      {"ThetaValue(-300)", 100, 1060.0f},
      {"ThetaValue()", 100, 0.0f},
      {"y-1000;ThetaValue(-300)", 100, 60.0f},
      {"P2", 100, 3300.0f},
      {"P2 - 3*y", 400, 0.0f},
      {"HEAT", 100, 2200.0f},
      {"IMEP + SPEED", 100, 11.0f + 601.0f},
      {"deg2rad 180", 0, static_cast<float>(M_PI)},
      {"rad2deg(PI/2)", 0, 90.0f},
      {"BORE + STROKE + CONROD", 0, 86.0f + 86.0f + 143.5f},
      {"ENG_TYPE", 0, 4.0f},
      {"NUM_CYLS", 0, 6.0f},
      {"COMP_RATIO", 0, 10.0f},
      {"COMP_RATIO * 2", 0, 20.0f},
      {"COMP_RATIO(7)", 0, 10.0f},
      {"CRANK_OFFSET", 0, 0.5f},
      {"PIN_OFFSET(0)", 0, 0.0f},
      {"PIN_OFFSET(17)", 0, 0.0f},
      {"PIN_OFFSET()", 0, 0.0f},
      {"PIN_OFFSET(2.9)", 0, 1.25f},
      {"PIN_OFFSET 2", 0, 1.25f},
  };
  for (const Case& c : cases) {
    CustomFunction& f = Make(c.formula);
    ASSERT_TRUE(f.IsValid()) << c.formula << " at " << f.GetErrorPosition();
    ASSERT_TRUE(f.Calculate(1));
    // An absolute tolerance, because some expected values are 0 and others, such as pi, are
    // rounded.
    EXPECT_NEAR(Out(c.sample), c.expected, 1e-3) << c.formula;
  }
}

TEST_F(CustomFunctionTest, SmoothAndDerivateOfAParabola) {
  // Cycle 0 holds j^2: the mean over +-2 samples is j^2 + 2, the central difference 2j.
  for (uint32_t j = 0; j < kSamples; ++j) file_->channels[0].data[j] = static_cast<float>(j) * j;
  CustomFunction& f = Make("Smooth(2)");
  ASSERT_TRUE(f.Calculate(0));
  // The squares of 298 to 302 average to 90002, so a plain copy of the sample, 90000, would be
  // noticed.
  EXPECT_FLOAT_EQ(Out(300), 300.0f * 300 + 2);
  // A new formula has to drop the cycle already computed. Otherwise the Calculate(0) below would
  // count as a repeat and leave the smoothed value in place.
  ASSERT_TRUE(f.SetFormula("Derivate(2)"));
  ASSERT_TRUE(f.Calculate(0));
  EXPECT_FLOAT_EQ(Out(300), 600.0f);
}

TEST_F(CustomFunctionTest, IntegrateSumsOverCrankAngleUpToTheSample) {
  // Cycle 0 holds j at one degree per sample: the sum of s x 1 degree.
  const auto sum = [](double from, double to) { return (to - from + 1) * (from + to) / 2; };
  struct Case {
    const char* formula;
    uint32_t sample;
    double expected;
  };
  // NAN as the first angle means the start of the cycle, and as the second the current sample.
  // With -350 and -300 the samples 10 to 60 are summed: 51 values with a mean of 35, so 1785. Both
  // 500 and 600 degrees are held to sample 719, which leaves the single term 719.
  const Case cases[] = {
      {"Integrate(NAN, NAN)", 0, 0},
      {"Integrate(NAN, NAN)", 100, sum(0, 100)},
      {"Integrate(NAN, -300)", 100, sum(0, 100)},
      {"Integrate(-350, -300)", 100, sum(10, 60)},  // b before the sample stops at b
      {"Integrate(-350, 0)", 100, sum(10, 100)},
      {"Integrate(-200, 0)", 100, 0},     // a after the sample
      {"Integrate(500, 600)", 719, 719},  // angles past the cycle read its last sample
  };
  for (const Case& c : cases) {
    CustomFunction& f = Make(c.formula);
    ASSERT_TRUE(f.IsValid()) << c.formula;
    ASSERT_TRUE(f.Calculate(0));
    // The tolerance grows with the expected value, as float rounding adds up over long sums.
    // Adding 1 keeps it above zero where 0 is expected.
    EXPECT_NEAR(Out(c.sample), c.expected, 1e-3 * (1 + c.expected)) << c.formula;
  }
  // The angle step weights each sample: at two degrees per sample the sum doubles.
  file_ = CrankFile(kCycles, 1, 2);
  // Assigning file_ has freed the file the source pointed to, so the source must follow before the
  // next Make binds.
  source_.file = file_.get();
  CustomFunction& f = Make("Integrate(NAN, NAN)");
  ASSERT_TRUE(f.Calculate(0));
  // Sample s holds 2 s: 2 degrees x the sum of 2 s.
  EXPECT_FLOAT_EQ(Out(50), 2.0f * 2.0f * static_cast<float>(sum(0, 50)));
}

TEST_F(CustomFunctionTest, ResultTracesChainLikeChannels) {
  CustomFunction& f = Make("y/2;y+Smooth(0)", PLOT_ANALYSIS, ABSCISSA_CRANKANGLE, 0, kCrankType);
  ASSERT_TRUE(f.IsValid());
  ASSERT_TRUE(f.Calculate(3));
  // HEAT / 2 is P1 again. In the second statement both y and Smooth(0) read that output and not
  // HEAT, so the sum is twice P1: 6080 at cycle 3, sample 40.
  EXPECT_FLOAT_EQ(Out(40), 2 * P1(3, 40));
}

TEST_F(CustomFunctionTest, TimeFormulas) {
  file_ = TimeFile(50, 2);
  file_->time_resolution = 0.5;
  source_.file = file_.get();
  // Time formulas must also bind without any analysis results.
  source_.analysis = nullptr;
  CustomFunction& f = Make("t + 100*dt + 1000*dValue + y", PLOT_DATA, ABSCISSA_TIME);
  ASSERT_TRUE(f.IsValid());
  // A recording over time has no cycles, so it counts as a single one.
  EXPECT_EQ(f.cycles, 1u);
  ASSERT_TRUE(f.Calculate(0));
  EXPECT_FLOAT_EQ(Out(0), 0.0f);
  // time 10 x 2 x 0.5, step 1, value step 1, value 10
  EXPECT_FLOAT_EQ(Out(10), 10.0f + 100.0f + 1000.0f + 10.0f);
  // A crank-angle channel means nothing over time; the unfinished filter is refused.
  ASSERT_TRUE(Add_Channel(file_.get(), nullptr, "P9", false));
  file_->channels[1].abscissa.type = ABSCISSA_CRANKANGLE;
  // The name is found and compiles, but its value is 0 on a time axis, which leaves the 1.
  EXPECT_TRUE(f.SetFormula("P9 + 1"));
  ASSERT_TRUE(f.Calculate(0));
  EXPECT_EQ(Out(10), 1.0f);
  EXPECT_FALSE(f.SetFormula("butter(y, 1, 2, 3)"));
  EXPECT_EQ(f.GetErrorPosition(), 0);
  EXPECT_FALSE(f.SetFormula("Smooth(1)")) << "a crank-angle name";
}

TEST_F(CustomFunctionTest, NamesFoundInTheFileAreLookedUpAtEveryCompile) {
  CustomFunction& f = Make("P2/3");
  ASSERT_TRUE(f.IsValid());
  // A single statement is compiled each time as well once it uses a name looked up in the file,
  // because the channel behind that name can change.
  EXPECT_TRUE(f.compile_each_time);
  ASSERT_TRUE(f.Calculate(2));
  EXPECT_FLOAT_EQ(Out(33), P1(2, 33));
  // In a cycle formula a crank-angle channel is 0 and a cycle result its cycle's value.
  CustomFunction& g = Make("P2 + IMEP", PLOT_DATA, ABSCISSA_CYCLE, 2);
  ASSERT_TRUE(g.Calculate(1));
  // P2 contributes 0 and IMEP holds 11 for cycle 1.
  EXPECT_EQ(Out(1), 11.0f);
}

TEST_F(CustomFunctionTest, CopyKeepsTheDefinitionAndBindsToTheNewAxis) {
  CustomFunction& f = Make("y+1");
  f.Settings().name = "BOOST";
  PlotData other_plot;
  other_plot.data_source = &source_;
  PlotAxis* other = NewPlotAxis();
  other->data_source_type = PLOT_DATA;
  other->abscissa_kind = ABSCISSA_CYCLE;
  other->channel = 2;
  other_plot.y_axis = other;
  // CopyCalculation creates the new object through the registry of calculation kinds, so it
  // returns null until this kind has been registered.
  EXPECT_EQ(kordal::diagram::CopyCalculation(f, &other_plot, other), nullptr) << "not registered";
  kordal::realtime::RegisterCustomFunction();
  other->calculation = kordal::diagram::CopyCalculation(f, &other_plot, other);
  // The registry outlives the test, so the kind is removed before the first assertion that could
  // end the test early. The copy no longer needs it.
  kordal::diagram::UnregisterCalculationKind("CustomFunction");
  ASSERT_NE(other->calculation, nullptr);
  auto& copy = static_cast<CustomFunction&>(*other->calculation);
  EXPECT_EQ(copy.Settings().formula, "y+1");
  EXPECT_EQ(copy.Settings().name, "BOOST");
  EXPECT_EQ(copy.Settings().kind, ABSCISSA_CRANKANGLE) << "the stored kind is copied";
  // The working kind comes from the new axis, although the settings still carry the kind of the
  // original.
  EXPECT_EQ(copy.kind, static_cast<int32_t>(ABSCISSA_CYCLE));
  ASSERT_TRUE(copy.IsValid());
  ASSERT_TRUE(copy.Calculate(3));
  // Cycle 3 of SPEED is 603, plus 1.
  EXPECT_EQ(other->channel_data->data[3], 604.0f);
  FreePlotAxis(other);
}

TEST_F(CustomFunctionTest, BuildChannelBindsThroughTheReset) {
  kordal::realtime::RegisterCustomFunction();
  CustomFunction& f = Make("y*2");
  // Cleared so that the counts checked below can only come from BuildChannel.
  plot_.point_count = plot_.cycle_count = 0;
  BuildChannel(plot_.y_axis, &plot_);
  kordal::diagram::UnregisterCalculationKind("CustomFunction");
  // Still the same object: BuildChannel resets the axis's calculation and does not replace it, so
  // the reference stays usable.
  EXPECT_TRUE(f.IsValid());
  EXPECT_EQ(plot_.point_count, kSamples);
  EXPECT_EQ(plot_.cycle_count, kCycles);
  ASSERT_TRUE(f.Calculate(1));
  EXPECT_EQ(plot_.y_axis->channel_data->data[3], 2 * P1(1, 3));
}

// ---- The project record

std::string Contents(FILE* file) {
  // Needed between writing and reading the same stream. Afterwards the position is at the end, so
  // callers rewind before they load.
  std::rewind(file);
  std::string bytes;
  // The character stays an int until it has been compared, so that a byte 0xFF is not mistaken for
  // EOF.
  for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<char>(c));
  return bytes;
}

TEST_F(CustomFunctionTest, RecordByVersion) {
  CustomFunction& f = Make("y*2");
  f.Settings().name = "N";
  f.Settings().units = "bar";
  f.Settings().description = "D";
  f.Settings().second_kind = 7;
  // Eight bytes without a terminating zero: the field is raw data that must come back unchanged.
  std::memcpy(f.Settings().reserved, "ABCDEFGH", 8);
  // Each text is a length word with the UTF-16 flag and two bytes a character.
  const size_t texts = (4 + 2) + (4 + 6) + (4 + 2);
  struct Case {
    int version;
    bool saved;
    size_t size;
  };
  const Case cases[] = {
      {122, false, 0},
      {123, true, texts},
      {124, true, texts + (4 + 6) + 4 + 8},
      {129, true, texts + (4 + 6) + 4 + 8},
      {130, true, texts + (4 + 6) + 4 + 8 + 4},
  };
  for (const Case& c : cases) {
    File file(std::tmpfile());
    EXPECT_EQ(f.Save(file.get(), c.version), c.saved) << c.version;
    EXPECT_EQ(Contents(file.get()).size(), c.size) << c.version;

    // Loading needs neither plot nor axis, since it fills the settings only.
    CustomFunction loaded(nullptr, nullptr, "keep", "", "", "");
    std::rewind(file.get());
    EXPECT_EQ(loaded.Load(file.get(), c.version), c.saved) << c.version;
    const CustomFunctionSettings& s = loaded.Settings();
    if (!c.saved) {
      // A version without this record must leave the object as it was.
      EXPECT_EQ(s.formula, "keep");
      continue;
    }
    EXPECT_EQ(s.name, "N");
    EXPECT_EQ(s.units, "bar");
    EXPECT_EQ(s.description, "D");
    // Version 123 stores no formula and no kind, so loading clears the old formula "keep" and
    // falls back to kind 1 and zeroed reserved bytes.
    if (c.version == 123) {
      EXPECT_EQ(s.formula, "");
      EXPECT_EQ(s.kind, 1u);
      EXPECT_EQ(std::memcmp(s.reserved, "\0\0\0\0\0\0\0\0", 8), 0);
    } else {
      EXPECT_EQ(s.formula, "y*2");
      EXPECT_EQ(s.kind, ABSCISSA_CRANKANGLE);
      EXPECT_EQ(std::memcmp(s.reserved, "ABCDEFGH", 8), 0);
    }
    // Before version 130 the second kind is not stored and takes the value of the first.
    EXPECT_EQ(s.second_kind, c.version >= 130 ? 7u : s.kind) << c.version;
  }
  EXPECT_FALSE(f.Save(nullptr, 130));
}

TEST_F(CustomFunctionTest, ACutOrOverlongRecordLeavesTheSettings) {
  CustomFunction& f = Make("y*2");
  File file(std::tmpfile());
  ASSERT_TRUE(f.Save(file.get(), 130));
  const std::string whole = Contents(file.get());
  // The cuts leave nothing at all, part of the first length word, a piece from the middle, and
  // everything but the last byte.
  for (size_t cut : {size_t{0}, size_t{3}, size_t{10}, whole.size() - 1}) {
    File part(std::tmpfile());
    std::fwrite(whole.data(), 1, cut, part.get());
    std::rewind(part.get());
    CustomFunction loaded(nullptr, nullptr, "keep", "", "", "");
    EXPECT_FALSE(loaded.Load(part.get(), 130)) << cut;
    EXPECT_EQ(loaded.Settings().formula, "keep") << cut;
    // Texts read before the cut must not reach the settings: they change only when the whole
    // record has been read.
    EXPECT_EQ(loaded.Settings().name, "") << cut;
  }
  // A length word far beyond the bytes left.
  File bad(std::tmpfile());
  // The top bit is the UTF-16 flag and the rest is the length. Only two bytes follow, so the
  // length cannot be met and loading has to fail.
  WriteUInt32(0x80000000u | 0x7FFFFFF0u, bad.get());
  std::fwrite("ab", 1, 2, bad.get());
  std::rewind(bad.get());
  CustomFunction loaded(nullptr, nullptr, "keep", "", "", "");
  EXPECT_FALSE(loaded.Load(bad.get(), 130));
  EXPECT_EQ(loaded.Settings().formula, "keep");
}

TEST_F(CustomFunctionTest, PlotListsKeepTheFormulaAlsoWhileItDoesNotCompile) {
  kordal::realtime::RegisterCustomFunction();
  source_.unique_id = kAcquisitionSourceId;
  PlotData* list = nullptr;
  // The broken formula comes first, so the second plot loads correctly only if the first one's
  // record was read to its exact end.
  for (const char* formula : {"y*(", "y*3"}) {
    PlotData* plot = AppendPlot(&list);
    plot->data_source = &source_;
    plot->status = STATUS_OK;
    plot->y_axis = NewPlotAxis();
    plot->y_axis->data_source_type = PLOT_DATA;
    plot->y_axis->abscissa_kind = ABSCISSA_CRANKANGLE;
    plot->y_axis->calculation = std::make_unique<CustomFunction>(plot, plot->y_axis, formula, "N", "bar", "");
  }
  EXPECT_FALSE(list->y_axis->calculation->IsValid());
  File file(std::tmpfile());
  ASSERT_TRUE(SavePlotList(list, file.get(), 132, kPlotListModeDiagram));
  std::rewind(file.get());
  PlotData* loaded = nullptr;
  EXPECT_TRUE(LoadPlotList(&loaded, &source_, file.get(), 132, kPlotListModeDiagram, 1));
  // Removed before the assertions, so that a failure does not leave the kind registered for later
  // tests.
  kordal::diagram::UnregisterCalculationKind("CustomFunction");
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->next, nullptr);
  int plot_number = 0;
  for (PlotData* plot = loaded; plot; plot = plot->next, ++plot_number) {
    ASSERT_NE(plot->y_axis->calculation, nullptr);
    auto& f = static_cast<CustomFunction&>(*plot->y_axis->calculation);
    EXPECT_EQ(f.Settings().formula, plot_number == 0 ? "y*(" : "y*3");
    EXPECT_EQ(f.Settings().units, "bar");
    // Binding happens here, after loading. The text of the broken formula has survived, but only
    // the second plot becomes valid.
    BuildChannel(plot->y_axis, plot);
    EXPECT_EQ(f.IsValid(), plot_number == 1);
  }
  ASSERT_TRUE(loaded->next->y_axis->calculation->Calculate(2));
  // Sample 4 of cycle 2 is 2004, times 3 is 6012.
  EXPECT_EQ(loaded->next->y_axis->channel_data->data[4], 3 * P1(2, 4));
  FreePlotList(&loaded);
  FreePlotList(&list);
}

// A sample before or past the cycle, an unknown channel, a null file and a kind without values all
// give 0. Sample 1 on channel 1 returns 0 where channel 0 would give -359.
TEST(AbscissaValueAt, ByKind) {
  FilePtr crank = CrankFile(2);
  EXPECT_FLOAT_EQ(kordal::realtime::AbscissaValueAt(crank.get(), 10, 0, ABSCISSA_CRANKANGLE), -350.0f);
  EXPECT_EQ(kordal::realtime::AbscissaValueAt(crank.get(), -1, 0, ABSCISSA_CRANKANGLE), 0.0f);
  EXPECT_EQ(kordal::realtime::AbscissaValueAt(crank.get(), 720, 0, ABSCISSA_CRANKANGLE), 0.0f);
  EXPECT_EQ(kordal::realtime::AbscissaValueAt(crank.get(), 1, 1, ABSCISSA_CRANKANGLE), 0.0f);
  EXPECT_EQ(kordal::realtime::AbscissaValueAt(nullptr, 1, 0, ABSCISSA_CRANKANGLE), 0.0f);
  EXPECT_EQ(kordal::realtime::AbscissaValueAt(crank.get(), 1, 0, ABSCISSA_HERTZ), 0.0f);
  FilePtr time = TimeFile(50, 2);
  time->time_resolution = 0.5;
  EXPECT_FLOAT_EQ(kordal::realtime::AbscissaValueAt(time.get(), 10, 0, ABSCISSA_TIME), 10.0f);
  // The cycle kind returns the index counted from one, whatever axis the file itself has.
  EXPECT_FLOAT_EQ(kordal::realtime::AbscissaValueAt(time.get(), 10, 0, ABSCISSA_CYCLE), 11.0f);
}

}  // namespace
