// The support commands with the window's services stood in for: the export's path chooser,
// the upload and the message box, each recording what it was asked.
#include "app/commands/support_commands.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/msgdlg.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/time_crank_run.h"
#include "app/shared/crash_handler.h"
#include "daq/daq_structure.h"
#include "util/gui/messages.h"
#include "util/gui/progress.h"
#include "tests/support/web_peer.h"

namespace {

namespace fs = std::filesystem;
using namespace kordal::app;

struct Box {
  std::string message;
  int style;
};

class SupportCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    kordal::gui::SetHeadless(true);
    kordal::gui::SetHeadlessAnswerDelay(std::chrono::milliseconds(0));
    // No keyboard without a display: the upload's progress asks whether Escape is held.
    kordal::gui::SetKeyStateSource([](wxKeyCode) { return false; });
    folder_ = fs::temp_directory_path() / ("kordal_support_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    upload_ = [this](const wxString& path) {
      uploads_.push_back(path.utf8_string());
      uploaded_existed_.push_back(fs::exists(path.utf8_string()));
      return upload_result_;
    };
    show_ = [this](const wxString& message, const wxString&, int style) {
      boxes_.push_back({message.utf8_string(), style});
      return answer_;
    };
  }
  void TearDown() override {
    kordal::gui::SetKeyStateSource(nullptr);
    FreeDAQConfig(&daq_);
    fs::remove_all(folder_);
  }

  fs::path Support(const char* name) const { return folder_ / name; }

  DAQStructure daq_;
  fs::path folder_;
  std::vector<std::string> uploads_;
  std::vector<bool> uploaded_existed_;
  bool upload_result_ = true;
  std::vector<Box> boxes_;
  int answer_ = wxNO;
  FileUploader upload_;
  MessageBoxShower show_;
};

TEST_F(SupportCommands, CancelledExportWritesNothing) {
  bool asked = false;
  ExportHardwareLog(
      kCommandExportHardwareLog, &daq_, folder_.string(),
      [&asked](wxString*) {
        asked = true;
        return false;
      },
      upload_);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(fs::is_empty(folder_));
  EXPECT_TRUE(uploads_.empty());
}

TEST_F(SupportCommands, ExportWritesTheChosenFileAndKeepsIt) {
  const fs::path chosen = folder_ / "chosen.txt";
  ExportHardwareLog(
      kCommandExportHardwareLog, &daq_, folder_.string(),
      [&chosen](wxString* path) {
        *path = wxString::FromUTF8(chosen.string());
        return true;
      },
      upload_);
  EXPECT_TRUE(fs::exists(chosen));
  EXPECT_GT(fs::file_size(chosen), 0u);
  EXPECT_TRUE(uploads_.empty());
  EXPECT_FALSE(fs::exists(Support(kHardwareLogFileName)));
}

TEST_F(SupportCommands, HardwareLogUploadLeavesNoFileWhateverTheOutcome) {
  for (bool outcome : {true, false}) {
    upload_result_ = outcome;
    uploads_.clear();
    uploaded_existed_.clear();
    ExportHardwareLog(kCommandUploadHardwareLog, &daq_, folder_.string(), nullptr, upload_);
    ASSERT_EQ(uploads_.size(), 1u) << outcome;
    EXPECT_EQ(uploads_[0], Support(kHardwareLogFileName).string());
    EXPECT_TRUE(uploaded_existed_[0]) << "the report is written before it is sent";
    EXPECT_FALSE(fs::exists(Support(kHardwareLogFileName))) << outcome;
  }
  // Without a report the upload still runs (and finds nothing to send).
  uploads_.clear();
  uploaded_existed_.clear();
  ExportHardwareLog(kCommandUploadHardwareLog, nullptr, folder_.string(), nullptr, upload_);
  ASSERT_EQ(uploads_.size(), 1u);
  EXPECT_FALSE(uploaded_existed_[0]);
  EXPECT_FALSE(fs::exists(Support(kHardwareLogFileName)));
}

// 14:05:09 UTC on 3 March 2026.
constexpr std::time_t kUploadTime = 1772546709;

// Sets the process's time zone for one test and puts the old one back.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TimeZone() {
    if (old_.empty())
      ::unsetenv("TZ");
    else
      ::setenv("TZ", old_.c_str(), 1);
    ::tzset();
  }

 private:
  std::string old_;
};

TEST(SupportUploadName, IsTheBaseNameWithTheUtcStampWhateverTheTimeZone) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"/home/engineer/logs/daq.txt", "daq_20260303_140509.txt"},
      {"/home/engineer/logs/daq", "daq_20260303_140509."},
      {"/tmp/settings.tar.gz", "settings.tar_20260303_140509.gz"},
  };
  for (const char* zone : {"UTC0", "XST-14", "NST3:30NDT"}) {
    TimeZone in_zone(zone);
    for (const Case& c : cases)
      EXPECT_EQ(SupportUploadName(wxString::FromUTF8(c.path), kUploadTime).utf8_string(), c.name)
          << zone << " " << c.path;
  }
}

TEST_F(SupportCommands, UploadSendsTheStampedNameAndTellsTheOutcome) {
  const fs::path file = Support(kDAQDebugFileName);
  std::vector<std::pair<std::string, std::string>> sent;
  bool accept = true;
  auto transport = [&](const wxString& path, const wxString& name, ProgressDialog* progress) {
    EXPECT_NE(progress, nullptr);
    sent.emplace_back(path.utf8_string(), name.utf8_string());
    return accept;
  };
  const wxString path = wxString::FromUTF8(file.string());
  EXPECT_FALSE(UploadFile(path, kUploadTime, transport, show_));
  EXPECT_TRUE(sent.empty()) << "a missing file is not sent";
  EXPECT_TRUE(boxes_.empty()) << "a missing file is not reported";

  std::ofstream(file) << "log\n";
  EXPECT_TRUE(UploadFile(path, kUploadTime, transport, show_));
  accept = false;
  EXPECT_FALSE(UploadFile(path, kUploadTime, transport, show_));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].first, file.string());
  EXPECT_EQ(sent[0].second, "Time_DAQ_Log_20260303_140509.txt");
  EXPECT_EQ(sent[1], sent[0]) << "two uploads in one second share the name";
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].message, "The file was successfully uploaded.");
  EXPECT_TRUE(boxes_[0].style & wxICON_INFORMATION);
  EXPECT_EQ(boxes_[1].message, "The file did not upload.  Please try again later.");
  EXPECT_TRUE(boxes_[1].style & wxICON_WARNING);
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(SupportCommands, HeadlessUploadShowsNothingAndReturnsTheOutcome) {
  // The program's own box: headless it answers without a window (a window here, without an
  // application, could not be shown at all).
  const fs::path file = Support(kDAQDebugFileName);
  std::ofstream(file) << "log\n";
  for (bool accept : {true, false}) {
    auto transport = [accept](const wxString&, const wxString&, ProgressDialog*) { return accept; };
    EXPECT_EQ(UploadFile(wxString::FromUTF8(file.string()), kUploadTime, transport,
                         [](const wxString& message, const wxString& caption, int style) {
                           return ShowMessageBox(message, caption, style);
                         }),
              accept);
  }
}

// The maker's server (a loopback one) gets the file under its time-stamped base name.
TEST_F(SupportCommands, TheFileGoesToTheServerUnderItsUploadName) {
  WebPeer peer;
  ASSERT_TRUE(peer.Start());
  kordal::comms::ProxyCredentials credentials;
  kordal::comms::WebAccess access;
  access.server = {"localhost", peer.good(), peer.AuthorityFile()};
  access.credentials = &credentials;
  access.proxyFor = [](const std::string&) { return std::string(); };
  const fs::path file = Support(kDAQDebugFileName);
  std::ofstream(file) << "log\n";
  const wxString name = SupportUploadName(wxString::FromUTF8(file.string()), kUploadTime);
  auto transport = [&access](const wxString& path, const wxString& upload_name, ProgressDialog* progress) {
    return SendToSupportService(path, upload_name, progress, access);
  };
  for (int status : {500, 200}) {
    peer.Command("reply /cgi-bin/crashreport.php " + std::to_string(status) + " 4f4b");
    boxes_.clear();
    EXPECT_EQ(UploadFile(wxString::FromUTF8(file.string()), kUploadTime, transport, show_), status == 200);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].message, status == 200 ? "The file was successfully uploaded."
                                               : "The file did not upload.  Please try again later.");
    EXPECT_NE(peer.Log().find("\"filename\": \"" + name.utf8_string() + "\""), std::string::npos);
  }
}

TEST_F(SupportCommands, PresentDebugReportIsUploadedWithoutMessages) {
  const fs::path file = Support(kDAQDebugFileName);
  std::ofstream(file) << "log\n";
  for (uint8_t flag : {0, 1}) {
    daq_.create_daq_log_file = flag;
    uploads_.clear();
    UploadDAQDebug(&daq_, folder_.string(), upload_, show_);
    ASSERT_EQ(uploads_.size(), 1u);
    EXPECT_EQ(uploads_[0], file.string());
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(daq_.create_daq_log_file, flag);
  }
}

TEST_F(SupportCommands, MissingDebugReportExplainsOrOffersToEnable) {
  struct Case {
    uint8_t flag;
    int answer;
    int style;
    const char* message;
    uint8_t flag_after;
  };
  const char* enabled = "DAQ debugging is enabled however there is no DAQ debug report to upload.";
  const char* question = "DAQ debug reports are not being generated.  Do you want to enable them?";
  const Case cases[] = {
      {1, wxOK, wxOK | wxICON_INFORMATION, enabled, 1},
      {0, wxNO, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, question, 0},
      {0, wxYES, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, question, 1},
  };
  for (const Case& c : cases) {
    daq_.create_daq_log_file = c.flag;
    answer_ = c.answer;
    boxes_.clear();
    UploadDAQDebug(&daq_, folder_.string(), upload_, show_);
    ASSERT_EQ(boxes_.size(), 1u) << c.message;
    EXPECT_EQ(boxes_[0].message, c.message);
    EXPECT_EQ(boxes_[0].style, c.style);
    EXPECT_EQ(daq_.create_daq_log_file, c.flag_after);
  }
  EXPECT_TRUE(uploads_.empty());
}

TEST_F(SupportCommands, HeadlessQuestionLeavesTheFlagOff) {
  UploadDAQDebug(&daq_, folder_.string(), upload_, [](const wxString& message, const wxString& caption, int style) {
    return ShowMessageBox(message, caption, style);
  });
  EXPECT_EQ(daq_.create_daq_log_file, 0);
}

TEST_F(SupportCommands, UpdateAndCrashUploadRequestsAreOneShot) {
  EXPECT_FALSE(TakeUpdateCheckRequest(&daq_));
  RequestUpdateCheck(&daq_);
  RequestUpdateCheck(&daq_);
  EXPECT_TRUE(TakeUpdateCheckRequest(&daq_));
  EXPECT_FALSE(TakeUpdateCheckRequest(&daq_));
  RequestUpdateCheck(nullptr);
  OneShotRequest crash_upload;
  EXPECT_FALSE(crash_upload.Take());
  crash_upload.Raise();
  crash_upload.Raise();
  EXPECT_TRUE(crash_upload.Take());
  EXPECT_FALSE(crash_upload.Take());
  EXPECT_FALSE(TakeUpdateCheckRequest(nullptr));
}

TEST_F(SupportCommands, TheAcquisitionWritesTheDebugReportWhereTheUploadLooks) {
  const char* before = std::getenv("XDG_DATA_HOME");
  const std::string kept = before != nullptr ? before : "";
  setenv("XDG_DATA_HOME", folder_.c_str(), 1);
  const std::string support = (folder_ / "Meridel/KordalRT").string();
  EXPECT_EQ(kordal::acquisition::DefaultDAQLogPath(), support + "/" + kDAQDebugFileName);
  fs::create_directories(support);
  std::ofstream(kordal::acquisition::DefaultDAQLogPath()) << "log\n";
  UploadDAQDebug(&daq_, support, upload_, show_);
  EXPECT_EQ(uploads_.size(), 1u);
  if (before != nullptr) {
    setenv("XDG_DATA_HOME", kept.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace

namespace {

// Start-up's crash-report decision, as a table: what is asked, what is decided, what is kept.
TEST(CrashReportDecision, FollowsTheSettingsAndAsksOnlyWhenToldTo) {
  constexpr long kFullDumpCode = static_cast<long>(kordal::app::kActiveDebuggingCode);
  struct Case {
    int32_t waiting;
    const char* upload;  // "UploadCrashReports", null: missing
    long active;         // "Active Debugging", -1: missing
    int answer;
    bool asked, decided;
    const char* upload_after;
  } cases[] = {
      {0, "2", kFullDumpCode, wxYES, false, false, "2"},  // nothing waiting: nothing read or asked
      {-1, "1", -1, wxYES, false, false, "1"},            // folder unreadable
      {3, "0", kFullDumpCode, wxNO, false, true, "0"},    // the maker's debugging code: no question
      {3, "0", 7, wxYES, false, false, "0"},              // never ask
      {3, nullptr, -1, wxYES, false, false, nullptr},     // missing: nothing
      {3, "2", -1, wxNO, false, true, "2"},               // upload without asking
      {3, "1", -1, wxNO, true, false, "1"},               // asked, No: asked again next time
      {3, "1", -1, wxYES, true, true, "2"},               // asked, Yes: from now on without asking
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.waiting) + " " + (c.upload ? c.upload : "missing") + " " + std::to_string(c.active));
    wxFileConfig registry{wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0};
    if (c.upload) registry.Write("UploadCrashReports", wxString(c.upload));
    if (c.active >= 0) registry.Write("Active Debugging", c.active);
    std::vector<wxString> questions;
    const auto ask = [&](const wxString& message, const wxString& caption, int style) {
      questions.push_back(caption + ": " + message);
      EXPECT_EQ(style, wxYES_NO | wxICON_QUESTION);
      return c.answer;
    };
    EXPECT_EQ(kordal::app::DecideCrashUpload(registry, c.waiting, ask), c.decided);
    ASSERT_EQ(questions.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(questions[0],
                "KordalRT Crash Reporter: There are crash reports available that can be used to prevent future "
                "occurances.  Would you like to upload these now and in the future?");
    }
    wxString after;
    EXPECT_EQ(registry.Read("UploadCrashReports", &after), c.upload_after != nullptr);
    if (c.upload_after) {
      EXPECT_EQ(after, c.upload_after);
    }
  }
}

}  // namespace
