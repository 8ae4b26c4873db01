#include "app/status/status_readouts.h"

#include <gtest/gtest.h>

#include "daq/channel_records.h"
#include "daq/daq_structure.h"

namespace kordal::app {
namespace {

WheelInput Running() {
  WheelInput in;
  in.status = DAQ_RUNNING;
  in.sub_state = ACQUIRING;
  in.speed_readout = 1;
  in.counted_cycles = 100;
  return in;
}

TEST(WheelReadout, SpeedText) {
  WheelReadout r;
  WheelInput in = Running();
  in.speed_readout = 0;
  EXPECT_EQ(r.Next(in).speed, "- RPM");
  in = Running();
  in.sub_state = SEARCHING_FOR_MISSING_TOOTH;
  in.tooth_speed = 1498.6f;
  EXPECT_EQ(r.Next(in).speed, "~ 1499 RPM");
  in = Running();
  in.resolution = 60;
  in.wheel_teeth = 60;
  in.engine_speed = 1500.0f;
  in.tooth_speed = 1510.0f;
  EXPECT_EQ(r.Next(in).speed, "1500 RPM");
  in.resolution = 720;
  EXPECT_EQ(r.Next(in).speed, "~ 1510 RPM");
  in.status = DAQ_OFFLINE;
  const WheelTexts off = r.Next(in);
  EXPECT_EQ(off.speed, "");
  EXPECT_EQ(off.wheel, "");
}

TEST(WheelReadout, ExpectedMissingTeeth) {
  EXPECT_EQ(ExpectedMissingTeeth(TRIGGER_3_MISSING_TEETH), 3u);
  EXPECT_EQ(ExpectedMissingTeeth(TRIGGER_2_MISSING_TEETH), 2u);
  EXPECT_EQ(ExpectedMissingTeeth(TRIGGER_BOSCH_QUICK_START), 2u);
  EXPECT_EQ(ExpectedMissingTeeth(TRIGGER_1_MISSING_TOOTH), 1u);
  EXPECT_EQ(ExpectedMissingTeeth(TRIGGER_DIGITAL), 0u);
}

TEST(WheelReadout, MismatchWhileSearchingAsksOnceOnTheTwentiethRefresh) {
  WheelReadout r;
  WheelInput in = Running();
  in.counted_cycles = 1;  // fewer than 3 cycles: still searching
  in.resolution = 58;
  in.measured_teeth = 58;
  in.measured_gaps = 2;
  in.missing_tooth_type = TRIGGER_2_MISSING_TEETH;
  for (int i = 0; i < 25; ++i) {
    const WheelTexts t = r.Next(in);
    EXPECT_EQ(t.wheel, "~ 58-2 CDM");
    EXPECT_FALSE(t.mismatch_message);
  }
  EXPECT_EQ(r.MismatchCount(), 0u);
  in.missing_tooth_type = TRIGGER_1_MISSING_TOOTH;
  int messages = 0;
  for (int i = 1; i <= 25; ++i) {
    const WheelTexts t = r.Next(in);
    if (t.mismatch_message) {
      ++messages;
      EXPECT_EQ(i, 20);
    }
  }
  EXPECT_EQ(messages, 1);
  // An empty measurement resets the count.
  in.measured_teeth = 0;
  in.measured_gaps = 0;
  EXPECT_EQ(r.Next(in).wheel, "");
  EXPECT_EQ(r.MismatchCount(), 0u);
}

TEST(WheelReadout, AbnormalGapAsksOnceAndShowsNothing) {
  WheelReadout r;
  WheelInput in = Running();
  in.sub_state = SEARCHING_FOR_MISSING_TOOTH;
  in.measured_teeth = 60;
  in.measured_gaps = 100;
  int messages = 0;
  for (int i = 1; i <= 20; ++i) {
    const WheelTexts t = r.Next(in);
    EXPECT_EQ(t.wheel, "");
    messages += t.fault_message;
  }
  EXPECT_EQ(messages, 1);
  in.measured_gaps = 0;
  EXPECT_EQ(r.Next(in).wheel, "~ 60 CDM");
  EXPECT_EQ(r.FaultCount(), 20u) << "a tooth count alone keeps the counts";
}

TEST(WheelReadout, SynchronisedWheelTexts) {
  const struct {
    uint32_t teeth, gaps;
    bool cdm, gap_a, gap_b;
    uint32_t resolution, measured;
    const char* text;
  } cases[] = {{36, 1, false, true, false, 36, 0, "36-1-2-2 CDM"}, {36, 1, false, false, true, 36, 0, "36-1-1 CDM"},
               {60, 2, false, false, false, 60, 0, "60-2 CDM"},    {0, 0, false, false, false, 60, 0, "- CDM"},
               {60, 0, true, false, false, 60, 0, "60 CDM"},       {60, 0, true, false, false, 720, 61, "~ 61 CDM"},
               {60, 0, true, false, false, 720, 0, "60 CDM"}};
  for (const auto& c : cases) {
    WheelReadout r;
    WheelInput in = Running();
    in.wheel_teeth = c.teeth;
    in.wheel_gaps = c.gaps;
    in.cdm_count = c.cdm;
    in.gap_a = in.gap_a_seen = c.gap_a;
    in.gap_b = in.gap_b_seen = c.gap_b;
    in.resolution = c.resolution;
    in.measured_teeth = c.measured;
    EXPECT_EQ(r.Next(in).wheel, c.text);
  }
  // The pattern flag alone, without the gap seen, gives the plain text.
  WheelReadout r;
  WheelInput in = Running();
  in.wheel_teeth = 36;
  in.wheel_gaps = 1;
  in.gap_a = true;
  EXPECT_EQ(r.Next(in).wheel, "36-1 CDM");
}

}  // namespace
}  // namespace kordal::app
