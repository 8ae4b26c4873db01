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

enum class Conv { kNone, kLinear, kApply };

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

// The field at p as the stored type, widened to double exactly as ExtractRawValue does.
template <class Raw, bool kBig>
inline double Load(const uint8_t* p) {
  using U = Unsigned<sizeof(Raw)>;
  U u;
  std::memcpy(&u, p, sizeof u);
  if constexpr (kBig) u = ByteSwap(u);
  return static_cast<double>(std::bit_cast<Raw>(u));
}

// Integers are never 1e308, so a conversion applies to every one of them.
template <class Raw, bool kBig, Conv kConv>
void IntegerLoop(const ValueDecoder& d, const uint8_t* records, size_t n, double* out) {
  const uint8_t* p = records + d.start_;
  const uint64_t step = d.record_size_;
  const double factor = d.factor_, offset = d.offset_;
  for (size_t i = 0; i < n; ++i, p += step) {
    double x = Load<Raw, kBig>(p);
    if constexpr (kConv == Conv::kLinear) x = factor * x + offset;
    if constexpr (kConv == Conv::kApply) x = d.conversion_.Apply(x);
    out[i] = x;
  }
}

// A float that is not finite is missing unless the sample is marked invalid; a missing
// value is not converted.
template <class Raw, bool kBig, Conv kConv, bool kInvalidation>
void FloatLoop(const ValueDecoder& d, const uint8_t* records, size_t n, double* out) {
  const uint8_t* p = records;
  const uint64_t step = d.record_size_, start = d.start_, invalid_byte = d.invalid_byte_;
  const uint8_t mask = d.invalid_mask_;
  const double factor = d.factor_, offset = d.offset_;
  for (size_t i = 0; i < n; ++i, p += step) {
    double x = Load<Raw, kBig>(p + start);
    bool marked = false;
    if constexpr (kInvalidation) marked = (p[invalid_byte] & mask) != 0;
    if (!marked && !std::isfinite(x)) x = kNoValue;
    if constexpr (kConv == Conv::kLinear) x = x != kNoValue ? factor * x + offset : x;
    if constexpr (kConv == Conv::kApply)
      if (x != kNoValue) x = d.conversion_.Apply(x);
    out[i] = x;
  }
}

void UndecodableLoop(const ValueDecoder&, const uint8_t*, size_t n, double* out) { std::fill_n(out, n, kNoValue); }

// GroupRecordReader::DecodeValue and the conversion, value by value.
void GeneralLoop(const ValueDecoder& d, const uint8_t* records, size_t n, double* out) {
  const uint8_t type = d.type_;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* record = records + i * d.record_size_;
    const bool invalid = d.invalidation_ && (record[d.invalid_byte_] & d.invalid_mask_);
    double v = ExtractRawValue(record + d.start_, d.shift_, d.bits_, d.bytes_, type <= 3, type == 2 || type == 3,
                               type & 1, type >= 4);
    if (!invalid && type >= 4 && !std::isfinite(v)) v = kNoValue;
    if (d.conversion_.Present() && v != kNoValue) v = d.conversion_.Apply(v);
    out[i] = v;
  }
}

template <class Raw, bool kBig>
ValueDecoder::Loop IntegerLoopFor(Conv conv) {
  switch (conv) {
    case Conv::kNone: return IntegerLoop<Raw, kBig, Conv::kNone>;
    case Conv::kLinear: return IntegerLoop<Raw, kBig, Conv::kLinear>;
    default: return IntegerLoop<Raw, kBig, Conv::kApply>;
  }
}

template <class Raw, bool kBig>
ValueDecoder::Loop FloatLoopFor(Conv conv, bool invalidation) {
  switch (conv) {
    case Conv::kNone:
      return invalidation ? FloatLoop<Raw, kBig, Conv::kNone, true> : FloatLoop<Raw, kBig, Conv::kNone, false>;
    case Conv::kLinear:
      return invalidation ? FloatLoop<Raw, kBig, Conv::kLinear, true> : FloatLoop<Raw, kBig, Conv::kLinear, false>;
    default: return invalidation ? FloatLoop<Raw, kBig, Conv::kApply, true> : FloatLoop<Raw, kBig, Conv::kApply, false>;
  }
}

template <bool kBig>
ValueDecoder::Loop StraightLoop(uint8_t type, unsigned bits, Conv conv, bool invalidation) {
  const bool is_signed = type == 2 || type == 3;
  if (type >= 4) {
    if (bits == 32) return FloatLoopFor<float, kBig>(conv, invalidation);
    if (bits == 64) return FloatLoopFor<double, kBig>(conv, invalidation);
    return nullptr;
  }
  switch (bits) {
    case 8: return is_signed ? IntegerLoopFor<int8_t, false>(conv) : IntegerLoopFor<uint8_t, false>(conv);
    case 16: return is_signed ? IntegerLoopFor<int16_t, kBig>(conv) : IntegerLoopFor<uint16_t, kBig>(conv);
    case 32: return is_signed ? IntegerLoopFor<int32_t, kBig>(conv) : IntegerLoopFor<uint32_t, kBig>(conv);
    case 64: return is_signed ? IntegerLoopFor<int64_t, kBig>(conv) : IntegerLoopFor<uint64_t, kBig>(conv);
    default: return nullptr;
  }
}

}  // namespace

ValueDecoder::ValueDecoder(MDF4File& file, const GroupRecordReader& reader, const M4CGBlock& cg, const M4CNBlock& cn,
                           bool general)
    : conversion_(file, cn) {
  const uint64_t id_size = reader.data_group ? reader.data_group->record_id_size : 0;
  record_size_ = reader.RecordSize(cg);
  type_ = cn.data_type;
  bits_ = cn.bit_count & 0xFFFF;
  shift_ = cn.bit_offset % 8;
  // A field that starts inside a byte may reach one byte further than its width.
  bytes_ = std::min(8u, (shift_ + bits_ + 7) / 8);
  start_ = id_size + cn.byte_offset + cn.bit_offset / 8;
  if (type_ > kLastDecodedType || bits_ == 0 || start_ + bytes_ > record_size_) {
    loop_ = UndecodableLoop;
    return;
  }
  if (cn.flags & kInvalidationBitValid) {
    uint64_t position = id_size + cg.data_bytes + cn.invalidation_bit_pos / 8;
    if (cg.flags & kVariableLengthGroup) position -= std::min<uint64_t>(position, cg.invalidation_bytes);
    invalidation_ = position < record_size_;
    invalid_byte_ = position;
    invalid_mask_ = static_cast<uint8_t>(1u << (cn.invalidation_bit_pos % 8));
  }
  Conv conv = Conv::kApply;
  if (conversion_.Identity())
    conv = Conv::kNone;
  else if (conversion_.Linear(factor_, offset_))
    conv = Conv::kLinear;
  Loop straight = nullptr;
  if (!general && shift_ == 0)
    straight = (type_ & 1) ? StraightLoop<true>(type_, bits_, conv, invalidation_)
                           : StraightLoop<false>(type_, bits_, conv, invalidation_);
  straight_ = straight != nullptr;
  loop_ = straight ? straight : GeneralLoop;
}

}  // namespace tarvex
