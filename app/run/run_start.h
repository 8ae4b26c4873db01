#pragma once
// Starting a run of the acquisition: the main window's StartDAQ without its window.
//
// StartRun turns an offline, configured acquisition into a running one in one pass on the
// GUI thread: it refuses a start the system is not ready for (with a box naming the reason),
// makes sure the hardware's acquisition rate is known and the live structures fit it
// (rebuilding them only in clock-interpolation mode), prepares every channel's analysis
// requests, resets the live data, asks for a higher process priority, joins the previous
// run's threads, replaces the run's wait objects and slot arrays, deletes the previous run's
// thread objects, and creates and runs the run threads, the acquisition thread last. The window's parts come in through
// RunStartHooks and the threads through a RunThreadFactory, so the sequence runs in tests
// without a display and with threads that fail on purpose.
//
// Progress goes to the hooks' `progress` ("0%" .. "100%", status field 1); every way out
// leaves that field empty. Boxes go through `messageBox` with the untranslated text; the
// caller translates and captions them "KordalRT". Log lines are entries prefixed
// "MainFrame::StartDAQ: ".
//
// Beyond the plain sequence:
// - A start that fails while creating threads first stops the threads that did start
//   (DAQStatus finishing, every wait object woken, each thread asked to end and joined), and
//   only then hands over to `finished`, so that nothing is released under a running thread.
// - The XCP slave is paused while the slot arrays (its time stamps among them) are replaced,
//   and refreshed afterwards.
// - An encoder resolution of 0 in clock interpolation is refused like a too-low rate.
// - The expected time-channel length (rate x cold-start buffer) is computed in 64 bits.
//
// GUI thread only; never while a run is active (the caller checks the DAQStatus and its
// run-requested flag).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/acquisition_events.h"
#include "app/shared/box_codes.h"
#include "daq/daq_structure.h"

namespace kordal::app {

struct ResidentThreads;

// One run thread as the start and the stop see it.
class RunThread {
 public:
  virtual ~RunThread() = default;
  // Starts the thread with `priority`; false when it could not be started (the thread
  // itself logs its "Could not start ...!" line).
  virtual bool Run(uint32_t priority) = 0;
  // Asks the thread to end at its next check; any thread.
  virtual void Delete() = 0;
  // Joins the thread; nothing when it never ran.
  virtual void Wait() = 0;
  // True from a successful Run until the thread has ended by itself or on request.
  virtual bool IsRunning() const = 0;
};

enum class RunThreadKind { kCANOutput, kVision, kLSInput, kRecording, kAnalysis, kStatistics, kAcquisition };

// Makes the run threads. The default (NewRunThreadFactory) builds the program's threads.
class RunThreadFactory {
 public:
  virtual ~RunThreadFactory() = default;
  // The thread of `kind` for `daq` (`slot` for an analysis thread), not yet running; null
  // when it could not be made.
  virtual std::unique_ptr<RunThread> Make(RunThreadKind kind, DAQStructure* daq, uint32_t slot) = 0;
};

// The program's threads; their boxes and end-of-run events go to `sink` (null: logged only).
std::unique_ptr<RunThreadFactory> NewRunThreadFactory(kordal::acquisition::EventSink* sink);

// The run threads of the current or last run. Between runs they hold the ended threads of
// the last one, which the next start (or the program's end) deletes.
struct RunThreads {
  std::unique_ptr<RunThread> acquisition;
  std::unique_ptr<RunThread> canOutput;
  std::unique_ptr<RunThread> statistics;
  std::unique_ptr<RunThread> vision;
  std::unique_ptr<RunThread> lsInput;
  std::unique_ptr<RunThread> recording;
  std::vector<std::unique_ptr<RunThread>> analysis;  // one per channel slot

  // Every thread that exists, consumers first and the acquisition thread last.
  std::vector<RunThread*> All() const;
};

// The window's parts of the start. Any hook may be empty: it is skipped (a box then answers
// as a headless one would: No to a question).
struct RunStartHooks {
  std::function<void(const std::string& text)> progress;              // status field 1
  std::function<int(const std::string& text, int style)> messageBox;  // answers kAnswerYes or another button
  std::function<void()> clearRunRequested;
  std::function<void(bool suspend)> suspendDisplay;  // the display-update guard
  std::function<bool()> pauseXCP;                    // true when a running XCP slave was asked to pause
  std::function<void()> refreshXCP;                  // the XCP slave re-reads its addresses and serves on
  std::function<void()> clearAllDiagrams;
  std::function<uint32_t()> cycleCount;               // the window's largest cycle count
  std::function<void(uint32_t count)> setCycleCount;  // stores it and sets the slider's range
  std::function<void(uint32_t cycle)> setCurrentCycle;
  std::function<void()> prepareViewsForRun;  // shown views mark the results they plot
  std::function<void(bool fast)> timedRender;
  // The wind-down of a start that failed while creating threads (the stop's sequence
  // without its wait; the threads have already ended). It leaves the DAQStatus offline and
  // clears the run-requested flag; empty: the start does both itself.
  std::function<void()> finished;
};

// See the header's paragraph. True when every run thread was created and started; false
// when the start was refused or a thread failed. `resident` gives the four resident
// conditions the run hands to the acquisition thread (null: left as they are).
bool StartRun(DAQStructure* daq, RunThreads* threads, const ResidentThreads* resident, RunThreadFactory& factory,
              const RunStartHooks& hooks);

// The least stop: sets a starting or running DAQStatus to finishing, wakes every run wait
// object, asks every run thread to end and joins them all, then returns every run thread's
// state and every slot's state to idle and the DAQStatus to offline. The thread objects,
// wait objects and slot arrays are kept for the next start. Nothing for null arguments.
void StopRunThreads(DAQStructure* daq, RunThreads* threads);

// Joins every thread of the run, in the order of RunThreads::All; each must have ended or
// been asked to end (a join waits for it). Nothing for null.
void JoinRunThreads(RunThreads* threads);

// A run's hold on the system: a higher process priority is asked for by StartRun itself;
// keeping the machine awake is this pair. KeepSystemAwake takes the login manager's sleep
// inhibitor (platform/power) for the run; where it cannot (no system bus, a refusal) the
// first failure of the process is logged and the run goes on. LetSystemSleep releases it
// and returns the process to normal priority; the stop calls it, also after a failed start.
void KeepSystemAwake();
void LetSystemSleep();

// Deletes the thread objects of an ended run (the program's end); nothing for null.
void DeleteRunThreads(RunThreads* threads);

// The ratio that marks a channel's filter as too far from the acquisition rate: rate over
// the frequency the filter type uses (FIR low pass the lower frequency, high pass the upper,
// band pass and band barrier the smaller of the two), 0 for other filter types.
double FilterRatio(uint32_t rate, int32_t filter_type, float lower, float upper);

// True when clock interpolation cannot follow the encoder: rate over pulses per revolution,
// in single precision, below 1000, or no pulses at all.
bool EncoderRateTooLow(uint32_t rate, uint32_t encoder_resolution);

}  // namespace kordal::app
