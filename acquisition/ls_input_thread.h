#pragma once
// The low-speed input thread of a run (`wxLSInputThread`): slowly changing test-cell signals
// and CAN values turned into one value per engine cycle in the live data file.
//
// The acquisition start creates it (before the acquisition thread) when the configuration
// has low-speed or CAN input channels, with `state_ls_input` set to THREAD_INITIALISING, and
// runs it; the thread ends with the run (`daq_status` 1, 4 or 5, or `stop_request`, or
// Delete). Analogue, thermocouple and digital inputs are read through three NI-DAQmx tasks on
// their own sample clocks; each frequency channel has a CounterThread that this thread
// creates, starts, wakes once per pass, and joins before it frees what the counter uses.
// Without the NI-DAQmx driver it reads fixed simulated samples (analogue 5.0, digital 1,
// thermocouple 25.0). CAN input values are the latest the CAN input thread decoded: the
// channel's `signal.last_value` with the receive time `message.last_receive` in microseconds
// of the program's clock (get_microseconds64), both read without a lock as whole words.
//
// Hand-shake with the acquisition thread: it sets `ls_tasks_configured` once its tasks (and
// the counters') are committed and waits up to 10 s for `daq_tasks_configured` before it
// starts them. At each segment signal (`ls_condition`, broadcast without its mutex; the wait
// time-out `wait_timeout` bounds a lost one) it stores, for every channel whose segment is
// the current `segment`, one value into its slot of the cycle ring at the ring cycle that the
// zero-reference slot (the first DAQ channel with a TDC offset of 0, else slot 0) has
// published, fills the cycles the slot missed, and publishes the slot's count (hand_over.h).
// It is the only writer of those slots.
//
// A failed NI-DAQmx call ends the thread: the tasks are stopped and cleared, the counters are
// joined, `stop_request` is set (ending the whole acquisition) and the user sees
// "%s\nLow Speed Input" with the driver's text, unless the device was removed. Nothing is
// allocated per pass.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "acquisition/acquisition_events.h"
#include "acquisition/counter_thread.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"

namespace kordal::acquisition {

// The value of a low-speed channel after its calibration polynomial: at most ten coefficients
// are used; a channel without coefficients keeps its value.
float CalibratedValue(const LSChannel& channel, float value);

// Stores `value` as the cycle the zero-reference slot has published as count `reference`
// (1 .. ring) into `data`, a slot's ring of one value per cycle, after filling the cycles the
// slot missed since its count `acquired`: on its first value every earlier ring cycle gets the
// value itself, later the fill is the slot's last value or, with `zero_fill`, 0, wrapping at
// the ring's end. Returns the slot's new count (the ring cycle stored + 1). Nothing is written
// for a null buffer or a ring of 0 (returns `acquired`).
uint32_t StoreCycleValue(float* data, uint32_t ring, uint32_t acquired, uint32_t reference, float value,
                         bool zero_fill);

// A CAN input value as a low-speed slot takes it: the latest value, limited to the f32 range,
// while it is younger than 1500 ms at `now_us`; else 0.
float CANSlotValue(double latest, uint64_t stamp_us, int64_t now_us);

class LSInputThread {
 public:
  // Keeps the three and takes the live data file from the DAQStructure's data source. A null
  // sink means LoggingEventSink.
  LSInputThread(EventSink* main_frame, DAQStructure* daq, std::condition_variable* condition);
  // Waits for a running thread to end.
  ~LSInputThread();
  LSInputThread(const LSInputThread&) = delete;
  LSInputThread& operator=(const LSInputThread&) = delete;

  // False (logged "Could not start LS DAQ Thread!") when the system refused the thread or it
  // was started before.
  bool Run(uint32_t priority);
  void Delete() { destroy_requested_.store(true, std::memory_order_release); }
  void Wait();
  bool TestDestroy() const { return destroy_requested_.load(std::memory_order_acquire); }
  // True from a successful Run until the thread's body (and its exit step) has returned.
  bool IsRunning() const { return running_.load(std::memory_order_acquire); }

  // The whole run; returns 0 at once without a DAQStructure, a condition or a live file (then
  // setting `ls_tasks_configured` so that the acquisition thread does not wait for it).
  int32_t Entry();
  // Sets `state_ls_input` to THREAD_DONE.
  void OnExit();

 private:
  struct Task {
    TaskHandle handle = nullptr;
    std::vector<double> analogue;  // interleaved by scan
    std::vector<uint32_t> digital;
    uint32_t channels = 0;
    int32_t read = 0;  // samples per channel of the last read
  };

  bool SetUp();
  bool CreateCounters(uint32_t priority);
  bool ConfigureTask(Task& task, uint32_t kind);
  void WaitForCounterCommit();
  void WaitForAcquisitionTasks();
  bool StartTasks();
  bool ReadTasks();
  void StoreValues();
  float ChannelValue(const LSChannel& channel, uint32_t slot, uint32_t acquired) const;
  void BroadcastCounters(bool unfinished_only);
  void Ending(bool ended_normally);
  Task* TaskOf(uint32_t kind);

  EventSink* events_;
  DAQStructure* daq_;
  FileData* file_ = nullptr;
  std::condition_variable* condition_;
  bool nidaqmx_ = false;
  uint32_t ring_ = 0;
  uint32_t first_ls_slot_ = 0;
  uint32_t first_can_slot_ = 0;
  uint32_t ls_slots_ = 0;   // low-speed channels that have a slot
  uint32_t can_slots_ = 0;  // CAN channels that have a slot
  uint32_t zero_reference_ = 0;
  int32_t status_ = 0;
  Task analogue_, thermocouple_, digital_;
  uint32_t frequency_count_ = 0;
  std::unique_ptr<std::atomic<double>[]> frequencies_;
  std::unique_ptr<std::atomic<uint8_t>[]> committed_;
  std::unique_ptr<std::atomic<uint8_t>[]> finished_;
  std::vector<std::unique_ptr<std::mutex>> counter_mutexes_;
  std::vector<std::unique_ptr<std::condition_variable>> counter_conditions_;
  std::vector<std::unique_ptr<CounterThread>> counters_;
  std::atomic<bool> destroy_requested_{false};
  uint32_t priority_ = 0;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace kordal::acquisition
