// The script's output and analysis-run commands, driven line by line on a script state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "script/script_state.h"
#include "tests/support/synthetic_traces.h"
#include "util/log.h"
#include "tests/support/build_paths.h"

// Drives the script interpreter one line at a time and checks what each line leaves behind: fields
// of the script state, the loaded data file, files on disk and captured log text. A base fixture
// rebuilds the analysis type table, the state and a scratch folder for each test, and can swap in
// a synthetic engine file. A derived fixture replaces the per-channel analysis with a recorder, so
// the run tests see order, threads and overlap instead of results. The commands build on each
// other: settings and requests are given first, and a later output or run-analysis line acts on
// them.
void Keep_Selected_Cycles(FileData* file, AnalysisCollection* collection, const uint32_t* flags) __attribute__((weak));

namespace {

namespace fs = std::filesystem;

// Owns what a script run needs. The state holds raw pointers to the data file and the report list,
// so whoever replaces file_ must also renew state_.file.
class ScriptCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table of analysis types is shared by the whole process and plug-in tests enlarge it, so
    // it is rebuilt to the built-in types before the state is created.
    Free_Analysis_Types();
    Initialise_Analysis_Types();
    // Process id and test name together keep test processes running side by side out of each
    // other's folders.
    dir_ = fs::temp_directory_path() / ("kordal_script_out_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    state_.file = file_.get();
    state_.reports = &reports_;
    ASSERT_TRUE(Script_Create_State(state_));
  }
  void TearDown() override {
    // The state is released while the data file it points to still exists, since file_ is
    // destroyed only after TearDown.
    Script_Release_State(state_);
    // The query outlives the state, so it is reset here; otherwise plug-ins would stay refused in
    // later tests of the same process.
    Script_Set_Acquisition_Query(nullptr);
    Free_Analysis_Types();
    fs::remove_all(dir_);
  }

  void Line(const std::string& line) { Script_Execute_Line(state_, line.c_str()); }
  // Level and text must both match exactly, including the closing newline of the message.
  bool Logged(int level, const std::string& text) const {
    for (const auto& [got_level, got_text] : log_)
      if (got_level == level && got_text == text) return true;
    return false;
  }
  // Matches a part of the text at any log level and returns the hits in the order they were
  // logged. An empty part matches every entry.
  std::vector<std::string> Containing(const std::string& part) const {
    std::vector<std::string> texts;
    for (const auto& entry : log_)
      if (entry.second.find(part) != std::string::npos) texts.push_back(entry.second);
    return texts;
  }
  // Replaces the data file by one with `cycles` cycles of the given pressure channels.
  void UseSyntheticFile(uint32_t cycles, std::vector<float> tdc_offsets = {0.0f}) {
    synthetic::Engine engine;
    engine.cycles = cycles;
    engine.samples_per_revolution = 720;
    // Each offset yields one pressure channel, so the length of this list sets the channel count.
    engine.tdc_offsets = std::move(tdc_offsets);
    file_ = synthetic::Make_File(engine);
    // The analysis commands refuse a file whose header is not loaded or whose channels are all
    // unselected, so both flags are set by hand for a file that no script line has loaded.
    file_->header_loaded = 1;
    for (uint32_t c = 0; c < file_->number_of_channels; ++c) file_->channels[c].selected = 1;
    // Assigning file_ destroyed the previous data file, and the state would otherwise keep
    // pointing to it.
    state_.file = file_.get();
  }

  FilePtr file_{Create_FileData()};
  ScriptState state_;
  LogCapture capture_;
  // An alias into the capture, so clearing log_ clears the captured messages. It must stay
  // declared after capture_, because members are initialised in declaration order.
  std::vector<std::pair<int, std::string>>& log_ = capture_.reports;
  std::vector<ScriptReport> reports_;
  fs::path dir_;
};

// --- Output settings ------------------------------------------------------------------------

TEST_F(ScriptCommandTest, OutputDataStartsEachCommandFromTheEmptySet) {
  // Words are combined as bits, and a leading minus takes bits away. ALL is 0x0bb: without TIME
  // (0x008) it gives 0x0b3, and with ca_mean (0x100) it gives 0x1bb. A plain number works as a
  // mask too: 513 is 0x201, and removing RESULTS_STATS (0x200) leaves 0x001.
  const std::pair<const char*, uint32_t> cases[] = {
      {"output-data RESULTS CA_RAW", 0x021},     {"output-data TIME", 0x008},
      {"output-data ALL -TIME", 0x0b3},          {"output-data all ca_mean", 0x1bb},
      {"output-data 513 -RESULTS_STATS", 0x001}, {"output-data RESULTS_STATS ASYNC_UTC RTP_RESULTS", 0x250},
  };
  for (const auto& [line, expected] : cases) {
    Line(line);
    EXPECT_EQ(state_.output_data, expected) << line;
  }
  // 592 is 0x250, the mask of the last case, logged in decimal.
  EXPECT_TRUE(Logged(LOG_NOTICE, "Set output-data type to 592\n"));
}

TEST_F(ScriptCommandTest, OutputDataReportsUnknownMissingAndRetiredWords) {
  Line("output-data");
  EXPECT_TRUE(Logged(LOG_WARNING, "No output-data type specified\n"));
  // A command without any word leaves the mask that the new state started with.
  EXPECT_EQ(state_.output_data, 0x020u);
  Line("output-data CA BOGUS -CA_TO_TIME");
  // The unknown and the retired word are reported but do not stop the line: CA still sets 0x002.
  EXPECT_EQ(state_.output_data, 0x002u);
  EXPECT_TRUE(Logged(LOG_WARNING, "Unknown output-data type 'BOGUS'\n"));
  EXPECT_TRUE(Logged(LOG_WARNING,
                     "CA_TO_TIME no longer supported.  Use channel <channel-name/#channel-number> ca-to-time "
                     "<resolution> instead.\n"));
}

TEST_F(ScriptCommandTest, OutputFileTypeByCodeOrName) {
  const std::pair<const char*, uint32_t> cases[] = {{"AVL-IFILE", 1}, {"ifile", 1},   {"CSV", 2},  {"MATLAB", 4},
                                                    {"TDMS", 5},      {"ATIMAT", 12}, {"SDF", 13}, {"7", 7}};
  for (const auto& [name, code] : cases) {
    Line(std::string("output-file-type ") + name);
    EXPECT_EQ(state_.output_file_type, code) << name;
  }
  Line("output-file-type PARQUET");
  EXPECT_TRUE(Logged(LOG_WARNING, "Unknown output filetype 'PARQUET'\n"));
  // The refused name leaves the code of the last accepted case, 7, in place.
  EXPECT_EQ(state_.output_file_type, 7u);
}

TEST_F(ScriptCommandTest, OutputFileRefusesTheInputNameUnlessForced) {
  snprintf(state_.input_file_name, sizeof(state_.input_file_name), "%s", "run.dat");
  Line("output-file other.csv");
  EXPECT_STREQ(state_.output_file_name, "other.csv");
  Line("output-file run.dat");
  // A refusal empties the output name instead of keeping other.csv, so the output line that
  // follows finds no name and cannot write to the earlier file by mistake.
  EXPECT_STREQ(state_.output_file_name, "");
  EXPECT_TRUE(Logged(LOG_ERROR,
                     "Cannot set input (run.dat) and output (run.dat) filenames the same.\n"
                     "Use 'output-file <filename> force-overwrite' to force.\n"));
  Line("output");
  EXPECT_TRUE(Logged(LOG_ERROR, "No output filename specified\n"));
  Line("output-file run.dat force-overwrite");
  EXPECT_STREQ(state_.output_file_name, "run.dat");
  // The comparison is exact: another case is another name.
  Line("output-file RUN.dat");
  EXPECT_STREQ(state_.output_file_name, "RUN.dat");
}

// FLOAT sets the bit of a data group and INTEGER clears it. From 0x0a8, ca_raw adds 0x002 to give
// 0x0aa; RESULTS INTEGER then removes 0x020 and leaves 0x08a. An unknown type or group changes
// nothing.
TEST_F(ScriptCommandTest, OutputVariableSetsAndClearsWidthBits) {
  Line("output-variable TIME FLOAT");
  EXPECT_EQ(state_.output_variable, 0x0a8u);
  Line("output-variable ca_raw float");
  EXPECT_EQ(state_.output_variable, 0x0aau);
  // Results keep their 0x80 bit: they stay floats in an I-File.
  Line("output-variable RESULTS INTEGER");
  EXPECT_EQ(state_.output_variable, 0x08au);
  Line("output-variable TIME DOUBLE");
  EXPECT_TRUE(Logged(LOG_ERROR, "Unknown output-variable type DOUBLE\n"));
  Line("output-variable ANGLES FLOAT");
  EXPECT_TRUE(Logged(LOG_ERROR, "Unknown output-variable datagroup ANGLES\n"));
  EXPECT_EQ(state_.output_variable, 0x08au);
}

// --- Output -----------------------------------------------------------------------------------

TEST_F(ScriptCommandTest, OutputWithoutChannelsOrWithAnUnsupportedType) {
  Line("output-file " + (dir_ / "x.csv").string());
  Line("output");
  EXPECT_TRUE(Logged(LOG_ERROR, "There are no channels loaded to output anything\n"));
  UseSyntheticFile(2);
  // TDMS is accepted as a file type setting; the refusal comes only when output is asked for, and
  // before a file is created.
  Line("output-file-type TDMS");
  Line("output all");
  EXPECT_TRUE(Logged(LOG_ERROR, "Output filetype not currently supported for output\n"));
  EXPECT_FALSE(fs::exists(dir_ / "x.csv"));
}

TEST_F(ScriptCommandTest, OutputWritesThroughEachWriter) {
  UseSyntheticFile(3);
  Line("output-data CA_RAW");
  const std::pair<const char*, const char*> cases[] = {
      {"IFILE", "out.001"}, {"CSV", "out.csv"}, {"MATLAB", "out.mat"}, {"ATIMAT", "out_ati.mat"}};
  for (const auto& [type, name] : cases) {
    Line(std::string("output-file-type ") + type);
    Line("output-file " + (dir_ / name).string());
    log_.clear();
    Line("output");
    EXPECT_TRUE(fs::exists(dir_ / name) && fs::file_size(dir_ / name) > 0) << type;
  }
  // SDF needs a time channel: the writer refuses and says why, and the script goes on.
  Line("output-file-type SDF");
  Line("output-file " + (dir_ / "out.sdf").string());
  // Cleared so that the check below sees only what the refused SDF output logs.
  log_.clear();
  Line("output");
  EXPECT_FALSE(fs::exists(dir_ / "out.sdf"));
  // The empty part matches every entry, so this asks for at least one message of whatever wording.
  EXPECT_FALSE(Containing("").empty());
}

TEST_F(ScriptCommandTest, OutputCycleListKeepsTheListedCycles) {
  UseSyntheticFile(10);
  // Every sample holds its one-based cycle number, so after the reduction a value tells which
  // original cycle it came from.
  for (uint32_t cycle = 0; cycle < 10; ++cycle)
    for (uint32_t s = 0; s < file_->samples_per_cycle; ++s)
      file_->channels[0].data[cycle * file_->samples_per_cycle + s] = static_cast<float>(cycle + 1);
  Line("output-file-type CSV");
  Line("output-file " + (dir_ / "kept.csv").string());
  Line("output-data CA_RAW");
  // The list counts cycles from 1 and reduces the loaded file itself, not just what is written:
  // 1-3,5 moves cycles 1, 2, 3 and 5 to indices 0 to 3.
  Line("output 1-3,5");
  EXPECT_TRUE(Logged(LOG_NOTICE, "Number of cycles reduced to 4\n"));
  ASSERT_EQ(file_->number_of_cycles, 4u);
  const float expected[] = {1, 2, 3, 5};
  for (uint32_t cycle = 0; cycle < 4; ++cycle)
    EXPECT_EQ(file_->channels[0].data[cycle * file_->samples_per_cycle], expected[cycle]);
  EXPECT_TRUE(fs::exists(dir_ / "kept.csv"));
  // "all" keeps what is there.
  Line("output all");
  EXPECT_EQ(file_->number_of_cycles, 4u);
}

// --- Analysis requests ----------------------------------------------------------------------

TEST_F(ScriptCommandTest, AnalyseAllLeavesTheCostlyTypesOff) {
  using namespace AnalysisType;
  // The types that "analyse all" must leave at 0. Every other type must reach 3, the value of an
  // explicit request, so a newly added type that is left off has to be listed here.
  const std::set<uint32_t> left_off = {WIEBE_A,
                                       WIEBE_M,
                                       FFT,
                                       FFT_FREQUENCY,
                                       FFT_REFERENCE,
                                       FFT_REFERENCE_FREQUENCY,
                                       FFT_TORQUE_SUM,
                                       FFT_TORQUE_SUM_FREQUENCY,
                                       FFT_KNOCK_PRESSURE,
                                       FFT_KNOCK_PRESSURE_FREQUENCY,
                                       WIEBE_MFB};
  Line("analyse all");
  for (uint32_t type = 0; type < state_.number_of_requests; ++type)
    EXPECT_EQ(state_.analysis_requests[type], left_off.count(type) ? 0 : 3) << Get_Analysis_Type_Name(type);
  Line("analyse all -NET_IMEP");
  EXPECT_EQ(state_.analysis_requests[NET_IMEP], 0);
  EXPECT_EQ(state_.analysis_requests[GROSS_IMEP], 3);
  // "none" clears the earlier requests before WIEBE_A is set, which is also how a type left off by
  // "all" can be requested.
  Line("analyse none WIEBE_A");
  EXPECT_EQ(state_.analysis_requests[WIEBE_A], 3);
  EXPECT_EQ(state_.analysis_requests[NET_IMEP], 0);
  log_.clear();
  // NET_IMEP is 0 at this point, so a comparison that ignored case would turn it to 3 and show up
  // against this copy.
  const std::vector<uint8_t> before(state_.analysis_requests, state_.analysis_requests + state_.number_of_requests);
  Line("analyse NO_SUCH_TYPE -NO_SUCH_TYPE net_imep");  // identifiers compare exactly
  EXPECT_EQ(std::vector<uint8_t>(state_.analysis_requests, state_.analysis_requests + state_.number_of_requests),
            before);
  // Unknown names are passed over without a message here, unlike unknown output-data words.
  EXPECT_TRUE(log_.empty());
}

TEST_F(ScriptCommandTest, ThreadsSetsTheFileThreadCount) {
  Line("threads 1");
  EXPECT_EQ(file_->number_of_threads, 1u);
  EXPECT_TRUE(Logged(LOG_NOTICE, "Set number of threads to use to 1\n"));
  Line("threads many");
  EXPECT_TRUE(Logged(LOG_NOTICE, "Syntax: threads <n>\n"));
  EXPECT_EQ(file_->number_of_threads, 1u);
}

TEST_F(ScriptCommandTest, OffsetCorrectionBeforeAnAnalysisIsAppliedOnce) {
  UseSyntheticFile(2);
  // Taken after the file has been replaced; a reference from before would point into the destroyed
  // one.
  ChannelData& channel = file_->channels[0];
  channel.offset_config.type = OFFSET_FIXED;
  channel.offset_config.fixed_value = 1.5f;
  const float raw = channel.data[10];
  Line("run-offset-correction");
  EXPECT_NEAR(channel.data[10], raw + 1.5f, 1e-5f);
  Line("analyse NET_IMEP");
  Line("run-analysis");
  Line("run-offset-correction");
  // Two correction commands with an analysis between them must still add 1.5 in total; applying
  // the offset again would give raw + 3.0 or more.
  EXPECT_NEAR(channel.data[10], raw + 1.5f, 1e-5f);
}

TEST_F(ScriptCommandTest, PressureOffsetOfEveryRunIsTheOffsetTheDataCarry) {
  UseSyntheticFile(2);
  ChannelData& channel = file_->channels[0];
  channel.offset_config.type = OFFSET_FIXED;
  channel.offset_config.fixed_value = 1.5f;
  Line("run-offset-correction");
  Line("analyse PRESSURE_OFFSET");
  // The second run finds data that are already corrected. It must still report 1.5 for each cycle,
  // not the zero left to correct.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Line("run-analysis");
    ASSERT_NE(state_.collection, nullptr);
    // Looked up again in each pass, because a run replaces the analysis structures and a pointer
    // from the first pass would be stale.
    const AnalysisConfig* config = nullptr;
    for (uint32_t i = 0; i < state_.collection->number_of_configs; ++i)
      if (state_.collection->configs[i].channel == 0) config = &state_.collection->configs[i];
    ASSERT_NE(config, nullptr);
    const ChannelData& offsets = config->results[AnalysisType::PRESSURE_OFFSET];
    ASSERT_NE(offsets.data, nullptr);
    for (uint32_t c = 0; c < 2; ++c) EXPECT_EQ(offsets.data[c], 1.5f) << "cycle " << c;
  }
}

// --- Analysis runs ----------------------------------------------------------------------------

// Records which channel was analysed on which thread, in finishing order.
struct Recorder {
  std::mutex mutex;
  std::vector<std::pair<uint32_t, std::thread::id>> calls;
  std::atomic<int> running{0};
  std::atomic<int> most_running{0};
};
// The analysis hook is a plain function without a parameter for the fixture, so it reaches the
// current recorder through this pointer, which is set for the length of one test.
Recorder* g_recorder = nullptr;

// Stands in for the analysis of one channel: it counts itself in, raises the peak if needed,
// waits, notes channel and thread, and counts itself out.
void record_channel(FileData*, AnalysisCollection* collection, uint32_t channel, bool) {
  ASSERT_NE(collection, nullptr);
  const int now = ++g_recorder->running;
  int most = g_recorder->most_running.load();
  // Raises the peak without a lock. A failed exchange reloads most, so the loop retries or stops:
  // with now 3 and most 1, another thread storing 2 causes a retry with 2, while one storing 4
  // ends the loop.
  while (now > most && !g_recorder->most_running.compare_exchange_weak(most, now)) {
  }
  // Keeps the call open long enough for the other workers of the stage to overlap with it; without
  // the wait the peak could stay below the number of threads.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  {
    std::lock_guard<std::mutex> lock(g_recorder->mutex);
    g_recorder->calls.emplace_back(channel, std::this_thread::get_id());
  }
  --g_recorder->running;
}

class ScriptRunTest : public ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    g_recorder = &recorder_;
    state_.analyse_channel = record_channel;
  }
  void TearDown() override {
    g_recorder = nullptr;
    ScriptCommandTest::TearDown();
  }
  // Six channels, the first `injection` of them injection pressures, the rest cylinder
  // pressures, run on `threads` threads.
  void RunSixChannels(uint32_t injection, uint32_t threads) {
    UseSyntheticFile(1, std::vector<float>(6, 0.0f));
    for (uint32_t c = 0; c < injection; ++c) file_->channels[c].type = CHANNEL_INJPR;
    // The thread count is stored in the data file, so this line has to follow the replacement of
    // the file.
    Line("threads " + std::to_string(threads));
    Line("run-analysis");
  }
  Recorder recorder_;
};

TEST_F(ScriptRunTest, RunAnalysisChecksTheFileFirst) {
  Line("run-analysis");
  EXPECT_TRUE(Logged(LOG_ERROR, "There are no channels loaded to perform any analysis\n"));
  UseSyntheticFile(1);
  // Each step removes the previous obstacle and leaves the next one: first no channels, then no
  // header, then no selected channel. None of them may create a collection or call the analysis.
  file_->header_loaded = 0;
  Line("configure-analysis");
  EXPECT_TRUE(Logged(LOG_NOTICE, "Specify the file to load with 'input-file' before running analysis\n"));
  file_->header_loaded = 1;
  file_->channels[0].selected = 0;
  Line("run-analysis");
  EXPECT_TRUE(Logged(LOG_ERROR, "No channels are loaded requiring analysis\n"));
  EXPECT_EQ(state_.collection, nullptr);
  EXPECT_TRUE(recorder_.calls.empty());
}

TEST_F(ScriptRunTest, OnlyPressureChannelsGiveOnlyAStageTwoLine) {
  UseSyntheticFile(1, {0.0f, 180.0f, 360.0f});
  file_->channels[0].selected = 0;
  file_->channels[1].selected = 0;
  Line("analyse NET_IMEP");
  Line("run-analysis");
  EXPECT_EQ(Containing("(Stage"), std::vector<std::string>{"Running analysis for channel CYL3 (Stage 2)\n"});
  ASSERT_EQ(recorder_.calls.size(), 1u);
  EXPECT_EQ(recorder_.calls[0].first, 2u);
  ASSERT_NE(state_.collection, nullptr);
  ASSERT_EQ(state_.collection->number_of_configs, 1u);
  // Structures exist only for selected channels, so index 0 here belongs to channel 2; the two
  // indices must not be mixed up.
  EXPECT_EQ(state_.collection->configs[0].channel, 2u);
  EXPECT_EQ(state_.collection->configs[0].requested[AnalysisType::NET_IMEP], 3);
  // A second run replaces the structures.
  Line("configure-analysis");
  EXPECT_TRUE(Logged(LOG_NOTICE, "Deleting 1 old analysis structures\n"));
  // configure-analysis rebuilds the structures without analysing, so the recorder still holds the
  // single call of the first run.
  EXPECT_EQ(recorder_.calls.size(), 1u);
}

TEST_F(ScriptRunTest, StageOneEndsBeforeThePressuresStart) {
  RunSixChannels(3, 4);
  ASSERT_EQ(recorder_.calls.size(), 6u);
  // Calls are listed in finishing order, so injection channels 0 to 2 filling the first three
  // places shows that stage 1 was complete before a pressure channel finished.
  for (size_t i = 0; i < 3; ++i) EXPECT_LT(recorder_.calls[i].first, 3u);
  for (size_t i = 3; i < 6; ++i) EXPECT_GE(recorder_.calls[i].first, 3u);
  // If the stages overlapped, the fourth thread would take a pressure channel and the peak could
  // reach 4.
  EXPECT_EQ(recorder_.most_running.load(), 3);  // three channels on four threads: all at once
  for (const auto& call : recorder_.calls) EXPECT_NE(call.second, std::this_thread::get_id());
}

TEST_F(ScriptRunTest, ThreadCountBoundsTheWorkersOfAStage) {
  RunSixChannels(6, 2);
  ASSERT_EQ(recorder_.calls.size(), 6u);
  EXPECT_EQ(Containing("(Stage 1)").size(), 6u);
  // An upper bound rather than an exact count, because scheduling decides how far the two workers
  // overlap.
  EXPECT_LE(recorder_.most_running.load(), 2);
  std::set<std::thread::id> workers;
  for (const auto& call : recorder_.calls) workers.insert(call.second);
  EXPECT_LE(workers.size(), 2u);
  EXPECT_EQ(workers.count(std::this_thread::get_id()), 0u) << "the script's thread waits in the joins";
}

TEST_F(ScriptRunTest, OneThreadRunsOnTheScriptThreadInIndexOrder) {
  UseSyntheticFile(1, std::vector<float>(4, 0.0f));
  file_->channels[3].type = CHANNEL_INJPR;
  Line("threads 1");
  Line("run-analysis");
  ASSERT_EQ(recorder_.calls.size(), 4u);
  // Channel 3 is the injection pressure and so runs in stage 1; the cylinder pressures follow in
  // index order.
  const uint32_t order[] = {3, 0, 1, 2};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(recorder_.calls[i].first, order[i]);
    EXPECT_EQ(recorder_.calls[i].second, std::this_thread::get_id());
  }
  EXPECT_EQ(recorder_.most_running.load(), 1);
}

// --- Plug-ins ------------------------------------------------------------------------------------

TEST_F(ScriptCommandTest, PluginWithoutRegistrationIsRefused) {
  // A refused library must leave both the type table and the request array at this length, since
  // requests are indexed by type.
  const uint32_t types = Number_Of_Analysis_Types();
  Line(std::string("plugin ") + KORDAL_TEST_PLUGIN_UNREGISTERED);
  EXPECT_FALSE(Containing("Failed to register plugin DLL (").empty());
  ASSERT_FALSE(reports_.empty());
  EXPECT_EQ(reports_.back().text,
            std::string("Failed to register plugin DLL (") + KORDAL_TEST_PLUGIN_UNREGISTERED + ")\n");
  EXPECT_EQ(Number_Of_Analysis_Types(), types);
  EXPECT_EQ(state_.number_of_requests, types);
}

TEST_F(ScriptCommandTest, PluginTypesStartAsPrerequisites) {
  Line("analyse all");
  Line(std::string("plugin ") + KORDAL_TEST_PLUGIN_TWO);
  ASSERT_EQ(state_.number_of_requests, kNumberOfBuiltinAnalysisTypes + 2);
  EXPECT_EQ(state_.analysis_requests[AnalysisType::NET_IMEP], 3);
  // A new plug-in type starts at 1, while the built-in requests made before the load keep their 3
  // as the array grows.
  EXPECT_EQ(state_.analysis_requests[kNumberOfBuiltinAnalysisTypes], 1);
  EXPECT_EQ(state_.analysis_requests[kNumberOfBuiltinAnalysisTypes + 1], 1);
  Line(std::string("analyse ") + Get_Analysis_Type_Name(kNumberOfBuiltinAnalysisTypes + 1));
  EXPECT_EQ(state_.analysis_requests[kNumberOfBuiltinAnalysisTypes + 1], 3);
  // A later library resets every plug-in type, earlier ones included.
  Line(std::string("plugin ") + KORDAL_TEST_PLUGIN_THREE);
  // Two types from the first library and three from the second. The request of 3 made above falls
  // back to 1, so a script has to request plug-in types after its last plugin line.
  ASSERT_EQ(state_.number_of_requests, kNumberOfBuiltinAnalysisTypes + 5);
  for (uint32_t type = kNumberOfBuiltinAnalysisTypes; type < state_.number_of_requests; ++type)
    EXPECT_EQ(state_.analysis_requests[type], 1);
  EXPECT_TRUE(Logged(LOG_NOTICE, std::string("Registered ") + KORDAL_TEST_PLUGIN_THREE + " as plugin DLL\n"));
}

TEST_F(ScriptCommandTest, PluginPathIsAbsoluteOrBesideTheScript) {
  const fs::path library(KORDAL_TEST_PLUGIN_TWO);
  // Without a script folder a relative name is never searched for.
  Line("plugin " + library.filename().string());
  EXPECT_TRUE(Logged(LOG_WARNING, "Failed to load plugin DLL (" + library.filename().string() + ")\n"));
  EXPECT_EQ(state_.number_of_requests, kNumberOfBuiltinAnalysisTypes);
  // The same bare file name now loads; the script folder is the only thing that changed.
  state_.script_folder = library.parent_path().string();
  Line("plugin " + library.filename().string());
  EXPECT_EQ(state_.number_of_requests, kNumberOfBuiltinAnalysisTypes + 2);
}

// Answers the acquisition query as if a measurement were in progress; TearDown removes it again.
bool acquisition_running() { return true; }

TEST_F(ScriptCommandTest, PluginIsRefusedWhileAcquisitionRuns) {
  Script_Set_Acquisition_Query(acquisition_running);
  Line(std::string("plugin ") + KORDAL_TEST_PLUGIN_TWO);
  EXPECT_EQ(state_.number_of_requests, kNumberOfBuiltinAnalysisTypes);
  EXPECT_EQ(Number_Of_Analysis_Types(), kNumberOfBuiltinAnalysisTypes);
  EXPECT_TRUE(Logged(LOG_WARNING, std::string("Plugins cannot be loaded while acquisition is running (") +
                                      KORDAL_TEST_PLUGIN_TWO + ")\n"));
}

}  // namespace
