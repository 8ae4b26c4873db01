// The support upload through the main window: command 1301 sends the DAQ debug report under its
// time-stamped base name through the window's transfer, and a headless program answers without
// a box.
#include <gtest/gtest.h>
#include <wx/event.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/commands/support_commands.h"
#include "tests/app/gui/main_frame_fixture.h"
#include "util/gui/messages.h"

namespace {

namespace fs = std::filesystem;

class SupportUpload : public kordal::test::MainFrameTest {
 protected:
  SupportUpload() : MainFrameTest("kordal_upload") {}

  void SetUp() override {
    MainFrameTest::SetUp();
    if (const char* old = std::getenv("XDG_DATA_HOME")) old_data_home_ = old;
    ::setenv("XDG_DATA_HOME", home_.c_str(), 1);
    kordal::gui::SetHeadless(true);
    kordal::gui::SetHeadlessAnswerDelay(std::chrono::milliseconds(1));
    MakeFrame(wxSize(800, 600));
    // 14:05:09 UTC on 3 March 2026.
    frame_->Status().SetUtcClockForTesting([] { return std::time_t{1772546709}; });
    frame_->Commands().SetUploadTransportForTesting([this](const wxString& path, const wxString& name, ProgressDialog*) {
      sent_.push_back({path.utf8_string(), name.utf8_string()});
      return accept_;
    });
  }
  void TearDown() override {
    MainFrameTest::TearDown();
    kordal::gui::SetHeadless(false);
    if (old_data_home_.empty())
      ::unsetenv("XDG_DATA_HOME");
    else
      ::setenv("XDG_DATA_HOME", old_data_home_.c_str(), 1);
  }

  struct Sent {
    std::string path;
    std::string name;
  };
  std::vector<Sent> sent_;
  bool accept_ = true;
  std::string old_data_home_;
};

TEST_F(SupportUpload, DebugReportCommandSendsTheStampedBaseName) {
  const fs::path folder = home_ / "Meridel" / "KordalRT";
  fs::create_directories(folder);
  const fs::path report = folder / kordal::app::kDAQDebugFileName;
  std::ofstream(report) << "log\n";
  for (bool accept : {true, false}) {
    accept_ = accept;
    Command(kordal::app::kCommandUploadDAQDebug);
    EXPECT_EQ(frame_->Commands().UploadFile(wxString::FromUTF8(report.string())), accept);
  }
  ASSERT_EQ(sent_.size(), 4u);
  for (const Sent& sent : sent_) {
    EXPECT_EQ(sent.path, report.string());
    EXPECT_EQ(sent.name, "Time_DAQ_Log_20260303_140509.txt") << "no folder reaches the service";
  }
  EXPECT_TRUE(fs::exists(report));
}

TEST_F(SupportUpload, MissingFileIsNotSent) {
  EXPECT_FALSE(frame_->Commands().UploadFile(wxString::FromUTF8((home_ / "missing.txt").string())));
  EXPECT_TRUE(sent_.empty());
}

}  // namespace
