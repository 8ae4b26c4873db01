#pragma once
// The CAN output thread of a run (`CANOutputThread`): sends the configured CAN output messages
// while acquisition runs.
//
// The acquisition start resolves the signals' sources and creates the thread with the run's
// CAN output pair; it runs from the start of acquisition until the DAQStatus leaves starting
// and running (daq/run_consumer_thread.h), leaving `state_can_output` THREAD_DONE. It does not
// wait on its condition: it polls every 1 ms (also while the run is starting), so that
// messages of a 1 ms or 10 ms interval go out on time. Each pass opens the output channel
// when it is closed (retrying after 1000 ms, cut short when the run ends) and, while the run
// is on, sends every due message (can/can_output_sender.h). At the end it closes the channel.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>

#include "can/can_output_sender.h"
#include "daq/daq_structure.h"
#include "daq/run_consumer_thread.h"

namespace kordal::can {

class CANOutputThread : public kordal::daq::RunConsumerThread {
 public:
  // Uses the record's CAN output mutex and the given condition (the record's CAN output
  // condition). `information_choice` (may be null) is the status bar's "Acquisition
  // Information" word; while it is 6 ("CANbus Delay") the thread measures its delay.
  // `claims` share the ring indices of the per-cycle values it reads with the analysis threads.
  CANOutputThread(DAQStructure* daq, std::condition_variable* condition,
                  const std::atomic<int32_t>* information_choice = nullptr, CANRingClaims claims = {});
  ~CANOutputThread() override;

 protected:
  bool AwaitPass() override;
  void Starting() override;
  void Pass() override;
  void Ending() override;

 private:
  const std::atomic<int32_t>* information_choice_;
  CANRingClaims claims_;
  std::unique_ptr<CANOutputSender> sender_;
};

}  // namespace kordal::can
