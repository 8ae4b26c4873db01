// Stopping a run in the main window under Xvfb: the go-offline request, the stop sequence
// with its wait counted instead of slept, the stop that waits for run threads that outlived
// the wait, and a close asked for while the acquisition finishes.
#include <gtest/gtest.h>
#include <wx/app.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "analysis/analysis_collection.h"
#include "analysis/filedata.h"
#include "app/main_frame.h"
#include "app/run/run_events.h"
#include "diagram/data_source.h"
#include "gui_support.h"
#include "main_frame_fixture.h"
#include "support/log_capture.h"

namespace {

using std::chrono::milliseconds;

class RunStop : public kordal::test::MainFrameTest {
 protected:
  RunStop() : MainFrameTest("kordal_run_stop") {}

  void SetUp() override {
    MainFrameTest::SetUp();
    MakeFrame(wxSize(900, 500));
    // The window may go after the fixture (a frame left stopping is deleted at the clean-up
    // of the whole program): the handler holds only what it shares with the fixture.
    frame_->Bind(wxEVT_DESTROY, [destroyed = destroyed_, frame = frame_](wxWindowDestroyEvent& event) {
      if (event.GetEventObject() == frame) *destroyed = true;
      event.Skip();
    });
    frame_->Show();
    frame_->Runs().SetRunSleeper([this](milliseconds) {
      ++sleeps_;
      if (on_sleep_) on_sleep_(sleeps_);
    });
    daq_ = frame_->GetDAQ();
    daq_->cycles = 4;
    daq_->buffer_cycles = 2;
    daq_->stats_cycles = 2;
    daq_->clock_type = CLOCK_CRANK_ANGLE;
    ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(daq_, 1));
    BuildLiveData();
    daq_->daq_source = &live_;
    frame_->Runs().SetRunButtons(kRunOnline);
  }
  void TearDown() override {
    if (*destroyed_)
      frame_ = nullptr;  // the test closed it
    else if (frame_ && frame_->GetDAQ())
      frame_->GetDAQ()->daq_source = nullptr;
    MainFrameTest::TearDown();
    Release_AnalysisCollection(live_.analysis);
    std::free(live_.analysis);
    Release_FileData(live_.file);
    std::free(live_.file);
  }

  // One crank-angle channel on a ring of 6 cycles, each cycle's values its ring position.
  void BuildLiveData() {
    live_.file = Create_FileData();
    live_.file->number_of_cycles = 4;
    live_.file->number_of_channels = 1;
    live_.file->channels = static_cast<ChannelData*>(std::calloc(1, sizeof(ChannelData)));
    Initialise_Channel(&live_.file->channels[0]);
    ChannelData& c = live_.file->channels[0];
    c.abscissa.type = ABSCISSA_CRANKANGLE;
    c.samples_per_cycle = 2;
    c.data = static_cast<float*>(std::malloc(12 * sizeof(float)));
    for (int k = 0; k < 12; ++k) c.data[k] = static_cast<float>(k / 2);
    live_.analysis = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
  }
  float FirstCycle() const { return live_.file->channels[0].data[0]; }
  // The acquisition thread has ended and the one analysis slot is at `slot_state`.
  void RunEnded(uint32_t slot_state) {
    daq_->daq_status.store(DAQ_ENDED);
    daq_->slot_states[0].store(slot_state);
    daq_->state_stats.store(THREAD_DONE);
    daq_->state_recording.store(THREAD_DONE);
    daq_->display_cycle.store(2);
    daq_->display_ring_wrapped.store(0);
    daq_->analysed_counts[0].store(2);  // the display's last pass saw every cycle analysed
  }

  DAQStructure* daq_ = nullptr;
  DataSource live_;
  std::shared_ptr<bool> destroyed_ = std::make_shared<bool>(false);
  int sleeps_ = 0;
  std::function<void(int)> on_sleep_;
};

TEST_F(RunStop, GoOfflineActsOnlyOnARunningAcquisition) {
  wxCommandEvent event(wxEVT_GO_OFFLINE, 0);
  for (uint32_t status : {DAQ_OFFLINE, DAQ_STARTING, DAQ_FINISHING, DAQ_ENDED}) {
    daq_->daq_status.store(status);
    frame_->Runs().OnGoOffline(event);
    EXPECT_EQ(daq_->daq_status.load(), status);
    EXPECT_EQ(frame_->Runs().GetGuiRunState(), kRunOnline);
  }
  LogCapture log;
  daq_->daq_status.store(DAQ_RUNNING);
  frame_->Runs().OnGoOffline(event);
  EXPECT_EQ(daq_->daq_status.load(), DAQ_FINISHING);
  EXPECT_EQ(frame_->Runs().GetGuiRunState(), kRunStopping);
  EXPECT_TRUE(log.Contains("Setting GUI to stopping"));
  EXPECT_TRUE(log.Contains("Setting daq_status to finishing"));
}

TEST_F(RunStop, GoOfflineOfARemoteUnitAsksTheUnit) {
  daq_->vendor = VENDOR_REMOTE;
  daq_->daq_status.store(DAQ_OFFLINE);
  daq_->recording_active.store(1);
  wxCommandEvent event(wxEVT_GO_OFFLINE, 0);
  frame_->Runs().OnGoOffline(event);
  EXPECT_EQ(daq_->remote_go_offline_request.load(), 1);
  EXPECT_EQ(daq_->recording_active.load(), 0);
  EXPECT_EQ(frame_->Runs().GetGuiRunState(), kRunStopping);
  EXPECT_EQ(daq_->daq_status.load(), DAQ_OFFLINE);
}

TEST_F(RunStop, AFinishedRunReturnsToOfflineWithLinearData) {
  LogCapture log;
  RunEnded(THREAD_DONE);
  wxCommandEvent recorded(wxEVT_RECORDING_PROGRESS, 0);
  recorded.SetExtraLong(60);
  frame_->GetEventHandler()->ProcessEvent(recorded);
  wxQueueEvent(frame_, new wxCommandEvent(wxEVT_DAQ_FINISHED_CLOSE, 0));
  ASSERT_TRUE(kordal::test::RunEventLoopUntil([&] { return daq_->daq_status.load() == DAQ_OFFLINE; }));
  EXPECT_EQ(sleeps_, 1);
  EXPECT_TRUE(log.Contains("All threads present and correct after 50 ms"));
  EXPECT_EQ(frame_->Runs().GetGuiRunState(), kRunOffline);
  EXPECT_EQ(daq_->slot_states[0].load(), THREAD_IDLE);
  EXPECT_EQ(daq_->state_recording.load(), THREAD_IDLE);
  // The recording's indicator back at 0, and no long operation left in the status bar.
  EXPECT_EQ(frame_->Status().GetRecordingProgress(), 0);
  EXPECT_EQ(frame_->Status().GetProgressValue(), -1);
  // Cycles 2 .. 5 were never analysed.
  EXPECT_EQ(live_.file->channels[0].data[4], 0.0f);
  EXPECT_EQ(FirstCycle(), 0.0f);
  EXPECT_EQ(live_.file->channels[0].data[2], 1.0f);
  EXPECT_FALSE(*destroyed_);
}

TEST_F(RunStop, NothingIsReleasedWhileARunThreadLives) {
  LogCapture log;
  RunEnded(THREAD_RUNNING);
  daq_->display_ring_wrapped.store(1);
  daq_->display_cycle.store(3);
  frame_->Runs().DAQFinished(true);
  EXPECT_EQ(sleeps_, 601);
  EXPECT_TRUE(log.Contains("Timed out waiting for DAQ threads to complete"));
  EXPECT_TRUE(frame_->Runs().IsStopPending());
  EXPECT_EQ(daq_->daq_status.load(), DAQ_ENDED);
  EXPECT_EQ(daq_->slot_states[0].load(), THREAD_RUNNING);
  EXPECT_EQ(FirstCycle(), 0.0f);  // not rotated
  // A close now is refused and remembered.
  EXPECT_FALSE(frame_->Close(false));
  EXPECT_EQ(daq_->close_pending.load(), 1);
  kordal::test::RunEventLoopFor(1300);
  EXPECT_TRUE(frame_->Runs().IsStopPending());
  daq_->slot_states[0].store(THREAD_DONE);
  ASSERT_TRUE(kordal::test::RunEventLoopUntil([&] { return *destroyed_; }, 3000));
  frame_ = nullptr;
}

TEST_F(RunStop, ACloseDuringTheWaitSkipsTheProcessingAndClosesAfterwards) {
  RunEnded(THREAD_RUNNING);
  daq_->display_ring_wrapped.store(1);
  daq_->display_cycle.store(3);
  on_sleep_ = [this](int n) {
    if (n == 2) {
      EXPECT_FALSE(frame_->Close(false));
    }
    if (n == 4) daq_->slot_states[0].store(THREAD_DONE);
  };
  wxQueueEvent(frame_, new wxCommandEvent(wxEVT_DAQ_FINISHED_CLOSE, 0));
  ASSERT_TRUE(kordal::test::RunEventLoopUntil([&] { return *destroyed_; }));
  EXPECT_EQ(sleeps_, 5);          // the pass that finds every thread done sleeps too
  EXPECT_EQ(FirstCycle(), 0.0f);  // a full ring at mark 3 would have started with cycle 5
}

}  // namespace
