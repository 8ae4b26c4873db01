#pragma once
// What the acquisition threads hand to the main window, and the one process-wide request
// they leave for the next run start.
//
// The acquisition threads have no windows: every message box, pop-up message, end-of-run
// event and recording report goes through an EventSink that the main window installs when
// it creates a thread (tests install a recording sink). A sink posts and returns at once (the program's sink
// posts the widget library's show-a-message-box and finished events to the main window);
// it must be callable from any thread and never wait for the user. A thread created
// without a sink uses LoggingEventSink, which only writes log entries.
//
// `daq_rebuild_needed` (daq/device_change.h) is set (by atomic exchange) by the acquisition
// threads after device errors and by the main window on device-change notifications; the
// acquisition start reads it and enumerates the NI-DAQmx devices again before it builds the
// run.
#include <atomic>
#include <cstdint>
#include <string>

#include "daq/device_change.h"

namespace kordal::acquisition {

// Message-box style bits as the widget library defines them.
inline constexpr int kIconWarning = 0x100;  // 256
inline constexpr int kIconError = 0x200;    // 512

enum class RunEvent : uint32_t {
  kFinished = 1,           // after an error end: the main window runs its post-run sequence
  kFinishedThenClose = 2,  // after a normal end: post-run sequence, then close when asked to
  kSimulatorFinished = 3,  // the engine simulator's thread has ended its work
  kRecordingFinished = 4,  // the recording reached its cycle target, or was ended before it
};

class EventSink {
 public:
  virtual ~EventSink() = default;
  // A message box the main window shows captioned "KordalRT" (headless: only logged).
  virtual void PostMessageBox(const std::string& text, int style) = 0;
  // A line for the main window's non-modal message window.
  virtual void PostPopupMessage(const std::string& text, int style) = 0;
  virtual void PostEvent(RunEvent event) = 0;
  // The recorded share of the cycles to record, 0 to 100, for the progress indicator.
  // Sinks that show no progress drop it.
  virtual void PostRecordingProgress(int32_t percent) { (void)percent; }
};

// Writes each box and pop-up as a log entry and drops the events.
EventSink& LoggingEventSink();

}  // namespace kordal::acquisition
