#pragma once
// Little-endian words in byte buffers: the fixed images that travel between program
// instances (device records, CAN hardware records, block headers). Callers check the room.
#include <bit>
#include <cstdint>

namespace kordal {

inline void PutU32LE(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}
inline uint32_t GetU32LE(const uint8_t* at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t(at[i]) << (8 * i);
  return value;
}
inline void PutF64LE(uint8_t* at, double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) at[i] = uint8_t(bits >> (8 * i));
}
inline double GetF64LE(const uint8_t* at) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint64_t(at[i]) << (8 * i);
  return std::bit_cast<double>(bits);
}

}  // namespace kordal
