#include "app/status/information_field.h"

#include <gtest/gtest.h>

#include "daq/daq_structure.h"

namespace kordal::app {
namespace {

InformationInput Running(int32_t item) {
  InformationInput in;
  in.item = item;
  in.running = true;
  in.derived_status = DAQ_RUNNING;
  in.vendor = VENDOR_NIDAQMX;
  in.strokes = 4;
  in.segments = 4;
  return in;
}

TEST(InformationItem, RotatesByTheWallClock) {
  InformationInput in;
  in.utc_second = 29;  // 14:03:29
  EXPECT_EQ(InformationItem(in), 1);
  in.utc_second = 59;
  EXPECT_EQ(InformationItem(in), 3);
  in.clock_type = 1;
  in.interpolate = true;
  in.clock_filter = true;
  EXPECT_EQ(InformationItem(in), 4);
  in.item = 7;
  EXPECT_EQ(InformationItem(in), 7);
}

TEST(InformationField, OutOfRangeAndTestingItems) {
  InformationField f;
  InformationInput in;
  in.item = 40;
  EXPECT_EQ(f.Next(in), "");
  in.item = 31;
  EXPECT_EQ(f.Next(in), "Testing: None") << "also offline";
  in.item = 27;
  EXPECT_EQ(f.Next(in), "Nothing to Upload\n");
  in.crash_dumps = 2;
  in.upload_step = 11;
  EXPECT_EQ(f.Next(in), "2 (Uploading)\n");
  in.upload_step = 40;
  EXPECT_EQ(f.Next(in), "2 (Unknown)\n");
}

TEST(InformationField, WarningsBlinkAndTheHoveredCycleWins) {
  InformationField f;
  InformationInput in = Running(13);
  in.warning_flags = 0x16;
  for (int phase = 0; phase < 4; ++phase) {
    in.spinner_phase = phase;
    EXPECT_EQ(f.Next(in), phase < 2 ? "!! Polytropic Error !!" : "") << phase;
  }
  in.warning_flags = 0x06;
  in.spinner_phase = 0;
  EXPECT_EQ(f.Next(in), "!! Analysis Failing !!");
  in.warning_flags = 0x02;
  EXPECT_EQ(f.Next(in), "!! Analysis Slow !!");
  in.hovered_cycle = 12;
  EXPECT_EQ(f.Next(in), "Cycle 12");
}

TEST(InformationField, AnalysisTimesAreSmoothedAndTheLargestKept) {
  InformationField f;
  InformationInput in = Running(1);
  in.analysis_times = {2.0f, 4.0f};
  EXPECT_EQ(f.Next(in), "Analysis: Avg 3.0 Max 4.0 ms");
  in.analysis_times = {1.0f, 1.0f};
  EXPECT_EQ(f.Next(in), "Analysis: Avg 3.0 Max 4.0 ms");  // 2.98 to one decimal
  in.analysis_times = {};
  EXPECT_EQ(f.Next(in), "") << "no analysed channel: nothing, not a division by zero";
  in.item = 14;
  in.analysis_delays = {5.0f};
  EXPECT_EQ(f.Next(in), "Analysis Delay: Avg 5.0 Max 5.0 ms");
  in.item = 24;
  EXPECT_EQ(f.Next(in), "");
  in.cycles_per_analysis = {1.0f, 2.0f};
  EXPECT_EQ(f.Next(in), "Cycles Per Analysis: 1.5");
}

TEST(InformationField, SmoothingFollowsTheClosedForm) {
  InformationField f;
  InformationInput in = Running(1);
  in.analysis_times = {2.0f, 4.0f};
  f.Next(in);
  in.analysis_times = {1.0f, 1.0f};
  for (int i = 0; i < 200; ++i) f.Next(in);
  // 1 + 2 * 0.99^201, to one decimal: 1.3
  EXPECT_EQ(f.Next(in), "Analysis: Avg 1.3 Max 4.0 ms");
}

TEST(InformationField, AlarmsAndCanInput) {
  InformationField f;
  InformationInput in = Running(7);
  EXPECT_EQ(f.Next(in), "No Alarms Configured");
  in.alarm_states = {0, 2, 1};
  EXPECT_EQ(f.Next(in), "Alarm Output Failed");
  in.alarm_outputs_ready = true;
  EXPECT_EQ(f.Next(in), "Alarms: -X-");
  in.item = 8;
  EXPECT_EQ(f.Next(in), "No CAN Channels");
  in.can_input_count = 2;
  in.can_decoded = 5;
  in.can_received = 9;
  EXPECT_EQ(f.Next(in), "CAN RX: Decoding");
  EXPECT_EQ(f.Next(in), "CAN RX: Receiving");
  EXPECT_EQ(f.Next(in), "CAN RX: None");
}

TEST(InformationField, CanStatusTexts) {
  InformationField f;
  InformationInput in = Running(15);
  in.can_vendor = 2;
  for (int item = 15; item <= 17; ++item) {
    in.item = item;
    EXPECT_EQ(f.Next(in), "Kvaser DLL Not Loaded");
  }
  in.can_vendor = 1;
  EXPECT_EQ(f.Next(in), "OK");
  in.can_vendor = 6;
  in.etas_loaded = true;
  in.item = 15;
  const struct {
    int32_t code;
    const char* text;
  } cases[] = {{0x40000012, "Warning (0x40000012)"},
               {static_cast<int32_t>(0x80000003u), "Error (0x80000003)"},
               {0, "OK"},
               {0x21, "OK (0x21)"}};
  for (const auto& c : cases) {
    in.can_codes[0] = c.code;
    EXPECT_EQ(f.Next(in), c.text);
  }
  in.can_vendor = 3;
  in.vector_loaded = true;
  in.can_codes[0] = -7;
  EXPECT_EQ(f.Next(in), "Error -7");
  const CanStatusText reads = [](uint32_t, int32_t, std::string* text) {
    *text = "Bus Off";
    return true;
  };
  EXPECT_EQ(f.Next(in, {}, reads), "Bus Off");
}

TEST(InformationField, EngineTimings) {
  InformationField f;
  InformationInput in = Running(19);
  EXPECT_EQ(f.Next(in), "Cycle Time: - ms");
  in.item = 20;
  EXPECT_EQ(f.Next(in), "Segment Time: - ms");
  in.item = 21;
  EXPECT_EQ(f.Next(in), "Firing Frequency: 0.0 Hz");
  in.engine_speed = 1500.0f;
  EXPECT_EQ(f.Next(in), "Firing Frequency: 50.0 Hz");  // 1500 / 60 / 4 * 2 * 4
  in.item = 19;
  EXPECT_EQ(f.Next(in), "Cycle Time: 80.0 ms");  // 60 / 1500 * 1000 * 4 / 2
  in.item = 20;
  EXPECT_EQ(f.Next(in), "Segment Time: 20.0 ms");
  in.item = 18;
  EXPECT_EQ(f.Next(in), "Engine Speed: 9000.0 deg/s");
  in.running = false;
  EXPECT_EQ(f.Next(in), "");
}

TEST(InformationField, ResyncReasons) {
  InformationField f;
  InformationInput in = Running(32);
  const struct {
    uint32_t code;
    const char* text;
  } cases[] = {{7, "Too many teeth without a MT"},
               {12, "MT not found at expected tooth"},
               {16, "Too many teeth in current segment"},
               {22, "Single-MT in wrong position"},
               {13, "Waiting for Sync"}};
  for (const auto& c : cases) {
    in.resync_reason = c.code;
    EXPECT_EQ(f.Next(in), c.text) << c.code;
  }
  in.resync_reason = 0;
  in.sub_state = ACQUIRING;
  EXPECT_EQ(f.Next(in), "Sync OK");
}

TEST(InformationField, RemoteUnitAndOtherItems) {
  InformationField f;
  InformationInput in = Running(11);
  in.ak_state = 3;
  EXPECT_EQ(f.Next(in), "AK Connected");
  in.vendor = VENDOR_REMOTE;
  EXPECT_EQ(f.Next(in), "");
  in.item = 9;
  EXPECT_EQ(f.Next(in), "");
  in.vendor = VENDOR_NIDAQMX;
  EXPECT_EQ(f.Next(in), "XCP Disabled");
  in.xcp_enabled = true;
  in.xcp_thread_state = 2;
  EXPECT_EQ(f.Next(in), "No XCP Server");
  in.xcp_daq_running = true;
  in.xcp_daq_count = 3;
  in.xcp_daq_period = 10.0f;
  EXPECT_EQ(f.Next(in), "XCP DAQ 3 @ 10.00 ms");
  in.item = 0;
  in.buffer_fill = 42.4f;
  EXPECT_EQ(f.Next(in), "Buffer: 42%");
  in.item = 4;
  in.filter_rate_crank = 1.5f;
  in.filter_rate_cam = 2.25f;
  EXPECT_EQ(f.Next(in), "Filter Rate: 2.2%");
  in.item = 3;
  in.derived_status = DAQ_OFFLINE;
  EXPECT_EQ(f.Next(in), "") << "follows the derived status";
  in.item = 28;
  in.housekeeping = 4;
  EXPECT_EQ(f.Next(in), "Uploading Dumps");
  in.item = 30;
  in.tooth_speed = 1499.6f;
  in.measured_teeth = 58;
  in.measured_gaps = 2;
  EXPECT_EQ(f.Next(in), "Speed 1500 RPM CDM 58-2");
}

}  // namespace
}  // namespace kordal::app
