#pragma once
// AK over CAN: the test bed's byte-coded AK commands, one request frame in and one reply frame
// out. The CAN input thread hands every frame with the AK CAN identifier to ProcessAKOverCAN
// while the AK protocol is 5 and sends the reply under that identifier + 8.
//
// Request byte 0 is the command (1 to 12, a signed byte); command 11 carries a 32-bit value in
// bytes 1-4. A reply echoes byte 0; byte 1 is 0 on success, or the error counter with the
// error code (1 to 4) in byte 2. The commands that change the run state only post requests to
// the main window (daq/run_requests.h); a request that cannot be posted is refused with 2.
// Stop recording (10) is the exception: it clears the recording flag, which ends the recording
// as the record button does.
// Runs on the CAN input thread; the DAQStructure's words are atomic or read as the AK server
// reads them. Nothing is logged.
#include <cstdint>
#include <functional>

#include "daq/daq_structure.h"

namespace kordal::can {

inline constexpr uint32_t kAKOverCANProtocol = 5;
inline constexpr uint32_t kAKReplyOffset = 8;  // replies go out on the AK CAN identifier + 8
inline constexpr uint32_t kAKOverCANRunWaitMs = 5000, kAKOverCANRunWaitStepMs = 100;

// The error state kept across requests: the last error code and the counter that replies
// carry (1 to 10, then from 2 again after a wrap). The CAN input thread keeps one for its life.
struct AKOverCANState {
  uint32_t last_error = 0;
  uint32_t error_counter = 0;
};

struct AKOverCANWait {
  // How command 8 sleeps while it waits for the run; test seam: empty sleeps for real.
  std::function<void(uint32_t ms)> sleep;
  // True when the thread is asked to end: the wait then gives up (error 2).
  std::function<bool()> stopping;
};

// Sets or clears the test bed's remote control (the words the AK server and the status bar read).
void SetAKOverCANRemote(DAQStructure* daq, bool on);

// Answers the request in `request` (64 bytes) into `reply` (64 bytes, cleared first) and
// stores the reply's length (2 to 8) in `*reply_length` when given. Always true.
bool ProcessAKOverCAN(DAQStructure* daq, const uint8_t* request, uint8_t* reply, uint32_t* reply_length,
                      AKOverCANState& state, const AKOverCANWait& wait);

}  // namespace kordal::can
