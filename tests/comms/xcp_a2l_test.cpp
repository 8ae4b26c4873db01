// The A2L description of the XCP slave, read back by an A2L checker of the tests' own
// (tests/comms/data/a2l_check.py) whose address decoding follows the bit table, and measured
// by masters (our command processor and scapy's XCP layer) that take their addresses from the file.
#include "comms/xcp_a2l.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "can/can_handle.h"
#include "comms/xcp_daq_lists.h"
#include "comms/xcp_daq_sender.h"
#include "comms/xcp_slave.h"
#include "realtime/engine_parameters.h"
#include "tests/comms/a2l_fixture.h"
#include "tests/comms/xcp_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_path.h"

namespace {

using kordal::comms::A2LCompuMethods;
using kordal::comms::WriteA2LFile;
using kordal::test::A2LAcquisition;
using kordal::test::CheckA2LFile;
using kordal::test::ReadWholeFile;
using kordal::test::UniqueTempPath;

std::vector<std::string> Lines(const std::string& text) { return kordal::test::CrlfLines(text); }

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The lines of the block that `opening` (a whole line) begins, up to its "/end".
std::vector<std::string> Block(const std::vector<std::string>& lines, const std::string& opening) {
  auto begin = std::find(lines.begin(), lines.end(), opening);
  if (begin == lines.end()) return {};
  auto end = std::find_if(begin, lines.end(), [](const std::string& l) { return l.find("/end ") != std::string::npos; });
  return {begin, end == lines.end() ? end : end + 1};
}

class A2LWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { acquisition_.Attach(daq_); }
  void TearDown() override {
    daq_.daq_source = nullptr;
    std::filesystem::remove_all(folder_);
  }
  std::string Write(const std::string& aml_folder = "/nonexistent") {
    EXPECT_TRUE(WriteA2LFile(&daq_, &daq_.xcp, path_, aml_folder));
    return ReadWholeFile(path_);
  }
  void SetVersion(uint16_t version) { daq_.xcp.protocolVersion = version; }
  // The conversion a MEASUREMENT uses and that conversion's units and format lines.
  std::string ConversionOf(const std::vector<std::string>& lines, const std::string& identifier) {
    for (size_t n = 0; n + 1 < lines.size(); ++n)
      if (lines[n].rfind("\t\t/begin MEASUREMENT " + identifier + " ", 0) == 0) {
        std::istringstream words(lines[n + 1]);
        std::string type, method;
        words >> type >> method;
        return method;
      }
    return "";
  }
  std::string UnitsOf(const std::vector<std::string>& lines, const std::string& method) {
    const std::vector<std::string> block = Block(lines, "\t\t/begin COMPU_METHOD " + method);
    return block.size() > 3 ? block[1].substr(3) + " " + block[3].substr(3) : "";
  }

  LogCapture log_{LOG_WARNING};
  A2LAcquisition acquisition_;
  DAQStructure daq_;
  std::filesystem::path folder_ = UniqueTempPath("a2l");
  std::string path_ = (std::filesystem::create_directories(folder_), (folder_ / "engine.a2l").string());
};

// The long name, short name and channel of each event, in file order.
std::vector<std::string> Events(const std::vector<std::string>& lines) {
  std::vector<std::string> events;
  for (size_t n = 0; n + 3 < lines.size(); ++n)
    if (lines[n] == "\t\t\t\t/begin EVENT") events.push_back(lines[n + 1] + lines[n + 2] + lines[n + 3]);
  return events;
}

TEST_F(A2LWriterTest, FourCylindersGiveNineEventChannels) {
  const std::vector<std::string> lines = Lines(Write());
  const std::vector<std::string> expected = {
      "\t\t\t\t\t\"10ms\"\t\t\t\t\t\"10ms\"\t\t\t\t\t0x0000",
      "\t\t\t\t\t\"Cylinder 1\"\t\t\t\t\t\"Cyl1\"\t\t\t\t\t0x0001",
      "\t\t\t\t\t\"Cylinder 2\"\t\t\t\t\t\"Cyl2\"\t\t\t\t\t0x0002",
      "\t\t\t\t\t\"Cylinder 3\"\t\t\t\t\t\"Cyl3\"\t\t\t\t\t0x0003",
      "\t\t\t\t\t\"Cylinder 4\"\t\t\t\t\t\"Cyl4\"\t\t\t\t\t0x0004",
      "\t\t\t\t\t\"Crank Angle\"\t\t\t\t\t\"CrankAngle\"\t\t\t\t\t0x0005",
      "\t\t\t\t\t\"50ms\"\t\t\t\t\t\"50ms\"\t\t\t\t\t0x0006",
      "\t\t\t\t\t\"100ms\"\t\t\t\t\t\"100ms\"\t\t\t\t\t0x0007",
      "\t\t\t\t\t\"200ms\"\t\t\t\t\t\"200ms\"\t\t\t\t\t0x0008"};
  EXPECT_EQ(Events(lines), expected);
  const auto dynamic = std::find(lines.begin(), lines.end(), "\t\t\t\tDYNAMIC");
  ASSERT_NE(dynamic, lines.end());
  EXPECT_EQ(dynamic[1], "\t\t\t\t0x0000") << "MAX_DAQ";
  EXPECT_EQ(dynamic[2], "\t\t\t\t0x0009") << "MAX_EVENT_CHANNEL";
}

// The time cycle and unit lines of the crank-angle event.
std::pair<std::string, std::string> CrankAngleCycle(const std::vector<std::string>& lines) {
  for (size_t n = 0; n + 7 < lines.size(); ++n)
    if (lines[n] == "\t\t\t\t\t\"Crank Angle\"") return {lines[n + 5].substr(5), lines[n + 6].substr(5)};
  return {};
}

TEST_F(A2LWriterTest, TheProtocolVersionChoosesTheLinesOfVersionOnePointFour) {
  struct Case {
    uint16_t version;
    size_t consistency, min_cycle_time, level1, can_layer, packed;
    const char* cycle;
    const char* unit;
  };
  // 1.4: CONSISTENCY on the 10 ms, four cylinder, crank-angle and three timed events.
  const Case cases[] = {{0x0100, 0, 0, 0, 0, 0, "0x00", "0x00"}, {0x0104, 9, 4, 3, 1, 1, "0x64", "0x04"}};
  for (const Case& c : cases) {
    SetVersion(c.version);
    const std::string text = Write();
    SCOPED_TRACE(c.version);
    EXPECT_EQ(Count(text, "CONSISTENCY DAQ"), c.consistency);
    EXPECT_EQ(Count(text, "/begin MIN_CYCLE_TIME"), c.min_cycle_time);
    EXPECT_EQ(Count(text, "OPTIONAL_LEVEL1_CMD"), c.level1);
    EXPECT_EQ(Count(text, "OPTIONAL_CMD TRANSPORT_LAYER_CMD"), c.can_layer);
    EXPECT_EQ(Count(text, "/begin PROTOCOL_LAYER"), 1 + c.can_layer);
    EXPECT_EQ(Count(text, "/begin DAQ_PACKED_MODE"), c.packed);
    EXPECT_EQ(Count(text, "OPTIONAL_CMD "), 21 * (1 + c.can_layer) + c.can_layer);
    EXPECT_EQ(CrankAngleCycle(Lines(text)), std::make_pair(std::string(c.cycle), std::string(c.unit)));
    EXPECT_EQ(Count(text, "/begin IF_DATA XCPplus 0x0" + std::to_string(c.version == 0x0100 ? 100 : 104)), 1u);
  }
}

// Lines written as (tab count, text), the way the file's tables give them.
std::vector<std::string> Indented(const std::vector<std::pair<int, std::string>>& lines) {
  std::vector<std::string> written;
  for (const auto& [tabs, text] : lines) written.push_back(std::string(size_t(tabs), '\t') + text);
  return written;
}

const char* const kOptionalCommandNames[] = {
    "ALLOC_ODT_ENTRY", "ALLOC_ODT", "ALLOC_DAQ", "FREE_DAQ", "GET_DAQ_EVENT_INFO", "GET_DAQ_LIST_INFO",
    "GET_DAQ_RESOLUTION_INFO", "GET_DAQ_PROCESSOR_INFO", "READ_DAQ", "GET_DAQ_CLOCK", "START_STOP_SYNCH",
    "START_STOP_DAQ_LIST", "GET_DAQ_LIST_MODE", "SET_DAQ_LIST_MODE", "WRITE_DAQ", "SET_DAQ_PTR", "CLEAR_DAQ_LIST",
    "SET_REQUEST", "GET_ID", "GET_COMM_MODE_INFO", "UPLOAD"};

// A PROTOCOL_LAYER's parameter lines: version, T1, T2 to T7, MAX_CTO, MAX_DTO, order, granularity
// and the twenty optional commands.
std::vector<std::pair<int, std::string>> ProtocolParameters(int tabs, const char* cto, const char* dto) {
  std::vector<std::pair<int, std::string>> lines = {{tabs, "0x0104"}, {tabs, "0x03E8"}};
  for (int t = 2; t <= 7; ++t) lines.push_back({tabs, "0x0100"});
  lines.insert(lines.end(), {{tabs, cto}, {tabs, dto}, {tabs, "BYTE_ORDER_MSB_LAST"}, {tabs, "ADDRESS_GRANULARITY_BYTE"}});
  for (const char* command : kOptionalCommandNames) lines.push_back({tabs, std::string("OPTIONAL_CMD ") + command});
  return lines;
}

TEST_F(A2LWriterTest, TheFixedBlocksStandLineForLineInTheirOrder) {
  SetVersion(0x0104);
  daq_.xcp.maxCto = 0xFF;
  daq_.xcp.maxDto = 0x0123;
  daq_.xcp.maxDaq = 0x0002;
  const std::vector<std::string> lines = Lines(Write());
  EXPECT_EQ(Block(lines, "\t\t/begin MOD_COMMON \"\""),
            Indented({{2, "/begin MOD_COMMON \"\""}, {3, "BYTE_ORDER MSB_LAST"}, {3, "ALIGNMENT_BYTE 1"},
                      {3, "ALIGNMENT_WORD 2"}, {3, "ALIGNMENT_LONG 4"}, {3, "ALIGNMENT_FLOAT32_IEEE 4"},
                      {3, "ALIGNMENT_FLOAT64_IEEE 4"}, {2, "/end MOD_COMMON"}}));

  std::vector<std::pair<int, std::string>> layer = {{3, "/begin PROTOCOL_LAYER"}};
  for (const auto& line : ProtocolParameters(4, "0xFF", "0x0123")) layer.push_back(line);
  layer.insert(layer.end(), {{4, "OPTIONAL_LEVEL1_CMD GET_VERSION"}, {4, "OPTIONAL_LEVEL1_CMD SET_DAQ_PACKED_MODE"},
                             {4, "OPTIONAL_LEVEL1_CMD GET_DAQ_PACKED_MODE"}, {3, "/end PROTOCOL_LAYER"}});
  EXPECT_EQ(Block(lines, "\t\t\t/begin PROTOCOL_LAYER"), Indented(layer));

  const auto daq = std::find(lines.begin(), lines.end(), "\t\t\t/begin DAQ");
  ASSERT_GE(std::distance(daq, lines.end()), 18);
  EXPECT_EQ(std::vector<std::string>(daq, daq + 18),
            Indented({{3, "/begin DAQ"}, {4, "DYNAMIC"}, {4, "0x0002"}, {4, "0x0009"}, {4, "0x00"},
                      {4, "OPTIMISATION_TYPE_DEFAULT"}, {4, "ADDRESS_EXTENSION_FREE"},
                      {4, "IDENTIFICATION_FIELD_TYPE_ABSOLUTE"}, {4, "GRANULARITY_ODT_ENTRY_SIZE_DAQ_BYTE"},
                      {4, "0xC0"}, {4, "OVERLOAD_INDICATION_EVENT"}, {4, "/begin TIMESTAMP_SUPPORTED"},
                      {5, "0x0001"}, {5, "SIZE_DWORD"}, {5, "UNIT_1US"}, {5, "TIMESTAMP_FIXED"},
                      {4, "/end TIMESTAMP_SUPPORTED"}, {4, "/begin EVENT"}}));

  // The CAN layer's own protocol layer: a blank line, MAX_CTO 8 and MAX_DTO 8, five tabs,
  // TRANSPORT_LAYER_CMD, no level-1 commands, and its end one tab further out.
  const auto can = std::find(lines.begin(), lines.end(), "\t\t\t/begin XCP_ON_CAN");
  ASSERT_GE(std::distance(can, lines.end()), 6 + 1 + 1 + 32 + 1 + 1 + 1);
  std::vector<std::pair<int, std::string>> can_layer = {{0, ""}, {3, "/begin PROTOCOL_LAYER"}};
  for (const auto& line : ProtocolParameters(5, "0x08", "0x0008")) can_layer.push_back(line);
  can_layer.insert(can_layer.end(),
                   {{5, "OPTIONAL_CMD TRANSPORT_LAYER_CMD"}, {4, "/end PROTOCOL_LAYER"}, {3, "/end XCP_ON_CAN"}});
  EXPECT_EQ(std::vector<std::string>(can + 6, can + 6 + can_layer.size()), Indented(can_layer));

  EXPECT_EQ(Block(lines, "\t\t/begin COMPU_METHOD METHOD_0"),
            Indented({{2, "/begin COMPU_METHOD METHOD_0"}, {3, "\"bar\""}, {3, "RAT_FUNC"}, {3, "\"%11.6\""},
                      {3, "\"bar\""}, {3, "COEFFS 0 1 0 0 0 1"}, {2, "/end COMPU_METHOD"}}));
}

TEST_F(A2LWriterTest, TheCrankAnglePeriodPicksTheLargestCycleThatFitsAByte) {
  const struct {
    uint32_t period_us;
    const char* cycle;
    const char* unit;
  } cases[] = {{0, "0x00", "0x00"},        {100, "0x64", "0x03"},      {255, "0xFF", "0x03"},
               {256, "0x19", "0x04"},      {1000, "0x64", "0x04"},     {25599, "0xFF", "0x05"},
               {300000, "0x1E", "0x07"},   {25599999, "0xFF", "0x08"}, {25600000, "0x00", "0x00"}};
  for (const auto& c : cases) {
    daq_.xcp.crankAnglePeriod = c.period_us;
    EXPECT_EQ(CrankAngleCycle(Lines(Write())), std::make_pair(std::string(c.cycle), std::string(c.unit)))
        << c.period_us;
  }
}

TEST_F(A2LWriterTest, TransportLayersCarryThePortTheIdentifiersAndTheArbitrationRate) {
  uint32_t arbitration = 0;
  ASSERT_TRUE(can_fd_bit_rates(3, &arbitration, nullptr));
  const struct {
    uint32_t code;
    uint32_t baud;
  } cases[] = {{500000, 500000}, {3, arbitration}};
  for (const auto& c : cases) {
    daq_.xcp_can_bit_rate = c.code;
    const std::vector<std::string> lines = Lines(Write());
    const std::vector<std::string> can = Block(lines, "\t\t\t/begin XCP_ON_CAN");
    ASSERT_GE(can.size(), 6u);
    EXPECT_EQ(can[2], "\t\t\t\tCAN_ID_BROADCAST 0x0100");
    EXPECT_EQ(can[3], "\t\t\t\tCAN_ID_MASTER 0x0200");
    EXPECT_EQ(can[4], "\t\t\t\tCAN_ID_SLAVE 0x0201");
    EXPECT_EQ(can[5], "\t\t\t\tBAUDRATE " + std::to_string(c.baud));
    for (const char* layer : {"\t\t\t/begin XCP_ON_UDP_IP", "\t\t\t/begin XCP_ON_TCP_IP"})
      EXPECT_EQ(Block(lines, layer),
                (std::vector<std::string>{layer, "\t\t\t\t0x0104", "\t\t\t\t5555", "\t\t\t\tADDRESS \"127.0.0.1\"",
                                          std::string(layer).replace(3, 6, "/end")}));
  }
}

TEST_F(A2LWriterTest, ConversionsAreSharedByUnitsAndDecimals) {
  const struct {
    int32_t stats_type;
    const char* cov_units;
  } cases[] = {{2, "\"%\""}, {1, "\"-\""}};
  for (const auto& c : cases) {
    daq_.analysis_config.stats_type = c.stats_type;
    const std::vector<std::string> lines = Lines(Write());
    EXPECT_EQ(ConversionOf(lines, "P1"), "METHOD_0");
    EXPECT_EQ(ConversionOf(lines, "PMAX1"), "METHOD_0") << "a channel and a result in bar";
    EXPECT_EQ(UnitsOf(lines, "METHOD_0"), "\"bar\" \"%11.6\"");
    EXPECT_EQ(UnitsOf(lines, ConversionOf(lines, "NRCYL")), "\"-\" \"%11.0\"");
    EXPECT_EQ(UnitsOf(lines, ConversionOf(lines, "EPSILON")), "\"-\" \"%11.6\"");
    EXPECT_EQ(ConversionOf(lines, "PMAX1KUR"), ConversionOf(lines, "EPSILON"));
    EXPECT_NE(ConversionOf(lines, "NRCYL"), ConversionOf(lines, "EPSILON"));
    EXPECT_EQ(UnitsOf(lines, ConversionOf(lines, "PMAX1COV")), std::string(c.cov_units) + " \"%11.6\"");
    EXPECT_EQ(ConversionOf(lines, "PMAX1LNV"), ConversionOf(lines, "PMAX1COV"));
    EXPECT_EQ(ConversionOf(lines, "PMAXCCOV"), ConversionOf(lines, "PMAX1COV"));
  }
}

TEST_F(A2LWriterTest, ConversionsAreNumberedInTheOrderTheyAreFirstAskedFor) {
  A2LCompuMethods methods;
  EXPECT_EQ(methods.Get("bar", 2), "METHOD_0");
  EXPECT_EQ(methods.Get("-", 3), "METHOD_1");
  EXPECT_EQ(methods.Get("-", 5), "METHOD_2");
  EXPECT_EQ(methods.Get("-", 2), "METHOD_2") << "both floating point";
  EXPECT_EQ(methods.Get("-", 4), "METHOD_1") << "both integer";
  EXPECT_EQ(methods.Get("bar", 2), "METHOD_0");
  EXPECT_EQ(methods.methods().size(), 3u);
}

class A2LMeasurementsTest : public A2LWriterTest {
 protected:
  void SetUp() override {
    A2LWriterTest::SetUp();
    Write();
    check_ = CheckA2LFile(path_);
    for (const auto& m : check_.measurements) by_name_[m.identifier] = m;
  }
  kordal::test::A2LCheck check_;
  std::map<std::string, kordal::test::A2LCheck::Measurement> by_name_;
};

TEST_F(A2LMeasurementsTest, TheCheckerFindsAWellFormedFile) {
  EXPECT_EQ(check_.status, 0);
  EXPECT_TRUE(check_.errors.empty()) << check_.errors.front();
  // P1, P1_CA, PMAX1 with 9 statistics, MFB1; the same for P2; SPEED; 33 group statistics; 32 parameters.
  EXPECT_EQ(check_.measurements.size(), 2u * 13 + 1 + 33 + 32);
  EXPECT_EQ(by_name_.size(), check_.measurements.size()) << "identifiers are unique";
}

TEST_F(A2LMeasurementsTest, TheCheckerRefusesAFileWithABlockLeftOpenOrANameTwice) {
  const std::string text = ReadWholeFile(path_);
  const std::string first_end = "\t\t/end MEASUREMENT\r\n";
  const std::string second = "\t\t/begin MEASUREMENT P1_CA ";
  for (const std::string& broken :
       {std::string(text).erase(text.find(first_end), first_end.size()),
        std::string(text).replace(text.find(second), second.size(), "\t\t/begin MEASUREMENT P1 ")}) {
    kordal::test::WriteTextFile(path_, broken);
    const kordal::test::A2LCheck check = CheckA2LFile(path_);
    EXPECT_NE(check.status, 0);
    EXPECT_FALSE(check.errors.empty());
  }
}

// The slave serves every measurement the file publishes, the cycle counters CYCLE, KNOCKCYC,
// MISCYC and TOTCYC among them.
TEST_F(A2LMeasurementsTest, EveryAddressDecodesAsTheSlaveDecodesItAndResolves) {
  for (const auto& m : check_.measurements) {
    SCOPED_TRACE(m.identifier);
    const XCPAddress field = xcp_decode_address(m.address);
    EXPECT_EQ(field.kind, m.kind);
    EXPECT_EQ(field.channel, m.channel);
    EXPECT_EQ(field.item, m.item);
    EXPECT_EQ(field.selector, m.selector);
    EXPECT_EQ(m.address & 3u, 0u);
    EXPECT_TRUE(xcp_validate_address(&daq_, m.address));
  }
}

// The writer and WRITE_DAQ have one table of what is published: the writer makes and checks no
// address of its own, and WRITE_DAQ takes what the table holds.
TEST(A2LSource, TheWriterTakesEveryAddressFromThePublishedTable) {
  const std::string writer = ReadWholeFile(std::string(KORDAL_SOURCE_DIR) + "/comms/xcp_a2l.cpp");
  EXPECT_NE(writer.find("xcp_for_each_published("), std::string::npos);
  for (const char* own : {"xcp_encode_address(", "xcp_address_resolves(", "xcp_validate_address("})
    EXPECT_EQ(writer.find(own), std::string::npos) << own;
  const std::string lists = ReadWholeFile(std::string(KORDAL_SOURCE_DIR) + "/comms/xcp_daq_lists.cpp");
  const size_t validation = lists.find("bool xcp_validate_address(");
  ASSERT_NE(validation, std::string::npos);
  EXPECT_NE(lists.find("xcp_address_published(", validation), std::string::npos);
}

TEST_F(A2LMeasurementsTest, AResultKeptPerCycleBringsItsNineStatistics) {
  const uint32_t pmax = AnalysisType::MAX_PRESSURE;
  const struct {
    const char* identifier;
    uint32_t kind, channel, item;
    int32_t selector;
  } cases[] = {{"P1", 1, 0, 0, -1},         {"P1_CA", 3, 0, 3, -1},       {"P2_CA", 3, 1, 3, -1},
               {"SPEED", 1, 2, 0, -1},      {"PMAX1", 2, 0, pmax, -1},    {"PMAX1AVG", 2, 0, pmax, 2},
               {"PMAX1MIN", 2, 0, pmax, 4}, {"PMAX1MAX", 2, 0, pmax, 3},  {"PMAX1SD", 2, 0, pmax, 5},
               {"PMAX1COV", 2, 0, pmax, 6}, {"PMAX1LNV", 2, 0, pmax, 7},  {"PMAX1KUR", 2, 0, pmax, 9},
               {"PMAX1SKW", 2, 0, pmax, 8}, {"PMAX1RNG", 2, 0, pmax, 10}, {"PMAX2RNG", 2, 1, pmax, 10},
               {"MFB1", 2, 0, AnalysisType::MFB, -1},                     {"BORE", 4, 0, 0, -1},
               {"STATUS", 4, 0, 19, -1},    {"N_CYC", 4, 0, 31, -1}};
  for (const auto& c : cases) {
    ASSERT_TRUE(by_name_.count(c.identifier)) << c.identifier;
    const auto& m = by_name_[c.identifier];
    EXPECT_EQ(std::make_tuple(m.kind, m.channel, m.item, m.selector),
              std::make_tuple(c.kind, c.channel, c.item, c.selector))
        << c.identifier;
  }
  for (const char* absent : {"MFB1AVG", "FLAG", "FLAG_CA", "IMEP1", "PMAX1SUM"}) EXPECT_FALSE(by_name_.count(absent)) << absent;
  for (const auto& m : check_.measurements) {
    EXPECT_NE(m.item, uint32_t(AnalysisType::GROSS_IMEP)) << "computed, not kept: " << m.identifier;
  }
}

TEST_F(A2LMeasurementsTest, TheGroupGetsItsThirtyThreeCycleAndEngineStatistics) {
  std::vector<std::pair<std::string, int32_t>> group;
  for (const auto& m : check_.measurements)
    if (m.kind == 2 && m.selector > 20) group.emplace_back(m.identifier, m.selector);
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"PMAXCSUM", 21},    {"PMAXCAVG", 22},    {"PMAXCMIN", 24},    {"PMAXCMAX", 23},    {"PMAXCSD", 25},
      {"PMAXCCOV", 26},    {"PMAXCLNV", 27},    {"PMAXCKUR", 29},    {"PMAXCSKW", 28},    {"PMAXCRNG", 30},
      {"PMAXCSUMAVG", 102}, {"PMAXCSUMMIN", 104}, {"PMAXCSUMMAX", 103}, {"PMAXCSUMSD", 105}, {"PMAXCSUMCOV", 106},
      {"PMAXCSUMLNV", 107}, {"PMAXCSUMKUR", 109}, {"PMAXCSUMSKW", 108}, {"PMAXCSUMRNG", 110}, {"PMAXAVG", 42},
      {"PMAXMIN", 44},     {"PMAXMAX", 43},     {"PMAXEMSD", 45},    {"PMAXEMCOV", 46},   {"PMAXEMLNV", 47},
      {"PMAXEMKUR", 49},   {"PMAXEMSKW", 48},   {"PMAXRNG", 50},     {"PMAXCMSD", 65},    {"PMAXCMCOV", 66},
      {"PMAXCMLNV", 67},   {"PMAXCMKUR", 69},   {"PMAXCMSKW", 68}};
  EXPECT_EQ(group, expected);
  for (const auto& m : check_.measurements)
    if (m.selector > 20) {
      EXPECT_EQ(m.channel, 0u) << "the group's first member";
    }
  const std::string text = ReadWholeFile(path_);
  EXPECT_EQ(Count(text, "\"Maximum Pressure (Engine CoV, Cylinder Mean)\""), 1u);
}

TEST_F(A2LMeasurementsTest, ChannelGroupsListTheirChannelAndKeptResults) {
  const std::vector<std::string> lines = Lines(ReadWholeFile(path_));
  EXPECT_EQ(Block(lines, "\t\t/begin GROUP P1 \"Cylinder 1 Pressure\""),
            (std::vector<std::string>{"\t\t/begin GROUP P1 \"Cylinder 1 Pressure\"", "\t\t\t/begin REF_MEASUREMENT",
                                      "\t\t\t\tP1", "\t\t\t\tP1_CA", "\t\t\t\tPMAX1", "\t\t\t\tMFB1",
                                      "\t\t\t/end REF_MEASUREMENT"}));
  EXPECT_EQ(Block(lines, "\t\t/begin GROUP SPEED \"Engine Speed\"").size(), 4u);
  const std::string text = ReadWholeFile(path_);
  EXPECT_EQ(Count(text, "/begin GROUP "), 4u) << "P1, P2, SPEED and PAR; FLAG has none";
  EXPECT_EQ(Count(text, "\t\t/begin GROUP PAR \"Parameters\"\r\n\t\t\t/begin REF_MEASUREMENT\r\n\t\t\t\tBORE\r\n"), 1u);
}

TEST_F(A2LMeasurementsTest, EngineParametersTakeTheirTypesAndStatusItsTable) {
  const std::vector<std::string> lines = Lines(ReadWholeFile(path_));
  const struct {
    const char* identifier;
    const char* type;
  } cases[] = {{"BORE", "FLOAT32_IEEE"}, {"NRCYL", "ULONG"}, {"FILE", "SLONG"}, {"STATUS", "UBYTE"}};
  for (const auto& c : cases) {
    bool found = false;
    for (size_t n = 0; n + 1 < lines.size(); ++n)
      if (lines[n].rfind("\t\t/begin MEASUREMENT " + std::string(c.identifier) + " ", 0) == 0)
        found = lines[n + 1].rfind("\t\t\t" + std::string(c.type) + " ", 0) == 0;
    EXPECT_TRUE(found) << c.identifier;
  }
  EXPECT_EQ(Count(ReadWholeFile(path_), "\t\t\tUBYTE METHOD_STATUS 0 0 0 255\r\n"), 1u);
  EXPECT_EQ(Count(ReadWholeFile(path_), "\t\t\tSLONG "), 1u);
  EXPECT_EQ(Count(ReadWholeFile(path_), "\r\n\t\tECU_ADDRESS "), 1u) << "FILE's address line has two tabs";
  const std::vector<std::string> table = Block(lines, "\t\t/begin COMPU_VTAB TAB_STATUS");
  ASSERT_EQ(table.size(), 4u + 21 + 1);
  EXPECT_EQ(table[3], "\t\t\t21");
  EXPECT_EQ(table[4], "\t\t\t0\t\"Offline\"");
  EXPECT_EQ(table[24], "\t\t\t20\t\"Starting Tasks\"");
  EXPECT_EQ(Block(lines, "\t\t/begin COMPU_METHOD METHOD_STATUS"),
            (std::vector<std::string>{"\t\t/begin COMPU_METHOD METHOD_STATUS", "\t\t\t\"\"", "\t\t\tTAB_VERB",
                                      "\t\t\t\"%6.3\"", "\t\t\t\"-\"", "\t\t\tCOMPU_TAB_REF TAB_STATUS",
                                      "\t\t/end COMPU_METHOD"}));
}

// A master measures through the command processor with addresses it read from the file.
TEST_F(A2LMeasurementsTest, AMasterMeasuresTheValuesTheFileNames) {
  using namespace xcp_bytes;
  UdpMaster master;
  ASSERT_TRUE(master.Attach(daq_.xcp));
  acquisition_.pmax(0)[1] = 61.5f;
  acquisition_.config(0).cycle_statistics[AnalysisType::MAX_PRESSURE].mean = 58.25f;
  const char* const names[] = {"PMAX1", "PMAX1AVG", "NRCYL"};
  auto send = [&](const Bytes& command) { return xcp_process(&daq_, uint16_t(command.size()), command.data()); };
  ASSERT_EQ(send(Connect()).size(), 8u);
  ASSERT_EQ(send(AllocDaq(1)), kOk);
  ASSERT_EQ(send(AllocOdt(0, 1)), kOk);
  ASSERT_EQ(send(AllocEntries(0, 0, 3)), kOk);
  ASSERT_EQ(send(SetPtr(0, 0, 0)), kOk);
  for (const char* name : names) ASSERT_EQ(send(xcp_bytes::Write(4, by_name_[name].address)), kOk) << name;
  ASSERT_EQ(send(ListMode(0x10, 0, 0)), kOk);
  ASSERT_EQ(send(StartStop(1, 0)), (Bytes{0xFF, 0x00}));
  xcp_send_daq(&daq_.xcp, 0, 0, 1);
  const std::vector<Bytes> packets = master.Packets();
  ASSERT_EQ(packets.size(), 1u);
  ASSERT_EQ(packets[0].size(), 1u + 4 + 12);
  float pmax = 0, mean = 0;
  uint32_t cylinders = 0;
  std::memcpy(&pmax, &packets[0][5], 4);
  std::memcpy(&mean, &packets[0][9], 4);
  std::memcpy(&cylinders, &packets[0][13], 4);
  EXPECT_EQ(pmax, 61.5f);
  EXPECT_EQ(mean, 58.25f);
  EXPECT_EQ(cylinders, 4u);
}

// scapy's XCP master (tests/support/xcp_scapy_master.py) on loopback UDP: the A2L file is written
// from the running slave's connection, and each address the master puts into its DAQ list is
// the one the file gives a measurement.
TEST_F(A2LMeasurementsTest, ScapysMasterMeasuresThroughTheSlaveByTheFilesAddresses) {
  const std::string master = "/usr/bin/python3 " + std::string(KORDAL_SOURCE_DIR) + "/tests/support/xcp_scapy_master.py ";
  int status = -1;
  kordal::test::CommandOutput(master + "probe", &status);
  ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 77)
      << "python3-scapy is not installed: scripts/setup installs it";
  UseLoopbackUdpSlave(daq_);
  kordal::comms::XCPSlave slave(&daq_, LoopbackSlaveSeams());
  slave.Start();
  slave.Pass(false);
  ASSERT_EQ(daq_.xcp_state.load(), uint32_t(kordal::comms::kXCPStateRunning));
  const std::string text = Write();
  EXPECT_EQ(Count(text, "/begin IF_DATA XCPplus 0x0104"), 1u);
  const kordal::test::A2LCheck check = CheckA2LFile(path_);
  std::map<std::string, uint32_t> addresses;
  for (const auto& m : check.measurements) addresses[m.identifier] = m.address;
  std::atomic<bool> stop{false};
  std::thread passes([&] {
    while (!stop.load()) slave.Pass(false);
  });
  for (const char* name : {"P1", "SPEED", "PMAX1", "PMAX1AVG", "PMAXCAVG", "NRCYL"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(addresses.count(name));
    char address[16];
    std::snprintf(address, sizeof address, "%x", addresses[name]);
    const std::string output =
        kordal::test::CommandOutput(master + "run " + std::to_string(slave.Port()) + " " + address, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("daq packets pid=[0] length=[9]\n"), std::string::npos) << output;
  }
  stop = true;
  passes.join();
}

TEST_F(A2LWriterTest, LongAmlLinesArePiecesOfAtMost1023CharactersEachIndented) {
  const std::string line(2500, 'x');
  std::ofstream(folder_ / "KordalRT_v1_4.aml", std::ios::binary) << "/begin A2ML\n" << line << "\r\n" << std::string(1023, 'y') << "\nend";
  const std::vector<std::string> lines = Lines(Write(folder_.string()));
  const std::vector<std::string> block = Block(lines, "\t\t/begin A2ML");
  const std::vector<std::string> expected = {"\t\t/begin A2ML",
                                             "",
                                             "\t\t\t/begin A2ML",
                                             "\t\t\t" + line.substr(0, 1023),
                                             "\t\t\t" + line.substr(1023, 1023),
                                             "\t\t\t" + line.substr(2046),
                                             "\t\t\t" + std::string(1023, 'y'),
                                             "\t\t\tend",
                                             "",
                                             "\t\t/end A2ML"};
  EXPECT_EQ(block, expected);
}

TEST_F(A2LWriterTest, WithoutAnAmlFileTheCommentLineStandsInItsPlace) {
  std::ofstream(folder_ / "KordalRT_v1_0.aml") << "only for XCP 1.0\n";
  for (uint16_t version : {uint16_t(0x0104), uint16_t(0x0102)}) {
    SetVersion(version);
    const std::vector<std::string> block = Block(Lines(Write(folder_.string())), "\t\t/begin A2ML");
    EXPECT_EQ(block, (std::vector<std::string>{"\t\t/begin A2ML", "", "\t\t\t/* Could not open AML file for inclusion in A2L */",
                                               "", "\t\t/end A2ML"}))
        << version;
  }
}

TEST_F(A2LWriterTest, WithoutAnAcquisitionSourceTheFileEndsAfterIfData) {
  for (bool file_only : {false, true}) {
    daq_.daq_source = file_only ? nullptr : acquisition_.source();
    DataSource empty;
    if (!file_only) daq_.daq_source = &empty;
    const std::string text = Write();
    EXPECT_EQ(Count(text, "MEASUREMENT"), 0u);
    EXPECT_EQ(Count(text, "COMPU_METHOD"), 0u);
    EXPECT_EQ(Count(text, "/begin GROUP"), 0u);
    const std::string ending = "\t\t/end IF_DATA\r\n\r\n\t/end MODULE\r\n\r\n/end PROJECT\r\n\r\n";
    ASSERT_GT(text.size(), ending.size());
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
    EXPECT_EQ(text.rfind("/* @@@@ File written by KordalRT 26 9 0 133 @@@@ */\r\n\r\nASAP2_VERSION 1 70\r\n\r\n"
                         "/begin PROJECT KORDALRT \"KordalRT XCP Interface\"\r\n\r\n\t/begin MODULE CPP \"\"\r\n\r\n",
                         0),
              0u);
    EXPECT_EQ(Count(text, "\t\t\tVERSION \"26.9.0.133\"\r\n\t\t\tSUPPLIER \"Meridel Limited\"\r\n"), 1u);
    EXPECT_EQ(CheckA2LFile(path_).status, 0);
    daq_.daq_source = nullptr;
  }
}

TEST_F(A2LWriterTest, MissingInputsWriteNothing) {
  EXPECT_FALSE(WriteA2LFile(nullptr, &daq_.xcp, path_));
  EXPECT_FALSE(WriteA2LFile(&daq_, nullptr, path_));
  EXPECT_FALSE(WriteA2LFile(&daq_, &daq_.xcp, ""));
  EXPECT_FALSE(std::filesystem::exists(path_));
}

// Writes past this many bytes fail with EFBIG while the object lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST_F(A2LWriterTest, AWriteErrorFailsAndLeavesTheOldFile) {
  std::ofstream(path_, std::ios::binary) << "old description";
  {
    FileSizeLimit limit(4096);
    EXPECT_FALSE(WriteA2LFile(&daq_, &daq_.xcp, path_, "/nonexistent"));
  }
  EXPECT_EQ(ReadWholeFile(path_), "old description");
  EXPECT_EQ(log_.LevelOf("Could not write A2L file '" + path_ + "'"), LOG_WARNING);
  size_t leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) leftovers += entry.path() != path_;
  EXPECT_EQ(leftovers, 0u) << "the temporary file is removed";
  EXPECT_TRUE(WriteA2LFile(&daq_, &daq_.xcp, path_, "/nonexistent")) << "without the limit it replaces the file";
  EXPECT_NE(ReadWholeFile(path_), "old description");
}

// Names and texts hold what users type: blanks, quotes, line breaks, names twice. Each name
// becomes a unique A2L identifier, each text a string with its escapes, and the checker finds a
// well-formed file whose strings read back as typed; a name cannot open a block of its own.
TEST_F(A2LWriterTest, NamesBecomeUniqueIdentifiersAndTextsAreQuotedWithTheirEscapes) {
  ChannelData* channels = acquisition_.file()->channels;
  std::strcpy(channels[0].name, "P 1");
  std::strcpy(channels[0].description, "Cylinder \"one\"\r\nC:\\bar");
  std::strcpy(channels[0].units, "b \"ar");
  std::strcpy(channels[1].name, "P\r\n/begin CHARACTERISTIC X \"\"");
  acquisition_.AddChannel("P_1", "Tab\there", "rpm", ABSCISSA_CYCLE);
  acquisition_.AddChannel("1st", "Leading digit", "-", ABSCISSA_CYCLE);
  acquisition_.AddChannel("SPEED!", "Another speed", "RPM", ABSCISSA_CYCLE);
  const std::string text = Write();
  const kordal::test::A2LCheck check = CheckA2LFile(path_);
  EXPECT_EQ(check.status, 0);
  for (const std::string& error : check.errors) ADD_FAILURE() << error;
  std::map<uint32_t, kordal::test::A2LCheck::Measurement> by_address;
  std::set<std::string> identifiers;
  for (const auto& m : check.measurements) {
    by_address[m.address] = m;
    EXPECT_TRUE(identifiers.insert(m.identifier).second) << m.identifier << " twice";
  }
  const struct {
    uint32_t channel;
    std::string identifier, long_identifier;
  } cases[] = {
      {0, "P_1", "Cylinder \"one\"\r\nC:\\bar"},
      {1, "P___begin_CHARACTERISTIC_X___", "Cylinder 2 Pressure"},
      {4, "P_1_2", "Tab\there"},
      {5, "_1st", "Leading digit"},
      {6, "SPEED_", "Another speed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    const auto found = by_address.find(xcp_encode_address(PLOT_DATA, c.channel, 0, -1));
    ASSERT_NE(found, by_address.end());
    EXPECT_EQ(found->second.identifier, c.identifier);
    EXPECT_EQ(found->second.long_identifier, c.long_identifier);
  }
  for (const std::string& line : Lines(text))
    EXPECT_NE(line.substr(line.find_first_not_of('\t') == std::string::npos ? 0 : line.find_first_not_of('\t'))
                  .rfind("/begin CHARACTERISTIC", 0),
              0u)
        << "the name opens no block: " << line;
  EXPECT_NE(text.find("\t\t\t\"b \\\"ar\"\r\n"), std::string::npos) << "the units as a string";
  EXPECT_NE(text.find("\t\t/begin GROUP P_1_2 \"Tab\\there\"\r\n"), std::string::npos);
}

// A channel named after an engine parameter or the parameters' group leaves those names to them.
TEST_F(A2LWriterTest, AChannelNamedLikeAParameterGivesWayToIt) {
  std::strcpy(acquisition_.file()->channels[0].name, "PAR");
  std::strcpy(acquisition_.file()->channels[1].name, Get_Engine_Parameter(0)->name);
  Write();
  const kordal::test::A2LCheck check = CheckA2LFile(path_);
  EXPECT_EQ(check.status, 0);
  for (const std::string& error : check.errors) ADD_FAILURE() << error;
  std::map<uint32_t, std::string> by_address;
  for (const auto& m : check.measurements) by_address[m.address] = m.identifier;
  EXPECT_EQ(by_address[xcp_encode_address(PLOT_DATA, 0, 0, -1)], "PAR_2");
  EXPECT_EQ(by_address[xcp_encode_address(PLOT_DATA, 1, 0, -1)], std::string(Get_Engine_Parameter(0)->name) + "_2");
  EXPECT_EQ(by_address[xcp_encode_address(PLOT_PARAMETER, 0, 0, -1)], Get_Engine_Parameter(0)->name);
}

// A name with no letter or digit names nothing: the file is not written and the old one stays.
TEST_F(A2LWriterTest, ANameNoIdentifierCanStandForFailsTheWrite) {
  for (const char* name : {"", "---", "\"\" "}) {
    SCOPED_TRACE(name);
    std::ofstream(path_, std::ios::binary) << "old description";
    std::strcpy(acquisition_.file()->channels[1].name, name);
    EXPECT_FALSE(WriteA2LFile(&daq_, &daq_.xcp, path_, "/nonexistent"));
    EXPECT_EQ(ReadWholeFile(path_), "old description");
    EXPECT_EQ(log_.LevelOf("Could not write A2L file '" + path_ + "': the name '" +
                           std::string(*name ? name : "(empty)") + "' cannot be an A2L identifier"),
              LOG_WARNING);
  }
}

TEST(A2LText, IdentifiersAndStringsFollowTheirRules) {
  const struct {
    const char* name;
    const char* identifier;
  } cases[] = {{"P1", "P1"}, {"a b", "a_b"}, {"9x", "_9x"}, {"_", ""}, {"Dr\xC3\xBC" "ck", "Dr__ck"}, {"x.y[1]", "x_y_1_"}};
  for (const auto& n : cases) EXPECT_EQ(kordal::comms::A2LIdentifier(n.name), n.identifier) << n.name;
  EXPECT_EQ(kordal::comms::A2LIdentifier(std::string(1024, 'a')), std::string(1024, 'a'));
  EXPECT_EQ(kordal::comms::A2LIdentifier(std::string(1025, 'a')), "");
  EXPECT_EQ(kordal::comms::A2LQuoted("a\"b\\c\r\n\td\x01\x7F"), "a\\\"b\\\\c\\r\\n\\td");
  kordal::comms::A2LNames names;
  names.Reserve("X_2");
  EXPECT_EQ(names.Unique("X"), "X");
  EXPECT_EQ(names.Unique("X"), "X_3");
  EXPECT_EQ(names.Unique("X!"), "X_");
}

}  // namespace
