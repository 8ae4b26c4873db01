#pragma once
// The CAN input thread: keeps one channel open on the CAN input selection for the life of the
// acquisition set-up, online and offline, and hands every received frame to AK over CAN, to
// the XCP slave when XCP shares the channel, or to the CAN input channels
// (can/can_input_routing.h).
//
// The acquisition initialisation creates and starts it with its priority; it sleeps on wait
// objects of its own. Each pass opens the channel when it is closed (one second's wait after an
// open that failed or a driver that is not loaded), waits up to 10 ms for a frame and routes it,
// closes the channel on a lost-channel status (the next pass reopens it) and on the reset
// request that the CAN set-up raises (the next pass reopens it with the new set-up). The main
// window's close ends it. It writes `state_can_input` (running, finishing, done), its thread id
// (entry 13), the CAN input status and both frame counters; with AK over CAN it clears the
// test bed's remote control as it starts and as it ends. While XCP runs on the CAN input
// channel it publishes its open handle in the XCP record (under the record's mutex), through
// which the XCP slave sends its DAQ packets; it closes the handle only under that mutex, after
// taking it out of the record.
#include <cstdint>

#include "can/ak_over_can.h"
#include "can/can_handle.h"
#include "can/can_input_routing.h"
#include "daq/daq_structure.h"
#include "util/resident_thread.h"
#include "util/timed_wait.h"

namespace kordal::can {

inline constexpr uint32_t kCANInputReceiveMs = 10;
inline constexpr uint32_t kCANInputReopenPauseMs = 1000;
inline constexpr uint32_t kCANInputThreadIdSlot = 13;

class CANInputThread : public kordal::util::ResidentThread {
 public:
  explicit CANInputThread(DAQStructure* daq);

  DAQStructure* daq() const { return daq_; }

  // test seam: how the thread waits after an open that failed (default the system clock's wait).
  void SetTimedWait(kordal::util::TimedWait wait) { timed_wait_ = std::move(wait); }
  // test seam: how command 8 of AK over CAN sleeps while it waits for the run (default: real sleep).
  void SetAKSleep(std::function<void(uint32_t ms)> sleep) { ak_sleep_ = std::move(sleep); }

 private:
  void Body() override;
  void Pass();
  bool OpenChannel();
  void PauseAfterFailedOpen();
  void ReceiveAndRoute();
  void PublishToXCP(bool open);
  void CloseChannel();

  DAQStructure* daq_;
  kordal::util::TimedWait timed_wait_ = kordal::util::SystemTimedWait;
  std::function<void(uint32_t ms)> ak_sleep_;
  CANHandle handle_;
  bool fd_ = false;
  bool pending_ = false;
  bool xcp_shared_ = false;
  AKOverCANState ak_;
};

}  // namespace kordal::can
