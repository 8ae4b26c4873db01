/*
 * Builds each packet as a plain vector of bytes, so that a test can pass it straight to the
 * processor or a transport and compare replies byte by byte. The builders check nothing: a list,
 * event or size out of range is encoded as given, which lets the tests provoke the slave's
 * refusals. They keep no state, so the caller must send them in the order the protocol needs, such
 * as allocation before the pointer and the pointer before a write.
 */
#pragma once
// XCP command packets for the tests of the command processor and the DAQ packet sender, as a
// master sends them (little-endian fields).
#include <cstdint>
#include <vector>

#include "comms/xcp_commands.h"

namespace xcp_bytes {

using Bytes = std::vector<uint8_t>;

// The narrowing keeps the lowest 8 bits, so list 299 (0x012B) travels as 0x2B from Lo and 0x01
// from Hi.
inline uint8_t Lo(uint32_t value) { return uint8_t(value); }
inline uint8_t Hi(uint32_t value) { return uint8_t(value >> 8); }

inline Bytes Connect() { return {XCP_CONNECT, 0x00}; }
inline Bytes FreeDaq() { return {XCP_FREE_DAQ}; }
inline Bytes AllocDaq(uint16_t count) { return {XCP_ALLOC_DAQ, 0, Lo(count), Hi(count)}; }
inline Bytes AllocOdt(uint16_t list, uint8_t count) { return {XCP_ALLOC_ODT, 0, Lo(list), Hi(list), count}; }
inline Bytes AllocEntries(uint16_t list, uint8_t odt, uint8_t count) {
  return {XCP_ALLOC_ODT_ENTRY, 0, Lo(list), Hi(list), odt, count};
}
inline Bytes SetPtr(uint16_t list, uint8_t odt, uint8_t entry) {
  return {XCP_SET_DAQ_PTR, 0, Lo(list), Hi(list), odt, entry};
}
// The size comes before the address in the arguments as in the packet. The defaults 0xFF and 0 are
// the only bit offset and extension the processor tests see accepted.
inline Bytes Write(uint8_t size, uint32_t address, uint8_t bit_offset = 0xFF, uint8_t extension = 0) {
  return {XCP_WRITE_DAQ,
          bit_offset,
          size,
          extension,
          uint8_t(address),
          uint8_t(address >> 8),
          uint8_t(address >> 16),
          uint8_t(address >> 24)};
}
inline Bytes ListMode(uint8_t mode, uint16_t list, uint16_t event, uint8_t prescaler = 1) {
  return {XCP_SET_DAQ_LIST_MODE, mode, Lo(list), Hi(list), Lo(event), Hi(event), prescaler, 0};
}
inline Bytes GetListMode(uint16_t list) { return {XCP_GET_DAQ_LIST_MODE, 0, Lo(list), Hi(list)}; }
inline Bytes StartStop(uint8_t mode, uint16_t list) { return {XCP_START_STOP_DAQ_LIST, mode, Lo(list), Hi(list)}; }
inline Bytes Synch(uint8_t mode) { return {XCP_START_STOP_SYNCH, mode}; }
inline Bytes EventInfo(uint16_t event) { return {XCP_GET_DAQ_EVENT_INFO, 0, Lo(event), Hi(event)}; }
inline Bytes SetPacked(uint16_t list, uint8_t mode, uint16_t samples) {
  return {XCP_LEVEL_1_COMMAND, 0x01, Lo(list), Hi(list), mode, 0x01, Lo(samples), Hi(samples)};
}
inline Bytes GetPacked(uint16_t list) { return {XCP_LEVEL_1_COMMAND, 0x02, Lo(list), Hi(list)}; }

// The braces make one byte of value 0xFF, not 255 bytes.
inline const Bytes kOk{0xFF};

// A command in the XCP-on-Ethernet frame: LEN and CTR, little-endian, before it.
inline Bytes Framed(const Bytes& command, uint16_t counter = 0) {
  // The length counts the command alone: the two bytes FF 00 with counter 0 become 02 00 00 00 FF
  // 00.
  Bytes framed{Lo(uint32_t(command.size())), Hi(uint32_t(command.size())), Lo(counter), Hi(counter)};
  framed.insert(framed.end(), command.begin(), command.end());
  return framed;
}

}  // namespace xcp_bytes
