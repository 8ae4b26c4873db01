#pragma once
// Where the CAN input thread hands each received frame, apart from its thread, so that tests
// and the benchmark route frames from memory: the AK commands over CAN (can/ak_over_can.h),
// the XCP slave when XCP runs on the CAN input channel, or the CAN input channels, whose DBC
// signals are decoded into their last values with the frame's time stamp.
//
// The XCP slave lies above this folder: the program installs the handler that processes an XCP
// frame and sends its reply through the input channel's handle (comms/xcp_can.h); without one
// XCP frames are dropped. Routing runs on the CAN input thread; it allocates nothing (an XCP
// frame's handler may). The channels' values and time stamps are written as relaxed atomic
// stores, which the low-speed input thread reads likewise.
#include <cstdint>
#include <functional>

#include "can/ak_over_can.h"
#include "can/can_handle.h"
#include "daq/daq_structure.h"

namespace kordal::can {

// Processes one XCP command frame of `length` bytes from the master and sends the reply, if
// any, on `handle` (the CAN input channel, opened with CAN FD when `fd`).
using XCPFrameHandler =
    std::function<void(DAQStructure* daq, CANHandle* handle, bool fd, const uint8_t* data, uint32_t length)>;
// Installs the handler (an empty one removes it). Installing and calling are serialised.
void SetXCPFrameHandler(XCPFrameHandler handler);

// The state a frame is routed with: the open input channel and whether XCP shares it.
struct CANInputRoute {
  DAQStructure* daq = nullptr;
  CANHandle* handle = nullptr;
  bool fd = false;
  bool xcp_shared = false;  // the XCP CAN channel's name equals the CAN input channel's
  AKOverCANState* ak = nullptr;
  AKOverCANWait ak_wait;
};

// Whether XCP, on CAN, uses the CAN input channel: the two selections' names are equal.
bool XCPSharesCANInput(const DAQStructure& daq);

// One received frame: its identifier (bit 31 for 29 bits), 64 bytes zeroed past `length`, its
// microsecond time stamp. Counts it as received; AK (protocol 5, the AK identifier), then XCP
// (transport CAN, shared channel, the master or broadcast identifier), then, unless offline,
// the input channels of that identifier; a frame that updated a channel counts as decoded.
void RouteCANFrame(const CANInputRoute& route, int32_t id, const uint8_t* data, uint32_t length, uint32_t stamp);

}  // namespace kordal::can
