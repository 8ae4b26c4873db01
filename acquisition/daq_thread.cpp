#include "acquisition/daq_thread.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

#include "acquisition/crank_angle_run.h"
#include "acquisition/hand_over.h"
#include "acquisition/reference_templates.h"
#include "daq/log_entry.h"
#include "diagram/data_source.h"
#include "platform/threads/thread_name.h"
#include "util/utilities.h"
#include "util/thread_start.h"

using kordal::daq::LogEntry;

namespace kordal::acquisition {

DAQThread::DAQThread(EventSink* main_frame, DAQStructure* daq)
    : events_(main_frame != nullptr ? main_frame : &LoggingEventSink()), daq_(daq) {
  if (daq_ != nullptr && daq_->daq_source != nullptr) file_ = daq_->daq_source->file;
  // The system timer needs no raising here: sleeps and waits are as fine as the kernel's.
  timer_raised_ = true;
}

DAQThread::~DAQThread() {
  if (thread_.joinable()) thread_.join();
  timer_raised_ = false;
}

bool DAQThread::Run(uint32_t priority) {
  priority_ = priority;
  if (thread_.joinable()) {
    LogEntry("Could not start DAQ Thread!");
    return false;
  }
  running_.store(true, std::memory_order_release);
  try {
    thread_ = kordal::util::StartThread([this] {
      exit_code_ = Entry();
      OnExit();
      running_.store(false, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    running_.store(false, std::memory_order_release);
    LogEntry("Could not start DAQ Thread!");
    return false;
  }
  return true;
}

void DAQThread::Delete() { destroy_requested_.store(true, std::memory_order_release); }

int32_t DAQThread::Wait() {
  if (thread_.joinable()) thread_.join();
  return exit_code_;
}

int32_t DAQThread::Entry() {
  SetThreadName(kCurrentThread, "DAQ Thread");
  if (daq_ == nullptr) {
    LogEntry("wxDAQThread: daq is NULL");
    return 0;
  }
  if (daq_->daq_source == nullptr) {
    LogEntry("wxDAQThread: data_source is NULL");
    return 0;
  }
  if (file_ == nullptr) {
    LogEntry("wxDAQThread: file is NULL");
    return 0;
  }
  daq_->thread_ids[4] = static_cast<uint32_t>(kordal::threads::CurrentThreadId());
  if (daq_->vendor == VENDOR_NIDAQMX && !daq_->nidaqmx_loaded) daq_->vendor = VENDOR_SIMULATED;
  daq_->time_data_position = 0;
  daq_->time_samples_saved = 0;

  switch (RunMode(*daq_)) {
    case AcquisitionMode::kTime: return DoTimeDAQ();
    case AcquisitionMode::kTimeToCrankAngle: return DoTimeToCADAQ();
    case AcquisitionMode::kCrankAngle: return DoCADAQ();
    case AcquisitionMode::kUnknown: break;
  }
  LogEntry("wxDAQThread: Unknown DAQ clock type");
  return 0;
}

AcquisitionMode RunMode(const DAQStructure& daq) {
  const bool simulated = daq.vendor == VENDOR_SIMULATED || (daq.vendor == VENDOR_NIDAQMX && !daq.nidaqmx_loaded);
  switch (daq.clock_type) {
    case CLOCK_TIME: return AcquisitionMode::kTime;
    case CLOCK_CRANK_ANGLE:
      return daq.clock_interpolate == 1 && !simulated ? AcquisitionMode::kTimeToCrankAngle
                                                      : AcquisitionMode::kCrankAngle;
    default: return AcquisitionMode::kUnknown;
  }
}

uint32_t ConsumerWaitTimeout(float seconds) {
  const float milliseconds = (seconds + 1.0f) * 1000.0f;
  if (!(milliseconds >= 1.0f)) return kDefaultWaitTimeoutMs;
  if (milliseconds >= 4294967295.0f) return UINT32_MAX;
  return static_cast<uint32_t>(milliseconds);
}

uint32_t RunWaitTimeout(const DAQStructure& daq) {
  switch (RunMode(daq)) {
    case AcquisitionMode::kCrankAngle: return ConsumerWaitTimeout(daq.timeout);
    case AcquisitionMode::kTimeToCrankAngle:
      return ConsumerWaitTimeout(std::max(daq.timeout, static_cast<float>(daq.time_buffer_size)));
    default: break;
  }
  const uint32_t kept = daq.wait_timeout.load();
  return kept != 0 ? kept : kDefaultWaitTimeoutMs;
}

void DAQThread::OnExit() {
  timer_raised_ = false;
  if (daq_ != nullptr) daq_->daq_status.exchange(DAQ_ENDED);
}

bool DAQThread::BuildReferenceTemplates(uint64_t* ring_sizes, uint32_t pulses_per_revolution, bool* out_of_memory,
                                        std::vector<std::vector<float>>* weights) {
  if (out_of_memory != nullptr) *out_of_memory = false;
  if (daq_ == nullptr || file_ == nullptr) return false;
  const TemplateResult result = MakeReferenceTemplates(*daq_, *file_, ring_sizes, pulses_per_revolution, weights);
  if (result.out_of_memory) {
    if (out_of_memory != nullptr) *out_of_memory = true;
    return false;
  }
  if (result.errors == 0) return true;
  char text[80];
  std::snprintf(text, sizeof text, "Error in DAQ reference template generation (0x%08X)", result.errors);
  events_->PostMessageBox(text, kIconError);
  return false;
}

void DAQThread::SetChannelSegment(uint32_t slot, uint32_t value, bool broadcast) {
  kordal::acquisition::SetChannelSegment(daq_, slot, value, broadcast);
}

void DAQThread::WakeAllConsumers() { kordal::acquisition::WakeAllConsumers(daq_); }

int32_t DAQThread::DoCADAQ() {
  CrankAngleRun run(*this);
  run.Run();
  return 0;
}

}  // namespace kordal::acquisition
