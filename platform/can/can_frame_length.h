#pragma once
// CAN FD frame sizes and their data length codes, which the vendors' frame records of PEAK,
// Vector (transmit) and ETAS carry in place of a byte count.
#include <cstdint>

namespace kordal::canframe {

// The byte count of data length code `dlc` (0-8, then 12, 16, 20, 24, 32, 48, 64); codes
// above 15 count as 15.
inline uint32_t LengthOfDataLengthCode(uint32_t dlc) {
  constexpr uint32_t kLengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
  return kLengths[dlc > 15 ? 15 : dlc];
}

// The smallest data length code whose frame holds `length` bytes; 15 above 48.
inline uint32_t DataLengthCodeOf(uint32_t length) {
  uint32_t dlc = 0;
  while (dlc < 15 && LengthOfDataLengthCode(dlc) < length) ++dlc;
  return dlc;
}

}  // namespace kordal::canframe
