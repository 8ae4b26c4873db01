// The run controller's end of a run: the go-offline request, the acquisition-finished events and the
// stop sequence that waits for the run threads, releases the recording buffer, turns the
// cycle rings into an ordinary data file and puts the window back to offline. The rules live
// in app/run/run_stop.h; this file gives them the window's parts.
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "app/run/run_controller.h"
#include "app/run/run_events.h"
#include "app/run/run_stop.h"
#include "daq/daq_structure.h"
#include "daq/log_entry.h"
#include "diagram/data_source.h"
#include "platform/memory/large_block.h"
#include "realtime/source_data.h"
#include "util/gui/messages.h"

namespace kordal::app {

void RunController::BindRunEvents() {
  stopRetry_ = std::make_unique<wxTimer>(&window_);
  window_.Bind(wxEVT_TIMER, &RunController::OnStopRetry, this, stopRetry_->GetId());
}

void RunController::OnGoOffline(wxCommandEvent&) {
  if (host_.IsClosing() || !daq) return;
  if (daq->vendor == VENDOR_REMOTE) {
    // The remote unit stops itself; its new state arrives as a remote-state event.
    daq->remote_go_offline_request.store(1);
    startRequested = false;
    daq->recording_active.store(0);
    SetRunButtons(kRunStopping);
    return;
  }
  if (daq->daq_status.load() != DAQ_RUNNING) return;
  kordal::daq::LogEntry("MainFrame::OnGoOffline: Setting GUI to stopping");
  SetRunButtons(kRunStopping);
  kordal::daq::LogEntry("MainFrame::OnGoOffline: Setting daq_status to finishing");
  daq->daq_status.exchange(DAQ_FINISHING);
}

void RunController::OnDAQFinished(wxCommandEvent&) { FinishAndCloseIfPending(); }

void RunController::OnDAQFinishedClose(wxCommandEvent&) { FinishAndCloseIfPending(); }

void RunController::FinishAndCloseIfPending() {
  if (host_.IsClosing()) return;
  DAQFinished(true);
  // A close refused while the acquisition finished is carried out now, whichever way the
  // acquisition ended.
  if (daq && daq->close_pending.load() == 1 && !stopPending_) window_.Close(true);
}

bool RunController::WaitForDAQToFinish(uint32_t timeout_ms, int wanted_state) {
  RunWaitHooks hooks;
  hooks.daq = [this] { return daq; };
  hooks.closing = [this] { return host_.IsClosing(); };
  hooks.dispatch = [] { wxYield(); };
  hooks.sleep = runSleeper_;
  return WaitForRunThreads(timeout_ms, static_cast<uint32_t>(wanted_state), hooks).timedOut;
}

void RunController::DAQFinished(bool wait) {
  if (!daq) return;
  wxBusyCursor busy;
  host_.SetStatusField(0, _("Finishing DAQ..."));
  host_.SetApplicationProgress(0);
  if (uint32_t running = DAQ_RUNNING; daq->daq_status.compare_exchange_strong(running, DAQ_FINISHING))
    kordal::daq::LogEntry("MainFrame::DAQFinished: DAQ status was running so set to finishing");
  // The run's end ends its recording too (or one whose end is still on its way to the
  // window): saved or refused like any other, before the recording buffer is released.
  if (recordingToFinish_)
    StopRecording();
  else
    UpdateRecordingState(false);
  LetSystemSleep();
  TimedRender(false);
  stopWaitedForThreads_ = wait;
  if (wait) {
    host_.SetStatusField(0, _("Waiting for DAQ to finish..."));
    WaitForDAQToFinish(30000, THREAD_DONE);
    if (!daq) return;
  }
  if (AnyRunThreadAlive(*daq, wait, !wait)) {
    // Releasing or rotating the rings now would pull the data from under a running thread:
    // the window stays stopping and looks again every second.
    kordal::daq::LogEntry("MainFrame::DAQFinished: Run threads are still running; the data is kept until they end");
    wxUserMessageBox(_("The acquisition threads did not finish in time. The acquired data is kept and the stop "
                       "completes as soon as they have ended."),
                     wxICON_WARNING);
    stopPending_ = true;
    WakeRunThreads(daq);
    stopRetry_->StartOnce(kStopRetryInterval);
    return;
  }
  CompleteStop();
}

void RunController::OnStopRetry(wxTimerEvent&) {
  if (!stopPending_ || !daq || host_.IsClosing()) return;
  WakeRunThreads(daq);
  if (AnyRunThreadAlive(*daq, stopWaitedForThreads_, !stopWaitedForThreads_)) {
    stopRetry_->StartOnce(kStopRetryInterval);
    return;
  }
  wxBusyCursor busy;
  kordal::daq::LogEntry("MainFrame::DAQFinished: The last run thread has ended; completing the stop");
  CompleteStop();
  if (daq && daq->close_pending.load() == 1) window_.Close(true);
}

void RunController::CompleteStop() {
  stopPending_ = false;
  // The XCP slave sends the cycles the run's analysis has finished, the last ones included, and
  // is held away from the rings while they become the data file.
  stopXCPPaused_ = PauseXCPThread();
  // Every run thread has ended (AnyRunThreadAlive): the joins return at once, and the next
  // start finds no thread that could still reach for this run's wait objects.
  JoinRunThreads(&runThreads_);
  if (daq->capture_source) {
    host_.SetStatusField(0, _("Releasing recording buffer..."));
    ReleaseRecordingBuffer(daq);
  }
  if (daq->close_pending.load() == 0 && daq->daq_source) {
    const auto& display = residentThreads_.displayThread;
    const kordal::acquisition::DisplayMark shown{
        daq->display_cycle.load(), display ? display->CycleRingFull() : daq->display_ring_wrapped.load() != 0};
    const kordal::acquisition::DisplayMark last = LastAnalysedMark(daq, shown);
    daq->display_cycle.store(last.cycle);
    EndOfRunInput input;
    input.mark = last.cycle;
    input.ringFull = last.ring_full;
    input.status = [this](const char* format, const std::string& name) {
      host_.SetStatusField(0, wxString::Format(wxGetTranslation(format), wxString::FromUTF8(name)));
      window_.Update();
    };
    ProcessEndOfRun(daq, daq->daq_source->file, daq->daq_source->analysis, input);
  }
  host_.SetStatusField(0, _("Tidying up DAQ..."));
  ResolveCANOutputSignals(daq);
  host_.UpdateMaxCycles();
  // The views take the cycles the run left: a data list no longer reads the ring's empty slots.
  host_.ClearAllDiagrams();
  ReturnToOffline(daq, stopXCPPaused_);
  SetRunButtons(kRunOffline);
  host_.SetStatusField(0, wxString());
  startRequested = false;
  // The run's threads and their buffers are gone: what the allocator keeps of them goes back.
  kordal::memory::ReturnFreeMemory();
}

}  // namespace kordal::app
