// Routing of the CAN input thread's frames (see can/can_input_routing.h).
#include "can/can_input_routing.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "can/can_signal_codec.h"

namespace kordal::can {

namespace {

std::mutex g_handler_mutex;
XCPFrameHandler g_handler;

bool ForAK(const DAQStructure& daq, int32_t id) {
  return daq.ak_protocol == int32_t(kAKOverCANProtocol) && uint32_t(id) == daq.ak_can_id;
}

// The XCP slave sets its identifiers under the record's mutex when it (re)opens its transport.
bool ForXCP(const CANInputRoute& route, int32_t id) {
  XCPConnection& xcp = route.daq->xcp;
  if (!route.xcp_shared || xcp.transport.load() != XCP_TRANSPORT_CAN) return false;
  std::lock_guard<std::mutex> lock(xcp.mutex);
  return uint32_t(id) == xcp.masterCanId || uint32_t(id) == xcp.broadcastCanId;
}

void AnswerAK(const CANInputRoute& route, uint32_t ak_id, const uint8_t* data) {
  uint8_t reply[kCANFrameBufferSize];
  uint32_t length = 0;
  if (!route.ak || !ProcessAKOverCAN(route.daq, data, reply, &length, *route.ak, route.ak_wait) || length == 0) {
    return;
  }
  int32_t status = 0;
  can_transmit(route.handle, int32_t(ak_id + kAKReplyOffset), route.fd, length, reply, &status);
  route.daq->can_input_status.store(status);
}

void HandToXCP(const CANInputRoute& route, const uint8_t* data, uint32_t length) {
  std::lock_guard<std::mutex> lock(g_handler_mutex);
  if (g_handler) g_handler(route.daq, route.handle, route.fd, data, length);
}

// A channel takes the frame unless it is multiplexed and the frame carries another
// multiplexer value (or the frame has no multiplexer).
bool ChannelTakes(const CANInputChannel& channel, const uint8_t* data) {
  if (channel.signal.multiplex_value < 0) return true;
  const CANSignal& multiplexer = channel.message.multiplexer;
  if (multiplexer.length == 0) return false;
  return int64_t(std::trunc(can_decode_signal(data, &multiplexer))) == channel.signal.multiplex_value;
}

void DecodeChannels(DAQStructure* daq, int32_t id, const uint8_t* data, uint32_t stamp) {
  bool decoded = false;
  for (CANInputChannel* channel = daq->can_input_channels; channel != nullptr; channel = channel->next) {
    if (channel->message.identifier != uint32_t(id) || !ChannelTakes(*channel, data)) continue;
    std::atomic_ref<double>(channel->signal.last_value)
        .store(can_decode_signal(data, &channel->signal), std::memory_order_relaxed);
    std::atomic_ref<uint64_t>(channel->message.last_receive).store(stamp, std::memory_order_relaxed);
    decoded = true;
  }
  if (decoded) daq->can_frames_decoded.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void SetXCPFrameHandler(XCPFrameHandler handler) {
  std::lock_guard<std::mutex> lock(g_handler_mutex);
  g_handler = std::move(handler);
}

bool XCPSharesCANInput(const DAQStructure& daq) { return daq.xcp_can.name == daq.can_input.name; }

// The set-up is read, and the channel list walked, under the configuration lock: a reset
// replaces both. AK and XCP are served outside it (command 8 waits for the run to start).
void RouteCANFrame(const CANInputRoute& route, int32_t id, const uint8_t* data, uint32_t length, uint32_t stamp) {
  DAQStructure* daq = route.daq;
  daq->can_frames_received.fetch_add(1, std::memory_order_relaxed);
  bool ak = false;
  uint32_t ak_id = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(daq->config_mutex);
    ak = ForAK(*daq, id);
    ak_id = daq->ak_can_id;
  }
  if (ak) {
    AnswerAK(route, ak_id, data);
    return;
  }
  if (ForXCP(route, id)) {
    HandToXCP(route, data, length);
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(daq->config_mutex);
  if (daq->daq_status.load() != DAQ_OFFLINE && daq->can_input_channels) DecodeChannels(daq, id, data, stamp);
}

}  // namespace kordal::can
