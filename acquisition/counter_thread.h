#pragma once
// The counter thread of one low-speed frequency channel (`wxCounterThread`).
//
// The low-speed input thread creates one per frequency channel, numbered 0, 1, ... in list
// order (the counter index, which the channel's `task_position` holds), before it configures
// its own tasks. With NI-DAQmx (`vendor` 7 and the driver bound) the thread measures the
// channel's frequency with a counter task "KordalRT_ls_freq_<index>" read once per segment;
// otherwise it produces a rising count (1, 2, ... 1000, then 100 again), one step per 200 ms.
//
// What it shares with the low-speed input thread, which owns all of it and keeps it until
// it has joined this thread: the latest value (written whole, read whole), the committed flag
// (set once the task is committed, and always when the thread's body ends, so no wait of the
// low-speed input thread is held up by a failed counter), the finished flag (set by OnExit),
// and the channel's counter condition with its mutex, on which the thread waits for the
// segment signal with the configuration's wait time-out.
//
// A failed NI-DAQmx call ends the thread: the task is stopped and cleared, `stop_request`
// is set so the whole acquisition stops, and the user sees "%s\nCounter Task: %s" (the
// driver's error text and the task name) unless the device was removed or is unreachable.
// A reading without a pulse within 0.2 s (-200474) is a frequency of 0.0, not an error.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "acquisition/acquisition_events.h"
#include "daq/daq_structure.h"
#include "daq/nidaqmx/driver_binding.h"

namespace kordal::acquisition {

// True for the NI-DAQmx statuses of a device that was removed or cannot be reached, after
// which the low-speed threads end without a message.
bool IsDeviceGone(int32_t status);

// The digital filter's minimum pulse width in seconds for a frequency channel's filter
// setting (1, 2 or 3; 0 off) on a device of an NI-DAQmx product category; 0 when no filter
// is set (setting 0, or a category without one).
double CounterFilterWidth(int32_t product_category, uint32_t setting);

class CounterThread {
 public:
  // Sets the finished flag to 0 and the value to 0.0 (when given). The committed flag is the
  // creator's to clear.
  CounterThread(EventSink* main_frame, DAQStructure* daq, std::atomic<double>* value, uint32_t counter_index,
                std::condition_variable* condition, std::mutex* condition_mutex, std::atomic<uint8_t>* committed,
                std::atomic<uint8_t>* finished);
  // Waits for a running thread to end.
  ~CounterThread();
  CounterThread(const CounterThread&) = delete;
  CounterThread& operator=(const CounterThread&) = delete;

  // False (logged "Could not start Counter Thread!") when the system refused the thread or it
  // was started before.
  bool Run(uint32_t priority);
  void Delete() { destroy_requested_.store(true, std::memory_order_release); }
  // Waits for the thread to end (at once when it never ran).
  void Wait();
  bool TestDestroy() const { return destroy_requested_.load(std::memory_order_acquire); }

  int32_t Entry();
  void OnExit();

 private:
  bool StopAsked() const;
  // Ends the body: committed flag, task stopped and cleared, and for a failure the stop
  // request and the message.
  int32_t Finish(bool ended_normally);

  EventSink* events_;
  DAQStructure* daq_;
  std::atomic<double>* value_;
  uint32_t index_;
  std::condition_variable* condition_;
  std::mutex* condition_mutex_;
  std::atomic<uint8_t>* committed_;
  std::atomic<uint8_t>* finished_;
  bool nidaqmx_ = false;
  TaskHandle task_ = nullptr;
  int32_t status_ = 0;
  char task_name_[1024] = {};
  std::atomic<bool> destroy_requested_{false};
  std::thread thread_;
};

}  // namespace kordal::acquisition
