#pragma once
// The end of a run without the window: waiting for the run threads, releasing the recording
// buffer, turning the cycle rings of the live data file into an ordinary data file, and
// putting the record back to offline.
//
// MainFrame::DAQFinished (app/run/main_frame_stop.cpp) runs these on the GUI thread with its
// window parts passed in as hooks; the tests run them on small rings without a display.
//
// The end-of-run processing (ProcessEndOfRun) takes the newest analysed cycles of every ring
// into chronological order from cycle 0 (each ring rotated once, in place), zeroes what was
// never analysed, and recomputes the statistics over the result. It must only run once no run
// thread uses the rings: FinishRun refuses to release or process anything while a run thread
// is still alive, so that a wait that timed out never frees data under a running thread.
//
// Reports: log entries at the message severity prefixed "MainFrame::DAQFinished: " or
// "MainFrame::WaitForDAQToFinish: "; a classification buffer that cannot be allocated is
// reported as a failed allocation (LOG_FATAL, which ends the process only when the debug
// level lets it through) and zeroed.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "acquisition/pacing_rules.h"
#include "analysis/analysis_collection.h"
#include "analysis/filedata.h"
#include "app/run/run_control.h"
#include "daq/daq_structure.h"

namespace kordal::app {

// What the processing reads of the run, as the stop sequence found it.
struct EndOfRunInput {
  uint32_t mark = 0;      // L: the analysed-cycle mark
  bool ringFull = false;  // F: the cycle ring was filled once in the run
  // Status texts: an untranslated format with one "%s" (the channel name) or none.
  std::function<void(const char* format, const std::string& name)> status;
  // Where a new classification buffer comes from (tests make it fail).
  void* (*allocate)(std::size_t) = std::malloc;
};

// The end-of-run processing of the live data file `file` and its analysis `collection` (see
// the header's paragraph). Nothing while a close of the main window is pending, nor for a
// null record, file or collection. Afterwards a crank-angle run's file shows the cycles it
// holds: the record's `cycles` once the ring was filled, else the L cycles analysed (the rest of
// the ring stays as reserve); a time-based run's file shows the record's `cycles`.
void ProcessEndOfRun(DAQStructure* daq, FileData* file, AnalysisCollection* collection, const EndOfRunInput& input);

// The display's mark brought up to the slots' last analysed counts, once the run's threads have
// ended: the end of the run keeps every cycle its analysis finished, the last few since the
// display's final pass included. `shown` where the run has no slots.
kordal::acquisition::DisplayMark LastAnalysedMark(DAQStructure* daq, kordal::acquisition::DisplayMark shown);

// The process-wide flag that a stop waits for the run threads (the close handler refuses to
// close while it is set).
bool RunWaitInProgress();

// How the wait for the run threads ended.
struct RunWaitResult {
  bool timedOut = false;
  uint32_t elapsedMs = 0;
  uint32_t passes = 0;
};

// The window's parts of the wait.
struct RunWaitHooks {
  std::function<DAQStructure*()> daq;  // the record; null once the window released it
  std::function<bool()> closing;       // the main window's closing flag
  std::function<void()> dispatch;      // runs the pending GUI events once
  Sleeper sleep;                       // empty: SleepFor
};

// MainFrame::WaitForDAQToFinish: passes of 50 ms until every run thread (the acquisition
// thread through the DAQ status, the analysis slots, and the CAN output, statistics, VISION,
// low-speed input and recording threads; the optional ones only when they exist) is in
// `wanted_state`, broadcasting each waiting thread's condition without its mutex; every pass
// sleeps once, so a wait that finds everything done reports 50 ms. Gives up in the pass that
// takes the elapsed time above `timeout_ms` (30000: 601 sleeps, 30050 ms). A closing main
// window ends the wait as if it had succeeded.
RunWaitResult WaitForRunThreads(uint32_t timeout_ms, uint32_t wanted_state, const RunWaitHooks& hooks);

// True while a run thread of the record has not ended: the acquisition thread (when
// `acquisition_started`) before its exit set the status to DAQ_ENDED, or an analysis slot or
// the CAN output, statistics, VISION, low-speed input or recording thread running or
// finishing, or, with `initialising_counts`, still initialising. After a full wait a state
// still at initialising belongs to a thread that never started (the start marks every run
// thread it means to create), so the stop after a wait passes false.
bool AnyRunThreadAlive(const DAQStructure& daq, bool acquisition_started = true, bool initialising_counts = true);

// Wakes every run thread's condition without its mutex, so that a thread in a timed wait
// sees the finishing status and ends.
void WakeRunThreads(DAQStructure* daq);

// Releases what the recording buffer (the DAQ file data source) holds: its channels, their
// array and its analysis collection; the source itself stays for the next run. False, with
// nothing done, without a source.
bool ReleaseRecordingBuffer(DAQStructure* daq);

// Steps 14 to 17 of the stop: every run thread's state and the resident display and
// low-speed output threads' states to idle, the DAQ status to offline, the XCP refresh
// request when the XCP slave was paused for the stop, and the sub-state to 0.
void ReturnToOffline(DAQStructure* daq, bool xcp_paused);

}  // namespace kordal::app
