/*
 * Turns the stored bytes of one channel into doubles, many records per call. The constructor works
 * out where the field and its invalidation bit lie in a record and picks two loops, one for
 * records in row order and one for the planes of a transposed block; the loops take that layout
 * from the decoder and check no bounds themselves. Byte-aligned fields of 8, 16, 32 or 64 bits can
 * get a loop compiled for their exact type, byte order and conversion, while other decodable
 * fields go through a general loop, byte by byte. Both routes have to give the same doubles, so a
 * changed rule belongs in both.
 */
#include "value_decoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "mdf4_fields.h"
#include "tarvex_impl.h"

namespace tarvex {

using namespace mdf4_fields;

namespace {

constexpr double kNoValue = CTarvexImpl::kNoValue;

// How a raw value becomes the result: unchanged, by factor and offset inside the loop, or by a
// call of the conversion for each value.
enum class Conv { kNone, kLinear, kApply };

// The unsigned type of N bytes, so that bytes are swapped as plain bits before they are read as a
// signed or floating type.
template <size_t N>
using Unsigned =
    std::conditional_t<N == 1, uint8_t,
                       std::conditional_t<N == 2, uint16_t, std::conditional_t<N == 4, uint32_t, uint64_t>>>;

template <class U>
U ByteSwap(U v) {
  if constexpr (sizeof(U) == 2) return __builtin_bswap16(v);
  if constexpr (sizeof(U) == 4) return __builtin_bswap32(v);
  if constexpr (sizeof(U) == 8) return __builtin_bswap64(v);
  return v;
}

// Records in row order: a field's bytes lie together, one record size apart.
struct InRows {
  const uint8_t* first;
  uint64_t step;
  template <class U>
  U Field(size_t i, uint64_t byte) const {
    U u;
    // Fields may start at any byte of a record, so the value is copied out instead of read through
    // a pointer that could be misaligned.
    std::memcpy(&u, first + i * step + byte, sizeof u);
    return u;
  }
  uint8_t Byte(size_t i, uint64_t byte) const { return first[i * step + byte]; }
};

// A field gathered out of the planes of a transposed block: field i at fields + i * width,
// the invalidation byte of record i at invalid[i].
struct InGathered {
  const uint8_t* fields;
  uint64_t width;
  const uint8_t* invalid;
  // The byte argument is ignored: the gathered bytes start at the field itself, which is why Run
  // passes a start of 0.
  template <class U>
  U Field(size_t i, uint64_t) const {
    U u;
    std::memcpy(&u, fields + i * width, sizeof u);
    return u;
  }
  uint8_t Byte(size_t i, uint64_t) const { return invalid[i]; }
};

// A transposed block whose rows are the records: byte c of every record in plane c.
struct InPlanes {
  const uint8_t* first;  // row 0 of plane 0
  uint64_t stride;
  // With a stride of 100, byte 2 of record 5 is at 2 * 100 + 5 = 205.
  uint8_t Byte(size_t i, uint64_t byte) const { return first[byte * stride + i]; }
};

// The field of record i as the stored type, widened to double exactly as ExtractRawValue does.
template <class Raw, bool kBig, class Access>
inline double Load(const Access& a, size_t i, uint64_t byte) {
  using U = Unsigned<sizeof(Raw)>;
  U u = a.template Field<U>(i, byte);
  if constexpr (kBig) u = ByteSwap(u);
  // The cast keeps the bits and the conversion to double keeps the value, though 64-bit integers
  // beyond 2^53 may be rounded.
  return static_cast<double>(std::bit_cast<Raw>(u));
}

// Integers are never 1e308, so a conversion applies to every one of them.
template <class Raw, bool kBig, Conv kConv, class Access>
void IntegerValues(const ValueDecoder& d, const Access& a, uint64_t start, size_t n, double* out) {
  const double factor = d.factor_, offset = d.offset_;
  for (size_t i = 0; i < n; ++i) {
    double x = Load<Raw, kBig>(a, i, start);
    if constexpr (kConv == Conv::kLinear) x = factor * x + offset;
    if constexpr (kConv == Conv::kApply) x = d.conversion_.Apply(x);
    out[i] = x;
  }
}

// A float that is not finite is missing unless the sample is marked invalid; a missing
// value is not converted.
template <class Raw, bool kBig, Conv kConv, bool kInvalidation, class Access>
void FloatValues(const ValueDecoder& d, const Access& a, uint64_t start, size_t n, double* out) {
  const uint64_t invalid_byte = d.invalid_byte_;
  const uint8_t mask = d.invalid_mask_;
  const double factor = d.factor_, offset = d.offset_;
  for (size_t i = 0; i < n; ++i) {
    double x = Load<Raw, kBig>(a, i, start);
    bool marked = false;
    if constexpr (kInvalidation) marked = (a.Byte(i, invalid_byte) & mask) != 0;
    // A marked sample keeps its NaN or infinity and still goes through the conversion below, since
    // neither equals kNoValue.
    if (!marked && !std::isfinite(x)) x = kNoValue;
    if constexpr (kConv == Conv::kLinear) x = x != kNoValue ? factor * x + offset : x;
    if constexpr (kConv == Conv::kApply)
      if (x != kNoValue) x = d.conversion_.Apply(x);
    out[i] = x;
  }
}

// Calls values(access, start) over the records: in rows directly, in planes a run of
// records at a time with the field's bytes gathered into row order first.
template <class Access, class Raw, class Values>
void Run(const ValueDecoder& d, const uint8_t* first, uint64_t stride, size_t n, double* out, Values values) {
  if constexpr (std::is_same_v<Access, InRows>) {
    values(InRows{first, d.record_size_}, d.start_, n, out);
  } else {
    // Bounds the stack buffer: at most 512 * 8 = 4096 bytes. 1200 records are handled as runs of
    // 512, 512 and 176.
    constexpr size_t kRun = 512;
    uint8_t fields[kRun * sizeof(Raw)];
    for (size_t i = 0; i < n; i += kRun) {
      const size_t m = std::min(kRun, n - i);
      // The source is row i of the plane that holds the field's first byte; the field's other
      // bytes follow one stride apart.
      GatherRows(first + d.start_ * stride + i, static_cast<uint32_t>(stride), sizeof(Raw), static_cast<uint32_t>(m),
                 fields);
      // Both the invalidation plane and out advance by i, because the inner loop counts from 0
      // again in every run.
      values(InGathered{fields, sizeof(Raw), first + d.invalid_byte_ * stride + i}, 0, m, out + i);
    }
  }
}

// Wraps the typed loop in the common signature, so that its address fits rows_ and planes_. No
// invalidation parameter is needed: a mark does not change an integer's result.
template <class Access, class Raw, bool kBig, Conv kConv>
void IntegerLoop(const ValueDecoder& d, const uint8_t* first, uint64_t stride, size_t n, double* out) {
  Run<Access, Raw>(d, first, stride, n, out, [&d](const auto& a, uint64_t start, size_t m, double* o) {
    IntegerValues<Raw, kBig, kConv>(d, a, start, m, o);
  });
}

template <class Access, class Raw, bool kBig, Conv kConv, bool kInvalidation>
void FloatLoop(const ValueDecoder& d, const uint8_t* first, uint64_t stride, size_t n, double* out) {
  Run<Access, Raw>(d, first, stride, n, out, [&d](const auto& a, uint64_t start, size_t m, double* o) {
    FloatValues<Raw, kBig, kConv, kInvalidation>(d, a, start, m, o);
  });
}

template <class Access>
Access Make(const ValueDecoder& d, const uint8_t* first, uint64_t stride) {
  if constexpr (std::is_same_v<Access, InRows>)
    return {first, d.record_size_};
  else
    return {first, stride};
}

void UndecodableLoop(const ValueDecoder&, const uint8_t*, uint64_t, size_t n, double* out) {
  std::fill_n(out, n, kNoValue);
}

// GroupRecordReader::DecodeValue and the conversion, value by value.
template <class Access>
void GeneralLoop(const ValueDecoder& d, const uint8_t* first, uint64_t stride, size_t n, double* out) {
  const Access a = Make<Access>(d, first, stride);
  const uint8_t type = d.type_;
  for (size_t i = 0; i < n; ++i) {
    uint8_t field[8];
    // The constructor limits bytes_ to 8, which is what keeps this inside field.
    for (unsigned j = 0; j < d.bytes_; ++j) field[j] = a.Byte(i, d.start_ + j);
    const bool invalid = d.invalidation_ && (a.Byte(i, d.invalid_byte_) & d.invalid_mask_);
    // The type number carries the format: 0 to 3 are integers, of which 2 and 3 are signed, 4 and
    // up are floats, and odd numbers are big-endian.
    double v =
        ExtractRawValue(field, d.shift_, d.bits_, d.bytes_, type <= 3, type == 2 || type == 3, type & 1, type >= 4);
    if (!invalid && type >= 4 && !std::isfinite(v)) v = kNoValue;
    if (d.conversion_.Present() && v != kNoValue) v = d.conversion_.Apply(v);
    out[i] = v;
  }
}

// Turns the conversion known at run time into a template argument, so the choice is made once per
// decoder and not once per value.
template <class Access, class Raw, bool kBig>
ValueDecoder::Loop IntegerLoopFor(Conv conv) {
  switch (conv) {
    case Conv::kNone: return IntegerLoop<Access, Raw, kBig, Conv::kNone>;
    case Conv::kLinear: return IntegerLoop<Access, Raw, kBig, Conv::kLinear>;
    default: return IntegerLoop<Access, Raw, kBig, Conv::kApply>;
  }
}

template <class Access, class Raw, bool kBig>
ValueDecoder::Loop FloatLoopFor(Conv conv, bool invalidation) {
  switch (conv) {
    case Conv::kNone:
      return invalidation ? FloatLoop<Access, Raw, kBig, Conv::kNone, true>
                          : FloatLoop<Access, Raw, kBig, Conv::kNone, false>;
    case Conv::kLinear:
      return invalidation ? FloatLoop<Access, Raw, kBig, Conv::kLinear, true>
                          : FloatLoop<Access, Raw, kBig, Conv::kLinear, false>;
    default:
      return invalidation ? FloatLoop<Access, Raw, kBig, Conv::kApply, true>
                          : FloatLoop<Access, Raw, kBig, Conv::kApply, false>;
  }
}

// Null means that no straight loop fits, as for a 12-bit integer or a 16-bit float; the
// constructor then takes the general loop.
template <class Access, bool kBig>
ValueDecoder::Loop StraightLoop(uint8_t type, unsigned bits, Conv conv, bool invalidation) {
  const bool is_signed = type == 2 || type == 3;
  if (type >= 4) {
    if (bits == 32) return FloatLoopFor<Access, float, kBig>(conv, invalidation);
    if (bits == 64) return FloatLoopFor<Access, double, kBig>(conv, invalidation);
    return nullptr;
  }
  switch (bits) {
    case 8:
      // A single byte has no byte order, so both orders share the unswapped loop.
      return is_signed ? IntegerLoopFor<Access, int8_t, false>(conv) : IntegerLoopFor<Access, uint8_t, false>(conv);
    case 16:
      return is_signed ? IntegerLoopFor<Access, int16_t, kBig>(conv) : IntegerLoopFor<Access, uint16_t, kBig>(conv);
    case 32:
      return is_signed ? IntegerLoopFor<Access, int32_t, kBig>(conv) : IntegerLoopFor<Access, uint32_t, kBig>(conv);
    case 64:
      return is_signed ? IntegerLoopFor<Access, int64_t, kBig>(conv) : IntegerLoopFor<Access, uint64_t, kBig>(conv);
    default: return nullptr;
  }
}

template <class Access>
ValueDecoder::Loop ChooseLoop(uint8_t type, unsigned bits, Conv conv, bool invalidation) {
  return (type & 1) ? StraightLoop<Access, true>(type, bits, conv, invalidation)
                    : StraightLoop<Access, false>(type, bits, conv, invalidation);
}

}  // namespace

ValueDecoder::ValueDecoder(MDF4File& file, const GroupRecordReader& reader, const M4CGBlock& cg, const M4CNBlock& cn,
                           bool general)
    : conversion_(file, cn) {
  const uint64_t id_size = reader.data_group ? reader.data_group->record_id_size : 0;
  record_size_ = reader.RecordSize(cg);
  type_ = cn.data_type;
  bits_ = cn.bit_count & 0xFFFF;
  // Only the bit position within the first byte is kept here; the whole bytes of bit_offset go
  // into start_. A shift of 6 with 12 bits gives (6 + 12 + 7) / 8 = 3 bytes.
  shift_ = cn.bit_offset % 8;
  // A field that starts inside a byte may reach one byte further than its width.
  bytes_ = std::min(8u, (shift_ + bits_ + 7) / 8);
  // With a 1-byte record id, byte_offset 4 and bit_offset 10, the field starts at 1 + 4 + 1 = 6,
  // with a shift of 2.
  start_ = id_size + cn.byte_offset + cn.bit_offset / 8;
  // The one bounds check for the field: past this point each record is known to contain all its
  // bytes. Otherwise both loops fill the output with kNoValue and read nothing.
  if (type_ > kLastDecodedType || bits_ == 0 || start_ + bytes_ > record_size_) {
    rows_ = planes_ = UndecodableLoop;
    return;
  }
  if (cn.flags & kInvalidationBitValid) {
    // Invalidation bytes follow the data bytes: with a 1-byte id, 16 data bytes and bit position
    // 10, the bit is in byte 1 + 16 + 1 = 18 under mask 4.
    uint64_t position = id_size + cg.data_bytes + cn.invalidation_bit_pos / 8;
    // The minimum keeps the unsigned subtraction from wrapping; the position stops at 0.
    if (cg.flags & kVariableLengthGroup) position -= std::min<uint64_t>(position, cg.invalidation_bytes);
    // A bit that would lie past the record is ignored, and its samples count as unmarked.
    invalidation_ = position < record_size_;
    invalid_byte_ = invalidation_ ? position : 0;
    invalid_mask_ = static_cast<uint8_t>(1u << (cn.invalidation_bit_pos % 8));
  }
  Conv conv = Conv::kApply;
  // Linear also fills factor_ and offset_, which the linear loops read; a conversion that is
  // neither identity nor linear stays with kApply.
  if (conversion_.Identity())
    conv = Conv::kNone;
  else if (conversion_.Linear(factor_, offset_))
    conv = Conv::kLinear;
  // Testing the row loop is enough: both access kinds go through the same choice by type and
  // width, so the plane loop exists whenever the row loop does.
  straight_ = !general && shift_ == 0 && ChooseLoop<InRows>(type_, bits_, conv, invalidation_) != nullptr;
  rows_ = straight_ ? ChooseLoop<InRows>(type_, bits_, conv, invalidation_) : GeneralLoop<InRows>;
  planes_ = straight_ ? ChooseLoop<InPlanes>(type_, bits_, conv, invalidation_) : GeneralLoop<InPlanes>;
}

}  // namespace tarvex
