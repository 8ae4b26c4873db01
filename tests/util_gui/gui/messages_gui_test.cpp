// Message requests reach a stand-in main window; headless boxes answer by themselves.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "util/gui/message_window.h"
#include "util/gui/messages.h"
#include "tests/support/log_capture.h"
#include "util/log.h"
#include "util/program_log.h"
#include "util/utilities.h"
#include "util_gui/log_recorder.h"
#include "tests/support/user_input.h"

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

// Stands in for the user at every modal dialog: answers it at once and records what it was
// asked and whether the GUI thread asked.
class StandInUser : public wxModalDialogHook {
 public:
  explicit StandInUser(int answer) : answer_(answer) { Register(); }
  struct Question {
    std::string message;
    bool on_gui_thread;
  };
  std::vector<Question> questions;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
    questions.push_back({box ? box->GetMessage().utf8_string() : std::string(), wxIsMainThread()});
    return answer_;
  }

 private:
  int answer_;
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
  // Runs the GUI thread's queue, as its event loop would, until `done` (false after 10 s).
  template <class Done>
  static bool DeliverUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Deliver();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  // The modal box on the screen, once it shows (null after 2 s).
  static wxDialog* ShownBox() {
    for (int i = 0; i < 200; ++i) {
      for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal() && d->IsShownOnScreen()) return d;
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
    return nullptr;
  }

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
  LogCapture log;  // the log layer's entries, which reach the program's log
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
  LogCapture log;  // the log layer's entries, which reach the program's log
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

// The pauses a headless box took, on the test's clock.
std::vector<std::chrono::milliseconds>& Pauses() {
  static std::vector<std::chrono::milliseconds> pauses;
  return pauses;
}

TEST_F(MessageRequests, HeadlessBoxWaitsOneSecondByDefault) {
  kordal::gui::SetHeadless(true);
  kordal::gui::SetHeadlessAnswerDelay(1000ms);
  Pauses().clear();
  kordal::gui::SetHeadlessPause([](std::chrono::milliseconds delay) { Pauses().push_back(delay); });
  EXPECT_EQ(ShowMessageBox("Overwrite?", "KordalRT", wxYES_NO | wxNO_DEFAULT), wxNO);
  kordal::gui::SetHeadlessPause(nullptr);
  EXPECT_EQ(Pauses(), std::vector<std::chrono::milliseconds>{1000ms});
  EXPECT_TRUE(window->requests.empty());
}

TEST_F(MessageRequests, HeadlessBoxAnswersWhatItsButtonsImply) {
  kordal::gui::SetHeadless(true);
  EXPECT_EQ(ShowMessageBox("q", "c", wxYES_NO), wxNO);
  EXPECT_EQ(ShowMessageBox("q", "c", wxYES_NO | wxNO_DEFAULT), wxNO);
  EXPECT_EQ(ShowMessageBox("q", "c", wxOK | wxCANCEL), wxCANCEL);
  EXPECT_EQ(ShowMessageBox("q", "c", wxOK | wxCANCEL | wxCANCEL_DEFAULT), wxCANCEL);
  EXPECT_EQ(ShowMessageBox("q", "c", 0), wxOK);
}

// A box on screen: the generic dialog with the icon of its kind (GTK's own draws none),
// centred on the main window. The icon is told by its colours: red for an error, orange for
// a warning; the information icon only has to be there.
TEST_F(MessageRequests, BoxesCarryTheIconOfTheirKindCentredOnTheMainWindow) {
  window->SetSize(wxRect(200, 150, 900, 600));
  window->Show();
  kordal::user_input::WaitUntilPlaced(window);
  const struct {
    int style;
    const char* kind;
    bool (*colour)(unsigned char r, unsigned char g, unsigned char b);
  } kinds[] = {
      {wxICON_ERROR, "error",
       [](unsigned char r, unsigned char g, unsigned char b) { return r > 150 && g < 90 && b < 90; }},
      {wxICON_WARNING, "warning",
       [](unsigned char r, unsigned char g, unsigned char b) { return r > 180 && g > 90 && g < 200 && b < 80; }},
      {wxICON_INFORMATION, "information",
       [](unsigned char r, unsigned char g, unsigned char b) { return r < 200 || g < 200 || b < 200; }},
  };
  for (const auto& kind : kinds) {
    bool icon_of_its_kind = false;
    wxPoint centre_offset(1000, 1000);
    window->CallAfter([&] {
      wxDialog* box = ShownBox();
      if (!box) return;
      kordal::user_input::WaitUntilPlaced(box);
      for (wxWindow* child : box->GetChildren())
        if (auto* picture = dynamic_cast<wxStaticBitmap*>(child); picture && picture->GetBitmap().IsOk()) {
          const wxImage image = picture->GetBitmap().ConvertToImage();
          for (int y = 0; y < image.GetHeight() && !icon_of_its_kind; ++y)
            for (int x = 0; x < image.GetWidth() && !icon_of_its_kind; ++x)
              icon_of_its_kind = (!image.HasAlpha() || image.GetAlpha(x, y) > 200) &&
                                 kind.colour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
        }
      const wxPoint c = box->GetScreenRect().GetPosition() + box->GetSize() / 2;
      const wxPoint p = window->GetScreenRect().GetPosition() + window->GetSize() / 2;
      centre_offset = c - p;
      box->EndModal(wxID_OK);
    });
    EXPECT_EQ(ShowMessageBox("The disk is full", "KordalRT", wxOK | kind.style), wxOK) << kind.kind;
    EXPECT_TRUE(icon_of_its_kind) << kind.kind;
    // The toolkit places the box before the window manager has told it the frame it draws
    // round each window: a few pixels apart.
    EXPECT_LE(std::abs(centre_offset.x), 4) << kind.kind;
    EXPECT_LE(std::abs(centre_offset.y), 4) << kind.kind;
  }
}

TEST_F(MessageRequests, ALineWiderThanTheScreenIsBrokenAtItsSpaces) {
  window->SetSize(wxRect(200, 150, 900, 600));
  window->Show();
  kordal::user_input::WaitUntilPlaced(window);
  wxString line = "line 101 column 1 (A): crank angle -262 found, -360 expected:";
  for (int i = 0; i < 40; ++i) line += wxString::Format(" sample%02d", i);
  line += " repeats its angles";
  wxString shown, asked;
  wxRect box_rect, screen, cut;
  window->CallAfter([&] {
    wxDialog* box = ShownBox();
    if (!box) return;
    kordal::user_input::WaitUntilPlaced(box);
    box_rect = box->GetScreenRect();
    screen = wxDisplay(box).GetClientArea();
    asked = dynamic_cast<wxMessageDialogBase*>(box)->GetMessage();
    for (wxWindow* child : box->GetChildren()) {
      auto* text = dynamic_cast<wxStaticText*>(child);
      if (text == nullptr) continue;
      // Where a text needs more room than it has, its end is cut off.
      const wxRect needed(text->GetScreenPosition(), text->GetBestSize());
      if (!box_rect.Contains(needed)) cut = needed;
      if (!text->GetLabel().StartsWith("Error")) shown += text->GetLabel();
    }
    box->EndModal(wxID_OK);
  });
  EXPECT_EQ(ShowMessageBox("Error loading first CSV file\n\n" + line, "KordalRT", wxOK | wxICON_ERROR), wxOK);
  EXPECT_TRUE(screen.Contains(box_rect)) << "box " << box_rect.x << "," << box_rect.y << " " << box_rect.width << "x"
                                         << box_rect.height << " on a screen of " << screen.width << "x"
                                         << screen.height;
  EXPECT_TRUE(cut.IsEmpty()) << "a text needs " << cut.width << " pixels from x " << cut.x << " in a box from x "
                             << box_rect.x << " " << box_rect.width << " wide";
  // Every word is shown, the line broken between words; the message itself is as it was given.
  shown.Replace("\n", " ");
  EXPECT_EQ(shown.utf8_string(), line.utf8_string());
  EXPECT_EQ(asked.utf8_string(), ("Error loading first CSV file\n\n" + line).utf8_string());
}

// Escape and the window manager's close choose no button: the box gives the answer that
// changes nothing, Cancel where it has one, else No, else OK, whatever button is the default,
// whether its buttons carry their own labels or say what they do, and a box without a user
// gives the same.
TEST_F(MessageRequests, EscapeAndTheCloseGiveTheAnswerThatChangesNothing) {
  const BoxOptions save = BoxOptions::Labels("Save", "Don't Save", "Cancel");
  const BoxOptions remind = BoxOptions::CheckBox("Don't remind me again", nullptr);
  const struct {
    int style;
    BoxOptions options;
    int answer;
  } boxes[] = {
      {wxOK, {}, wxOK},
      {wxOK | wxICON_ERROR, {}, wxOK},
      {wxOK | wxCANCEL, {}, wxCANCEL},
      {static_cast<int>(wxOK | wxCANCEL | wxCANCEL_DEFAULT), {}, wxCANCEL},
      {wxOK | wxHELP, {}, wxOK},
      {wxYES_NO, {}, wxNO},
      {wxYES_NO | wxICON_QUESTION, {}, wxNO},
      {wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, {}, wxNO},
      {wxYES_NO | wxICON_WARNING, {}, wxNO},
      {wxYES_NO | wxHELP, {}, wxNO},
      {wxYES_NO | wxCANCEL, {}, wxCANCEL},
      {wxYES_NO | wxCANCEL | wxNO_DEFAULT, {}, wxCANCEL},
      {static_cast<int>(wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT), {}, wxCANCEL},
      {wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, save, wxNO},
      {wxYES_NO | wxICON_QUESTION, save, wxNO},
      {static_cast<int>(wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT), save, wxCANCEL},
      {wxYES_NO | wxCANCEL | wxICON_WARNING, remind, wxCANCEL},
  };
  enum class Way { kEscape, kClose };
  for (const auto& box : boxes) {
    for (const Way way : {Way::kEscape, Way::kClose}) {
      const char* how = way == Way::kEscape ? "Escape" : "the close";
      SCOPED_TRACE(testing::Message() << how << " on style 0x" << std::hex << box.style << " labelled "
                                      << box.options.yes << "/" << box.options.no << "/" << box.options.cancel);
      std::vector<std::string> labels;
      window->CallAfter([&] {
        wxDialog* dialog = ShownBox();
        if (!dialog) return;
        for (wxWindow* child : dialog->GetChildren())
          if (auto* button = dynamic_cast<wxButton*>(child)) labels.push_back(button->GetLabel().utf8_string());
        if (way == Way::kEscape) {
          wxKeyEvent escape(wxEVT_CHAR_HOOK);
          escape.m_keyCode = WXK_ESCAPE;
          escape.SetEventObject(dialog);
          dialog->ProcessWindowEvent(escape);
        } else {
          dialog->Close();  // what the window manager's close request does
        }
        // A box that took neither would hold the test: it is ended as nothing could answer.
        if (dialog->IsModal()) dialog->EndModal(wxID_HELP);
      });
      bool checked = true;
      BoxOptions options = box.options;
      options.checked = &checked;
      EXPECT_EQ(ShowMessageBox("Delete the channel?", "KordalRT", box.style, nullptr, options), box.answer);
      EXPECT_FALSE(labels.empty()) << "the box was not shown";
      const wxString cancel = (box.style & wxCANCEL) ? box.options.cancel : wxString();
      for (const wxString& label : {box.options.yes, box.options.no, cancel}) {
        if (label.empty()) continue;
        EXPECT_NE(std::find(labels.begin(), labels.end(), label.utf8_string()), labels.end()) << label;
      }
      if (!box.options.check_box.empty()) {
        EXPECT_FALSE(checked) << "the check box's state, not ticked";
      }
      EXPECT_EQ(kordal::gui::NoChangeAnswer(box.style), box.answer) << "the headless answer";
    }
  }
}

TEST_F(MessageRequests, GuiThreadBoxIsShownThere) {
  StandInUser user(wxID_YES);
  EXPECT_EQ(ShowMessageBox("Overwrite?", "KordalRT", wxYES_NO | wxICON_QUESTION), wxYES);
  ASSERT_EQ(user.questions.size(), 1u);
  EXPECT_TRUE(user.questions[0].on_gui_thread);
}

// The worker's question reaches the user through the GUI thread, and the user's answer, not
// the headless one, comes back.
TEST_F(MessageRequests, WorkerBoxIsAskedOnTheGuiThreadAndTakesTheUsersAnswer) {
  StandInUser user(wxID_YES);
  std::atomic<int> answer{0};
  std::thread worker([&] { answer = ShowMessageBox("Overwrite results?", "KordalRT", wxYES_NO | wxICON_QUESTION); });
  const bool answered = DeliverUntil([&] { return answer != 0; });
  worker.join();
  ASSERT_TRUE(answered);
  EXPECT_EQ(answer, wxYES);
  ASSERT_EQ(user.questions.size(), 1u);
  EXPECT_EQ(user.questions[0].message, "Overwrite results?");
  EXPECT_TRUE(user.questions[0].on_gui_thread);
  Deliver();
  EXPECT_TRUE(window->requests.empty()) << "a question is a box, not a line in the message window";
}

TEST_F(MessageRequests, HeadlessWorkerBoxAnswersWithoutTheGuiThread) {
  StandInUser user(wxID_YES);
  kordal::gui::SetHeadless(true);
  int answer = 0;
  std::thread worker([&] { answer = ShowMessageBox("Overwrite?", "KordalRT", wxYES_NO); });
  worker.join();  // no event is delivered meanwhile
  EXPECT_EQ(answer, wxNO);
  Deliver();
  EXPECT_TRUE(user.questions.empty());
}

// The GUI thread cannot show a box while it joins the worker that asks: the worker gets the
// headless answer and a log line, whether it asked before or after the join began.
TEST_F(MessageRequests, WorkerBoxWhileTheGuiThreadJoinsWorkersGetsTheHeadlessAnswer) {
  for (const bool asked_first : {false, true}) {
    SCOPED_TRACE(asked_first ? "asked before the join" : "asked during the join");
    StandInUser user(wxID_YES);
    LogCapture log;  // the log layer's entries, which reach the program's log
    std::atomic<int> answer{0};
    std::atomic<bool> go{!asked_first};
    std::thread worker;
    {
      std::unique_ptr<WorkerWait> waiting;
      if (!asked_first) waiting = std::make_unique<WorkerWait>();
      worker = std::thread([&] { answer = ShowMessageBox("Delete 3 files?", "KordalRT", wxYES_NO | wxCANCEL); });
      if (asked_first) {
        // The request is queued for the GUI thread before it starts to wait.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!wxTheApp->HasPendingEvents() && std::chrono::steady_clock::now() < end)
          std::this_thread::sleep_for(1ms);
        waiting = std::make_unique<WorkerWait>();
      }
      EXPECT_TRUE(IsGuiThreadWaitingForWorkers());
      worker.join();
    }
    EXPECT_FALSE(IsGuiThreadWaitingForWorkers());
    EXPECT_EQ(answer, wxCANCEL);
    Deliver();  // the withdrawn request reaches the GUI thread late and shows nothing
    EXPECT_TRUE(user.questions.empty());
    const std::vector<std::string> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].find("answered Cancel without asking: Delete 3 files?"), std::string::npos) << entries[0];
  }
}

TEST_F(MessageRequests, WorkerWaitsOfOtherThreadsDoNotCount) {
  std::thread other([] {
    WorkerWait waiting;
    EXPECT_FALSE(IsGuiThreadWaitingForWorkers());
  });
  other.join();
  WorkerWait outer;
  { WorkerWait inner; }
  EXPECT_TRUE(IsGuiThreadWaitingForWorkers());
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

// A GUI log target shows every entry as a modal box at the next idle time; entries from the
// acquisition and analysis threads would open one box after another while a run goes on. So
// every thread's entries go to the program's log, the GUI thread's too while the widget
// library's logging is off (as the program keeps it); only while a report has it on do the
// GUI thread's entries go there.
TEST_F(MessageRequests, LogHooksSendEveryThreadsEntriesToTheProgramsLogAndNoneToAWindow) {
  LogRecorder widget_log;
  std::mutex mutex;
  std::vector<std::string> program_log;
  {
    kordal::log::ProgramLog log([&](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex);
      program_log.push_back(line.substr(line.find(" KordalRT: ") + 11));
    });
    kordal::gui::InstallLogHooks(log);
    std::thread worker([] {
      kordal::log::Entry("Offset and sync finished, starting DAQ...");
      logtext(LOG_NOTICE, "worker notice\n");
    });
    worker.join();
    kordal::log::Entry("GUI thread entry, the widget library's log on");
    {
      wxLogNull off;
      kordal::log::Entry("GUI thread entry, the widget library's log off");
    }
    log.Flush();
    kordal::log::SetEntryHook(nullptr);
  }
  Deliver();
  EXPECT_EQ(widget_log.Entries(), std::vector<std::string>{"GUI thread entry, the widget library's log on"});
  EXPECT_EQ(program_log, (std::vector<std::string>{"Offset and sync finished, starting DAQ...", "worker notice",
                                                   "GUI thread entry, the widget library's log off"}));
  EXPECT_TRUE(window->requests.empty());
}

// The process ends after a fatal report, so the worker waits until the user has seen the box;
// its reason also goes to standard error in case no box can be shown.
TEST_F(MessageRequests, FatalReportFromWorkerIsShownBeforeExit) {
  kordal::gui::InstallLogHooks();
  StandInUser user(wxID_OK);
  int exit_code = -1;
  kordal::log::SetExitHook([&](int code) {
    exit_code = code;
    throw 0;  // stands in for leaving the process
  });
  ::testing::internal::CaptureStderr();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    try {
      logmessage(LOG_FATAL, "Memory could not be allocated\n");
    } catch (int) {
    }
    done = true;
  });
  const bool ended = DeliverUntil([&] { return done.load(); });
  worker.join();
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();
  kordal::log::SetExitHook(nullptr);
  ASSERT_TRUE(ended);
  EXPECT_EQ(stderr_text, "FATAL ERROR from KordalRT: Memory could not be allocated\n");
  EXPECT_EQ(exit_code, 1);
  ASSERT_EQ(user.questions.size(), 1u);
  EXPECT_EQ(user.questions[0].message, "Memory could not be allocated\n");
  EXPECT_TRUE(user.questions[0].on_gui_thread);
}

TEST_F(MessageRequests, GetMainWindowIsTheRegisteredWindow) { EXPECT_EQ(GetMainWindow(), window); }

}  // namespace
