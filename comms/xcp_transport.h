#pragma once
// How the XCP slave's packets leave: `xcp_transmit` frames one packet for the record's
// transport (XCP on Ethernet over TCP or UDP with its 4-byte header of length and counter, or
// XCP on CAN as CAN frames on the slave identifier), the builders of error packets the command
// processor returns, and the senders of the slave's own event and service-request packets.
//
// On TCP and UDP a packet is first framed into the record's outbox under its mutex and then
// handed to the socket without it (`xcp_flush`): a master that stops reading fills its socket
// and then the outbox, and from there on loses DAQ packets, but it never holds the mutex that
// the CAN input thread and the command processor take. TCP takes what its stream buffer has
// room for and keeps the rest for the next flush, never waiting; UDP sends each packet as one
// datagram. A master that keeps up loses nothing: the outbox drops DAQ packets only while the
// stream has not taken what an earlier flush handed it.
//
// The XCP thread sends replies, events and service requests without the record's mutex
// (`xcp_transmit` takes it for the queueing) and queues DAQ packets with it (`xcp_queue_dto`),
// flushing after it has released it; only the XCP thread flushes a record. The CAN input thread
// sends its replies through a temporary record that carries only the transport, the CAN
// handle, the slave identifier and the CAN FD flag. Log lines are diagnostic entries
// (daq/log_entry.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "daq/xcp_connection.h"

// One XCP packet built for the caller, who sends it; empty means nothing to send.
using XCPPacket = std::vector<uint8_t>;

// XCP error codes the slave sends.
enum XCPErrorCode : uint8_t {
  XCP_ERR_CMD_SYNCH = 0x00,
  XCP_ERR_CMD_BUSY = 0x10,
  XCP_ERR_DAQ_ACTIVE = 0x11,
  XCP_ERR_CMD_UNKNOWN = 0x20,
  XCP_ERR_CMD_SYNTAX = 0x21,
  XCP_ERR_OUT_OF_RANGE = 0x22,
  XCP_ERR_ACCESS_DENIED = 0x24,
  XCP_ERR_MODE_NOT_VALID = 0x27,
  XCP_ERR_SEQUENCE = 0x29,
  XCP_ERR_DAQ_CONFIG = 0x2A,
  XCP_ERR_MEMORY_OVERFLOW = 0x30,
};

// Packet identifiers of the slave's own packets.
inline constexpr uint8_t kXCPResponse = 0xFF;
inline constexpr uint8_t kXCPError = 0xFE;
inline constexpr uint8_t kXCPEvent = 0xFD;
inline constexpr uint8_t kXCPServiceRequest = 0xFC;
inline constexpr uint8_t kXCPEventTimeSync = 0x08;

// The most bytes the outbox holds for DAQ packets while the TCP stream is behind, beyond what
// the socket's own buffer holds.
inline constexpr std::size_t kXCPOutboxBytes = std::size_t{256} << 10;
// How much a long run of packets built under the mutex (a cycle's crank-angle samples) queues
// before it lets the mutex go and flushes, so that neither the outbox nor the mutex's hold
// grows with the cycle's length.
inline constexpr std::size_t kXCPFlushChunkBytes = std::size_t{64} << 10;

// Sends `length` bytes of `packet` on the record's transport: queued and flushed at once; true
// when the whole packet was taken for sending, and true without sending when the record has no
// transport. Never with the record's mutex held.
// - TCP: needs the listening socket and a connected client; header (LEN, CTR) and packet, the
//   counter advanced. Without a client: false, counter unchanged. What the stream does not
//   take now leaves with a later flush.
// - UDP: needs the UDP socket and a send buffer of length + 4 bytes; a packet longer than
//   `maxDto`, or than the buffer holds, is refused (false, logged, counter unchanged).
//   Otherwise one datagram to the peer, counter advanced.
// - CAN: `can_transmit` on the record's handle under `slaveCanId` (FD when `canFd`), no header,
//   counter unchanged; false without a handle.
bool xcp_transmit(XCPConnection* connection, const uint8_t* packet, uint16_t length);
inline bool xcp_transmit(XCPConnection* connection, const XCPPacket& packet) {
  return xcp_transmit(connection, packet.data(), uint16_t(packet.size()));
}

// A DAQ packet, with the record's mutex held: on TCP and UDP queued as `xcp_transmit` frames it
// but not flushed, and dropped (false, `droppedDtos` counted, the counter advanced so that the
// master sees the gap) while the TCP stream is behind and the outbox holds kXCPOutboxBytes; on
// CAN sent as `xcp_transmit` sends it.
bool xcp_queue_dto(XCPConnection* connection, const uint8_t* packet, uint16_t length);

// What one flush did.
struct XCPFlushed {
  std::size_t written = 0;  // bytes the socket took
  std::size_t left = 0;     // bytes still waiting for room in a TCP stream
  bool failed = false;      // the stream failed (what waited is dropped) or a datagram was refused
  uint32_t dropped = 0;     // UDP: the packets of the flush from the refused datagram on
};
// Hands the queued packets to the socket, without the record's mutex held (it takes it only to
// take the outbox over). TCP: as much as the stream takes without waiting, the rest kept in
// order. UDP: each packet as a datagram to the peer; after a datagram the socket refuses, the
// rest of that flush is dropped, counted with the record's `droppedDtos`. Nothing for other transports or a null record.
XCPFlushed xcp_flush(XCPConnection* connection);
// Forgets every packet not yet handed on (a new client, a closed transport). Without the mutex.
void xcp_clear_outbox(XCPConnection* connection);

// FE and `code` for the codes XCP defines (0x10-0x12, 0x20-0x2A, 0x30-0x32); nothing for others.
XCPPacket xcp_error(uint8_t code);
// FE 22 and `limit` as 32-bit little-endian value.
XCPPacket xcp_err_out_of_range(uint32_t limit);

// Sends event `code` (0x00-0x0B, 0xFE, 0xFF; others are dropped): FD and the code, for
// EV_TIME_SYNC FD 08 00 00 and the microsecond clock (util/utilities.h).
void xcp_send_event(XCPConnection* connection, uint8_t code);
// Sends service request `code` (0x00 SERV_RESET, 0x01 SERV_TEXT; others are dropped): FC and the code.
void xcp_send_service_request(XCPConnection* connection, uint8_t code);
