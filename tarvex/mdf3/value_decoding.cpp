// Decoding of one channel's values from a run of MDF 3 records.

#include <algorithm>
#include <cstring>
#include <endian.h>

#include "mdf3/blocks.h"
#include "mdf3/conversion.h"
#include "mdf3/mdf_file.h"

namespace tarvex::mdf3 {

namespace {

enum class Kind { Constant, Float, Integer, Refused };

// Where a channel's value lies in its record and how it is read; computed once per call.
struct Layout {
  Kind kind = Kind::Refused;
  std::size_t start = 0;  // byte offset of the value within the record (behind a record id)
  std::size_t bytes = 0;  // bytes the value spans
  unsigned shift = 0;
  unsigned bits = 0;
  bool is_signed = false;
  bool motorola = false;
};

Layout LayoutOf(const CCNBlock& cn) {
  Layout l;
  const std::uint16_t type = cn.GetDataType();
  l.bits = cn.GetBitCount();
  l.shift = cn.GetFirstBit() % 8;
  l.start = cn.GetFirstBit() / 8 + std::size_t{cn.GetAdditionalByteOffset()};
  l.motorola = type >= 9 && type <= 12;
  l.is_signed = type == 1 || type == 10 || type == 14;
  if (type >= 4 && type <= 8) {
    // VAX floats, strings and byte arrays are not decoded; they still have to lie in the record.
    l.kind = Kind::Constant;
    l.bytes = (l.shift + l.bits + 7) / 8;
  } else if (type == 2 || type == 3 || type == 11 || type == 12 || type == 15 || type == 16) {
    l.kind = l.bits == 32 || l.bits == 64 ? Kind::Float : Kind::Refused;
    l.bytes = l.bits / 8;
  } else {
    // The field's bytes include its bit offset in the first byte, so no top bit is lost.
    l.kind = l.bits <= 64 ? Kind::Integer : Kind::Refused;
    l.bytes = (l.shift + l.bits + 7) / 8;
  }
  return l;
}

// The value's bytes as a little-endian number (Motorola bytes reversed); at most 9 bytes.
struct Gathered {
  std::uint64_t low;
  std::uint8_t ninth;
};
inline Gathered Gather(const std::uint8_t* p, std::size_t n, bool motorola) {
  std::uint8_t b[9] = {};
  if (motorola) {
    for (std::size_t i = 0; i < n; ++i) b[i] = p[n - 1 - i];
  } else {
    std::memcpy(b, p, n);
  }
  std::uint64_t low;
  std::memcpy(&low, b, 8);
  return {le64toh(low), b[8]};
}

inline double DecodeInteger(const std::uint8_t* p, const Layout& l) {
  const Gathered g = Gather(p, l.bytes, l.motorola);
  std::uint64_t v = g.low >> l.shift;
  if (l.bytes == 9) v |= static_cast<std::uint64_t>(g.ninth) << (64 - l.shift);
  if (l.bits == 0) return 0;
  const std::uint64_t mask = l.bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << l.bits) - 1;
  v &= mask;
  if (l.is_signed && (v >> (l.bits - 1)) & 1) return static_cast<double>(static_cast<std::int64_t>(v | ~mask));
  return static_cast<double>(v);
}

inline double DecodeFloat(const std::uint8_t* p, const Layout& l) {
  const Gathered g = Gather(p, l.bytes, l.motorola);
  if (l.bits == 32) {
    const auto bits = static_cast<std::uint32_t>(g.low);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  double d;
  std::memcpy(&d, &g.low, 8);
  return d;
}

// The conversion as the decoder applies it: an identity linear conversion is skipped and the
// linear type is computed inline.
struct Converter {
  const CCCBlock* cc = nullptr;
  bool linear = false;
  double factor = 1, offset = 0;

  Converter(const CCNBlock& cn, bool convert) {
    if (!convert || !cn.Conversion()) return;
    cc = cn.Conversion();
    linear = cc->GetType() == kConvLinear;
    factor = cc->P(2);
    offset = cc->P(1);
    if (linear && factor == 1.0 && offset == 0.0) cc = nullptr;
  }
  double operator()(double v) const {
    if (!cc) return v;
    return linear ? v * factor + offset : cc->Convert(v);
  }
};

// Replaces time stamps that carry the marker by interpolated times and notes their positions.
void RepairMarkedTimes(CCNBlock& cn, double* values, std::uint32_t first, std::uint32_t end) {
  const double marker = cn.MarkerPhysical();
  const std::uint32_t n = end - first;
  const auto marked = static_cast<std::uint32_t>(std::count(values, values + n, marker));
  if (marked == 0) return;
  std::vector<std::uint32_t>& list = cn.MutableRepairList();
  list.reserve(marked);
  double step = 0;
  for (std::uint32_t k = 1; k < n; ++k) {
    if (values[k - 1] != marker && values[k] != marker) {
      step = values[k] - values[k - 1];
      break;
    }
  }
  for (std::uint32_t k = 0; k < n; ++k) {
    if (values[k] != marker) continue;
    values[k] = k == 0 ? 0 : values[k - 1] + step * 0.5;
    list.push_back(first + k);
  }
}

}  // namespace

bool CDataBlock::ChannelFitsRecord(const CCNBlock& channel) const {
  const CCGBlock* group = data_group_ ? data_group_->FirstChannelGroup() : nullptr;
  if (!group) return false;
  const Layout l = LayoutOf(channel);
  return l.kind != Kind::Refused && l.start + l.bytes <= group->GetRecordSize();
}

std::uint32_t CDataBlock::ReadChannelValues(CCNBlock& channel, const std::uint8_t* records, std::size_t buffer_size,
                                            double* values, std::uint32_t first, std::uint32_t count,
                                            bool convert) const {
  if (!ChannelFitsRecord(channel)) return 0;
  const CCGBlock& group = *data_group_->FirstChannelGroup();
  const Layout l = LayoutOf(channel);
  const std::size_t ids = data_group_->GetRecordIdCount();
  const std::size_t stride = group.GetRecordSize() + ids;
  const std::size_t value_offset = (ids ? 1 : 0) + l.start;

  // Only records inside the channel group and wholly inside the buffer are decoded.
  std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{first} + count, group.GetRecordCount());
  const std::size_t needed = value_offset + l.bytes;
  if (buffer_size < needed) return 0;
  if (stride > 0) end = std::min<std::uint64_t>(end, (buffer_size - needed) / stride + 1);
  if (first >= end) return 0;
  const auto last = static_cast<std::uint32_t>(end);

  const Converter conv(channel, convert);
  const std::uint8_t* p = records + first * stride + value_offset;
  double* out = values;
  switch (l.kind) {
    case Kind::Constant: std::fill(out, out + (last - first), conv(0.0)); break;
    case Kind::Float:
      for (std::uint32_t r = first; r < last; ++r, p += stride) *out++ = conv(DecodeFloat(p, l));
      break;
    default:
      for (std::uint32_t r = first; r < last; ++r, p += stride) *out++ = conv(DecodeInteger(p, l));
      break;
  }

  const bool repair = file_ && file_->IsVelbrant() && channel.GetChannelType() == 1 && channel.HasMarker() &&
                      channel.RepairList().empty();
  if (repair) RepairMarkedTimes(channel, values, first, last);
  return last - first;
}

}  // namespace tarvex::mdf3
