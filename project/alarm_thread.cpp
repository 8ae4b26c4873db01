/*
 * Repeats a pass that serves a pending reset, then evaluates alarms and monitors while acquisition
 * runs, or zeroes the monitor flags otherwise. The previous status, the monitor word and the
 * evaluator carry state from one pass to the next. The wait mutex is taken only after a pass, so
 * it is not held during alarm work.
 */
#include "project/alarm_thread.h"

#include "daq/log_entry.h"
#include "platform/threads/thread_name.h"

namespace kordal::project {

namespace {
constexpr uint32_t kAlarmIdSlot = 2;
}

AlarmThread::AlarmThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex,
                         AlarmMessages* messages)
    : ResidentThread("Alarm", mutex, condition, daq ? &daq->wait_timeout : nullptr),
      daq_(daq),
      messages_(messages ? messages : &UserAlarmMessages()) {}

void AlarmThread::Pass() {
  if (!daq_) return;
  const uint32_t status = daq_->daq_status.load();
  if (daq_->alarm_reset_request.load() == 1) {
    {
      std::lock_guard<std::recursive_mutex> lock(daq_->config_mutex);
      ResetAlarms(daq_, *messages_);
    }
    daq_->alarm_reset_request.store(0);
  }
  if (status == DAQ_RUNNING) {
    if (previous_status_ != DAQ_RUNNING || daq_->alarm_refresh_request.load() == 1) {
      // Cleared before resolving, so a request raised meanwhile stays set and the next pass
      // resolves again.
      daq_->alarm_refresh_request.store(0);
      std::lock_guard<std::recursive_mutex> lock(daq_->config_mutex);
      ResolveAlarmTriggers(daq_);
      evaluator_.Restart();
    }
    {
      std::lock_guard<std::recursive_mutex> lock(daq_->config_mutex);
      evaluator_.Evaluate(daq_, daq_->display_cycle.load(), *messages_);
    }
    if (daq_->daq_monitoring == 1) monitor_word_ = MonitorDAQ(daq_, monitor_word_, *messages_);
  } else {
    daq_->monitor_flags.store(0);
  }
  // Recorded in stopped passes too, so running, stopped, running resolves the triggers twice.
  previous_status_ = status;
}

void AlarmThread::Body() {
  if (!daq_ || !WaitCondition()) return;
  daq_->thread_ids[kAlarmIdSlot].store(static_cast<uint32_t>(kordal::threads::CurrentThreadId()));
  daq_->state_alarm.store(THREAD_RUNNING);
  while (!TestDestroy()) {
    Pass();
    std::unique_lock<std::mutex> lock(*WaitMutex());
    // A missed broadcast costs one wait at most.
    if (!TestDestroy()) WaitCondition()->wait_for(lock, kWait);
  }
  daq_->state_alarm.store(THREAD_FINISHING);
  daq_->state_alarm.store(THREAD_DONE);
}

}  // namespace kordal::project
