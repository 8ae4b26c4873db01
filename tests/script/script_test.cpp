#include "script/script.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "analysis/filedata.h"
#include "analysis/setting_ranges.h"
#include "formats/ifile_format.h"
#include "script/script_state.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Runs scripts on a fresh data file with every report captured (level and text).
class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kordal_script_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  bool Run(const std::string& script, bool fixed = false) {
    log_.clear();
    reports_.clear();
    return Process_Configuration_File(file_.get(), Write("script.kcf", script).c_str(), fixed, &reports_);
  }

  bool Logged(int level, const std::string& text) const {
    for (const auto& [got_level, got_text] : log_)
      if (got_level == level && got_text == text) return true;
    return false;
  }
  bool LoggedText(const std::string& text) const {
    for (const auto& entry : log_)
      if (entry.second == text) return true;
    return false;
  }
  // Reports at the given level, in order.
  std::vector<std::string> At(int level) const {
    std::vector<std::string> texts;
    for (const auto& [got_level, text] : log_)
      if (got_level == level) texts.push_back(text);
    return texts;
  }
  // Every report but the script's own start and end notes.
  std::vector<std::string> CommandReports() const {
    std::vector<std::string> texts;
    for (const auto& [level, text] : log_)
      if (text != "Config file parsed\n" && text != "Deleting argument structures\n") texts.push_back(text);
    return texts;
  }

  FilePtr file_{Create_FileData()};
  LogCapture capture_;
  std::vector<std::pair<int, std::string>>& log_ = capture_.reports;
  std::vector<ScriptReport> reports_;
  fs::path dir_;
};

// --- Language and interpreter -------------------------------------------------------------

TEST_F(ScriptTest, NullFileOrMissingScriptFails) {
  EXPECT_FALSE(Process_Configuration_File(nullptr, Write("a.kcf", "print x\n").c_str(), false));
  log_.clear();
  EXPECT_FALSE(Process_Configuration_File(file_.get(), (dir_ / "missing.kcf").c_str(), false, &reports_));
  EXPECT_TRUE(Logged(LOG_ERROR, "Configuration file could not be opened\n"));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].text, "Configuration file could not be opened\n");
  // A folder opens for reading but holds no script.
  log_.clear();
  reports_.clear();
  EXPECT_FALSE(Process_Configuration_File(file_.get(), dir_.c_str(), false, &reports_));
  EXPECT_TRUE(Logged(LOG_ERROR, "Configuration file could not be opened\n"));
  EXPECT_EQ(reports_.size(), 1u);
}

TEST_F(ScriptTest, BlankCommentAndUnknownLinesAreSilent) {
  EXPECT_TRUE(
      Run("\n   \n\t\n; a comment\n   ; indented comment\nfrobnicate 1 2\n"
          "wibble \"data file.dat\" ; trailing words\nfrob #0 name x\n"));
  EXPECT_TRUE(CommandReports().empty());
  EXPECT_TRUE(Logged(LOG_NOTICE, "Config file parsed\n"));
  EXPECT_TRUE(Logged(LOG_DEBUG, "Deleting argument structures\n"));
}

TEST_F(ScriptTest, QuotedTokensKeepBlanksAndSemicolonStartsAComment) {
  EXPECT_TRUE(Run("print \"two  words\" more\nPRINT one ; two\nPrInT a;b\nset comment \"my comment\" ; not this\n"));
  EXPECT_EQ(At(LOG_ERROR), (std::vector<std::string>{"two  words\n", "one\n", "a;b\n"}));
  EXPECT_STREQ(file_->comment, "my comment");
  // The comment ends the line, so the four-token form of pin_offset is met.
  EXPECT_TRUE(Run("engine pin_offset all 1.5 ; set every cylinder\n"));
  EXPECT_FLOAT_EQ(file_->engine.pin_offset[15], 1.5f);
}

TEST_F(ScriptTest, StopExitAndQuitEndTheScript) {
  for (const char* word : {"stop", "EXIT", "Quit"}) {
    EXPECT_TRUE(Run(std::string("print before\n") + word + "\nprint after\n")) << word;
    EXPECT_EQ(At(LOG_ERROR), std::vector<std::string>{"before\n"}) << word;
    EXPECT_TRUE(Logged(LOG_NOTICE, "Config file parsed\n"));
  }
}

TEST_F(ScriptTest, ScriptFromStandardInput) {
  // Standard input may be closed under a CI runner: give fd 0 something to restore.
  if (fcntl(STDIN_FILENO, F_GETFD) == -1) {
    ASSERT_EQ(open("/dev/null", O_RDONLY), STDIN_FILENO);
  }
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const std::string script = "print piped\nset comment from-stdin\n";
  ASSERT_EQ(write(pipe_fds[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(pipe_fds[1]);
  fflush(stdin);
  const int saved_stdin = dup(STDIN_FILENO);
  ASSERT_GE(saved_stdin, 0);
  ASSERT_EQ(dup2(pipe_fds[0], STDIN_FILENO), STDIN_FILENO);
  close(pipe_fds[0]);
  clearerr(stdin);
  log_.clear();
  const bool result = Process_Configuration_File(file_.get(), "-", false);
  dup2(saved_stdin, STDIN_FILENO);
  close(saved_stdin);
  clearerr(stdin);
  EXPECT_TRUE(result);
  EXPECT_EQ(At(LOG_ERROR), std::vector<std::string>{"piped\n"});
  EXPECT_STREQ(file_->comment, "from-stdin");
}

TEST_F(ScriptTest, LockedDebugLevelIsRefused) {
  debug_level = LOG_DEBUG;
  EXPECT_TRUE(Run("debug-level DEBUG\ndebug-level 20\n", true));
  EXPECT_EQ(debug_level.load(), 60);
  EXPECT_TRUE(Logged(LOG_NOTICE, "Debug level cannot be changed if it has been passed as a command line parameter\n"));
  EXPECT_TRUE(Logged(LOG_NOTICE, "Debug level: DEBUG\n"));
  EXPECT_TRUE(Logged(LOG_NOTICE, "Debug level: 20\n"));
}

TEST_F(ScriptTest, UnlockedDebugLevelTakesNumbersAndNames) {
  const std::pair<const char*, int> cases[] = {{"35", 35},    {"debug", 60}, {"NOTICE", 50}, {"Warning", 40},
                                               {"error", 30}, {"FATAL", 20}, {"SILENT", 10}};
  for (const auto& [argument, level] : cases) {
    debug_level = LOG_DEBUG;
    EXPECT_TRUE(Run(std::string("debug-level ") + argument + "\n"));
    EXPECT_EQ(debug_level.load(), level) << argument;
  }
  debug_level = LOG_DEBUG;
  EXPECT_TRUE(Run("debug-level LOUD\n"));
  EXPECT_EQ(debug_level.load(), 60);
  EXPECT_TRUE(Logged(LOG_WARNING, "Unknown debug level 'LOUD'\n"));
  EXPECT_TRUE(Logged(LOG_NOTICE, "Debug level: LOUD\n"));
}

TEST_F(ScriptTest, RetiredWordsReportOnly) {
  EXPECT_TRUE(Run("channel-offset 1 2\nifile-output all\noutput-cyc x\noutput-ca y\n"));
  EXPECT_TRUE(
      Logged(LOG_WARNING, "channel-offset parameter is depreciated.  Use channel <n> channel-offset instead\n"));
  EXPECT_TRUE(Logged(LOG_ERROR, "'ifile-output' parameter is depreciated.  Use 'output-data' instead.\n"));
  EXPECT_TRUE(Logged(LOG_ERROR, "'output-cyc' parameter is depreciated.  Use 'analyse' instead.\n"));
  EXPECT_TRUE(Logged(LOG_ERROR, "'output-ca' parameter is depreciated.  Use 'analyse' instead.\n"));
}

TEST_F(ScriptTest, ErrorsReachTheCallerWhateverTheDebugLevel) {
  debug_level = LOG_SILENT;
  EXPECT_TRUE(Run("print hello\nengine bore wide\nset date\ndebug-level 60\n", true));
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[0].level, 30);
  EXPECT_EQ(reports_[0].text, "hello\n");
  EXPECT_EQ(reports_[1].level, 40);
  EXPECT_EQ(reports_[1].text, "Setting engine parameter bore to wide failed\n");
  EXPECT_TRUE(log_.empty());  // nothing passed the fixed level
}

TEST_F(ScriptTest, LongLinesAreReadInPieces) {
  // The second piece of an over-long line is a line of its own.
  std::string line(kScriptTokenSize - 1, ' ');
  line += "print tail\n";
  EXPECT_TRUE(Run(line));
  EXPECT_EQ(At(LOG_ERROR), std::vector<std::string>{"tail\n"});
}

TEST(ScriptKeyword, ThreeWayRule) {
  float f = -1.0f;
  EXPECT_EQ(Parse_Keyword_Float("BORE", "82.5", "bore", &f), 1);
  EXPECT_FLOAT_EQ(f, 82.5f);
  EXPECT_EQ(Parse_Keyword_Float("bore", "wide", "bore", &f), 2);
  EXPECT_EQ(Parse_Keyword_Float("stroke", "1", "bore", &f), 0);
  EXPECT_EQ(Parse_Keyword_Float(nullptr, "1", "bore", &f), 0);
  EXPECT_EQ(Parse_Keyword_Float("bore", "1", "bore", nullptr), 0);
  EXPECT_FLOAT_EQ(f, 82.5f);
  double d = 0.0;
  EXPECT_EQ(Parse_Keyword_Double("value", "1e300", "VALUE", &d), 1);
  EXPECT_DOUBLE_EQ(d, 1e300);
  EXPECT_EQ(Parse_Keyword_Double("value", "", "value", &d), 2);
}

// --- Locale -----------------------------------------------------------------------------------

// A locale whose decimal separator is a comma, compiled once into a private folder when
// the system has none installed; empty when it cannot be made.
class CommaLocaleFolder {
 public:
  CommaLocaleFolder() {
    for (const char* candidate : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
      if (Available(candidate)) {
        name_ = candidate;
        return;
      }
    }
    folder_ = fs::temp_directory_path() / ("kordal_script_locale_" + std::to_string(getpid()));
    fs::create_directories(folder_);
    const std::string command =
        "localedef -i de_DE -f UTF-8 " + (folder_ / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return;
    setenv("LOCPATH", folder_.c_str(), 1);
    if (Available("de_DE.UTF-8")) name_ = "de_DE.UTF-8";
  }
  ~CommaLocaleFolder() {
    if (!folder_.empty()) fs::remove_all(folder_);
  }
  const std::string& name() const { return name_; }

 private:
  static bool Available(const char* name) {
    locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (l == static_cast<locale_t>(0)) return false;
    freelocale(l);
    return true;
  }
  fs::path folder_;
  std::string name_;
};

std::string CommaLocale() {
  static const CommaLocaleFolder folder;
  return folder.name();
}

TEST_F(ScriptTest, LocaleGovernsOnlyTheScriptsNumbers) {
  const std::string name = CommaLocale();
  ASSERT_FALSE(name.empty()) << "no locale with a decimal comma: scripts/setup builds de_DE.UTF-8";
  const std::string global_before = setlocale(LC_ALL, nullptr);
  const locale_t thread_before = uselocale(static_cast<locale_t>(0));

  EXPECT_TRUE(Run("locale " + name + "\nengine bore 82,5\nengine info\n"));
  EXPECT_FLOAT_EQ(file_->engine.bore, 82.5f);
  // What the script writes stays in the "C" conventions.
  EXPECT_TRUE(LoggedText("Bore: 82.500 mm\n"));

  EXPECT_EQ(setlocale(LC_ALL, nullptr), global_before);
  EXPECT_EQ(uselocale(static_cast<locale_t>(0)), thread_before);
  char text[32];
  snprintf(text, sizeof(text), "%.1f", 1.5);
  EXPECT_STREQ(text, "1.5");
  // The next script starts from the thread's own locale again.
  EXPECT_TRUE(Run("engine bore 90.5\n"));
  EXPECT_FLOAT_EQ(file_->engine.bore, 90.5f);
}

TEST_F(ScriptTest, LocaleOfARunningScriptLeavesOtherThreadsAlone) {
  const std::string name = CommaLocale();
  ASSERT_FALSE(name.empty()) << "no locale with a decimal comma: scripts/setup builds de_DE.UTF-8";
  const fs::path fifo = dir_ / "script.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> ready{false};
  kordal::log::SetBoxHook([&ready](const std::string& text, const std::string&) {
    if (text == "ready\n") ready = true;
  });
  bool result = false;
  std::thread script([&] { result = Process_Configuration_File(file_.get(), fifo.c_str(), false); });
  FILE* feed = fopen(fifo.c_str(), "w");
  ASSERT_NE(feed, nullptr);
  fprintf(feed, "locale %s\nengine bore 82,5\nprint ready\n", name.c_str());
  fflush(feed);
  // The script then waits for its next line with its locale in force.
  for (int i = 0; i < 500 && !ready; ++i) usleep(10000);
  EXPECT_TRUE(ready);
  EXPECT_FLOAT_EQ(file_->engine.bore, 82.5f);
  double read = 0.0;
  EXPECT_EQ(sscanf("2.25", "%lf", &read), 1);
  EXPECT_DOUBLE_EQ(read, 2.25);
  char text[32];
  snprintf(text, sizeof(text), "%.2f", 2.25);
  EXPECT_STREQ(text, "2.25");
  fprintf(feed, "engine stroke 90,5\n");
  fclose(feed);
  script.join();
  EXPECT_TRUE(result);
  EXPECT_FLOAT_EQ(file_->engine.stroke, 90.5f);
}

TEST_F(ScriptTest, UnknownLocaleIsReported) {
  EXPECT_TRUE(Run("locale xx_NOWHERE.nothing\nengine bore 81.5\n"));
  EXPECT_TRUE(Logged(LOG_WARNING, "Locale 'xx_NOWHERE.nothing' is not available\n"));
  EXPECT_FLOAT_EQ(file_->engine.bore, 81.5f);
}

// --- Engine ---------------------------------------------------------------------------------

TEST_F(ScriptTest, PinOffsets) {
  EXPECT_TRUE(Run("engine pin_offset all 1.5\n"));
  for (float pin : file_->engine.pin_offset) EXPECT_FLOAT_EQ(pin, 1.5f);
  EXPECT_TRUE(Logged(LOG_DEBUG, "Set all pin offsets to 1.500000\n"));

  EXPECT_TRUE(Run("engine pin_offset 3 250\nengine pin_offset 3 -100.5\n"));
  EXPECT_EQ(At(LOG_WARNING), (std::vector<std::string>{"Pin offset of 250.000000 looks unlikely.\n",
                                                       "Pin offset of -100.500000 looks unlikely.\n"}));
  EXPECT_FLOAT_EQ(file_->engine.pin_offset[2], 1.5f);

  file_->engine.number_of_cylinders = 16;
  EXPECT_TRUE(Run("engine pin_offset 17 1.0\nengine pin_offset 0 1.0\n"));
  EXPECT_EQ(At(LOG_WARNING),
            std::vector<std::string>(2, "Pin offset cylinder must be between 1 and the number of cylinders\n"));

  const std::string usage = "New 'pin_offset' usage:  engine pin_offset <cylinder> <offset>.\n";
  EXPECT_TRUE(
      Run("engine pin_offset 3\nengine pin_offset 3 1 2\nengine pin_offset x 1\nengine pin_offset_2 1\n"
          "engine pin_offset 2 wide\n"));
  EXPECT_EQ(At(LOG_WARNING), std::vector<std::string>(5, usage));

  EXPECT_TRUE(Run("engine pin_offset 16 -2.25\n"));
  EXPECT_FLOAT_EQ(file_->engine.pin_offset[15], -2.25f);
  EXPECT_TRUE(Logged(LOG_DEBUG, "Set pin offset for cylinder 16 to -2.250000\n"));
}

TEST_F(ScriptTest, EngineValuesAndTheirRefusals) {
  EXPECT_TRUE(
      Run("engine name \"Test engine with a long name\"\nengine bore 82.5\nengine stroke 90\n"
          "engine conrod_length 145\nengine piston_factor 1.1\nengine compression_ratio 10.5\n"
          "engine cylinders 6\nengine strokes 2\nengine evo_ca 130\nengine ivc_ca -135\n"
          "engine evc_ca 10\nengine ivo_ca -5\n"));
  const EngineData& e = file_->engine;
  EXPECT_STREQ(e.name, "Test engine with ");
  EXPECT_FLOAT_EQ(e.bore, 82.5f);
  EXPECT_FLOAT_EQ(e.stroke, 90.0f);
  EXPECT_FLOAT_EQ(e.conrod_length, 145.0f);
  EXPECT_FLOAT_EQ(e.piston_factor, 1.1f);
  EXPECT_FLOAT_EQ(e.compression_ratio, 10.5f);
  EXPECT_EQ(e.number_of_cylinders, 6u);
  EXPECT_EQ(e.number_of_strokes, 2u);
  EXPECT_FLOAT_EQ(e.evo_ca, 130.0f);
  EXPECT_FLOAT_EQ(e.ivc_ca, -135.0f);
  EXPECT_FLOAT_EQ(e.evc_ca, 10.0f);
  EXPECT_FLOAT_EQ(e.ivo_ca, -5.0f);
  EXPECT_TRUE(At(LOG_WARNING).empty());

  EXPECT_TRUE(Run("engine cylinders 17\nengine cylinders 0\nengine strokes 3\nengine bore wide\nengine frob 1\n"));
  EXPECT_EQ(At(LOG_WARNING),
            (std::vector<std::string>{
                "Number of cylinders must be between 1 and 16\n", "Number of cylinders must be between 1 and 16\n",
                "Number of strokes must be 2 or 4\n", "Setting engine parameter bore to wide failed\n",
                "Setting engine parameter frob to 1 failed\n"}));
  EXPECT_EQ(e.number_of_cylinders, 6u);
  EXPECT_EQ(e.number_of_strokes, 2u);
  EXPECT_FLOAT_EQ(e.bore, 82.5f);
}

TEST_F(ScriptTest, EngineType) {
  EXPECT_TRUE(Run("engine type 3\n"));
  EXPECT_EQ(file_->engine.type, 3u);
  EXPECT_TRUE(CommandReports().empty());
  const std::pair<const char*, uint32_t> names[] = {{"SI", 1},     {"disi", 2},      {"CI_DI", 3},
                                                    {"CI_IDI", 4}, {"SI_ROTARY", 5}, {"42", 42}};
  for (const auto& [name, code] : names) {
    EXPECT_TRUE(Run(std::string("engine type ") + name + "\n"));
    EXPECT_EQ(file_->engine.type, code) << name;
  }
  EXPECT_TRUE(Run("engine type DIESEL\n"));
  EXPECT_TRUE(Logged(LOG_WARNING, "Unknown engine type 'DIESEL'\n"));
  EXPECT_EQ(file_->engine.type, 42u);
}

// Sets a user volume table of `points` points from -360 degrees in 10-degree steps.
void SetUserVolume(EngineData& engine, uint32_t points) {
  Release_EngineData(&engine);
  engine.volume_calculation = VOLUME_USER_DEFINED;
  engine.custom_volume.number_of_points = points;
  engine.custom_volume.angle = static_cast<float*>(malloc(sizeof(float) * points));
  engine.custom_volume.volume = static_cast<float*>(malloc(sizeof(float) * points));
  for (uint32_t i = 0; i < points; ++i) {
    engine.custom_volume.angle[i] = -360.0f + 10.0f * static_cast<float>(i);
    engine.custom_volume.volume[i] = 1000.0f * static_cast<float>(100 + i);  // mm3
  }
}

TEST_F(ScriptTest, EngineInfoLines) {
  EXPECT_TRUE(
      Run("engine name Alpha\nengine bore 86\nengine stroke 86.4\nengine conrod_length 143.5\n"
          "engine cylinders 2\nengine pin_offset 2 0.5\nengine type CI_DI\nengine info\n"));
  const std::string rule = "+-------------------------------------------+\n";
  const std::vector<std::string> expected = {rule,
                                             "| Engine                                    |\n",
                                             rule,
                                             "Name: Alpha\n",
                                             "Bore: 86.000 mm\n",
                                             "Stroke: 86.400 mm\n",
                                             "Condrod Length: 143.500 mm\n",
                                             "Pin Offset 0: 0.000 mm\n",
                                             "Pin Offset 1: 0.500 mm\n",
                                             "Number of Strokes: 4\n",
                                             "Type: Compression Ignition Direct\n",
                                             "Number of Cylinders: 2\n",
                                             "Intake Valve Opening: 350.0\n",
                                             "Intake Valve Closing: -140.0\n",
                                             "Exhaust Valve Opening: 140.0\n",
                                             "Exhaust Valve Closing: -355.0\n",
                                             "Volume: Kordal\n",
                                             rule};
  EXPECT_EQ(At(LOG_ERROR), expected);
}

TEST_F(ScriptTest, EngineInfoListsAUserVolumeTable) {
  SetUserVolume(file_->engine, 4);
  EXPECT_TRUE(Run("engine info\n"));
  std::vector<std::string> lines = At(LOG_ERROR);
  auto from = std::find(lines.begin(), lines.end(), "Volume: User\n  Number of samples: 4\n");
  ASSERT_NE(from, lines.end());
  EXPECT_EQ(std::vector<std::string>(from, lines.end()),
            (std::vector<std::string>{"Volume: User\n  Number of samples: 4\n", "  CA (Deg),Volume (cc)\n",
                                      "  -360,100\n", "  -350,101\n", "  -340,102\n", "  -330,103\n", "  ...\n",
                                      "+-------------------------------------------+\n"}));

  SetUserVolume(file_->engine, 12);
  EXPECT_TRUE(Run("engine info\n"));
  lines = At(LOG_ERROR);
  from = std::find(lines.begin(), lines.end(), "  ...\n");
  ASSERT_NE(from, lines.end());
  EXPECT_EQ(*(from - 10), "  -360,100\n");
  EXPECT_EQ(*(from - 1), "  -270,109\n");
  EXPECT_EQ(*(from + 1), "  -340,102\n");
  EXPECT_EQ(*(from + 10), "  -250,111\n");

  Free_Buffer(&file_->engine.custom_volume.angle);
  EXPECT_TRUE(Run("engine info\n"));
  EXPECT_TRUE(Logged(LOG_ERROR, "  Crank angle: NULL\n"));
  EXPECT_FALSE(LoggedText("  CA (Deg),Volume (cc)\n"));
}

// A loaded file of one crank-angle channel at 1 sample per degree, covering `first` to
// `last` degrees (exclusive) of a four-stroke theta table.
void LoadCrankAngleChannel(FileData* file, float first, float last) {
  Set_Crank_Resolution(file, 360);
  ASSERT_TRUE(Add_Channel(file, nullptr, "PCYL1", false));
  Abscissa& a = file->channels[0].abscissa;
  a.type = ABSCISSA_CRANKANGLE;
  a.number_of_blocks = 1;
  a.samples = static_cast<uint32_t*>(malloc(sizeof(uint32_t)));
  a.start = static_cast<uint32_t*>(malloc(sizeof(uint32_t)));
  a.resolution = static_cast<uint32_t*>(malloc(sizeof(uint32_t)));
  a.samples[0] = static_cast<uint32_t>(last - first);
  a.start[0] = static_cast<uint32_t>(first + 720.0f);
  a.resolution[0] = 1;
  file->channels[0].samples_per_cycle = a.samples[0];
  ASSERT_TRUE(Calculate_Abscissa_Lookups(file, 0));
  file->header_loaded = 1;
}

TEST_F(ScriptTest, StrokesAfterLoadingRebuildTheCrankAngleTables) {
  LoadCrankAngleChannel(file_.get(), -180.0f, 180.0f);
  ASSERT_FLOAT_EQ(file_->channels[0].abscissa.sample_theta[0], -180.0f);
  EXPECT_TRUE(Run("engine strokes 2\n"));
  EXPECT_EQ(file_->engine.number_of_strokes, 2u);
  EXPECT_EQ(file_->samples_per_cycle, 360u);
  EXPECT_FLOAT_EQ(file_->theta[0], -360.0f);
  EXPECT_FLOAT_EQ(file_->theta[720], 360.0f);
  const Abscissa& a = file_->channels[0].abscissa;
  EXPECT_EQ(a.start[0], 180u);
  // Every sample keeps its crank angle on the new table.
  EXPECT_FLOAT_EQ(a.sample_theta[0], -180.0f);
  EXPECT_FLOAT_EQ(a.sample_theta[359], 179.0f);
  EXPECT_FLOAT_EQ(file_->theta[a.sample_theta_index[200]], 20.0f);

  EXPECT_TRUE(Run("engine strokes 4\n"));
  EXPECT_EQ(a.start[0], 540u);
  EXPECT_FLOAT_EQ(file_->theta[a.sample_theta_index[0]], -180.0f);
}

TEST_F(ScriptTest, StrokesThatTheChannelsDoNotFitAreRefused) {
  LoadCrankAngleChannel(file_.get(), -400.0f, 100.0f);
  EXPECT_TRUE(Run("engine strokes 2\n"));
  EXPECT_TRUE(Logged(LOG_ERROR, "Channel PCYL1 does not fit a 2-stroke cycle; number of strokes unchanged\n"));
  EXPECT_EQ(file_->engine.number_of_strokes, 4u);
  EXPECT_EQ(file_->channels[0].abscissa.start[0], 320u);
  EXPECT_FLOAT_EQ(file_->theta[0], -720.0f);
}

TEST_F(ScriptTest, GeometryAfterLoadingRebuildsTheVolumeTables) {
  LoadCrankAngleChannel(file_.get(), -180.0f, 180.0f);
  EXPECT_TRUE(Run("engine bore 100\nengine stroke 100\nengine conrod_length 150\nengine compression_ratio 11\n"));
  const EngineData& e = file_->engine;
  EXPECT_NEAR(e.piston_area, 7853.98, 0.01);
  EXPECT_NEAR(e.swept_volume, 785398.0, 1.0);
  EXPECT_NEAR(e.clearance_volume, 78539.8, 0.1);
  const float* volume = file_->channels[0].abscissa.volume;
  ASSERT_NE(volume, nullptr);
  EXPECT_NEAR(volume[720], 78539.8, 0.5);             // 0 degrees: top dead centre
  EXPECT_NEAR(volume[540], 78539.8 + 785398.0, 1.0);  // -180 degrees

  // Strokes changed afterwards: the table follows the new theta indices.
  EXPECT_TRUE(Run("engine strokes 2\n"));
  volume = file_->channels[0].abscissa.volume;
  EXPECT_NEAR(volume[360], 78539.8, 0.5);
  EXPECT_NEAR(volume[180], 78539.8 + 785398.0, 1.0);
}

TEST_F(ScriptTest, CustomVolumeIsImportedAndApplied) {
  LoadCrankAngleChannel(file_.get(), -180.0f, 180.0f);
  std::string table;
  for (int angle = -360; angle <= 360; angle += 10)
    table += std::to_string(angle) + "," + std::to_string(100 + std::abs(angle)) + "\n";  // cm3
  const std::string path = Write("volume.csv", table);
  EXPECT_TRUE(Run("engine custom-volume \"" + path + "\"\n"));
  EXPECT_TRUE(Logged(LOG_NOTICE, "Volume data imported successfully from file\n"));
  EXPECT_EQ(file_->engine.volume_calculation, static_cast<uint32_t>(VOLUME_USER_DEFINED));
  EXPECT_EQ(file_->engine.custom_volume.number_of_points, 73u);
  EXPECT_NEAR(file_->channels[0].abscissa.volume[720], 100000.0, 0.5);
  EXPECT_NEAR(file_->channels[0].abscissa.volume[725], 105000.0, 0.5);

  const std::string missing = (dir_ / "none.csv").string();
  EXPECT_TRUE(Run("engine custom-volume \"" + missing + "\"\n"));
  EXPECT_FALSE(LoggedText("Volume data imported successfully from file\n"));
  ASSERT_FALSE(reports_.empty());
  EXPECT_EQ(reports_.back().text, "Volume data not imported from file " + missing + "\n");
  EXPECT_EQ(file_->engine.volume_calculation, static_cast<uint32_t>(VOLUME_USER_DEFINED));
}

// --- "set" header keywords ----------------------------------------------------------------

void AttachHeader(FileData* file) {
  file->file_type = FILE_TYPE_IFILE;
  file->ifile_header = calloc(1, sizeof(kordal::ifile::IFileAPB));
}

const Parameter* FindParameter(const FileData* file, uint32_t id) {
  for (const Parameter* p = file->parameters; p != nullptr; p = p->next)
    if (p->id == id) return p;
  return nullptr;
}

TEST_F(ScriptTest, HeaderKeywordsNeedALoadedHeader) {
  EXPECT_TRUE(Run("set parameter 4 PMAX bar 55\nset parameter-file meas.par\nset date 2020-01-01\n"));
  EXPECT_EQ(At(LOG_NOTICE), (std::vector<std::string>{
                                "IFile block has not been initialised\n", "IFile block has not been initialised\n",
                                "The 'set date' command is not yet implemented\n", "Config file parsed\n"}));
  EXPECT_EQ(file_->parameters, nullptr);
}

TEST_F(ScriptTest, SetParameterUpdatesTheParameterTheWritersRead) {
  AttachHeader(file_.get());
  EXPECT_TRUE(
      Run("set parameter 28 X u 1\nset parameter 4 PMAX bar 55.5\nset parameter 4 PMAX2 MPa 6\n"
          "set parameter next IMEP bar\nset parameter-file measurement_file_name.par\n"));
  EXPECT_TRUE(Logged(LOG_NOTICE, "Parameter must be in range zero to 27\n"));
  const Parameter* p = FindParameter(file_.get(), 4);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->next, nullptr);  // updated in place, not added twice
  EXPECT_EQ(p->value_type, static_cast<uint32_t>(VALUE_DOUBLE));
  EXPECT_STREQ(p->name, "IMEP");  // the slot of the previous line
  EXPECT_STREQ(p->short_name, "IMEP");
  EXPECT_STREQ(p->units, "bar");
  EXPECT_DOUBLE_EQ(*static_cast<double*>(p->value), 6.0);  // no value given: unchanged
  EXPECT_STREQ(p->description, "PAR'P05");
  const auto* header = static_cast<kordal::ifile::IFileAPB*>(file_->ifile_header);
  EXPECT_EQ(kordal::ifile::IFile_Field_Text(header->slots[4].name), "IMEP");
  EXPECT_EQ(kordal::ifile::IFile_Field_Text(header->measurement_file), "measurement_file_n");

  EXPECT_TRUE(Run("set parameter show\n"));
  EXPECT_TRUE(Logged(LOG_ERROR, "|  5 |       IMEP |            6 |        bar |\n"));
}

// --- Analysis settings ----------------------------------------------------------------------

// Runs single lines on a script state so that its settings template can be read.
class ScriptSettingsTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    state_.file = file_.get();
    state_.reports = &reports_;
    ASSERT_TRUE(Script_Create_State(state_));
  }
  void TearDown() override {
    Script_Release_State(state_);
    ScriptTest::TearDown();
  }
  void Line(const std::string& line) {
    log_.clear();
    reports_.clear();
    Script_Execute_Line(state_, line.c_str());
  }
  AnalysisSettings& Settings() { return state_.settings.settings; }

  ScriptState state_;
};

#define FIELD(name) \
  { #name, &AnalysisSettings::name }
const std::pair<const char*, float AnalysisSettings::*> kFloatFields[] = {
    FIELD(eeoc_start_window),
    FIELD(eeoc_finish_window),
    FIELD(fft_start_window),
    FIELD(fft_finish_window),
    FIELD(fft_reference_start),
    FIELD(fft_reference_finish),
    FIELD(pkp_start_angle),
    FIELD(pkp_finish_angle),
    FIELD(poly_exp_start_angle),
    FIELD(poly_exp_finish_angle),
    FIELD(poly_comp_start_angle),
    FIELD(poly_comp_finish_angle),
    FIELD(pressure_rise_start_angle),
    FIELD(pressure_rise_finish_angle),
    FIELD(cd_start_angle),
    FIELD(cd_finish_angle),
    FIELD(injector_start_window),
    FIELD(injector_finish_window),
    FIELD(knock_boss_start_window),
    FIELD(knock_boss_finish_window),
    FIELD(knock_boss_reference_start_window),
    FIELD(knock_boss_reference_finish_window),
    FIELD(temp_ref_ca),
    FIELD(eeoc_index),
    FIELD(eeoc_default),
    FIELD(soc_default),
    FIELD(soc_threshold),
    FIELD(t_ivc),
    FIELD(t_wall),
    FIELD(mfb_n),
    FIELD(annand_a),
    FIELD(R),
    FIELD(crankcase_pressure),
    FIELD(deactivation_delta_p),
    FIELD(d2p_window),
    FIELD(tla_range),
    FIELD(pkp_smoothing_range),
    FIELD(pkp_smoothing_resolution),
    FIELD(pressure_rise_range),
    FIELD(engine_speed),
    FIELD(fft_stats_maximum),
    FIELD(fft_stats_resolution),
    FIELD(misfire_imep),
    FIELD(slowburn_imep),
    FIELD(knock_pkp),
    FIELD(mega_knock_pkp),
    FIELD(knock_kbf),
    FIELD(mega_knock_kbf),
    FIELD(knock_knkbint),
    FIELD(mega_knock_knkbint),
    FIELD(knock_onset_threshold),
    FIELD(knock_hist_alarm_threshold_hist_factor),
    FIELD(knock_hist_alarm_threshold_pressure_factor),
    FIELD(knock_hist_lower_threshold),
    FIELD(knock_hist_shutdown_threshold_hist_factor),
    FIELD(knock_hist_shutdown_threshold_pressure_factor),
    FIELD(knock_hist_time_cycle),
    FIELD(wiebe_a_start),
    FIELD(wiebe_a_finish),
    FIELD(wiebe_a_step),
    FIELD(wiebe_m_start),
    FIELD(wiebe_m_finish),
    FIELD(wiebe_m_step),
};
const std::pair<const char*, uint32_t AnalysisSettings::*> kUnsignedFields[] = {
    FIELD(max_number_of_injections), FIELD(knock_hist_min_cycles), FIELD(misfire_cycles_f),
    FIELD(misfire_cycles_m),         FIELD(misfire_cycles_s),
};
const std::pair<const char*, uint8_t AnalysisSettings::*> kYesNoFields[] = {
    FIELD(align_injections_to_tdc), FIELD(interpolate_mfb), FIELD(restrike_analysis)};
const std::pair<const char*, int32_t AnalysisSettings::*> kCodedFields[] = {
    FIELD(knock_integral_type), FIELD(engine_speed_type),
    FIELD(heat_release_window), FIELD(heat_release_model),
    FIELD(heat_transfer_model), FIELD(gas_temp_model),
    FIELD(gamma_method),        FIELD(pressure_rise_method),
    FIELD(imep_method),         FIELD(smoothed_pressure_method),
    FIELD(stats_type),          FIELD(eeoc_method),
};
#undef FIELD

// A value inside the setting's range, a different fraction of it for each keyword.
double InRange(const char* keyword, int k) {
  SettingRange range{};
  EXPECT_TRUE(Setting_Range(keyword, 4, &range)) << keyword << " has no range";
  return range.minimum + (range.maximum - range.minimum) * (k + 1) / 128.0;
}

TEST_F(ScriptSettingsTest, EveryKeywordReachesItsField) {
  int k = 0;
  for (const auto& [keyword, field] : kFloatFields) {
    const float value = static_cast<float>(InRange(keyword, k++));
    Line(std::string("set ") + keyword + " " + std::to_string(value));
    EXPECT_FLOAT_EQ(Settings().*field, std::stof(std::to_string(value))) << keyword;
  }
  uint32_t number = 100;
  for (const auto& [keyword, field] : kUnsignedFields) {
    const auto value = static_cast<uint32_t>(InRange(keyword, k++));
    Line(std::string("SET ") + keyword + " " + std::to_string(value));
    EXPECT_EQ(Settings().*field, value) << keyword;
  }
  for (const auto& [keyword, field] : kCodedFields) {
    Line(std::string("set ") + keyword + " " + std::to_string(++number));
    EXPECT_EQ(Settings().*field, static_cast<int32_t>(number)) << keyword;
  }
  Line("set motored_pressure_method 6");
  EXPECT_EQ(Settings().motored_pressure_method, 6u);
  for (const auto& [keyword, field] : kYesNoFields) {
    for (const auto& [word, flag] : {std::pair{"yes", 1}, {"0", 0}, {"TRUE", 1}, {"no", 0}, {"1", 1}, {"false", 0}}) {
      Line(std::string("set ") + keyword + " " + word);
      EXPECT_EQ(Settings().*field, flag) << keyword << " " << word;
    }
    Line(std::string("set ") + keyword + " maybe");
    EXPECT_TRUE(Logged(LOG_WARNING, std::string("Unknown \"") + keyword + " maybe\""));
  }
}

TEST_F(ScriptSettingsTest, CodedNames) {
  const std::tuple<const char*, const char*, int32_t AnalysisSettings::*, int32_t> cases[] = {
      {"knock_integral_type", "squared_integral", &AnalysisSettings::knock_integral_type, 1},
      {"engine_speed_type", "IFILE", &AnalysisSettings::engine_speed_type, 3},
      {"engine_speed_type", "NONE", &AnalysisSettings::engine_speed_type, 0},
      {"engine_speed_type", "AVL_RZT", &AnalysisSettings::engine_speed_type, 3},
      {"heat_release_window", "SOC_EEOC", &AnalysisSettings::heat_release_window, 2},
      {"heat_release_model", "AVL_THERMO1", &AnalysisSettings::heat_release_model, 2},
      {"heat_transfer_model", "ASSANIS", &AnalysisSettings::heat_transfer_model, 8},
      {"gas_temp_model", "IVC", &AnalysisSettings::gas_temp_model, 2},
      {"gamma_method", "AVL_THERM1_A", &AnalysisSettings::gamma_method, 13},
      {"pressure_rise_method", "SAVITZKY_GOLAY", &AnalysisSettings::pressure_rise_method, 2},
      {"imep_method", "MEAN_PRESSURE_1DEG", &AnalysisSettings::imep_method, 3},
      {"smoothed_pressure_method", "MOVING_AVERAGE", &AnalysisSettings::smoothed_pressure_method, 1},
      {"stats_type", "PERCENT", &AnalysisSettings::stats_type, 2},
      {"eeoc_method", "FIXED", &AnalysisSettings::eeoc_method, 2},
  };
  for (const auto& [keyword, name, field, code] : cases) {
    Line(std::string("set ") + keyword + " " + name);
    EXPECT_EQ(Settings().*field, code) << keyword << " " << name;
    EXPECT_TRUE(CommandReports().empty()) << keyword;
  }
  Line("set gamma_method MAGIC");
  EXPECT_TRUE(Logged(LOG_WARNING, "Unknown gamma method 'MAGIC'\n"));
  EXPECT_EQ(Settings().gamma_method, 13);
  Line("set eeoc_method GUESS");
  EXPECT_TRUE(Logged(LOG_WARNING, "Unknown EEOC method 'GUESS'\n"));
  Line("set knock_integral_type 1");
  EXPECT_EQ(Settings().knock_integral_type, 1);
  EXPECT_TRUE(CommandReports().empty());
}

TEST_F(ScriptSettingsTest, MotoredPressureNamesChangeOnlyTheirChoice) {
  Line("set motored_pressure_method 3");
  EXPECT_EQ(Settings().motored_pressure_method, 3u);
  const std::pair<const char*, uint32_t> steps[] = {{"POLY_COMP", 3}, {"BDC", 5},         {"IVC", 1},
                                                    {"FIXED_N", 0},   {"POLY_FINISH", 2}, {"poly_comp", 3}};
  for (const auto& [name, word] : steps) {
    Line(std::string("set motored_pressure_method ") + name);
    EXPECT_EQ(Settings().motored_pressure_method, word) << name;
  }
  Line("set motored_pressure_method TDC");
  EXPECT_TRUE(Logged(LOG_WARNING, "Unknown motored pressure method 'TDC'\n"));
  EXPECT_EQ(Settings().motored_pressure_method, 3u);
}

TEST_F(ScriptSettingsTest, FailuresAndRetiredKeywords) {
  Line("set fft_reference_start -40");
  Line("set fft_reference_finish 0");
  EXPECT_FLOAT_EQ(Settings().fft_reference_start, -40.0f);
  EXPECT_FLOAT_EQ(Settings().fft_reference_finish, 0.0f);
  const float before = Settings().eeoc_start_window;
  Line("set eeoc_start_window early");
  EXPECT_TRUE(Logged(LOG_WARNING, "Setting parameter eeoc_start_window to early failed\n"));
  EXPECT_FLOAT_EQ(Settings().eeoc_start_window, before);
  Line("set no_such_setting 1");
  EXPECT_TRUE(Logged(LOG_WARNING, "Setting parameter no_such_setting to 1 failed\n"));
  Line("set misfire_cycles_f many");
  EXPECT_TRUE(Logged(LOG_WARNING, "Setting parameter misfire_cycles_f to many failed\n"));
  const AnalysisSettings saved = Settings();
  for (const char* retired : {"start_of_combustion_start_window", "start_of_combustion_finish_window",
                              "start_of_combustion_channel", "start_of_combustion_type", "start_of_combustion"}) {
    Line(std::string("set ") + retired + " 5");
    EXPECT_TRUE(Logged(LOG_WARNING,
                       "Start of combustion no longer configured with analysis.  Use channel <n> soc * instead.\n"))
        << retired;
  }
  EXPECT_EQ(std::memcmp(&saved, &Settings(), sizeof(saved)), 0);
}

TEST_F(ScriptSettingsTest, EngineSpeedChannelByNameOrIndexBelowTheCount) {
  for (const char* name : {"PCYL1", "PCYL2", "SPEED"}) ASSERT_TRUE(Add_Channel(file_.get(), nullptr, name, false));
  Line("set engine_speed_channel speed");
  EXPECT_EQ(Settings().engine_speed_channel, 2u);
  Line("set engine_speed_channel 1");
  EXPECT_EQ(Settings().engine_speed_channel, 1u);
  Line("set engine_speed_channel 3");
  EXPECT_TRUE(Logged(LOG_WARNING, "Engine speed channel 3 is beyond the 3 channels of the file\n"));
  EXPECT_EQ(Settings().engine_speed_channel, 1u);
  Line("set engine_speed_channel NOSUCH");
  EXPECT_TRUE(Logged(LOG_WARNING, "Setting parameter engine_speed_channel to NOSUCH failed\n"));
}

TEST_F(ScriptSettingsTest, MeasurementTablesFollowTheChannelCount) {
  ASSERT_TRUE(Script_Reset_Measurement_Tables(state_, 3));
  ASSERT_EQ(state_.number_of_tables, 3u);
  MeasurementTable table{2, {-30, 10}, {10, 90}, {0.5f, 1}};
  Copy_Measurement_Table(&table, &state_.measurement_tables[2]);
  EXPECT_EQ(state_.measurement_tables[2].count, 2u);
  EXPECT_FLOAT_EQ(state_.measurement_tables[2].finish_angle[1], 90.0f);
  EXPECT_FLOAT_EQ(state_.measurement_tables[2].resolution_angle[0], 0.5f);
  EXPECT_EQ(state_.measurement_tables[0].count, 0u);
  ASSERT_TRUE(Script_Reset_Measurement_Tables(state_, 1));
  EXPECT_EQ(state_.number_of_tables, 1u);
  EXPECT_EQ(state_.measurement_tables[0].count, 0u);
}

TEST_F(ScriptSettingsTest, ReleaseFreesTheAnalysisStructures) {
  state_.collection = static_cast<AnalysisCollection*>(calloc(1, sizeof(AnalysisCollection)));
  state_.collection->configs = static_cast<AnalysisConfig*>(calloc(2, sizeof(AnalysisConfig)));
  state_.collection->number_of_configs = 2;
  state_.analysed_channels = 2;
  state_.measurement_tables = static_cast<MeasurementTable*>(calloc(2, sizeof(MeasurementTable)));
  state_.number_of_tables = 2;
  log_.clear();
  Script_Release_State(state_);
  EXPECT_TRUE(Logged(LOG_DEBUG, "Deleting 2 analysis structures\n"));
  EXPECT_EQ(state_.collection, nullptr);
  EXPECT_EQ(state_.measurement_tables, nullptr);
  EXPECT_EQ(state_.tokens, nullptr);
  Script_Release_State(state_);  // a second release finds nothing to free
}

TEST_F(ScriptSettingsTest, ChannelSelectorsAndTableSizesAreBounded) {
  for (const char* name : {"PCYL1", "PCYL2"}) ASSERT_TRUE(Add_Channel(file_.get(), nullptr, name, false));
  uint32_t index = 99;
  EXPECT_TRUE(Script_Find_Channel(state_, "pcyl2", &index));
  EXPECT_EQ(index, 1u);
  EXPECT_TRUE(Script_Find_Channel(state_, "#0", &index));
  EXPECT_EQ(index, 0u);
  EXPECT_FALSE(Script_Find_Channel(state_, "#2", &index));
  EXPECT_TRUE(LoggedText("Channel #2 is beyond the 2 channels of the file\n"));
  EXPECT_FALSE(Script_Find_Channel(state_, "PCYL9", &index));
  EXPECT_TRUE(Script_Valid_Channel_Type(state_, 35));
  EXPECT_FALSE(Script_Valid_Channel_Type(state_, 36));
  EXPECT_TRUE(Script_Valid_Calc_Interval(state_, 3));
  EXPECT_TRUE(Script_Valid_Calc_Interval(state_, 11));
  for (uint32_t bad : {0u, 1u, 2u, 10u, 0xFFFFFFFFu - 1}) EXPECT_FALSE(Script_Valid_Calc_Interval(state_, bad)) << bad;
}

}  // namespace
