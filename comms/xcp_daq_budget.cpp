// The work budget of the XCP slave's DAQ lists (see comms/xcp_daq_budget.h).
#include "comms/xcp_daq_budget.h"

#include <algorithm>

#include "comms/xcp_commands.h"

namespace {

constexpr double kTenMillisecondRate = 100.0;

bool IsCylinderEvent(const XCPConnection& xcp, uint16_t event) { return event >= 1 && event < xcp.crankAngleEvent; }

// The entries of all ODTs of a list.
double Entries(const XCPDAQList& list) {
  double entries = 0;
  for (const XCPODT& odt : list.odts) entries += odt.entryCount;
  return entries;
}

// One firing that sends every ODT of `list` with all its samples.
double FiringNs(const XCPDAQList& list, double dto_ns) {
  return list.odtCount() * dto_ns + Entries(list) * list.sampleCount * kXCPValueCostNs;
}

// The crank-angle event: each sample finds every entry's trace sample; every `sampleCount`
// samples the list's DTOs leave with that many values of each entry.
double CrankSampleNs(const XCPDAQList& list, double dto_ns) {
  return Entries(list) * (kXCPIndexCostNs + kXCPValueCostNs) + list.odtCount() * dto_ns / list.sampleCount;
}

double SamplesPerSecond(const XCPConnection& xcp) {
  return xcp.crankAnglePeriod > 0 ? 1e6 / double(xcp.crankAnglePeriod) : 0.0;
}

}  // namespace

double xcp_event_rate(const XCPConnection& xcp, uint16_t event) {
  if (event >= xcp.maxEventChannel) return 0.0;
  if (event == xcp.crankAngleEvent) return SamplesPerSecond(xcp) + kTenMillisecondRate;
  if (IsCylinderEvent(xcp, event)) return kXCPMostCyclesPerSecond + kTenMillisecondRate;
  const uint32_t period = xcp_event_period(xcp, event);
  return period > 0 ? 1e6 / double(period) : 0.0;
}

double xcp_dto_cost_ns(const XCPConnection& xcp) {
  return xcp.transport.load() == XCP_TRANSPORT_TCP ? kXCPTcpDtoCostNs : kXCPDtoCostNs;
}

double xcp_daq_work(const XCPConnection& xcp) {
  const double dto_ns = xcp_dto_cost_ns(xcp);
  double work = 0, firings = SamplesPerSecond(xcp);
  for (uint16_t event = 0; event < xcp.maxEventChannel; ++event) firings += xcp_event_rate(xcp, event);
  for (const XCPDAQList& list : xcp.daqLists) {
    const uint16_t event = list.eventChannel;
    if (event == xcp.crankAngleEvent) {
      work += SamplesPerSecond(xcp) * CrankSampleNs(list, dto_ns) + kTenMillisecondRate * FiringNs(list, dto_ns);
    } else {
      work += xcp_event_rate(xcp, event) * FiringNs(list, dto_ns);
    }
  }
  return work + double(xcp.daqLists.size()) * firings * kXCPListCostNs;
}

bool xcp_daq_within_budget(const XCPConnection& xcp) { return xcp_daq_work(xcp) <= kXCPWorkShare * 1e9; }

double xcp_command_share(const XCPConnection& xcp) {
  return std::max(kXCPWorkShare - xcp_daq_work(xcp) / 1e9, kXCPLeastCommandShare);
}

void XCPCommandPacer::Reset(uint32_t now_us) {
  credit_ns_ = kXCPCommandBurstNs;
  share_ = kXCPWorkShare;
  at_us_ = now_us;
}

bool XCPCommandPacer::MayRead(uint32_t now_us) {
  // Unsigned differences span the clock's wrap.
  const double elapsed_ns = double(uint32_t(now_us - at_us_)) * 1000.0;
  at_us_ = now_us;
  credit_ns_ = std::min(credit_ns_ + elapsed_ns * share_, kXCPCommandBurstNs);
  return credit_ns_ > 0;
}
