#pragma once
// A small MDF 3 writer for the tests: it lays out blocks byte by byte as the format stores them
// (little-endian, 32-bit links) so that every reader path can be checked against known values.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mdf3test {

class ByteWriter {
 public:
  std::uint32_t Offset() const { return static_cast<std::uint32_t>(data_.size()); }
  ByteWriter& U8(std::uint8_t v) { data_.push_back(v); return *this; }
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
    const std::uint32_t at = CcHead(type, static_cast<std::uint16_t>(p.size()), static_cast<std::uint16_t>(46 + 8 * p.size()));
    for (double v : p) F64(v);
    return at;
  }
  std::uint32_t CcTable(std::uint16_t type, const std::vector<std::pair<double, double>>& entries) {
    const std::uint32_t at = CcHead(type, static_cast<std::uint16_t>(entries.size()),
                                    static_cast<std::uint16_t>(46 + 16 * entries.size()));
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
    const std::uint32_t at = CcHead(12, static_cast<std::uint16_t>(ranges.size() + 1),
                                    static_cast<std::uint16_t>(66 + 20 * ranges.size()));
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

}  // namespace mdf3test
