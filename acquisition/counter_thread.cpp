/*
 * Measures one frequency channel on its own thread and leaves the latest reading in an atomic that
 * the low-speed input thread owns. Run starts the thread, whose body is Entry followed by OnExit.
 * Entry sets up the counter task, raises the committed flag, waits for the low-speed input thread
 * to leave its initialising state, then alternates between a reading and a wait for the segment
 * signal. Its exits after set-up has begun go through Finish, which releases the task and turns a
 * driver failure into a stop request for the whole acquisition.
 */
#include "acquisition/counter_thread.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#include "acquisition/pacing.h"
#include "daq/log_entry.h"
#include "util/utilities.h"
#include "util/thread_start.h"

using kordal::daq::LogEntry;

namespace kordal::acquisition {

namespace {

constexpr uint64_t kPollMicroseconds = 10'000;
constexpr uint32_t kStartWaitMs = 10'000;
constexpr double kReadTimeoutSeconds = 0.2;
constexpr uint64_t kSimulatedReadMicroseconds = 200'000;

bool RunState(uint32_t state) { return state == DAQ_STARTING || state == DAQ_RUNNING; }
bool ThreadBusy(uint32_t state) { return state == THREAD_INITIALISING || state == THREAD_RUNNING; }

}  // namespace

bool IsDeviceGone(int32_t status) {
  return status == -88709 || status == -88710 || status == -50808 || status == -50405;
}

// Settings above 3 share the width of setting 2: category 14643 gives 6.425e-6 s for setting 2 or
// 7, and 0.00256 s for 3. Entry takes a result of 0 as "leave the filter alone", so an unlisted
// category runs unfiltered and is not an error.
double CounterFilterWidth(int32_t product_category, uint32_t setting) {
  if (setting == 0) return 0.0;
  // Per category: the widths of settings 1, 2 (and any other) and 3, which the channel
  // editor offers for devices of that category.
  struct Widths {
    double one, two, three;
  };
  Widths widths;
  switch (product_category) {
    case 14637:
    case 14658:
    case 14659: widths = {1.125e-7, 6.4e-6, 0.00256}; break;
    case 14643: widths = {1.25e-7, 6.425e-6, 0.00256}; break;
    case 15858: widths = {9e-8, 5.12e-6, 0.00256}; break;
    default: return 0.0;
  }
  return setting == 1 ? widths.one : setting == 3 ? widths.three : widths.two;
}

CounterThread::CounterThread(EventSink* main_frame, DAQStructure* daq, std::atomic<double>* value,
                             uint32_t counter_index, std::condition_variable* condition, std::mutex* condition_mutex,
                             std::atomic<uint8_t>* committed, std::atomic<uint8_t>* finished)
    : events_(main_frame != nullptr ? main_frame : &LoggingEventSink()),
      daq_(daq),
      value_(value),
      index_(counter_index),
      condition_(condition),
      condition_mutex_(condition_mutex),
      committed_(committed),
      finished_(finished) {
  if (finished_ != nullptr) *finished_ = 0;
  if (value_ != nullptr) *value_ = 0.0;
}

// Only joins; it asks for no stop. Delete must have been called, or another condition of StopAsked
// must hold, or the join blocks for as long as the acquisition runs.
CounterThread::~CounterThread() { Wait(); }

bool CounterThread::Run(uint32_t /*priority: no effect for normal threads here*/) {
  if (thread_.joinable()) {
    LogEntry("Could not start Counter Thread!");
    return false;
  }
  try {
    // OnExit runs after Entry has returned by whichever path, so the finished flag goes up only
    // once Finish has cleared the task.
    thread_ = kordal::util::StartThread([this] {
      Entry();
      OnExit();
    });
  } catch (const std::system_error&) {
    LogEntry("Could not start Counter Thread!");
    return false;
  }
  return true;
}

void CounterThread::Wait() {
  if (thread_.joinable()) thread_.join();
}

void CounterThread::OnExit() {
  if (finished_ != nullptr) *finished_ = 1;
}

// Checked once per pass, after the reading and before the wait. A stop can therefore take as long
// as one wait time-out plus one reading of up to 0.2 s to be noticed.
bool CounterThread::StopAsked() const {
  return TestDestroy() || !RunState(daq_->daq_status.load()) || !ThreadBusy(daq_->state_ls_input.load()) ||
         daq_->stop_request.load() == 1;
}

int32_t CounterThread::Entry() {
  if (daq_ == nullptr) return 0;
  nidaqmx_ = daq_->vendor == VENDOR_NIDAQMX && daq_->nidaqmx_loaded == 1;

  // Set-up.
  for (LSChannel* c = daq_->ls_input_channels; c != nullptr && task_ == nullptr; c = c->next) {
    // The channel is found by its counter index among the frequency channels, not by its place in
    // the list. Once a task exists the loop condition ends the search.
    if (c->input_kind != LS_FREQUENCY || c->task_position != index_) continue;
    std::snprintf(task_name_, sizeof task_name_, "KordalRT_ls_freq_%u", index_);
    if (!nidaqmx_) {
      LogEntry("Creating simulated frequency task %u", index_);
      if (committed_ != nullptr) *committed_ = 1;
      break;
    }
    LogEntry("Creating frequency task %u", index_);
    if ((status_ = DAQmxCreateTask(task_name_, &task_)) < 0) return Finish(false);
    // The range is 10 to 10000 Hz. With the one-counter method the driver ignores the measurement
    // time and the divisor, so 0.001 and 4 have no effect.
    status_ = DAQmxCreateCIFreqChan(task_, c->physical_channel2, "", 10.0, 10000.0, DAQmx_Val_Hz, DAQmx_Val_Rising,
                                    DAQmx_Val_LowFreq1Ctr, 0.001, 4, nullptr);
    if (status_ < 0) return Finish(false);
    LogEntry("%s: %s counting %s", task_name_, c->physical_channel2, c->physical_channel);
    if ((status_ = DAQmxSetCIFreqTerm(task_, c->physical_channel2, c->physical_channel)) < 0) return Finish(false);
    // For a frequency channel `terminal_config` holds the digital filter setting, and 0 skips the
    // device query altogether.
    if (c->terminal_config > 0) {
      char device[256] = {};
      if ((status_ = DAQmxGetNthTaskDevice(task_, 1, device, sizeof device)) < 0) return Finish(false);
      device[sizeof device - 1] = 0;
      int32 category = 0;
      if ((status_ = DAQmxGetDevProductCategory(device, &category)) < 0) return Finish(false);
      const double width = CounterFilterWidth(category, c->terminal_config);
      if (width > 0.0) {
        if ((status_ = DAQmxSetCIFreqDigFltrEnable(task_, c->physical_channel2, 1)) < 0) return Finish(false);
        if ((status_ = DAQmxSetCIFreqDigFltrMinPulseWidth(task_, c->physical_channel2, width)) < 0)
          return Finish(false);
      }
    }
    // Reserving claims the counter now, so a resource conflict fails here, before the committed
    // flag tells the low-speed input thread to go on.
    if ((status_ = DAQmxTaskControl(task_, DAQmx_Val_Task_Reserve)) < 0) return Finish(false);
    if (committed_ != nullptr) *committed_ = 1;
  }

  // Start.
  SetThreadName(kCurrentThread, task_name_);
  uint32_t waited = 0;
  bool timed_out = false;
  while (daq_->state_ls_input.load() == THREAD_INITIALISING) {
    SleepMicroseconds(kPollMicroseconds);
    // Counts nominal poll time, 10 ms a turn, so the limit trips at 10010, on the 1001st poll. A
    // time-out does not end the thread: the task is started all the same and StopAsked decides
    // after the first reading.
    waited += 10;
    if (waited > kStartWaitMs) {
      timed_out = true;
      break;
    }
  }
  if (timed_out)
    LogEntry("wxCounterThread timed out waiting for main LS DAQ thread to begin");
  else
    LogEntry("wxCounterThread took %u ms waiting for main LS DAQ thread", waited);
  if (nidaqmx_ && task_ != nullptr) {
    LogEntry("Starting LS counter %u task", index_);
    if ((status_ = DAQmxStartTask(task_)) < 0) return Finish(false);
  }
  LogEntry("Frequency task %u has started", index_);

  // One reading per segment signal.
  for (;;) {
    if (nidaqmx_ && task_ != nullptr) {
      double reading = 0.0;
      status_ = DAQmxReadCounterScalarF64(task_, kReadTimeoutSeconds, &reading, nullptr);
      if (status_ == DAQmxErrorTimeoutExceeded) {
        reading = 0.0;
        status_ = 0;
      } else if (status_ < 0) {
        return Finish(false);
      }
      if (value_ != nullptr) *value_ = reading;
    } else {
      SleepMicroseconds(kSimulatedReadMicroseconds);
      if (value_ != nullptr) {
        double next = value_->load() + 1.0;
        if (next > 1000.0) next = 100.0;
        *value_ = next;
      }
    }
    if (StopAsked()) return Finish(true);
    if (condition_ != nullptr && condition_mutex_ != nullptr) {
      std::unique_lock lock(*condition_mutex_);
      // Read again on each pass, so a changed time-out takes effect at the next wait. A time-out
      // is only logged and the loop takes another reading, so a missing signal delays the value
      // but does not freeze it.
      const uint32_t timeout = daq_->wait_timeout.load();
      if (condition_->wait_for(lock, std::chrono::milliseconds(timeout)) == std::cv_status::timeout)
        LogEntry("wxCounterThread (%u) timed out waiting for segment signal (DAQ Status %u)", index_,
                 daq_->daq_status.load());
    } else {
      SleepMicroseconds(kPollMicroseconds);
    }
  }
}

int32_t CounterThread::Finish(bool ended_normally) {
  // Raised first, before the driver calls, so that a creator waiting for the commit is released
  // even when set-up failed.
  if (committed_ != nullptr) *committed_ = 1;
  LogEntry("Frequency task %u is finishing", index_);
  if (!nidaqmx_) return 0;
  if (task_ != nullptr) {
    DAQmxStopTask(task_);
    DAQmxClearTask(task_);
    task_ = nullptr;
  }
  // `status_` still holds the call that failed, because the results of the stop and clear calls
  // above are not stored in it.
  if (ended_normally || status_ >= 0) return 0;
  daq_->stop_request = 1;
  if (!IsDeviceGone(status_)) {
    char text[2048] = {};
    DAQmxGetExtendedErrorInfo(text, sizeof text);
    text[sizeof text - 1] = 0;
    char message[3200];
    std::snprintf(message, sizeof message, "%s\nCounter Task: %s", text, task_name_);
    events_->PostMessageBox(message, kIconError);
  }
  return 0;
}

}  // namespace kordal::acquisition
