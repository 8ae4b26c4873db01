// The XCP command processor's dispatcher and its connection-level commands (see
// comms/xcp_commands.h).
#include "comms/xcp_commands.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "comms/xcp_command_handlers.h"
#include "comms/xcp_daq_lists.h"
#include "daq/log_entry.h"
#include "util/little_endian.h"

using kordal::daq::LogEntry;

namespace kordal::comms::xcp {

namespace {

constexpr const char* kProductName = "KordalRT";
constexpr const char* kA2LPath = "c:\\KordalRT.a2l";
// The A2L file on the maker's download server, as a URL whose parts are separated by
// backslashes.
constexpr const char* kA2LUrl = "https:\\\\download.meridel.example\\download\\KordalRT.a2l";
constexpr const char* kMinimalA2L = "ASAP2_VERSION  1 41\n/begin PROJECT Virtual_XCP \"Virtual XCP\"\n/end PROJECT\n";
constexpr uint32_t kIdentificationLimit = 65500;
constexpr uint8_t kGetSlaveId = 0xFF;

const char* IdentificationText(uint8_t type) {
  switch (type) {
    case 0:
    case 1: return kProductName;
    case 2: return kA2LPath;
    case 3: return kA2LUrl;
    case 4: return kMinimalA2L;
    default: return "Unknown";
  }
}

}  // namespace

void FreeAllLists(Command& command) {
  xcp_free_daq(&command.xcp);
  command.xcp.daqRunning = 0;
  command.daq->xcp_daq_count = 0;
  command.daq->xcp_daq_period = 0.0f;
}

XCPPacket Connect(Command& command) {
  XCPConnection& xcp = command.xcp;
  LogEntry("XCP_CONNECT");
  xcp.connected = 1;
  xcp.mta = {};
  if (xcp.daqRunning.load() == 1) {
    xcp.daqRunning = 0;
    FreeAllLists(command);
  }
  return {kXCPResponse, 0x04, 0x80, xcp.maxCto, uint8_t(xcp.maxDto), uint8_t(xcp.maxDto >> 8), 0x01, 0x01};
}

XCPPacket Disconnect(Command& command) {
  XCPConnection& xcp = command.xcp;
  LogEntry("XCP_DISCONNECT");
  xcp.connected = 0;
  xcp.mta = {};
  ++xcp.configurationId;
  if (xcp.daqRunning.load() == 1) {
    xcp.daqRunning = 0;
    FreeAllLists(command);
  }
  return {};
}

XCPPacket GetStatus(Command& command) {
  XCPConnection& xcp = command.xcp;
  const bool running = xcp.daqRunning.load() == 1;
  LogEntry("XCP_GET_STATUS: Configuration ID 0x%04X DAQ running %u", unsigned(xcp.configurationId), unsigned(running));
  return {kXCPResponse, uint8_t(running ? 0x40 : 0x00), 0x00,
          0x00,         uint8_t(xcp.configurationId),   uint8_t(xcp.configurationId >> 8)};
}

XCPPacket Synch(Command&) {
  LogEntry("XCP_SYNCH");
  return {kXCPError, XCP_ERR_CMD_SYNCH};
}

XCPPacket GetCommModeInfo(Command&) {
  LogEntry("XCP_GET_COMM_MODE_INFO");
  return {kXCPResponse, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
}

// An identification that fits one reply comes in it (mode 1); a longer one is left at the
// memory transfer address for the master to read with UPLOAD (mode 0), so that every reply
// stays one packet of at most MAX_CTO bytes.
XCPPacket GetId(Command& command) {
  XCPConnection& xcp = command.xcp;
  const uint8_t type = command.bytes[1];
  const char* text = IdentificationText(type);
  const uint32_t length = std::min<uint32_t>(uint32_t(std::strlen(text)), kIdentificationLimit);
  const bool in_reply = 8u + length <= xcp.maxCto;
  XCPPacket reply(in_reply ? 8 + length : 8, 0);
  reply[0] = kXCPResponse;
  reply[1] = in_reply ? 0x01 : 0x00;
  kordal::PutU32LE(&reply[4], length);
  if (in_reply) {
    std::memcpy(reply.data() + 8, text, length);
    xcp.mta = {};
  } else {
    xcp.mta = std::string_view(text, length);
  }
  LogEntry("XCP_GET_ID: %u: '%s'", unsigned(type), text);
  return reply;
}

// The next bytes of the identification GET_ID left at the memory transfer address; the slave
// has no block mode, so one reply holds at most MAX_CTO - 1 of them.
XCPPacket Upload(Command& command) {
  XCPConnection& xcp = command.xcp;
  const uint8_t count = command.bytes[1];
  if (count == 0 || count + 1u > xcp.maxCto) return xcp_err_out_of_range(xcp.maxCto - 1u);
  if (count > xcp.mta.size()) {
    LogEntry("XCP_UPLOAD: %u bytes past the identification", unsigned(count));
    return xcp_error(XCP_ERR_ACCESS_DENIED);
  }
  XCPPacket reply(1 + count, kXCPResponse);
  std::memcpy(reply.data() + 1, xcp.mta.data(), count);
  xcp.mta.remove_prefix(count);
  LogEntry("XCP_UPLOAD: %u bytes", unsigned(count));
  return reply;
}

XCPPacket SetRequest(Command&) {
  LogEntry("XCP_SET_REQUEST");
  return {kXCPError, XCP_ERR_OUT_OF_RANGE};
}

XCPPacket TransportLayerCmd(Command& command) {
  static const uint8_t kPattern[3] = {0x58, 0x43, 0x50};  // "XCP"
  XCPConnection& xcp = command.xcp;
  if (xcp.transport.load() != XCP_TRANSPORT_CAN || command.bytes[1] != kGetSlaveId || command.length < 6 ||
      std::memcmp(command.bytes + 2, kPattern, 3) != 0 || command.bytes[5] > 1) {
    return xcp_error(XCP_ERR_OUT_OF_RANGE);
  }
  XCPPacket reply(8, 0);
  reply[0] = kXCPResponse;
  for (int i = 0; i < 3; ++i) reply[1 + i] = command.bytes[5] == 1 ? uint8_t(~kPattern[i]) : kPattern[i];
  kordal::PutU32LE(&reply[4], xcp.masterCanId);
  return reply;
}

XCPPacket GetSectorInfo(Command&) { return xcp_error(XCP_ERR_OUT_OF_RANGE); }

XCPPacket Level1Command(Command& command) {
  if (command.xcp.protocolVersion < kXCPVersion14) {
    LogEntry("XCP_LEVEL1_CMD: Not supported in this XCP version!");
    return xcp_error(XCP_ERR_OUT_OF_RANGE);
  }
  switch (command.bytes[1]) {
    case 0x00: {
      const uint8_t major = uint8_t(command.xcp.protocolVersion >> 8), minor = uint8_t(command.xcp.protocolVersion);
      LogEntry("XCP_LEVEL1_CMD: XCP_GET_VERISON");
      return {kXCPResponse, 0x00, major, minor, major, minor};
    }
    case 0x01: return SetDaqPackedMode(command);
    case 0x02: return GetDaqPackedMode(command);
    default: LogEntry("XCP_LEVEL1_CMD: Unknown command code"); return xcp_error(XCP_ERR_OUT_OF_RANGE);
  }
}

namespace {

struct Handler {
  uint8_t code;
  uint8_t minimum;  // shortest accepted command
  XCPPacket (*handle)(Command&);
};

constexpr Handler kHandlers[] = {
    {XCP_CONNECT, 2, Connect},
    {XCP_DISCONNECT, 1, Disconnect},
    {XCP_GET_STATUS, 1, GetStatus},
    {XCP_SYNCH, 1, Synch},
    {XCP_GET_COMM_MODE_INFO, 1, GetCommModeInfo},
    {XCP_GET_ID, 2, GetId},
    {XCP_UPLOAD, 2, Upload},
    {XCP_SET_REQUEST, 1, SetRequest},
    {XCP_TRANSPORT_LAYER_CMD, 2, TransportLayerCmd},
    {XCP_CLEAR_DAQ_LIST, 4, ClearDaqList},
    {XCP_SET_DAQ_PTR, 6, SetDaqPtr},
    {XCP_WRITE_DAQ, 8, WriteDaq},
    {XCP_SET_DAQ_LIST_MODE, 8, SetDaqListMode},
    {XCP_GET_DAQ_LIST_MODE, 4, GetDaqListMode},
    {XCP_START_STOP_DAQ_LIST, 4, StartStopDaqList},
    {XCP_START_STOP_SYNCH, 2, StartStopSynch},
    {XCP_GET_DAQ_CLOCK, 1, GetDaqClock},
    {XCP_READ_DAQ, 1, ReadDaq},
    {XCP_GET_DAQ_PROCESSOR_INFO, 1, GetDaqProcessorInfo},
    {XCP_GET_DAQ_RESOLUTION_INFO, 1, GetDaqResolutionInfo},
    {XCP_GET_DAQ_LIST_INFO, 4, GetDaqListInfo},
    {XCP_GET_DAQ_EVENT_INFO, 4, GetDaqEventInfo},
    {XCP_FREE_DAQ, 1, FreeDaq},
    {XCP_ALLOC_DAQ, 4, AllocDaq},
    {XCP_ALLOC_ODT, 5, AllocOdt},
    {XCP_ALLOC_ODT_ENTRY, 6, AllocOdtEntry},
    {XCP_GET_SECTOR_INFO, 1, GetSectorInfo},
    {XCP_LEVEL_1_COMMAND, 2, Level1Command},
};

const Handler* FindHandler(uint8_t code) {
  for (const Handler& handler : kHandlers) {
    if (handler.code == code) return &handler;
  }
  return nullptr;
}

// Before CONNECT a slave answers only CONNECT, and on CAN the transport layer's GET_SLAVE_ID,
// by which a master finds the slaves on its bus.
bool AnsweredUnconnected(const XCPConnection& xcp, uint16_t length, const uint8_t* bytes) {
  if (bytes[0] == XCP_CONNECT) return true;
  return bytes[0] == XCP_TRANSPORT_LAYER_CMD && xcp.transport.load() == XCP_TRANSPORT_CAN && length >= 2 &&
         bytes[1] == kGetSlaveId;
}

XCPPacket Dispatch(Command& command) {
  const uint8_t code = command.bytes[0];
  if (!command.xcp.connected.load() && !AnsweredUnconnected(command.xcp, command.length, command.bytes)) {
    LogEntry("XCP command 0x%02X before CONNECT: not answered", unsigned(code));
    return {};
  }
  const Handler* handler = FindHandler(code);
  if (!handler) {
    LogEntry("Unknown XCP command: 0x%02X (length %u)", unsigned(code), unsigned(command.length));
    return {kXCPError, XCP_ERR_CMD_UNKNOWN};
  }
  if (command.length < handler->minimum) return xcp_error(XCP_ERR_OUT_OF_RANGE);
  XCPPacket reply = handler->handle(command);
  if (reply.empty()) reply.push_back(kXCPResponse);
  return reply;
}

}  // namespace

}  // namespace kordal::comms::xcp

XCPPacket xcp_process(DAQStructure* daq, uint16_t length, const uint8_t* command) {
  if (!daq || length == 0 || !command) return {};
  std::lock_guard<std::mutex> lock(daq->xcp.mutex);
  kordal::comms::xcp::Command received{daq, daq->xcp, command, length};
  XCPPacket reply = kordal::comms::xcp::Dispatch(received);
  if (daq->xcp.connected.load()) ++daq->xcp.commandCount;
  return reply;
}

void xcp_end_session(DAQStructure* daq, XCPSessionEnd by, const std::string& reason) {
  if (!daq) return;
  std::lock_guard<std::mutex> lock(daq->xcp.mutex);
  kordal::comms::xcp::Command ending{daq, daq->xcp, nullptr, 0};
  const char* who = by == XCPSessionEnd::kMaster ? "session ended by the master: it closed its connection"
                    : by == XCPSessionEnd::kLost ? "session ended: the connection to the master was lost"
                                                 : "session ended by the slave";
  LogEntry("XCP: %s%s%s%s", who, reason.empty() ? "" : " (", reason.c_str(), reason.empty() ? "" : ")");
  kordal::comms::xcp::FreeAllLists(ending);
  daq->xcp.connected = 0;
  daq->xcp.mta = {};
  ++daq->xcp.configurationId;
}

uint32_t xcp_event_period(const XCPConnection& xcp, uint16_t event) {
  if (event == 0) return 10000;
  if (event == xcp.crankAngleEvent) return xcp.crankAnglePeriod;
  if (event == xcp.crankAngleEvent + 1) return 50000;
  if (event == xcp.crankAngleEvent + 2) return 100000;
  if (event == xcp.crankAngleEvent + 3) return 200000;
  return 0;
}
