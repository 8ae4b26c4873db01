// Section 3 of the .daq file: the channels decoded from received CAN frames. The section
// exists from version 58; files of versions 58 and 59 hold only the count.
#include "daq/daq_file_sections.h"
#include "daq/daq_structure.h"
#include "daq/records.h"

namespace kordal::daq {

namespace {

constexpr const char* kLoad = "LoadDAQConfig";

constexpr uint32_t kFirstSectionVersion = 58;
constexpr uint32_t kFirstRecordVersion = 60;
constexpr uint32_t kFirstSegmentVersion = 122;
constexpr uint32_t kFirstMultiplexVersion = 130;
constexpr uint32_t kLastTypeIndexVersion = 141;

// Nine counted texts and the numbers of a channel, at the least.
constexpr std::size_t kChannelBytes = 72;

// The frame's multiplexer signal before the file says otherwise: none.
void SetNoMultiplexer(CANSignal& m) {
  m = CANSignal{};
  m.data_type = CAN_DATA_UINT32;
  m.source_data_type = CAN_DATA_UINT32;
  m.value_form = 1;
  m.statistic = -1;
  m.multiplex_value = -1;
  m.byte_order = 1;
  m.factor = 1.0f;
}

void ReadChannel(DAQFileReader& in, CANInputChannel& c) {
  const uint32_t v = in.version();
  CANSignal& s = c.signal;
  in.CountedText(c.name, sizeof c.name);
  in.CountedText(c.description, sizeof c.description);
  in.CountedText(c.units, sizeof c.units);
  in.F32(&c.factor);
  in.F32(&c.offset);
  in.U32(&c.data_type);
  if (v >= kFirstSegmentVersion) in.U32(&c.segment);
  in.U32(&s.start_bit);
  in.U32(&s.length);
  in.CountedText(s.name, sizeof s.name);
  in.CountedText(s.unit, sizeof s.unit);
  in.CountedText(s.comment, sizeof s.comment);
  in.U32(&s.source_kind);
  in.U32(&s.source_channel_index);
  if (v <= kLastTypeIndexVersion) in.Skip(4);
  s.type_index = 0;
  in.U32(&s.value_form);
  in.I32(&s.statistic);
  in.Byte(&s.byte_order);
  in.F32(&s.factor);
  in.F32(&s.offset);
  s.multiplex_value = -1;
  if (v >= kFirstMultiplexVersion) in.I32(&s.multiplex_value);

  CANOutputMessage& frame = c.message;
  ReadCANIdentifier(in, &frame.identifier);
  in.CountedText(frame.name, sizeof frame.name);
  CANSignal& multiplexer = frame.multiplexer;
  SetNoMultiplexer(multiplexer);
  if (v >= kFirstMultiplexVersion) {
    in.U32(&multiplexer.length);
    if (multiplexer.length != 0) {
      in.U32(&multiplexer.start_bit);
      in.Byte(&multiplexer.byte_order);
      in.F32(&multiplexer.factor);
      in.F32(&multiplexer.offset);
      in.U32(&multiplexer.data_type);
      in.CountedText(multiplexer.name, sizeof multiplexer.name);
    }
  }

  // What the file does not hold: the signal mirrors the channel; run-time parts start empty.
  s.data_type = c.data_type;
  s.source_data_type = 1;
  s.source_channel_name[0] = '\0';
  s.type_name[0] = '\0';
  s.source_file = nullptr;
  s.source_data = nullptr;
  s.last_value = 0.0;
  s.updated = 0;
  frame.signals = nullptr;
  frame.next = nullptr;
}

void WriteChannel(DAQFileWriter& out, const CANInputChannel& c) {
  const uint32_t v = out.version();
  const CANSignal& s = c.signal;
  out.CountedText(c.name, sizeof c.name);
  out.CountedText(c.description, sizeof c.description);
  out.CountedText(c.units, sizeof c.units);
  out.F32(c.factor);
  out.F32(c.offset);
  out.U32(c.data_type);
  if (v >= kFirstSegmentVersion) out.U32(c.segment);
  out.U32(s.start_bit);
  out.U32(s.length);
  out.CountedText(s.name, sizeof s.name);
  out.CountedText(s.unit, sizeof s.unit);
  out.CountedText(s.comment, sizeof s.comment);
  out.U32(s.source_kind);
  out.U32(s.source_channel_index);
  if (v <= kLastTypeIndexVersion) out.U32(0);  // read and dropped by every release
  out.U32(s.value_form);
  out.I32(s.statistic);
  out.Byte(s.byte_order);
  out.F32(s.factor);
  out.F32(s.offset);
  if (v >= kFirstMultiplexVersion) out.I32(s.multiplex_value);

  const CANOutputMessage& frame = c.message;
  WriteCANIdentifier(out, frame.identifier);
  out.CountedText(frame.name, sizeof frame.name);
  if (v >= kFirstMultiplexVersion) {
    const CANSignal& m = frame.multiplexer;
    out.U32(m.length);
    if (m.length != 0) {
      out.U32(m.start_bit);
      out.Byte(m.byte_order);
      out.F32(m.factor);
      out.F32(m.offset);
      out.U32(m.data_type);
      out.CountedText(m.name, sizeof m.name);
    }
  }
}

}  // namespace

bool ReadCANInputSection(DAQFileReader& in, DAQStructure& daq) {
  const uint32_t v = in.version();
  FreeCANInputChannelList(&daq.can_input_channels);
  if (v < kFirstSectionVersion) {
    daq.can_input_count = 0;
    return true;
  }
  const std::size_t record_bytes = v >= kFirstRecordVersion ? kChannelBytes : 0;
  if (!in.Count(&daq.can_input_count, kCANInputChannelCount, record_bytes, kLoad)) return false;
  if (v < kFirstRecordVersion) return true;
  for (uint32_t i = 0; i < daq.can_input_count; ++i) {
    CANInputChannel* channel = NewRecord<CANInputChannel>();
    if (channel == nullptr) return false;
    AppendRecord(&daq.can_input_channels, channel);
    ReadChannel(in, *channel);
    if (in.failed()) return false;
  }
  return true;
}

void WriteCANInputSection(DAQFileWriter& out, DAQStructure& daq) {
  const uint32_t v = out.version();
  if (v < kFirstSectionVersion) return;
  uint32_t count = 0;
  for (const CANInputChannel* c = daq.can_input_channels; c != nullptr; c = c->next) ++count;
  out.Count(count, kCANInputChannelCount);
  if (v < kFirstRecordVersion) return;
  for (const CANInputChannel* c = daq.can_input_channels; c != nullptr; c = c->next) WriteChannel(out, *c);
}

}  // namespace kordal::daq
