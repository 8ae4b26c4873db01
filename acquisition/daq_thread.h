#pragma once
// The acquisition thread of a run (`wxDAQThread`): it turns the reads of the NI-DAQmx
// hardware or of the simulated back-end into engine cycles of the live data file and hands
// them to every consumer.
//
// The main window's acquisition start creates it last of the run's threads, after every
// consumer thread and wait object exists, with its event sink (the main window's stand-in)
// and the DAQStructure, and runs it. Its body picks the mode from the clock type: crank
// angle on an external encoder clock (DoCADAQ; the simulated back-end always runs it), time
// sampled and interpolated to crank angle (DoTimeToCADAQ) or time based (DoTimeDAQ). The
// thread ends when `daq_status` becomes DAQ_FINISHING (the go-offline handler), when
// `stop_request` is set, or when its owner calls Delete; its last act sets `daq_status` to
// DAQ_ENDED, which the main window's end-of-run wait expects. Each mode posts one event at
// its end (RunEvent::kFinishedThenClose after a normal end, RunEvent::kFinished after an
// error) and turns its result into at most one posted message box; the thread never waits
// for the user and never touches a window.
//
// Results are 0 or negative: -379 encoder clock and trigger lost sync, -380 configuration
// error, -382 not NI-DAQmx hardware, -383 insufficient memory (the run ends, the process
// goes on); negative NI-DAQmx statuses pass through.
//
// The thread runs on std::thread. Its priority is kept and handed on, as the configuration
// stores it; under the normal Linux scheduling policy it has no effect.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "acquisition/acquisition_events.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"

namespace kordal::acquisition {

// Result codes of the acquisition modes.
inline constexpr int32_t kLostSync = -379;
inline constexpr int32_t kConfigurationError = -380;
inline constexpr int32_t kNotNIDAQmxHardware = -382;
inline constexpr int32_t kInsufficientMemory = -383;

// The mode a run of `daq` acquires in, as the thread's body picks it from the clock type: the
// simulated back-end, and NI-DAQmx without its library, always run the crank-angle mode.
enum class AcquisitionMode { kCrankAngle, kTimeToCrankAngle, kTime, kUnknown };
AcquisitionMode RunMode(const DAQStructure& daq);

// The time-out, in ms, of the consumers' waits during a run of `daq`: what its mode's set-up
// sets, (`timeout` + 1) s, in the time-to-crank-angle mode (the larger of `timeout` and
// `time_buffer_size` + 1) s; the time-based mode keeps the record's. The start gives it to the
// waits before any thread runs, so that none waits with less while the set-up is to come.
uint32_t RunWaitTimeout(const DAQStructure& daq);

// (`seconds` + 1) s in ms, truncated; kDefaultWaitTimeoutMs when that is below 1 ms (a
// driver time-out of -1, "wait for ever", or one that is not a number): no consumer waits
// with a zero time-out.
uint32_t ConsumerWaitTimeout(float seconds);

class DAQThread {
 public:
  // Keeps both pointers and takes the live data file from the record's data source (none
  // when either is missing). A null sink means LoggingEventSink.
  DAQThread(EventSink* main_frame, DAQStructure* daq);
  // Waits for a running thread to end (after Delete, or by itself).
  ~DAQThread();
  DAQThread(const DAQThread&) = delete;
  DAQThread& operator=(const DAQThread&) = delete;

  // Creates and starts the thread; false (logged "Could not start DAQ Thread!") when the
  // system refused, or when it was started before.
  bool Run(uint32_t priority);
  // Asks the thread to end at its next check (TestDestroy answers true from now on).
  void Delete();
  // Waits for the thread to end and answers its exit code (0 when it never ran).
  int32_t Wait();
  bool TestDestroy() const { return destroy_requested_.load(std::memory_order_acquire); }
  // True from a successful Run until the thread's body (and its exit step) has returned.
  bool IsRunning() const { return running_.load(std::memory_order_acquire); }
  uint32_t priority() const { return priority_; }

  // The body and its last act, as the thread runs them; a test may run them on its own
  // thread instead of Run.
  int32_t Entry();
  void OnExit();

  // Operations the modes share.
  // Fills every DAQ channel's reference template and ring size for the DAQ pulses per
  // revolution, and with `weights` each channel's interpolation weights between pulses (see
  // reference_templates.h); false after posting "Error in DAQ reference template generation
  // (0x%08X)" (or, when a template could not be allocated, with *out_of_memory set).
  bool BuildReferenceTemplates(uint64_t* ring_sizes, uint32_t pulses_per_revolution, bool* out_of_memory = nullptr,
                               std::vector<std::vector<float>>* weights = nullptr);
  void SetChannelSegment(uint32_t slot, uint32_t value, bool broadcast);
  void WakeAllConsumers();

  DAQStructure* daq() const { return daq_; }
  FileData* file() const { return file_; }
  EventSink& events() const { return *events_; }

 private:
  int32_t DoCADAQ();
  int32_t DoTimeToCADAQ();
  int32_t DoTimeDAQ();

  EventSink* events_;
  FileData* file_ = nullptr;
  DAQStructure* daq_;
  bool timer_raised_ = false;
  uint32_t priority_ = 0;
  std::atomic<bool> destroy_requested_{false};
  std::atomic<int32_t> exit_code_{0};
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace kordal::acquisition
