/*
 * Turns the run's acquisition counters into progress and end-of-recording reports, one pass at a
 * time. RecordingThread::Pass hands the shared DAQStructure to RecordingProgress, posts what the
 * returned report holds, and then gives the low-speed log its turn. RecordingProgress keeps the
 * outcome of the previous pass, so unchanged counters produce no second report. Starting begins
 * the log and Ending ends it, so the two must bracket the passes.
 */
#include "project/recording_thread.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "daq/log_entry.h"
#include "platform/threads/thread_name.h"
#include "util/utilities.h"

namespace kordal::project {

namespace {

constexpr uint32_t kRecordingIdSlot = 8;

// The sub-states in which the acquisition looks for its synchronisation: the first cycle is
// shown as begun.
bool Synchronising(uint32_t sub_state) {
  switch (sub_state) {
    case SEARCHING_FOR_MISSING_TOOTH:
    case DETERMINING_720_SYNC:
    case READY_TO_ACQUIRE:
    case ACQUIRING:
    case SEARCHING_FOR_CAMSHAFT_PATTERN:
    case DISCARDING_TEETH_FOR_SYNC: return true;
    default: return false;
  }
}

bool EveryChannelRecorded(const DAQStructure& daq) {
  return FewestRecordedCycles(daq, daq.recording_cycles) >= daq.recording_cycles;
}

// The result never exceeds the target: with a target of 300 and the slowest channel at 120 it is
// 120, and with that channel at 310 it is 300.
uint32_t RecordedSoFar(const DAQStructure& daq) {
  const uint32_t target = daq.recording_cycles;
  const uint32_t reference = daq.reference_slot.load();
  // A missing count array or a reference slot out of range counts as nothing acquired, which
  // leaves the answer to the sub-state.
  const uint32_t acquired =
      daq.acquired_counts != nullptr && reference < daq.slot_count ? daq.acquired_counts[reference].load() : 0;
  uint32_t recorded = 0;
  if (acquired > 0) {
    recorded = FewestRecordedCycles(daq, target);
  } else {
    recorded = Synchronising(daq.daq_sub_state.load()) ? 1 : 0;
  }
  return std::min(recorded, target);
}

}  // namespace

RecordingReport RecordingProgress::Pass(DAQStructure* daq) {
  RecordingReport report;
  if (daq == nullptr) return report;
  const bool recording = daq->recording_active.load() == 1;
  const uint32_t epoch = daq->recording_epoch.load();
  // Without this a recording filled between two passes would never be reported finished,
  // and so never saved.
  if (recording && (!previousRecording_ || epoch != epoch_)) previousDone_ = false;
  epoch_ = epoch;
  // With no recording now and none on the last pass, `done_` keeps its value, so idle passes stay
  // silent.
  if (recording)
    done_ = EveryChannelRecorded(*daq);
  else if (previousRecording_)
    done_ = true;
  // If pass 9 finds the target reached, `done_` is true and `previousDone_` still false, so the
  // end is reported; on pass 10 both are true and the block is skipped.
  if (!done_ || !previousDone_) {
    const uint32_t recorded = RecordedSoFar(*daq);
    // The shared count is only ever raised here, so a lower reading cannot move it back.
    if (recorded > daq->recorded_cycles.load()) daq->recorded_cycles.store(recorded);
    const int32_t percent = RecordedPercent(recorded, daq->recording_cycles);
    if (percent != lastPercent_) {
      report.progress = percent;
      lastPercent_ = percent;
    }
    report.finished = done_;
    report.recordedCycles = daq->recorded_cycles.load();
  }
  previousDone_ = done_;
  previousRecording_ = recording;
  return report;
}

RecordingThread::RecordingThread(kordal::acquisition::EventSink* events, DAQStructure* daq,
                                 std::condition_variable* condition, LogClocks clocks)
    : RunConsumerThread("Recording Thread", daq, daq ? daq->recording_mutex : nullptr, condition,
                        daq ? &daq->state_recording : nullptr),
      events_(events ? events : &kordal::acquisition::LoggingEventSink()),
      log_(std::move(clocks)) {
  ResolveLSLogItems(daq);
}

void RecordingThread::Starting() {
  SetThreadName(kCurrentThread, "Recording Thread");
  // Must run on the recording thread itself, since the id stored is the calling thread's.
  daq()->thread_ids[kRecordingIdSlot].store(static_cast<uint32_t>(kordal::threads::CurrentThreadId()));
  log_.Begin(*daq());
}

void RecordingThread::Ending() {
  daq()->state_recording.store(THREAD_FINISHING);
  log_.End(daq());
}

void RecordingThread::Pass() {
  const auto started = std::chrono::steady_clock::now();
  const RecordingReport report = progress_.Pass(daq());
  if (report.progress) events_->PostRecordingProgress(*report.progress);
  if (report.finished) {
    events_->PostEvent(kordal::acquisition::RunEvent::kRecordingFinished);
    kordal::daq::LogEntry("Recording done after %u cycles, started on cycle %u", report.recordedCycles,
                          daq()->recording_start_cycle.load());
  }
  log_.Pass(daq());
  // Covers posting, logging and the low-speed log's share; 1500 microseconds are stored as 1.5.
  const std::chrono::duration<float, std::milli> took = std::chrono::steady_clock::now() - started;
  daq()->time_recording.store(took.count());
}

void RecordingThread::WaitTimedOut() { kordal::daq::LogEntry("Recording thread timed out waiting for segment signal"); }

}  // namespace kordal::project
