#include "acquisition/display_thread.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "daq/nidaqmx/chassis_io.h"
#include "platform/threads/thread_name.h"
#include "util/log.h"
#include "util/utilities.h"

namespace kordal::acquisition {

namespace {

constexpr uint32_t kThreadIdSlot = 5;
constexpr auto kRemotePause = std::chrono::milliseconds(125);

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

DisplayThread::DisplayThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex)
    : ResidentThread("Display", mutex, condition, daq ? &daq->wait_timeout : nullptr), daq_(daq) {}

DisplayThread::~DisplayThread() {
  // The worker must be gone before the switch handles it uses are closed.
  Delete();
  if (!WaitForEnd(std::chrono::seconds(10))) return;  // still running: its handles stay open
  if (switches_) {
    switches_->Close();
    delete switches_;
  }
  if (daq_ && started_) daq_->state_display.store(THREAD_DONE);
}

void DisplayThread::OnWake() {
  if (!daq_) return;
  if (!started_) {
    switches_ = new CDAQChassisIO();
    switches_->OpenSwitches();
    switch_usable_ = switches_->count >= 1;
    daq_->thread_ids[kThreadIdSlot].store(static_cast<uint32_t>(kordal::threads::CurrentThreadId()));
  }
  const bool read_switch = switch_usable_ && daq_->startup_complete.load() == 1 && daq_->ak_remote_mode.load() == 0;
  Pass(SteadySeconds(), read_switch ? switches_->GetSwitch(0) : -1);
  if (RemoteUnits()) std::this_thread::sleep_for(kRemotePause);
}

// The vendor changes with a configuration reset, under the configuration lock.
bool DisplayThread::RemoteUnits() const {
  std::lock_guard lock(daq_->config_mutex);
  return daq_->vendor == VENDOR_REMOTE;
}

void DisplayThread::Pass(double now, int32_t switch_state) {
  if (!daq_) return;
  if (!started_) {
    started_ = true;
    daq_->display_interval.store(kDisplayIntervalStart);
    cycle_ring_full_.store(0);
    daq_->display_ring_wrapped.store(0);
    daq_->display_cycle.store(0);
    last_update_ = now;
    daq_->state_display.store(THREAD_RUNNING);
  }
  const uint32_t status = daq_->daq_status.load();
  if (RemoteUnits()) {
    run_ = false;
  } else if (status == DAQ_RUNNING) {
    if (!run_) {
      counts_.assign(daq_->slot_count, 0);
      ring_size_ = daq_->cycles + daq_->buffer_cycles;
      daq_->display_interval.store(kDisplayIntervalStart);
      cycle_ring_full_.store(0);
      daq_->display_ring_wrapped.store(0);
      run_ = true;
    }
    UpdateDisplayValues(now);
    // The switch is read only where the caller found it usable and allowed.
    if (switch_state >= 0) {
      switch (debounce_.Update(switch_state == 1, now, daq_->recording_active.load() != 0)) {
        case SwitchDebounce::Action::kStartRecording:
          logmessage(LOG_NOTICE, "Start recording due to button press");
          if (recording_request_) recording_request_(true);
          break;
        case SwitchDebounce::Action::kStopRecording:
          logmessage(LOG_NOTICE, "Stop recording due to button press");
          if (recording_request_) recording_request_(false);
          break;
        case SwitchDebounce::Action::kNone: break;
      }
    }
  } else {
    run_ = false;
  }

  const uint32_t requested[2] = {
      daq_->chassis_led_state[0].load(),
      blinker_.Next(RequestedAcquisitionLed(status, daq_->daq_sub_state.load(), daq_->recording_active.load() == 1),
                    now)};
  for (int led = 0; led < 2; ++led) {
    if (requested[led] != stored_led_[led]) {
      daq_->chassis_led_state[led].store(requested[led]);
      stored_led_[led] = requested[led];
    }
  }
}

void DisplayThread::UpdateDisplayValues(double now) {
  // A run start replaces the slot arrays under this lock; a pass that saw the last run still
  // running may otherwise read them as they are freed.
  std::lock_guard<std::mutex> lock(daq_->run_area_mutex);
  const uint32_t slots = static_cast<uint32_t>(counts_.size());
  if (slots > daq_->slot_count || !daq_->analysed_counts) return;  // the run's slots are not there yet
  for (uint32_t i = 0; i < slots; ++i) counts_[i] = daq_->analysed_counts[i].load();
  const DisplayMark shown{daq_->display_cycle.load(), cycle_ring_full_.load() != 0};
  const DisplayMark mark = AdvanceDisplayMark(shown, counts_.data(), slots, ring_size_, daq_->cycles);
  const uint32_t next = mark.cycle;
  daq_->display_interval.store(
      DisplayIntervalMs(daq_->engine.number_of_strokes, daq_->engine_speed.load(), minimum_display_update_.load()));
  if (mark.ring_full && !shown.ring_full) {
    cycle_ring_full_.store(1);
    daq_->display_ring_wrapped.store(1);
  }

  double delay = 0.0;
  if (next != 0 && daq_->slot_cycle_times) {
    const uint32_t now_us = get_microseconds();
    for (uint32_t i = 0; i < slots; ++i) {
      const uint32_t n = counts_[i];
      if (n == 0 || n > ring_size_ || !daq_->slot_cycle_times[i]) continue;
      const double age = static_cast<uint32_t>(now_us - daq_->slot_cycle_times[i][n - 1].load()) / 1000.0;
      if (i == 0 || age > delay) delay = age;
    }
  }
  daq_->display_latency.store(delay);
  daq_->display_cycle.store(next);
  daq_->time_display.store(static_cast<float>((now - last_update_) * 1000.0));
  last_update_ = now;
}

}  // namespace kordal::acquisition
