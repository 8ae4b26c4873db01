// The CAN input thread (see can/can_input_thread.h).
#include "can/can_input_thread.h"

#include <chrono>
#include <cstring>
#include <mutex>

#include "can/can_drivers.h"
#include "platform/threads/thread_name.h"
#include "util/utilities.h"

namespace kordal::can {

namespace {

bool AKOverCAN(DAQStructure& daq) {
  std::lock_guard<std::recursive_mutex> lock(daq.config_mutex);
  return daq.ak_protocol == int32_t(kAKOverCANProtocol);
}

}  // namespace

CANInputThread::CANInputThread(DAQStructure* daq)
    : ResidentThread("CAN Input", kOwnWaitObjects, daq ? &daq->wait_timeout : nullptr), daq_(daq) {}

void CANInputThread::Body() {
  if (!daq_) return;
  SetThreadName(kCurrentThread, "CAN Input Thread");
  daq_->thread_ids[kCANInputThreadIdSlot].store(static_cast<uint32_t>(kordal::threads::CurrentThreadId()));
  if (AKOverCAN(*daq_)) SetAKOverCANRemote(daq_, false);
  daq_->state_can_input.store(THREAD_RUNNING);
  daq_->can_input_status.store(0);
  daq_->can_frames_received.store(0);
  daq_->can_frames_decoded.store(0);
  while (!TestDestroy()) Pass();
  CloseChannel();
  daq_->state_can_input.store(THREAD_FINISHING);
  if (AKOverCAN(*daq_)) SetAKOverCANRemote(daq_, false);
  daq_->state_can_input.store(THREAD_DONE);
}

void CANInputThread::Pass() {
  if (!handle_.isOpen && !OpenChannel()) {
    PublishToXCP(false);
    PauseAfterFailedOpen();
    return;
  }
  PublishToXCP(true);
  ReceiveAndRoute();
  if (daq_->can_reinitialise_request.exchange(0) == 1) CloseChannel();
}

// The XCP slave may be sending on the handle under the XCP record's mutex: the handle is taken
// out of the record and closed under that mutex, so no send ever meets a handle being closed.
void CANInputThread::CloseChannel() {
  XCPConnection& xcp = daq_->xcp;
  std::lock_guard<std::mutex> lock(xcp.mutex);
  if (xcp.canHandle == &handle_) {
    xcp.canHandle = nullptr;
    xcp.canOpen = 0;
  }
  can_close(&handle_);
}

// While XCP runs on this channel the XCP slave sends its DAQ packets through this thread's
// handle: published under the XCP record's mutex, under which the slave sends. The record's
// canOpen tells the status bar that XCP on CAN runs.
void CANInputThread::PublishToXCP(bool open) {
  XCPConnection& xcp = daq_->xcp;
  const bool share = open && xcp_shared_ && xcp.transport.load() == XCP_TRANSPORT_CAN;
  std::lock_guard<std::mutex> lock(xcp.mutex);
  if (share && xcp.canHandle != &handle_) {
    xcp.canHandle = &handle_;
    xcp.canFd = fd_ ? 1 : 0;
    xcp.canOpen = 1;
  } else if (!share && xcp.canHandle == &handle_) {
    xcp.canHandle = nullptr;
    xcp.canOpen = 0;
  }
}

// The selection is read under the configuration lock, which a reset of the set-up holds.
bool CANInputThread::OpenChannel() {
  CANChannelSelection selection;
  uint32_t bus_speed = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(daq_->config_mutex);
    xcp_shared_ = XCPSharesCANInput(*daq_);
    selection = daq_->can_input;
    bus_speed = daq_->can_input_bit_rate;
  }
  fd_ = false;
  pending_ = false;
  CANHardwareChannel hardware;
  if (can_driver_loaded(daq_, &selection) && CopyCANHardware(daq_, selection, &hardware)) {
    int32_t status = 0;
    can_initialise(&hardware, &handle_, bus_speed, true, &fd_, &status);
    daq_->can_input_status.store(status);
    if (handle_.isOpen) can_configure_events(&handle_);
  }
  return handle_.isOpen != 0;
}

void CANInputThread::PauseAfterFailedOpen() {
  std::unique_lock<std::mutex> lock(*WaitMutex());
  timed_wait_(*WaitCondition(), lock, std::chrono::milliseconds(kCANInputReopenPauseMs),
              [this] { return TestDestroy(); });
}

void CANInputThread::ReceiveAndRoute() {
  uint8_t data[kCANFrameBufferSize];
  int32_t id = 0, status = 0;
  uint32_t length = 0;
  const bool received = can_receive(&handle_, kCANInputReceiveMs, fd_, &id, data, &length, &pending_, &status);
  daq_->can_input_status.store(status);
  if (received) {
    const uint32_t stamp = get_microseconds();
    if (length < kCANFrameBufferSize) std::memset(data + length, 0, kCANFrameBufferSize - length);
    CANInputRoute route{daq_, &handle_, fd_, xcp_shared_, &ak_, {ak_sleep_, [this] { return TestDestroy(); }}};
    RouteCANFrame(route, id, data, length, stamp);
  }
  if (handle_.isOpen && CANChannelLost(handle_.vendor, status)) CloseChannel();
}

}  // namespace kordal::can
