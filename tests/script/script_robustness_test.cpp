// Scripts that once broke a run (kept in data/): settings given NaN, infinities, 1e30 or
// absurd counts, a NaN sample in a digitised channel, and outputs that must not replace a
// read-only file. Each must be refused with a report that names what was refused, and the
// run must go on to its end; none may end the process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/setting_ranges.h"
#include "script/script.h"
#include "script/script_state.h"
#include "tests/support/log_capture.h"
#include "tests/support/script_engine.h"
#include "tests/support/test_support.h"
#include "tests/support/writer_fixture.h"
#include "tests/support/build_paths.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of a script in data/.
std::vector<std::string> ScriptLines(const std::string& name) {
  std::vector<std::string> lines;
  std::ifstream script(fs::path(KORDAL_TEST_DATA) / name);
  for (std::string line; std::getline(script, line);) lines.push_back(line);
  return lines;
}

// The needle CSV with its one "nan" cell read as 0; unchanged when it has none.
std::string WithoutNaN(const std::string& text) {
  const std::size_t nan = text.find(",nan\n");
  return nan == std::string::npos ? text : text.substr(0, nan) + ",0\n" + text.substr(nan + 5);
}

// Each test runs in a fresh folder that is also the working folder, as the scripts name
// their files there, with the synthetic engine written into it.
class ScriptRobustness : public ::testing::Test {
 protected:
  void SetUp() override {
    Free_Analysis_Types();
    Initialise_Analysis_Types();
    dir_ = fs::temp_directory_path() / ("kordal_script_robust_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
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

  // Runs a script of data/ from the working folder; a fatal report fails the test.
  void RunFixture(const std::string& name) {
    fs::copy_file(fs::path(KORDAL_TEST_DATA) / name, dir_ / name);
    Run(name);
  }
  void Run(const std::string& path) {
    try {
      EXPECT_TRUE(Process_Configuration_File(file_.get(), path.c_str(), true, &reports_));
    } catch (const FatalReport&) {
      ADD_FAILURE() << "a script line ended the program";
    }
  }
  bool Reported(int level, const std::string& text) const { return log_.Has(level, text); }

  FilePtr file_{Create_FileData()};
  LogCapture log_;
  std::vector<ScriptReport> reports_;
  fs::path dir_, previous_;
};

// --- The scripts of the hostile run --------------------------------------------------------

struct Refusal {
  const char* script;
  const char* report;  // at LOG_WARNING
};

const Refusal kRefusals[] = {
    {"script-ch02_inf.kcf", "Setting tdc-offset to inf refused: not a finite number\n"},
    {"script-ch16_nan.kcf", "Setting fixed_value to nan refused: not a finite number\n"},
    {"script-ch24_1e30.kcf", "Setting start_window to 1e30 refused: the value must lie between -360 and 360\n"},
    {"script-engine_evo_ca_inf.kcf", "Setting evo_ca to inf refused: not a finite number\n"},
    {"script-set_d2p_window_inf.kcf", "Setting d2p_window to inf refused: not a finite number\n"},
    {"script-set_fft_start_window_inf.kcf", "Setting fft_start_window to inf refused: not a finite number\n"},
    // A smoothing range longer than a cycle ran for minutes.
    {"script-set_pkp_smoothing_range_999999.kcf",
     "Setting pkp_smoothing_range to 999999 refused: the value must lie between 0 and 10\n"},
    // "%u" reads -1 as 4294967295: cycles that cannot be allocated ended the program.
    {"script-cycles_-1.kcf", "Number of cycles must be greater than zero\n"},
};

TEST_F(ScriptRobustness, RefusedSettingsLeaveARunThatGoesOnToItsOutputs) {
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.script);
    file_.reset(Create_FileData());
    log_.Clear();
    for (const char* output : {"o.csv", "o.ifl", "o.mat", "o2.mat"}) fs::remove(output);
    RunFixture(r.script);
    EXPECT_TRUE(Reported(LOG_WARNING, r.report));
    EXPECT_EQ(file_->number_of_cycles, 3u);
    for (const char* output : {"o.csv", "o.ifl", "o.mat", "o2.mat"})
      EXPECT_GT(fs::exists(output) ? fs::file_size(output) : 0, 0u) << output;
    // The engine has no time channel: the SDF output says so instead of nothing.
    EXPECT_FALSE(fs::exists("o.sdf"));
    EXPECT_TRUE(Reported(LOG_ERROR, "No loaded time based channels: SDF file o.sdf not written\n"));
    fs::remove(r.script);
  }
}

// The hostile run gave every setting each of these; the finite ones outside a range are
// refused too, with the range.
const char* const kCorruptValues[] = {"nan", "inf", "-inf", "1e30", "-1e30"};

struct SettingLine {
  const char* line;     // the command with the value left off
  const char* keyword;  // as the refusal names it
  const char* key;      // analysis/setting_ranges.h
};

const SettingLine kSettingLines[] = {
    {"set d2p_window", "d2p_window", "d2p_window"},
    {"set pkp_smoothing_range", "pkp_smoothing_range", "pkp_smoothing_range"},
    {"set cd_start_angle", "cd_start_angle", "cd_start_angle"},
    {"set eeoc_finish_window", "eeoc_finish_window", "eeoc_finish_window"},
    {"set fft_reference_start", "fft_reference_start", "fft_reference_start"},
    {"set injector_start_window", "injector_start_window", "injector_start_window"},
    {"set pkp_finish_angle", "pkp_finish_angle", "pkp_finish_angle"},
    {"set poly_comp_start_angle", "poly_comp_start_angle", "poly_comp_start_angle"},
    {"set poly_exp_finish_angle", "poly_exp_finish_angle", "poly_exp_finish_angle"},
    {"set pressure_rise_start_angle", "pressure_rise_start_angle", "pressure_rise_start_angle"},
    {"set temp_ref_ca", "temp_ref_ca", "temp_ref_ca"},
    {"set fft_stats_resolution", "fft_stats_resolution", "fft_stats_resolution"},
    {"set wiebe_a_step", "wiebe_a_step", "wiebe_a_step"},
    {"engine evo_ca", "evo_ca", "engine.evo_ca"},
    {"engine ivc_ca", "ivc_ca", "engine.ivc_ca"},
    {"engine bore", "bore", "engine.bore"},
    {"engine compression_ratio", "compression_ratio", "engine.compression_ratio"},
    {"channel #0 tdc-offset", "tdc-offset", "channel.tdc_offset"},
    {"channel #0 slope", "slope", "channel.slope"},
    {"channel #0 soc start_window", "start_window", "channel.soc_config.start_window"},
    {"channel #0 soc value", "value", "channel.soc_config.fixed_value"},
    {"channel #0 channel-offset finish_window", "finish_window", "channel.offset_config.finish_window"},
    {"channel #0 channel-offset fixed_value", "fixed_value", "channel.offset_config.fixed_value"},
    {"channel #0 channel-offset polytropic_index", "polytropic_index", "channel.offset_config.polytropic_value"},
    {"channel #0 filter upper-frequency", "upper-frequency", "channel.filter.upper_frequency"},
    {"channel #3 digitize set-high", "set-high", "channel.digital.set_high"},
    {"channel #3 digitize filter", "filter", "channel.digital.filter"},
    {"channel #3 camshaft reference_angle", "reference_angle", "channel.camshaft.reference_angle"},
};

TEST_F(ScriptRobustness, EverySettingRefusesValuesItCannotUse) {
  ScriptState state;
  state.file = file_.get();
  ASSERT_TRUE(Script_Create_State(state));
  for (const char* line : {"input-file-type AVL", "input-file engine.ifl", "load-channels all", "load-file"})
    Script_Execute_Line(state, line);
  ASSERT_EQ(file_->number_of_channels, 4u);
  for (const SettingLine& s : kSettingLines) {
    for (const char* value : kCorruptValues) {
      const std::string text = std::string(s.line) + " " + value;
      log_.Clear();
      const AnalysisSettings settings = state.settings.settings;
      const EngineData engine = file_->engine;
      const ChannelData channel = file_->channels[0], needle = file_->channels[3];
      Script_Execute_Line(state, text.c_str());
      const double number = std::strtod(value, nullptr);
      std::string expected = std::string("Setting ") + s.keyword + " to " + value + " refused: ";
      SettingRange range{};
      if (!std::isfinite(number)) {
        expected += "not a finite number\n";
      } else if (Setting_Range(s.key, 4, &range)) {
        std::ostringstream bounds;
        bounds << "the value must lie between " << range.minimum << " and " << range.maximum << "\n";
        expected += bounds.str();
      } else {
        continue;  // a finite value without a range is taken
      }
      EXPECT_TRUE(Reported(LOG_WARNING, expected)) << text;
      EXPECT_EQ(std::memcmp(&settings, &state.settings.settings, sizeof settings), 0) << text;
      EXPECT_EQ(std::memcmp(&engine, &file_->engine, sizeof engine), 0) << text;
      EXPECT_EQ(std::memcmp(&channel, &file_->channels[0], sizeof channel), 0) << text;
      EXPECT_EQ(std::memcmp(&needle, &file_->channels[3], sizeof needle), 0) << text;
    }
  }
  Script_Release_State(state);
}

// "%u" takes a minus sign: a negative count or index is refused, not read as 4294967295.
TEST_F(ScriptRobustness, NegativeCountsAreNoCounts) {
  ScriptState state;
  state.file = file_.get();
  ASSERT_TRUE(Script_Create_State(state));
  uint32_t value = 7;
  for (const char* token : {"-1", " -4294967295", "-0"}) EXPECT_FALSE(Script_Read_Unsigned(token, &value)) << token;
  EXPECT_EQ(value, 7u);
  EXPECT_TRUE(Script_Read_Unsigned("+12", &value));
  EXPECT_EQ(value, 12u);
  Script_Execute_Line(state, "set knock_hist_min_cycles -1");
  EXPECT_EQ(state.settings.settings.knock_hist_min_cycles, 30u);
  EXPECT_TRUE(Reported(LOG_WARNING, "Setting parameter knock_hist_min_cycles to -1 failed\n"));
  Script_Release_State(state);
}

// A count whose buffers the memory cannot hold is refused before anything is resized;
// before, the failed allocation ended the program.
TEST_F(ScriptRobustness, CycleCountBeyondTheMemoryIsRefused) {
  ScriptState state;
  state.file = file_.get();
  ASSERT_TRUE(Script_Create_State(state));
  for (const char* line : {"input-file-type AVL", "input-file engine.ifl", "load-channels all", "load-file"})
    Script_Execute_Line(state, line);
  ASSERT_TRUE(file_->header_loaded);
  ChannelData& c = file_->channels[0];
  float* const data = c.data;
  const uint32_t samples = c.samples_per_cycle;
  c.samples_per_cycle = 4000000000u;  // as if each cycle held 16 GB
  Script_Execute_Line(state, "number-of-cycles 999999");
  EXPECT_TRUE(Reported(LOG_WARNING, "Number of cycles 999999 needs more memory than this computer has\n"));
  c.samples_per_cycle = samples;
  EXPECT_EQ(file_->number_of_cycles, 3u);
  EXPECT_EQ(c.data, data);
  Script_Execute_Line(state, "number-of-cycles 5");  // an ordinary count still resizes
  EXPECT_EQ(file_->number_of_cycles, 5u);
  EXPECT_EQ(file_->channels[0].data[4 * 720 + 100], 0.0f);
  Script_Release_State(state);
}

// --- A NaN sample in a digitised channel ------------------------------------------------------

// The needle lift is 0.3 mm on samples 341 to 369 of every cycle; line 822 of the CSV holds "nan"
// in the needle column (cycle 1, sample 100). The CSV reader refuses the cell with its line and
// column and stores nothing. With that NaN put into the channel once the file is read without
// it, the AUTO digitising skips it and finds the same injection in every cycle.
TEST_F(ScriptRobustness, NaNSampleIsRefusedInACsvAndSkippedByTheDigitiser) {
  const std::string text = ReadFile(fs::path(KORDAL_TEST_DATA) / "csv-nan-needle.csv");
  std::ofstream(dir_ / "csv-nan-needle.csv", std::ios::binary) << text;
  const std::vector<std::string> lines = ScriptLines("csv-nan-needle.kcf");
  // The script up to its analysis, on a data file of its own.
  const auto load = [&](FileData* file) {
    ScriptState state;
    state.file = file;
    EXPECT_TRUE(Script_Create_State(state));
    for (const std::string& line : lines) {
      if (line.rfind("analyse", 0) == 0) break;
      Script_Execute_Line(state, line.c_str());
    }
    return state;
  };
  ScriptState refused = load(file_.get());
  EXPECT_TRUE(Reported(LOG_ERROR,
                       "CSV file 'csv-nan-needle.csv' line 822 column 2: 'nan' is not a finite number, a number was "
                       "expected\n"));
  ASSERT_TRUE(file_->header_loaded);
  for (uint32_t n = 0; n < file_->number_of_channels; ++n) EXPECT_FALSE(file_->channels[n].loaded) << n;
  Script_Release_State(refused);

  ASSERT_NE(WithoutNaN(text), text);
  std::ofstream(dir_ / "csv-nan-needle.csv", std::ios::binary) << WithoutNaN(text);
  FilePtr file{Create_FileData()};
  ScriptState loaded = load(file.get());
  ASSERT_TRUE(file->channels[1].loaded);
  file->channels[1].data[720 + 100] = std::nanf("");
  for (const char* line : {"analyse all", "run-analysis"}) Script_Execute_Line(loaded, line);
  ASSERT_NE(loaded.collection, nullptr);
  const AnalysisConfig* config = Find_AnalysisConfig(loaded.collection, 1);
  ASSERT_NE(config, nullptr);
  ASSERT_TRUE(std::isnan(file->channels[1].data[720 + 100]));
  const ChannelData& start = config->results[AnalysisType::START_OF_INJECTION_1];
  ASSERT_NE(start.data, nullptr);
  for (uint32_t cycle = 0; cycle < 3; ++cycle) EXPECT_FLOAT_EQ(start.data[cycle], -19.0f) << cycle;
  Script_Release_State(loaded);
}

// --- A file opened again ----------------------------------------------------------------------

// "input-file" releases the record before it opens the file, and the record keeps its crank
// resolution without the theta table. The CSV reader, finding a resolution that suited its
// file, left the table unbuilt and the end-of-combustion search read through it. A script
// that opens its file again, and a second run of the script on the same record, analyse as
// the first opening did, with either reader.
TEST_F(ScriptRobustness, FileOpenedAgainOnTheSameRecordGivesTheFirstResults) {
  std::ofstream(dir_ / "csv-nan-needle.csv", std::ios::binary)
      << WithoutNaN(ReadFile(fs::path(KORDAL_TEST_DATA) / "csv-nan-needle.csv"));
  std::vector<std::string> ifile;
  std::istringstream prelude(std::string(script_engine::kPrelude) + "analyse all\nrun-analysis\n");
  for (std::string line; std::getline(prelude, line);) ifile.push_back(line);
  const struct {
    const char* name;
    std::vector<std::string> lines;
    uint32_t crank_resolution;
  } cases[] = {{"CSV", ScriptLines("csv-nan-needle.kcf"), kDefaultCrankResolution}, {"I-File", ifile, 360}};
  // The results that read the theta table, and two that follow from the end of combustion.
  constexpr uint32_t kTypes[] = {AnalysisType::EEOC, AnalysisType::TLA, AnalysisType::BURN_ANGLE_50,
                                 AnalysisType::BURN_ANGLE_90};
  const auto results = [&kTypes](const ScriptState& state) {
    std::vector<float> values;
    const AnalysisConfig* config = state.collection ? Find_AnalysisConfig(state.collection, 0) : nullptr;
    for (uint32_t type : kTypes)
      for (uint32_t cycle = 0; config != nullptr && config->results[type].data != nullptr && cycle < 3; ++cycle)
        values.push_back(config->results[type].data[cycle]);
    return values;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    file_.reset(Create_FileData());
    const auto run = [&c](ScriptState& state) {
      for (const std::string& line : c.lines) Script_Execute_Line(state, line.c_str());
    };
    ScriptState state;
    state.file = file_.get();
    ASSERT_TRUE(Script_Create_State(state));
    run(state);
    const std::vector<float> first = results(state);
    ASSERT_EQ(first.size(), 3 * std::size(kTypes));
    for (uint32_t cycle = 0; cycle < 3; ++cycle) EXPECT_NE(first[cycle], state.settings.settings.eeoc_default);
    run(state);  // the script's lines once more in the same run
    EXPECT_EQ(results(state), first);
    Script_Release_State(state);

    ScriptState second;
    second.file = file_.get();
    ASSERT_TRUE(Script_Create_State(second));
    run(second);
    EXPECT_EQ(results(second), first);
    EXPECT_EQ(file_->crank_resolution, c.crank_resolution);
    Script_Release_State(second);
  }
}

// --- Files ----------------------------------------------------------------------------------------

TEST_F(ScriptRobustness, ReadOnlyOutputIsRefusedAndKept) {
  std::ofstream("kept.out") << "older";
  ASSERT_EQ(chmod("kept.out", 0444), 0);
  std::string script = script_engine::kPrelude;
  script += "channel #0 convert-to-time 0.1\noutput-data CA TIME\n";  // a time channel for the SDF writer
  for (const char* type : {"CSV", "IFILE", "MATLAB", "ATIMAT", "SDF"})
    script += std::string("output-file-type ") + type + "\noutput-file kept.out\noutput\n";
  std::ofstream("run.kcf") << script;
  Run("run.kcf");
  EXPECT_EQ(ReadFile("kept.out"), "older");
  struct stat status {};
  ASSERT_EQ(stat("kept.out", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0444u);
  EXPECT_TRUE(Reported(LOG_ERROR, "Could not open 'kept.out' for output\n"));
  EXPECT_TRUE(Reported(LOG_ERROR, "I-File output file could not be opened\n"));
  EXPECT_EQ(log_.LevelOf("MATLAB output file could not be opened\n"), LOG_ERROR);
  EXPECT_TRUE(Reported(LOG_ERROR, "SDF output file kept.out could not be written\n"));
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find("kept.out."), std::string::npos) << "temporary file left";
}

// A full disk: the MATLAB writers' structures all fail after the first, but the save failed
// once and says so once (each report is a box in the program).
TEST_F(ScriptRobustness, FullDiskGivesOneReportPerFailedSave) {
  std::string script = script_engine::kPrelude;
  script += "analyse all\nrun-analysis\noutput-data ALL RESULTS_STATS CA_MEAN\n";
  for (const char* type : {"MATLAB", "ATIMAT"})
    script += std::string("output-file-type ") + type + "\noutput-file full.mat\noutput\n";
  std::ofstream("run.kcf") << script;
  {
    writer_test::FileSizeLimit limit(64 * 1024);
    Run("run.kcf");
  }
  std::vector<std::string> boxes;
  for (const auto& [level, text] : log_.reports)
    if (level <= LOG_ERROR) boxes.push_back(text);
  EXPECT_EQ(boxes, std::vector<std::string>(2, "MATLAB output file full.mat could not be written\n"));
  EXPECT_FALSE(fs::exists("full.mat"));
}

}  // namespace
