#include "formats/ifile_extensions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/log_capture.h"

using namespace kordal::ifile;

namespace {

// Encodes numbers and counted texts in either byte order, independently of the code
// under test, to build extension blocks as other writers produce them.
class Encoder {
 public:
  explicit Encoder(bool big_endian) : big_(big_endian) {}
  template <typename T>
  Encoder& num(T value) {
    char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    if (big_) std::reverse(b, b + sizeof(T));
    bytes.append(b, sizeof(T));
    return *this;
  }
  Encoder& text(const std::string& t) {
    num<uint32_t>(t.empty() ? 0 : static_cast<uint32_t>(t.size() + 1));
    if (!t.empty()) bytes.append(t.c_str(), t.size() + 1);
    return *this;
  }
  Encoder& raw(const std::string& b) {
    bytes += b;
    return *this;
  }
  std::string bytes;

 private:
  bool big_;
};

struct Object {
  int32_t type;
  std::string key;
  std::string data;
  int64_t data_size = -1;  // when set, the header states this size instead
};

// A file of `lead` zero bytes, then an extension block holding the objects.
std::string file_with_block(bool big, const std::vector<Object>& objects, uint32_t lead = 64, int64_t count = -1) {
  Encoder block(big);
  std::string body;
  uint32_t position = 12;
  for (const Object& o : objects) {
    Encoder h(big);
    const uint32_t key_length = static_cast<uint32_t>(o.key.size() + 1);
    const uint32_t size = o.data_size >= 0 ? static_cast<uint32_t>(o.data_size) : static_cast<uint32_t>(o.data.size());
    const uint32_t next = position + 24 + key_length + static_cast<uint32_t>(o.data.size());
    h.num<int32_t>(o.type).num(key_length).num<int32_t>(position + 24).num(size);
    h.num<int32_t>(position + 24 + key_length).num<int32_t>(next);
    body += h.bytes + o.key + '\0' + o.data;
    position = next;
  }
  block.num<uint32_t>(count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(objects.size()));
  block.num<uint32_t>(12).num<uint32_t>(position);
  return std::string(lead, '\0') + block.bytes + body;
}

struct TempFile {
  explicit TempFile(const std::string& bytes) : file(std::tmpfile()) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    size = bytes.size();
  }
  TempFile() : file(std::tmpfile()) {}
  ~TempFile() { std::fclose(file); }
  std::string contents() const {
    std::string bytes(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    return bytes;
  }
  std::FILE* file;
  uint64_t size = 0;
};

struct Parsed {
  bool ok = false;
  IFileExtensions extensions;
  std::vector<IFileFileParameter> parameters;
};

Parsed parse(const std::string& bytes, bool swapped, uint32_t pExtensions = 64,
             std::vector<IFileFileParameter> seed = {}) {
  TempFile f(bytes);
  IFileReader reader(f.file, bytes.size(), swapped);
  Parsed p;
  p.parameters = std::move(seed);
  p.ok = Read_IFile_Extensions(reader, pExtensions, p.extensions, p.parameters);
  return p;
}

const IFileChannelValue* find_value(const Parsed& p, const std::string& key) {
  for (const IFileChannelValue& v : p.extensions.channel_values)
    if (v.key == key) return &v;
  return nullptr;
}

std::string file_parameter_data(bool big, const std::string& name, const std::string& units, double value) {
  return Encoder(big).text(name).text(units).num(value).bytes;
}

// An extended channel of type 16: four texts, type, samples, values, axis, axis units.
std::string extended16(bool big, uint32_t data_type, const std::vector<double>& values, const std::vector<double>& axis,
                       const std::string& axis_units) {
  Encoder e(big);
  e.text("Knock").text("Knock spectrum").text("bar").text("FFT");
  e.num(data_type).num(static_cast<uint32_t>(values.size()));
  for (double v : values) e.num(v);
  e.num(static_cast<uint32_t>(axis.size()));
  for (double a : axis) e.num(a);
  if (!axis_units.empty()) e.text(axis_units);
  return e.bytes;
}

}  // namespace

TEST(IFileKeys, SplitGivesKindAndChannelName) {
  struct Row {
    std::string key;
    std::string name;
    uint32_t kind;
  };
  const std::vector<Row> rows{{"CA'P1.Description", "P1", kKindCrankAngle},
                              {"CY'IMEP1.SourceSignal", "IMEP1", kKindCycle},
                              {"TM'T.x", "T", kKindTime},
                              {"ASYNC'Lambda.Units", "Lambda", kKindAsyncUtc},
                              {"ASY'Lambda", "Lambda", kKindAny},
                              {"CAX'P2.Gain", "P2", kKindCrankAngle},
                              {"PAR'P05", "P05", kKindAny},
                              {"P1.LongName", "P1.LongName", kKindAny},
                              {"", "", kKindAny},
                              {"CA'" + std::string(80, 'n') + ".x", std::string(63, 'n'), kKindCrankAngle}};
  for (const Row& r : rows) {
    char name[64];
    uint32_t kind = 99;
    Split_IFile_Key(r.key.c_str(), name, kind);
    EXPECT_EQ(std::string(name), r.name) << r.key;
    EXPECT_EQ(kind, r.kind) << r.key;
  }
}

TEST(IFileKeys, AppliedValuesKeepToTheirRanges) {
  EXPECT_FALSE(IFile_SOC_Fixed_Value_Applies(360, 4));
  EXPECT_TRUE(IFile_SOC_Fixed_Value_Applies(-360, 4));
  EXPECT_FALSE(IFile_SOC_Fixed_Value_Applies(-180.5, 2));
  EXPECT_TRUE(IFile_Channel_Type_Applies(2, 0, kKindCrankAngle));
  EXPECT_TRUE(IFile_Channel_Type_Applies(2, 19, kKindCycle));
  EXPECT_FALSE(IFile_Channel_Type_Applies(2, 3, kKindCrankAngle)) << "a type from the kind code stays";
  EXPECT_FALSE(IFile_Channel_Type_Applies(36, 0, kKindCrankAngle));
  EXPECT_FALSE(IFile_Channel_Type_Applies(2, 0, kKindTime));
  EXPECT_FALSE(IFile_Channel_Type_Applies(19, 19, kKindCycle));
}

TEST(IFileKeys, EmbeddedParameterFileKeepsOnlyACleanBaseName) {
  struct Row {
    std::string key;
    std::string name;
  };
  const std::vector<Row> rows{{"engine.par", "engine.par"},
                              {"C:\\Data\\engine.par", "engine.par"},
                              {"../../etc/passwd", "passwd"},
                              {"..", "parameters"},
                              {"a/..", "parameters"},
                              {"x..y.par", "x.y.par"},
                              {"bad\x01\nname\x7F.par", "badname.par"},
                              {"", "parameters"},
                              {"C:engine.par", "engine.par"}};
  for (const Row& r : rows) EXPECT_EQ(IFile_Parameter_File_Name(r.key), r.name) << r.key;
}

TEST(IFileWriters, ObjectLayoutAndMissingTextsWriteNothing) {
  TempFile f;
  EXPECT_EQ(IFile_Write_Parameter_Integer(f.file, 12, kObjectChannelType, "P1", "ChannelType", 2), 12u + 24 + 3 + 20);
  const std::string bytes = f.contents();
  Encoder expected(false);
  expected.num<int32_t>(1001).num<uint32_t>(3).num<int32_t>(36).num<uint32_t>(20).num<int32_t>(39).num<int32_t>(59);
  expected.raw(std::string("P1\0", 3)).text("ChannelType").num<int32_t>(2);
  EXPECT_EQ(bytes, expected.bytes);

  TempFile g;
  EXPECT_EQ(IFile_Write_Parameter_Value(g.file, 12, kObjectSOCFixedValue, "CA'P1.Description", "SOCFixedValue", -20),
            12u + 24 + 18 + 26);
  EXPECT_EQ(IFile_Write_Parameter_Text(g.file, 80, kObjectText, nullptr, "Description", "x"), 80u);
  EXPECT_EQ(IFile_Write_Parameter_Text(g.file, 80, kObjectText, "k", "Description", nullptr), 80u);
  EXPECT_EQ(IFile_Write_Info_Record(g.file, 80, 17, "k", "a", nullptr, "c", "d", "e"), 80u);
  EXPECT_EQ(IFile_Write_Parameter_Text(nullptr, 80, kObjectText, "k", "l", "t"), 80u);
  EXPECT_EQ(g.contents().size(), 24u + 18 + 26);
}

namespace {

class FakeAcquisition : public LogCaptureTest {
 protected:
  void SetUp() override {
    LogCaptureTest::SetUp();
    std::strcpy(charge_.name, "P1");
    std::strcpy(charge_.physical_channel, "Dev1/ai0");
    charge_.tdc_value = 0.5f;
    charge_.charge_sensitivity = 15.9f;
    charge_.amplifier_gain = 2.5f;
    charge_.sensitivity_kind = 2;
    charge_.input_range = 1;
    charge_.next = &voltage_;
    std::strcpy(voltage_.name, "P2");
    std::strcpy(voltage_.physical_channel, "Dev2/ai1");
    voltage_.voltage_sensitivity = 0.5f;
    voltage_.sensitivity_kind = 3;
    voltage_.input_range = 99;
    daq_.analog_channels = &charge_;
    std::strcpy(daq_.clock_physical_channel, "Dev1/ctr0");
    daq_.encoder_resolution = 720;
    daq_.tdc_correction = -0.25f;
    daq_.standard_channel_state[0] = 3;  // SPEED
    daq_.standard_channel_state[1] = 2;  // CDMCOUNT: not stored
    daq_.standard_channel_state[5] = 4;  // dTa
    Set_Acquisition_Setup_Provider([this] { return &daq_; });
    Set_Product_Type_Provider([](const char* channel, char* text, std::size_t size) {
      if (std::strncmp(channel, "Dev1/", 5) != 0) return false;
      std::snprintf(text, size, "NI PXIe-4499");
      return true;
    });
  }
  void TearDown() override {
    Set_Acquisition_Setup_Provider(nullptr);
    Set_Product_Type_Provider(nullptr);
    LogCaptureTest::TearDown();
  }
  AcquisitionChannelView charge_, voltage_;
  AcquisitionSetupView daq_;
};

// Writes a block with the system's writers after `lead` zero bytes and returns the file.
template <typename Write>
std::string written_block(Write write, uint32_t* count_out = nullptr) {
  TempFile f;
  const std::string lead(64, '\0');
  std::fwrite(lead.data(), 1, lead.size(), f.file);
  uint32_t position = Begin_IFile_Extensions(f.file);
  uint32_t count = 0;
  position = write(f.file, position, count);
  EXPECT_TRUE(Finish_IFile_Extensions(f.file, 64, count, position));
  if (count_out) *count_out = count;
  const std::string bytes = f.contents();
  EXPECT_EQ(bytes.size(), 64u + position);
  return bytes;
}

}  // namespace

TEST_F(FakeAcquisition, ChannelResultAndSystemRecordsReadBack) {
  uint32_t count = 0;
  const std::string bytes = written_block(
      [](std::FILE* f, uint32_t pos, uint32_t& n) {
        IFileChannelInfo pressure{"Cylinder pressure 1", "CYLPR1", "Cyl 1", 2, kKindCrankAngle, true, -20.0};
        pos = write_ifile_channel_records(f, pos, n, pressure);
        IFileChannelInfo time{"T", "T", "", 0, kKindTime, false, 0};
        pos = write_ifile_channel_records(f, pos, n, time);
        IFileChannelInfo no_description{"P2", "P2", "", 2, kKindCrankAngle, true, -360.0};
        pos = write_ifile_channel_records(f, pos, n, no_description);
        IFileResultInfo imep{"IMEPn1", "IMEPn1", "Net IMEP", kKindCycle, "Cylinder pressure 1", "IMEPN"};
        pos = write_ifile_result_records(f, pos, n, imep);
        return write_ifile_system_records(f, pos, n, false);
      },
      &count);
  // Long name, type, description, SOC; time channel: nothing; P2: type, SOC; result: 3; system: 1.
  EXPECT_EQ(count, 4u + 0 + 2 + 3 + 1);
  const Parsed p = parse(bytes, false);
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.extensions.long_names.size(), 1u);
  EXPECT_EQ(p.extensions.long_names[0].short_name, "CYLPR1");
  EXPECT_EQ(p.extensions.long_names[0].long_name, "Cylinder pressure 1");
  const IFileChannelValue* type = find_value(p, "Cylinder pressure 1");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->object_type, kObjectChannelType);
  EXPECT_EQ(type->label, "ChannelType");
  EXPECT_EQ(type->integer, 2);
  const IFileChannelValue* soc = nullptr;
  for (const auto& v : p.extensions.channel_values)
    if (v.key == "CA'P2.Description" && v.object_type == kObjectSOCFixedValue) soc = &v;
  ASSERT_NE(soc, nullptr) << "keyed like a description even without one";
  EXPECT_EQ(soc->number, -360.0);
  EXPECT_EQ(soc->channel, "P2");
  EXPECT_EQ(soc->kind, kKindCrankAngle);
  const IFileChannelValue* source = find_value(p, "CY'IMEPn1.SourceSignal");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->text, "Cylinder pressure 1");
  const IFileChannelValue* analysis = find_value(p, "IMEPn1");
  ASSERT_NE(analysis, nullptr);
  EXPECT_EQ(analysis->text, "IMEPN");
  EXPECT_EQ(find_value(p, "T"), nullptr) << "time channels carry no channel type";
  EXPECT_TRUE(reported("SYS'Software: KordalRT 26.9.0.133\n"));
}

TEST_F(FakeAcquisition, AcquisitionRecordsDescribeChannelsAndStandardChannels) {
  const std::string bytes = written_block(
      [](std::FILE* f, uint32_t pos, uint32_t& n) { return write_ifile_system_records(f, pos, n, true); });
  const Parsed p = parse(bytes, false);
  ASSERT_TRUE(p.ok);
  auto text = [&](const std::string& key) {
    const IFileChannelValue* v = find_value(p, key);
    return v ? v->label + "=" + v->text : std::string("missing");
  };
  auto number = [&](const std::string& key) {
    const IFileChannelValue* v = find_value(p, key);
    return v ? v->number : -9999.0;
  };
  EXPECT_EQ(number("CA'P1.TDCValue"), 0.5);
  EXPECT_EQ(number("CA'P1.SensorSensitivity"), 15.9f);
  EXPECT_EQ(text("CA'P1.SensorSensitivityUnit"), "SensorSensitivityUnit=pC/bar");
  EXPECT_EQ(text("CA'P1.AmplifierGain"), "AmplifierGain=2.50000");
  EXPECT_EQ(text("CA'P1.InputChannel"), "InputChannel=Dev1/ai0");
  EXPECT_EQ(text("CA'P1.InputDevice"), "InputDevice=NI PXIe-4499");
  EXPECT_EQ(text("CA'P1.InputRange"), "InputRange=+/- 10V");
  EXPECT_EQ(number("CA'P2.SensorSensitivity"), 68.94757080078125 / 0.5);
  EXPECT_EQ(text("CA'P2.SensorSensitivityUnit"), "SensorSensitivityUnit=mV/psi");
  EXPECT_EQ(text("CA'P2.AmplifierGain"), "missing");
  EXPECT_EQ(text("CA'P2.InputDevice"), "missing") << "unknown device";
  EXPECT_EQ(text("CA'P2.InputRange"), "InputRange=Unknown");
  EXPECT_EQ(text("CY'SPEED.InputChannel"), "InputChannel=Dev1/ctr0");
  EXPECT_EQ(text("CY'SPEED.InputDevice"), "InputDevice=NI PXIe-4499");
  EXPECT_EQ(number("CY'SPEED.MarkResolution"), 0.5);
  EXPECT_EQ(number("CA'dTa.TDCCorrection"), -0.25);
  EXPECT_EQ(text("CY'CDMCOUNT.InputChannel"), "missing");
  EXPECT_EQ(text("CY'CYCTIME.InputChannel"), "missing");
}

TEST_F(LogCaptureTest, WithoutAnAcquisitionNoAcquisitionRecordsAreWritten) {
  TempFile f;
  uint32_t count = 0;
  EXPECT_EQ(write_ifile_daq_records(f.file, 12, count), 12u);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(write_ifile_system_records(f.file, 12, count, true), 12u + 24 + 13 + 4 * 5 + 9 + 17 + 0 + 4 + 20);
  EXPECT_EQ(count, 1u);
  char text[8] = "x";
  EXPECT_FALSE(ni_channel_product_type("Dev1/ai0", text, sizeof text));
}

TEST_F(LogCaptureTest, OtherByteOrderReversesHeadersAndValues) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    const std::vector<Object> objects{
        {kObjectLongName, "P1.LongName", Encoder(big).text("Cylinder pressure 1").bytes},
        {kObjectFileParameter, "PAR'P05", file_parameter_data(big, "Boost", "bar", 1.25)},
        {kObjectDouble, "CA'P1.Gain", Encoder(big).text("Gain").num(3.5).bytes},
        {kObjectChannelType, "P1", Encoder(big).text("ChannelType").num<int32_t>(2).bytes},
        {kObjectDouble7, "CA'P1.Seven", Encoder(big).num(-7.0).bytes},
        {kObjectExtendedChannel, "Knock", extended16(big, 9, {1, 2, 3}, {10, 20, 30}, "Hz")},
        {kObjectInteger, "CY'P1.Count", Encoder(big).text("Count").num<int32_t>(-70000).bytes},
        {kObjectDouble8, "CA'P1.Eight", Encoder(big).num(8.25).bytes},
        {kObjectSignature, "SYS'Signature", std::string("\x30\x82\x01\x0A", 4)},
        {kObjectAnalysisType, "IMEP1", Encoder(big).text("AnalysisType").text("NET_IMEP").bytes}};
    const Parsed p = parse(file_with_block(big, objects), big);
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.extensions.long_names.size(), 1u);
    EXPECT_EQ(p.extensions.long_names[0].long_name, "Cylinder pressure 1");
    ASSERT_EQ(p.parameters.size(), 1u);
    EXPECT_EQ(p.parameters[0].index, 4);
    EXPECT_EQ(p.parameters[0].value, 1.25);
    EXPECT_EQ(p.parameters[0].units, "bar");
    EXPECT_EQ(p.parameters[0].description, "PAR'P05");
    EXPECT_EQ(find_value(p, "CA'P1.Gain")->number, 3.5);
    EXPECT_EQ(find_value(p, "P1")->integer, 2);
    EXPECT_EQ(find_value(p, "CA'P1.Seven")->number, -7.0);
    const IFileChannelValue* count = find_value(p, "CY'P1.Count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->object_type, kObjectInteger);
    EXPECT_EQ(count->label, "Count");
    EXPECT_EQ(count->integer, -70000);
    EXPECT_EQ(count->channel, "P1");
    EXPECT_EQ(count->kind, kKindCycle);
    const IFileChannelValue* eight = find_value(p, "CA'P1.Eight");
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(eight->object_type, kObjectDouble8);
    EXPECT_EQ(eight->number, 8.25);
    EXPECT_EQ(eight->label, "");
    const IFileChannelValue* analysis = find_value(p, "IMEP1");
    ASSERT_NE(analysis, nullptr);
    EXPECT_EQ(analysis->object_type, kObjectAnalysisType);
    EXPECT_EQ(analysis->label, "AnalysisType");
    EXPECT_EQ(analysis->text, "NET_IMEP");
    // A signature is only noted: it attaches nothing to a channel.
    EXPECT_EQ(find_value(p, "SYS'Signature"), nullptr);
    EXPECT_TRUE(reported("SYS'Signature: Digital Signature\n"));
    EXPECT_FALSE(reported("SYS'Signature: Unknown Type"));
    ASSERT_EQ(p.extensions.channels.size(), 1u);
    const IFileExtendedChannel& c = p.extensions.channels[0];
    EXPECT_EQ(c.name, "Knock");
    EXPECT_EQ(c.abscissa_kind, kKindFrequency);
    EXPECT_EQ(c.ref.samples, 3u);
    EXPECT_EQ(c.ref.cycles, 1u);
    EXPECT_EQ(c.axis, (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(c.axis_value_type, 5u);
    EXPECT_EQ(c.axis_units, "Hz");
    // Block header, five objects before it, its header and key, four texts, type and samples.
    EXPECT_EQ(c.ref.data_position, 64u + 12 + (60 + 58 + 52 + 47 + 44) + 24 + 6 + (10 + 19 + 8 + 8) + 8);
  }
}

TEST_F(LogCaptureTest, BlockAndObjectLimitsAreKept) {
  EXPECT_FALSE(parse(file_with_block(false, {}, 64, 100001), false).ok);
  EXPECT_TRUE(reported("IFile pExtensions do not look sensible\n"));
  log_.Clear();
  EXPECT_TRUE(parse(file_with_block(false, {}, 64, 100000), false).ok);
  EXPECT_FALSE(reported("IFile pExtensions do not look sensible\n"));

  const std::string value = Encoder(false).text("Gain").num(1.0).bytes;
  const Parsed keys = parse(file_with_block(false, {{kObjectDouble, "CA'A." + std::string(1019, 'k'), value},
                                                    {kObjectDouble, "CA'B." + std::string(1018, 'k'), value}}),
                            false);
  EXPECT_TRUE(reported("Key name too long\n")) << "1025 bytes with the terminator";
  ASSERT_EQ(keys.extensions.channel_values.size(), 1u);
  EXPECT_EQ(keys.extensions.channel_values[0].channel, "B");

  // A stated size past the file's end: that object is skipped, the next one read.
  const Parsed outside =
      parse(file_with_block(false, {{kObjectDouble, "CA'A.x", value, 5000}, {kObjectDouble, "CA'B.x", value}}), false);
  EXPECT_TRUE(reported("IFile IFile_Object points outside size of file\n"));
  ASSERT_EQ(outside.extensions.channel_values.size(), 1u);
  EXPECT_EQ(outside.extensions.channel_values[0].channel, "B");

  const Parsed truncated = parse(file_with_block(false, {{kObjectDouble, "CA'A.x", value.substr(0, 10)}}), false);
  EXPECT_TRUE(reported("Could not load IFile extension (Type 2)\n"));
  EXPECT_TRUE(truncated.extensions.channel_values.empty());
}

TEST_F(LogCaptureTest, EmbeddedParameterFileOf100MiBIsNotLoaded) {
  std::string block = file_with_block(false, {{kObjectParameterFile14, "dir/big.par", "", 104857600}});
  TempFile f(block);
  // A sparse tail makes the stated 100 MiB lie inside the file.
  const uint64_t size = block.size() + 104857600;
  std::fseek(f.file, static_cast<long>(size - 1), SEEK_SET);
  std::fputc(0, f.file);
  IFileReader reader(f.file, size, false);
  IFileExtensions extensions;
  std::vector<IFileFileParameter> parameters;
  EXPECT_TRUE(Read_IFile_Extensions(reader, 64, extensions, parameters));
  EXPECT_TRUE(reported("Embedded parameter file not loaded as it is greater than 100Mb in size\n"));
  EXPECT_FALSE(extensions.parameter_file.has_value());

  const Parsed small =
      parse(file_with_block(false, {{kObjectParameterFile15, "..\\cfg\\engine.par", "A=1\r\n"}}), false);
  ASSERT_TRUE(small.extensions.parameter_file.has_value());
  EXPECT_EQ(small.extensions.parameter_file->name, "engine.par");
  EXPECT_EQ(small.extensions.parameter_file->bytes, "A=1\r\n");
}

TEST_F(LogCaptureTest, FirstOfTwoParametersOfOneSlotWins) {
  std::vector<IFileFileParameter> from_header;
  Add_File_Parameter(from_header, "Slot5", "kPa", "PAR'P05", 4, 5.0);
  const std::vector<Object> objects{
      {kObjectFileParameter, "PAR'P05", file_parameter_data(false, "Boost", "bar", 1.25)},
      {kObjectFileParameter, "PAR'P06", file_parameter_data(false, "Lambda", "", 1.0)},
      {kObjectFileParameter, "PAR'P06", file_parameter_data(false, "Lambda2", "", 2.0)},
      {kObjectFileParameter, "Other", file_parameter_data(false, "Free", "", 3.0)},
      {kObjectFileParameter, "Other", file_parameter_data(false, "Free", "", 4.0)},
      {kObjectFileParameter, "PAR'P07", file_parameter_data(false, "", "", 9.0)},
      {kObjectFileParameter, "PAR'P08", Encoder(false).num<uint32_t>(1025).raw(std::string(1025, 'n')).bytes},
      // A slot is the key's whole number: 123 is no slot 12, "5x" and one beyond an int no slot.
      {kObjectFileParameter, "PAR'P123", file_parameter_data(false, "Wide", "", 5.0)},
      {kObjectFileParameter, "PAR'P12", file_parameter_data(false, "Twelve", "", 6.0)},
      {kObjectFileParameter, "PAR'P5x", file_parameter_data(false, "Lettered", "", 7.0)},
      {kObjectFileParameter, "PAR'P4294967301", file_parameter_data(false, "Wrapped", "", 8.0)}};
  const Parsed p = parse(file_with_block(false, objects), false, 64, from_header);
  ASSERT_EQ(p.parameters.size(), 8u);
  EXPECT_EQ(p.parameters[4].index, 122);
  EXPECT_EQ(p.parameters[5].index, 11);
  EXPECT_EQ(p.parameters[6].index, -1);
  EXPECT_EQ(p.parameters[7].index, -1);
  EXPECT_EQ(p.parameters[0].name, "Slot5");
  EXPECT_EQ(p.parameters[1].name, "Lambda");
  EXPECT_EQ(p.parameters[1].index, 5);
  EXPECT_EQ(p.parameters[2].index, -1);
  EXPECT_EQ(p.parameters[3].value, 4.0) << "index -1 is never a duplicate";
  EXPECT_TRUE(reported("Parameter name too long\n"));
}

TEST_F(LogCaptureTest, ExtendedChannelsBecomeChannelsParametersOrNothing) {
  Encoder one(false);
  one.text("Torque").text("Brake torque").text("Nm").text("DYNO").num<uint32_t>(0).num<uint32_t>(1).num(412.5);
  one.num<uint32_t>(0);
  std::string mismatch = extended16(false, 9, {1, 2}, {}, "");
  mismatch += "xx";
  // Type 20: five texts, type, samples, axis samples, cycles, reserved, values, then a
  // double axis with a marker and units, or a float axis alone (what is left decides).
  auto type20 = [](uint32_t data_type, bool double_axis) {
    Encoder e(false);
    e.text("Rate").text("").text("%").text("HR").text("extra");
    e.num(data_type).num<uint32_t>(2).num<uint32_t>(2).num<uint32_t>(3).num<uint32_t>(0);
    for (int i = 0; i < 6; ++i) e.num(static_cast<double>(i));
    if (double_axis)
      e.num(1.5).num(2.5).num<uint32_t>(0x40000000).text("deg");
    else
      e.num(1.5f).num(2.5f);
    return e.bytes;
  };
  const std::vector<Object> objects{{kObjectExtendedChannel, "Torque", one.bytes},
                                    {kObjectExtendedChannel, "Bad", mismatch},
                                    {kObjectExtendedChannel, "Refused", extended16(false, 5, {1, 2}, {1, 2}, "")},
                                    {kObjectExtendedChannel20, "Rate", type20(9, true)},
                                    {kObjectExtendedChannel20, "Crank", type20(2, false)},
                                    {kObjectExtendedChannel20, "Event", type20(0, false)}};
  const Parsed p = parse(file_with_block(false, objects), false);
  ASSERT_EQ(p.parameters.size(), 1u);
  EXPECT_EQ(p.parameters[0].name, "Torque");
  EXPECT_EQ(p.parameters[0].index, -1);
  EXPECT_EQ(p.parameters[0].units, "Nm");
  EXPECT_EQ(p.parameters[0].description, "Brake torque");
  EXPECT_EQ(p.parameters[0].value, 412.5);
  EXPECT_TRUE(reported("FFT'Knock: Total size does not match")) << "the size mismatch adds nothing";
  EXPECT_TRUE(reported("FFT'Knock: KordalRT does not know what to do with data type 5"));
  EXPECT_TRUE(reported("HR'Rate: Channel does not have double axis\n")) << "a crank-angle channel needs doubles";
  ASSERT_EQ(p.extensions.channels.size(), 2u);
  const IFileExtendedChannel& rate = p.extensions.channels[0];
  EXPECT_EQ(rate.name, "Rate");
  EXPECT_EQ(rate.description, "Unknown");
  EXPECT_EQ(rate.ref.cycles, 3u);
  EXPECT_EQ(rate.ref.samples, 2u);
  EXPECT_EQ(rate.axis, (std::vector<double>{1.5, 2.5}));
  EXPECT_EQ(rate.axis_value_type, 5u);
  EXPECT_EQ(rate.axis_units, "deg");
  EXPECT_EQ(rate.abscissa_kind, kKindFrequency);
  const IFileExtendedChannel& event = p.extensions.channels[1];
  EXPECT_EQ(event.abscissa_kind, kKindEvent);
  EXPECT_EQ(event.axis, (std::vector<double>{1.5, 2.5}));
  EXPECT_EQ(event.axis_value_type, 2u) << "room for floats only";
  EXPECT_EQ(event.axis_units, "");
}

TEST_F(LogCaptureTest, LongNamesUpTo63CharactersAndOnlyFromLongNameKeys) {
  const std::vector<Object> objects{{kObjectLongName, "P1.LongName", Encoder(false).text(std::string(63, 'L')).bytes},
                                    {kObjectLongName, "P2.LongName", Encoder(false).text(std::string(64, 'L')).bytes},
                                    {kObjectLongName, "P3.Other", Encoder(false).text("x").bytes},
                                    {kObjectLongName, "ABCDEFGHIJ.LongName", Encoder(false).text("y").bytes}};
  const Parsed p = parse(file_with_block(false, objects), false);
  ASSERT_EQ(p.extensions.long_names.size(), 1u);
  EXPECT_EQ(p.extensions.long_names[0].long_name, std::string(63, 'L'));
  EXPECT_TRUE(reported("Extended signal P2.LongName too long\n"));
}

TEST_F(LogCaptureTest, TruncatedOrCorruptBlocksAreReadWithinTheFile) {
  const std::vector<Object> objects{
      {kObjectLongName, "P1.LongName", Encoder(false).text("Cylinder pressure 1").bytes},
      {kObjectFileParameter, "PAR'P05", file_parameter_data(false, "Boost", "bar", 1.25)},
      {kObjectText, "CA'P1.Description", Encoder(false).text("Description").text("Cyl 1").bytes},
      {kObjectParameterFile14, "engine.par", "A=1\r\n"},
      {kObjectExtendedChannel, "Knock", extended16(false, 9, {1, 2, 3}, {10, 20, 30}, "Hz")},
      {kObjectDataBlock, "Blob", Encoder(false).text("a").text("b").text("c").text("d").text("data").bytes},
      {kObjectInfoRecord, "SYS'x", Encoder(false).text("a").text("b").text("c").text("d").text("e").bytes}};
  const std::string whole = file_with_block(false, objects);
  debug_level = LOG_SILENT;
  const Parsed complete = parse(whole, false);
  EXPECT_EQ(complete.extensions.channels.size(), 1u);
  EXPECT_TRUE(complete.extensions.parameter_file.has_value());
  for (std::size_t size = 64; size < whole.size(); ++size) parse(whole.substr(0, size), false);
  std::mt19937 random(7);
  for (int trial = 0; trial < 400; ++trial) {
    std::string corrupt = whole;
    for (int flips = 0; flips < 4; ++flips)
      corrupt[64 + random() % (corrupt.size() - 64)] = static_cast<char>(random());
    parse(corrupt, trial % 2 == 1);
  }
}

TEST_F(LogCaptureTest, HeaderSlotsComeFirstAndAreWrittenBack) {
  IFileAPB apb{};
  Set_IFile_Field_Text(apb.slots[0].name, "Boost");
  Set_IFile_Field_Text(apb.slots[0].units, "bar");
  apb.slots[0].value = 1.25;
  Set_IFile_Field_Text(apb.slots[4].name, "LambdaTen!");  // all ten bytes used
  apb.slots[4].value = 0.9;
  std::vector<IFileFileParameter> parameters;
  Add_Slot_Parameters(apb, parameters);
  ASSERT_EQ(parameters.size(), 2u);
  EXPECT_EQ(parameters[1].name, "LambdaTen!");
  EXPECT_EQ(parameters[1].index, 4);
  EXPECT_EQ(parameters[1].description, "PAR'P05");
  const Parsed p =
      parse(file_with_block(false, {{kObjectFileParameter, "PAR'P05", file_parameter_data(false, "Other", "", 7.0)}}),
            false, 64, parameters);
  ASSERT_EQ(p.parameters.size(), 2u);
  EXPECT_EQ(p.parameters[1].value, 0.9) << "the header's slot 5 was first";

  IFileAPB written{};
  Set_IFile_Field_Text(written.slots[7].name, "stale");
  Fill_Parameter_Slots(written, p.parameters);
  EXPECT_EQ(IFile_Field_Text(written.slots[0].name), "Boost");
  EXPECT_EQ(IFile_Field_Text(written.slots[0].units), "bar");
  EXPECT_EQ(double{written.slots[0].value}, 1.25);
  EXPECT_EQ(IFile_Field_Text(written.slots[4].name), "LambdaTen") << "the short name";
  EXPECT_EQ(IFile_Field_Text(written.slots[7].name), "");
  EXPECT_EQ(double{written.slots[7].value}, 0.0);
}

TEST_F(LogCaptureTest, WholeBlockIsTheRecordsInOrderWithItsHeader) {
  const std::vector<IFileChannelInfo> channels{
      {"Cylinder pressure 1", "CYLPR1", "Cyl 1", 2, kKindCrankAngle, true, -20},
      {"T", "T", "", 0, kKindTime, false, 0}};
  const std::vector<IFileResultInfo> results{{"IMEPn1", "IMEPn1", "", kKindCycle, "Cylinder pressure 1", "IMEPN"}};
  uint32_t expected_count = 0;
  const std::string expected = written_block(
      [&](std::FILE* f, uint32_t pos, uint32_t& n) {
        for (const auto& c : channels) pos = write_ifile_channel_records(f, pos, n, c);
        for (const auto& r : results) pos = write_ifile_result_records(f, pos, n, r);
        return write_ifile_system_records(f, pos, n, false);
      },
      &expected_count);
  TempFile f;
  std::fwrite(expected.data(), 1, 64, f.file);
  EXPECT_EQ(Write_IFile_Extensions(f.file, channels, results, false), int64_t{expected_count});
  EXPECT_EQ(f.contents(), expected);
  EXPECT_EQ(Write_IFile_Extensions(nullptr, channels, results, false), -1);
}
