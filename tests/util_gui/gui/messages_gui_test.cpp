// Message requests reach a stand-in main window; headless boxes answer by themselves.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>

#include <chrono>
#include <thread>
#include <vector>

#include "util/gui/message_window.h"
#include "util/gui/messages.h"
#include "util/log.h"
#include "util_gui/log_recorder.h"

namespace {

using namespace std::chrono_literals;
using kordal::test::LogRecorder;

struct Request {
  wxEventType type;
  std::string text;
  int value;
  int id;
};

// Stands in for the main window: records every request it receives.
class StandInMainWindow : public wxFrame {
 public:
  StandInMainWindow() : wxFrame(nullptr, wxID_ANY, "main") {
    for (auto type : {wxEVT_USER_MESSAGE_BOX, wxEVT_USER_POPUP_MESSAGE, wxEVT_USER_CLEAR_MESSAGE_BOX})
      Bind(type, [this](wxCommandEvent& e) {
        requests.push_back({e.GetEventType(), e.GetString().utf8_string(), e.GetInt(), e.GetId()});
      });
  }
  std::vector<Request> requests;
};

class MessageRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    window = new StandInMainWindow;
    kordal::gui::SetMainWindow(window);
    kordal::gui::SetHeadless(false);
    kordal::gui::SetHeadlessAnswerDelay(0ms);
  }
  void TearDown() override {
    kordal::gui::SetMainWindow(nullptr);
    kordal::gui::SetHeadless(false);
    kordal::gui::SetHeadlessAnswerDelay(1000ms);
    kordal::log::SetBoxHook(nullptr);
    kordal::log::SetEntryHook(nullptr);
    window->Destroy();
    Deliver();
  }
  static void Deliver() { wxTheApp->ProcessPendingEvents(); }

  StandInMainWindow* window = nullptr;
};

TEST_F(MessageRequests, WorkerRequestsArriveInOrderWithTheirPayloads) {
  std::thread worker([] {
    wxUserMessageBox("Sensor open", wxICON_ERROR);
    wxUserPopupMessage("Recording started", wxICON_INFORMATION);
    wxUserClearMessageBox("Sensor open", -1);
  });
  worker.join();
  EXPECT_TRUE(window->requests.empty()) << "handled only on the GUI thread";
  Deliver();
  ASSERT_EQ(window->requests.size(), 3u);
  EXPECT_EQ(window->requests[0].type, wxEVT_USER_MESSAGE_BOX);
  EXPECT_EQ(window->requests[0].text, "Sensor open");
  EXPECT_EQ(window->requests[0].value, wxICON_ERROR);
  EXPECT_EQ(window->requests[1].type, wxEVT_USER_POPUP_MESSAGE);
  EXPECT_EQ(window->requests[1].value, wxICON_INFORMATION);
  EXPECT_EQ(window->requests[2].type, wxEVT_USER_CLEAR_MESSAGE_BOX);
  EXPECT_EQ(window->requests[2].value, -1);
  for (const auto& r : window->requests) EXPECT_EQ(r.id, 0);
}

TEST_F(MessageRequests, HeadlessMessageIsLoggedOnceUnchangedAndNotQueued) {
  LogRecorder log;
  kordal::gui::SetHeadless(true);
  wxUserMessageBox("Load 100% at %s %d", wxICON_WARNING);
  Deliver();
  EXPECT_TRUE(window->requests.empty());
  EXPECT_EQ(log.Entries(), std::vector<std::string>{"Load 100% at %s %d"});
}

TEST_F(MessageRequests, HeadlessStillPostsPopupsAndClears) {
  kordal::gui::SetHeadless(true);
  wxUserPopupMessage("a", wxICON_WARNING);
  wxUserClearMessageBox("a", 2);
  Deliver();
  EXPECT_EQ(window->requests.size(), 2u);
}

TEST_F(MessageRequests, WithoutMainWindowEachRequestLogsItsFailure) {
  LogRecorder log;
  kordal::gui::SetMainWindow(nullptr);
  wxUserMessageBox("a", wxICON_ERROR);
  wxUserPopupMessage("b", 0);
  wxUserClearMessageBox("c", 1);
  Deliver();
  EXPECT_TRUE(window->requests.empty());
  EXPECT_EQ(log.Entries(),
            (std::vector<std::string>{"Failed to send wxUserMessageBox", "Failed to send wxUserPopupMessage",
                                      "Failed to send wxUserClearMessageBox"}));
  EXPECT_EQ(GetMainWindow(), nullptr);
}

TEST_F(MessageRequests, HeadlessBoxWaitsOneSecondByDefault) {
  kordal::gui::SetHeadless(true);
  kordal::gui::SetHeadlessAnswerDelay(1000ms);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ShowMessageBox("Overwrite?", "KordalRT", wxYES_NO | wxNO_DEFAULT), wxNO);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1000ms);
  EXPECT_TRUE(window->requests.empty());
}

TEST_F(MessageRequests, HeadlessBoxAnswersWhatItsButtonsImply) {
  kordal::gui::SetHeadless(true);
  EXPECT_EQ(ShowMessageBox("q", "c", wxYES_NO), wxNO);
  EXPECT_EQ(ShowMessageBox("q", "c", wxYES_NO | wxNO_DEFAULT), wxNO);
  EXPECT_EQ(ShowMessageBox("q", "c", wxOK | wxCANCEL), wxOK);
  EXPECT_EQ(ShowMessageBox("q", "c", wxOK | wxCANCEL | wxCANCEL_DEFAULT), wxCANCEL);
  EXPECT_EQ(ShowMessageBox("q", "c", 0), wxOK);
}

TEST_F(MessageRequests, WorkerBoxGoesToTheMessageWindowAndAnswersAtOnce) {
  int answer = 0;
  std::thread worker([&] { answer = ShowMessageBox("Disk full", "KordalRT", wxOK | wxICON_ERROR); });
  worker.join();
  EXPECT_EQ(answer, wxOK);
  Deliver();
  ASSERT_EQ(window->requests.size(), 1u);
  EXPECT_EQ(window->requests[0].type, wxEVT_USER_MESSAGE_BOX);
  EXPECT_EQ(window->requests[0].text, "Disk full");
  EXPECT_EQ(window->requests[0].value, wxICON_ERROR);
}

TEST_F(MessageRequests, LogHooksRouteWorkerBoxesToTheMessageHelpers) {
  kordal::gui::InstallLogHooks();
  std::thread worker([] {
    logmessage(LOG_ERROR, "Channel %d: %s\n", 3, "50% over range");
    logtext(LOG_ERROR, "raw %s text\n");
  });
  worker.join();
  Deliver();
  ASSERT_EQ(window->requests.size(), 2u);
  EXPECT_EQ(window->requests[0].text, "Channel 3: 50% over range\n");
  EXPECT_EQ(window->requests[0].value, wxICON_ERROR);
  EXPECT_EQ(window->requests[1].text, "raw %s text\n");
}

TEST_F(MessageRequests, LogHooksShowGuiThreadBoxesModallyAndLogEntries) {
  LogRecorder log;
  kordal::gui::InstallLogHooks();
  kordal::gui::SetHeadless(true);  // the modal box answers by itself
  logmessage(LOG_ERROR, "error box\n");
  logtext(LOG_WARNING, "100%d entry\n");
  Deliver();
  EXPECT_TRUE(window->requests.empty()) << "GUI-thread boxes are modal, not queued";
  EXPECT_EQ(log.Entries(), std::vector<std::string>{"100%d entry\n"});
}

TEST_F(MessageRequests, FatalReportFromWorkerReachesTheMessageWindowBeforeExit) {
  kordal::gui::InstallLogHooks();
  int exit_code = -1;
  kordal::log::SetExitHook([&](int code) {
    exit_code = code;
    throw 0;  // stands in for leaving the process
  });
  ::testing::internal::CaptureStderr();
  std::thread worker([] {
    try {
      logmessage(LOG_FATAL, "Memory could not be allocated\n");
    } catch (int) {
    }
  });
  worker.join();
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();
  kordal::log::SetExitHook(nullptr);
  EXPECT_EQ(stderr_text, "FATAL ERROR from KordalRT: Memory could not be allocated\n")
      << "the reason survives the exit";
  Deliver();
  EXPECT_EQ(exit_code, 1);
  ASSERT_EQ(window->requests.size(), 1u);
  EXPECT_EQ(window->requests[0].text, "Memory could not be allocated\n");
}

TEST_F(MessageRequests, GetMainWindowIsTheRegisteredWindow) { EXPECT_EQ(GetMainWindow(), window); }

}  // namespace
