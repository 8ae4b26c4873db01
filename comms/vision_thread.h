#pragma once
// The VISION thread of a run (`wxVisionThread`): exchanges the VISION channels with the calibration tool.
//
// Until its work is built the thread only keeps its place in a run: the acquisition start
// creates it with the run's VISION pair and runs it, it sleeps on its condition, and it ends
// with the run (daq/run_consumer_thread.h), leaving `state_vision` THREAD_DONE.
#include <condition_variable>

#include "daq/daq_structure.h"
#include "daq/run_consumer_thread.h"

namespace kordal::comms {

class VisionThread : public kordal::daq::RunConsumerThread {
 public:
  // Uses the record's VISION mutex and the given condition (the record's VISION condition).
  VisionThread(DAQStructure* daq, std::condition_variable* condition);
};

}  // namespace kordal::comms
