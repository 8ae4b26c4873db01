// The Adler-32 checksum (RFC 1950) that closes every zlib stream, computed sixteen bytes at a
// time where the processor has SSSE3: zlib's own loop takes about as long as inflating, and a
// DZ block is checked once for every block read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvex {

// The checksum of `length` bytes continued from `adler` (1 for a new stream), as zlib's
// adler32 gives it.
uint32_t Adler32(uint32_t adler, const uint8_t* bytes, size_t length);

}  // namespace tarvex
