#pragma once
// Checksums of the program's own binary files. The .daq configuration file and the project
// file end with the Adler-32 (RFC 1950) of every earlier byte combined by exclusive or with a
// fixed mask of the file's kind, so that a file of one kind never passes for the other. Every
// file ever written carries its mask: the values never change.
#include <cstddef>
#include <cstdint>

namespace kordal::checksum {

inline constexpr uint32_t kDAQFileMask = 0x5A17C3E9u;
inline constexpr uint32_t kProjectFileMask = 0xC6E2913Bu;

// Adler-32 of `length` bytes at `bytes` (1 for none); any length. A null pointer with a
// non-zero length counts as no bytes.
uint32_t adler32(const void* bytes, std::size_t length);

}  // namespace kordal::checksum
