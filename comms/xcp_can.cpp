// XCP commands on the CAN input channel (see comms/xcp_can.h).
#include "comms/xcp_can.h"

#include <mutex>

#include "comms/xcp_commands.h"
#include "comms/xcp_transport.h"

void xcp_process_can_frame(DAQStructure* daq, CANHandle* handle, bool fd, const uint8_t* data, uint32_t length) {
  if (!daq || !handle || length == 0) return;
  const XCPPacket reply = xcp_process(daq, uint16_t(length), data);
  if (reply.empty()) return;
  XCPConnection reply_record;
  reply_record.transport = XCP_TRANSPORT_CAN;
  reply_record.canHandle = handle;
  {
    std::lock_guard<std::mutex> lock(daq->xcp.mutex);
    reply_record.slaveCanId = daq->xcp.slaveCanId;
    reply_record.canFd = fd && daq->xcp.canFd ? 1 : 0;
  }
  xcp_transmit(&reply_record, reply);
}
