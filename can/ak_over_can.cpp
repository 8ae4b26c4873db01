// AK over CAN (see can/ak_over_can.h).
#include "can/ak_over_can.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "daq/run_requests.h"
#include "util/little_endian.h"
#include "util/version.h"

namespace kordal::can {

namespace {

using kordal::daq::RunRequest;

enum AKOverCANError : uint32_t { kNotRecording = 1, kNotDone = 2, kWrongState = 3, kBadRequest = 4 };

struct Request {
  DAQStructure* daq;
  const uint8_t* bytes;
  uint8_t* reply;
  const AKOverCANWait& wait;
};

// What a command gives: an error code, or the success reply's length.
struct Outcome {
  uint32_t error = 0;
  uint32_t length = 2;
};

Outcome Refused(uint32_t error) { return {error, 3}; }
Outcome Done(uint32_t length = 2) { return {0, length}; }

bool Remote(const DAQStructure* daq) { return daq->ak_control.load() == 1; }
bool Running(const DAQStructure* daq) { return daq->daq_status.load() == DAQ_RUNNING; }
bool Recording(const DAQStructure* daq) { return daq->recording_active.load() == 1; }
bool ConfigBusy(const DAQStructure* daq) { return daq->config_busy.load() != 0; }

Outcome Posted(RunRequest request) { return kordal::daq::PostRunRequest(request) ? Done() : Refused(kNotDone); }

void Sleep(const AKOverCANWait& wait, uint32_t ms) {
  if (wait.sleep) {
    wait.sleep(ms);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

// Waits in steps for the run, at most kAKOverCANRunWaitMs of sleep.
bool WaitForRunning(const Request& r) {
  for (uint32_t waited = 0; !Running(r.daq); waited += kAKOverCANRunWaitStepMs) {
    if (waited >= kAKOverCANRunWaitMs || (r.wait.stopping && r.wait.stopping())) return false;
    Sleep(r.wait, kAKOverCANRunWaitStepMs);
  }
  return true;
}

Outcome RecordedCycles(const Request& r) {
  if (!Running(r.daq)) return Refused(kNotDone);
  if (!Recording(r.daq)) return Refused(kNotRecording);
  kordal::PutU32LE(r.reply + 2, r.daq->recorded_cycles.load());
  return Done(6);
}

Outcome Status(const Request& r) {
  r.reply[2] = uint8_t(r.daq->ak_control.load());
  r.reply[3] = !Running(r.daq) ? 1 : Recording(r.daq) ? 3 : 4;
  return Done(4);
}

void PutU16(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

Outcome Version(const Request& r) {
  r.reply[2] = uint8_t(GetVersionMajor());
  r.reply[3] = uint8_t(GetVersionMinor());
  PutU16(r.reply + 4, GetVersionHotfix());
  PutU16(r.reply + 6, GetVersionBuild());
  return Done(8);
}

Outcome GoOnline(const Request& r) {
  if (!Remote(r.daq)) return Refused(kNotDone);
  if (Running(r.daq) || ConfigBusy(r.daq)) return Refused(kWrongState);
  return Posted(RunRequest::kGoOnline);
}

Outcome StartRecording(const Request& r) {
  if (!Remote(r.daq)) return Refused(kNotDone);
  if (Recording(r.daq) || ConfigBusy(r.daq)) return Refused(kWrongState);
  if (!Running(r.daq) && !kordal::daq::PostRunRequest(RunRequest::kGoOnline)) return Refused(kNotDone);
  if (!WaitForRunning(r)) return Refused(kNotDone);
  const Outcome outcome = Posted(RunRequest::kStartRecording);
  if (outcome.error == 0) r.daq->recording_started_by_host = 1;
  return outcome;
}

Outcome GoOffline(const Request& r) {
  if (!Remote(r.daq)) return Refused(kNotDone);
  if (!Running(r.daq)) return Refused(kBadRequest);
  if (Recording(r.daq)) return Refused(kWrongState);
  return Posted(RunRequest::kGoOffline);
}

// The recording ends as after the record button: the recording thread sees the flag drop and
// reports the recording finished, and the main window closes and saves it.
Outcome StopRecording(const Request& r) {
  if (!Remote(r.daq)) return Refused(kNotDone);
  if (!Running(r.daq) || !Recording(r.daq)) return Refused(kBadRequest);
  r.daq->recording_active.store(0);
  return Done();
}

Outcome StatisticCycles(const Request& r) {
  if (!Remote(r.daq)) return Refused(kNotDone);
  if (Recording(r.daq)) return Refused(kWrongState);
  const uint32_t cycles = kordal::GetU32LE(r.bytes + 1);
  if (cycles == 0 || cycles > r.daq->cycles) return Refused(kBadRequest);
  r.daq->stats_cycles = cycles;
  return Done();
}

Outcome Carry(const Request& r, AKOverCANState& state) {
  switch (int8_t(r.bytes[0])) {
    case 1: return RecordedCycles(r);
    case 2: return Status(r);
    case 3: return Version(r);
    case 4:
      r.reply[1] = uint8_t(state.error_counter);
      r.reply[2] = uint8_t(state.last_error);
      state.error_counter = state.last_error = 0;
      return Done(3);
    case 5: SetAKOverCANRemote(r.daq, true); return Done();
    case 6: SetAKOverCANRemote(r.daq, false); return Done();
    case 7: return GoOnline(r);
    case 8: return StartRecording(r);
    case 9: return GoOffline(r);
    case 10: return StopRecording(r);
    case 11: return StatisticCycles(r);
    case 12: return Done();
    default: return Refused(kBadRequest);
  }
}

}  // namespace

void SetAKOverCANRemote(DAQStructure* daq, bool on) {
  if (!daq) return;
  daq->ak_control = on ? 1 : 0;
  daq->ak_remote_mode = on ? 1 : 0;
}

bool ProcessAKOverCAN(DAQStructure* daq, const uint8_t* request, uint8_t* reply, uint32_t* reply_length,
                      AKOverCANState& state, const AKOverCANWait& wait) {
  std::memset(reply, 0, 64);
  reply[0] = request[0];
  const Outcome outcome = Carry(Request{daq, request, reply, wait}, state);
  if (outcome.error != 0) {
    state.last_error = outcome.error;
    reply[1] = uint8_t(++state.error_counter);
    reply[2] = uint8_t(outcome.error);
  }
  if (state.error_counter >= 10) state.error_counter = 1;
  if (reply_length) *reply_length = outcome.length;
  return true;
}

}  // namespace kordal::can
