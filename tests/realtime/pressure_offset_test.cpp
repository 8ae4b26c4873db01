// Pegging of live crank-angle cycles: each offset type against its closed form.
#include "realtime/pressure_offset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "tests/support/log_capture.h"
#include "tests/support/synthetic_traces.h"

namespace {

using kordal::realtime::OtherChannelWait;
using kordal::realtime::PressureOffset;

constexpr uint32_t kRing = 3;
constexpr const char* kOutOfRange = "Offset correction: Reference or polytropic windows out of range\n";

// Two pressure channels over a ring of three cycles at two samples per degree, and an
// analysis configuration that keeps PRESSURE_OFFSET per cycle.
class PressureOffsetTest : public ::testing::Test {
 protected:
  PressureOffsetTest() {
    synthetic::Engine layout;
    layout.samples_per_revolution = 720;
    layout.cycles = kRing;
    layout.tdc_offsets = {0.0f, 0.0f};
    file_ = synthetic::Make_File(layout);
    states_.assign(AnalysisType::PRESSURE_OFFSET + 1, 0);
    states_[AnalysisType::PRESSURE_OFFSET] = 2;
    results_.resize(states_.size());
    offsets_.assign(kRing, -99.0f);
    results_[AnalysisType::PRESSURE_OFFSET].abscissa.type = ABSCISSA_CYCLE;
    results_[AnalysisType::PRESSURE_OFFSET].data = offsets_.data();
    config_.requested = states_.data();
    config_.results = results_.data();
    config_.number_of_types = static_cast<uint32_t>(states_.size());
    config_.cycles = kRing;
  }

  ChannelData& channel(uint32_t n = 0) { return file_->channels[n]; }
  OffsetConfig& settings() { return channel().offset_config; }
  void Fill(uint32_t n, uint32_t cycle, float value) {
    for (uint32_t i = 0; i < channel(n).samples_per_cycle; ++i) Set_Channel_Sample(file_.get(), cycle, i, n, value);
  }
  float Sample(uint32_t cycle, uint32_t i) { return Get_Channel_Sample(file_.get(), cycle, i, 0); }
  void Correct(uint32_t cycle, OtherChannelWait* wait = nullptr) {
    offset_.Setup(file_.get(), 0, kRing);
    offset_.Correct(file_.get(), &config_, cycle, wait);
  }

  FilePtr file_;
  std::vector<uint8_t> states_;
  std::vector<ChannelData> results_;
  std::vector<float> offsets_;
  AnalysisConfig config_{};
  PressureOffset offset_;
  LogCapture log_{LOG_WARNING};
};

TEST_F(PressureOffsetTest, FixedWithTruncateRaisesEverySampleAndClipsNegatives) {
  settings().type = OFFSET_FIXED;
  settings().fixed_value = 1.0f;
  settings().truncate = 1;
  for (uint32_t i = 0; i < channel().samples_per_cycle; ++i)
    Set_Channel_Sample(file_.get(), 1, i, 0, static_cast<float>(i % 5) - 2.5f);  // -2.5 .. 1.5
  Fill(0, 0, 7.0f);
  Correct(1);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(Sample(1, i), std::max(0.0f, static_cast<float>(i % 5) - 1.5f));
  EXPECT_FLOAT_EQ(Sample(0, 3), 7.0f);  // other cycles untouched
  EXPECT_FLOAT_EQ(offsets_[1], 1.0f);
  EXPECT_FLOAT_EQ(offsets_[0], -99.0f);
  EXPECT_EQ(channel().analysed, 1);
}

TEST_F(PressureOffsetTest, NoneWithTruncateOnlyClipsNegatives) {
  settings().type = OFFSET_NONE;
  settings().truncate = 1;
  Fill(0, 2, -1.0f);
  Set_Channel_Sample(file_.get(), 2, 4, 0, 3.0f);
  Correct(2);
  EXPECT_FLOAT_EQ(Sample(2, 0), 0.0f);
  EXPECT_FLOAT_EQ(Sample(2, 4), 3.0f);
  EXPECT_FLOAT_EQ(offsets_[2], 0.0f);
}

TEST_F(PressureOffsetTest, MeanAgainstAFixedValue) {
  settings().type = OFFSET_MEAN;
  settings().fixed_value = 1.0f;
  settings().start_window = -100.0f;
  settings().finish_window = -60.0f;
  Fill(0, 0, 0.25f);
  Correct(0);
  EXPECT_FLOAT_EQ(offset_.last_offset(), 0.75f);
  EXPECT_FLOAT_EQ(Sample(0, 100), 1.0f);
}

// p V^k = constant at the window angles, measured with a constant error o.
TEST_F(PressureOffsetTest, PolytropicFitRemovesAConstantError) {
  const float error = 0.7f;
  for (uint32_t type : {OFFSET_POLYTROPIC_2PT, OFFSET_POLYTROPIC_3PT}) {
    synthetic::Fill_Cycle(file_.get(), 0, 0, [&](double, double v) {
      return synthetic::Polytrope{1.0, synthetic::Volume(file_.get(), 0, 0), 1.32}(0.0, v) + error;
    });
    settings().type = type;
    settings().polytropic_value = 1.32f;
    settings().start_window = -100.0f;
    settings().finish_window = -30.0f;
    settings().window_size = type == OFFSET_POLYTROPIC_2PT ? 0 : 2;
    Correct(0);
    EXPECT_EQ(offset_.type(), type);
    EXPECT_NEAR(offset_.last_offset(), -error, 2e-3) << type;
    EXPECT_NEAR(offsets_[0], -error, 2e-3) << type;
  }
  EXPECT_TRUE(log_.reports.empty());
}

TEST_F(PressureOffsetTest, RefusedPolytropicSettingsLeaveTheCycleUncorrected) {
  struct Case {
    float k, start, finish;
    uint32_t half_width;
  } cases[] = {
      {11.0f, -100.0f, -30.0f, 0},   // index above 10
      {1.3f, -100.0f, -350.0f, 20},  // finish window starts before -360 on a 4-stroke engine
      {1.3f, -60.0f, -60.0f, 1},     // equal windows
      {0.0f, -100.0f, -30.0f, 0},    // index 0: every pressure lies on the polytrope
  };
  for (const Case& c : cases) {
    LogCapture log(LOG_WARNING);
    Fill(0, 0, 2.0f);
    settings().type = OFFSET_POLYTROPIC_2PT;
    settings().polytropic_value = c.k;
    settings().start_window = c.start;
    settings().finish_window = c.finish;
    settings().window_size = c.half_width;
    Correct(0);
    EXPECT_TRUE(log.Has(LOG_WARNING, kOutOfRange)) << c.k << " " << c.start << " " << c.finish;
    EXPECT_EQ(offset_.type(), static_cast<uint32_t>(OFFSET_NONE));
    EXPECT_FLOAT_EQ(Sample(0, 7), 2.0f);
    EXPECT_FLOAT_EQ(offsets_[0], 0.0f);
    EXPECT_EQ(channel().analysed, 1);
  }
}

// The analysis thread's side as a test sets it: whether the reference has analysed the
// cycle and whether its cycles can be held; every call is noted.
class RecordingWait : public OtherChannelWait {
 public:
  float ReturnOtherChannelResult(uint32_t, uint32_t, uint32_t) override { return 0.0f; }
  bool WaitForChannelAnalysed(uint32_t cycle, uint32_t channel) override {
    waits.push_back({cycle, channel});
    return analysed;
  }
  bool HoldOtherCycles(uint32_t channel, uint32_t first, uint32_t count) override {
    holds.push_back({channel, first, count});
    held = holdable;
    return holdable;
  }
  void ReleaseOtherCycles() override {
    EXPECT_TRUE(held);
    held = false;
  }
  bool analysed = true, holdable = true, held = false;
  std::vector<std::vector<uint32_t>> waits, holds;
};

TEST_F(PressureOffsetTest, WindowAgainstAReferenceWaitsForItsCorrectionAndHoldsItWhileReading) {
  for (uint32_t type : {OFFSET_WINDOW, OFFSET_WINDOW_ABSOLUTE}) {
    Fill(0, 1, 2.0f);
    Fill(1, 1, 5.0f);
    Fill(1, 0, 5.0f);
    Fill(1, 2, 5.0f);
    settings().type = type;
    std::snprintf(settings().channel, sizeof settings().channel, "%s", "cyl2");
    settings().start_window = -100.0f;
    settings().finish_window = 20.0f;  // past TDC: the wait covers the next cycle
    RecordingWait wait;
    offset_.Setup(file_.get(), 0, kRing);
    offset_.AwaitReference(1, &wait);
    ASSERT_EQ(wait.waits.size(), 1u);
    EXPECT_EQ(wait.waits[0], (std::vector<uint32_t>{2, 1}));
    offset_.Correct(file_.get(), &config_, 1, &wait);
    EXPECT_FLOAT_EQ(offset_.last_offset(), 3.0f) << type;
    EXPECT_FLOAT_EQ(Sample(1, 0), 5.0f);
    ASSERT_EQ(wait.holds.size(), 1u);
    EXPECT_EQ(wait.holds[0], (std::vector<uint32_t>{1, 1, 1})) << "the reference's own cycle, nothing else";
    EXPECT_FALSE(wait.held) << "released after the read";
  }
}

// The reference reads are ordered after the reference's own correction; when that order
// cannot be had the cycle gets no offset (rather than one from samples being corrected) and
// says so in its classification.
TEST_F(PressureOffsetTest, AReferenceThatIsLateOrBeingRewrittenGivesNoOffset) {
  std::vector<uint8_t> classes(kRing, 0);
  config_.cycle_classification = classes.data();
  for (const bool late : {true, false}) {
    SCOPED_TRACE(late ? "late" : "being rewritten");
    Fill(0, 1, 2.0f);
    Fill(1, 1, 5.0f);
    classes[1] = 0;
    settings().type = OFFSET_WINDOW;
    std::snprintf(settings().channel, sizeof settings().channel, "%s", "cyl2");
    settings().start_window = -100.0f;
    settings().finish_window = -60.0f;
    RecordingWait wait;
    wait.analysed = !late;
    wait.holdable = late;
    Correct(1, &wait);
    EXPECT_FLOAT_EQ(Sample(1, 0), 2.0f);
    EXPECT_FLOAT_EQ(offsets_[1], 0.0f);
    EXPECT_EQ(classes[1], kordal::realtime::kClassificationMissingValue);
    EXPECT_FALSE(wait.held);
  }
}

// A window read relative to this channel's TDC reaches into the reference's neighbouring
// cycle when the two fire apart: that cycle is held too, wrapping at the ring's end.
TEST_F(PressureOffsetTest, AWindowAcrossTheReferencesCycleEndHoldsBothCycles) {
  // Seen from the reference's TDC the window -160 .. -120 degrees lies 500 degrees later,
  // 340 .. 380 degrees: across the end of the reference's cycle.
  channel(0).tdc_offset = 500.0f;
  settings().type = OFFSET_WINDOW;
  std::snprintf(settings().channel, sizeof settings().channel, "%s", "cyl2");
  settings().start_window = -160.0f;
  settings().finish_window = -120.0f;
  RecordingWait wait;
  Correct(2, &wait);
  ASSERT_EQ(wait.holds.size(), 1u);
  EXPECT_EQ(wait.holds[0], (std::vector<uint32_t>{1, 2, 2})) << "cycles 2 and 0, wrapping at the ring's end";
  ASSERT_EQ(wait.waits.size(), 1u);
  EXPECT_EQ(wait.waits[0], (std::vector<uint32_t>{3, 1})) << "until the reference has corrected the later one";
}

TEST_F(PressureOffsetTest, MissingOrUnloadedReference) {
  settings().type = OFFSET_WINDOW;
  settings().start_window = -100.0f;
  settings().finish_window = -60.0f;
  std::snprintf(settings().channel, sizeof settings().channel, "%s", "NOSUCH");
  Fill(0, 0, 2.0f);
  Correct(0);
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Offset correction: Cannot find reference channel NOSUCH\n"));
  EXPECT_EQ(offset_.type(), static_cast<uint32_t>(OFFSET_NONE));

  std::snprintf(settings().channel, sizeof settings().channel, "%s", "CYL2");
  channel(1).loaded = 0;
  Correct(0);
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Offset correction: Reference channel CYL2 is not loaded\n"));
  EXPECT_FLOAT_EQ(Sample(0, 0), 2.0f);
}

}  // namespace
