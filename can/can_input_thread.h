#pragma once
// The CAN input thread: receives CAN frames, decodes input channels and serves AK and XCP over CAN. It polls its bus,
// so it sleeps on wait objects of its own.
//
// Until its work is built the thread only keeps its place in the program's life: the
// acquisition initialisation creates and starts it with its wait objects and priority, it
// sleeps on its condition, and the main window's close ends it (util/resident_thread.h).
#include <condition_variable>
#include <mutex>

#include "daq/daq_structure.h"
#include "util/resident_thread.h"

namespace kordal::can {

class CANInputThread : public kordal::util::ResidentThread {
 public:
  explicit CANInputThread(DAQStructure* daq);

  DAQStructure* daq() const { return daq_; }

 private:
  DAQStructure* daq_;
};

}  // namespace kordal::can
