#pragma once
// Deep comparison of what the .daq file stores of two configurations, part by part as the
// file's sections are read: the header's CAN settings and the lists and members of the
// sections the program reads. Nodes are compared byte for byte once their run-time members
// and links are cleared (every node comes from zeroed memory, so its padding is zero).
#include <gtest/gtest.h>

#include <cstring>

#include "daq/daq_structure.h"

namespace daq_test {

template <class T, class Clear>
void ExpectSameNodes(const T* a, const T* b, Clear clear, const char* list) {
  int index = 0;
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next, ++index) {
    T x = *a, y = *b;
    clear(x);
    clear(y);
    x.next = y.next = nullptr;
    EXPECT_EQ(std::memcmp(&x, &y, sizeof(T)), 0) << list << " node " << index;
  }
  EXPECT_EQ(a == nullptr, b == nullptr) << list << " lengths differ after " << index << " nodes";
}

inline void ClearSignal(CANSignal& s) {
  s.source_file = nullptr;
  s.source_data = nullptr;
  s.last_value = 0;
  s.updated = 0;
  s.next = nullptr;
}

inline void ExpectSameHeader(const DAQStructure& a, const DAQStructure& b) {
  EXPECT_EQ(a.can_output.vendor, b.can_output.vendor);
  EXPECT_EQ(a.can_output.channel, b.can_output.channel);
  EXPECT_EQ(a.can_output.name, b.can_output.name);
  EXPECT_EQ(a.can_output_bit_rate, b.can_output_bit_rate);
  EXPECT_EQ(a.can_output_timing, b.can_output_timing);
  EXPECT_EQ(a.can_output_sjw, b.can_output_sjw);
  EXPECT_EQ(a.can_output_flag, b.can_output_flag);
  EXPECT_EQ(a.can_output_param_a, b.can_output_param_a);
  EXPECT_EQ(a.can_output_param_b, b.can_output_param_b);
  EXPECT_EQ(a.can_input.vendor, b.can_input.vendor);
  EXPECT_EQ(a.can_input.channel, b.can_input.channel);
  EXPECT_EQ(a.can_input.name, b.can_input.name);
  EXPECT_EQ(a.can_input_bit_rate, b.can_input_bit_rate);
  EXPECT_EQ(a.can_input_timing, b.can_input_timing);
  EXPECT_EQ(a.can_input_sjw, b.can_input_sjw);
  EXPECT_EQ(a.can_input_flag, b.can_input_flag);
  EXPECT_EQ(a.can_input_param_a, b.can_input_param_a);
  EXPECT_EQ(a.can_input_param_b, b.can_input_param_b);
}

// Sections 1 to 4: CAN output messages, VISION, CAN input, low-speed channels, AK over CAN
// and the statistic names.
inline void ExpectSameFirstSections(const DAQStructure& a, const DAQStructure& b) {
  const CANOutputMessage* m = a.can_output_messages;
  const CANOutputMessage* n = b.can_output_messages;
  ExpectSameNodes(
      m, n,
      [](CANOutputMessage& message) {
        message.signals = nullptr;
        message.last_send = message.last_receive = 0;
        ClearSignal(message.multiplexer);
      },
      "CAN output messages");
  for (; m != nullptr && n != nullptr; m = m->next, n = n->next)
    ExpectSameNodes(m->signals, n->signals, ClearSignal, "CAN signals");

  EXPECT_EQ(a.vision_count, b.vision_count);
  ExpectSameNodes(
      a.vision_channels, b.vision_channels,
      [](VisionChannel& c) {
        for (void*& link : c.links) link = nullptr;
      },
      "VISION channels");
  EXPECT_EQ(a.can_input_count, b.can_input_count);
  ExpectSameNodes(
      a.can_input_channels, b.can_input_channels,
      [](CANInputChannel& c) {
        ClearSignal(c.signal);
        ClearSignal(c.message.multiplexer);
        c.message.last_send = c.message.last_receive = 0;
      },
      "CAN input channels");
  const auto clear_low_speed = [](LSChannel& c) {
    c.source_file = nullptr;
    c.value = nullptr;
    c.source_channel_index = c.type_index = 0;
    c.mutex = nullptr;
    c.condition = nullptr;
  };
  EXPECT_EQ(a.ls_input_count, b.ls_input_count);
  ExpectSameNodes(a.ls_input_channels, b.ls_input_channels, clear_low_speed, "LS inputs");
  EXPECT_EQ(a.ls_output_count, b.ls_output_count);
  ExpectSameNodes(a.ls_output_channels, b.ls_output_channels, clear_low_speed, "LS outputs");
  EXPECT_EQ(a.ak_protocol, b.ak_protocol);
  EXPECT_EQ(a.ak_can_id, b.ak_can_id);
  for (uint32_t i = 0; i < kStatisticNames; ++i)
    EXPECT_EQ(std::strncmp(a.stats_names[i], b.stats_names[i], kStatisticNameSize), 0) << i;
}

}  // namespace daq_test
