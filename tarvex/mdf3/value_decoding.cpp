// Decoding of one channel's values from a run of MDF 3 records.

#include <algorithm>
#include <array>
#include <utility>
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

// big_endian_default: the file's byte order field names Motorola order for the types 0 to 3.
Layout LayoutOf(const CCNBlock& cn, bool big_endian_default) {
  Layout l;
  const std::uint16_t type = cn.GetDataType();
  l.bits = cn.GetBitCount();
  l.shift = cn.GetFirstBit() % 8;
  l.start = cn.GetFirstBit() / 8 + std::size_t{cn.GetAdditionalByteOffset()};
  l.motorola = (type >= 9 && type <= 12) || (type <= 3 && big_endian_default);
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

// The value's bytes as a little-endian number (Motorola bytes reversed); at most 9 bytes. The
// byte count is a template argument so that gathering compiles to plain loads.
struct Gathered {
  std::uint64_t low;
  std::uint8_t ninth;
};
template <std::size_t N>
inline std::uint64_t LoadLe(const std::uint8_t* p) {
  if constexpr (N == 0) {
    return 0;
  } else if constexpr (N == 1) {
    return p[0];
  } else if constexpr (N == 2) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return le16toh(v);
  } else if constexpr (N == 3) {
    return LoadLe<2>(p) | (std::uint64_t{p[2]} << 16);
  } else if constexpr (N == 4) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return le32toh(v);
  } else if constexpr (N < 8) {
    return LoadLe<4>(p) | (LoadLe<N - 4>(p + 4) << 32);
  } else {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return le64toh(v);
  }
}

template <std::size_t N, bool Motorola>
inline Gathered Gather(const std::uint8_t* p) {
  if constexpr (N == 0) {
    return {0, 0};
  } else if constexpr (!Motorola) {
    return {LoadLe<(N < 8 ? N : 8)>(p), N == 9 ? p[8] : std::uint8_t{0}};
  } else if constexpr (N <= 8) {
    return {__builtin_bswap64(LoadLe<N>(p)) >> (64 - 8 * N), 0};
  } else {
    // Nine bytes reversed: the last eight come first, the first byte becomes the ninth.
    return {__builtin_bswap64(LoadLe<8>(p + 1)), p[0]};
  }
}

inline double IntegerValue(Gathered g, const Layout& l) {
  std::uint64_t v = g.low >> l.shift;
  if (l.bytes == 9) v |= static_cast<std::uint64_t>(g.ninth) << (64 - l.shift);
  if (l.bits == 0) return 0;
  const std::uint64_t mask = l.bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << l.bits) - 1;
  v &= mask;
  if (l.is_signed && (v >> (l.bits - 1)) & 1) return static_cast<double>(static_cast<std::int64_t>(v | ~mask));
  return static_cast<double>(v);
}

inline double FloatValue(Gathered g, const Layout& l) {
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

using DecodeLoop = void (*)(const std::uint8_t*, std::size_t, const Layout&, double*, std::uint32_t, const Converter&);

template <std::size_t N, bool Motorola>
void DecodeRecords(const std::uint8_t* p, std::size_t stride, const Layout& l, double* out, std::uint32_t n,
                   const Converter& conv) {
  if (l.kind == Kind::Float) {
    for (std::uint32_t k = 0; k < n; ++k, p += stride) out[k] = conv(FloatValue(Gather<N, Motorola>(p), l));
  } else {
    for (std::uint32_t k = 0; k < n; ++k, p += stride) out[k] = conv(IntegerValue(Gather<N, Motorola>(p), l));
  }
}

// One loop per byte count 0 to 9, Intel then Motorola.
template <std::size_t... I>
constexpr std::array<DecodeLoop, sizeof...(I)> MakeDecodeLoops(std::index_sequence<I...>) {
  return {DecodeRecords<I % 10, (I >= 10)>...};
}
constexpr auto kDecodeLoops = MakeDecodeLoops(std::make_index_sequence<20>());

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

bool CDataBlock::BigEndianDefault() const { return file_ && file_->IdBlock() && file_->IdBlock()->GetByteOrder() != 0; }

bool CDataBlock::ChannelFitsRecord(const CCNBlock& channel) const {
  const CCGBlock* group = data_group_ ? data_group_->FirstChannelGroup() : nullptr;
  if (!group) return false;
  const Layout l = LayoutOf(channel, BigEndianDefault());
  return l.kind != Kind::Refused && l.start + l.bytes <= group->GetRecordSize();
}

std::uint32_t CDataBlock::ReadChannelValues(CCNBlock& channel, const std::uint8_t* records, std::size_t buffer_size,
                                            double* values, std::uint32_t first, std::uint32_t count,
                                            bool convert) const {
  if (!ChannelFitsRecord(channel)) return 0;
  const CCGBlock& group = *data_group_->FirstChannelGroup();
  const Layout l = LayoutOf(channel, BigEndianDefault());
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
  const std::uint32_t n = last - first;
  if (l.kind == Kind::Constant)
    std::fill(values, values + n, conv(0.0));
  else
    kDecodeLoops[l.bytes + (l.motorola ? 10 : 0)](records + first * stride + value_offset, stride, l, values, n, conv);

  const bool repair = file_ && file_->IsVelbrant() && channel.GetChannelType() == 1 && channel.HasMarker() &&
                      channel.RepairList().empty();
  if (repair) RepairMarkedTimes(channel, values, first, last);
  return last - first;
}

}  // namespace tarvex::mdf3
