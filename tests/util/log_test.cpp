/*
 * Drives the logger with hooks that record boxes, entries and exits in memory, so that its reports
 * can be compared. The fixture saves the global debug_level, points the hooks at its own record,
 * and undoes both afterwards; each of its tests sets debug_level before it logs. The test outside
 * the fixture sets no hooks and lets the exit happen in a child process.
 */
#include "util/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
struct Captured {
  std::vector<std::pair<std::string, std::string>> boxes;  // text, caption
  std::vector<std::pair<int, std::string>> entries;
  std::vector<int> exits;
};

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_level_ = debug_level.load();
    kordal::log::SetBoxHook([this](const std::string& t, const std::string& c) { got_.boxes.emplace_back(t, c); });
    kordal::log::SetEntryHook([this](int l, const std::string& t) { got_.entries.emplace_back(l, t); });
    // The throw leaves logmessage before it can return or end the process; the LOG_FATAL check
    // expects that int.
    kordal::log::SetExitHook([this](int code) {
      got_.exits.push_back(code);
      throw code;  // stay alive in the test
    });
  }
  // The hooks capture this, so they are cleared before the fixture object is destroyed.
  void TearDown() override {
    kordal::log::SetBoxHook(nullptr);
    kordal::log::SetEntryHook(nullptr);
    kordal::log::SetExitHook(nullptr);
    debug_level = saved_level_;
  }
  Captured got_;
  int saved_level_ = 60;
};
}  // namespace

TEST_F(LogTest, LevelsDecideHowAMessageIsReported) {
  debug_level = LOG_DEBUG;
  logmessage(LOG_NOTICE, "notice %d\n", 5);
  // Level 25 yields a box and no entry: entries stays at 1.
  logmessage(25, "error\n");
  ASSERT_EQ(got_.entries.size(), 1u);
  EXPECT_EQ(got_.entries[0].second, "notice 5\n");
  ASSERT_EQ(got_.boxes.size(), 1u);
  EXPECT_EQ(got_.boxes[0].second, "ERROR from KordalRT");
  EXPECT_THROW(logmessage(LOG_FATAL, "fatal\n"), int);
  ASSERT_EQ(got_.exits.size(), 1u);
  EXPECT_EQ(got_.exits[0], 1);
  EXPECT_EQ(got_.boxes.back().second, "FATAL ERROR from KordalRT");
}

TEST_F(LogTest, SilentLevelReportsNothingNotEvenFatal) {
  debug_level = LOG_SILENT;
  logmessage(LOG_FATAL, "fatal\n");
  logmessage(LOG_DEBUG, "debug\n");
  EXPECT_TRUE(got_.boxes.empty());
  EXPECT_TRUE(got_.entries.empty());
  EXPECT_TRUE(got_.exits.empty());
}

TEST_F(LogTest, LongTextIsCutTo999Characters) {
  debug_level = LOG_DEBUG;
  std::string long_text(1500, 'x');
  logmessage(LOG_WARNING, "%s", long_text.c_str());
  logtext(LOG_WARNING, long_text);
  ASSERT_EQ(got_.entries.size(), 2u);
  EXPECT_EQ(got_.entries[0].second, std::string(999, 'x'));
  EXPECT_EQ(got_.entries[1].second, std::string(999, 'x'));
}

TEST_F(LogTest, TextReportIsNeverAFormat) {
  debug_level = LOG_DEBUG;
  // Read as a format, %s and %n would take arguments that were not passed, and %n would write
  // through one.
  logtext(LOG_WARNING, "100% done %s %n\n");
  ASSERT_EQ(got_.entries.size(), 1u);
  EXPECT_EQ(got_.entries[0].second, "100% done %s %n\n");
}

TEST(LogDeathTest, FatalEndsTheProcessWithExitCodeOne) {
  debug_level = LOG_DEBUG;
  // The pattern is matched against the child's stderr, so the caption must reach it before the
  // exit.
  EXPECT_EXIT(logmessage(LOG_FATAL, "Memory could not be allocated\n"), ::testing::ExitedWithCode(1),
              "FATAL ERROR from KordalRT");
}

TEST_F(LogTest, ErrorBoxesCarryTheirCaptionWhateverTheLevel) {
  debug_level = LOG_SILENT;
  kordal::log::ShowErrorBox("Config file format not recognised");
  kordal::log::ShowErrorBox("text", "Other caption");
  ASSERT_EQ(got_.boxes.size(), 2u);
  EXPECT_EQ(got_.boxes[0], std::make_pair(std::string("Config file format not recognised"), std::string("KordalRT")));
  EXPECT_EQ(got_.boxes[1].second, "Other caption");
  EXPECT_TRUE(got_.entries.empty());
}
