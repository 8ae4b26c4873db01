// The XCP slave's command processor with its DAQ packet sender and event passes, driven by any
// bytes. The first byte sets the slave up: bit 0 CAN sizes (MAX_CTO and MAX_DTO 8) or
// Ethernet ones (32 and 1468), bit 1 XCP 1.0 or 1.4, bits 2-3 the crank-angle period (0, 100,
// 1000 or 7 us). The rest is a run of steps, each a length byte and that many bytes: a
// command for the processor, or for length 0 one byte choosing a pass of the XCP thread's
// work (the acquisition's events a cycle later, the offline events, a refresh of the running
// lists, the slave's end of the session) and what the acquisition shows meanwhile. The slave
// has no transport, so every packet is built in full and dropped. Rules (a broken one aborts,
// saying which): a reply is never longer than MAX_CTO, and the lists never leave the work
// budget.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "comms/xcp_commands.h"
#include "comms/xcp_daq_budget.h"
#include "comms/xcp_daq_lists.h"
#include "comms/xcp_events.h"
#include "fuzz_reports.h"
#include "tests/support/xcp_live_source.h"

namespace {

constexpr uint16_t kCylinders = 4;
constexpr uint32_t kPeriods[] = {0, 100, 1000, 7};

uint32_t g_now = 0;

[[noreturn]] void Finding(const char* rule) {
  std::fprintf(stderr, "xcp_command_fuzzer: %s\n", rule);
  std::abort();
}

// A slave's record as the XCP thread starts it, over the small live source.
class Slave {
 public:
  explicit Slave(uint8_t setup) {
    source_.Attach(daq_);
    if (!source_.ok() || !AddRunChannels(daq_)) Finding("the live source could not be built");
    XCPConnection& xcp = daq_.xcp;
    const bool can = setup & 1;
    xcp.maxCto = can ? 8 : 32;
    xcp.maxDto = can ? 8 : 1468;
    xcp.protocolVersion = setup & 2 ? kXCPVersion14 : kXCPVersion10;
    xcp.maxEventChannel = kCylinders + 5;
    xcp.crankAngleEvent = kCylinders + 1;
    xcp.crankAnglePeriod = kPeriods[(setup >> 2) & 3];
    events_.StartClock();
    events_.SetUp(daq_);
  }
  ~Slave() {
    ReleaseRunChannels(daq_);
    daq_.daq_source = nullptr;
  }

  void Command(const uint8_t* bytes, uint16_t length) {
    const XCPPacket reply = xcp_process(&daq_, length, bytes);
    if (reply.size() > daq_.xcp.maxCto) Finding("a reply longer than MAX_CTO");
    std::lock_guard<std::mutex> lock(daq_.xcp.mutex);
    if (!xcp_daq_within_budget(daq_.xcp)) Finding("the lists left the work budget");
  }

  // Low bits: the pass; high bits: how far the acquisition has got.
  void Pass(uint8_t choice) {
    const uint32_t ring = daq_.cycles + daq_.buffer_cycles;
    g_now += 1000u + 997u * (choice >> 3);
    switch (choice & 7) {
      case 0:
      case 1: {
        ++cycle_;
        const uint32_t slot = cycle_ % ring;
        // Every slot has analysed the cycle, or the first lags by one.
        for (uint32_t c = 0; c < daq_.slot_count; ++c) {
          daq_.slot_cycle_times[c][slot].store(g_now);
          daq_.analysed_counts[c].store(slot + 1);
          daq_.analysed_cycles[c].store(c == 0 && (choice & 1) ? cycle_ : cycle_ + 1);
        }
        events_.AcquisitionPass(daq_);
        break;
      }
      case 2:
        // Offline the shown cycle is read: within the held cycles, past them and past the ring.
        daq_.cycle_number.store(choice >> 3);
        events_.OfflinePass(daq_);
        break;
      case 3: {
        std::lock_guard<std::mutex> lock(daq_.xcp.mutex);
        for (uint16_t list = 0; list < daq_.xcp.daqListCount(); ++list)
          if (daq_.xcp.daqLists[list].running) xcp_prepare_daq_list(&daq_, list);
        break;
      }
      case 4: xcp_end_session(&daq_, XCPSessionEnd::kSlave); break;
      default: events_.SampleCrankAngleEvent(daq_, choice % ring); break;
    }
  }

 private:
  XCPLiveSource source_;
  DAQStructure daq_;
  kordal::comms::XCPEvents events_{[] { return g_now; }};
  uint32_t cycle_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_Reports();
  Initialise_Analysis_Types();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  g_now = 1000000;
  Slave slave(data[0]);
  for (size_t at = 1; at < size;) {
    const uint8_t length = data[at++];
    if (length == 0) {
      if (at < size) slave.Pass(data[at++]);
      continue;
    }
    const size_t take = std::min<size_t>(length, size - at);
    const std::vector<uint8_t> command(data + at, data + at + take);  // exactly its bytes, for ASan
    slave.Command(command.data(), uint16_t(take));
    at += take;
  }
  return 0;
}
