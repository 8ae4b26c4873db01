/*
 * Composes the bytes of a file section for a chosen version, so that loading can be tested against
 * data the program did not write itself. A test takes a struct of fields with usable defaults,
 * changes the ones it cares about and passes it with the version to the matching append function,
 * which adds to the buffer and returns it for chaining. The fields carry no tags, so the order of
 * the calls is the layout, and each version condition decides whether a field takes up space.
 * LowSpeedSection puts whole channels together and closes with the part that follows them.
 */
#pragma once
// Hand-made records of the .daq file's first four sections, written field by field as the
// layout of each version has them: the tests' own writer, apart from the program's.
#include <string>
#include <vector>

#include "daq_file_fixture.h"

namespace daq_test {

// Fixed text before version 41, counted text from it.
inline Bytes& Text(Bytes& b, uint32_t version, const std::string& text, std::size_t size) {
  // The size counts only before version 41: "SIG" with size 64 goes through fixed() at version 40,
  // while at 41 the 64 is ignored and only the text's own length matters.
  return version < 41 ? b.fixed(text, size) : b.counted(text);
}

// The statistic is unsigned here, so a selector of -1 is given as 0xFFFFFFFF, which has the same
// four bytes; multiplex is signed and takes -1 directly.
struct SignalFields {
  uint32_t start_bit = 8, length = 16, data_type = 3, source_data_type = 3;
  std::string name = "SIG", unit = "bar", comment = "";
  uint32_t kind = 1, channel = 0, type_index = 0, value_form = 2, statistic = 0;
  uint8_t byte_order = 1;
  float factor = 1.0f, offset = 0.0f;
  std::string source_name, type_name;
  int32_t multiplex = -1;
};

inline Bytes& AppendSignal(Bytes& b, uint32_t v, const SignalFields& s) {
  b.u32(s.start_bit).u32(s.length).u32(s.data_type);
  if (v >= 120) b.u32(s.source_data_type);
  Text(b, v, s.name, 64);
  Text(b, v, s.unit, 10);
  Text(b, v, s.comment, 256);
  b.u32(s.kind).u32(s.channel);
  // The type's number is stored up to version 141 and its name from 119, so versions 119 to 141
  // have both.
  if (v <= 141) b.u32(s.type_index);
  b.u32(s.value_form).u32(s.statistic);
  if (v >= 37) {
    // The byte order shrinks from four bytes to one at version 44: with factor and offset this
    // part takes 12 bytes in versions 37 to 43 and 9 from 44.
    if (v >= 44)
      b.byte(s.byte_order);
    else
      b.u32(s.byte_order);
    b.f32(s.factor).f32(s.offset);
  }
  if (v >= 119) b.counted(s.source_name).counted(s.type_name);
  if (v >= 130) b.i32(s.multiplex);
  return b;
}

// One message; `flag` is written only where the layout has the flag byte.
inline Bytes& AppendMessage(Bytes& b, uint32_t v, uint32_t identifier, uint8_t flag, const std::string& name,
                            const std::vector<SignalFields>& signals, double interval = 50.0) {
  b.u32(identifier);
  // Flag and interval start one version apart: 123 has the flag alone, 124 to 232 have both, and
  // from 233 only the interval remains.
  if (v >= 123 && v <= 232) b.byte(flag);
  if (v >= 124) b.f64(interval);
  Text(b, v, name, 64);
  b.count(static_cast<uint32_t>(signals.size()), v >= 32);
  for (const SignalFields& s : signals) AppendSignal(b, v, s);
  return b;
}

struct VisionFields {
  std::string name = "SPK1", description = "spark", units = "deg", device = "PCM",
              data_item = "Measurements.timing_demand";
  uint32_t variable_type = 20, rate_code = 15, segment = 2;
};

inline Bytes& AppendVision(Bytes& b, uint32_t v, const VisionFields& c) {
  Text(b, v, c.name, 64);
  Text(b, v, c.description, 256);
  Text(b, v, c.units, 10);
  Text(b, v, c.device, 1024);
  Text(b, v, c.data_item, 1024);
  // Up to version 51 four more bytes stand here. They have no member in VisionFields, so a loader
  // that takes them for the variable type is noticed.
  if (v <= 51) b.u32(0xABCD);
  b.u32(c.variable_type).u32(c.rate_code);
  if (v >= 43) b.u32(c.segment);
  return b;
}

// The embedded signal is written only in part: its data types, type number, source name and type
// name are not used, and the type number comes from this struct's own type_index.
struct CANInputFields {
  std::string name = "LAMBDA", description = "lambda", units = "-";
  float factor = 0.001f, offset = 0.5f;
  uint32_t data_type = 4, segment = 1;
  SignalFields signal;
  uint32_t type_index = 77;  // stored only by files up to version 141
  uint32_t identifier = 0x123;
  uint8_t flag = 0;
  std::string message = "ECU1";
  uint32_t mux_length = 0, mux_start = 0;
  uint8_t mux_order = 0;
  float mux_factor = 1.0f, mux_offset = 0.0f;
  uint32_t mux_type = 3;
  std::string mux_name;
};

inline Bytes& AppendCANInput(Bytes& b, uint32_t v, const CANInputFields& c) {
  // Texts are counted and the byte order is one byte without a version check, as these channels
  // appear only in versions later than 41 and 44.
  b.counted(c.name).counted(c.description).counted(c.units).f32(c.factor).f32(c.offset).u32(c.data_type);
  if (v >= 122) b.u32(c.segment);
  const SignalFields& s = c.signal;
  b.u32(s.start_bit).u32(s.length).counted(s.name).counted(s.unit).counted(s.comment).u32(s.kind).u32(s.channel);
  if (v <= 141) b.u32(c.type_index);
  b.u32(s.value_form).u32(s.statistic).byte(s.byte_order).f32(s.factor).f32(s.offset);
  if (v >= 130) b.i32(s.multiplex);
  b.u32(c.identifier);
  if (v >= 123 && v <= 232) b.byte(c.flag);
  b.counted(c.message);
  if (v >= 130) {
    b.u32(c.mux_length);
    // A length of 0 means no multiplexer, and the record ends with it; any other length is
    // followed by six more fields.
    if (c.mux_length != 0)
      b.u32(c.mux_start).byte(c.mux_order).f32(c.mux_factor).f32(c.mux_offset).u32(c.mux_type).counted(c.mux_name);
  }
  return b;
}

// Versions before 105 need at least two coefficients here, because at() throws for a missing one.
struct LowSpeedFields {
  std::string name = "TOIL", description = "oil temperature", units = "degC", physical = "Dev2/ai0",
              physical2 = "Dev2/ai1";
  uint32_t serial = 0x1234, position = 3, terminal = 1, range = 2;
  std::vector<float> coefficients = {0.1f, 2.5f};
  uint32_t type = 26;
  float lower = 10.0f, upper = 20.0f;
  int32_t filter = 5;
  uint32_t input_kind = 1, segment = 2;
  int32_t digital_type = 1;
  uint8_t invert = 1;
  float set_high = 3.0f, clear_low = 0.5f, digital_filter = 2.0f;
  uint32_t source_kind = 2;
  std::string source_name = "CYLPR1", type_name = "MAX_PRESSURE";
  int32_t statistic = 21;
};

inline Bytes& AppendLowSpeed(Bytes& b, uint32_t v, const LowSpeedFields& c, bool output) {
  b.counted(c.name).counted(c.description).counted(c.units).counted(c.physical);
  b.u32(c.serial).u32(c.position).u32(c.terminal).u32(c.range);
  if (v >= 105) {
    b.counted(c.physical2).u32(static_cast<uint32_t>(c.coefficients.size()));
    for (float k : c.coefficients) b.f32(k);
  } else {
    // The older layout stores index 1 before index 0, so the defaults are written as 2.5 and then
    // 0.1, and further coefficients are left out. From 105 a count comes first and the values
    // follow in index order.
    b.f32(c.coefficients.at(1)).f32(c.coefficients.at(0));
  }
  b.u32(c.type).f32(c.lower).f32(c.upper).i32(c.filter);
  // Inputs have these two fields from version 102 and outputs only from 110, so at 105 the same
  // fields give an input eight bytes more than an output.
  if (v >= (output ? 110u : 102u)) b.u32(c.input_kind).u32(c.segment);
  if (v >= 127) b.i32(c.digital_type).byte(c.invert).f32(c.set_high).f32(c.clear_low);
  if (v >= 128) b.f32(c.digital_filter);
  if (output && v >= 218) b.u32(c.source_kind).counted(c.source_name).counted(c.type_name).i32(c.statistic);
  return b;
}

// Section 4 with the given channels.
inline Bytes LowSpeedSection(uint32_t v, const std::vector<LowSpeedFields>& inputs,
                             const std::vector<LowSpeedFields>& outputs, uint8_t ak_flag = 0,
                             uint32_t ak_can_id = 2032) {
  Bytes b;
  if (v >= 58) {
    b.count(static_cast<uint32_t>(inputs.size()));
    // Versions 58 and 59 store the number of inputs without the channels themselves, even when the
    // count is not 0.
    if (v >= 60)
      for (const auto& c : inputs) AppendLowSpeed(b, v, c, false);
  }
  if (v >= 61) {
    b.count(static_cast<uint32_t>(outputs.size()));
    for (const auto& c : outputs) AppendLowSpeed(b, v, c, true);
  }
  return AppendAKAndNames(b, v, ak_flag, ak_can_id);
}

}  // namespace daq_test
