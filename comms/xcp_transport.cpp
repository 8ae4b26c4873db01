// XCP packet transport and the slave's own packets (see comms/xcp_transport.h).
#include "comms/xcp_transport.h"

#include <cstring>

#include "can/can_handle.h"
#include "comms/socket.h"
#include "daq/log_entry.h"
#include "util/little_endian.h"
#include "util/utilities.h"

using kordal::daq::LogEntry;

namespace {

constexpr uint32_t kHeaderSize = 4;

void PutHeader(uint8_t* at, uint16_t length, uint16_t counter) {
  at[0] = uint8_t(length);
  at[1] = uint8_t(length >> 8);
  at[2] = uint8_t(counter);
  at[3] = uint8_t(counter >> 8);
}

bool TransmitTcp(XCPConnection* connection, const uint8_t* packet, uint16_t length) {
  kordal::comms::TcpSocket* client = connection->tcpClient;
  if (!connection->tcpServer.load() || !client || !client->IsConnected()) return false;
  uint8_t header[kHeaderSize];
  PutHeader(header, length, connection->packetCounter);
  const bool header_sent = client->WriteFully(header, kHeaderSize) == kHeaderSize;
  const bool packet_sent = header_sent && client->WriteFully(packet, length) == length;
  ++connection->packetCounter;
  return packet_sent;
}

bool TransmitUdp(XCPConnection* connection, const uint8_t* packet, uint16_t length) {
  if (!connection->udp) return false;
  if (length > connection->maxDto || connection->txBuffer.size() < length + kHeaderSize) {
    LogEntry("XCP: packet of %u bytes exceeds MAX_DTO %u, not sent", unsigned(length), unsigned(connection->maxDto));
    return false;
  }
  uint8_t* buffer = connection->txBuffer.data();
  PutHeader(buffer, length, connection->packetCounter);
  if (length > 0) std::memcpy(buffer + kHeaderSize, packet, length);
  const size_t sent =
      connection->udp->SendTo(connection->peerAddress, connection->peerPort, buffer, length + kHeaderSize);
  ++connection->packetCounter;
  return sent == length + kHeaderSize;
}

bool TransmitCan(XCPConnection* connection, const uint8_t* packet, uint16_t length) {
  if (!connection->canHandle) return false;
  return can_transmit(connection->canHandle, int32_t(connection->slaveCanId), connection->canFd != 0, length, packet,
                      nullptr);
}

bool IsDefinedError(uint8_t code) {
  return (code >= 0x10 && code <= 0x12) || (code >= 0x20 && code <= 0x2A) || (code >= 0x30 && code <= 0x32);
}

}  // namespace

bool xcp_transmit(XCPConnection* connection, const uint8_t* packet, uint16_t length) {
  if (!connection) return false;
  switch (connection->transport.load()) {
    case XCP_TRANSPORT_TCP: return TransmitTcp(connection, packet, length);
    case XCP_TRANSPORT_UDP: return TransmitUdp(connection, packet, length);
    case XCP_TRANSPORT_CAN: return TransmitCan(connection, packet, length);
    default: return true;
  }
}

XCPPacket xcp_error(uint8_t code) {
  if (!IsDefinedError(code)) return {};
  LogEntry("XCP: ERROR 0x%02X", unsigned(code));
  return {kXCPError, code};
}

XCPPacket xcp_err_out_of_range(uint32_t limit) {
  LogEntry("XCP: ERR_OUT_OF_RANGE");
  XCPPacket packet{kXCPError, XCP_ERR_OUT_OF_RANGE, 0, 0, 0, 0};
  kordal::PutU32LE(&packet[2], limit);
  return packet;
}

void xcp_send_event(XCPConnection* connection, uint8_t code) {
  if (code > 0x0B && code < 0xFE) return;
  if (code != kXCPEventTimeSync) {
    LogEntry("XCP: Sending event 0x%02X", unsigned(code));
    const uint8_t packet[] = {kXCPEvent, code};
    xcp_transmit(connection, packet, sizeof packet);
    return;
  }
  uint8_t packet[] = {kXCPEvent, code, 0, 0, 0, 0, 0, 0};
  kordal::PutU32LE(&packet[4], get_microseconds());
  xcp_transmit(connection, packet, sizeof packet);
}

void xcp_send_service_request(XCPConnection* connection, uint8_t code) {
  if (code > 0x01) return;
  LogEntry("XCP: Sending service request 0x%02X", unsigned(code));
  const uint8_t packet[] = {kXCPServiceRequest, code};
  xcp_transmit(connection, packet, sizeof packet);
}
