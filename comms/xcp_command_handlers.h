#pragma once
// The handlers of the XCP command processor (comms/xcp_commands.h), one per command, for
// its dispatcher only. Each runs with the record's mutex held and answers with a reply or
// error packet; an empty packet stands for the positive response FF.
#include <cstdint>

#include "comms/xcp_transport.h"
#include "daq/daq_structure.h"

namespace kordal::comms::xcp {

// One received command with the record it works on.
struct Command {
  DAQStructure* daq;
  XCPConnection& xcp;
  const uint8_t* bytes;
  uint16_t length;

  uint16_t U16(uint32_t at) const { return uint16_t(bytes[at] | (bytes[at + 1] << 8)); }
  uint32_t U32(uint32_t at) const { return U16(at) | (uint32_t(U16(at + 2)) << 16); }
};

// Connection level (xcp_commands.cpp).
XCPPacket Connect(Command& command);
XCPPacket Disconnect(Command& command);
XCPPacket GetStatus(Command& command);
XCPPacket Synch(Command& command);
XCPPacket GetCommModeInfo(Command& command);
XCPPacket GetId(Command& command);
XCPPacket Upload(Command& command);
XCPPacket SetRequest(Command& command);
XCPPacket TransportLayerCmd(Command& command);
XCPPacket GetSectorInfo(Command& command);
XCPPacket Level1Command(Command& command);

// Dynamic DAQ configuration (xcp_daq_commands.cpp).
XCPPacket FreeDaq(Command& command);
XCPPacket AllocDaq(Command& command);
XCPPacket AllocOdt(Command& command);
XCPPacket AllocOdtEntry(Command& command);
XCPPacket SetDaqPtr(Command& command);
XCPPacket WriteDaq(Command& command);
XCPPacket SetDaqListMode(Command& command);
XCPPacket GetDaqListMode(Command& command);
XCPPacket StartStopDaqList(Command& command);
XCPPacket StartStopSynch(Command& command);
XCPPacket ClearDaqList(Command& command);
XCPPacket ReadDaq(Command& command);
XCPPacket GetDaqClock(Command& command);
XCPPacket GetDaqProcessorInfo(Command& command);
XCPPacket GetDaqResolutionInfo(Command& command);
XCPPacket GetDaqListInfo(Command& command);
XCPPacket GetDaqEventInfo(Command& command);
XCPPacket SetDaqPackedMode(Command& command);
XCPPacket GetDaqPackedMode(Command& command);

// Frees every list as CONNECT, DISCONNECT and FREE_DAQ do: no list runs any more, for
// GET_STATUS and the status bar.
void FreeAllLists(Command& command);

}  // namespace kordal::comms::xcp
