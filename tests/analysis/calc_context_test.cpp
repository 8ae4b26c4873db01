#include "analysis/calc_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "analysis/filters.h"
#include "analysis/lookups.h"
#include "tests/support/log_capture.h"
#include "tests/support/synthetic_traces.h"

namespace {

synthetic::Engine At(uint32_t samples_per_revolution) {
  synthetic::Engine e;
  e.samples_per_revolution = samples_per_revolution;
  return e;
}

uint32_t ThetaIndex(const FilePtr& file, float angle) {
  return static_cast<uint32_t>(Theta_To_Sample(file.get(), angle));
}

struct EEOCState {
  EEOCConfig config{};
  ~EEOCState() { Free_EEOC_Config(&config); }
};

}  // namespace

TEST(CalcContext, ChannelCheckRefusesWhatCalculationsCannotRead) {
  FilePtr file = synthetic::Make_File({});
  EXPECT_TRUE(Is_Calculation_Channel(file.get(), 0));
  EXPECT_TRUE(Is_Calculation_Cycle(file.get(), 0, 0));
  EXPECT_FALSE(Is_Calculation_Cycle(file.get(), 0, 1));
  EXPECT_FALSE(Is_Calculation_Channel(file.get(), 1));
  EXPECT_FALSE(Is_Calculation_Channel(nullptr, 0));
  file->channels[0].abscissa.type = ABSCISSA_TIME;
  EXPECT_FALSE(Is_Calculation_Channel(file.get(), 0));
  file->channels[0].abscissa.type = ABSCISSA_CRANKANGLE;
  // The end-of-combustion and loss-angle searches read the file's theta table.
  float* const theta = file->theta;
  file->theta = nullptr;
  EXPECT_FALSE(Is_Calculation_Channel(file.get(), 0));
  file->theta = theta;
  Free_Buffer(&file->channels[0].data);
  EXPECT_FALSE(Is_Calculation_Channel(file.get(), 0));
}

TEST(CalcContext, EEOCStepsFollowTheResolution) {
  struct Case {
    uint32_t samples_per_revolution;
    uint32_t step;
    uint32_t sub_step;
  };
  // 13 per degree: 5 deg is 65 steps, not a whole number of 3-step sub-steps -> 25 x 3.
  // 2 per degree: 0.2 deg rounds to no step at all; one theta index stands in.
  for (const Case& c : {Case{7200, 100, 4}, Case{3600, 50, 2}, Case{4680, 75, 3}, Case{720, 10, 1}}) {
    FilePtr file = synthetic::Make_File(At(c.samples_per_revolution));
    EEOCState state;
    Initialise_EEOC_Config(file.get(), 0, -10.0f, 130.0f, 1.15f, 60.0f, EEOC_BRUNT, &state.config);
    SCOPED_TRACE(c.samples_per_revolution);
    EXPECT_EQ(state.config.step, c.step);
    EXPECT_EQ(state.config.sub_step, c.sub_step);
    EXPECT_EQ(state.config.start, ThetaIndex(file, -10.0f));
    EXPECT_EQ(state.config.finish, ThetaIndex(file, 130.0f));
    EXPECT_EQ(state.config.method, static_cast<uint32_t>(EEOC_BRUNT));
    EXPECT_FLOAT_EQ(state.config.index, 1.15f);
    EXPECT_FLOAT_EQ(state.config.default_angle, 60.0f);
    ASSERT_NE(state.config.work, nullptr);
  }
}

TEST(CalcContext, EEOCWindowLeavingTheChannelFallsBackToTheDefault) {
  FilePtr file = synthetic::Make_File({});  // channel from -360 to 359.95 deg, lookup end at +360
  struct Case {
    float start, finish;
    int32_t method;
    uint32_t expected;
  };
  const Case cases[] = {
      {-10.0f, 354.0f, EEOC_BRUNT, EEOC_BRUNT},  // window ends 6 deg before the end: searchable
      {-10.0f, 356.0f, EEOC_BRUNT, EEOC_FIXED},  // within 5 deg of the end
      {-10.0f, 130.0f, EEOC_FIXED, EEOC_FIXED},  {-10.0f, 130.0f, 7, 7},  // other values search
      {-356.0f, 130.0f, EEOC_BRUNT, EEOC_FIXED},                          // within 5 deg of the channel's start
      {-354.0f, 130.0f, EEOC_BRUNT, EEOC_BRUNT},
  };
  for (const Case& c : cases) {
    EEOCState state;
    Initialise_EEOC_Config(file.get(), 0, c.start, c.finish, 1.15f, 60.0f, c.method, &state.config);
    EXPECT_EQ(state.config.method, c.expected) << c.start << " " << c.finish;
  }
  Initialise_EEOC_Config(file.get(), 0, -10.0f, 130.0f, 1.15f, 60.0f, EEOC_BRUNT, nullptr);  // nothing
}

TEST(CalcContext, EEOCWindowStartNearThetaZeroDoesNotWrap) {
  // A channel from theta index 0: a start 2 deg into the table would sum from an index
  // below 0.
  FilePtr file = synthetic::Make_File({});
  const uint32_t start = 0, spacing = 1, samples = file->samples_per_cycle;
  Set_Channel_Measurement_Tables(file.get(), 0, 1, &start, &spacing, &samples);
  ASSERT_TRUE(Calculate_Abscissa_Lookups(file.get(), 0));
  EEOCState state;
  Initialise_EEOC_Config(file.get(), 0, -718.0f, -600.0f, 1.15f, 60.0f, EEOC_BRUNT, &state.config);
  EXPECT_EQ(state.config.start, 40u);
  EXPECT_EQ(state.config.method, static_cast<uint32_t>(EEOC_FIXED));
  Initialise_EEOC_Config(file.get(), 0, -714.0f, -600.0f, 1.15f, 60.0f, EEOC_BRUNT, &state.config);
  EXPECT_EQ(state.config.method, static_cast<uint32_t>(EEOC_BRUNT));
}

TEST(CalcContext, SmoothingKernelSizes) {
  struct Case {
    int32_t method;
    float range, resolution;
    uint32_t half_width, step, count;
    float divisor;
  };
  const Case cases[] = {
      {SMOOTH_MOVING_AVERAGE, 1.0f, 0.1f, 20, 2, 21, 21.0f},  {SMOOTH_SAVITZKY_GOLAY, 1.0f, 0.1f, 20, 2, 21, 1.0f},
      {SMOOTH_MOVING_AVERAGE, 2.0f, 0.2f, 40, 4, 21, 21.0f},   // the defaults
      {SMOOTH_MOVING_AVERAGE, 0.35f, 0.05f, 8, 1, 17, 17.0f},  // e = 7 is raised to 8
      {SMOOTH_MOVING_AVERAGE, 1.0f, 0.0f, 20, 1, 41, 41.0f},   // no resolution: every index
      {SMOOTH_MOVING_AVERAGE, 0.5f, 2.0f, 10, 10, 3, 3.0f},    // resolution above the range
      {SMOOTH_MOVING_AVERAGE, 0.0f, 0.1f, 0, 0, 0, 0.0f},      // off
  };
  FilePtr file = synthetic::Make_File({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    uint32_t h = 99, s = 99;
    float divisor = 99.0f;
    float* kernel = static_cast<float*>(malloc(4));  // replaced
    Initialise_Pressure_Smoothing(file.get(), c.method, c.range, c.resolution, &h, &s, &divisor, &kernel);
    EXPECT_EQ(h, c.half_width);
    EXPECT_EQ(s, c.step);
    EXPECT_EQ(Pressure_Smoothing_Count(h, s), c.count);
    EXPECT_EQ(divisor, c.divisor);
    if (c.count == 0) {
      EXPECT_EQ(kernel, nullptr);
      continue;
    }
    ASSERT_NE(kernel, nullptr);
    std::vector<float> expected(c.count, 1.0f);
    if (c.method == SMOOTH_SAVITZKY_GOLAY) Savitzky_Golay_Weights(c.count, expected.data());
    EXPECT_EQ(std::vector<float>(kernel, kernel + c.count), expected);
    Free_Array(&kernel);
    EXPECT_EQ(kernel, nullptr);
  }
  uint32_t h = 0, s = 0;
  float divisor = 0.0f;
  Initialise_Pressure_Smoothing(file.get(), 1, 1.0f, 0.1f, &h, &s, &divisor, nullptr);  // nothing
  EXPECT_EQ(h, 0u);
  Free_Array(nullptr);
  Free_Pointer(nullptr);
}

TEST(CalcContext, LossAngleBuffers) {
  FilePtr file = synthetic::Make_File({});
  EXPECT_EQ(TLA_Buffer_Length(file.get(), 14.0f), 141u);  // 2 x 280 / 4 + 1
  float* angles = nullptr;
  float* pressures = nullptr;
  Allocate_TLA_Buffers(file.get(), 14.0f, TLA_POLYNOMIAL, &angles, &pressures);
  EXPECT_NE(angles, nullptr);
  EXPECT_NE(pressures, nullptr);
  Allocate_TLA_Buffers(file.get(), 14.0f, TLA_SLICE, &angles, &pressures);
  EXPECT_EQ(angles, nullptr);
  EXPECT_EQ(pressures, nullptr);
  Allocate_TLA_Buffers(file.get(), 14.0f, TLA_SMOOTHED_POLYNOMIAL, &angles, &pressures);
  Free_TLA_Buffers(&angles, &pressures);
  EXPECT_EQ(angles, nullptr);

  FilePtr coarse = synthetic::Make_File(At(720));  // 0.2 deg rounds to no theta step
  EXPECT_EQ(TLA_Buffer_Length(coarse.get(), 14.0f), 57u);
}

TEST(CalcContext, KnockBuffersHoldOneCycle) {
  FilePtr file = synthetic::Make_File({});
  float* buffers[3] = {nullptr, nullptr, nullptr};
  Allocate_Knock_CD_Buffers(file.get(), 0, &buffers[0], &buffers[1], &buffers[2]);
  for (float* b : buffers) {
    ASSERT_NE(b, nullptr);
    b[file->channels[0].samples_per_cycle - 1] = 1.0f;  // the whole cycle is writable
  }
  Free_Knock_CD_Buffers(&buffers[0], &buffers[1], &buffers[2]);
  for (float* b : buffers) EXPECT_EQ(b, nullptr);
}

TEST(CalcContext, PolytropicWindow) {
  FilePtr file = synthetic::Make_File({});
  uint32_t count = 0, first = 0;
  float* scratch = nullptr;
  ASSERT_TRUE(Allocate_Polytropic_Window(file.get(), 0, -70.0f, -30.0f, &count, &first, &scratch));
  EXPECT_EQ(first, 5800u);  // (-70 + 360) x 20
  EXPECT_EQ(count, 801u);
  EXPECT_NE(scratch, nullptr);
  EXPECT_TRUE(Allocate_Polytropic_Window(file.get(), 0, 10.0f, 10.0f, nullptr, &first, nullptr));
  EXPECT_EQ(first, 7400u);

  LogCapture log;
  count = 7;
  EXPECT_FALSE(Allocate_Polytropic_Window(file.get(), 0, 100.0f, 60.0f, &count, &first, &scratch));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(scratch, nullptr);
  EXPECT_EQ(log.LevelOf("ends before it starts"), LOG_WARNING);
}

TEST(CalcContext, WorkRecordsFollowTheSwitchedOnTypes) {
  FilePtr file = synthetic::Make_File({});
  std::vector<uint8_t> requested(AnalysisType::NUMBER_OF_BUILTIN_TYPES, 0);
  AnalysisConfig config{};
  config.channel = 0;
  config.requested = requested.data();
  config.number_of_types = AnalysisType::NUMBER_OF_BUILTIN_TYPES;
  Initialise_AnalysisConfig(&config.settings);

  CalculationWork work{};
  ASSERT_TRUE(Prepare_Calculation_Work(file.get(), &config, &work));
  EXPECT_EQ(work.samples, 14400u);
  EXPECT_NE(work.torque_lever, nullptr);
  EXPECT_NEAR(work.volume[7200], file->engine.clearance_volume, 1e-3f);  // firing TDC
  EXPECT_EQ(work.eeoc.work, nullptr);
  EXPECT_EQ(work.smoothing_kernel, nullptr);
  EXPECT_EQ(work.smoothing_half_width, 0u);
  EXPECT_EQ(work.poly_comp_count, 0u);
  Release_Calculation_Work(&work);

  for (uint32_t type : {AnalysisType::KNOCK_C_AND_D, AnalysisType::TLA, AnalysisType::EEOC, AnalysisType::POLY_COMP,
                        AnalysisType::POLY_EXP, AnalysisType::MOVING_PRESSURE_AVERAGE}) {
    requested[type] = ANALYSIS_REQUESTED;
  }
  ASSERT_TRUE(Prepare_Calculation_Work(file.get(), &config, &work));
  EXPECT_NE(work.knock_smoothed_second_derivative, nullptr);
  EXPECT_NE(work.tla_pressures, nullptr);
  EXPECT_NE(work.eeoc.work, nullptr);
  EXPECT_EQ(work.poly_comp_count, 801u);
  EXPECT_EQ(work.poly_exp_first, 8400u);
  EXPECT_EQ(work.smoothing_half_width, 40u);
  EXPECT_NE(work.smoothing_kernel, nullptr);
  Release_Calculation_Work(&work);
  EXPECT_EQ(work.smoothing_kernel, nullptr);
  EXPECT_EQ(work.volume, nullptr);
  Release_Calculation_Work(&work);  // a released record releases nothing twice

  config.channel = 3;
  EXPECT_FALSE(Prepare_Calculation_Work(file.get(), &config, &work));
  Release_Calculation_Work(&work);
}
