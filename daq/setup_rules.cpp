#include "daq/setup_rules.h"

#include "daq/daq_structure.h"

const FiringOrder FiringOrderTable[kFiringOrders] = {
    {1, {1}},
    {2, {1, 2}},
    {3, {1, 2, 3}},
    {3, {1, 3, 2}},
    {4, {1, 3, 4, 2}},
    {4, {1, 2, 4, 3}},
    {4, {1, 3, 2, 4}},
    {4, {1, 4, 3, 2}},
    {4, {1, 2, 3, 4}},
    {5, {1, 2, 4, 5, 3}},
    {6, {1, 5, 3, 6, 2, 4}},
    {6, {1, 4, 3, 6, 2, 5}},
    {6, {1, 6, 5, 4, 3, 2}},
    {6, {1, 2, 3, 4, 5, 6}},
    {6, {1, 4, 2, 5, 3, 6}},
    {6, {1, 4, 5, 2, 3, 6}},
    {6, {1, 6, 3, 2, 5, 4}},
    {6, {1, 6, 2, 4, 3, 5}},
    {6, {1, 6, 2, 5, 3, 4}},
    {8, {1, 8, 4, 3, 6, 5, 7, 2}},
    {8, {1, 8, 7, 2, 6, 5, 4, 3}},
    {8, {1, 3, 7, 2, 6, 5, 4, 8}},
    {8, {1, 5, 4, 8, 7, 2, 6, 3}},
    {8, {1, 6, 2, 5, 8, 3, 7, 4}},
    {8, {1, 8, 7, 3, 6, 5, 4, 2}},
    {8, {1, 5, 4, 2, 6, 3, 7, 8}},
    {8, {1, 5, 6, 3, 4, 2, 7, 8}},
    {8, {1, 5, 3, 7, 4, 8, 2, 6}},
    {8, {1, 2, 7, 8, 4, 5, 6, 3}},
    {8, {1, 2, 7, 3, 4, 5, 6, 8}},
    {8, {1, 5, 4, 8, 6, 3, 7, 2}},
    {10, {1, 10, 9, 4, 3, 6, 5, 8, 7, 2}},
    {10, {1, 6, 5, 10, 2, 7, 3, 8, 4, 9}},
    {10, {1, 8, 7, 6, 5, 4, 3, 10, 9, 2}},
    {12, {1, 7, 5, 11, 3, 9, 6, 12, 2, 8, 4, 10}},
    {12, {1, 7, 4, 10, 2, 8, 6, 12, 3, 9, 5, 11}},
    {12, {1, 4, 9, 8, 5, 2, 11, 10, 3, 6, 7, 12}},
    {12, {1, 12, 5, 8, 3, 10, 6, 7, 2, 11, 4, 9}},
    {16, {1, 12, 8, 11, 7, 14, 5, 16, 4, 15, 3, 10, 6, 9, 2, 13}},
    {8, {1, 5, 4, 8, 3, 7, 2, 6}},
    {8, {1, 3, 7, 2, 6, 5, 4, 8}},
    {8, {1, 5, 4, 8, 6, 3, 7, 2}},
    {8, {1, 3, 6, 8, 4, 2, 7, 5}},
    {5, {1, 3, 5, 4, 2}},
    {6, {1, 4, 2, 6, 3, 5}},
    {7, {1, 3, 5, 7, 2, 4, 6}},
    {9, {1, 3, 5, 7, 9, 2, 4, 6, 8}},
    {12, {1, 12, 7, 6, 3, 10, 11, 2, 5, 8, 9, 4}},
    // Once stored with cylinder 1 in place of cylinder 6, whose offset then was the whole
    // cycle. Engines keep row indices, so the row stays where it is.
    {12, {1, 12, 4, 9, 2, 11, 6, 7, 3, 10, 5, 8}},
    {16, {1, 2, 5, 6, 3, 4, 9, 10, 15, 16, 11, 12, 13, 14, 7, 8}},
};

float firing_order_offset(int32_t row, uint32_t cylinder, uint32_t strokes) {
  if (row < 0 || row >= static_cast<int32_t>(kFiringOrders) || cylinder < 1 || cylinder > kFiringOrderSlots ||
      (strokes != 2 && strokes != 4)) {
    return 0.0f;
  }
  const FiringOrder& order = FiringOrderTable[row];
  if (cylinder > order.cylinders) return 0.0f;
  // Added up step by step, so that every caller gets the same single-precision angle.
  const float step = (180.0f * static_cast<float>(strokes)) / static_cast<float>(order.cylinders);
  float offset = 0.0f;
  for (uint32_t slot = 0; slot < order.cylinders && order.order[slot] != cylinder; ++slot) offset += step;
  return offset;
}

uint32_t round_min_resolution(uint32_t resolution) {
  if (resolution == 0) return 7200;
  if (7200 % resolution == 0) return 7200;
  if (14400 % resolution == 0) return 14400;
  while (resolution < 3600) resolution *= 2;
  return resolution;
}

void update_daq_segments(DAQStructure* daq) {
  if (daq == nullptr) return;
  // Pulses per engine cycle: the encoder turns strokes / 2 times.
  const uint64_t pulses = uint64_t{daq->encoder_resolution} * daq->engine.number_of_strokes / 2;
  uint32_t segments = 1;
  // A divisor above the pulse count would cut segments of no pulses (a resolution of 0 gives 1).
  for (uint32_t i = 2; i <= daq->engine.number_of_cylinders && i <= pulses; ++i)
    if (pulses % i == 0) segments = i;
  daq->segments_per_cycle = segments;
}
