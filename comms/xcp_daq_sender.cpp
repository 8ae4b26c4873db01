// The XCP DAQ packet sender (see comms/xcp_daq_sender.h).
#include "comms/xcp_daq_sender.h"

#include <atomic>

#include "comms/xcp_daq_lists.h"
#include "comms/xcp_transport.h"
#include "realtime/source_data.h"
#include "util/little_endian.h"

namespace {

uint32_t Load(const void* data, int64_t index) {
  uint32_t& element = const_cast<uint32_t*>(static_cast<const uint32_t*>(data))[index];
  return std::atomic_ref<uint32_t>(element).load(std::memory_order_relaxed);
}

// Sample `sample` of entry `entry`, by the entry's value kind. On the crank-angle event
// (`sampled`) the sampler has placed each packed sample at its cycle slot and, for a value
// with sample angles, its sample; on every other event each value is read at the firing's
// cycle slot, a trace at that cycle's first sample.
uint32_t SampleValue(const XCPODT& odt, uint32_t entry, uint32_t sample, uint32_t cycle_slot, bool sampled) {
  const void* value = odt.entryValue[entry];
  if (!value) return kXCPNoValue;
  const uint32_t kind = odt.entryValueKind[entry];
  const XCPSampling& sampling = odt.entrySampling[entry];
  if (kind == kValueFormSingle) return sampling.ofCycles && cycle_slot == kXCPNoCycle ? kXCPNoValue : Load(value, 0);
  // Without a cycle no sample was placed either (the crank-angle event heard before the run's
  // first cycle).
  const bool no_cycle = cycle_slot == kXCPNoCycle || cycle_slot == kXCPUnheldCycle;
  const bool placed = sample < sampling.cycleSlots.size() && sample < sampling.sampleIndices.size();
  if (sampled && (no_cycle || !placed)) return kXCPNoValue;
  const int64_t at = sampled ? sampling.sampleIndices[sample] : 0;
  if (kind == kValueFormCrankAngle) {
    // The angles are the same in every cycle: a sample of the cycle before has its angle too.
    const int64_t index = at < 0 ? at + sampling.ringStride : at;
    return index >= 0 && index < int64_t(sampling.count) ? Load(value, index) : kXCPNoValue;
  }
  if (no_cycle) return kXCPNoValue;
  const int64_t slot = sampled ? int64_t(sampling.cycleSlots[sample]) : int64_t(cycle_slot);
  switch (kind) {
    case kValueFormPerCycle: return slot >= 0 && slot < int64_t(sampling.ringStride) ? Load(value, slot) : kXCPNoValue;
    case kValueFormTrace: {
      // A trace kept for its newest cycle alone has that cycle only.
      int64_t index = (sampling.ringStride <= sampling.count ? 0 : slot) * sampling.count + at;
      if (index < 0) index += sampling.ringStride;
      return index >= 0 && index < int64_t(sampling.ringStride) ? Load(value, index) : kXCPNoValue;
    }
    default: return Load(value, 0);
  }
}

// The bytes of one ODT's packet after its header: each entry's samples in turn, each sample
// `entrySize` bytes of its value from the byte the address's low bits select.
uint8_t* PutEntries(const XCPConnection& xcp, const XCPDAQList& list, const XCPODT& odt, uint8_t* at,
                    uint32_t cycle_slot) {
  const bool sampled = list.eventChannel == xcp.crankAngleEvent;
  for (uint32_t entry = 0; entry < odt.entryCount; ++entry) {
    const uint32_t offset = odt.entryAddress[entry] & 3u, size = odt.entrySize[entry];
    for (uint32_t sample = 0; sample < list.sampleCount; ++sample) {
      const uint32_t value = SampleValue(odt, entry, sample, cycle_slot, sampled);
      for (uint32_t b = 0; b < size; ++b) *at++ = offset + b < 4 ? uint8_t(value >> (8 * (offset + b))) : 0;
    }
  }
  return at;
}

uint16_t SendList(XCPConnection* xcp, XCPDAQList& list, uint32_t time_stamp, uint32_t cycle_slot) {
  uint16_t sent = 0;
  for (uint32_t o = 0; o < list.odtCount(); ++o) {
    XCPODT& odt = list.odts[o];
    const uint32_t length = xcp_packet_length(list, o);
    if (odt.dtoBuffer.size() < length) continue;  // not prepared for these entries
    uint8_t* at = odt.dtoBuffer.data();
    if (!list.pidOff) *at++ = odt.pid;
    if (o == 0) {
      kordal::PutU32LE(at, time_stamp);
      at += 4;
    }
    PutEntries(*xcp, list, odt, at, cycle_slot);
    if (xcp_queue_dto(xcp, odt.dtoBuffer.data(), uint16_t(length))) sent = uint16_t(sent + odt.entryCount);
  }
  return sent;
}

}  // namespace

uint16_t xcp_send_daq(XCPConnection* connection, uint16_t event, uint32_t time_stamp, uint32_t cycle_slot) {
  if (!connection) return 0;
  uint16_t sent = 0;
  for (XCPDAQList& list : connection->daqLists) {
    // Only on the event its master set: a list without a mode it took never sends.
    if (list.eventChannel != event || !list.running || !list.modeSet) continue;
    sent = uint16_t(sent + SendList(connection, list, time_stamp, cycle_slot));
  }
  return sent;
}
