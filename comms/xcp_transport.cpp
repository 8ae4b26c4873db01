// XCP packet transport and the slave's own packets (see comms/xcp_transport.h).
#include "comms/xcp_transport.h"

#include <cstring>
#include <mutex>

#include "can/can_handle.h"
#include "comms/socket.h"
#include "daq/log_entry.h"
#include "util/little_endian.h"
#include "util/utilities.h"

using kordal::daq::LogEntry;

namespace {

// Counts the LEN and CTR fields, two bytes each. LEN excludes this header, so a framed packet
// takes LEN + 4 bytes in the buffers.
constexpr uint32_t kHeaderSize = 4;

// Both fields go out low byte first: a length of 300 (0x012C) is written as 2C 01.
void PutHeader(uint8_t* at, uint16_t length, uint16_t counter) {
  at[0] = uint8_t(length);
  at[1] = uint8_t(length >> 8);
  at[2] = uint8_t(counter);
  at[3] = uint8_t(counter >> 8);
}

// Appends to the outbox without checking for room or advancing the counter; Queue does both, with
// the record's mutex held. The write address is taken after the resize, because growing the vector
// may move its storage.
void Frame(XCPConnection* connection, const uint8_t* packet, uint16_t length) {
  std::vector<uint8_t>& outbox = connection->outbox;
  const std::size_t at = outbox.size();
  outbox.resize(at + kHeaderSize + length);
  PutHeader(outbox.data() + at, length, connection->packetCounter);
  if (length > 0) std::memcpy(outbox.data() + at + kHeaderSize, packet, length);
}

bool TcpReady(const XCPConnection* connection) {
  const kordal::comms::TcpSocket* client = connection->tcpClient;
  return connection->tcpServer.load() && client && client->IsConnected();
}

// The send buffer must hold header and packet together: with `maxDto` 8 and a 12-byte buffer, 8
// bytes pass and 9 are refused.
bool UdpReady(const XCPConnection* connection, uint16_t length) {
  if (!connection->udp) return false;
  if (length > connection->maxDto || connection->txBuffer.size() < length + kHeaderSize) {
    LogEntry("XCP: packet of %u bytes exceeds MAX_DTO %u, not sent", unsigned(length), unsigned(connection->maxDto));
    return false;
  }
  return true;
}

// Frames one packet for TCP or UDP into the outbox; a droppable one only while the outbox has
// room, its counter taken either way.
bool Queue(XCPConnection* connection, const uint8_t* packet, uint16_t length, bool droppable) {
  // Readiness is settled before the counter is touched, so a refused packet leaves no gap in the
  // numbering the master sees.
  const bool ready = connection->transport.load() == XCP_TRANSPORT_TCP ? TcpReady(connection)
                                                                       : UdpReady(connection, length);
  if (!ready) return false;
  // The limit applies to droppable packets while the stream is behind. With 262,136 bytes queued,
  // a 4-byte packet just fits (262,144), while an 8-byte one would make 262,148 and is dropped.
  // Replies and events pass regardless, so the outbox can grow beyond the limit.
  const bool room = !droppable || !connection->streamBehind ||
                    connection->outbox.size() + kHeaderSize + length <= kXCPOutboxBytes;
  if (room) {
    Frame(connection, packet, length);
  } else {
    ++connection->droppedDtos;
  }
  ++connection->packetCounter;
  return room;
}

bool IsEthernet(const XCPConnection* connection) {
  const uint8_t transport = connection->transport.load();
  return transport == XCP_TRANSPORT_TCP || transport == XCP_TRANSPORT_UDP;
}

// Writes from `sendingAt` until the buffer is used up, the socket has no room or the stream fails.
// The position may stop in the middle of a packet; the next flush resumes at that byte, which
// keeps the framing intact for the master.
void WriteStream(XCPConnection* connection, kordal::comms::TcpSocket* client, XCPFlushed* flushed) {
  std::vector<uint8_t>& sending = connection->sending;
  while (connection->sendingAt < sending.size()) {
    const long taken = client ? client->WriteSome(sending.data() + connection->sendingAt,
                                                  sending.size() - connection->sendingAt)
                              : -1;
    if (taken < 0) {
      // A missing client counts as a failure too. Clearing the buffer leaves `left` at 0, so the
      // stream no longer counts as behind and the next flush can take over the outbox.
      flushed->failed = true;
      sending.clear();
      connection->sendingAt = 0;
      break;
    }
    // Zero means no room at present, not an error: the rest stays in `sending` and the loop ends
    // instead of spinning.
    if (taken == 0) break;
    connection->sendingAt += std::size_t(taken);
    connection->bytesFlushed += uint64_t(taken);
    flushed->written += std::size_t(taken);
  }
  flushed->left = sending.size() - connection->sendingAt;
}

// The framed packets of `sending` from byte `at` on.
uint32_t PacketsFrom(const std::vector<uint8_t>& sending, std::size_t at) {
  uint32_t packets = 0;
  while (at + kHeaderSize <= sending.size()) {
    // Steps from header to header by the stored length, so `at` must be the start of a packet.
    at += kHeaderSize + (sending[at] | (sending[at + 1] << 8));
    ++packets;
  }
  return packets;
}

// Walks the buffer packet by packet, since each one must leave as its own datagram. Nothing is
// kept for a later flush: `left` stays 0, and so the outbox limit doesn't take effect on UDP.
void SendDatagrams(XCPConnection* connection, kordal::comms::UdpSocket* udp, uint32_t address, uint16_t port,
                   XCPFlushed* flushed) {
  std::vector<uint8_t>& sending = connection->sending;
  for (std::size_t at = connection->sendingAt; at + kHeaderSize <= sending.size();) {
    const std::size_t size = kHeaderSize + (sending[at] | (sending[at + 1] << 8));
    if (at + size > sending.size() || !udp || udp->SendTo(address, port, sending.data() + at, size) != size) {
      flushed->failed = true;
      // The refused packet is included in the count: if the second of three is refused, `dropped`
      // is 2.
      flushed->dropped = PacketsFrom(sending, at);
      break;
    }
    at += size;
    connection->bytesFlushed += size;
    flushed->written += size;
  }
  sending.clear();
  connection->sendingAt = 0;
}

// A CAN packet bypasses outbox, header and counter, and `can_transmit` gets it at once. This lets
// a record with just the CAN members filled in be used here.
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
    case XCP_TRANSPORT_TCP:
    case XCP_TRANSPORT_UDP: {
      bool queued = false;
      {
        // The lock ends with this block because xcp_flush takes the same mutex, which is not
        // recursive; flushing inside it would deadlock.
        std::lock_guard<std::mutex> lock(connection->mutex);
        queued = Queue(connection, packet, length, false);
      }
      // Runs even when the packet was refused, so bytes left from an earlier flush get another
      // chance. The result reports the queueing, not whether the bytes have left.
      xcp_flush(connection);
      return queued;
    }
    case XCP_TRANSPORT_CAN: return TransmitCan(connection, packet, length);
    default: return true;
  }
}

// Takes no lock itself, so that a caller can queue a run of packets under one hold of the mutex.
// The caller has to flush after releasing it.
bool xcp_queue_dto(XCPConnection* connection, const uint8_t* packet, uint16_t length) {
  if (!connection) return false;
  if (IsEthernet(connection)) return Queue(connection, packet, length, true);
  return connection->transport.load() == XCP_TRANSPORT_CAN ? TransmitCan(connection, packet, length) : true;
}

// Works in three steps: take over the outbox under the mutex, write to the socket without it, then
// record the outcome under it again. `sending` and `sendingAt` are used unlocked in the middle
// step, which is why a single thread must do the flushing.
XCPFlushed xcp_flush(XCPConnection* connection) {
  XCPFlushed flushed;
  if (!connection || !IsEthernet(connection)) return flushed;
  kordal::comms::TcpSocket* client = nullptr;
  kordal::comms::UdpSocket* udp = nullptr;
  uint32_t address = 0;
  uint16_t port = 0;
  {
    std::lock_guard<std::mutex> lock(connection->mutex);
    // The outbox is taken over only once the socket has taken all of the last one, so that
    // the stream keeps the packets' order; its buffer comes back as the next outbox.
    if (connection->sendingAt >= connection->sending.size()) {
      connection->sending.clear();
      connection->sendingAt = 0;
      connection->sending.swap(connection->outbox);
    }
    // The endpoint is copied under the mutex, so the unlocked write uses one matching set of
    // socket, address and port.
    client = connection->tcpClient;
    udp = connection->udp;
    address = connection->peerAddress;
    port = connection->peerPort;
  }
  if (connection->transport.load() == XCP_TRANSPORT_TCP) {
    WriteStream(connection, client, &flushed);
  } else {
    SendDatagrams(connection, udp, address, port, &flushed);
  }
  std::lock_guard<std::mutex> lock(connection->mutex);
  // Set under the mutex because Queue reads it there to decide whether DAQ packets may still be
  // dropped.
  connection->streamBehind = flushed.left > 0;
  // Their counters were taken: the master sees the gap, and the slave's log says it dropped them.
  connection->droppedDtos += flushed.dropped;
  return flushed;
}

void xcp_clear_outbox(XCPConnection* connection) {
  if (!connection) return;
  {
    std::lock_guard<std::mutex> lock(connection->mutex);
    connection->outbox.clear();
    connection->streamBehind = false;
  }
  // These two belong to the flushing side and are not guarded by the mutex, so this must not run
  // alongside a flush.
  connection->sending.clear();
  connection->sendingAt = 0;
}

XCPPacket xcp_error(uint8_t code) {
  if (!IsDefinedError(code)) return {};
  LogEntry("XCP: ERROR 0x%02X", unsigned(code));
  return {kXCPError, code};
}

XCPPacket xcp_err_out_of_range(uint32_t limit) {
  LogEntry("XCP: ERR_OUT_OF_RANGE");
  // A limit of 0x1234 gives FE 22 34 12 00 00.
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
  // The clock sits at offset 4, after two zero bytes, and is read just before sending, so it
  // includes no wait for earlier work.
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
