#pragma once
// Rules the acquisition configuration shares with the engine and set-up dialogs: the
// firing-order table with the TDC offset of a cylinder in a firing order, and the rounding
// of the live data file's crank-angle resolution. Constant data and plain functions: any
// thread, no lock, nothing reported.
#include <cstdint>

inline constexpr uint32_t kFiringOrders = 50;
inline constexpr uint32_t kFiringOrderSlots = 16;

// One firing order: the cylinder count, then the cylinder numbers in firing order (slots
// beyond the count 0). An engine's `firing_order` is a row index, -1 for none.
struct FiringOrder {
  uint32_t cylinders;
  uint32_t order[kFiringOrderSlots];
};
extern const FiringOrder FiringOrderTable[kFiringOrders];

// The crank angle in degrees of the cylinder's TDC after cylinder 1's in firing-order row
// `row`: one step of 180 x strokes / cylinders for every cylinder that fires before it,
// added up in single precision. 0 for a row outside 0..49, a cylinder of 0, above 16 or
// above the row's count, or strokes other than 2 and 4; 180 x strokes for a cylinder the
// row does not name.
float firing_order_offset(int32_t row, uint32_t cylinder, uint32_t strokes);

// The crank-angle resolution (samples per revolution) the live data file uses for an
// encoder of `resolution` pulses: 7200 when the resolution divides 7200, else 14400 when it
// divides 14400, else the resolution doubled until it is at least 3600. 0 gives 7200.
uint32_t round_min_resolution(uint32_t resolution);

struct DAQStructure;

// The acquisition's segments per cycle: the largest i from 2 up to the engine's cylinder count
// for which encoder_resolution x strokes / 2 is a multiple of i and at least i, else 1, so
// that every segment read holds whole encoder pulses (at least one). Nothing for a null record.
void update_daq_segments(DAQStructure* daq);
