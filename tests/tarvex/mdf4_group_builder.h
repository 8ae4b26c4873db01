// Test-side MDF 4 groups: one data group with one channel group and its channels, and a
// reader handle that opens the saved file through the exported functions.
#pragma once

#include <string>
#include <vector>

#include "mdf4/blocks.h"
#include "mdf4_builder.h"
#include "tarvex.h"

namespace mdf4test {

template <class Record>
Bytes RecordBytes(const Record& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  return Bytes(p, p + sizeof record);
}

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct Handle {
  Handle() : h(TvxInitDll()) {}
  ~Handle() { TvxExitDll(h); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  int Open(const std::string& path) { return TvxOpenMDF4(h, Wide(path).c_str()); }
  TvxHandle h;
};

// TvxGetOpenWarning as ASCII; empty for none.
inline std::string OpenWarning(TvxHandle h) {
  const char16_t* text = TvxGetOpenWarning(h);
  std::string out;
  for (; text && *text; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

struct Cn {
  uint8_t channel_type = 0;
  uint8_t data_type = 0;
  uint32_t byte_offset = 0;
  uint8_t bit_offset = 0;
  uint32_t bit_count = 8;
  uint32_t flags = 0;
  uint32_t invalidation_bit = 0;
  uint64_t conversion = 0;
  uint64_t name = 0;  // a TX block
};

// A CC block; references are its formula text, table texts or linked conversions.
inline uint64_t Cc(Builder& b, uint8_t type, const std::vector<double>& p,
                   const std::vector<uint64_t>& references = {}) {
  tarvex::m4CCRecord cc{};
  cc.type = type;
  cc.reference_count = static_cast<uint16_t>(references.size());
  cc.value_count = static_cast<uint16_t>(p.size());
  Bytes data = RecordBytes(cc);
  for (double v : p) Put(data, v);
  std::vector<uint64_t> links{0, 0, 0, 0};
  links.insert(links.end(), references.begin(), references.end());
  return b.Block("CC", links, data);
}

// One data group with one channel group; the channels in order, the first one linked first.
inline void Group(Builder& b, uint8_t id_size, uint32_t data_bytes, uint32_t invalidation_bytes, uint64_t cycles,
                  const std::vector<Cn>& channels, uint64_t data_link) {
  uint64_t next = 0;
  for (auto it = channels.rbegin(); it != channels.rend(); ++it) {
    tarvex::m4CNRecord r{};
    r.channel_type = it->channel_type;
    r.data_type = it->data_type;
    r.byte_offset = it->byte_offset;
    r.bit_offset = it->bit_offset;
    r.bit_count = it->bit_count;
    r.flags = it->flags;
    r.invalidation_bit_pos = it->invalidation_bit;
    next = b.Block("CN", {next, 0, it->name, 0, it->conversion, 0, 0, 0}, RecordBytes(r));
  }
  tarvex::m4CGRecord cg{};
  cg.cycle_count = cycles;
  cg.data_bytes = data_bytes;
  cg.invalidation_bytes = invalidation_bytes;
  const uint64_t cg_offset = b.Block("CG", {0, next, 0, 0, 0, 0}, RecordBytes(cg));
  Bytes dg(8, 0);
  dg[0] = id_size;
  b.SetLink(b.hd, 0, b.Block("DG", {0, cg_offset, data_link, 0}, dg));
}

}  // namespace mdf4test
