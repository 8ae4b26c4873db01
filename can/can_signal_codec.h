#pragma once
// How a CANSignal lives in the eight data bytes of a CAN frame: placing a raw value into a
// frame (the CAN output thread), reading a signal's physical value out of one (the CAN input
// thread and the CAN database's frame decoding) and the physical range a signal can express
// (the CAN database export).
//
// Bit position k of a frame (0 to 63) is bit k mod 8 of byte k div 8, so the eight bytes read
// as one little-endian 64-bit word have position k as bit k. An Intel field (byte order 0)
// starts at its least significant bit and runs up the word; a Motorola field (byte order 1)
// starts at its most significant bit and runs down within a byte, then on from bit 7 of the
// next byte. A field that would run past position 63 is never written; its missing bits
// read as zero.
//
// The functions touch only their arguments, allocate nothing and may run on any thread at
// the same time on their own frames and signals.
#include <cstdint>

#include "daq/can_records.h"

// Writes the low `length` bits of `raw` (bit n of the number is bit n of the field's value)
// into `frame`'s field at `start_bit`, Intel or Motorola; every other frame bit keeps its
// value. Writes nothing for a null argument, a start bit above 63, a length of 0 or above 64
// or a field that runs past position 63.
void can_encode_signal(uint8_t* frame, const uint64_t* raw, uint32_t start_bit, uint32_t length, bool motorola);

// The physical value of `signal` in the eight bytes of `frame`: the field read by the
// signal's geometry, taken as its data type (Float, Int32, Double, otherwise unsigned 32-bit)
// and scaled by factor and offset in double. 0.0 for a null argument, a length of 0 or above
// 64 or a start bit above 63.
double can_decode_signal(const uint8_t* frame, const CANSignal* signal);

// The physical limits the signal's data type and length can express with its factor and
// offset (not swapped for a negative factor). False, both limits 0, for data types without a
// range (1, 12 and unknown codes); false, nothing written, for a null argument.
bool can_signal_range(const CANSignal* signal, double* minimum, double* maximum);

namespace kordal::can {

// The eight frame bytes as the little-endian word, and back.
uint64_t ReadFrameWord(const uint8_t* frame);
void WriteFrameWord(uint64_t word, uint8_t* frame);

// The frame position after `position` on a Motorola field's walk towards its least
// significant bit. Positions beyond 63 keep the same rule.
uint32_t NextMotorolaPosition(uint32_t position);

// The bits of a field, its first (most significant for Motorola, least for Intel) as bit
// `length` - 1 or 0 of the result; positions beyond 63 read as zero. The geometry must be
// within the limits can_decode_signal checks.
uint64_t ReadCANField(const uint8_t* frame, uint32_t start_bit, uint32_t length, bool motorola);

// Whether a field lies wholly within positions 0 to 63.
bool CANFieldFits(uint32_t start_bit, uint32_t length, bool motorola);

// The value of a raw field by data type, before scaling.
double CANFieldValue(uint64_t field, uint32_t length, uint32_t data_type);

// A bit's position mirrored within its byte: 8 (k div 8) + 7 - k mod 8. In mirrored
// numbering a Motorola field is one run of positions from its most significant bit.
uint32_t MirrorBitInByte(uint32_t position);

}  // namespace kordal::can
