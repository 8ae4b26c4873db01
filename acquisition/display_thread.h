#pragma once
// The display pacing thread: a resident thread, created and started by the acquisition
// initialisation and ended by the main window's close, that paces the live display. Each
// time the acquisition thread broadcasts its condition (after every segment) or the wait
// times out, it works out for the rest of the program:
// - `display_cycle`: the analysed count up to which every channel slot has analysed (the
//   newest displayable cycle is at ring position display_cycle - 1; 0 before the first);
// - `display_interval`: one engine cycle in ms within 10 .. 10000 ms and not below the
//   "Minimum Display Update" option, the period of the diagrams and the render tick;
// - `display_latency`: how old, in ms, the newest analysed data of the slowest slot is;
// - `time_display`: ms between the last two display updates;
// - whether the cycle ring has been filled once in the run (CycleRingFull).
// It also turns the user switch of a CompactDAQ chassis into start- and stop-recording
// requests (debounced 0.25 s; ignored before start-up has finished and while the AK host
// holds the system in remote mode) and computes the chassis's acquisition LED (LED 1) with
// its blinking into `chassis_led_state`, which the low-speed output thread applies.
//
// The thread reads the slots' analysed counts as single atomic words and writes its values
// the same way; it holds `run_area_mutex` while it reads the slot arrays, which a run start
// replaces under that lock. With remote acquisition units (vendor 9) it only sleeps
// 125 ms per pass and keeps the LED states. Without a chassis switch the switch is never
// read. Nothing is reported to the user.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "acquisition/pacing_rules.h"
#include "daq/daq_structure.h"
#include "util/resident_thread.h"

class CDAQChassisIO;

namespace kordal::acquisition {

class DisplayThread : public kordal::util::ResidentThread {
 public:
  // The condition is the one the owner broadcasts, on `mutex`; both outlive the thread.
  DisplayThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex);
  ~DisplayThread() override;

  DAQStructure* daq() const { return daq_; }

  // Called on the thread for a switch press: true to start recording, false to stop. The
  // main window posts the matching command to itself; without a handler a press is only
  // logged.
  void SetRecordingRequest(std::function<void(bool start)> request) { recording_request_ = std::move(request); }
  // The "Minimum Display Update" option, ms; any thread.
  void SetMinimumDisplayUpdate(uint32_t ms) { minimum_display_update_.store(ms); }
  // True once the display cycle has wrapped or reached the ring's shown cycles in this run.
  bool CycleRingFull() const { return cycle_ring_full_.load() != 0; }

  // One pass of the loop at `now` (seconds of a steady clock); the thread calls it after
  // each wake-up, tests call it directly. `switch_state` is the chassis switch (0 or 1), or
  // -1 when there is no usable switch.
  void Pass(double now, int32_t switch_state);

 protected:
  void OnWake() override;

 private:
  bool RemoteUnits() const;
  void UpdateDisplayValues(double now);

  DAQStructure* daq_;
  std::function<void(bool start)> recording_request_;
  std::atomic<uint32_t> minimum_display_update_{kDisplayIntervalMin};
  std::atomic<uint8_t> cycle_ring_full_{0};
  bool started_ = false;
  bool run_ = false;
  std::vector<uint32_t> counts_;
  uint32_t ring_size_ = 0;
  double last_update_ = 0.0;
  SwitchDebounce debounce_;
  LedBlinker blinker_;
  uint32_t stored_led_[2] = {0, 0};
  CDAQChassisIO* switches_ = nullptr;  // owned; opened at the first pass
  bool switch_usable_ = false;
};

}  // namespace kordal::acquisition
