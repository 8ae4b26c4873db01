// The CAN output messages written as a DBC file, read back by our DBC reader and by canmatrix,
// and as an NI-CAN database, read by python3's XML parser.
#include "can/can_database_export.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <sstream>

#include "can/dbc_reader.h"
#include "daq/records.h"
#include "tests/can/canmatrix_support.h"
#include "tests/support/temp_path.h"
#include "tests/support/text_files.h"

namespace {

using kordal::can::can_write_dbc;
using kordal::can::can_write_nican_xml;
using kordal::test::RunCanmatrix;

std::string ReadAll(const std::string& path) { return kordal::test::ReadWholeFile(path); }
std::vector<std::string> Lines(const std::string& text) { return kordal::test::CrlfLines(text); }

class CANDatabaseExportTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(folder_); }
  void TearDown() override {
    std::setlocale(LC_NUMERIC, "C");
    can_free_message_list(&daq_.can_output_messages);
    std::filesystem::remove_all(folder_);
  }
  CANOutputMessage* AddMessage(uint32_t identifier, const char* name) {
    auto* message = kordal::daq::NewRecord<CANOutputMessage>();
    message->identifier = identifier;
    std::snprintf(message->name, sizeof message->name, "%s", name);
    kordal::daq::AppendRecord(&daq_.can_output_messages, message);
    return message;
  }
  CANSignal* AddSignal(CANOutputMessage* message, const char* name, uint32_t data_type, uint32_t start,
                       uint32_t length, float factor, float offset, uint8_t motorola = 0, const char* unit = "bar") {
    auto* signal = kordal::daq::NewRecord<CANSignal>();
    std::snprintf(signal->name, sizeof signal->name, "%s", name);
    std::snprintf(signal->unit, sizeof signal->unit, "%s", unit);
    signal->data_type = data_type;
    signal->start_bit = start;
    signal->length = length;
    signal->factor = factor;
    signal->offset = offset;
    signal->byte_order = motorola;
    signal->source_kind = CAN_SOURCE_RAW_CHANNEL;
    kordal::daq::AppendRecord(&message->signals, signal);
    return signal;
  }
  // The messages of the checks.
  void AddEngineMessages() {
    CANOutputMessage* gmep = AddMessage(256, "Msg100");
    AddSignal(gmep, "GMEP", CAN_DATA_UINT32, 0, 16, 100.0f / 65535.0f, 0.0f);
    CANSignal* status = AddSignal(gmep, "STATUS", CAN_DATA_UINT32, 16, 16, 1.0f, 0.0f, 0, "-");
    status->source_kind = CAN_SOURCE_ENGINE_PARAMETER;
    std::strcpy(status->type_name, "STATUS");
    CANSignal* statcyc = AddSignal(gmep, "STATCYC", CAN_DATA_UINT32, 32, 16, 1.0f, 0.0f, 0, "-");
    statcyc->source_kind = CAN_SOURCE_ENGINE_PARAMETER;
    std::strcpy(statcyc->type_name, "STATCYC");
    CANOutputMessage* floats = AddMessage(0x101, "Msg101");
    CANSignal* pmax = AddSignal(floats, "PMAX", CAN_DATA_FLOAT, 0, 32, 1.0f, 0.0f);
    std::strcpy(pmax->comment, "Peak \"cylinder\" pressure \\ 1");
    AddSignal(floats, "NMEP", CAN_DATA_INT32, 39, 16, 0.5f, -10.0f, 1);
    CANOutputMessage* extended = AddMessage(0x123u | kCANExtendedIdentifier, "Msg00000123");
    AddSignal(extended, "SPEED", CAN_DATA_DOUBLE, 0, 64, 1.0f, 0.0f, 0, "rpm");
  }

  DAQStructure daq_;
  std::filesystem::path folder_ = kordal::test::UniqueTempPath("can_export");
  std::string dbc_ = (folder_ / "KordalRT.dbc").string();
  std::string ncd_ = (folder_ / "KordalRT.ncd").string();
};

TEST_F(CANDatabaseExportTest, AnEmptyListGivesTheHeaderAndTheNodeLine) {
  ASSERT_TRUE(can_write_dbc(&daq_, dbc_));
  std::string expected =
      "VERSION \"HIPBNYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY/4/%%%/4/'%**4YYY///\"\r\n\r\n\r\nNS_ : \r\n";
  for (const char* keyword :
       {"NS_DESC_", "CM_", "BA_DEF_", "BA_", "VAL_", "CAT_DEF_", "CAT_", "FILTER", "BA_DEF_DEF_", "EV_DATA_",
        "ENVVAR_DATA_", "SGTYPE_", "SGTYPE_VAL_", "BA_DEF_SGTYPE_", "BA_SGTYPE_", "SIG_TYPE_REF_", "VAL_TABLE_",
        "SIG_GROUP_", "SIG_VALTYPE_", "SIGTYPE_VALTYPE_", "BO_TX_BU_", "BA_DEF_REL_", "BA_REL_", "BA_DEF_DEF_REL_",
        "BU_SG_REL_", "BU_EV_REL_", "BU_BO_REL_", "SG_MUL_VAL_"})
    expected += std::string("\t") + keyword + "\r\n";
  expected += "\r\nBS_:\r\n\r\nBU_: DAQ\r\n\r\n\r\n\r\n\r\n";
  EXPECT_EQ(ReadAll(dbc_), expected);
}

TEST_F(CANDatabaseExportTest, SignalLinesCarryTheirGeometryScalingAndRange) {
  AddEngineMessages();
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // full stops whatever the user's locale
  ASSERT_TRUE(can_write_dbc(&daq_, dbc_));
  const std::vector<std::string> lines = Lines(ReadAll(dbc_));
  const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  for (const char* line :
       {"BO_ 256 Msg100: 8 DAQ", " SG_ GMEP : 0|16@1+ (0.00152590219,0) [0|100] \"bar\" Vector__XXX",
        "BO_ 257 Msg101: 8 DAQ",
        " SG_ PMAX : 0|32@1- (1,0) [-3.40282347e+38|3.40282347e+38] \"bar\" Vector__XXX",
        " SG_ NMEP : 39|16@0- (0.5,-10) [-16394|16373.5] \"bar\" Vector__XXX", "BO_ 2147483939 Msg00000123: 8 DAQ",
        "SIG_VALTYPE_ 257 PMAX : 1;", "SIG_VALTYPE_ 2147483939 SPEED : 2;",
        "CM_ SG_ 257 PMAX \"Peak \\\"cylinder\\\" pressure \\\\ 1\";", "CM_ SG_ 256 GMEP \"\";"})
    EXPECT_TRUE(has(line)) << line;
  size_t tables = 0;
  for (const std::string& line : lines)
    if (line.rfind("VAL_ ", 0) == 0) {
      ++tables;
      EXPECT_EQ(line.rfind("VAL_ 256 STATUS  0 \"Offline\" 1 \"Initialising\" 2 \"Configuring DAQ\"", 0), 0u);
      EXPECT_NE(line.find(" 20 \"Starting Tasks\" ;"), std::string::npos);
      EXPECT_EQ(line.substr(line.size() - 2), " ;");
    }
  EXPECT_EQ(tables, 1u) << "STATUS only, not STATCYC";
}

TEST_F(CANDatabaseExportTest, OurReaderReadsBackTheSameMessagesAndSignals) {
  AddEngineMessages();
  ASSERT_TRUE(can_write_dbc(&daq_, dbc_));
  const std::optional<kordal::can::DbcDatabase> database = kordal::can::ReadDbcFile(dbc_);
  ASSERT_TRUE(database);
  ASSERT_EQ(database->messages.size(), 3u);
  const CANOutputMessage* message = daq_.can_output_messages;
  for (const kordal::can::DbcMessage& read : database->messages) {
    SCOPED_TRACE(read.name);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(read.name, message->name);
    EXPECT_EQ(read.identifier, message->identifier);
    EXPECT_EQ(read.length, 8u);
    const CANSignal* signal = message->signals;
    for (const kordal::can::DbcSignal& s : read.signals) {
      ASSERT_NE(signal, nullptr);
      EXPECT_EQ(s.name, signal->name);
      EXPECT_EQ(s.unit, signal->unit);
      EXPECT_EQ(s.comment, signal->comment);
      ASSERT_TRUE(s.scaling && s.size && s.encoding);
      EXPECT_EQ(float(s.scaling->factor), signal->factor);
      EXPECT_EQ(float(s.scaling->offset), signal->offset);
      EXPECT_EQ(uint32_t(s.size->length), signal->length);
      EXPECT_EQ(*s.encoding == kordal::can::kDbcEncodingMotorola, signal->byte_order == 1);
      const int representation = signal->data_type == CAN_DATA_FLOAT    ? kordal::can::DBC_REPRESENTATION_FLOAT
                                 : signal->data_type == CAN_DATA_DOUBLE  ? kordal::can::DBC_REPRESENTATION_DOUBLE
                                 : signal->data_type == CAN_DATA_UINT32  ? kordal::can::DBC_REPRESENTATION_UNSIGNED
                                                                         : kordal::can::DBC_REPRESENTATION_SIGNED;
      EXPECT_EQ(s.representation, representation);
      signal = signal->next;
    }
    EXPECT_EQ(signal, nullptr);
    message = message->next;
  }
}

TEST_F(CANDatabaseExportTest, CanmatrixReadsBackTheSameMessagesSignalsAndScaling) {
  CANOutputMessage* gmep = AddMessage(256, "Msg100");
  AddSignal(gmep, "GMEP", CAN_DATA_UINT32, 0, 16, 100.0f / 65535.0f, 0.0f);
  AddSignal(gmep, "NMEP", CAN_DATA_INT32, 23, 16, 0.5f, -10.0f, 1);
  CANOutputMessage* extended = AddMessage(0x123u | kCANExtendedIdentifier, "Msg00000123");
  AddSignal(extended, "PMAX", CAN_DATA_FLOAT, 0, 32, 1.0f, 0.0f);
  ASSERT_TRUE(can_write_dbc(&daq_, dbc_));
  // MSG name identifier; SIG name start length motorola signed float factor offset multiplex.
  const std::vector<std::vector<std::string>> expected = {
      {"MSG", "Msg100", "256"},
      {"SIG", "GMEP", "0", "16", "0", "0", "0", "0.0015259021896696422", "0.0", "-"},
      {"SIG", "NMEP", "23", "16", "1", "1", "0", "0.5", "-10.0", "-"},
      {"MSG", "Msg00000123", "2147483939"},
      {"SIG", "PMAX", "0", "32", "0", "1", "1", "1.0", "0.0", "-"}};
  const std::vector<std::string> got = RunCanmatrix("list " + dbc_);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t n = 0; n < got.size(); ++n) {
    std::istringstream words(got[n]);
    std::vector<std::string> fields{std::istream_iterator<std::string>(words), {}};
    ASSERT_EQ(fields.size(), expected[n].size()) << got[n];
    for (size_t f = 0; f < fields.size(); ++f)
      if (f == 7)  // the factor as %.9g wrote it, read back in double
        EXPECT_NEAR(std::stod(fields[f]), std::stod(expected[n][f]), 1e-11) << got[n];
      else
        EXPECT_EQ(fields[f], expected[n][f]) << got[n];
  }
}

TEST_F(CANDatabaseExportTest, CanmatrixReadsBackTheRangesUnitsCommentsAndTheStatusTable) {
  AddEngineMessages();
  std::strcpy(daq_.can_output_messages->next->signals->comment, "Peak \"cylinder\" pressure");
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  ASSERT_TRUE(can_write_dbc(&daq_, dbc_));
  const std::string status_table =
      "0=Offline,1=Initialising,2=Configuring DAQ,3=Initialising,4=Searching for Missing Tooth,"
      "5=Waiting for Trigger,6=Determining 720 Degree Sync,7=Ready to acquire,8=Acquiring Data,"
      "9=Finishing DAQ,10=Error,11=Waiting for first tooth,12=Searching for Camshaft Pattern,"
      "13=Searching for First Edge,14=Discarding Teeth for Sync,15=Configuring Calculations,"
      "16=Configuring Crank Sensor,17=Configuring Abscissa,18=Configuring Tasks,19=Final Configuration,"
      "20=Starting Tasks";
  // Ranges from the data types: UInt32 0 to (2^16 - 1) x factor + offset, Int32 -2^15 to 2^15 - 1
  // scaled, Float and Double their largest finite values as "%.9g" writes them.
  const std::vector<std::string> expected = {
      "Msg100|GMEP|0.0|100.0|bar||",
      "Msg100|STATUS|0.0|65535.0|-||" + status_table,
      "Msg100|STATCYC|0.0|65535.0|-||",
      "Msg101|PMAX|-3.40282347e+38|3.40282347e+38|bar|Peak \"cylinder\" pressure|",
      "Msg101|NMEP|-16394.0|16373.5|bar||",
      "Msg00000123|SPEED|-1.79769313e+308|1.79769313e+308|rpm||"};
  EXPECT_EQ(RunCanmatrix("details " + dbc_), expected);
}

TEST_F(CANDatabaseExportTest, TheNiCanDatabaseIsXmlWithItsScalingLines) {
  AddEngineMessages();
  std::strcpy(daq_.can_output_messages->name, "A<B&\"C\"");
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  std::tm saved{};
  saved.tm_year = 2026 - 1900;
  saved.tm_mon = 2;
  saved.tm_mday = 4;
  saved.tm_hour = 7;
  saved.tm_min = 5;
  ASSERT_TRUE(can_write_nican_xml(&daq_, ncd_, saved));
  const std::vector<std::string> lines = Lines(ReadAll(ncd_));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_EQ(lines[3], "<saved>3/4/2026,7:5</saved>");
  const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  for (const std::string& line :
       {std::string("<message name=\"A&lt;B&amp;&quot;C&quot;\">"), std::string("<id extended=\"0\">256</id>"),
        "<dbc>" + ncd_ + "</dbc>", std::string("<bitfield start=\"0\" bits=\"16\" order=\"0\" type=\"0\"/>"),
        std::string("<linear_scaling factor=\"0.001526\" offset=\"0.000000\" max=\"100.000000\" min=\"0.000000\" "
                    "default=\"0.000000e+000\" unit=\"bar\"/>"),
        std::string("<bitfield start=\"0\" bits=\"32\" order=\"0\" type=\"2\"/>"),
        std::string("<bitfield start=\"39\" bits=\"16\" order=\"1\" type=\"1\"/>"),
        std::string("<id extended=\"1\">291</id>"),
        std::string("<bitfield start=\"0\" bits=\"64\" order=\"0\" type=\"3\"/>"),
        std::string("<comment>Peak &quot;cylinder&quot; pressure \\ 1</comment>")})
    EXPECT_TRUE(has(line)) << line;
  // python3's XML parser: the messages with their names, identifiers and channels.
  const std::string command = "/usr/bin/python3 -c 'import sys, xml.etree.ElementTree as E\n"
                              "r = E.parse(sys.argv[1]).getroot()\n"
                              "for m in r.iter(\"message\"): print(m.get(\"name\"), m.find(\"id\").text, "
                              "[c.get(\"name\") for c in m.iter(\"channel\")])' '" +
                              ncd_ + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[1024];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(output,
            "A<B&\"C\" 256 ['GMEP', 'STATUS', 'STATCYC']\nMsg101 257 ['PMAX', 'NMEP']\nMsg00000123 291 ['SPEED']\n");
}

TEST_F(CANDatabaseExportTest, AFileThatCannotBeWrittenFailsAndLeavesTheOldOne) {
  AddEngineMessages();
  std::ofstream(dbc_) << "old";
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const bool writable = ::access(folder_.c_str(), W_OK) == 0;  // root may write anyway
  if (!writable) {
    EXPECT_FALSE(can_write_dbc(&daq_, dbc_));
    EXPECT_FALSE(can_write_nican_xml(&daq_, dbc_));
    EXPECT_EQ(ReadAll(dbc_), "old");
  }
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
  EXPECT_FALSE(can_write_dbc(&daq_, (folder_ / "missing" / "x.dbc").string()));
  EXPECT_FALSE(can_write_nican_xml(&daq_, (folder_ / "missing" / "x.ncd").string()));
  EXPECT_FALSE(can_write_dbc(nullptr, dbc_));
}

}  // namespace
