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
    kordal::log::SetExitHook([this](int code) {
      got_.exits.push_back(code);
      throw code;  // stay alive in the test
    });
  }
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
  debug_level = 60;
  logmessage(50, "notice %d\n", 5);
  logmessage(25, "error\n");
  ASSERT_EQ(got_.entries.size(), 1u);
  EXPECT_EQ(got_.entries[0].second, "notice 5\n");
  ASSERT_EQ(got_.boxes.size(), 1u);
  EXPECT_EQ(got_.boxes[0].second, "ERROR from KordalRT");
  EXPECT_THROW(logmessage(20, "fatal\n"), int);
  ASSERT_EQ(got_.exits.size(), 1u);
  EXPECT_EQ(got_.exits[0], 1);
  EXPECT_EQ(got_.boxes.back().second, "FATAL ERROR from KordalRT");
}

TEST_F(LogTest, SilentLevelReportsNothingNotEvenFatal) {
  debug_level = 10;
  logmessage(20, "fatal\n");
  logmessage(60, "debug\n");
  EXPECT_TRUE(got_.boxes.empty());
  EXPECT_TRUE(got_.entries.empty());
  EXPECT_TRUE(got_.exits.empty());
}

TEST_F(LogTest, LongTextIsCutTo999Characters) {
  debug_level = 60;
  std::string long_text(1500, 'x');
  logmessage(40, "%s", long_text.c_str());
  logtext(40, long_text);
  ASSERT_EQ(got_.entries.size(), 2u);
  EXPECT_EQ(got_.entries[0].second, std::string(999, 'x'));
  EXPECT_EQ(got_.entries[1].second, std::string(999, 'x'));
}

TEST_F(LogTest, TextReportIsNeverAFormat) {
  debug_level = 60;
  logtext(40, "100% done %s %n\n");
  ASSERT_EQ(got_.entries.size(), 1u);
  EXPECT_EQ(got_.entries[0].second, "100% done %s %n\n");
}

TEST(LogDeathTest, FatalEndsTheProcessWithExitCodeOne) {
  debug_level = 60;
  EXPECT_EXIT(logmessage(20, "Memory could not be allocated\n"), ::testing::ExitedWithCode(1), "FATAL ERROR from KordalRT");
}
