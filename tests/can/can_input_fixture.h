#pragma once
// CAN input channels for the CAN input thread's tests and benchmark: an Intel field of a frame
// identifier, optionally multiplexed.
#include <cstdint>

#include "daq/channel_records.h"
#include "daq/daq_structure.h"
#include "daq/records.h"

// Appends a channel decoding bits [start, start + length) of frames `identifier` as an unsigned
// value; `mux_value` >= 0 makes it multiplexed by the byte-0 multiplexer of `mux_length` bits.
inline CANInputChannel* AddCANInput(DAQStructure& daq, uint32_t identifier, uint32_t start, uint32_t length,
                                    int32_t mux_value = -1, uint32_t mux_length = 8) {
  auto* channel = kordal::daq::NewRecord<CANInputChannel>();
  channel->message.identifier = identifier;
  CANSignal& signal = channel->signal;
  signal.start_bit = start;
  signal.length = length;
  signal.data_type = CAN_DATA_UINT32;
  signal.factor = 1.0f;
  signal.multiplex_value = mux_value;
  if (mux_value >= 0) {
    CANSignal& multiplexer = channel->message.multiplexer;
    multiplexer.start_bit = 0;
    multiplexer.length = mux_length;
    multiplexer.data_type = CAN_DATA_UINT32;
    multiplexer.factor = 1.0f;
    multiplexer.multiplex_value = -1;
  }
  kordal::daq::AppendRecord(&daq.can_input_channels, channel);
  ++daq.can_input_count;
  return channel;
}
