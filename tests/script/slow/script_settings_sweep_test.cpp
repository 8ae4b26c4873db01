// Every numeric setting of the script's set, engine and channel commands given the values
// that once broke a run (NaN, infinities, -1, 0, 1e30, 999999), each followed by a whole
// analysis and every output on the synthetic engine. A value is taken or refused; the run
// must reach its end without ending the process. In a sanitizer build
// (KORDAL_SANITIZE=ON) any undefined conversion of such a value fails the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/analysis_types.h"
#include "script/script.h"
#include "tests/support/log_capture.h"
#include "tests/support/script_engine.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

const char* const kValues[] = {"nan", "inf", "-inf", "-1", "0", "1e30", "999999"};

const char* const kSetKeywords[] = {
    "eeoc_start_window",
    "eeoc_finish_window",
    "fft_start_window",
    "fft_finish_window",
    "fft_reference_start",
    "fft_reference_finish",
    "pkp_start_angle",
    "pkp_finish_angle",
    "poly_exp_start_angle",
    "poly_exp_finish_angle",
    "poly_comp_start_angle",
    "poly_comp_finish_angle",
    "pressure_rise_start_angle",
    "pressure_rise_finish_angle",
    "cd_start_angle",
    "cd_finish_angle",
    "injector_start_window",
    "injector_finish_window",
    "knock_boss_start_window",
    "knock_boss_finish_window",
    "knock_boss_reference_start_window",
    "knock_boss_reference_finish_window",
    "temp_ref_ca",
    "eeoc_index",
    "eeoc_default",
    "soc_default",
    "soc_threshold",
    "t_ivc",
    "t_wall",
    "mfb_n",
    "annand_a",
    "R",
    "crankcase_pressure",
    "deactivation_delta_p",
    "d2p_window",
    "tla_range",
    "pkp_smoothing_range",
    "pkp_smoothing_resolution",
    "pressure_rise_range",
    "engine_speed",
    "fft_stats_maximum",
    "fft_stats_resolution",
    "misfire_imep",
    "slowburn_imep",
    "knock_pkp",
    "mega_knock_pkp",
    "knock_kbf",
    "mega_knock_kbf",
    "knock_knkbint",
    "mega_knock_knkbint",
    "knock_onset_threshold",
    "knock_hist_alarm_threshold_hist_factor",
    "knock_hist_alarm_threshold_pressure_factor",
    "knock_hist_lower_threshold",
    "knock_hist_shutdown_threshold_hist_factor",
    "knock_hist_shutdown_threshold_pressure_factor",
    "knock_hist_time_cycle",
    "wiebe_a_start",
    "wiebe_a_finish",
    "wiebe_a_step",
    "wiebe_m_start",
    "wiebe_m_finish",
    "wiebe_m_step",
    "max_number_of_injections",
    "knock_hist_min_cycles",
    "misfire_cycles_f",
    "misfire_cycles_m",
    "misfire_cycles_s",
    "engine_speed_channel",
};

const char* const kEngineKeywords[] = {"bore",   "stroke", "conrod_length", "piston_factor", "compression_ratio",
                                       "evo_ca", "ivc_ca", "evc_ca",        "ivo_ca",        "cylinders",
                                       "strokes"};

// Per-channel settings, run on every channel.
const char* const kChannelSettings[] = {
    "offset",
    "slope",
    "tdc-offset",
    "cylinder",
    "filter upper-frequency",
    "filter lower-frequency",
    "digitize set-high",
    "digitize clear-low",
    "digitize filter",
    "channel-offset fixed_value",
    "channel-offset start_window",
    "channel-offset finish_window",
    "channel-offset polytropic_index",
    "channel-offset calc_interval",
    "channel-offset window_size",
    "soc start_window",
    "soc finish_window",
    "soc value",
    "camshaft reference_angle",
    "camshaft offset",
};

// Lines that turn on what the settings feed: offset correction, digitising, start of
// combustion from a channel, the costly analyses.
constexpr const char* kUse =
    "channel all channel-offset type WINDOW\n"
    "channel #3 digitize type AUTO\n"
    "channel #0 soc type CA_CHANNEL_RISE_RATE\n"
    "channel #0 soc channel NEEDLE\n";
constexpr const char* kRun =
    "analyse all\n"
    "analyse WIEBE_A WIEBE_M FFT FFT_FREQUENCY FFT_REFERENCE FFT_REFERENCE_FREQUENCY\n"
    "run-analysis\n"
    "output-data ALL RESULTS_STATS CA_MEAN\n"
    "output-file o.csv\noutput\n"
    "output-file-type IFILE\noutput-file o.ifl\noutput\n"
    "output-file-type MATLAB\noutput-file o.mat\noutput\n"
    "output-file-type ATIMAT\noutput-file o2.mat\noutput\n"
    "output-file-type SDF\noutput-file o.sdf\noutput\n";

// The lines of the sweep with the value left off.
std::vector<std::string> SweptLines() {
  std::vector<std::string> lines;
  for (const char* keyword : kSetKeywords) lines.push_back(std::string("set ") + keyword);
  for (const char* keyword : kEngineKeywords) lines.push_back(std::string("engine ") + keyword);
  for (const char* setting : kChannelSettings) lines.push_back(std::string("channel all ") + setting);
  for (const char* command : {"number-of-cycles", "resolution", "recording-length", "threads", "debug-level",
                              "channel #0 convert-to-time", "channel #0 generate sin", "engine pin_offset all"})
    lines.push_back(command);
  return lines;
}

// One test a line, so that a failure names it and the runs spread over the test jobs.
class ScriptSettingsSweep : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    Free_Analysis_Types();
    Initialise_Analysis_Types();
    dir_ = fs::temp_directory_path() / ("kordal_script_sweep_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    previous_ = fs::current_path();
    fs::current_path(dir_);
    script_engine::Write_IFile("engine.ifl");
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(dir_);
    Free_Analysis_Types();
  }

  LogCapture log_;
  fs::path dir_, previous_;
};

TEST_P(ScriptSettingsSweep, RunReachesItsEnd) {
  for (const char* value : kValues) {
    // 999999 cycles may well fit the memory, and analysing them all is what that line asks.
    if (GetParam() == "number-of-cycles" && std::string(value) == "999999") continue;
    const std::string line = GetParam() + " " + value;
    SCOPED_TRACE(line);
    std::ofstream("run.kcf") << script_engine::kPrelude << kUse << line << "\n" << kRun;
    FilePtr file(Create_FileData());
    log_.Clear();
    try {
      EXPECT_TRUE(Process_Configuration_File(file.get(), "run.kcf", true));
    } catch (const FatalReport&) {
      ADD_FAILURE() << "the line ended the program";
    }
    EXPECT_TRUE(log_.Has(LOG_NOTICE, "Config file parsed\n"));
  }
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryLine, ScriptSettingsSweep, ::testing::ValuesIn(SweptLines()), TestName);

}  // namespace
