#pragma once
// The VISION thread of a run (`wxVisionThread`): takes the current value of every ATI VISION
// signal once per engine cycle, in the segment of the cycle the signal names, and stores it in
// the signal's live channel slot (one value per ring cycle), so that VISION signals reach every
// consumer of the live data like any per-cycle channel.
//
// The acquisition start creates it with the run's VISION pair when VISION channels are
// configured and runs it (daq/run_consumer_thread.h). On the thread it prepares VISION
// (comms/vision_recorder.h), reads `state_vision` THREAD_RUNNING, wakes with every hand-over
// of the acquisition thread, and while the run is running stores each signal's value in its
// segment: missed cycles are filled with the last value (0 with "Missing VISION Data" 1) and
// a first value fills every earlier cycle, the slot published under its mutex with a broadcast
// (acquisition/hand_over.h). After a failed VISION set-up (VISION absent, as on a host without
// it) every signal stores 0, so the VISION slots keep pace with the acquisition. When the run
// ends it reads THREAD_FINISHING, releases VISION and reads THREAD_DONE.
#include <condition_variable>
#include <functional>
#include <memory>
#include <string>

#include "comms/vision_recorder.h"
#include "daq/daq_structure.h"
#include "daq/run_consumer_thread.h"

namespace kordal::comms {

class VisionThread : public kordal::daq::RunConsumerThread {
 public:
  // Uses the record's VISION mutex and the given condition (the record's VISION condition).
  VisionThread(DAQStructure* daq, std::condition_variable* condition);
  // Ends and joins a running thread before the recorder goes.
  ~VisionThread() override;

  // One pass of the running thread: every signal due in the current segment stores its value.
  // Nothing unless the DAQStatus is running. Public for the tests, which drive it without the
  // thread.
  void StorePass();
  VisionRecorder& recorder() { return recorder_; }

 protected:
  void Starting() override;
  void Pass() override { StorePass(); }
  void WaitTimedOut() override;
  void Ending() override;

 private:
  VisionRecorder recorder_;
};

// Writes the VISION strategy file `path` from the A2L description of `daq`'s XCP slave:
// the A2L file beside it (its extension replaced by, or without one given, ".a2l"), imported
// by VISION's strategy-file interface and saved as `path`. Every failure is logged and shown
// in a box ("Could not create VISION strategy interface", "Failed to create a2l file for VST
// generation", "Failed to generate VST file"); with no VISION nothing is written. GUI thread.
void CreateVSTFile(DAQStructure* daq, const std::string& path);
// The same with the boxes shown by `box` (the text, translated). Test seam: the program's
// callers use the overload above, whose boxes are ShowMessageBox's with the error icon.
void CreateVSTFile(DAQStructure* daq, const std::string& path, const std::function<void(const std::string&)>& box);

}  // namespace kordal::comms
