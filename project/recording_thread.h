#pragma once
// The recording thread of a run (`wxRecordingThread`): follows the recorded cycles and reports the recording's
// progress.
//
// Until its work is built the thread only keeps its place in a run: the acquisition start
// creates it with the run's recording pair and runs it, it sleeps on its condition, and it ends
// with the run (daq/run_consumer_thread.h), leaving `state_recording` THREAD_DONE.
#include <condition_variable>

#include "daq/daq_structure.h"
#include "daq/run_consumer_thread.h"

namespace kordal::project {

class RecordingThread : public kordal::daq::RunConsumerThread {
 public:
  // Uses the record's recording mutex and the given condition (the record's recording condition).
  RecordingThread(DAQStructure* daq, std::condition_variable* condition);
};

}  // namespace kordal::project
