// The main window's run controls under Xvfb: the tool bar's Start/Stop and Record tools for
// each run state, the ribbon's run buttons, the render pace without a timer, and the go and
// record requests that worker threads queue (built with KORDAL_SANITIZE=thread this test is
// the ThreadSanitizer check of the posting operations).
#include <gtest/gtest.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/main_frame.h"
#include "app/run/run_events.h"
#include "daq/daq_structure.h"
#include "gui_support.h"
#include "main_frame_fixture.h"
#include "support/log_capture.h"

namespace {

// Each test here builds its own window with Build, drives the run controller behind Runs()
// directly, and reads the outcome back from the tool bar, the DAQ structure, the render timer or a
// captured log.
class RunControls : public kordal::test::MainFrameTest {
 protected:
  RunControls() : MainFrameTest("kordal_run_controls") {}

  // An empty interface_kind gives a frame with a tool bar, which the tests then require to be
  // non-null. The value "2" gives the ribbon, and GetToolBar() is then null.
  MainFrame* Build(std::optional<wxString> interface_kind) {
    return MakeFrameWithMenus(interface_kind, wxSize(1200, 600), 100);
  }
};

// The sizes must be compared first, because the length of the comparison comes from x alone and a
// smaller y would be read past its end. wxImage holds three bytes a pixel, so two 16 x 16 pictures
// compare 768 bytes; alpha and masks are not looked at.
bool SamePixels(const wxBitmap& a, const wxBitmap& b) {
  const wxImage x = a.ConvertToImage(), y = b.ConvertToImage();
  if (x.GetSize() != y.GetSize()) return false;
  return std::equal(x.GetData(), x.GetData() + 3 * x.GetWidth() * x.GetHeight(), y.GetData());
}

// One row pairs the state given to SetRunButtons with what the bar must then show: whether tool
// 1248 is enabled, whether tool 1249 is, and the text expected as both short and long help of
// 1248.
struct ToolCase {
  int32_t state;
  bool online;
  bool record;
  const char* help;
};

TEST_F(RunControls, ToolBarFollowsTheRunState) {
  MainFrame* frame = Build(std::nullopt);
  wxToolBar* bar = frame->GetToolBar();
  ASSERT_NE(bar, nullptr);
  // Tool 1248 is enabled in states 2 and 4, tool 1249 in state 2 alone. The 9 stands for a value
  // outside the other rows: it is stored as given, yet the bar looks as it does for state 3.
  const ToolCase cases[] = {{1, false, false, "Go Offline"},
                            {2, true, true, "Go Offline"},
                            {3, false, false, "Go Online"},
                            {4, true, false, "Go Online"},
                            {9, false, false, "Go Online"}};
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.state);
    frame->Runs().SetRunButtons(c.state);
    EXPECT_EQ(frame->Runs().GetGuiRunState(), c.state);
    EXPECT_EQ(bar->GetToolEnabled(1248), c.online);
    EXPECT_EQ(bar->GetToolEnabled(1249), c.record);
    EXPECT_EQ(bar->GetToolShortHelp(1248), c.help);
    EXPECT_EQ(bar->GetToolLongHelp(1248), c.help);
  }
}

// Clear empties the ring whose shown cycle the XCP slave sends offline: a stand-in slave, which
// pauses when asked, finds the shown cycle still there at its pause and cleared at its resume.
TEST_F(RunControls, TheXCPSlavePausesWhileTheAcquisitionIsCleared) {
  MainFrame* frame = Build(std::nullopt);
  DAQStructure* daq = frame->GetDAQ();
  ASSERT_NE(daq, nullptr);
  daq->daq_status.store(DAQ_OFFLINE);
  daq->display_cycle.store(5);
  daq->xcp_state.store(2);
  // The starting values are the reverse of the expected 5 and 0, so the checks can only pass on
  // what the slave thread really read.
  std::atomic<uint32_t> shown_at_pause{0}, shown_at_resume{99};
  std::thread slave([&] {
    // Both waits share this one deadline, so the thread ends and join() returns even if a request
    // never comes; the checks then fail instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (daq->xcp_pause_request.load() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Read before the pause is acknowledged below. Once the state says paused, the clearing may go
    // on and the 5 could already be gone.
    shown_at_pause = daq->display_cycle.load();
    daq->xcp_pause_request.store(0);
    daq->xcp_state.store(XCP_STATE_PAUSED);
    while (daq->xcp_resume_request.load() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    shown_at_resume = daq->display_cycle.load();
    daq->xcp_resume_request.store(0);
    daq->xcp_state.store(2);
  });
  // The slave must be running by now, as this call makes the requests it answers.
  frame->Runs().ClearAcquisitionData();
  slave.join();
  EXPECT_EQ(shown_at_pause.load(), 5u) << "paused before the ring was cleared";
  EXPECT_EQ(shown_at_resume.load(), 0u) << "resumed once it was";
  daq->xcp_state.store(0);
}

TEST_F(RunControls, RecordingSwitchesTheRecordPicture) {
  MainFrame* frame = Build(std::nullopt);
  wxToolBar* bar = frame->GetToolBar();
  frame->Runs().SetRunButtons(2);
  const wxToolBarToolBase* record = bar->FindById(1249);
  ASSERT_NE(record, nullptr);
  // Taken before the switch, because the same tool object is asked again afterwards and returns
  // whatever picture it has by then.
  const wxBitmap idle = record->GetNormalBitmap();
  frame->Runs().UpdateRecordingState(true);
  EXPECT_EQ(frame->GetDAQ()->recording_active.load(), 1);
  const wxBitmap recording = record->GetNormalBitmap();
  ASSERT_TRUE(idle.IsOk());
  ASSERT_TRUE(recording.IsOk());
  EXPECT_FALSE(SamePixels(idle, recording));
  EXPECT_EQ(frame->Runs().GetGuiRunState(), 2);
  // A recording is already active, so a second start is refused.
  EXPECT_FALSE(frame->Runs().StartRecording());
  frame->Runs().UpdateRecordingState(false);
  EXPECT_EQ(frame->GetDAQ()->recording_active.load(), 0);
  EXPECT_EQ(frame->GetDAQ()->recording_file_number.load(), -1);
}

TEST_F(RunControls, AStoppedRecordingWithNoCycleSaysWhyAndAStopWithoutOneSaysNothing) {
  MainFrame* frame = Build(std::nullopt);
  DAQStructure* daq = frame->GetDAQ();
  ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(daq, 2));
  for (uint32_t i = 0; i < 2; ++i) daq->slot_states[i].store(THREAD_DONE);  // no analysis thread holds the buffer
  // Any wait fails the test. FAIL returns from the lambda only, so the rest of the test still
  // runs.
  frame->Runs().SetRunSleeper([](std::chrono::milliseconds) { FAIL() << "nothing to wait for"; });
  LogCapture log;
  frame->Runs().StopRecording();  // a host's stop while no recording runs
  EXPECT_FALSE(log.Contains("not saved"));
  ASSERT_TRUE(frame->Runs().StartRecording());
  frame->Runs().StopRecording();
  EXPECT_TRUE(log.Has(LOG_ERROR,
                      "The recording was not saved: no channel has acquired a cycle since the acquisition started."));
  // The recording thread's report of the recording that has just been finished.
  LogCapture after;
  // This stop is read through its own capture, since the first one still holds the "not saved"
  // line from the stop before.
  frame->Runs().StopRecording();
  EXPECT_FALSE(after.Contains("not saved"));
}

TEST_F(RunControls, WithTheRibbonOnlyTheRunButtonsChange) {
  MainFrame* frame = Build(wxString("2"));
  EXPECT_EQ(frame->GetToolBar(), nullptr);
  ASSERT_NE(frame->Commands().GetRunButtonBar(), nullptr);
  for (int32_t state : {1, 2, 3, 4}) {
    frame->Runs().SetRunButtons(state);
    EXPECT_EQ(frame->Runs().GetGuiRunState(), state);
  }
  kordal::test::RunEventLoopFor(50);
}

TEST_F(RunControls, RenderPaceWithoutATimerOnlyLogs) {
  MainFrame* frame = Build(std::nullopt);
  LogCapture log;
  frame->Runs().TimedRender(true);
  EXPECT_TRUE(log.Contains("TimedRender() called before StartTimer()"));
  EXPECT_FALSE(frame->Runs().IsFastRender());
}

// The pace lives in the timer and the fast flag alone: each switch restarts the timer with
// the period it stores, a request for the pace it has already keeps it running, and a new
// timer starts slow whatever the last one ran at.
TEST_F(RunControls, RenderPaceFollowsTheTimersPeriod) {
  MainFrame* frame = Build(std::nullopt);
  frame->Windows().StartTimer();
  // The timer is fetched anew on each call, because StartTimer may have put another in its place.
  auto pace = [frame] {
    const kordal::app::RenderTimer* timer = frame->Windows().GetRenderTimer();
    return std::make_tuple(frame->Runs().IsFastRender(), timer->period, timer->GetInterval(), timer->IsRunning());
  };
  EXPECT_EQ(pace(), std::make_tuple(false, 100u, 100, true));
  frame->Runs().TimedRender(true);
  EXPECT_EQ(pace(), std::make_tuple(true, 10u, 10, true));
  // Stopping the timer by hand makes a restart visible: if the repeated fast request started it
  // again, the last field below would be true.
  frame->Windows().GetRenderTimer()->Stop();
  frame->Runs().TimedRender(true);  // already fast: not restarted
  EXPECT_EQ(pace(), std::make_tuple(true, 10u, 10, false));
  frame->Runs().TimedRender(false);
  EXPECT_EQ(pace(), std::make_tuple(false, 100u, 100, true));
  // Fast again first, otherwise the slow pace after StartTimer would prove nothing.
  frame->Runs().TimedRender(true);
  frame->Windows().StartTimer();
  EXPECT_EQ(pace(), std::make_tuple(false, 100u, 100, true));
}

TEST_F(RunControls, WorkerThreadsQueueOneEventEach) {
  MainFrame* frame = Build(std::nullopt);
  std::vector<wxEventType> seen;
  // The handler does not call Skip, so the events end here and the frame's own reaction to them
  // does not run. It is called from the event loop on this thread, so the vector needs no lock.
  auto note = [&seen](wxCommandEvent& event) {
    EXPECT_EQ(event.GetId(), 0);
    seen.push_back(event.GetEventType());
  };
  frame->Bind(wxEVT_GO_ONLINE, note);
  frame->Bind(wxEVT_GO_OFFLINE, note);
  frame->Bind(wxEVT_START_RECORDING, note);
  frame->Bind(wxEVT_STOP_RECORDING, note);
  LogCapture log;
  // Each true adds 1 from its own thread, so 4 means that every request reported success.
  std::atomic<int> results{0};
  std::vector<std::thread> workers;
  workers.emplace_back([&] { results += kordal::app::RunController::GoOnline(frame); });
  workers.emplace_back([&] { results += kordal::app::RunController::GoOffline(frame); });
  workers.emplace_back([&] { results += kordal::app::RunController::GoStartRecording(frame); });
  workers.emplace_back([&] { results += kordal::app::RunController::GoStopRecording(frame); });
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(results.load(), 4);
  ASSERT_TRUE(kordal::test::RunEventLoopUntil([&] { return seen.size() >= 4; }));
  // Runs the loop a little longer so that a duplicate event would still arrive and push the count
  // past 4.
  kordal::test::RunEventLoopFor(50);
  EXPECT_EQ(seen.size(), 4u);
  // The threads may queue in any order, so the events are counted by type and not compared as a
  // sequence.
  for (wxEventType type :
       std::vector<wxEventType>{wxEVT_GO_ONLINE, wxEVT_GO_OFFLINE, wxEVT_START_RECORDING, wxEVT_STOP_RECORDING})
    EXPECT_EQ(std::count(seen.begin(), seen.end(), type), 1);
  for (const char* text :
       {"Sent go online event", "Sent go offline event", "Sent start recording event", "Sent stop recording event"})
    EXPECT_TRUE(log.Contains(text)) << text;
}

// Needs no fixture. A true result therefore does not mean that a window received the request: with
// a null frame the calls still return true and write their log line.
TEST(RunRequests, WithoutAWindowOnlyTheLogLineIsLeft) {
  LogCapture log;
  EXPECT_TRUE(kordal::app::RunController::GoOnline(nullptr));
  EXPECT_TRUE(kordal::app::RunController::GoOffline(nullptr));
  EXPECT_TRUE(kordal::app::RunController::GoStartRecording(nullptr));
  EXPECT_TRUE(kordal::app::RunController::GoStopRecording(nullptr));
  EXPECT_TRUE(log.Contains("Sent go online event"));
  EXPECT_TRUE(log.Contains("Sent stop recording event"));
}

}  // namespace
