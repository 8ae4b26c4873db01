// The XCP address model and the DAQ list tables (see comms/xcp_daq_lists.h).
#include "comms/xcp_daq_lists.h"

#include <new>

#include "analysis/lookups.h"
#include "comms/xcp_published.h"
#include "daq/log_entry.h"
#include "diagram/plot_list.h"
#include "realtime/source_data.h"
#include "realtime/source_records.h"
#include "util/log.h"

using kordal::realtime::HasResults;
using kordal::realtime::SourceChannel;
using kordal::realtime::SourceConfig;

namespace {

constexpr uint32_t kSelectorValue = 0xFF;  // bits 9-2 all ones: the value itself
constexpr int32_t kFirstGroupSelector = 20;  // selectors from group code 1 on read a statistics group's records

struct ResolvedValue {
  const void* value = nullptr;
  uint32_t kind = kValueFormNone;
  uint32_t count = 0;
};

// Only the four source kinds of the address model resolve: the source lookup takes any other
// kind for a channel's crank angles.
ResolvedValue Resolve(const DAQStructure* daq, const XCPAddress& field) {
  ResolvedValue resolved;
  if (field.kind < PLOT_DATA || field.kind > PLOT_PARAMETER) return resolved;
  resolved.value = GetSourceData(field.kind, daq->daq_source, field.channel, field.selector, field.item, daq, nullptr,
                                 &resolved.kind, &resolved.count);
  return resolved;
}

// The TDC offset of the record behind the value: the result record for an analysis result,
// the channel's own record otherwise; 0 where neither exists.
float SourceTdcOffset(const DAQStructure* daq, const XCPAddress& field) {
  if (field.kind == PLOT_ANALYSIS) {
    const AnalysisConfig* config = SourceConfig(daq->daq_source, field.channel);
    return HasResults(config, field.item) ? config->results[field.item].tdc_offset : 0.0f;
  }
  const ChannelData* channel = SourceChannel(daq->daq_source, field.channel);
  return channel ? channel->tdc_offset : 0.0f;
}

// Whether the result behind a trace address is kept for every cycle of the ring; a trace only
// computed keeps the newest cycle alone.
bool KeptPerCycle(const DAQStructure* daq, const XCPAddress& field) {
  if (field.kind != PLOT_ANALYSIS) return true;
  const AnalysisConfig* config = SourceConfig(daq->daq_source, field.channel);
  return HasResults(config, field.item) && config->requested && config->requested[field.item] >= ANALYSIS_REQUESTED;
}

// The values the sender may read behind the pointer: the whole ring, one value a cycle slot for
// a per-cycle series.
uint32_t RingStride(const DAQStructure* daq, const XCPAddress& field, const ResolvedValue& resolved) {
  const uint32_t ring = daq->cycles + daq->buffer_cycles;
  if (resolved.kind == kValueFormPerCycle) return ring;
  if (resolved.kind == kValueFormTrace) return (KeptPerCycle(daq, field) ? ring : 1) * resolved.count;
  if (resolved.kind == kValueFormCrankAngle) return resolved.count;
  return 0;
}

bool HasAngleLookups(const Abscissa& abscissa) {
  return abscissa.type == ABSCISSA_CRANKANGLE && abscissa.number_of_blocks > 0 &&
         abscissa.number_of_blocks <= kMaxMeasurementBlocks && abscissa.samples && abscissa.start &&
         abscissa.resolution && abscissa.theta_sample && Abscissa_Theta_End(&abscissa) > 0;
}

// The abscissa whose lookups place a crank angle among the value's samples: the result's for
// an analysis result, the channel's otherwise; null for a value without sample angles (a
// per-cycle series, a single value) or an abscissa without its lookups.
const Abscissa* SampleAngles(const DAQStructure* daq, const XCPAddress& field, const ResolvedValue& resolved) {
  if (resolved.kind != kValueFormTrace && resolved.kind != kValueFormCrankAngle) return nullptr;
  const Abscissa* abscissa = nullptr;
  if (field.kind == PLOT_ANALYSIS) {
    const AnalysisConfig* config = SourceConfig(daq->daq_source, field.channel);
    if (HasResults(config, field.item)) abscissa = &config->results[field.item].abscissa;
  } else if (const ChannelData* channel = SourceChannel(daq->daq_source, field.channel)) {
    abscissa = &channel->abscissa;
  }
  return abscissa && HasAngleLookups(*abscissa) ? abscissa : nullptr;
}

// Whether the entry's value is computed from the analysed cycles as a whole: a statistic of a
// channel, a result or a group, or an engine parameter that is one of the group's results. The
// counters (knocking and misfiring cycles, the cycles of the statistics window) count from 0.
bool OfCycles(const XCPAddress& field) {
  if (field.kind == PLOT_DATA || field.kind == PLOT_ANALYSIS) return field.selector >= 0;
  return field.kind == PLOT_PARAMETER && LiveEngineParameterIsGroupResult(field.item);
}

// Whether the entry's resolved value is the statistics thread's: a statistic of a group, or an
// engine parameter of the cylinder-pressure group or its window.
void AddNeeds(const XCPAddress& field, const ResolvedValue& resolved, XCPCycleNeeds* needs) {
  if (!resolved.value) return;
  if (field.kind == PLOT_ANALYSIS && field.selector >= kFirstGroupSelector) needs->groupStatistics = true;
  if (field.kind == PLOT_PARAMETER && LiveEngineParameterOrigin(field.item) == LiveParameterOrigin::kGroupStatistics)
    needs->groupStatistics = true;
}

// One entry of a list being prepared (steps 1 and 2 of the preparation).
void PrepareEntry(DAQStructure* daq, XCPODT& odt, uint32_t entry, uint16_t sample_count, XCPCycleNeeds* needs) {
  XCPSampling& sampling = odt.entrySampling[entry];
  sampling = XCPSampling{};  // releases the earlier sampling buffers
  odt.entryValue[entry] = nullptr;
  odt.entryValueKind[entry] = kValueFormNone;
  const uint32_t address = odt.entryAddress[entry] & ~3u;
  if (address == 0) return;
  const XCPAddress field = xcp_decode_address(address);
  const ResolvedValue resolved = Resolve(daq, field);
  odt.entryValue[entry] = resolved.value;
  odt.entryValueKind[entry] = resolved.kind;
  sampling.count = resolved.count;
  sampling.channel = field.channel;
  sampling.ringStride = RingStride(daq, field, resolved);
  sampling.tdcOffset = SourceTdcOffset(daq, field);
  sampling.angles = SampleAngles(daq, field, resolved);
  sampling.ofCycles = OfCycles(field);
  AddNeeds(field, resolved, needs);
  daq->EnablePlottedResults(field.kind, field.selector, field.item, field.channel);
  sampling.sampleIndices.assign(sample_count, 0);
  sampling.cycleSlots.assign(sample_count, 0);
}

// Step 3: the packet length and a fresh packet buffer of that length.
void PrepareBuffer(XCPODT& odt, uint16_t sample_count) {
  uint32_t length = 5;  // identification byte and time stamp
  for (uint32_t entry = 0; entry < odt.entryCount; ++entry) length += uint32_t(odt.entrySize[entry]) * sample_count;
  odt.dtoLength = length;
  std::vector<uint8_t>(length, 0).swap(odt.dtoBuffer);
}

}  // namespace

uint32_t xcp_encode_address(uint32_t kind, uint32_t channel, uint32_t item, int32_t selector) {
  return (kind << 29) | ((channel & 0x3FFu) << 19) | ((item & 0x1FFu) << 10) | ((uint32_t(selector) * 4u) & 0x3FCu);
}

XCPAddress xcp_decode_address(uint32_t address) {
  XCPAddress field;
  field.kind = address >> 29;
  field.channel = (address >> 19) & 0x3FFu;
  field.item = (address >> 10) & 0x1FFu;
  const uint32_t selector = (address >> 2) & 0xFFu;
  field.selector = selector == kSelectorValue ? -1 : int32_t(selector);
  return field;
}

bool xcp_address_resolves(const DAQStructure* daq, uint32_t address) {
  return daq && Resolve(daq, xcp_decode_address(address & ~3u)).value;
}

bool xcp_validate_address(const DAQStructure* daq, uint32_t address) {
  if (!daq) return false;
  if (kordal::comms::xcp_address_published(daq, address)) return true;
  kordal::daq::LogEntry("xcp_validate_address: 0x%08X invalid", address);
  return false;
}

bool xcp_prepare_daq_list(DAQStructure* daq, uint16_t list) {
  if (!daq || list >= daq->xcp.daqListCount()) return false;
  XCPDAQList& target = daq->xcp.daqLists[list];
  target.needs = XCPCycleNeeds{};
  try {
    for (XCPODT& odt : target.odts) {
      for (uint32_t entry = 0; entry < odt.entryCount; ++entry)
        PrepareEntry(daq, odt, entry, target.sampleCount, &target.needs);
      PrepareBuffer(odt, target.sampleCount);
    }
  } catch (const std::bad_alloc&) {
    kordal::log::ReportAllocationFailure(LOG_WARNING);
    return false;
  }
  return true;
}

int32_t xcp_sample_at_angle(const FileData* file, const XCPSampling& sampling, double angle, uint32_t strokes) {
  if (!file || !sampling.angles) return 0;
  const double degrees = 180.0 * strokes, first_angle = -90.0 * strokes;
  double d = angle - sampling.tdcOffset;
  // An angle before the cycle's first lies at the end of the cycle before.
  const bool before = d < first_angle;
  if (before) d += degrees;
  const Abscissa& abscissa = *sampling.angles;
  const uint64_t theta = uint64_t(Theta_To_Sample(file, float(d)));
  const uint32_t end = Abscissa_Theta_End(&abscissa);
  const int32_t sample = int32_t(abscissa.theta_sample[theta < end ? theta : end - 1]);
  return before ? sample - int32_t(sampling.count) : sample;
}

uint32_t xcp_packet_length(const XCPDAQList& list, uint32_t odt) {
  uint32_t length = (list.pidOff ? 0 : 1) + (odt == 0 ? 4 : 0);
  const XCPODT& table = list.odts[odt];
  for (uint32_t entry = 0; entry < table.entryCount; ++entry) {
    length += uint32_t(table.entrySize[entry]) * list.sampleCount;
  }
  return length;
}

void xcp_clear_daq_list(XCPDAQList* list) {
  if (list) *list = XCPDAQList{};
}

void xcp_free_daq(XCPConnection* connection) {
  if (connection) std::vector<XCPDAQList>().swap(connection->daqLists);
}

void xcp_free_session(XCPConnection* connection) {
  if (!connection) return;
  xcp_free_daq(connection);
  std::vector<uint8_t>().swap(connection->txBuffer);
  connection->connected = 0;
  connection->daqRunning = 0;
}
