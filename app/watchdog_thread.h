#pragma once
// The watchdog thread: measures how far the acquisition and the analysis lag and, while headless, starts the
// acquisition once start-up is complete.
//
// Until its work is built the thread only keeps its place in the program's life: the
// acquisition initialisation creates and starts it with its wait objects and priority, it
// sleeps on its condition, and the main window's close ends it (util/resident_thread.h).
#include <condition_variable>
#include <mutex>

#include "daq/daq_structure.h"
#include "util/resident_thread.h"

namespace kordal::app {

class WatchdogThread : public kordal::util::ResidentThread {
 public:
  // The condition is the one the owner broadcasts, on `mutex`; both outlive the thread.
  WatchdogThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex);

  DAQStructure* daq() const { return daq_; }

 private:
  DAQStructure* daq_;
};

}  // namespace kordal::app
