#pragma once
// The alarm thread: tests every new cycle against the alarm triggers and sets the alarm states.
//
// Until its work is built the thread only keeps its place in the program's life: the
// acquisition initialisation creates and starts it with its wait objects and priority, it
// sleeps on its condition, and the main window's close ends it (util/resident_thread.h).
#include <condition_variable>
#include <mutex>

#include "daq/daq_structure.h"
#include "util/resident_thread.h"

namespace kordal::project {

class AlarmThread : public kordal::util::ResidentThread {
 public:
  // The condition is the one the owner broadcasts, on `mutex`; both outlive the thread.
  AlarmThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex);

  DAQStructure* daq() const { return daq_; }

 private:
  DAQStructure* daq_;
};

}  // namespace kordal::project
