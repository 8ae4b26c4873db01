#pragma once
// The XCP transport record that the XCP slave and the CAN input thread share. It is
// constructed and destroyed with the DAQStructure that embeds it; the XCP slave keeps its
// transport and protocol state here, and the dynamic DAQ lists a master builds.
//
// Locking: the XCP engine (comms/xcp_engine.h) works on the record with `mutex` held, for a
// whole command and for the DAQ packets of one event; every field below the status words is
// guarded by it. The status words are the link's state as the status bar sees it: the slave
// writes them as its link changes and the status bar reads them on the GUI thread without a
// lock, so they are atomic. The socket words only tell whether the slave holds such a socket;
// the engine sends through the typed transport pointers, which the slave sets beside them.
//
// Packets for TCP and UDP are queued in `outbox` under the mutex and handed to the socket by
// the XCP thread after it has released it (comms/xcp_transport.h), so no socket is ever
// written with the mutex held; what the socket has not taken yet waits in `sending`, which
// only that thread touches.
//
// The DAQ lists and the transmit buffer are containers: they are freed when the XCP slave
// frees them and, at the latest, with the record.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

struct Abscissa;   // analysis/abscissa.h
struct CANHandle;  // can/can_handle.h

namespace kordal::comms {
class TcpSocket;
class UdpSocket;
}  // namespace kordal::comms

// Transports of `XCPConnection::transport`; any other value means XCP is not used.
enum XCPTransport : uint8_t {
  XCP_TRANSPORT_UDP = 1,
  XCP_TRANSPORT_TCP = 2,
  XCP_TRANSPORT_CAN = 3,
};

// Protocol versions of `XCPConnection::protocolVersion` (the set-up's `xcp_version`).
inline constexpr uint16_t kXCPVersion10 = 0x0100;
inline constexpr uint16_t kXCPVersion14 = 0x0104;

// Entry slots of one ODT; ALLOC_ODT_ENTRY allocates at most 255 of them.
inline constexpr uint32_t kXCPEntrySlots = 256;

// The sampling state of one ODT entry: which cycle slot and trace sample each packed sample
// reads, and the layout of the source behind the entry's value pointer. Only a value with
// sample angles (a trace or a channel's crank angles whose abscissa has its lookups) has
// `angles`; every other value is read whole, at its cycle slot where it has one.
struct XCPSampling {
  std::vector<int32_t> sampleIndices;  // sample within the trace, one per packed sample
  std::vector<int32_t> cycleSlots;     // cycle slot, one per packed sample
  uint32_t channel = 0;                // the source's channel in the live data file
  uint32_t count = 0;                  // values per cycle the source reports
  // Values behind the pointer: the ring's cycles (kind 3), its samples (4; one cycle's for a
  // trace that is not kept per cycle), count (5).
  uint32_t ringStride = 0;
  float tdcOffset = 0.0f;            // the source channel's TDC offset, degrees
  const Abscissa* angles = nullptr;  // the abscissa whose lookups give the sample at an angle
  // A single value that is a statistic of the analysed cycles (of a channel, a result or a
  // group, or an engine parameter of the group statistics): it has none while no cycle is held.
  bool ofCycles = false;
};

// One object descriptor table: up to 255 entries in parallel arrays, and the buffer its DAQ
// packet is built in.
struct XCPODT {
  uint32_t entryAddress[kXCPEntrySlots]{};  // 0 for an address that did not resolve
  uint8_t entrySize[kXCPEntrySlots]{};      // 1 to 4 bytes
  uint32_t entryValueKind[kXCPEntrySlots]{};
  XCPSampling entrySampling[kXCPEntrySlots];
  const void* entryValue[kXCPEntrySlots]{};  // the resolved value; null for address 0
  uint8_t entryCount = 0;
  std::vector<uint8_t> dtoBuffer;  // dtoLength bytes once the list was prepared
  // Entry bytes times the list's sample count, plus 5; 32 bits so that a packed list's length
  // never wraps before the start refuses it.
  uint32_t dtoLength = 0;
  uint8_t pid = 0;  // absolute ODT number
};

// What a list's values wait for before a cycle of them may be sent beyond the slots' analysis of
// it, as its preparation found them: the group statistics (the statistics thread's cycles).
struct XCPCycleNeeds {
  bool groupStatistics = false;
};

// One dynamic DAQ list. A new or cleared list has every field 0 but `sampleCount` 1.
struct XCPDAQList {
  std::vector<XCPODT> odts;  // odtCount = odts.size(), at most 251
  uint16_t eventChannel = 0;
  uint8_t priority = 0;
  uint8_t selected = 0;
  uint8_t running = 0;
  uint8_t pidOff = 0;
  uint8_t packedMode = 0;  // 0 not packed, 1 element-grouped, 2 event-grouped
  uint8_t packedTimestampMode = 0;
  uint16_t sampleCount = 1;
  // A SET_DAQ_LIST_MODE of the master's was taken: `eventChannel` is the event it named. A list
  // without one has no event of its master's and is not started.
  uint8_t modeSet = 0;
  XCPCycleNeeds needs;  // set by the list's preparation

  uint8_t odtCount() const { return uint8_t(odts.size()); }
};

struct XCPConnection {
  // ---- Status words (atomic; the status bar reads them without the mutex) ----------------
  std::atomic<uint8_t> connected{};      // 1 between the master's CONNECT and DISCONNECT
  std::atomic<uint8_t> daqRunning{};     // 1 while DAQ lists run
  std::atomic<uint8_t> transport{};      // XCPTransport, copied from the set-up when the slave starts its server
  std::atomic<const void*> tcpServer{};  // the listening socket on TCP; null otherwise
  std::atomic<const void*> udpSocket{};  // the slave's UDP socket; null otherwise
  std::atomic<int32_t> unboundPort{-1};  // the TCP or UDP port the slave cannot bind (it retries); -1 none
  std::atomic<uint8_t> canOpen{};        // 1 while an open CAN channel carries XCP on CAN

  // ---- Protocol state (under `mutex`) ---------------------------------------------------
  uint16_t protocolVersion = kXCPVersion10;
  std::vector<XCPDAQList> daqLists;  // the lists ALLOC_DAQ made
  uint16_t maxDaq = 0;
  uint16_t maxEventChannel = 0;  // event numbers 0 .. maxEventChannel - 1 are valid
  uint8_t maxCto = 8;
  uint16_t maxDto = 8;
  uint16_t configurationId = 0;  // disconnections since the slave last opened its transport
  uint16_t daqPointerList = 0;   // 16 bits: lists are counted in 16 bits
  uint8_t daqPointerOdt = 0;
  uint8_t daqPointerEntry = 0;
  uint8_t daqPointerSet = 0;
  uint16_t packetCounter = 0;  // CTR of the XCP-on-Ethernet header
  uint16_t crankAngleEvent = 0;
  uint32_t crankAnglePeriod = 0;  // microseconds
  uint32_t slaveCanId = 0;
  uint32_t masterCanId = 0;
  uint32_t broadcastCanId = 0;
  // The memory transfer address: the bytes of the identification that GET_ID set it to and
  // that UPLOAD has not read yet (empty when unset). Nothing else can be uploaded.
  std::string_view mta;
  uint32_t commandCount = 0;  // commands answered in a session: the slave's idle check watches it

  // ---- Transport (under `mutex`; not owned: the XCP slave or the CAN input thread owns them)
  kordal::comms::TcpSocket* tcpClient = nullptr;  // the connected master on TCP
  kordal::comms::UdpSocket* udp = nullptr;        // the slave's UDP socket
  uint32_t peerAddress = 0;                       // IPv4 address of the UDP master, host order
  uint16_t peerPort = 0;
  std::vector<uint8_t> txBuffer;   // UDP send buffer: maxDto + 4 bytes
  CANHandle* canHandle = nullptr;  // the open XCP CAN channel
  uint8_t canFd = 0;               // 1 when that channel runs CAN FD
  std::vector<uint8_t> outbox;     // framed TCP and UDP packets not yet handed on, in order
  uint32_t droppedDtos = 0;        // DAQ packets dropped because the master did not take them in time
  bool streamBehind = false;       // the last flush left bytes the TCP stream did not take

  // ---- Hand-over to the socket (the XCP thread's own; never under `mutex`) ----------------
  std::vector<uint8_t> sending;  // taken from the outbox, not yet taken by the socket
  std::size_t sendingAt = 0;     // bytes of `sending` the socket has taken
  uint64_t bytesFlushed = 0;     // bytes the socket has taken since the record was made

  std::mutex mutex;

  uint16_t daqListCount() const { return uint16_t(daqLists.size()); }
};
