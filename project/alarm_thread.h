#pragma once
// The alarm thread (`wxAlarmThread`): while acquisition runs, tests every newly analysed
// cycle against the alarm triggers, moves the alarms between normal and failed with their
// messages, CAN values and log events, serves the alarms' reset and re-arming requests, and
// runs the DAQ monitoring (project/alarm_evaluation.h says what each step does).
//
// A resident thread: the acquisition initialisation creates and starts it once with its
// wait objects and priority, and the main window's close ends it (util/resident_thread.h).
// Each pass reads the DAQStatus; the first running pass of a run and each
// `alarm_refresh_request` resolve the triggers and start the evaluation again at ring
// slot 0. It then waits on its condition, which the acquisition thread broadcasts after
// every cycle, for at most 100 ms. The GUI raises `alarm_reset_request` and
// `alarm_refresh_request`; the thread clears each once served. It holds `config_mutex`
// while it resolves, evaluates and resets. Its ThreadState word reads 3 while it runs, 4
// after its loop and 5 once it has ended; its thread id is entry 2 of `thread_ids`.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "daq/daq_structure.h"
#include "project/alarm_evaluation.h"
#include "util/resident_thread.h"

namespace kordal::project {

class AlarmThread : public kordal::util::ResidentThread {
 public:
  // The condition is the one the owner broadcasts, on `mutex`; both outlive the thread.
  // `messages` (null: the program's message window) outlives it too.
  AlarmThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex,
              AlarmMessages* messages = nullptr);

  DAQStructure* daq() const { return daq_; }

  // One pass of the loop without its wait (the thread runs them until asked to end; tests
  // call it directly).
  void Pass();

  static constexpr std::chrono::milliseconds kWait{100};

 protected:
  void Body() override;

 private:
  DAQStructure* daq_;
  AlarmMessages* messages_;
  AlarmEvaluator evaluator_;
  uint32_t previous_status_ = DAQ_OFFLINE;
  uint32_t monitor_word_ = 0;
};

}  // namespace kordal::project
