// The CAN database class on our DBC reader: what it lists against what canmatrix reads from
// the same fixture, the labels and their lookup, the signal records it fills (Motorola start
// bits, defaults of attributes it cannot read), files that do not load, frames decoded into
// the log, and the version call the about box asks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "can/dbc.h"
#include "tests/can/canmatrix_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_path.h"
#include "util/version.h"

namespace {

using kordal::test::UniqueTempPath;
using kordal::test::WriteTextFile;

std::string Fixture() { return std::string(KORDAL_TEST_DATA) + "/engine.dbc"; }

// A DBC file of `body` (after a header that makes it a DBC file); removed with the object.
class DbcText {
 public:
  // Without the header the body stands alone, which lets a test write a file that is not DBC at
  // all.
  explicit DbcText(const std::string& body, bool with_header = true)
      : path_(UniqueTempPath("dbc_text", ".dbc").string()) {
    WriteTextFile(path_, (with_header ? "VERSION \"\"\n\nBU_: ECU\n\n" : "") + body);
  }
  // The file goes when the object does, so a DBC has to be opened while its DbcText still lives.
  ~DbcText() { std::filesystem::remove(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The lookups can be chained without checks between them: FindSignal answers null for a null
// message and GetSignalInfo false for a null signal. An unknown label or name therefore ends in a
// failed expectation and a zeroed record.
CANSignal Info(const DBC& dbc, const std::string& label, const std::string& name) {
  CANSignal record{};
  EXPECT_TRUE(dbc.GetSignalInfo(dbc.FindSignal(dbc.FindMessage(label), name), &record)) << label << " " << name;
  return record;
}

// canmatrix's line of a message turned into our label.
std::string LabelOf(const std::string& name, uint32_t identifier) {
  char text[160];
  // Bit 31 marks a 29-bit identifier and is masked off in the label: 0x98FF0012 becomes
  // [0x18FF0012] with eight digits, while 100 becomes [0x064] with at least three.
  if (identifier & 0x80000000u)
    std::snprintf(text, sizeof text, "%s [0x%08X]", name.c_str(), identifier & 0x1FFFFFFFu);
  else
    std::snprintf(text, sizeof text, "%s [0x%03X]", name.c_str(), identifier);
  return text;
}

// canmatrix's signal line in our terms: the data type from sign, float and size.
std::string TheirSignal(std::istringstream& in) {
  std::string name, multiplex;
  unsigned start = 0, length = 0, motorola = 0, is_signed = 0, is_float = 0;
  double factor = 0, offset = 0;
  in >> name >> start >> length >> motorola >> is_signed >> is_float >> factor >> offset >> multiplex;
  // The numbers are those of the record's data_type. A float of 32 bits is 2 and one of another
  // length 5; the sign matters only for integers.
  const unsigned data_type = is_float ? (length == 32 ? 2 : 5) : (is_signed ? 4 : 3);
  std::ostringstream out;
  // Factor and offset are narrowed to float because the record is compared at that precision; both
  // sides then print through the same default formatting.
  out << name << " " << start << " " << length << " " << motorola << " " << data_type << " "
      << static_cast<float>(factor) << " " << static_cast<float>(offset) << " " << multiplex;
  return out.str();
}

std::string OurSignal(const CANSignal& s, bool multiplexer) {
  std::ostringstream out;
  // The conversion to unsigned makes byte_order print as a number, not as a character. The last
  // column must match canmatrix's: "M" for the multiplexer itself, "-" for a signal that does not
  // depend on it, otherwise the multiplexer value at which the signal is present.
  out << s.name << " " << s.start_bit << " " << s.length << " " << unsigned{s.byte_order} << " " << s.data_type << " "
      << s.factor << " " << s.offset << " "
      << (multiplexer             ? "M"
          : s.multiplex_value < 0 ? "-"
                                  : std::to_string(s.multiplex_value));
  return out.str();
}

std::vector<std::string> CanmatrixListing(const std::string& path) {
  std::vector<std::string> listing;
  for (const std::string& line : kordal::test::RunCanmatrix("list " + path)) {
    std::istringstream in(line);
    std::string kind, name;
    in >> kind;
    // The first word tells the kinds apart. It is already consumed when the stream goes to
    // TheirSignal, which starts at the name; any other kind is taken as a message with name and
    // identifier.
    if (kind == "SIG") {
      listing.push_back("  " + TheirSignal(in));
      continue;
    }
    uint32_t identifier = 0;
    in >> name >> identifier;
    listing.push_back(LabelOf(name, identifier));
  }
  return listing;
}

// Builds the same lines in the same layout as CanmatrixListing, a label followed by its indented
// signals, so two vectors can be compared whole, order included.
std::vector<std::string> OurListing(const DBC& dbc) {
  std::vector<std::string> listing;
  for (const std::string& label : dbc.GetMessageList()) {
    listing.push_back(label);
    const DBCMessage message = dbc.FindMessage(label);
    CANSignal multiplexer{};
    const bool has_multiplexer = dbc.GetMultiplexer(message, &multiplexer);
    for (const std::string& name : dbc.GetSignalNames(message)) {
      const CANSignal record = Info(dbc, label, name);
      // Without the has_multiplexer test, the name would be compared with that of a record
      // GetMultiplexer did not fill.
      listing.push_back("  " + OurSignal(record, has_multiplexer && name == multiplexer.name));
    }
  }
  return listing;
}

TEST(DBCDatabase, ListsWhatCanmatrixReads) {
  const DBC dbc(Fixture());
  ASSERT_TRUE(dbc.IsOpen());
  EXPECT_EQ(dbc.GetFileName(), Fixture());
  const std::vector<std::string> ours = OurListing(dbc);
  // The fixed count keeps the comparison below from passing on two empty listings.
  EXPECT_EQ(ours.size(), 15u);  // four messages, eleven signals
  EXPECT_EQ(ours, CanmatrixListing(Fixture()));
}

TEST(DBCDatabase, LabelsFoundExactlyAsListed) {
  const DBC dbc(Fixture());
  EXPECT_EQ(dbc.GetMessageList(),
            (std::vector<std::string>{"Speed [0x1A0]", "Status [0x18FF0012]", "Values [0x200]", "Precise [0x201]"}));
  const DBCMessage speed = dbc.FindMessage("Speed [0x1A0]");
  const DBCMessage status = dbc.FindMessage("Status [0x18FF0012]");
  // The handles are compared by identity below, so a null here would let a failed lookup by
  // identifier look like a match.
  ASSERT_NE(speed, nullptr);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(dbc.GetMessageId(speed), 0x1A0u);
  EXPECT_EQ(dbc.GetMessageId(status), 0x98FF0012u);
  EXPECT_EQ(dbc.GetMessageById(0x98FF0012u), status);
  EXPECT_EQ(dbc.GetMessageById(0x18FF0012u), nullptr);  // the 29-bit flag is part of the identifier
  EXPECT_EQ(dbc.GetMessageById(0x1A0), speed);
  // The label is matched character by character: other letter case in the name or in the hex
  // digits, a missing identifier or a trailing space finds nothing.
  for (const char* other : {"speed [0x1A0]", "SPEED [0x1A0]", "Speed [0x1a0]", "status [0x18FF0012]",
                            "Status [0x18ff0012]", "Speed", "Speed [0x1A0] ", ""})
    EXPECT_EQ(dbc.FindMessage(other), nullptr) << other;
  EXPECT_EQ(dbc.GetSignalNames(speed), (std::vector<std::string>{"VehicleSpeed", "EngineSpeed", "Flag", "Torque"}));
  EXPECT_EQ(dbc.FindSignal(speed, "vehiclespeed"), nullptr);
  EXPECT_EQ(dbc.FindSignal(speed, ""), nullptr);
  EXPECT_EQ(dbc.FindSignal(nullptr, "VehicleSpeed"), nullptr);
}

TEST(DBCDatabase, MotorolaStartBitsFromTheirLowBit) {
  struct Case {
    uint32_t low_bit, length, start_bit;
  };
  // Count positions from the top bit of byte 0 downwards. Low bit 24 is the last bit of byte 3,
  // position 31; a 12-bit field starts 11 earlier at 20, which is bit 3 of byte 2, so 19. Low bit
  // 64 lies beyond the frame, yet the 16-bit field still starts at 63.
  const Case cases[] = {{8, 16, 7}, {24, 12, 19}, {0, 8, 7}, {56, 16, 55}, {63, 1, 63}, {56, 64, 7}, {64, 16, 63}};
  for (const Case& c : cases)
    EXPECT_EQ(kordal::can::MotorolaStartBit(c.low_bit, c.length), c.start_bit) << c.low_bit << " " << c.length;
  // A report that would start before position 0 is kept.
  EXPECT_EQ(kordal::can::MotorolaStartBit(7, 2), 7u);

  const DBC dbc(Fixture());
  // The reader reports the low bits 8 and 24, as a database library does.
  EXPECT_EQ(dbc.FindSignal(dbc.FindMessage("Speed [0x1A0]"), "EngineSpeed")->size->start_bit, 8);
  // FindSignal exposes the reader's own numbers, while GetSignalInfo converts them: 24 here turns
  // into 19 in the record. The Intel signal at 36 below passes through unchanged.
  EXPECT_EQ(dbc.FindSignal(dbc.FindMessage("Status [0x18FF0012]"), "Temp")->size->start_bit, 24);
  EXPECT_EQ(Info(dbc, "Speed [0x1A0]", "EngineSpeed").start_bit, 7u);
  EXPECT_EQ(Info(dbc, "Status [0x18FF0012]", "Temp").start_bit, 19u);
  const CANSignal intel = Info(dbc, "Speed [0x1A0]", "Torque");
  EXPECT_EQ(intel.start_bit, 36u);
  EXPECT_EQ(intel.byte_order, 0);
}

TEST(DBCDatabase, SignalRecordFields) {
  const DBC dbc(Fixture());
  CANSignal record;
  // Filling the record with a nonzero pattern first proves that the zeros and nulls expected below
  // are written by GetSignalInfo and were not there before.
  std::memset(&record, 0x55, sizeof record);
  ASSERT_TRUE(dbc.GetSignalInfo(dbc.FindSignal(dbc.FindMessage("Status [0x18FF0012]"), "Temp"), &record));
  EXPECT_STREQ(record.name, "Temp");
  EXPECT_STREQ(record.unit, "degC");
  EXPECT_STREQ(record.comment, "coolant temperature,\nmeasured at the \"outlet\"");
  EXPECT_EQ(record.source_kind, 1u);
  EXPECT_EQ(record.type_index, 0u);
  EXPECT_EQ(record.source_channel_index, 0u);
  EXPECT_EQ(record.source_data, nullptr);
  EXPECT_EQ(record.source_file, nullptr);
  EXPECT_EQ(record.next, nullptr);
  EXPECT_EQ(record.selected, 0);
  EXPECT_EQ(record.value_form, 2u);
  EXPECT_EQ(record.statistic, -1);
  EXPECT_EQ(record.last_value, 0.0);
  // Temp is present in frames whose multiplexer, Mode, holds 1.
  EXPECT_EQ(record.multiplex_value, 1);
  EXPECT_EQ(record.factor, 0.1f);
  EXPECT_EQ(record.offset, -40.0f);
  EXPECT_EQ(record.byte_order, 1);
  EXPECT_STREQ(Info(dbc, "Speed [0x1A0]", "VehicleSpeed").comment, "speed over ground");

  const CANSignal flag = Info(dbc, "Speed [0x1A0]", "Flag");
  EXPECT_EQ(flag.factor, 1.0f);
  EXPECT_EQ(flag.offset, 0.0f);
  // Flag belongs to a message without a multiplexer, so it gets the value for signals that do not
  // depend on one.
  EXPECT_EQ(flag.multiplex_value, kordal::can::kDbcModeIndependent);

  CANSignal multiplexer{};
  ASSERT_TRUE(dbc.GetMultiplexer(dbc.FindMessage("Status [0x18FF0012]"), &multiplexer));
  EXPECT_STREQ(multiplexer.name, "Mode");
  // The multiplexer is itself in each frame of its message, so its own value is negative too; only
  // GetMultiplexer tells it from an ordinary independent signal.
  EXPECT_LT(multiplexer.multiplex_value, 0);
  EXPECT_FALSE(dbc.GetMultiplexer(dbc.FindMessage("Speed [0x1A0]"), &multiplexer));
  EXPECT_FALSE(dbc.GetSignalInfo(nullptr, &multiplexer));
  EXPECT_FALSE(dbc.GetSignalInfo(dbc.FindSignal(dbc.FindMessage("Speed [0x1A0]"), "Flag"), nullptr));
}

// Attributes of a signal line that cannot be read take their defaults; texts too long for the
// record's arrays are cut.
TEST(DBCDatabase, UnreadableAttributesTakeTheirDefaults) {
  const std::string long_name(80, 'N');
  // Each line breaks one thing: no scaling, a multiplex mark without a number, no geometry,
  // numbers near the limit of a 32-bit int, a repeated name, and a name and unit that are too
  // long. The file as a whole must still load.
  const DbcText text(
      "BO_ 100 Odd: 8 ECU\n"
      " SG_ NoScaling : 8|16@1+ [0|0] \"\" ECU\n"
      " SG_ BadMode mX : 0|8@1+ (2,1) [0|0] \"\" ECU\n"
      " SG_ NoGeometry : (1,0) [0|0] \"\" ECU\n"
      " SG_ Huge : 2147483640|2147483640@0+ (1,0) [0|0] \"\" ECU\n"
      " SG_ Twice : 0|4@1+ (1,0) [0|0] \"\" ECU\n"
      " SG_ Twice : 4|4@1+ (1,0) [0|0] \"\" ECU\n"
      " SG_ " +
      long_name + " : 0|8@1+ (1,0) [0|0] \"unit too long\" ECU\n");
  const DBC dbc(text.path());
  ASSERT_TRUE(dbc.IsOpen());
  // The message number 100 is decimal in the file and hexadecimal in the label, 0x064.
  const CANSignal no_scaling = Info(dbc, "Odd [0x064]", "NoScaling");
  EXPECT_EQ(no_scaling.factor, 1.0f);
  EXPECT_EQ(no_scaling.offset, 0.0f);
  EXPECT_EQ(no_scaling.start_bit, 8u);
  EXPECT_EQ(Info(dbc, "Odd [0x064]", "BadMode").multiplex_value, -1);
  EXPECT_EQ(Info(dbc, "Odd [0x064]", "BadMode").factor, 2.0f);

  CANSignal kept{};
  // Without geometry, start bit and length are set to 0, but data type and byte order are not
  // touched. Presetting them to nonzero values makes that visible, so a caller has to initialise
  // the record.
  kept.data_type = 4;
  kept.byte_order = 1;
  ASSERT_TRUE(dbc.GetSignalInfo(dbc.FindSignal(dbc.FindMessage("Odd [0x064]"), "NoGeometry"), &kept));
  EXPECT_EQ(kept.start_bit, 0u);
  EXPECT_EQ(kept.length, 0u);
  EXPECT_EQ(kept.data_type, 4u);
  EXPECT_EQ(kept.byte_order, 1);
  // Start and length each fit a signed 32-bit int, but their sum, 4294967280, does not. The record
  // gets 0 for both, and the decoder returns 0 for a length of 0.
  const CANSignal huge = Info(dbc, "Odd [0x064]", "Huge");
  EXPECT_EQ(huge.start_bit, 0u);
  EXPECT_EQ(huge.length, 0u);

  // Of two signals with the same name the later one is found: start bit 4, not 0.
  EXPECT_EQ(dbc.FindSignal(dbc.FindMessage("Odd [0x064]"), "Twice")->size->start_bit, 4);
  const CANSignal cut = Info(dbc, "Odd [0x064]", long_name);
  // The name keeps 63 characters and the unit 9, both still terminated.
  EXPECT_EQ(std::string(cut.name), long_name.substr(0, 63));
  EXPECT_STREQ(cut.unit, "unit too ");
}

TEST(DBCDatabase, FilesThatDoNotLoad) {
  // The length is given because a string built from the bare literal would end at the embedded
  // null and lose the bytes that make the file binary.
  const DbcText binary(std::string("BO_ 1 A: 8 ECU\n\0\x01", 18));
  // A signal line with no message before it, followed by a valid message, must fail the whole file
  // and not just be skipped.
  const DbcText signal_first(" SG_ Lost : 0|8@1+ (1,0) [0|0] \"\" ECU\nBO_ 1 A: 8 ECU\n");
  const DbcText no_identifier("BO_ A: 8 ECU\n");
  const DbcText not_dbc("hello\nworld\n", false);
  const std::string missing = (std::filesystem::temp_directory_path() / "no_such_dir" / "none.dbc").string();
  for (const std::string& path : {missing, binary.path(), signal_first.path(), no_identifier.path(), not_dbc.path(),
                                  std::filesystem::temp_directory_path().string()}) {
    // Each round starts with a loaded database, so the checks show that a failed Open drops the
    // earlier contents and leaves the object closed, not still answering from the old file.
    DBC dbc(Fixture());
    ASSERT_TRUE(dbc.IsOpen());
    EXPECT_FALSE(dbc.Open(path)) << path;
    EXPECT_FALSE(dbc.IsOpen()) << path;
    EXPECT_EQ(dbc.GetFileName(), "") << path;
    EXPECT_TRUE(dbc.GetMessageList().empty()) << path;
    EXPECT_EQ(dbc.FindMessage("Speed [0x1A0]"), nullptr);
    EXPECT_EQ(dbc.GetMessageById(0x1A0), nullptr);
  }
}

TEST(DBCDatabase, EmptyAtFirstClosedAfterClose) {
  DBC dbc;
  // A new object counts as open although it holds no file and no messages, so IsOpen alone does
  // not tell whether a file was loaded.
  EXPECT_TRUE(dbc.IsOpen());
  EXPECT_EQ(dbc.GetFileName(), "");
  EXPECT_TRUE(dbc.GetMessageList().empty());
  ASSERT_TRUE(dbc.Open(Fixture()));
  const DBCMessage speed = dbc.FindMessage("Speed [0x1A0]");
  dbc.Close();
  EXPECT_FALSE(dbc.IsOpen());
  EXPECT_EQ(dbc.GetFileName(), "");
  // The handle was obtained before Close. The calls taking it now answer 0, an empty list and
  // false.
  EXPECT_EQ(dbc.GetMessageId(speed), 0u);
  EXPECT_TRUE(dbc.GetSignalNames(speed).empty());
  const uint8_t frame[8] = {};
  EXPECT_FALSE(dbc.DecodeMessage(speed, 8, frame));
}

TEST(DBCDatabase, DecodedFramesLogged) {
  const DBC dbc(Fixture());
  const DBCMessage speed = dbc.FindMessage("Speed [0x1A0]");
  // EngineSpeed 0x1F40 (2000 rpm), VehicleSpeed 1000 (460 km/h), Flag 1, Torque -2 (-1 Nm).
  const uint8_t frame[8] = {0x1F, 0x40, 0xE8, 0x03, 0xE1, 0xFF, 0, 0};
  // The capture has to exist before the call, since decoded values come out only as log entries,
  // one for each signal in listing order.
  LogCapture log;
  EXPECT_TRUE(dbc.DecodeMessage(speed, 8, frame));
  EXPECT_EQ(log.Entries(),
            (std::vector<std::string>{"DBC::DecodeMessage: VehicleSpeed: 460.000000",
                                      "DBC::DecodeMessage: EngineSpeed: 2000.000000",
                                      "DBC::DecodeMessage: Flag: 1.000000", "DBC::DecodeMessage: Torque: -1.000000"}));
  // Clearing first makes sure the entries found next come from the short frame.
  log.Clear();
  // A two-byte frame: the missing bytes read as zero, none beyond the data is read.
  const uint8_t two[2] = {0x00, 0x40};
  EXPECT_TRUE(dbc.DecodeMessage(dbc.FindMessage("Speed [0x1A0]"), 2, two));
  // Raw 0x0040 is 64, and 64 * 0.25 = 16. VehicleSpeed lies entirely in the missing bytes, so its
  // raw zero leaves just the offset, -40.
  EXPECT_TRUE(log.Has(LOG_NOTICE, "DBC::DecodeMessage: EngineSpeed: 16.000000"));
  EXPECT_TRUE(log.Has(LOG_NOTICE, "DBC::DecodeMessage: VehicleSpeed: -40.000000"));
  EXPECT_FALSE(dbc.DecodeMessage(speed, 0, frame));
  EXPECT_FALSE(dbc.DecodeMessage(nullptr, 8, frame));
  EXPECT_FALSE(dbc.DecodeMessage(speed, 8, nullptr));
}

TEST(DBCDatabase, VersionCallAnswersTheProgramVersion) {
  // Starting from -1 shows that each number is really written; the call reports success with 0.
  int major = -1, minor = -1, build = -1;
  EXPECT_EQ(kordal::can::DBCReaderVersion(&major, &minor, &build), 0);
  EXPECT_EQ(major, static_cast<int>(GetVersionMajor()));
  EXPECT_EQ(minor, static_cast<int>(GetVersionMinor()));
  EXPECT_EQ(build, static_cast<int>(GetVersionBuild()));
}

}  // namespace
