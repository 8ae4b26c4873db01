// The worker threads' events on the program's main window: posted from a thread of their own,
// each type reaches the window once and its handler does its work on the GUI thread; while
// the window closes the run events are dropped; a run of the simulated engine reports its
// recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "app/main_frame.h"
#include "app/run/run_events.h"
#include "daq/hardware_templates.h"
#include "daq/live_file.h"
#include "diagram/data_source.h"
#include "dialogs/alarms/configure_alarm_dlg.h"
#include "script/script.h"
#include "tests/app_program/program_fixture.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/support/log_capture.h"
#include "util/gui/message_window.h"
#include "util/gui/messages.h"

namespace {

using namespace kordal::test;

// Runs the event loop until `done` holds or `ms` have passed.
bool Dispatch(const std::function<bool()>& done, int ms = 5000) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (done()) return true;
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

class WorkerEventsTest : public StartupGuiTest {
 protected:
  void SetUp() override {
    StartupGuiTest::SetUp();
    app_ = new TestApp;
    app_->afterLogHooks = [this] { capture_ = std::make_unique<LogCapture>(LOG_SILENT); };
    ASSERT_TRUE(Start(app_));
    frame_ = app_->mainFrame;
    ASSERT_NE(frame_, nullptr);
    daq_ = frame_->GetDAQ();
    // Boxes answer at once without a user; the options stay not headless, so the watchdog
    // asks for no start of its own.
    kordal::gui::SetHeadlessAnswerDelay(std::chrono::milliseconds(1));
    kordal::gui::SetHeadless(true);
    // The stop's waits pass at once, and an ended recording is dropped without asking.
    frame_->Runs().SetRunSleeper([](std::chrono::milliseconds) {});
    frame_->Runs().SetRecordingDialog(
        [](uint32_t, const std::string&) { return kordal::app::RecordingDialogAnswer{}; });
    // Count what reaches the window, then let the window's own handler run.
    for (wxEventType type :
         {wxEVT_CRASH_REPORTS_UPLOADED, wxEVT_DAQ_FINISHED, wxEVT_DAQ_FINISHED_CLOSE, wxEVT_GO_OFFLINE, wxEVT_GO_ONLINE,
          wxEVT_RECORDING_FINISHED, wxEVT_START_RECORDING, wxEVT_STOP_RECORDING, wxEVT_REMOTE_STATE,
          wxEVT_RECORDING_PROGRESS, wxEVT_USER_CLEAR_MESSAGE_BOX, wxEVT_USER_MESSAGE_BOX, wxEVT_USER_POPUP_MESSAGE})
      frame_->Bind(wxEventTypeTag<wxCommandEvent>(type), [this](wxCommandEvent& event) {
        EXPECT_TRUE(wxIsMainThread());
        ++seen_[event.GetEventType()];
        event.Skip();
      });
  }
  void TearDown() override {
    MainFrame* frame = frame_;
    app_->CallAfter([frame] { frame->Close(); });
    EXPECT_EQ(app_->OnRun(), 0);
    app_->OnExit();
    wxEntryCleanup();
    StartupGuiTest::TearDown();
  }
  // Posts from a thread of its own, as a worker does.
  void FromWorker(const std::function<void()>& post) { std::thread(post).join(); }
  void PostFromWorker(wxEventType type, long extra = 0) {
    MainFrame* frame = frame_;
    FromWorker([frame, type, extra] {
      wxCommandEvent event(type, 0);
      event.SetExtraLong(extra);
      frame->GetEventHandler()->AddPendingEvent(event);
    });
  }
  int Seen(wxEventType type) { return seen_[type]; }

  TestApp* app_ = nullptr;
  MainFrame* frame_ = nullptr;
  DAQStructure* daq_ = nullptr;
  std::unique_ptr<LogCapture> capture_;
  std::map<wxEventType, int> seen_;
};

TEST_F(WorkerEventsTest, RunStateEventsReachTheirHandlersOnce) {
  // Go online with the blank configuration: the start is refused and the window is offline.
  frame_->Runs().SetRunButtons(0);
  FromWorker([this] { kordal::app::RunController::GoOnline(frame_); });
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_GO_ONLINE) == 1 && frame_->Runs().GetGuiRunState() == kRunOffline; }));
  EXPECT_TRUE(capture_->Contains("Sent go online event"));
  EXPECT_FALSE(frame_->Runs().IsRunRequested()) << "a refused start clears the flag";

  // Go offline while running: finishing, and the stopping state.
  daq_->daq_status = DAQ_RUNNING;
  FromWorker([this] { kordal::app::RunController::GoOffline(frame_); });
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_GO_OFFLINE) == 1; }));
  EXPECT_EQ(daq_->daq_status.load(), uint32_t{DAQ_FINISHING});
  EXPECT_EQ(frame_->Runs().GetGuiRunState(), kRunStopping);

  // Both finished events end the run.
  for (wxEventType type : {wxEVT_DAQ_FINISHED, wxEVT_DAQ_FINISHED_CLOSE}) {
    daq_->daq_status = DAQ_ENDED;
    frame_->Runs().SetRunButtons(kRunStopping);
    PostFromWorker(type);
    ASSERT_TRUE(Dispatch([&] { return Seen(type) == 1; }));
    EXPECT_EQ(daq_->daq_status.load(), uint32_t{DAQ_OFFLINE});
    EXPECT_EQ(frame_->Runs().GetGuiRunState(), kRunOffline);
    EXPECT_TRUE(frame_->IsShown()) << "no close was pending";
  }

  PostFromWorker(wxEVT_REMOTE_STATE);
  PostFromWorker(wxEVT_CRASH_REPORTS_UPLOADED);
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_REMOTE_STATE) == 1 && Seen(wxEVT_CRASH_REPORTS_UPLOADED) == 1; }));
  EXPECT_EQ(frame_->Runs().GetGuiRunState(), kRunOffline);
  Dispatch([] { return false; }, 200);
  for (const auto& [type, count] : seen_) EXPECT_EQ(count, 1) << type;
}

TEST_F(WorkerEventsTest, ASecondGoOnlineDuringAStartIsIgnored) {
  daq_->daq_status = DAQ_STARTING;  // a start in progress
  FromWorker([this] { kordal::app::RunController::GoOnline(frame_); });
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_GO_ONLINE) == 1; }));
  EXPECT_FALSE(capture_->Contains("MainFrame::StartDAQ"));
  daq_->daq_status = DAQ_OFFLINE;
}

TEST_F(WorkerEventsTest, RecordingEventsFollowTheRun) {
  FromWorker([this] { kordal::app::RunController::GoStartRecording(frame_); });
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_START_RECORDING) == 1; }));
  EXPECT_EQ(daq_->recording_active.load(), 1);
  EXPECT_TRUE(capture_->Contains("OnStartRecording: Started OK"));
  FromWorker([this] { kordal::app::RunController::GoStartRecording(frame_); });
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_START_RECORDING) == 2; }));
  EXPECT_TRUE(capture_->Contains("OnStartRecording: Start failed"));
  FromWorker([this] { kordal::app::RunController::GoStopRecording(frame_); });
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_STOP_RECORDING) == 1; }));
  EXPECT_EQ(daq_->recording_active.load(), 0);
  EXPECT_TRUE(capture_->Contains("OnStopRecording: Stopped OK"));

  // Finished: nothing while not acquiring; with Auto Rearm the next recording starts at once.
  daq_->recording_active = 1;
  PostFromWorker(wxEVT_RECORDING_FINISHED);
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_RECORDING_FINISHED) == 1; }));
  EXPECT_EQ(daq_->recording_active.load(), 1) << "acquisition not running";
  daq_->daq_status = DAQ_RUNNING;
  for (const auto& [rearm, after] : {std::pair{uint8_t{0}, 0}, std::pair{uint8_t{1}, 1}}) {
    daq_->recording_auto_rearm = rearm;
    daq_->recording_active = 1;
    const int before = Seen(wxEVT_RECORDING_FINISHED);
    PostFromWorker(wxEVT_RECORDING_FINISHED);
    ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_RECORDING_FINISHED) == before + 1; }));
    EXPECT_EQ(daq_->recording_active.load(), after) << int(rearm);
  }
  daq_->daq_status = DAQ_OFFLINE;
  daq_->recording_active = 0;

  struct Step {
    long value;
    int32_t shown;
  } steps[] = {{42, 42}, {101, 42}, {-2, 42}, {-1, -1}, {100, 100}, {0, 0}};
  int posted = 0;
  for (const Step& step : steps) {
    PostFromWorker(wxEVT_RECORDING_PROGRESS, step.value);
    ++posted;
    ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_RECORDING_PROGRESS) == posted; }));
    EXPECT_EQ(frame_->Status().GetRecordingProgress(), step.shown) << step.value;
  }
}

TEST_F(WorkerEventsTest, MessagesFromWorkersReachTheMessageWindow) {
  kordal::gui::SetHeadless(false);  // headless, a message is only logged
  const kordal::gui::MessageList& list = frame_->Commands().GetMessageWindow()->Messages();
  const std::size_t before = list.Size();
  FromWorker([] {
    wxUserMessageBox("", wxICON_WARNING);
    wxUserMessageBox("Sensor lost", wxICON_WARNING);
    wxUserMessageBox("Sensor lost", wxICON_WARNING);
  });
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_USER_MESSAGE_BOX) == 3; }));
  ASSERT_EQ(list.Size(), before + 1) << "an empty text adds nothing; two identical messages make one line";
  EXPECT_EQ(list.Count(before), 2u);
  FromWorker([] {
    wxUserClearMessageBox("", 1);
    wxUserClearMessageBox("Sensor lost", 1);
  });
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_USER_CLEAR_MESSAGE_BOX) == 2; }));
  ASSERT_EQ(list.Size(), before + 1) << "one repeat removed, the line stays";
  EXPECT_EQ(list.Count(before), 1u);
  FromWorker([] {
    wxUserPopupMessage("", wxICON_INFORMATION);
    wxUserPopupMessage("Recording saved", 1024);
  });
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_USER_POPUP_MESSAGE) == 2; }));
}

}  // namespace

namespace {

TEST_F(WorkerEventsTest, ResetAlarmsRaisesTheAlarmThreadsRequest) {
  daq_->alarm_reset_request = 0;
  wxCommandEvent command(wxEVT_MENU, 1267);
  frame_->GetEventHandler()->ProcessEvent(command);
  EXPECT_EQ(daq_->alarm_reset_request.load(), 1);
}

}  // namespace

namespace {

TEST_F(WorkerEventsTest, WhileClosingRunEventsAreDroppedAndTheOthersStillHandled) {
  kordal::gui::SetHeadless(false);  // headless, a message is only logged
  frame_->SetClosingForTesting(true);
  // Dropped: each of these would start, stop or end the run, or end the recording.
  frame_->Runs().SetRunButtons(kRunOffline);
  PostFromWorker(wxEVT_GO_ONLINE);
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_GO_ONLINE) == 1; }));
  EXPECT_FALSE(frame_->Runs().IsRunRequested());
  EXPECT_EQ(frame_->Runs().GetGuiRunState(), kRunOffline);
  EXPECT_EQ(daq_->daq_status.load(), uint32_t{DAQ_OFFLINE});

  daq_->daq_status = DAQ_RUNNING;
  frame_->Runs().SetRunButtons(kRunOnline);
  daq_->recording_active = 1;
  daq_->recording_auto_rearm = 0;
  PostFromWorker(wxEVT_GO_OFFLINE);
  PostFromWorker(wxEVT_RECORDING_FINISHED);
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_GO_OFFLINE) == 1 && Seen(wxEVT_RECORDING_FINISHED) == 1; }));
  EXPECT_EQ(daq_->daq_status.load(), uint32_t{DAQ_RUNNING});
  EXPECT_EQ(frame_->Runs().GetGuiRunState(), kRunOnline);
  EXPECT_EQ(daq_->recording_active.load(), 1);

  daq_->daq_status = DAQ_ENDED;
  daq_->close_pending = 1;
  PostFromWorker(wxEVT_DAQ_FINISHED);
  PostFromWorker(wxEVT_DAQ_FINISHED_CLOSE);
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_DAQ_FINISHED) == 1 && Seen(wxEVT_DAQ_FINISHED_CLOSE) == 1; }));
  EXPECT_EQ(daq_->daq_status.load(), uint32_t{DAQ_ENDED}) << "the shut-down ends the run itself";
  EXPECT_EQ(frame_->Runs().GetGuiRunState(), kRunOnline);
  EXPECT_TRUE(frame_->IsShown());
  daq_->close_pending = 0;

  // Still handled: recording requests, progress, the remote state, messages, crash reports.
  daq_->daq_status = DAQ_RUNNING;
  daq_->recording_active = 0;
  FromWorker([this] { kordal::app::RunController::GoStartRecording(frame_); });
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_START_RECORDING) == 1; }));
  EXPECT_EQ(daq_->recording_active.load(), 1);
  FromWorker([this] { kordal::app::RunController::GoStopRecording(frame_); });
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_STOP_RECORDING) == 1; }));
  EXPECT_EQ(daq_->recording_active.load(), 0);
  PostFromWorker(wxEVT_RECORDING_PROGRESS, 37);
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_RECORDING_PROGRESS) == 1; }));
  EXPECT_EQ(frame_->Status().GetRecordingProgress(), 37);
  const uint32_t vendor = daq_->vendor;
  daq_->vendor = VENDOR_REMOTE;
  daq_->remote_state = 4;
  PostFromWorker(wxEVT_REMOTE_STATE);
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_REMOTE_STATE) == 1; }));
  EXPECT_EQ(frame_->Runs().GetGuiRunState(), kRunStopping);
  daq_->vendor = vendor;
  daq_->remote_state = 0;
  const kordal::gui::MessageList& list = frame_->Commands().GetMessageWindow()->Messages();
  const std::size_t before = list.Size();
  FromWorker([] { wxUserMessageBox("Acquisition ended while closing", wxICON_WARNING); });
  PostFromWorker(wxEVT_CRASH_REPORTS_UPLOADED);
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_USER_MESSAGE_BOX) == 1 && Seen(wxEVT_CRASH_REPORTS_UPLOADED) == 1; }));
  EXPECT_EQ(list.Size(), before + 1);

  frame_->SetClosingForTesting(false);
  daq_->daq_status = DAQ_OFFLINE;
  frame_->Runs().SetRunButtons(kRunOffline);
}

TEST_F(WorkerEventsTest, ARemoteUnitsStateSetsTheRunStateAndTheRecordingFlag) {
  const uint32_t vendor = daq_->vendor;
  daq_->vendor = VENDOR_REMOTE;
  struct Case {
    uint32_t remote;
    int32_t run_state;
    uint8_t recording;
  } cases[] = {{2, kRunStarting, 0}, {3, kRunOnline, 0},  {5, kRunOnline, 1},
               {4, kRunStopping, 0}, {1, kRunOffline, 0}, {0, kRunOffline, 0}};
  int posted = 0;
  for (const Case& c : cases) {
    daq_->remote_state = c.remote;
    PostFromWorker(wxEVT_REMOTE_STATE);
    ++posted;
    ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_REMOTE_STATE) == posted; }));
    EXPECT_EQ(frame_->Runs().GetGuiRunState(), c.run_state) << c.remote;
    EXPECT_EQ(daq_->recording_active.load(), c.recording) << c.remote;
  }
  // A local acquisition keeps its own run state and recording flag.
  daq_->vendor = vendor;
  daq_->remote_state = 5;
  frame_->Runs().SetRunButtons(kRunOffline);
  PostFromWorker(wxEVT_REMOTE_STATE);
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_REMOTE_STATE) == posted + 1; }));
  EXPECT_EQ(frame_->Runs().GetGuiRunState(), kRunOffline);
  EXPECT_EQ(daq_->recording_active.load(), 0);
  daq_->remote_state = 0;
}

TEST_F(WorkerEventsTest, GoOnlineAsksARemoteUnitToStart) {
  const uint32_t vendor = daq_->vendor;
  daq_->vendor = VENDOR_REMOTE;
  frame_->Runs().SetRunButtons(kRunOffline);
  FromWorker([this] { kordal::app::RunController::GoOnline(frame_); });
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_GO_ONLINE) == 1; }));
  EXPECT_EQ(daq_->remote_go_online_request.load(), 1);
  EXPECT_EQ(frame_->Runs().GetGuiRunState(), kRunStarting);
  EXPECT_FALSE(frame_->Runs().IsRunRequested()) << "the unit starts its own run";
  EXPECT_EQ(daq_->daq_status.load(), uint32_t{DAQ_OFFLINE});
  daq_->vendor = vendor;
  frame_->Runs().SetRunButtons(kRunOffline);
}

TEST_F(WorkerEventsTest, AnAcceptedAlarmSetUpRaisesItsFlagsAndIsPushedToARemoteUnit) {
  const uint32_t vendor = daq_->vendor;
  daq_->vendor = VENDOR_REMOTE;
  for (int answer : {wxID_CANCEL, wxID_OK}) {
    SCOPED_TRACE(answer);
    daq_->alarm_refresh_request = 0;
    daq_->remote_upload_config = 0;
    int opened = 0;
    frame_->Commands().SetAlarmDialog([&](DAQStructure* daq) {
      EXPECT_EQ(daq, daq_);
      ++opened;
      return answer;
    });
    wxCommandEvent command(wxEVT_MENU, 1268);
    frame_->GetEventHandler()->ProcessEvent(command);
    EXPECT_EQ(opened, 1);
    const uint8_t raised = answer == wxID_OK ? 1 : 0;
    EXPECT_EQ(daq_->alarm_refresh_request.load(), raised);
    // No unit answers here, so the request is still raised, or taken by the remote-unit
    // thread, whose connection tries outlast the wait.
    EXPECT_EQ(daq_->remote_upload_config.load() != 0, raised == 1);
  }
  EXPECT_TRUE(capture_->Contains("Timed out waiting for remote to update"));
  daq_->vendor = vendor;
  daq_->remote_upload_config = 0;
  frame_->Commands().SetAlarmDialog(nullptr);
}

// Without a fake the command opens the program's Configure Alarms dialog.
TEST_F(WorkerEventsTest, TheAlarmCommandOpensConfigureAlarmsAndOnlyOkRaisesTheFlags) {
  for (int button : {wxID_CANCEL, wxID_OK}) {
    SCOPED_TRACE(button);
    daq_->alarm_refresh_request = 0;
    daq_->ls_output_reconfigure = 0;
    int opened = 0;
    dialogs_test::WhenShown<wxConfigureAlarm>([&opened, button](wxConfigureAlarm* shown) {
      ++opened;
      wxCommandEvent press(wxEVT_BUTTON, button);
      shown->GetEventHandler()->ProcessEvent(press);
    });
    wxCommandEvent command(wxEVT_MENU, 1268);
    frame_->GetEventHandler()->ProcessEvent(command);
    EXPECT_EQ(opened, 1);
    const uint8_t raised = button == wxID_OK ? 1 : 0;
    EXPECT_EQ(daq_->alarm_refresh_request.load(), raised);
    EXPECT_EQ(daq_->ls_output_reconfigure.load(), raised);
  }
}

}  // namespace

namespace {

constexpr int32_t kSixteenCylinders = 11;
constexpr int32_t kFourCylinders = 5;

TEST_F(WorkerEventsTest, ASimulatedRunReportsItsRecordingAndAutoRearmStartsTheNext) {
  // The simulated sixteen-cylinder engine with a short ring, recording ten cycles at a time.
  ResetDAQConfig(daq_, kSixteenCylinders, "");
  daq_->vendor = VENDOR_SIMULATED;
  daq_->cycles = 20;
  daq_->buffer_cycles = 5;
  // Without VISION on this host its channel only stores zeros, and its analysis slot only
  // slows each recording's hand-over, which this test does not measure.
  FreeVisionChannels(daq_);
  ASSERT_TRUE(InitialiseDAQStructures(daq_->daq_source->file, daq_->daq_source->analysis, daq_, daq_->clock_type,
                                      daq_->cycles + daq_->buffer_cycles, daq_->cycles));
  daq_->recording_cycles = 10;
  daq_->recording_auto_rearm = 1;
  daq_->recording_file_type = 2;  // CSV
  // The recording buffer follows the configuration as a configuration change rebuilds it.
  ASSERT_NE(daq_->capture_source, nullptr);
  ASSERT_TRUE(InitialiseDAQStructures(daq_->capture_source->file, daq_->capture_source->analysis, daq_,
                                      daq_->clock_type, daq_->recording_cycles, daq_->recording_cycles));
  // The save waits for the analysis threads to let go of the recording buffer.
  frame_->Runs().SetRunSleeper([](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
  std::vector<long> progress;
  frame_->Bind(wxEVT_RECORDING_PROGRESS, [&](wxCommandEvent& event) {
    progress.push_back(event.GetExtraLong());
    event.Skip();
  });

  frame_->Runs().ToggleOnline();
  ASSERT_TRUE(Dispatch([&] { return daq_->daq_sub_state.load() == ACQUIRING; }, 30000))
      << "status " << daq_->daq_status.load() << " run state " << frame_->Runs().GetGuiRunState();
  FromWorker([this] { kordal::app::RunController::GoStartRecording(frame_); });
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_RECORDING_FINISHED) >= 1; }, 30000))
      << "progress events " << progress.size();
  // The first recording went from 0 to 100 per cent, rising, and its end started the next.
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.front(), 0);
  const auto full = std::find(progress.begin(), progress.end(), 100);
  ASSERT_NE(full, progress.end());
  EXPECT_TRUE(std::is_sorted(progress.begin(), full + 1));
  for (long value : progress) EXPECT_TRUE(value >= 0 && value <= 100) << value;
  EXPECT_EQ(daq_->recording_active.load(), 1) << "Auto Rearm";
  EXPECT_TRUE(capture_->Contains("Recording done after 10 cycles"));
  // Auto Rearm saves without asking, into the recordings folder.
  const std::filesystem::path recordings = home_ / "docs" / "KordalRT" / "Recordings";
  ASSERT_TRUE(Dispatch([&] { return std::filesystem::is_directory(recordings); }));
  EXPECT_FALSE(std::filesystem::is_empty(recordings));
  // The next recording reports from the start again.
  const std::size_t first = progress.size();
  ASSERT_TRUE(Dispatch([&] { return progress.size() > first; }, 30000));
  EXPECT_LT(progress[first], 100);

  frame_->Runs().ToggleOnline();
  ASSERT_TRUE(Dispatch([&] { return daq_->daq_status.load() == DAQ_OFFLINE; }, 30000))
      << "status " << daq_->daq_status.load();
  EXPECT_EQ(frame_->Runs().GetGuiRunState(), kRunOffline);
}

}  // namespace

namespace {

// A recording the program saves on the simulated four-cylinder engine, read back with the
// configuration script: the I-File states the engine's strokes (its header holds 1 for two
// strokes, 0 for four) and reading it raises no error.
class RecordingReadBackTest : public WorkerEventsTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(RecordingReadBackTest, ARecordingReadsBackWithItsStrokesAndNoError) {
  const uint32_t strokes = GetParam();
  ResetDAQConfig(daq_, kFourCylinders, "");
  daq_->vendor = VENDOR_SIMULATED;
  daq_->cycles = 20;
  daq_->buffer_cycles = 5;
  daq_->engine.number_of_strokes = strokes;
  if (strokes == 2) {
    // The template's blocks laid on the two-stroke cycle, its TDC offsets within it.
    for (DAQChannel* c = daq_->daq_channels; c != nullptr; c = c->next) {
      if (c->type == CHANNEL_CYLPR)
        ASSERT_TRUE(kordal::daq::SetCrankAngleBlocks(*daq_, c, {{-180.0f, 180.0f, 1.0f}}));
      else
        ASSERT_TRUE(kordal::daq::SetCrankAngleBlocks(*daq_, c, {{-60.0f, 61.0f, 1.0f}}));
      c->tdc_offset = std::fmod(c->tdc_offset, 360.0f);
    }
  }
  ASSERT_TRUE(InitialiseDAQStructures(daq_->daq_source->file, daq_->daq_source->analysis, daq_, daq_->clock_type,
                                      daq_->cycles + daq_->buffer_cycles, daq_->cycles));
  daq_->recording_cycles = 10;
  daq_->recording_started_by_host = 1;  // saved without asking
  frame_->Runs().SetRunSleeper([](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
  frame_->Runs().ToggleOnline();
  ASSERT_TRUE(Dispatch([&] { return daq_->daq_sub_state.load() == ACQUIRING; }, 30000));
  FromWorker([this] { kordal::app::RunController::GoStartRecording(frame_); });
  ASSERT_TRUE(Dispatch([&] { return Seen(wxEVT_RECORDING_FINISHED) >= 1; }, 30000));
  frame_->Runs().ToggleOnline();
  ASSERT_TRUE(Dispatch([&] { return daq_->daq_status.load() == DAQ_OFFLINE; }, 30000));

  const std::filesystem::path recordings = home_ / "docs" / "KordalRT" / "Recordings";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(recordings)) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  const std::filesystem::path script = home_ / "read.kcf";
  std::ofstream(script) << "debug-level " << LOG_DEBUG << "\ninput-file-type AVL\ninput-file " << files[0].string()
                        << "\nload-channels all\nload-file\n";
  capture_->Clear();
  FileData* read = Create_FileData();
  std::vector<ScriptReport> reports;
  EXPECT_TRUE(Process_Configuration_File(read, script.c_str(), false, &reports));
  EXPECT_EQ(read->engine.number_of_strokes, strokes);
  EXPECT_EQ(read->number_of_cycles, 10u);
  EXPECT_TRUE(capture_->Boxes().empty()) << "[" << capture_->Boxes().front() << "]";
  for (const ScriptReport& report : reports) EXPECT_GT(report.level, LOG_ERROR) << report.text;
  Release_FileData(read);
  std::free(read);
}

INSTANTIATE_TEST_SUITE_P(Strokes, RecordingReadBackTest, ::testing::Values(2u, 4u));

}  // namespace
