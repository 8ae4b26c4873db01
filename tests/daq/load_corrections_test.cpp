/*
 * Checks the corrections that a record goes through after loading, chosen by the version of the
 * file it came from. Most tests set the fields by hand and call ApplyDAQLoadCorrections with a
 * version on each side of a limit, so a limit moved by one fails; one test goes through a real
 * load to show that the corrections are applied there. Some corrections belong to old versions
 * only, others hold for every version tried. The record carries over from one call to the next
 * within a test, so a field that was corrected must be set again before it can be tried again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "daq/daq_file.h"
#include "daq_file_fixture.h"
#include "tests/support/simulated_daq_config.h"

namespace {

using daq_test::DaqFileTest;
using kordal::daq::ApplyDAQLoadCorrections;

class LoadCorrections : public DaqFileTest {
 protected:
  // Runs the corrections alone, with no file read. Version 295 in the tests lies above the
  // old-version limits they try, so what still changes there doesn't depend on those limits.
  void Correct(uint32_t version) { ApplyDAQLoadCorrections(&daq(), version); }
};

TEST_F(LoadCorrections, AnUnknownClockIsTheCrankAngleAndOnlyItInterpolates) {
  daq().clock_type = 2;
  daq().clock_interpolate = 1;
  Correct(295);
  EXPECT_EQ(daq().clock_type, CLOCK_CRANK_ANGLE);
  // Interpolation survives because the clock has already become the crank angle when it is judged.
  // Judged against the unknown type 2, it would have been cleared.
  EXPECT_EQ(daq().clock_interpolate, 1);
  daq().clock_type = CLOCK_TIME;
  Correct(295);
  EXPECT_EQ(daq().clock_type, CLOCK_TIME);
  EXPECT_EQ(daq().clock_interpolate, 0);
}

TEST_F(LoadCorrections, Versions92To94GetTheirFixedSettings) {
  // 91 and 95 stand just outside the range and must keep what was set. The reset in each round
  // stops fixed values of one version from passing as kept values in the next.
  for (uint32_t version : {91u, 92u, 94u, 95u}) {
    SCOPED_TRACE(version);
    ResetDAQConfig(&daq(), 0, "");
    AnalysisSettings& a = daq().analysis_config;
    a.imep_method = 7;
    a.pkp_start_angle = 10.0f;
    a.pkp_finish_angle = 60.0f;
    daq().time_resolution = 0.5;
    daq().encoder_resolution = 1000;
    daq().minimum_resolution = 7200;
    daq().trigger_tdc_offset = 33.0f;
    daq().crank_glitch_filter = 1.0f;
    Correct(version);
    const bool fixed = version >= 92 && version <= 94;
    EXPECT_EQ(a.imep_method, fixed ? 2 : 7);
    if (fixed) {
      EXPECT_EQ(a.motored_pressure_method, 3u);
      EXPECT_EQ(a.soc_threshold, 0.1f);
      EXPECT_EQ(a.crankcase_pressure, 1.0f);
      EXPECT_EQ(a.fft_reference_start, -60.0f);
      EXPECT_EQ(a.fft_reference_finish, -10.0f);
      EXPECT_EQ(a.knock_boss_reference_start_window, -60.0f);
      EXPECT_EQ(a.knock_boss_reference_finish_window, -10.0f);
      EXPECT_EQ(daq().time_resolution, 0.00001);
      // The simulator settings are copies of the encoder resolution and trigger offset set above,
      // not constants.
      EXPECT_EQ(daq().sim_encoder_resolution, 1000u);
      EXPECT_EQ(daq().sim_trigger_offset, 33.0f);
      EXPECT_EQ(daq().crank_glitch_filter, 20.0f);
      // 7200 is no multiple of 1000: the grid of a 1000-pulse encoder.
      EXPECT_EQ(daq().minimum_resolution, 4000u);
    } else {
      EXPECT_EQ(daq().time_resolution, 0.5);
      EXPECT_EQ(daq().minimum_resolution, 7200u);
    }
  }
  // An encoder resolution of 0 can give no grid of its own, so the result is the standard 7200 and
  // not the 1234 that was there.
  daq().encoder_resolution = 0;
  daq().minimum_resolution = 1234;
  daq().clock_interpolate = 0;
  Correct(93);
  EXPECT_EQ(daq().minimum_resolution, 7200u);
}

TEST_F(LoadCorrections, TwoStrokeInterpolatedTriggersOfOldFilesMoveHalfACycle) {
  struct Case {
    uint32_t version, strokes;
    uint8_t interpolate;
    float before, after;
  };
  // A two-stroke cycle is 360 degrees, so half is 180: 90 becomes 270, and 200 becomes 380, which
  // wraps to 20. Each remaining case misses just one condition, the version, the strokes or the
  // interpolation, and must not move.
  for (const Case& c : {Case{143, 2, 1, 90.0f, 270.0f}, Case{143, 2, 1, 200.0f, 20.0f}, Case{144, 2, 1, 90.0f, 90.0f},
                        Case{143, 4, 1, 90.0f, 90.0f}, Case{143, 2, 0, 90.0f, 90.0f}}) {
    daq().engine.number_of_strokes = c.strokes;
    // The clock is set as well, since under a time clock the interpolation flag would be cleared.
    daq().clock_type = CLOCK_CRANK_ANGLE;
    daq().clock_interpolate = c.interpolate;
    daq().trigger_tdc_offset = c.before;
    Correct(c.version);
    EXPECT_EQ(daq().trigger_tdc_offset, c.after) << c.version << " " << c.before;
  }
}

TEST_F(LoadCorrections, OldWiebeDefaultsAreReplacedOnlyAllTogether) {
  // Puts back all six old defaults before a call, because a correction that applied has
  // overwritten them.
  const auto old_defaults = [this] {
    AnalysisSettings& a = daq().analysis_config;
    a.wiebe_a_start = 0.1f;
    a.wiebe_a_finish = 1.0f;
    a.wiebe_a_step = 0.01f;
    a.wiebe_m_start = 2.0f;
    a.wiebe_m_finish = 4.0f;
    a.wiebe_m_step = 0.1f;
  };
  old_defaults();
  Correct(181);
  EXPECT_EQ(daq().analysis_config.wiebe_a_finish, 30.0f);
  EXPECT_EQ(daq().analysis_config.wiebe_m_finish, 10.0f);
  EXPECT_EQ(daq().analysis_config.wiebe_m_start, 0.1f);
  old_defaults();
  Correct(182);
  EXPECT_EQ(daq().analysis_config.wiebe_a_finish, 1.0f);
  old_defaults();
  // One of the six now differs, which marks the set as the user's own, so even version 100 leaves
  // all of it alone.
  daq().analysis_config.wiebe_m_step = 0.2f;
  Correct(100);
  EXPECT_EQ(daq().analysis_config.wiebe_a_finish, 1.0f);
}

TEST_F(LoadCorrections, InvertedOffsetWindowsOfPressureChannelsAreReset) {
  DAQChannel* pressure = kordal::testing::AddDAQChannel(daq(), "CYLPR1", CHANNEL_CYLPR, 1);
  DAQChannel* other = kordal::testing::AddDAQChannel(daq(), "INJ1", CHANNEL_INJECTOR, 1);
  for (DAQChannel* c : {pressure, other}) {
    c->offset_config.start_window = -10.0f;
    // A finish of -50 before a start of -10 is inverted. Both channels get the same window, so
    // only their type can explain a different outcome.
    c->offset_config.finish_window = -50.0f;
  }
  // The version that must change nothing goes first, since version 189 overwrites the window.
  Correct(190);
  EXPECT_EQ(pressure->offset_config.start_window, -10.0f);
  Correct(189);
  EXPECT_EQ(pressure->offset_config.start_window, -100.0f);
  EXPECT_EQ(pressure->offset_config.finish_window, -65.0f);
  EXPECT_EQ(other->offset_config.start_window, -10.0f);
}

TEST_F(LoadCorrections, TheLowSpeedLogOfOldFilesIsBroughtIntoRange) {
  DAQStructure& d = daq();
  d.ls_log_file.clear();
  d.ls_log_file_type = 7;
  // The value 2 is outside 0 and 1 for all four flags, yet they don't share a fallback: overwrite
  // and auto start go to 0, auto increment and alarm events to 1.
  d.ls_log_overwrite = d.ls_log_auto_increment = d.ls_log_auto_start = d.ls_log_alarm_events = 2;
  d.ls_log_rate = 5;
  d.ls_log_rate_type = 6;
  Correct(190);
  EXPECT_EQ(d.ls_log_file_type, 2u);
  EXPECT_EQ(d.ls_log_file, kordal::daq::RecordingsPath("log_001.csv"));
  EXPECT_EQ(d.ls_log_overwrite, 0);
  EXPECT_EQ(d.ls_log_auto_increment, 1);
  EXPECT_EQ(d.ls_log_auto_start, 0);
  EXPECT_EQ(d.ls_log_alarm_events, 1);
  EXPECT_EQ(d.ls_log_rate_type, 2u);
  EXPECT_EQ(d.ls_log_rate, 1u);
  d.ls_log_rate = 100001;
  // Only a cleared name gets the default path; a name already there is kept even while the rate
  // beside it is reset.
  d.ls_log_file = "mine.csv";
  Correct(190);
  EXPECT_EQ(d.ls_log_rate, 1u);
  EXPECT_EQ(d.ls_log_file, "mine.csv");
  d.ls_log_file_type = 7;
  Correct(191);
  EXPECT_EQ(d.ls_log_file_type, 7u);
}

TEST_F(LoadCorrections, PortsTriggersAndPrioritiesAreKeptInRange) {
  DAQStructure& d = daq();
  // 65536 is one above the largest port number. Likewise 101 is just outside the priority range
  // and 100 is its top, so the second must stay.
  d.ak_port = 65536;
  d.xcp_port = 70000;
  d.clock_interpolate = 0;
  d.trigger_type = TRIGGER_1_MISSING_TOOTH;
  d.sim_trigger_offset = 361.0f;
  d.priority_alarm = 101;
  d.priority_daq = 100;
  Correct(295);
  EXPECT_EQ(d.ak_port, 22221u);
  EXPECT_EQ(d.xcp_port, 5555u);
  EXPECT_EQ(d.trigger_type, TRIGGER_NONE);
  EXPECT_EQ(d.sim_trigger_offset, 90.0f);
  // A priority out of range falls to 50 and isn't clamped to 100.
  EXPECT_EQ(d.priority_alarm, 50u);
  EXPECT_EQ(d.priority_daq, 100u);
  // These triggers work without interpolation and are kept. The missing-tooth trigger became
  // TRIGGER_NONE above, but stays once interpolation is on.
  for (uint32_t kept : {TRIGGER_DIGITAL, TRIGGER_1_PULSE_CAM_FIRST_REV, TRIGGER_1_PULSE_CAM_SECOND_REV}) {
    d.trigger_type = kept;
    Correct(295);
    EXPECT_EQ(d.trigger_type, kept);
  }
  d.clock_interpolate = 1;
  d.trigger_type = TRIGGER_1_MISSING_TOOTH;
  Correct(295);
  EXPECT_EQ(d.trigger_type, TRIGGER_1_MISSING_TOOTH);

  d.priority_watchdog = d.priority_housekeeping = 40;
  d.priority_xcp = d.priority_daq = 40;
  // 40 is in range, so version 236 keeps it. Version 235 replaces it even so, and it must run
  // second because it overwrites all four.
  Correct(236);
  EXPECT_EQ(d.priority_daq, 40u);
  Correct(235);
  EXPECT_EQ(d.priority_watchdog, 0u);
  EXPECT_EQ(d.priority_housekeeping, 0u);
  EXPECT_EQ(d.priority_xcp, 75u);
  EXPECT_EQ(d.priority_daq, 100u);
}

TEST_F(LoadCorrections, OldTdcDeterminationDefaultsAreReplaced) {
  DAQStructure& d = daq();
  d.tdc_max_std_dev = 0.7f;
  d.tdc_max_symmetry = 10.0f;
  Correct(166);
  EXPECT_EQ(d.tdc_max_std_dev, 0.7f);
  Correct(165);
  EXPECT_EQ(d.tdc_max_std_dev, 0.3f);
  EXPECT_EQ(d.tdc_max_symmetry, 2.0f);
  // The call for 165 left 2 here, so the old default is put back to show that version 184 keeps
  // it.
  d.tdc_max_symmetry = 10.0f;
  Correct(184);
  EXPECT_EQ(d.tdc_max_symmetry, 10.0f);
}

TEST_F(LoadCorrections, ALoadAppliesThem) {
  // The values are put out of range before the load, and the same fallbacks as in the direct calls
  // must come out of it.
  daq().ak_port = 99999;
  daq().priority_stats = 500;
  ASSERT_TRUE(Load(daq_test::File(kordal::daq::kDAQFileVersion).trailer()));
  EXPECT_EQ(daq().ak_port, 22221u);
  EXPECT_EQ(daq().priority_stats, 50u);
}

}  // namespace

namespace {

// The statistics window and the spectrum grid that the analysis threads read are brought into
// their bounds.
TEST_F(LoadCorrections, StatisticsWindowAndSpectrumGridAreBounded) {
  // The window is held between 1 and the record's cycles, so 0 becomes 1 and 5000 becomes 100. The
  // grid is replaced as a pair: one unusable value resets both, so a maximum of 200 turns into 100
  // when only the resolution is 0. Comparisons with NaN are false, so a plain test for too small
  // or too large would let it through.
  struct Case {
    uint32_t window;
    float resolution, maximum;
    uint32_t kept_window;
    float kept_resolution, kept_maximum;
  } cases[] = {
      {50, 0.5f, 200.0f, 50, 0.5f, 200.0f},     // usable: kept
      {0, 0.5f, 200.0f, 1, 0.5f, 200.0f},       // no window
      {5000, 0.5f, 200.0f, 100, 0.5f, 200.0f},  // longer than the ring
      {50, 0.0f, 200.0f, 50, 0.25f, 100.0f},    // no grid step
      {50, -1.0f, 200.0f, 50, 0.25f, 100.0f},  {50, 0.5f, std::numeric_limits<float>::quiet_NaN(), 50, 0.25f, 100.0f},
  };
  for (const Case& c : cases) {
    // Sets the upper bound for the window, so it has to be in place before the corrections run.
    daq().cycles = 100;
    daq().stats_cycles = c.window;
    daq().analysis_config.fft_stats_resolution = c.resolution;
    daq().analysis_config.fft_stats_maximum = c.maximum;
    Correct(295);
    EXPECT_EQ(daq().stats_cycles, c.kept_window) << c.window;
    EXPECT_FLOAT_EQ(daq().analysis_config.fft_stats_resolution, c.kept_resolution) << c.resolution;
    EXPECT_FLOAT_EQ(daq().analysis_config.fft_stats_maximum, c.kept_maximum) << c.maximum;
  }
}

}  // namespace
