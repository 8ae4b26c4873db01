// MainFrame's end of a run: the go-offline request, the acquisition-finished events and the
// stop sequence that waits for the run threads, releases the recording buffer, turns the
// cycle rings into an ordinary data file and puts the window back to offline. The rules live
// in app/run/run_stop.h; this file gives them the window's parts.
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "app/main_frame.h"
#include "app/run/run_events.h"
#include "app/run/run_stop.h"
#include "daq/log_entry.h"
#include "diagram/data_source.h"
#include "platform/memory/large_block.h"
#include "realtime/source_data.h"
#include "util/gui/messages.h"

void MainFrame::BindRunEvents() {
  stopRetry_ = std::make_unique<wxTimer>(this);
  Bind(wxEVT_TIMER, &MainFrame::OnStopRetry, this, stopRetry_->GetId());
}

void MainFrame::OnGoOffline(wxCommandEvent&) {
  if (closing || !daq) return;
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

void MainFrame::OnDAQFinished(wxCommandEvent&) {
  if (closing) return;
  DAQFinished(true);
  // A close refused while the acquisition finished is carried out now, whichever way the
  // acquisition ended.
  if (daq && daq->close_pending.load() == 1 && !stopPending_) Close(true);
}

void MainFrame::OnDAQFinishedClose(wxCommandEvent&) {
  if (closing) return;
  DAQFinished(true);
  if (daq && daq->close_pending.load() == 1 && !stopPending_) Close(true);
}

bool MainFrame::WaitForDAQToFinish(uint32_t timeout_ms, int wanted_state) {
  kordal::app::RunWaitHooks hooks;
  hooks.daq = [this] { return daq; };
  hooks.closing = [this] { return closing; };
  hooks.dispatch = [] { wxYield(); };
  hooks.sleep = runSleeper_;
  return kordal::app::WaitForRunThreads(timeout_ms, static_cast<uint32_t>(wanted_state), hooks).timedOut;
}

void MainFrame::DAQFinished(bool wait) {
  if (!daq) return;
  wxBusyCursor busy;
  Status().SetStatusField(0, _("Finishing DAQ..."));
  Status().SetApplicationProgress(0);
  if (uint32_t running = DAQ_RUNNING; daq->daq_status.compare_exchange_strong(running, DAQ_FINISHING))
    kordal::daq::LogEntry("MainFrame::DAQFinished: DAQ status was running so set to finishing");
  UpdateRecordingState(false);
  kordal::app::LetSystemSleep();
  TimedRender(false);
  stopXCPPaused_ = PauseXCPThread();
  stopWaitedForThreads_ = wait;
  if (wait) {
    Status().SetStatusField(0, _("Waiting for DAQ to finish..."));
    WaitForDAQToFinish(30000, THREAD_DONE);
    if (!daq) return;
  }
  if (kordal::app::AnyRunThreadAlive(*daq, wait, !wait)) {
    // Releasing or rotating the rings now would pull the data from under a running thread:
    // the window stays stopping and looks again every second.
    kordal::daq::LogEntry("MainFrame::DAQFinished: Run threads are still running; the data is kept until they end");
    wxUserMessageBox(_("The acquisition threads did not finish in time. The acquired data is kept and the stop "
                       "completes as soon as they have ended."),
                     wxICON_WARNING);
    stopPending_ = true;
    kordal::app::WakeRunThreads(daq);
    stopRetry_->StartOnce(kStopRetryInterval);
    return;
  }
  CompleteStop();
}

void MainFrame::OnStopRetry(wxTimerEvent&) {
  if (!stopPending_ || !daq || closing) return;
  kordal::app::WakeRunThreads(daq);
  if (kordal::app::AnyRunThreadAlive(*daq, stopWaitedForThreads_, !stopWaitedForThreads_)) {
    stopRetry_->StartOnce(kStopRetryInterval);
    return;
  }
  wxBusyCursor busy;
  kordal::daq::LogEntry("MainFrame::DAQFinished: The last run thread has ended; completing the stop");
  CompleteStop();
  if (daq && daq->close_pending.load() == 1) Close(true);
}

void MainFrame::CompleteStop() {
  stopPending_ = false;
  // Every run thread has ended (AnyRunThreadAlive): the joins return at once, and the next
  // start finds no thread that could still reach for this run's wait objects.
  kordal::app::JoinRunThreads(&runThreads_);
  if (daq->capture_source) {
    Status().SetStatusField(0, _("Releasing recording buffer..."));
    kordal::app::ReleaseRecordingBuffer(daq);
  }
  if (daq->close_pending.load() == 0 && daq->daq_source) {
    kordal::app::EndOfRunInput input;
    input.mark = daq->display_cycle.load();
    const auto& display = residentThreads_.displayThread;
    input.ringFull = display ? display->CycleRingFull() : daq->display_ring_wrapped.load() != 0;
    input.status = [this](const char* format, const std::string& name) {
      Status().SetStatusField(0, wxString::Format(wxGetTranslation(format), wxString::FromUTF8(name)));
      Update();
    };
    kordal::app::ProcessEndOfRun(daq, daq->daq_source->file, daq->daq_source->analysis, input);
  }
  Status().SetStatusField(0, _("Tidying up DAQ..."));
  ResolveCANOutputSignals(daq);
  UpdateMaxCycles();
  kordal::app::ReturnToOffline(daq, stopXCPPaused_);
  SetRunButtons(kRunOffline);
  Status().SetStatusField(0, wxString());
  startRequested = false;
  // The run's threads and their buffers are gone: what the allocator keeps of them goes back.
  kordal::memory::ReturnFreeMemory();
}
