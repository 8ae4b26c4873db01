#pragma once
// The CAN output thread of a run (`CANOutputThread`): sends the configured CAN output messages.
//
// Until its work is built the thread only keeps its place in a run: the acquisition start
// creates it with the run's CAN output pair and runs it, it sleeps on its condition, and it ends
// with the run (daq/run_consumer_thread.h), leaving `state_can_output` THREAD_DONE.
#include <condition_variable>

#include "daq/daq_structure.h"
#include "daq/run_consumer_thread.h"

namespace kordal::can {

class CANOutputThread : public kordal::daq::RunConsumerThread {
 public:
  // Uses the record's CAN output mutex and the given condition (the record's CAN output condition).
  CANOutputThread(DAQStructure* daq, std::condition_variable* condition);
};

}  // namespace kordal::can
