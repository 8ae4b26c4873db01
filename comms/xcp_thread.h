#pragma once
// The XCP slave thread: answers XCP masters over TCP, UDP or CAN and sends their DAQ lists on
// the event channels (comms/xcp_slave.h does the work).
//
// The acquisition initialisation creates and starts it with its wait objects and priority; it
// runs until the main window's close ends it. Without a DAQStructure or a live data file it
// returns at once and leaves `xcp_state` 0. It writes `state_xcp` (running, finishing, done);
// its pauses wait on its condition so that the end request cuts them short. At its end the
// session's DAQ lists and transmit buffer are freed under the record's mutex.
#include <condition_variable>
#include <functional>
#include <mutex>

#include "comms/xcp_slave.h"
#include "daq/daq_structure.h"
#include "util/resident_thread.h"
#include "util/timed_wait.h"

namespace kordal::comms {

class XCPThread : public kordal::util::ResidentThread {
 public:
  // The condition is the one the owner broadcasts, on `mutex`; both outlive the thread.
  // `clock` is a test seam: the slave's microsecond clock (the program's when empty).
  XCPThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex,
            std::function<uint32_t()> clock = {});

  DAQStructure* daq() const { return daq_; }

 private:
  void Body() override;
  void Pause(uint32_t ms);

  DAQStructure* daq_;
  std::function<uint32_t()> clock_;
};

}  // namespace kordal::comms
