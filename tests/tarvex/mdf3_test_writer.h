#pragma once
// A small MDF 3 writer for the tests: it lays out blocks byte by byte as the format stores them
// (little-endian, 32-bit links) so that every reader path can be checked against known values.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdlib.h>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace mdf3test {

class ByteWriter {
 public:
  std::uint32_t Offset() const { return static_cast<std::uint32_t>(data_.size()); }
  ByteWriter& U8(std::uint8_t v) {
    data_.push_back(v);
    return *this;
  }
  ByteWriter& U16(std::uint16_t v) { return Le(v, 2); }
  ByteWriter& I16(std::int16_t v) { return Le(static_cast<std::uint16_t>(v), 2); }
  ByteWriter& U32(std::uint32_t v) { return Le(v, 4); }
  ByteWriter& U64(std::uint64_t v) { return Le(v, 8); }
  ByteWriter& F64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return Le(bits, 8);
  }
  ByteWriter& Raw(const std::string& bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  ByteWriter& Raw(const std::vector<std::uint8_t>& bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // A fixed-width text field, NUL-padded (no terminator when the text fills it).
  ByteWriter& Text(const std::string& text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) data_.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    return *this;
  }
  ByteWriter& Zeros(std::size_t n) {
    data_.insert(data_.end(), n, 0);
    return *this;
  }
  void Patch16(std::uint32_t at, std::uint16_t v) {
    data_[at] = static_cast<std::uint8_t>(v);
    data_[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void Patch32(std::uint32_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void Truncate(std::size_t size) { data_.resize(size); }
  std::vector<std::uint8_t>& Data() { return data_; }

  // A TX block; size overrides the stored block size.
  std::uint32_t Tx(const std::string& text, int size = -1) {
    const std::uint32_t at = Offset();
    Raw("TX").U16(static_cast<std::uint16_t>(size >= 0 ? size : static_cast<int>(text.size()) + 5)).Raw(text).U8(0);
    return at;
  }

  // The 46-byte fixed part of a CC block; the caller appends the parameters.
  std::uint32_t CcHead(std::uint16_t type, std::uint16_t params, std::uint16_t size, const std::string& unit = "") {
    const std::uint32_t at = Offset();
    Raw("CC").U16(size).U16(0).F64(0).F64(0).Text(unit, 20).U16(type).U16(params);
    return at;
  }
  std::uint32_t CcLinear(double p1, double p2, const std::string& unit = "") {
    const std::uint32_t at = CcHead(0, 2, 62, unit);
    F64(p1).F64(p2);
    return at;
  }
  std::uint32_t CcParams(std::uint16_t type, const std::vector<double>& p) {
    const std::uint32_t at =
        CcHead(type, static_cast<std::uint16_t>(p.size()), static_cast<std::uint16_t>(46 + 8 * p.size()));
    for (double v : p) F64(v);
    return at;
  }
  std::uint32_t CcTable(std::uint16_t type, const std::vector<std::pair<double, double>>& entries) {
    const std::uint32_t at =
        CcHead(type, static_cast<std::uint16_t>(entries.size()), static_cast<std::uint16_t>(46 + 16 * entries.size()));
    for (auto [raw, phys] : entries) F64(raw).F64(phys);
    return at;
  }
  std::uint32_t CcFormula(const std::string& formula) {
    const std::uint32_t at = CcHead(10, 1, 46 + 256);
    Text(formula, 256);
    return at;
  }
  struct Range {
    double lower, upper;
    std::uint32_t text_link;
  };
  // A text range table; the text blocks are written by the caller (their links patched later).
  std::uint32_t CcRangeTable(const std::vector<Range>& ranges, std::uint32_t default_link) {
    const std::uint32_t at =
        CcHead(12, static_cast<std::uint16_t>(ranges.size() + 1), static_cast<std::uint16_t>(66 + 20 * ranges.size()));
    F64(0).F64(0).U32(default_link);
    for (const Range& r : ranges) F64(r.lower).F64(r.upper).U32(r.text_link);
    return at;
  }

 private:
  ByteWriter& Le(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) data_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  std::vector<std::uint8_t> data_;
};

// The bytes as a C stream, as the reader opens files.
struct MemoryFile {
  explicit MemoryFile(const std::vector<std::uint8_t>& bytes) : file(std::tmpfile()) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
  }
  ~MemoryFile() { std::fclose(file); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  std::FILE* file;
};

// A whole sorted MDF 3 file: ID and HD blocks, then per data group its DG, CG, CN, CC, TX
// blocks and records. Links are written as the blocks land, so every block is where its link says.
struct ChannelDesc {
  std::string name;
  std::uint16_t data_type = 0;
  std::uint16_t first_bit = 0;
  std::uint16_t bits = 8;
  std::uint16_t channel_type = 0;                        // 0 data, 1 time
  std::uint16_t byte_offset = 0;                         // the additional byte offset
  std::function<std::uint32_t(ByteWriter&)> conversion;  // writes a CC block, returns its link
  std::string long_name, display_name, comment;
  bool range_valid = false;
  double range_min = 0, range_max = 0;
  double sampling_rate = 0;
  std::uint16_t block_size = 228;
  std::uint32_t extension_type = 0;  // a CE block of this type when not 0
};

// The usual time channel: an IEEE double in the first 8 bytes of the record.
inline ChannelDesc DoubleTimeChannel(const std::string& name = "time") {
  ChannelDesc c;
  c.name = name;
  c.channel_type = 1;
  c.data_type = 3;
  c.bits = 64;
  return c;
}

struct GroupDesc {
  std::vector<ChannelDesc> channels;
  std::uint16_t record_size = 0;
  std::vector<std::vector<std::uint8_t>> records;  // record_size bytes each, without ids
  std::uint16_t record_ids = 0;                    // 0, 1 or 2 per record
  std::string comment;
  std::uint16_t channel_group_count = 1;  // the DG field; 2 or more marks an unsorted file
  std::uint16_t cg_block_size = 26;
  std::uint16_t dg_block_size = 28;
  bool second_channel_group = false;  // a further CG linked behind the first
};

struct FileDesc {
  std::string file_id = "MDF     ";
  std::string program = "TESTPROG";
  std::uint16_t version = 330;
  std::uint16_t byte_order = 0;  // 0 Intel, else Motorola for the types 0 to 3
  std::uint16_t code_page = 0;
  std::uint16_t header_size = 208;
  std::uint64_t time_stamp = 0;
  std::int16_t utc_offset = 0;
  std::string author = "author", date = "24.12.2020", time = "13:05:09";
  std::string header_comment;
  std::vector<std::uint8_t> program_block;  // a whole PR block, written right behind the HD block
  std::vector<GroupDesc> groups;
};

inline void SetBits(std::vector<std::uint8_t>& record, std::size_t byte, unsigned bit, unsigned bits,
                    std::uint64_t value, bool motorola) {
  // The field's bytes read as one little-endian number (Motorola: bytes reversed first),
  // shifted right by the bit offset, give the value.
  const std::size_t n = (bit + bits + 7) / 8;
  std::uint8_t b[16] = {};
  for (std::size_t i = 0; i < n; ++i) b[i] = motorola ? record[byte + n - 1 - i] : record[byte + i];
  for (unsigned i = 0; i < bits; ++i) {
    const unsigned at = bit + i;
    const std::uint8_t m = static_cast<std::uint8_t>(1u << (at % 8));
    if ((value >> i) & 1)
      b[at / 8] |= m;
    else
      b[at / 8] &= static_cast<std::uint8_t>(~m);
  }
  for (std::size_t i = 0; i < n; ++i) (motorola ? record[byte + n - 1 - i] : record[byte + i]) = b[i];
}

inline std::vector<std::uint8_t> WriteMdf3(const FileDesc& desc) {
  ByteWriter w;
  w.Text(desc.file_id, 8)
      .Text("3.30", 8)
      .Text(desc.program, 8)
      .U16(desc.byte_order)
      .U16(0)
      .U16(desc.version)
      .U16(desc.code_page)
      .Zeros(32);
  const std::uint32_t hd = w.Offset();
  w.Raw("HD")
      .U16(desc.header_size)
      .U32(0)
      .U32(0)
      .U32(0)
      .U16(static_cast<std::uint16_t>(desc.groups.size()))
      .Text(desc.date, 10)
      .Text(desc.time, 8)
      .Text(desc.author, 32)
      .Text("org", 32)
      .Text("project", 32)
      .Text("subject", 32)
      .U64(desc.time_stamp)
      .I16(desc.utc_offset)
      .U16(0)
      .Text("timer", 32);
  w.Truncate(hd + std::max<std::size_t>(desc.header_size, 4));
  if (!desc.program_block.empty()) {
    w.Patch32(hd + 12, w.Offset());
    w.Raw(desc.program_block);
  }
  if (!desc.header_comment.empty()) w.Patch32(hd + 8, w.Tx(desc.header_comment));

  std::uint32_t link_to_patch = hd + 4;
  for (const GroupDesc& g : desc.groups) {
    const std::uint32_t dg = w.Offset();
    w.Patch32(link_to_patch, dg);
    w.Raw("DG").U16(g.dg_block_size).U32(0).U32(0).U32(0).U32(0).U16(g.channel_group_count).U16(g.record_ids).U32(0);
    w.Truncate(dg + g.dg_block_size);
    link_to_patch = dg + 4;
    const std::uint32_t cg = w.Offset();
    if (g.dg_block_size >= 12) w.Patch32(dg + 8, cg);
    w.Raw("CG")
        .U16(g.cg_block_size)
        .U32(0)
        .U32(0)
        .U32(0)
        .U16(1)
        .U16(static_cast<std::uint16_t>(g.channels.size()))
        .U16(g.record_size)
        .U32(static_cast<std::uint32_t>(g.records.size()));
    if (g.cg_block_size > 26) w.Zeros(g.cg_block_size - 26u);
    if (!g.comment.empty()) w.Patch32(cg + 12, w.Tx(g.comment));
    std::uint32_t channel_link = cg + 8;
    for (const ChannelDesc& c : g.channels) {
      const std::uint32_t cn = w.Offset();
      w.Patch32(channel_link, cn);
      w.Raw("CN")
          .U16(c.block_size)
          .U32(0)
          .U32(0)
          .U32(0)
          .U32(0)
          .U32(0)
          .U16(c.channel_type)
          .Text(c.name, 32)
          .Text("description", 128)
          .U16(c.first_bit)
          .U16(c.bits)
          .U16(c.data_type)
          .U16(c.range_valid ? 1 : 0)
          .F64(c.range_min)
          .F64(c.range_max)
          .F64(c.sampling_rate)
          .U32(0)
          .U32(0)
          .U16(c.byte_offset);
      w.Truncate(cn + c.block_size);
      channel_link = cn + 4;
      if (c.conversion) w.Patch32(cn + 8, c.conversion(w));
      if (c.extension_type) {
        const std::uint32_t ce = w.Offset();
        w.Raw("CE").U16(6 + 80).U16(static_cast<std::uint16_t>(c.extension_type)).Zeros(80);
        w.Patch32(cn + 12, ce);
      }
      if (!c.comment.empty()) w.Patch32(cn + 20, w.Tx(c.comment));
      if (c.block_size >= 222 && !c.long_name.empty()) w.Patch32(cn + 218, w.Tx(c.long_name));
      if (c.block_size >= 226 && !c.display_name.empty()) w.Patch32(cn + 222, w.Tx(c.display_name));
    }
    if (g.second_channel_group) {
      const std::uint32_t cg2 = w.Offset();
      w.Patch32(cg + 4, cg2);
      w.Raw("CG").U16(26).U32(0).U32(0).U32(0).U16(2).U16(0).U16(g.record_size).U32(0);
    }
    if (!g.records.empty()) {
      w.Patch32(dg + 16, w.Offset());
      for (const auto& record : g.records) {
        if (g.record_ids >= 1) w.U8(1);
        w.Raw(record);
        if (g.record_ids == 2) w.U8(1);
      }
    }
  }
  return w.Data();
}

// The damaged files a reader must survive: every prefix of good (in steps of step bytes), then
// rounds copies with six random bytes changed behind the ID block.
inline void ForEachDamagedFile(const std::vector<std::uint8_t>& good, std::size_t step, int rounds, unsigned seed,
                               const std::function<void(const std::vector<std::uint8_t>&)>& use) {
  for (std::size_t cut = 0; cut < good.size(); cut += step)
    use(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
  std::mt19937 random(seed);
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::uint8_t> bad = good;
    for (int k = 0; k < 6; ++k) bad[64 + random() % (bad.size() - 64)] = static_cast<std::uint8_t>(random());
    use(bad);
  }
}

// The file on disk, removed again at the end of the test.
struct TempMdf3File {
  explicit TempMdf3File(const std::vector<std::uint8_t>& bytes) {
    char name[] = "/tmp/mdf3_test_XXXXXX";
    const int fd = mkstemp(name);
    path = name;
    std::FILE* f = fdopen(fd, "wb");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ~TempMdf3File() { std::remove(path.c_str()); }
  std::string path;
};

}  // namespace mdf3test
