#pragma once
// The recording thread of a run (`wxRecordingThread`): follows the recorded cycles and reports
// the recording's progress and its end to the main window, and writes the low-speed log
// (project/low_speed_log.h).
//
// The acquisition start creates it with the run's recording pair and runs it. Its
// construction resolves the low-speed log items, so the analysis results they need are
// switched on before the analysis threads, created after it, begin. It sleeps on its condition
// (broadcast by the acquisition thread after every cycle) and, after each wake-up or time-out,
// makes one pass: RecordingProgress over the DAQStructure, then the low-speed log's share,
// then `time_recording` gets the pass's duration. It posts through the run's EventSink, never
// touching a window: the recorded percentage whenever it changes, and the recording-finished
// event once every analysed channel has recorded the cycles asked for, or once a recording
// ended before that. It ends with the run (daq/run_consumer_thread.h), closing the log, with
// `state_recording` THREAD_FINISHING and then THREAD_DONE; its thread id is entry 8 of
// `thread_ids`.
#include <condition_variable>
#include <cstdint>
#include <optional>

#include "acquisition/acquisition_events.h"
#include "daq/daq_structure.h"
#include "daq/run_consumer_thread.h"
#include "project/low_speed_log.h"

namespace kordal::project {

// What one pass asks the thread to post.
struct RecordingReport {
  std::optional<int32_t> progress;  // a percentage that differs from the last one posted
  bool finished = false;            // the recording-finished event
  uint32_t recordedCycles = 0;      // for the finished line: `recorded_cycles` after the pass
};

// The progress rule of the recording thread, one call per pass. A recording is done when
// every analysed channel's recorded count has reached `recording_cycles`, or when the
// recording flag dropped since the last pass. While not done, and once more on the pass that
// finds it done, the recorded cycles are the least recorded count (0 before the reference
// channel has acquired a cycle, 1 while the acquisition searches for its synchronisation);
// they raise `recorded_cycles` and give the percentage, truncated. The pass that finds it done
// also reports it finished. A recording that begins (the flag rises, or `recording_epoch`
// moved on since the last pass: one ended and the next began in between) counts as not done
// before, so one that reached its target before the first pass that sees it still reports
// its end. Reads the slot arrays of `daq`, which the run keeps in place.
class RecordingProgress {
 public:
  RecordingReport Pass(DAQStructure* daq);

 private:
  int32_t lastPercent_ = -1;
  uint32_t epoch_ = 0;
  bool done_ = true;
  bool previousDone_ = true;
  bool previousRecording_ = false;
};

class RecordingThread : public kordal::daq::RunConsumerThread {
 public:
  // Uses the record's recording mutex and the given condition (the record's recording
  // condition); `events` receives the reports (null: they are only logged); `clocks` are the
  // low-speed log's.
  RecordingThread(kordal::acquisition::EventSink* events, DAQStructure* daq, std::condition_variable* condition,
                  LogClocks clocks = SystemLogClocks());

 protected:
  void Pass() override;
  void WaitTimedOut() override;
  void Starting() override;
  void Ending() override;

 private:
  kordal::acquisition::EventSink* events_;
  RecordingProgress progress_;
  LowSpeedLog log_;
};

}  // namespace kordal::project
