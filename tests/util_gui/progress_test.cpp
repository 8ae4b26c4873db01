// The progress reporter's logic against a stand-in status bar and keyboard.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "util/gui/progress.h"

namespace {

struct Status {
  int code;
  std::string title, message;
  bool operator==(const Status&) const = default;
};

class StatusBar : public kordal::gui::StatusSink {
 public:
  void ShowProgress(int code, const wxString& title, const wxString& message) override {
    updates.push_back({code, title.utf8_string(), message.utf8_string()});
  }
  std::vector<Status> updates;
};

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    kordal::gui::SetKeyStateSource([this](wxKeyCode key) { return held.count(key) > 0; });
  }
  void TearDown() override { kordal::gui::SetKeyStateSource(nullptr); }
  std::set<int> held;
  StatusBar bar;
};

TEST_F(Progress, SameValueTwiceMakesOneUpdate) {
  {
    ProgressDialog progress("Analysis", "Channel 1", 100, &bar);
    EXPECT_TRUE(bar.updates.empty()) << "nothing shown before the first update";
    EXPECT_TRUE(progress.Update(10));
    EXPECT_TRUE(progress.Update(10, "Channel 2"));
    EXPECT_TRUE(progress.Update(20));
    EXPECT_TRUE(progress.Update(30, ""));
  }
  EXPECT_EQ(
      bar.updates,
      (std::vector<Status>{
          {10, "Analysis", "Channel 1"}, {20, "Analysis", "Channel 2"}, {30, "Analysis", "Channel 2"}, {-1, "", ""}}));
}

TEST_F(Progress, EscapeSkipsAndStaysSkipped) {
  ProgressDialog progress("Analysis", "", 100, &bar);
  bool skip = true;
  EXPECT_TRUE(progress.Update(1, "", &skip));
  EXPECT_FALSE(skip);
  held = {WXK_ESCAPE};
  EXPECT_TRUE(progress.Update(2, "", &skip));
  EXPECT_TRUE(skip);
  held.clear();
  skip = false;
  EXPECT_TRUE(progress.Update(3, "", &skip));
  EXPECT_TRUE(skip) << "sticky";
  EXPECT_TRUE(progress.Update(4)) << "no skip pointer needed";
}

TEST_F(Progress, EscapeWithAltAbortsForGood) {
  ProgressDialog progress("Analysis", "", 100, &bar);
  held = {WXK_ALT};
  EXPECT_TRUE(progress.Update(1)) << "Alt alone does nothing";
  held = {WXK_ESCAPE, WXK_ALT};
  bool skip = false;
  EXPECT_FALSE(progress.Update(2, "", &skip));
  EXPECT_TRUE(skip);
  held.clear();
  EXPECT_FALSE(progress.Update(3));
}

TEST_F(Progress, WithoutAnySinkOnlyTheKeysArePolled) {
  ProgressDialog progress("Analysis", "", 100, nullptr);  // no main window registered
  held = {WXK_ESCAPE, WXK_ALT};
  EXPECT_FALSE(progress.Update(5));
  progress.SetValue(6);
}

TEST_F(Progress, SetValueIgnoresTheValueShown) {
  ProgressDialog progress("Copy", "Resampling", 5, &bar);
  progress.SetValue(-1);
  EXPECT_TRUE(bar.updates.empty()) << "-1 is the value after construction";
  progress.SetValue(0);
  progress.SetValue(0);
  EXPECT_EQ(bar.updates.size(), 1u);
}

}  // namespace
