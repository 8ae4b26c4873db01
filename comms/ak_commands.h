#pragma once
// The AK command server's commands, one function per code (comms/ak_server.h has the contract).
// Each carries out its command on the DAQStructure and gives the reply's outcome; the server
// then counts a refusal and writes the reply.
#include <cstdint>
#include <string>

#include "comms/ak_server.h"

namespace kordal::comms {

// AK protocol settings (DAQStructure::ak_protocol).
inline constexpr int32_t kAKDisabled = 1, kAKD2T = 3, kAKTornado = 4;

// Error codes sent as a refused command's value.
enum AKError : int32_t {
  kAKNotRemote = 1,
  kAKNotDone = 2,
  kAKWrongState = 3,
  kAKBadField = 4,
  kAKFolderNotWritable = 5,
  kAKNoRecordingPath = 6,
  kAKNoFileName = 7,
  kAKRemarkRefused = 9,
};

struct AKOutcome {
  int32_t error = 0;          // above 0: refused with this code
  std::string text;           // reply text of a success
  std::string reply_code;     // when not empty, sent in place of the received code
  bool unknown_form = false;  // the Tornado dialect's "????" reply: counted, no error code
};

struct AKRequest {
  DAQStructure* daq;
  const std::string& code;
  const std::string& rest;
  const AKServerContext& context;
};

// The command of `request.code`, or the dialect's answer to an unknown code.
AKOutcome CarryOutAKCommand(const AKRequest& request);

// The AXST text: thirteen fields from the DAQStructure (the remote state last).
std::string AKStatusText(DAQStructure* daq);
// The remote state of AXST from the DAQStatus and the recording flag.
uint32_t AKRemoteState(uint32_t daq_status, bool recording);

}  // namespace kordal::comms
