/*
 * Packs raw values into 8-byte CAN frames and unpacks them, in Intel or Motorola bit order. Both
 * directions load the frame into one 64-bit word in which bit n is bit n % 8 of byte n / 8, so the
 * two orders differ only in how a field walks through that word. Encoding refuses a field that
 * does not fit, while decoding checks start and length separately and reads bits past the end as
 * 0. Scaling by factor and offset happens in decoding and in the range calculation; the encoder
 * expects a finished raw word.
 */
#include "can/can_signal_codec.h"

#include <bit>
#include <cmath>
#include <limits>

using namespace kordal::can;

namespace {

constexpr uint32_t kFrameBits = 64;

// `length` ones from bit 0; all 64 bits for a length of 64.
uint64_t LowMask(uint32_t length) { return length >= kFrameBits ? ~uint64_t{0} : (uint64_t{1} << length) - 1; }

bool GeometryInLimits(uint32_t start_bit, uint32_t length) {
  return start_bit < kFrameBits && length != 0 && length <= kFrameBits;
}

void EncodeIntel(uint8_t* frame, uint64_t raw, uint32_t start_bit, uint32_t length) {
  // For start 4 and length 8 the mask is 0xFF0: a raw 0x1AB contributes 0xAB0, its excess bit is
  // dropped, and neighbouring signals keep their bits.
  const uint64_t mask = LowMask(length) << start_bit;
  WriteFrameWord((ReadFrameWord(frame) & ~mask) | ((raw << start_bit) & mask), frame);
}

// Walks the field from its most significant bit; the caller has checked that it fits.
void EncodeMotorola(uint8_t* frame, uint64_t raw, uint32_t start_bit, uint32_t length) {
  uint64_t word = ReadFrameWord(frame);
  uint32_t position = start_bit;
  // Start 7 with length 16 visits positions 7 to 0, then 15 to 8, so a raw 0x1234 puts 0x12 in
  // byte 0 and 0x34 in byte 1.
  for (uint32_t bit = length; bit-- > 0; position = NextMotorolaPosition(position)) {
    const uint64_t at = uint64_t{1} << position;
    word = (raw >> bit) & 1 ? word | at : word & ~at;
  }
  WriteFrameWord(word, frame);
}

// A two's-complement number of `length` bits (1 to 31) widened with its sign.
int64_t SignExtended(uint64_t field, uint32_t length) {
  // The top bit of the field is its sign: with 8 bits, 0x80 becomes -128 and 0x7F stays 127.
  const bool negative = (field >> (length - 1)) & 1;
  return static_cast<int64_t>(negative ? field | ~LowMask(length) : field);
}

}  // namespace

namespace kordal::can {

uint64_t ReadFrameWord(const uint8_t* frame) {
  uint64_t word = 0;
  // Assembled by shifts, so byte 0 lands in the low bits whatever the byte order of the machine.
  for (int byte = 7; byte >= 0; --byte) word = (word << 8) | frame[byte];
  return word;
}

void WriteFrameWord(uint64_t word, uint8_t* frame) {
  for (int byte = 0; byte < 8; ++byte) frame[byte] = static_cast<uint8_t>(word >> (8 * byte));
}

// Goes down within a byte and from its bit 0 to bit 7 of the next: 0 is followed by 15, and 8 by
// 23. From the last byte 56 leads to 71, outside the frame, which callers have to allow for.
uint32_t NextMotorolaPosition(uint32_t position) { return position % 8 != 0 ? position - 1 : position + 15; }

// Numbers the bits in the order a Motorola field visits them: 7 becomes 0, 0 becomes 7 and 12
// becomes 11.
uint32_t MirrorBitInByte(uint32_t position) { return 8 * (position / 8) + 7 - position % 8; }

bool CANFieldFits(uint32_t start_bit, uint32_t length, bool motorola) {
  if (!GeometryInLimits(start_bit, length)) return false;
  // Once mirrored, a Motorola field is a contiguous run, so one comparison serves both orders.
  // Start 7 with length 64 gives 0 + 64 and fits; start 0 with length 58 gives 7 + 58 = 65 and
  // does not.
  const uint32_t first = motorola ? MirrorBitInByte(start_bit) : start_bit;
  return first + length <= kFrameBits;
}

uint64_t ReadCANField(const uint8_t* frame, uint32_t start_bit, uint32_t length, bool motorola) {
  const uint64_t word = ReadFrameWord(frame);
  // Needs a start bit below 64, as a wider shift is undefined; bits beyond the frame come in as 0.
  if (!motorola) return (word >> start_bit) & LowMask(length);
  uint64_t field = 0;
  uint32_t position = start_bit;
  for (uint32_t i = 0; i < length; ++i, position = NextMotorolaPosition(position)) {
    // Once past the frame the position never returns, so the remaining low bits of the field are
    // 0.
    const uint64_t bit = position < kFrameBits ? (word >> position) & 1 : 0;
    field = (field << 1) | bit;
  }
  return field;
}

double CANFieldValue(uint64_t field, uint32_t length, uint32_t data_type) {
  const auto low32 = static_cast<uint32_t>(field);
  switch (data_type) {
    case CAN_DATA_FLOAT: return std::bit_cast<float>(low32);
    case CAN_DATA_DOUBLE: return std::bit_cast<double>(field);
    case CAN_DATA_INT32:
      // Of a field longer than 32 bits only the low 32 count.
      return length != 0 && length < 32 ? static_cast<double>(SignExtended(field, length))
                                        : static_cast<int32_t>(low32);
    default: return low32;
  }
}

}  // namespace kordal::can

void can_encode_signal(uint8_t* frame, const uint64_t* raw, uint32_t start_bit, uint32_t length, bool motorola) {
  // A field that does not fit leaves the frame untouched, and the caller is not told.
  if (frame == nullptr || raw == nullptr || !CANFieldFits(start_bit, length, motorola)) return;
  if (motorola)
    EncodeMotorola(frame, *raw, start_bit, length);
  else
    EncodeIntel(frame, *raw, start_bit, length);
}

double can_decode_signal(const uint8_t* frame, const CANSignal* signal) {
  if (frame == nullptr || signal == nullptr || !GeometryInLimits(signal->start_bit, signal->length)) return 0.0;
  const uint64_t field = ReadCANField(frame, signal->start_bit, signal->length, signal->byte_order == 1);
  return CANFieldValue(field, signal->length, signal->data_type) * static_cast<double>(signal->factor) +
         static_cast<double>(signal->offset);
}

bool can_signal_range(const CANSignal* signal, double* minimum, double* maximum) {
  if (signal == nullptr || minimum == nullptr || maximum == nullptr) return false;
  const double factor = signal->factor;
  const double offset = signal->offset;
  // Computed as a double because a length of 64 would overflow a 64-bit integer shift.
  const double span = std::ldexp(1.0, static_cast<int>(signal->length));  // 2^length
  // With length 8, factor 0.5 and offset -40, the unsigned range is -40 to 87.5 and the signed one
  // -104 to 23.5. The floating-point types give the limits of the type itself, without factor or
  // offset.
  switch (signal->data_type) {
    case 2:
      *minimum = -std::numeric_limits<float>::max();
      *maximum = std::numeric_limits<float>::max();
      return true;
    case 3:
    case 6:
    case 8:
    case 10:  // unsigned
      *minimum = offset;
      *maximum = (span - 1) * factor + offset;
      return true;
    case 4:
    case 7:
    case 9:
    case 11:  // signed
      *minimum = offset - span / 2 * factor;
      *maximum = (span / 2 - 1) * factor + offset;
      return true;
    case 5:
      *minimum = -std::numeric_limits<double>::max();
      *maximum = std::numeric_limits<double>::max();
      return true;
    case 13:
      *minimum = 0;
      *maximum = 1;
      return true;
    // An unknown type sets both limits to 0 and returns false, whereas a null argument returns
    // false with nothing written.
    default:
      *minimum = 0;
      *maximum = 0;
      return false;
  }
}
