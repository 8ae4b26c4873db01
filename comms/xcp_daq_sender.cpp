// The XCP DAQ packet sender (see comms/xcp_daq_sender.h).
#include "comms/xcp_daq_sender.h"

#include <atomic>

#include "comms/xcp_daq_lists.h"
#include "comms/xcp_transport.h"
#include "realtime/source_data.h"
#include "util/little_endian.h"

namespace {

constexpr uint32_t kAcquiring = 8;  // DAQSubState while data are acquired

uint32_t Load(const void* data, int64_t index) {
  uint32_t& element = const_cast<uint32_t*>(static_cast<const uint32_t*>(data))[index];
  return std::atomic_ref<uint32_t>(element).load(std::memory_order_relaxed);
}

// Sample `sample` of entry `entry`, by the entry's value kind.
uint32_t SampleValue(const XCPConnection& xcp, const XCPODT& odt, uint32_t entry, uint32_t sample,
                     uint32_t cycle_slot) {
  const void* value = odt.entryValue[entry];
  if (!value) return kXCPNoValue;
  const uint32_t kind = odt.entryValueKind[entry];
  if (kind == kValueFormSingle) return Load(value, 0);
  if (xcp.acquisitionSubState != kAcquiring || cycle_slot == kXCPNoCycle) return 0;
  const XCPSampling& sampling = odt.entrySampling[entry];
  switch (kind) {
    case kValueFormPerCycle: return cycle_slot < sampling.ringStride ? Load(value, cycle_slot) : kXCPNoValue;
    case kValueFormTrace: {
      if (sample >= sampling.cycleSlots.size() || sample >= sampling.sampleIndices.size()) return kXCPNoValue;
      int64_t index = int64_t(sampling.cycleSlots[sample]) * sampling.count + sampling.sampleIndices[sample];
      if (index < 0) index += sampling.ringStride;
      return index >= 0 && index < int64_t(sampling.ringStride) ? Load(value, index) : kXCPNoValue;
    }
    case kValueFormCrankAngle: {
      if (sample >= sampling.sampleIndices.size()) return kXCPNoValue;
      const int32_t index = sampling.sampleIndices[sample];
      return index >= 0 && uint32_t(index) < sampling.count ? Load(value, index) : kXCPNoValue;
    }
    default: return Load(value, 0);
  }
}

// The bytes of one ODT's packet after its header: each entry's samples in turn, each sample
// `entrySize` bytes of its value from the byte the address's low bits select.
uint8_t* PutEntries(const XCPConnection& xcp, const XCPDAQList& list, const XCPODT& odt, uint8_t* at,
                    uint32_t cycle_slot) {
  for (uint32_t entry = 0; entry < odt.entryCount; ++entry) {
    const uint32_t offset = odt.entryAddress[entry] & 3u, size = odt.entrySize[entry];
    for (uint32_t sample = 0; sample < list.sampleCount; ++sample) {
      const uint32_t value = SampleValue(xcp, odt, entry, sample, cycle_slot);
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
    if (list.eventChannel != event || !list.running) continue;
    sent = uint16_t(sent + SendList(connection, list, time_stamp, cycle_slot));
  }
  return sent;
}
