#pragma once
// The XCP slave's command processor: `xcp_process` answers one command packet (CTO) of an
// XCP master on the DAQStructure's XCP record. The XCP thread calls it for commands that
// arrive over TCP or UDP, the CAN input thread for commands on CAN (through the handler the
// program installs); both send the reply it returns.
//
// It locks the record's mutex for the whole command, so the two callers and the DAQ packet
// sender never work on the lists at once; the reply is sent after it returns, without the
// lock. Refusals are XCP error packets, never exceptions. Until a master has connected only
// CONNECT (and on CAN the transport layer's GET_SLAVE_ID) is answered; other commands get no
// reply, as XCP has it. Log lines, beginning with the command's name, are diagnostic entries.
#include <cstdint>
#include <string>

#include "comms/xcp_transport.h"
#include "daq/daq_structure.h"

enum XCPCommandCode : uint8_t {
  XCP_CONNECT = 0xFF,
  XCP_DISCONNECT = 0xFE,
  XCP_GET_STATUS = 0xFD,
  XCP_SYNCH = 0xFC,
  XCP_GET_COMM_MODE_INFO = 0xFB,
  XCP_GET_ID = 0xFA,
  XCP_SET_REQUEST = 0xF9,
  XCP_TRANSPORT_LAYER_CMD = 0xF2,
  XCP_UPLOAD = 0xF5,
  XCP_CLEAR_DAQ_LIST = 0xE3,
  XCP_SET_DAQ_PTR = 0xE2,
  XCP_WRITE_DAQ = 0xE1,
  XCP_SET_DAQ_LIST_MODE = 0xE0,
  XCP_GET_DAQ_LIST_MODE = 0xDF,
  XCP_START_STOP_DAQ_LIST = 0xDE,
  XCP_START_STOP_SYNCH = 0xDD,
  XCP_GET_DAQ_CLOCK = 0xDC,
  XCP_READ_DAQ = 0xDB,
  XCP_GET_DAQ_PROCESSOR_INFO = 0xDA,
  XCP_GET_DAQ_RESOLUTION_INFO = 0xD9,
  XCP_GET_DAQ_LIST_INFO = 0xD8,
  XCP_GET_DAQ_EVENT_INFO = 0xD7,
  XCP_FREE_DAQ = 0xD6,
  XCP_ALLOC_DAQ = 0xD5,
  XCP_ALLOC_ODT = 0xD4,
  XCP_ALLOC_ODT_ENTRY = 0xD3,
  XCP_GET_SECTOR_INFO = 0xCD,
  XCP_LEVEL_1_COMMAND = 0xC0,
};

// The reply to the `length` bytes of `command`; empty when there is nothing to send (no
// DAQStructure, no bytes, or a command before CONNECT).
XCPPacket xcp_process(DAQStructure* daq, uint16_t length, const uint8_t* command);

// Who ended a master's session, as its log line says.
enum class XCPSessionEnd {
  kSlave,   // a rule of the slave's (a silent master, a stalled stream), or the slave's own stop
  kMaster,  // the master closed its connection
  kLost,    // the connection to the master failed
};

// Ends the master's session as DISCONNECT does, and frees every list whether it runs or not:
// the end of a session without DISCONNECT. Logs who ended it ("XCP: session ended by the
// slave", "... by the master: it closed its connection", "XCP: session ended: the connection to
// the master was lost"), with `reason` in brackets after it when one is given. Locks the
// record's mutex.
void xcp_end_session(DAQStructure* daq, XCPSessionEnd by, const std::string& reason = {});

// The fixed period of event channel `event` in microseconds: 10, 50, 100 and 200 ms for the
// timed events, `crankAnglePeriod` for the crank-angle event, 0 for the cylinder events
// (they follow the engine) and unknown numbers. The caller holds the record's mutex.
uint32_t xcp_event_period(const XCPConnection& xcp, uint16_t event);
