#pragma once
// The ATI VISION side of a run's VISION signals: at the start the project interface is taken,
// every signal's data item found, a screen opened with a recorder that records every signal at
// its rate, and the recorder armed; at the end the items are released, the recorder stopped and
// the screen closed. In between the VISION thread (comms/vision_thread.h) reads each signal's
// current value.
//
// VISION is an automation server ("Vision.ProjectInterface", platform/automation/automation.h);
// with no server, as on a host without VISION, the set-up fails at its first step and every
// value is 0. No failure ends the run or reaches the user: each is logged (daq/log_entry.h)
// and judged as the comments say. Used on the VISION thread only; no lock is taken.
#include <cstdint>
#include <vector>

#include "daq/daq_structure.h"
#include "platform/automation/automation.h"

namespace kordal::comms {

// One signal of the run: its configuration, its live slot and what VISION gave for it.
struct VisionSignal {
  VisionChannel* channel = nullptr;
  uint32_t slot = 0;  // the live channel slot: the number of DAQ channels + its position in the list
  kordal::automation::ObjectPtr item;           // its data item; null when not found
  kordal::automation::ObjectPtr recorder_item;  // null when the recorder refused it
};

class VisionRecorder {
 public:
  // Over `daq`'s VISION list; nothing is called before Configure.
  explicit VisionRecorder(DAQStructure* daq);
  VisionRecorder(const VisionRecorder&) = delete;
  VisionRecorder& operator=(const VisionRecorder&) = delete;

  // Links every signal to its live channel and zeroes its slot's count (a segment at or above
  // the segments per cycle becomes 0 in the configuration), then prepares VISION. True when
  // the set-up failed: VISION gives nothing in this run (the screen is then closed again).
  bool Configure();
  // Releases the items, stops the recorder when there is one and closes the screen when one is
  // open. Called once after the run, whatever Configure answered.
  void Finish();
  // Lets go of the recorder and the project interface, which Finish keeps; the thread calls it
  // last, so that every object is released on the thread that obtained it.
  void Release();

  // The current value of `signal`: 0 after a failed set-up, without a data item or when
  // VISION gives no value.
  float Value(const VisionSignal& signal) const;

  bool failed() const { return failed_; }
  std::vector<VisionSignal>& signals() { return signals_; }
  // The objects held, for the tests.
  const kordal::automation::ObjectPtr& screen() const { return screen_; }
  const kordal::automation::ObjectPtr& recorder() const { return recorder_; }

 private:
  void PrepareSignals();
  bool Attach();
  void FindItems();
  bool OpenRecorder();
  uint32_t AddSignals();
  void SetSamplePeriods(uint32_t added);
  bool Arm();
  void CloseScreenAfterFailure();
  static std::string FullName(const VisionChannel& channel);

  DAQStructure* daq_;
  std::vector<VisionSignal> signals_;
  kordal::automation::ObjectPtr project_;
  kordal::automation::ObjectPtr screen_;
  kordal::automation::ObjectPtr recorder_;
  bool failed_ = false;
};

}  // namespace kordal::comms
