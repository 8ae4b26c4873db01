// Signals placed into and read from CAN frames, Intel and Motorola, and the physical ranges
// of the data types; frames our encoder wrote are decoded by canmatrix with a DBC file
// written here, and its values are compared with our decoder's.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "can/can_signal_codec.h"
#include "tests/can/canmatrix_support.h"
#include "tests/support/temp_path.h"

namespace {

using Frame = std::array<uint8_t, 8>;

// These feed the `motorola` argument of the codec calls directly; in a CANSignal the same choice
// becomes byte_order 0 or 1.
constexpr bool kIntel = false;
constexpr bool kMotorola = true;

// Fields not passed in stay zero or null. With the default factor 1 and offset 0 the physical
// value equals the raw one, so a case can state the raw number it expects.
CANSignal Signal(uint32_t start_bit, uint32_t length, bool motorola, uint32_t data_type, float factor = 1,
                 float offset = 0) {
  CANSignal signal{};
  signal.start_bit = start_bit;
  signal.length = length;
  signal.byte_order = motorola ? 1 : 0;
  signal.data_type = data_type;
  signal.factor = factor;
  signal.offset = offset;
  return signal;
}

// The frame comes in by value, so kZero and kPattern are never altered, and whatever bits the
// caller put around the field show up in the result.
Frame Encoded(Frame frame, uint64_t raw, uint32_t start_bit, uint32_t length, bool motorola) {
  can_encode_signal(frame.data(), &raw, start_bit, length, motorola);
  return frame;
}

const Frame kZero{};
// Mixed ones and zeros, so that a write outside a field, or a case that should write nothing,
// would be likely to show as a changed byte.
const Frame kPattern{0x5A, 0xC3, 0x0F, 0xF0, 0x96, 0x69, 0x3C, 0xA5};

TEST(CANSignalCodec, TheWorkedExample) {
  // Intel start bit 8 is the lowest bit of byte 1, and the low byte comes first: 0xE8 + 0x03 * 256
  // = 1000, then 1000 * 0.5 - 40 = 460. The largest 16-bit raw value gives 65535 * 0.5 - 40 =
  // 32727.5.
  const CANSignal intel = Signal(8, 16, kIntel, CAN_DATA_UINT32, 0.5f, -40.0f);
  const Frame bytes{0x00, 0xE8, 0x03, 0x00, 0, 0, 0, 0};
  EXPECT_EQ(can_decode_signal(bytes.data(), &intel), 460.0);
  EXPECT_EQ(Encoded(kZero, 1000, 8, 16, kIntel), bytes);
  double minimum = 0, maximum = 0;
  EXPECT_TRUE(can_signal_range(&intel, &minimum, &maximum));
  EXPECT_EQ(minimum, -40.0);
  EXPECT_EQ(maximum, 32727.5);

  // A Motorola start bit names the field's highest bit. Bit 7 is the top of byte 0, and the field
  // runs down to bit 0 and on at bit 15 of byte 1, so 1000 = 0x03E8 lies with its high byte first.
  const Frame motorola_bytes{0x03, 0xE8, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Encoded(kZero, 1000, 7, 16, kMotorola), motorola_bytes);
  const CANSignal motorola = Signal(7, 16, kMotorola, CAN_DATA_UINT32, 0.5f, -40.0f);
  EXPECT_EQ(can_decode_signal(motorola_bytes.data(), &motorola), 460.0);
}

// A frame given with fewer than eight bytes is filled up with zeros.
struct DecodeCase {
  const char* what;
  Frame frame;
  CANSignal signal;
  double value;
};

TEST(CANSignalCodec, DecodedValues) {
  // The 12-bit Motorola case takes byte 1 (0x80) and the upper half of byte 2 (0x1), which makes
  // 0x801 = 2049; its sign bit is set, so it reads 2049 - 4096 = -2047. The last three cases carry
  // offset 7 but expect 0: a refused field gives a plain zero, not the scaled value of raw zero.
  const DecodeCase cases[] = {
      {"Int32 of 8 bits 0xFE", {0xFE}, Signal(0, 8, kIntel, CAN_DATA_INT32), -2},
      {"Int32 of 8 bits 0x7F", {0x7F}, Signal(0, 8, kIntel, CAN_DATA_INT32), 127},
      {"Motorola Int32 of 12 bits", {0x00, 0x80, 0x10}, Signal(15, 12, kMotorola, CAN_DATA_INT32), -2047},
      {"Int32 of 40 bits: the low 32 count",
       {0xFF, 0xFF, 0xFF, 0x7F, 0x01},
       Signal(0, 40, kIntel, CAN_DATA_INT32),
       2147483647},
      {"Int32 of 32 bits", {0xFE, 0xFF, 0xFF, 0xFF}, Signal(0, 32, kIntel, CAN_DATA_INT32), -2},
      {"Float 0x3F800000 scaled", {0x00, 0x00, 0x80, 0x3F}, Signal(0, 32, kIntel, CAN_DATA_FLOAT, 2, 3), 5},
      {"Float at bit 16 of a longer field", {0, 0, 0x00, 0x00, 0x80, 0x3F}, Signal(16, 48, kIntel, CAN_DATA_FLOAT), 1},
      {"UInt32 of 40 bits: the low 32 count",
       {0x01, 0, 0, 0x80, 0xFF},
       Signal(0, 40, kIntel, CAN_DATA_UINT32),
       2147483649.0},
      {"data type 1 reads unsigned", {0xFE}, Signal(0, 8, kIntel, 1), 254},
      {"Intel start 60 length 8: the four bits that exist",
       {0, 0, 0, 0, 0, 0, 0, 0xA0},
       Signal(60, 8, kIntel, CAN_DATA_UINT32),
       10},
      {"Motorola running past bit 63 reads zeros there",
       {0, 0, 0, 0, 0, 0, 0, 0xAB},
       Signal(63, 16, kMotorola, CAN_DATA_UINT32),
       0xAB00},
      {"length 0", kPattern, Signal(0, 0, kIntel, CAN_DATA_UINT32, 1, 7), 0},
      {"length 65", kPattern, Signal(0, 65, kIntel, CAN_DATA_UINT32, 1, 7), 0},
      {"start bit 64", kPattern, Signal(64, 8, kIntel, CAN_DATA_UINT32, 1, 7), 0},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(can_decode_signal(c.frame.data(), &c.signal), c.value) << c.what;
  // A missing frame or a missing signal also decodes to zero, so a caller cannot tell it from a
  // real zero by the result.
  EXPECT_EQ(can_decode_signal(nullptr, &cases[0].signal), 0.0);
  EXPECT_EQ(can_decode_signal(kPattern.data(), nullptr), 0.0);
}

struct EncodeCase {
  const char* what;
  uint64_t raw;
  uint32_t start_bit;
  uint32_t length;
  bool motorola;
  Frame expected;  // written over kPattern
};

TEST(CANSignalCodec, EncodedFrames) {
  // Writing is stricter than reading: a field running past bit 63 is decoded from the bits that
  // exist, but encoding it leaves the frame untouched. For the Intel field at bit 18, byte 2 is
  // 0x0F; clearing bits 2 to 5 leaves 0x03, and 0x5 << 2 = 0x14 makes 0x17. The Motorola field at
  // bit 9 takes bits 9, 8, 23 and 22, which receive 0, 1, 0, 1 and turn 0xC3 0x0F into 0xC1 0x4F.
  const EncodeCase cases[] = {
      {"Intel start 60 length 8: nothing", 0xFF, 60, 8, kIntel, kPattern},
      {"Motorola past bit 63: nothing", 0xFFFF, 63, 16, kMotorola, kPattern},
      {"length 0: nothing", 0xFF, 0, 0, kIntel, kPattern},
      {"length 65: nothing", 0xFF, 0, 65, kIntel, kPattern},
      {"start bit 64: nothing", 0xFF, 64, 1, kMotorola, kPattern},
      // The raw values' upper bits are all set; the neighbours of each field keep theirs.
      {"bits above the length stay out (Intel)",
       ~uint64_t{0} << 4 | 0x5,
       18,
       4,
       kIntel,
       {0x5A, 0xC3, 0x17, 0xF0, 0x96, 0x69, 0x3C, 0xA5}},
      {"bits above the length stay out (Motorola)",
       ~uint64_t{0} << 4 | 0x5,
       9,
       4,
       kMotorola,
       {0x5A, 0xC1, 0x4F, 0xF0, 0x96, 0x69, 0x3C, 0xA5}},
      {"Motorola 16 bits in the last two bytes",
       0x1234,
       55,
       16,
       kMotorola,
       {0x5A, 0xC3, 0x0F, 0xF0, 0x96, 0x69, 0x12, 0x34}},
      {"Intel 64 bits", 0x0123456789ABCDEFull, 0, 64, kIntel, {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}},
      {"Motorola 64 bits", 0x0123456789ABCDEFull, 7, 64, kMotorola, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
  };
  for (const EncodeCase& c : cases)
    EXPECT_EQ(Encoded(kPattern, c.raw, c.start_bit, c.length, c.motorola), c.expected) << c.what;
  // A raw value of zero would clear byte 0 (0x5A) if either call wrote anything.
  Frame frame = kPattern;
  const uint64_t raw = 0;
  can_encode_signal(nullptr, &raw, 0, 8, kIntel);
  can_encode_signal(frame.data(), nullptr, 0, 8, kIntel);
  EXPECT_EQ(frame, kPattern);
}

TEST(CANSignalCodec, ADoubleOfSixtyFourBitsRoundTrips) {
  for (const bool motorola : {kIntel, kMotorola}) {
    const double value = -1234.5678e-9;
    // The encoder takes raw bits, not a number, so the double's representation is passed
    // unchanged. Factor 1 and offset 0 then let the comparison be exact.
    const uint64_t raw = std::bit_cast<uint64_t>(value);
    // A 64-bit field fits in only one place for each order: from bit 0 upwards for Intel, from bit
    // 7, the top of byte 0, for Motorola.
    const uint32_t start = motorola ? 7 : 0;
    const Frame frame = Encoded(kPattern, raw, start, 64, motorola);
    const CANSignal signal = Signal(start, 64, motorola, CAN_DATA_DOUBLE);
    EXPECT_EQ(can_decode_signal(frame.data(), &signal), value) << motorola;
  }
}

struct RangeCase {
  uint32_t data_type;
  uint32_t length;
  float factor;
  float offset;
  bool has_range;
  double minimum;
  double maximum;
};

TEST(CANSignalCodec, Ranges) {
  const double float_max = 3.4028234663852886e38, double_max = 1.7976931348623157e308;
  // Integer ranges are the raw limits times factor plus offset: 16 signed bits with 0.5 and 10
  // start at -32768 * 0.5 + 10 = -16374, and 4 unsigned bits with 2 and 1 end at 15 * 2 + 1 = 31.
  // The rows for the float types and for type 13 carry factor 3 and offset 4 to show that scaling
  // does not enter there.
  const RangeCase cases[] = {
      {CAN_DATA_INT32, 8, 1, 0, true, -128, 127},
      {7, 8, 1, 0, true, -128, 127},
      {9, 16, 0.5f, 10, true, 10 - 16384, 32767 * 0.5 + 10},
      {11, 8, -1, 0, true, 128, -127},  // a negative factor: not swapped
      {CAN_DATA_UINT32, 16, 0.5f, -40, true, -40, 32727.5},
      {6, 1, 1, 0, true, 0, 1},
      {8, 32, 1, 0, true, 0, 4294967295.0},
      {10, 4, 2, 1, true, 1, 31},
      {CAN_DATA_FLOAT, 32, 3, 4, true, -float_max, float_max},
      {CAN_DATA_DOUBLE, 64, 3, 4, true, -double_max, double_max},
      {13, 1, 3, 4, true, 0, 1},
      {1, 8, 1, 0, false, 0, 0},
      {12, 8, 1, 0, false, 0, 0},
      {99, 8, 1, 0, false, 0, 0},
  };
  for (const RangeCase& c : cases) {
    const CANSignal signal = Signal(0, c.length, kIntel, c.data_type, c.factor, c.offset);
    // Starting from 99 shows that a type without a range still gets both outputs set to 0,
    // although the call returns false. With a null argument, further down, the remaining outputs
    // keep their 99.
    double minimum = 99, maximum = 99;
    EXPECT_EQ(can_signal_range(&signal, &minimum, &maximum), c.has_range) << c.data_type;
    EXPECT_EQ(minimum, c.minimum) << c.data_type;
    EXPECT_EQ(maximum, c.maximum) << c.data_type;
  }
  double minimum = 99, maximum = 99;
  const CANSignal signal = Signal(0, 8, kIntel, CAN_DATA_INT32);
  EXPECT_FALSE(can_signal_range(nullptr, &minimum, &maximum));
  EXPECT_FALSE(can_signal_range(&signal, nullptr, &maximum));
  EXPECT_FALSE(can_signal_range(&signal, &minimum, nullptr));
  EXPECT_EQ(minimum, 99);
  EXPECT_EQ(maximum, 99);
}

// ---- Against canmatrix --------------------------------------------------------------------

struct CheckedSignal {
  const char* name;
  CANSignal signal;
};

// The identifier goes into the BO_ line as it is, with the extended flag still in it.
struct CheckedMessage {
  const char* name;
  uint32_t identifier;
  std::vector<CheckedSignal> signals;  // not overlapping
};

// In each message the fields fill the 64 bits exactly, for example 8 + 12 + 16 + 28, and many
// cross byte borders. The factors and offsets are exact in binary and short in decimal, so the DBC
// text loses nothing and both decoders calculate with the same numbers.
std::vector<CheckedMessage> CheckedMessages() {
  return {
      {"IntelMix",
       0x100,
       {{"U8", Signal(0, 8, kIntel, CAN_DATA_UINT32)},
        {"S12", Signal(8, 12, kIntel, CAN_DATA_INT32, 0.5f, 10)},
        {"U16", Signal(20, 16, kIntel, CAN_DATA_UINT32, 0.25f, -100)},
        {"S28", Signal(36, 28, kIntel, CAN_DATA_INT32, 2, 3.5f)}}},
      {"MotorolaMix",
       0x101,
       {{"M8", Signal(7, 8, kMotorola, CAN_DATA_UINT32)},
        {"MS12", Signal(15, 12, kMotorola, CAN_DATA_INT32, 0.125f, -1)},
        {"MU16", Signal(19, 16, kMotorola, CAN_DATA_UINT32, 0.5f, 0)},
        {"MS28", Signal(35, 28, kMotorola, CAN_DATA_INT32, 1, 0)}}},
      {"Wide",
       0x18FF0012u | kCANExtendedIdentifier,
       {{"S32", Signal(0, 32, kIntel, CAN_DATA_INT32, 0.5f, 0)},
        {"MU32", Signal(39, 32, kMotorola, CAN_DATA_UINT32, 1, -7)}}},
  };
}

// The digit after @ runs opposite to byte_order: DBC writes 1 for Intel and 0 for Motorola. Start
// bits need no conversion, since DBC also names the highest bit of a Motorola field. MS12 becomes
// "15|12@0- (0.125,-1)".
std::string DbcText(const std::vector<CheckedMessage>& messages) {
  std::ostringstream text;
  text << "VERSION \"\"\n\nNS_ :\n\nBS_:\n\nBU_: ECU DAQ\n\n";
  for (const CheckedMessage& m : messages) {
    text << "BO_ " << m.identifier << " " << m.name << ": 8 ECU\n";
    for (const auto& [name, s] : m.signals)
      text << " SG_ " << name << " : " << s.start_bit << "|" << s.length << "@" << (s.byte_order ? 0 : 1)
           << (s.data_type == CAN_DATA_INT32 ? "-" : "+") << " (" << s.factor << "," << s.offset
           << ") [0|0] \"\" DAQ\n";
    text << "\n";
  }
  return text.str();
}

std::string Hex(const Frame& frame) {
  std::string text;
  // Two digits and the terminating null.
  char byte[3];
  for (uint8_t b : frame) {
    std::snprintf(byte, sizeof byte, "%02X", b);
    text += byte;
  }
  return text;
}

TEST(CANSignalCodec, CanmatrixDecodesOurFramesAsWeDo) {
  const std::vector<CheckedMessage> messages = CheckedMessages();
  const std::string dbc = kordal::test::UniqueTempPath("codec", ".dbc").string();
  const std::string frames_path = kordal::test::UniqueTempPath("codec_frames", ".txt").string();
  kordal::test::WriteTextFile(dbc, DbcText(messages));

  // A fixed seed gives the same frames on each run, so a mismatch can be reproduced.
  std::mt19937_64 random(20261219);
  std::ostringstream frames;
  std::vector<std::string> ours;
  for (int round = 0; round < 40; ++round) {
    for (const CheckedMessage& m : messages) {
      Frame frame{};
      for (const auto& [name, s] : m.signals) {
        // The full 64 random bits are passed; the encoder keeps the low `length` bits. The fields
        // share one frame, so an overlap would overwrite a signal written before it.
        const uint64_t raw = random();
        can_encode_signal(frame.data(), &raw, s.start_bit, s.length, s.byte_order == 1);
      }
      frames << m.name << " " << Hex(frame) << "\n";
      for (const auto& [name, s] : m.signals) {
        char line[160];
        // Seventeen significant digits tell any two different doubles apart, so comparing text is
        // as strict as comparing values.
        std::snprintf(line, sizeof line, "%s %s %.17g", m.name, name, can_decode_signal(frame.data(), &s));
        ours.push_back(line);
      }
    }
  }
  kordal::test::WriteTextFile(frames_path, frames.str());
  const std::vector<std::string> theirs = kordal::test::RunCanmatrix("decode " + dbc + " " + frames_path);
  // Lines are paired by index, which needs equal counts: 40 rounds of 4 + 4 + 2 signals make 400.
  // It also relies on the checker keeping the order of the frames and of the signals in the DBC
  // file.
  ASSERT_EQ(theirs.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    std::istringstream their_line(theirs[i]);
    std::string message, signal;
    double value = 0;
    // Their value is parsed and printed again in our format, so a different way of writing the
    // same number does not count as a difference.
    their_line >> message >> signal >> value;
    char line[160];
    std::snprintf(line, sizeof line, "%s %s %.17g", message.c_str(), signal.c_str(), value);
    EXPECT_EQ(ours[i], line);
  }
  std::filesystem::remove(dbc);
  std::filesystem::remove(frames_path);
}

}  // namespace
