/*
 * Reduces a source's two names to ASCII, lays them into two fixed slots of one zeroed buffer and
 * folds the MD5 digest of the whole buffer into 32 bits. CalcUniqueID stores that id in the source
 * and logs it with the reduced names.
 */
#include "project/unique_id.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "diagram/data_source.h"
#include "util/digest.h"
#include "util/log.h"

namespace {

constexpr std::size_t kNameBuffer = 4098;

// A UTF-8 character outside ASCII counts as one character, as the 16-bit text it stands
// for does: its lead byte becomes "_" and its continuation bytes are dropped.
std::string SevenBit(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x80)
      out.push_back(static_cast<char>(c));
    else if ((c & 0xC0) != 0x80)
      out.push_back('_');
  }
  return out;
}

// Writes no terminator or padding, so the buffer must be zeroed already and hold kNameBuffer
// bytes.
void CopyPadded(const std::string& text, uint8_t* buffer) {
  const std::size_t n = std::min(text.size(), kNameBuffer);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
}

}  // namespace

uint32_t UniqueIdOf(const std::string& file_name, const std::string& display_name) {
  // Fixed slots keep the names apart: "ab" with "c" hashes differently from "a" with "bc".
  std::vector<uint8_t> buffers(2 * kNameBuffer, 0);
  CopyPadded(SevenBit(file_name), buffers.data());
  CopyPadded(SevenBit(display_name), buffers.data() + kNameBuffer);
  const auto d = kordal::digest::Md5::Of(buffers.data(), buffers.size());
  // Digest bytes 11 22 33 44 55 66 77 (hex) give 0x77553311.
  return static_cast<uint32_t>(d[0]) | static_cast<uint32_t>(d[2]) << 8 | static_cast<uint32_t>(d[4]) << 16 |
         static_cast<uint32_t>(d[6]) << 24;
}

void CalcUniqueID(DataSource* source) {
  if (!source) return;
  source->unique_id = UniqueIdOf(source->file_name, source->display_name);
  char line[64];
  std::snprintf(line, sizeof line, "UniqueID: %08X (", source->unique_id);
  kordal::log::Entry(std::string(line) + SevenBit(source->file_name).substr(0, kNameBuffer) + "/" +
                     SevenBit(source->display_name).substr(0, kNameBuffer) + ")");
}
