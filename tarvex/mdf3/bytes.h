/*
 * Builds and splits numbers byte by byte with shifts, so results depend on neither the host's byte
 * order nor the pointer's alignment; the caller must guarantee enough bytes behind the pointer.
 */
#pragma once
// Little-endian fields of MDF 3 block bytes.

#include <cstdint>
#include <cstring>

namespace tarvex::mdf3 {

inline std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t Le32(const std::uint8_t* p) {
  // Each byte is widened before its shift, since 0x80 shifted left by 24 does not fit a signed
  // int.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t Le64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(Le32(p)) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32);
}
inline double LeDouble(const std::uint8_t* p) {
  const std::uint64_t bits = Le64(p);
  double v;
  // Copying the bits avoids the aliasing violation of a pointer cast.
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
inline void PutLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace tarvex::mdf3
