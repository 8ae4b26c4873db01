#include "analysis/script.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/filedata.h"
#include "analysis/script_state.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Runs scripts on a fresh data file with every report captured (level and text).
class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_level_ = debug_level.load();
    debug_level = 60;
    kordal::log::SetEntryHook([this](int level, const std::string& text) { log_.emplace_back(level, text); });
    kordal::log::SetBoxHook([this](const std::string& text, const std::string&) { log_.emplace_back(30, text); });
    dir_ = fs::temp_directory_path() / ("kordal_script_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    kordal::log::SetEntryHook(nullptr);
    kordal::log::SetBoxHook(nullptr);
    debug_level = saved_level_;
    fs::remove_all(dir_);
  }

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
  std::vector<std::pair<int, std::string>> log_;
  std::vector<ScriptReport> reports_;
  fs::path dir_;
  int saved_level_ = 60;
};

// --- Language and interpreter -------------------------------------------------------------

TEST_F(ScriptTest, NullFileOrMissingScriptFails) {
  EXPECT_FALSE(Process_Configuration_File(nullptr, Write("a.kcf", "print x\n").c_str(), false));
  log_.clear();
  EXPECT_FALSE(Process_Configuration_File(file_.get(), (dir_ / "missing.kcf").c_str(), false, &reports_));
  EXPECT_TRUE(Logged(30, "Configuration file could not be opened\n"));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].text, "Configuration file could not be opened\n");
}

TEST_F(ScriptTest, BlankCommentUnknownAndPendingLinesAreSilent) {
  EXPECT_TRUE(Run("\n   \n\t\n; a comment\n   ; indented comment\nfrobnicate 1 2\n"
                  "input-file \"data file.dat\" ; trailing words\nchannel #0 name x\nanalyse all\noutput\n"));
  EXPECT_TRUE(CommandReports().empty());
  EXPECT_TRUE(Logged(50, "Config file parsed\n"));
  EXPECT_TRUE(Logged(60, "Deleting argument structures\n"));
}

TEST_F(ScriptTest, QuotedTokensKeepBlanksAndSemicolonStartsAComment) {
  EXPECT_TRUE(Run("print \"two  words\" more\nPRINT one ; two\nPrInT a;b\nset comment \"my comment\" ; not this\n"));
  EXPECT_EQ(At(30), (std::vector<std::string>{"two  words\n", "one\n", "a;b\n"}));
  EXPECT_STREQ(file_->comment, "my comment");
  // The comment ends the line, so the four-token form of pin_offset is met.
  EXPECT_TRUE(Run("engine pin_offset all 1.5 ; set every cylinder\n"));
  EXPECT_FLOAT_EQ(file_->engine.pin_offset[15], 1.5f);
}

TEST_F(ScriptTest, StopExitAndQuitEndTheScript) {
  for (const char* word : {"stop", "EXIT", "Quit"}) {
    EXPECT_TRUE(Run(std::string("print before\n") + word + "\nprint after\n")) << word;
    EXPECT_EQ(At(30), std::vector<std::string>{"before\n"}) << word;
    EXPECT_TRUE(Logged(50, "Config file parsed\n"));
  }
}

TEST_F(ScriptTest, ScriptFromStandardInput) {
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
  EXPECT_EQ(At(30), std::vector<std::string>{"piped\n"});
  EXPECT_STREQ(file_->comment, "from-stdin");
}

TEST_F(ScriptTest, LockedDebugLevelIsRefused) {
  debug_level = 60;
  EXPECT_TRUE(Run("debug-level DEBUG\ndebug-level 20\n", true));
  EXPECT_EQ(debug_level.load(), 60);
  EXPECT_TRUE(Logged(50, "Debug level cannot be changed if it has been passed as a command line parameter\n"));
  EXPECT_TRUE(Logged(50, "Debug level: DEBUG\n"));
  EXPECT_TRUE(Logged(50, "Debug level: 20\n"));
}

TEST_F(ScriptTest, UnlockedDebugLevelTakesNumbersAndNames) {
  const std::pair<const char*, int> cases[] = {{"35", 35},      {"debug", 60}, {"NOTICE", 50}, {"Warning", 40},
                                               {"error", 30},   {"FATAL", 20}, {"SILENT", 10}};
  for (const auto& [argument, level] : cases) {
    debug_level = 60;
    EXPECT_TRUE(Run(std::string("debug-level ") + argument + "\n"));
    EXPECT_EQ(debug_level.load(), level) << argument;
  }
  debug_level = 60;
  EXPECT_TRUE(Run("debug-level LOUD\n"));
  EXPECT_EQ(debug_level.load(), 60);
  EXPECT_TRUE(Logged(40, "Unknown debug level 'LOUD'\n"));
  EXPECT_TRUE(Logged(50, "Debug level: LOUD\n"));
}

TEST_F(ScriptTest, RetiredWordsReportOnly) {
  EXPECT_TRUE(Run("channel-offset 1 2\nifile-output all\noutput-cyc x\noutput-ca y\n"));
  EXPECT_TRUE(Logged(40, "channel-offset parameter is depreciated.  Use channel <n> channel-offset instead\n"));
  EXPECT_TRUE(Logged(30, "'ifile-output' parameter is depreciated.  Use 'output-data' instead.\n"));
  EXPECT_TRUE(Logged(30, "'output-cyc' parameter is depreciated.  Use 'analyse' instead.\n"));
  EXPECT_TRUE(Logged(30, "'output-ca' parameter is depreciated.  Use 'analyse' instead.\n"));
}

TEST_F(ScriptTest, ErrorsReachTheCallerWhateverTheDebugLevel) {
  debug_level = 10;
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
  EXPECT_EQ(At(30), std::vector<std::string>{"tail\n"});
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

// A locale whose decimal separator is a comma, compiled into a private folder when the
// system has none installed; empty when it cannot be made.
std::string CommaLocale(const fs::path& folder) {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
    locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (l != static_cast<locale_t>(0)) {
      freelocale(l);
      return name;
    }
  }
  const std::string command = "localedef -i de_DE -f UTF-8 " + (folder / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return "";
  setenv("LOCPATH", folder.c_str(), 1);
  locale_t l = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
  if (l == static_cast<locale_t>(0)) return "";
  freelocale(l);
  return "de_DE.UTF-8";
}

TEST_F(ScriptTest, LocaleGovernsOnlyTheScriptsNumbers) {
  const std::string name = CommaLocale(dir_);
  if (name.empty()) GTEST_SKIP() << "no locale with a decimal comma";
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
  unsetenv("LOCPATH");
}

TEST_F(ScriptTest, UnknownLocaleIsReported) {
  EXPECT_TRUE(Run("locale xx_NOWHERE.nothing\nengine bore 81.5\n"));
  EXPECT_TRUE(Logged(40, "Locale 'xx_NOWHERE.nothing' is not available\n"));
  EXPECT_FLOAT_EQ(file_->engine.bore, 81.5f);
}

}  // namespace
