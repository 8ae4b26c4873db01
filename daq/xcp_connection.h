#pragma once
// The XCP transport record that the XCP slave and the CAN input thread share. It is
// constructed and destroyed with the DAQStructure that embeds it; the XCP slave keeps its
// transport state here.
//
// The members below are the link's state as the status bar sees it. The XCP slave writes
// them as its link changes; the status bar reads them on the GUI thread without a lock, so
// they are atomic. The socket words only tell whether the slave holds such a socket: the
// status bar never uses the socket itself.
#include <atomic>
#include <cstdint>

// Transports of `XCPConnection::transport`; any other value means XCP is not used.
enum XCPTransport : uint8_t {
  XCP_TRANSPORT_UDP = 1,
  XCP_TRANSPORT_TCP = 2,
  XCP_TRANSPORT_CAN = 3,
};

struct XCPConnection {
  std::atomic<uint8_t> connected{};      // 1 between the master's CONNECT and DISCONNECT
  std::atomic<uint8_t> daqRunning{};     // 1 while DAQ lists run
  std::atomic<uint8_t> transport{};      // XCPTransport, copied from the set-up when the slave starts its server
  std::atomic<const void*> tcpServer{};  // the listening socket on TCP; null otherwise
  std::atomic<const void*> udpSocket{};  // the slave's UDP socket; null otherwise
};
