#include "util/file_checksum.h"

#include <zlib.h>

namespace kordal::checksum {

uint32_t adler32(const void* bytes, std::size_t length) {
  const uLong start = ::adler32(0L, Z_NULL, 0);
  if (bytes == nullptr || length == 0) return static_cast<uint32_t>(start);
  // adler32_z takes the whole length; the 32-bit form would need the buffer in pieces.
  return static_cast<uint32_t>(adler32_z(start, static_cast<const Bytef*>(bytes), length));
}

}  // namespace kordal::checksum
