// Closing the main window under Xvfb, with the questions answered by a fake and the status
// bar recording the tidy-up's progress: when a close goes ahead, waits or is refused, the
// questions it asks and their order, what it tells a running acquisition, and the windows
// and data sources it leaves.
#include <gtest/gtest.h>
#include <wx/statusbr.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mdi/child_frame.h"
#include "app/main_frame.h"
#include "app/projects/project_commands.h"
#include "app/run/run_events.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "gui_support.h"
#include "main_frame_fixture.h"
#include "plot/plot_window.h"
#include "project/unique_id.h"
#include "util/gui/messages.h"

namespace {

using kordal::test::RunEventLoopFor;
using namespace kordal::app;

struct Question {
  wxString message;
  wxString caption;
  int style;
  bool saveLabels;
};

// What the fakes were asked and answer; the test keeps it, as the window owns the fakes.
struct Script {
  std::vector<Question> questions;
  std::deque<int> answers;       // none left: Cancel
  std::function<void()> during;  // runs inside each question, as events do under a modal box
  std::vector<wxString> saved;   // the data files written
  bool savesWork = true;
};

struct FakeUi : ProjectUi {
  explicit FakeUi(Script* script) : script_(script) {}
  std::optional<FileChoice> ChooseFile(wxWindow*, const FileDialogRequest&, ExportOptions*) override {
    return std::nullopt;
  }
  int Ask(wxWindow*, const wxString& message, const wxString& caption, int style, bool labels) override {
    script_->questions.push_back({message, caption, style, labels});
    if (script_->during) script_->during();
    if (script_->answers.empty()) return wxCANCEL;
    const int answer = script_->answers.front();
    script_->answers.pop_front();
    return answer;
  }
  std::optional<ChannelSelection> SelectChannels(wxWindow*, const ChannelSelectionRequest&) override {
    return std::nullopt;
  }
  std::optional<wxString> AskText(wxWindow*, const wxString&, const wxString&, const wxString&) override {
    return std::nullopt;
  }
  Script* script_;
};

struct FakeFiles : ProjectFiles {
  explicit FakeFiles(Script* script) : script_(script) {}
  bool LoadProject(const wxString&, bool) override { return false; }
  bool SaveProject(const wxString&, bool, uint32_t) override { return false; }
  bool WriteDataSource(DataSource* source, const wxString& path, int32_t,
                       const kordal::ifile::AcquisitionSetupView*) override {
    script_->saved.push_back(path);
    if (script_->savesWork) source->saved = 1;
    return script_->savesWork;
  }
  Script* script_;
};

// What the acquisition record held when the tidy-up began.
struct RunStateAtTidyUp {
  uint32_t status = 0;
  uint32_t waitTimeout = 0;
  int32_t busy = 0;
  uint8_t exitRequested = 0;
  bool closing = false;
};

// The status bar, recording the tidy-up's texts (`at` runs at each) and the first field's others.
class RecordingBar : public wxStatusBar {
 public:
  RecordingBar(wxWindow* parent, std::vector<wxString>* texts, std::vector<wxString>* others,
               std::function<void(const wxString&)>* at)
      : wxStatusBar(parent, wxID_ANY), texts_(texts), others_(others), at_(at) {}

 protected:
  void DoUpdateStatusText(int number) override {
    const wxString text = GetStatusText(number);
    if (number == 0 && text.StartsWith("Tidying up")) {
      texts_->push_back(text);
      if (*at_) (*at_)(text);
    } else if (number == 0) {
      others_->push_back(text);
    }
    wxStatusBar::DoUpdateStatusText(number);
  }

 private:
  std::vector<wxString>* texts_;
  std::vector<wxString>* others_;
  std::function<void(const wxString&)>* at_;
};

class MainFrameClose : public kordal::test::MainFrameTest {
 protected:
  MainFrameClose() : MainFrameTest("kordal_close") {}
  void SetUp() override {
    MainFrameTest::SetUp();
    MakeFrame(wxSize(800, 600));
    frame_->Projects().SetProjectUi(std::make_unique<FakeUi>(&script_));
    frame_->Projects().SetProjectFiles(std::make_unique<FakeFiles>(&script_));
    frame_->SetStatusBar(new RecordingBar(frame_, &texts_, &others_, &at_));
    frame_->Projects().CreateDAQDataSource();  // the acquisition's own entry, never offered
    alive_ = frame_;
    at_ = [this](const wxString& text) {
      if (text != "Tidying up... (0%)" || !frame_->GetDAQ()) return;
      const DAQStructure* daq = frame_->GetDAQ();
      run_ = {daq->daq_status.load(), daq->wait_timeout.load(), daq->config_busy.load(), daq->close_pending.load(),
              frame_->IsClosing()};
    };
  }
  void TearDown() override {
    if (!alive_) frame_ = nullptr;
    MainFrameTest::TearDown();
  }

  DataSource* AddChangedFile(const std::string& name) {
    DataSource* source = frame_->Projects().CreateDAQDataSource();
    source->file_name = "/data/" + name;
    source->display_name = name;
    source->acquisition = 0;
    source->saved = 0;
    CalcUniqueID(source);
    return source;
  }
  void Running() { frame_->GetDAQ()->daq_status.store(DAQ_RUNNING); }
  // Closes as the close box does (`force`: as the task-bar icon's Exit); true when it went ahead.
  bool Close(bool force = false) {
    const bool closed = frame_->Close(force);
    RunEventLoopFor(50);
    return closed && !alive_;
  }
  std::vector<wxString> Messages() const {
    std::vector<wxString> messages;
    for (const Question& q : script_.questions) messages.push_back(q.message);
    return messages;
  }

  Script script_;
  wxWeakRef<MainFrame> alive_;
  std::vector<wxString> texts_;
  std::vector<wxString> others_;
  std::function<void(const wxString&)> at_;
  RunStateAtTidyUp run_;
};

constexpr const char* kOnline = "Are you sure you want to exit whilst online?";
constexpr const char* kChanged = "Changes have been made to this data file.  Do you want to save these?";
constexpr const char* kProject = "Do you want to save the project?";

TEST_F(MainFrameClose, OfflineWithNothingChangedAsksNothing) {
  ASSERT_TRUE(Close());
  EXPECT_TRUE(script_.questions.empty());
  ASSERT_FALSE(texts_.empty());
  EXPECT_EQ(texts_.front(), "Tidying up... (0%)");
  EXPECT_EQ(texts_.back(), "Tidying up... (100%)");
  EXPECT_TRUE(run_.closing);
  EXPECT_EQ(run_.status, DAQ_OFFLINE);
  EXPECT_EQ(run_.busy, 1);  // an offline acquisition keeps its busy count
}

// A changed project that has no file yet: the close asks before it goes ahead, and Cancel
// keeps the program open; No closes without asking again; a named project is saved unasked.
TEST_F(MainFrameClose, AChangedUnnamedProjectIsAskedAboutWithCancel) {
  frame_->Projects().SetModified();
  script_.answers = {wxCANCEL};
  EXPECT_FALSE(Close());
  ASSERT_TRUE(alive_);
  ASSERT_EQ(Messages(), std::vector<wxString>{kProject});
  EXPECT_EQ(script_.questions[0].style, wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_QUESTION);
  EXPECT_TRUE(texts_.empty()) << "no tidy-up after Cancel";

  script_.questions.clear();
  script_.answers = {wxNO};
  ASSERT_TRUE(Close());
  EXPECT_EQ(Messages(), std::vector<wxString>{kProject}) << "asked once";
}

TEST_F(MainFrameClose, AChangedNamedProjectIsSavedWithoutAQuestion) {
  frame_->Projects().SetProjectPath("/projects/test.kpj");
  frame_->Projects().SetModified();
  ASSERT_TRUE(Close());
  EXPECT_TRUE(script_.questions.empty());
}

// The task-bar icon's Exit cannot be refused: the project question has no Cancel, and so no
// answer that keeps everything; its buttons say what each does ("Save", "Don't Save").
TEST_F(MainFrameClose, AForcedCloseAsksAboutTheProjectWithoutCancel) {
  frame_->Projects().SetModified();
  script_.answers = {wxNO};
  ASSERT_TRUE(Close(true));
  ASSERT_EQ(Messages(), std::vector<wxString>{kProject});
  EXPECT_EQ(script_.questions[0].style, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
  EXPECT_TRUE(script_.questions[0].saveLabels);
}

TEST_F(MainFrameClose, RunningYesAsksForTheFilesInListOrderThenStopsTheRun) {
  Running();
  AddChangedFile("b.dat");
  AddChangedFile("c.dat")->saved = 1;  // unchanged: not offered
  AddChangedFile("d.dat");
  script_.answers = {wxYES, wxYES, wxNO};
  std::vector<uint32_t> status_at_questions;
  script_.during = [&] { status_at_questions.push_back(frame_->GetDAQ()->daq_status.load()); };
  ASSERT_TRUE(Close());
  EXPECT_EQ(Messages(), (std::vector<wxString>{kOnline, kChanged, kChanged}));
  EXPECT_EQ(script_.questions[1].caption, "b.dat");
  EXPECT_EQ(script_.questions[2].caption, "d.dat");
  EXPECT_EQ(script_.questions[1].style, wxYES_NO | wxCANCEL | wxICON_QUESTION | wxCANCEL_DEFAULT);
  EXPECT_TRUE(script_.questions[1].saveLabels);
  EXPECT_EQ(script_.questions[0].style, wxYES_NO | wxICON_QUESTION);
  EXPECT_EQ(script_.saved, std::vector<wxString>{"/data/b.dat"});
  // The run went on through the questions and was told to finish afterwards.
  EXPECT_EQ(status_at_questions, (std::vector<uint32_t>{DAQ_RUNNING, DAQ_RUNNING, DAQ_RUNNING}));
  EXPECT_EQ(run_.status, DAQ_FINISHING);
  EXPECT_EQ(run_.waitTimeout, 1u);
  EXPECT_EQ(run_.busy, -1);
  EXPECT_EQ(run_.exitRequested, 1);
}

// A refused close leaves the run and every flag as they were.
TEST_F(MainFrameClose, RefusedClosesLeaveTheRunUntouched) {
  struct Case {
    const char* name;
    std::deque<int> answers;
    bool saveWorks;
    size_t questions;
  };
  const Case cases[] = {
      {"No to leaving the run", {wxNO}, true, 1},
      {"Cancel on a file", {wxYES, wxCANCEL}, true, 2},
      {"a save that fails", {wxYES, wxYES, wxOK}, false, 3},  // the third: the failure's box
  };
  AddChangedFile("b.dat");
  Running();
  for (const Case& c : cases) {
    script_.questions.clear();
    script_.answers = c.answers;
    script_.savesWork = c.saveWorks;
    EXPECT_FALSE(Close()) << c.name;
    ASSERT_TRUE(alive_) << c.name;
    EXPECT_EQ(script_.questions.size(), c.questions) << c.name;
    const DAQStructure* daq = frame_->GetDAQ();
    EXPECT_EQ(daq->daq_status.load(), DAQ_RUNNING) << c.name;
    EXPECT_EQ(daq->close_pending.load(), 0) << c.name;
    EXPECT_EQ(daq->config_busy.load(), 1) << c.name;
    EXPECT_NE(daq->wait_timeout.load(), 1u) << c.name;
    EXPECT_FALSE(frame_->IsClosing()) << c.name;
    EXPECT_TRUE(texts_.empty()) << c.name;
  }
  frame_->GetDAQ()->daq_status.store(DAQ_OFFLINE);
}

TEST_F(MainFrameClose, ExitWithoutSavingDeclinedClearsItsFlag) {
  Running();
  script_.answers = {wxNO};
  wxCommandEvent command(wxEVT_MENU, 119);
  frame_->ProcessWindowEvent(command);
  RunEventLoopFor(50);
  ASSERT_TRUE(alive_);
  EXPECT_FALSE(frame_->IsExitWithoutSaving());
  frame_->GetDAQ()->daq_status.store(DAQ_OFFLINE);
}

TEST_F(MainFrameClose, ExitWithoutSavingOffersNoFileAndSavesNothing) {
  AddChangedFile("b.dat");
  wxCommandEvent command(wxEVT_MENU, 119);
  frame_->ProcessWindowEvent(command);
  RunEventLoopFor(50);
  EXPECT_FALSE(alive_);
  EXPECT_TRUE(script_.questions.empty());
  EXPECT_TRUE(script_.saved.empty());
  ASSERT_GE(texts_.size(), 2u);
  EXPECT_EQ(texts_[1], "Tidying up... (4%)");  // no Save All step
}

// The task-bar icon's Exit cannot be refused: nothing about the run is asked, and Cancel on a
// file is taken as Don't Save.
TEST_F(MainFrameClose, AForcedCloseAsksOnlyForTheFiles) {
  Running();
  AddChangedFile("b.dat");
  script_.answers = {wxCANCEL};
  ASSERT_TRUE(Close(true));
  EXPECT_EQ(Messages(), std::vector<wxString>{kChanged});
  EXPECT_TRUE(script_.saved.empty());
  EXPECT_EQ(run_.status, DAQ_FINISHING);
}

TEST_F(MainFrameClose, WaitsWhileTheAcquisitionFinishesAndGoesAheadOnceItHasEnded) {
  frame_->GetDAQ()->daq_status.store(DAQ_FINISHING);
  EXPECT_FALSE(Close());
  ASSERT_TRUE(alive_);
  EXPECT_EQ(frame_->GetDAQ()->close_pending.load(), 1);
  EXPECT_TRUE(script_.questions.empty());
  // Ended by itself, its finished event not yet handled: no question, and the event then
  // finds the window closing.
  frame_->GetDAQ()->daq_status.store(DAQ_ENDED);
  wxQueueEvent(frame_, new wxCommandEvent(wxEVT_DAQ_FINISHED));
  ASSERT_TRUE(Close());
  EXPECT_TRUE(script_.questions.empty());
  EXPECT_EQ(run_.status, DAQ_ENDED);
  // The stop's post-run work never ran.
  EXPECT_EQ(std::count(others_.begin(), others_.end(), "Finishing DAQ..."), 0);
}

// A stop that begins while the files are offered defers the close; when the run has ended the
// close goes ahead on the answers already given, asking nothing again.
TEST_F(MainFrameClose, ADeferredCloseKeepsTheAnswersAlreadyGiven) {
  AddChangedFile("b.dat");
  AddChangedFile("c.dat");
  script_.answers = {wxNO, wxNO};
  script_.during = [&] { frame_->GetDAQ()->daq_status.store(DAQ_FINISHING); };
  EXPECT_FALSE(Close());
  ASSERT_TRUE(alive_);
  EXPECT_EQ(frame_->GetDAQ()->close_pending.load(), 1);
  EXPECT_EQ(Messages(), (std::vector<wxString>{kChanged, kChanged}));
  script_.during = nullptr;
  frame_->Runs().SetRunSleeper([](std::chrono::milliseconds) {});  // the stop's wait for run threads
  frame_->GetDAQ()->daq_status.store(DAQ_ENDED);
  wxQueueEvent(frame_, new wxCommandEvent(wxEVT_DAQ_FINISHED));
  RunEventLoopFor(50);
  EXPECT_FALSE(alive_);
  EXPECT_EQ(script_.questions.size(), 2u);
  EXPECT_TRUE(script_.saved.empty());
}

TEST_F(MainFrameClose, ACloseArrivingWhileACloseAsksDoesNothing) {
  AddChangedFile("b.dat");
  script_.answers = {wxNO};
  std::vector<bool> nested;
  script_.during = [&] {
    nested.push_back(frame_->Close(false));
    nested.push_back(frame_->Close(true));
    RunEventLoopFor(20);
    nested.push_back(alive_ && !frame_->IsBeingDeleted());
  };
  ASSERT_TRUE(Close());
  EXPECT_EQ(nested, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(script_.questions.size(), 1u);
  EXPECT_EQ(std::count(texts_.begin(), texts_.end(), "Tidying up... (100%)"), 1);
}

TEST_F(MainFrameClose, HeadlessWhileOnlineIsRefused) {
  frame_->Projects().SetProjectUi(MakeProjectUi());
  kordal::gui::SetHeadlessAnswerDelay(std::chrono::milliseconds(0));
  kordal::gui::SetHeadless(true);
  Running();
  const bool closed = Close();
  kordal::gui::SetHeadless(false);
  kordal::gui::SetHeadlessAnswerDelay(std::chrono::seconds(1));
  EXPECT_FALSE(closed);
  ASSERT_TRUE(alive_);
  EXPECT_EQ(frame_->GetDAQ()->daq_status.load(), DAQ_RUNNING);
  frame_->GetDAQ()->daq_status.store(DAQ_OFFLINE);
}

// Diagram windows lose their renderer before the data they draw goes; dyno windows go too;
// other windows of the main window stay.
TEST_F(MainFrameClose, TheTidyUpEndsTheRenderersAndDestroysThePlotWindows) {
  PlotData* plots = nullptr;
  AppendPlot(&plots);
  frame_->Windows().NewDiagramFrame(plots);
  FreePlotList(&plots);
  auto* dyno = new ChildFrame(frame_, "Dyno");
  dyno->SetName("dyno_1");
  auto* other = new wxFrame(frame_, wxID_ANY, "Tool");
  other->SetName("tool");
  RunEventLoopFor(50);
  ChildFrame* diagram = nullptr;
  for (MdiChildFrame* child : frame_->GetChildFrames())
    if (child->GetName().StartsWith("frame_")) diagram = dynamic_cast<ChildFrame*>(child);
  ASSERT_TRUE(diagram && diagram->GetPlot() && diagram->GetPlot()->RendererRunning());
  wxWeakRef<ChildFrame> diagram_alive(diagram), dyno_alive(dyno);
  wxWeakRef<wxFrame> other_alive(other);
  std::vector<std::string> seen;
  at_ = [&](const wxString& text) {
    if (text == "Tidying up... (94%)") {
      seen.push_back(diagram_alive && !diagram_alive->GetPlot()->RendererRunning() ? "renderer ended" : "renderer on");
      seen.push_back(frame_->Projects().GetDataSources() ? "sources left" : "no sources");
    }
    if (text == "Tidying up... (96%)") {
      seen.push_back(diagram_alive || dyno_alive ? "plot windows left" : "plot windows gone");
      seen.push_back(other_alive && !other_alive->IsBeingDeleted() ? "other stays" : "other gone");
    }
  };
  script_.answers = {wxNO};  // the new diagram changed the unnamed project
  ASSERT_TRUE(Close());
  EXPECT_EQ(seen, (std::vector<std::string>{"renderer ended", "no sources", "plot windows gone", "other stays"}));
}

}  // namespace
