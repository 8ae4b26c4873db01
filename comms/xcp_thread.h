#pragma once
// The XCP slave thread: answers XCP masters and sends their DAQ lists.
//
// Until its work is built the thread only keeps its place in the program's life: the
// acquisition initialisation creates and starts it with its wait objects and priority, it
// sleeps on its condition, and the main window's close ends it (util/resident_thread.h).
// At its end it frees the XCP session's DAQ lists and transmit buffer, under the record's mutex.
#include <condition_variable>
#include <mutex>

#include "daq/daq_structure.h"
#include "util/resident_thread.h"

namespace kordal::comms {

class XCPThread : public kordal::util::ResidentThread {
 public:
  // The condition is the one the owner broadcasts, on `mutex`; both outlive the thread.
  XCPThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex);

  DAQStructure* daq() const { return daq_; }

 private:
  void Body() override;

  DAQStructure* daq_;
};

}  // namespace kordal::comms
