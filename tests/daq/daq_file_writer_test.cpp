// Writing the first four sections of the .daq file: every version's layout as an independent
// reader (Python's struct) sees it, and a configuration saved and loaded again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "daq/daq_file.h"
#include "daq/records.h"
#include "daq_file_fixture.h"
#include "first_sections_fill.h"
#include "stored_config_equal.h"

namespace {

using daq_test::DaqFileTest;
using kordal::daq::AppendRecord;
using kordal::daq::kDAQFileVersion;
using kordal::daq::NewRecord;

using daq_test::AddSignal;
using daq_test::Fill;

// Comparing the two files alone would miss a field that both the writer and the reader leave out,
// so the loaded record is first compared with the one it was saved from, and only then are the
// bytes of both saves compared.
TEST_F(DaqFileTest, SavedAndLoadedAgainTheFirstSectionsAreDeepEqual) {
  Fill(daq());
  ASSERT_TRUE(SaveDAQConfig(&daq(), Path("full.daq"), kDAQFileVersion));
  auto loaded = std::make_unique<DAQStructure>();
  // The source has to be in place before the reset, which checks that one exists.
  loaded->daq_source = daq_test::FakeSource();
  ResetDAQConfig(loaded.get(), 0, "");
  ASSERT_TRUE(LoadDAQConfig(loaded.get(), Path("full.daq"), kDAQFileVersion));
  daq_test::ExpectSameHeader(daq(), *loaded);
  daq_test::ExpectSameFirstSections(daq(), *loaded);
  ASSERT_TRUE(SaveDAQConfig(loaded.get(), Path("again.daq"), kDAQFileVersion));
  EXPECT_EQ(daq_test::ReadBytes(Path("again.daq")), daq_test::ReadBytes(Path("full.daq")));
  // FreeDAQConfig releases what the record owns; the unique_ptr then deletes only the structure
  // itself.
  FreeDAQConfig(loaded.get());
}

TEST_F(DaqFileTest, PythonReadsWhatWasSaved) {
  Fill(daq());
  ASSERT_TRUE(SaveDAQConfig(&daq(), Path("full.daq"), kDAQFileVersion));
  const auto f = daq_test::PythonFields(Path("full.daq"));
  // The streamed f.at("error") is evaluated only when the assertion fails, which is exactly when
  // the key exists; evaluated otherwise, at() would throw.
  ASSERT_EQ(f.count("error"), 0u) << f.at("error");
  EXPECT_EQ(f.at("can_output.count"), "2");
  // In the current layout the extended-identifier bit is stored inside the identifier. The text is
  // parsed to a number so that the flag can be combined with the expected value.
  EXPECT_EQ(std::stoul(f.at("can_output.0.identifier")), 0x18FF0000u | kCANExtendedIdentifier);
  EXPECT_EQ(daq_test::PythonFloat(f.at("can_output.0.interval")), 20.0);
  EXPECT_EQ(f.at("can_output.0.name"), "COMBUSTION");
  EXPECT_EQ(f.at("can_output.0.signals"), "2");
  EXPECT_EQ(f.at("can_output.0.0.name"), "PMAX2");
  EXPECT_EQ(f.at("can_output.0.0.source_kind"), "2");
  EXPECT_EQ(f.at("can_output.0.0.type_name"), "MAX_PRESSURE");
  EXPECT_EQ(f.at("can_output.0.0.statistic"), "45");
  // The factor is stored as a 32-bit float, so the expected value is 0.1f widened to double
  // (0.10000000149011612), which differs from the double 0.1.
  EXPECT_EQ(daq_test::PythonFloat(f.at("can_output.0.0.factor")), static_cast<double>(0.1f));
  EXPECT_EQ(f.at("can_output.0.1.statistic"), "-1");
  EXPECT_EQ(f.at("can_output.1.signals"), "0");
  EXPECT_EQ(f.at("vision.0.data_item"), "Measurements.timing_demand");
  EXPECT_EQ(f.at("vision.0.segment"), "1");
  EXPECT_EQ(f.at("can_input.0.message"), "EEC1");
  EXPECT_EQ(f.at("can_input.0.multiplexer.name"), "MUX");
  EXPECT_EQ(f.at("can_input.0.signal.multiplex_value"), "2");
  // The coefficients are floats too: 0.1f and 0.01f show their rounding once widened to double,
  // while 2.5 is exact.
  EXPECT_EQ(f.at("ls_input.0.coefficients"), "0.10000000149011612 2.5 0.009999999776482582");
  EXPECT_EQ(f.at("ls_output.0.type_name"), "MAX_PRESSURE");
  EXPECT_EQ(f.at("ak_can_id"), std::to_string(0x6F0));
  EXPECT_EQ(f.at("stats_names"), "SUM,AVG,MIN,MAX,SD,COV,LNV,KUR,SKW,RNG,DELTA");
  EXPECT_EQ(f.at("checksum"), "ok");
  EXPECT_EQ(f.at("trailing"), "0");
}

// Versions around every change of the first four sections' layout.
constexpr uint32_t kGateVersions[] = {1,   31,  32,  33,  36,  37,  38,  39,  40,  41,  42,  43,  44,  51,
                                      52,  57,  58,  59,  60,  61,  82,  83,  101, 102, 104, 105, 109, 110,
                                      115, 116, 118, 119, 120, 121, 122, 123, 124, 126, 127, 128, 129, 130,
                                      141, 142, 148, 149, 174, 175, 217, 218, 232, 233, 271, 272, 288, 289};

TEST_F(DaqFileTest, EveryOlderLayoutIsWrittenWholeAndLoadsBack) {
  Fill(daq());
  std::vector<std::string> paths;
  // The versions mostly come in neighbouring pairs, such as 38 and 39 or 122 and 123, so that the
  // last version of one layout and the first of the next are both written. The same record is
  // saved each time, so a save that altered it would show in the versions after it.
  for (uint32_t version : kGateVersions) {
    paths.push_back(Path("v" + std::to_string(version) + ".daq"));
    ASSERT_TRUE(SaveDAQConfig(&daq(), paths.back(), version)) << version;
  }
  const auto files = daq_test::PythonFieldsOf(paths);
  // The message has to cope with an empty result and with a first entry that has no error, since a
  // wrong number of files can come with either.
  ASSERT_EQ(files.size(), paths.size()) << (files.empty() || !files[0].count("error") ? "" : files[0].at("error"));
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const uint32_t version = kGateVersions[i];
    SCOPED_TRACE(version);
    const auto& f = files[i];
    // The checksum begins with version 39; an older file has to be reported as having none, not as
    // having a wrong one.
    EXPECT_EQ(f.at("checksum"), version >= 39 ? "ok" : "none");
    EXPECT_EQ(f.at("trailing"), "0");
    EXPECT_EQ(f.at("can_output.0.name"), "COMBUSTION");
    EXPECT_EQ(f.at("vision.0.name"), "SPK1");
    // These keys exist only where the layout has the section's count, so their absence is checked
    // as well as their presence.
    EXPECT_EQ(f.count("can_input.count"), version >= 58 ? 1u : 0u);
    EXPECT_EQ(f.count("ls_output.count"), version >= 61 ? 1u : 0u);

    auto loaded = std::make_unique<DAQStructure>();
    // The file's own version is not passed in: the loader gets the current one and has to find the
    // older layout from the file.
    ASSERT_TRUE(LoadDAQConfig(loaded.get(), paths[i], kDAQFileVersion));
    ASSERT_NE(loaded->can_output_messages, nullptr);
    // Before version 123 the identifier comes back without its flag bits, so the bare number is
    // expected; from 123 it has to equal the saved one, extended flag included.
    EXPECT_EQ(loaded->can_output_messages->identifier,
              version >= 123 ? daq().can_output_messages->identifier : 0x18FF0000u);
    // No selector (-1) has to survive the old numberings unchanged in every version.
    EXPECT_EQ(loaded->can_output_messages->signals->next->statistic, -1);
    // Versions 58 and 59 have the count of CAN inputs but give no channel on loading, so the limit
    // here is 60 although the key above appears from 58.
    EXPECT_EQ(loaded->can_input_channels != nullptr, version >= 60);
    EXPECT_EQ(loaded->ls_output_channels != nullptr, version >= 61);
    if (version >= 60) {
      // Versions 60 and 61 to 101 have no input kind in a low-speed channel, so a thermocouple
      // comes back as an analogue input.
      EXPECT_EQ(loaded->ls_input_channels->input_kind, version >= 102 ? LS_THERMOCOUPLE : LS_ANALOGUE);
    }
    EXPECT_STREQ(loaded->stats_names[10], version >= 272 ? "DELTA" : "DIFF");
    FreeDAQConfig(loaded.get());
  }
}

// One signal is made for each selector, in order, so signal i of the file belongs to selectors[i].
// Under version 32, 45 becomes 25 and 70 becomes 40, 5 keeps its number, and 15 is written as -1,
// just like a signal that had no selector.
TEST_F(DaqFileTest, OldSelectorsAreWrittenInTheirNumbering) {
  CANOutputMessage* message = NewRecord<CANOutputMessage>();
  AppendRecord(&daq().can_output_messages, message);
  const int32_t selectors[] = {45, 15, 5, 70, -1};
  for (int32_t selector : selectors) AddSignal(*message, "S", CAN_SOURCE_RAW_CHANNEL)->statistic = selector;
  ASSERT_TRUE(SaveDAQConfig(&daq(), Path("v32.daq"), 32));
  const auto f = daq_test::PythonFields(Path("v32.daq"));
  ASSERT_EQ(f.count("error"), 0u) << f.at("error");
  const char* written[] = {"25", "-1", "5", "40", "-1"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.at("can_output.0." + std::to_string(i) + ".statistic"), written[i]) << i;
  // Factor, offset and byte order enter the layout together at version 37, so neither 32 nor 36
  // may have them.
  EXPECT_EQ(f.count("can_output.0.0.factor"), 0u);
  ASSERT_TRUE(SaveDAQConfig(&daq(), Path("v36.daq"), 36));
  EXPECT_EQ(daq_test::PythonFields(Path("v36.daq")).count("can_output.0.0.byte_order"), 0u);
}

// Two results are saved side by side: one that version 130 does not know and one that it knows
// under another number and name. Losing the first must not disturb the second.
TEST_F(DaqFileTest, AResultAnOlderReleaseLacksIsWrittenWithoutASource) {
  CANOutputMessage* message = NewRecord<CANOutputMessage>();
  AppendRecord(&daq().can_output_messages, message);
  CANSignal* delta = AddSignal(*message, "DP", CAN_SOURCE_ANALYSIS_RESULT);
  delta->type_index = AnalysisType::DELTA_P;
  std::strcpy(delta->type_name, "DELTA_P");
  CANSignal* pmax = AddSignal(*message, "PMAX", CAN_SOURCE_ANALYSIS_RESULT);
  pmax->type_index = AnalysisType::MAX_PRESSURE;
  std::strcpy(pmax->type_name, "MAX_PRESSURE");

  // Version 130 lies in the range 119 to 141, where a signal holds both the type's number and its
  // name, so both translations can be checked in one file.
  ASSERT_TRUE(SaveDAQConfig(&daq(), Path("v130.daq"), 130));
  auto f = daq_test::PythonFields(Path("v130.daq"));
  ASSERT_EQ(f.count("error"), 0u) << f.at("error");
  EXPECT_EQ(f.at("can_output.0.0.source_kind"), "0");
  EXPECT_EQ(f.at("can_output.0.0.type_index"), "0");
  // The name is kept although the source kind and the number are cleared, so the file still tells
  // which result was meant.
  EXPECT_EQ(f.at("can_output.0.0.type_name"), "DELTA_P");
  EXPECT_TRUE(capture_.Contains("CAN signal DP: DELTA_P does not exist in file version 130"));
  EXPECT_EQ(f.at("can_output.0.1.source_kind"), "2");
  EXPECT_EQ(f.at("can_output.0.1.type_index"), "66");   // MAX_PRESSURE in the numbering of 117 to 130
  EXPECT_EQ(f.at("can_output.0.1.type_name"), "PMAX");  // short names from 119 to 288

  auto loaded = std::make_unique<DAQStructure>();
  ASSERT_TRUE(LoadDAQConfig(loaded.get(), Path("v130.daq"), kDAQFileVersion));
  EXPECT_EQ(loaded->can_output_messages->signals->source_kind, 0u);
  EXPECT_EQ(loaded->can_output_messages->signals->next->source_kind, 2u);
  // Loading has to turn the old number back into the current one; keeping the 66 from the file
  // would select by the wrong numbering.
  EXPECT_EQ(loaded->can_output_messages->signals->next->type_index, static_cast<uint32_t>(AnalysisType::MAX_PRESSURE));
  FreeDAQConfig(loaded.get());

  // Saving in the current version afterwards shows that the source was dropped in the old file
  // only and that the record in memory kept it.
  ASSERT_TRUE(SaveDAQConfig(&daq(), Path("v295.daq"), kDAQFileVersion));
  f = daq_test::PythonFields(Path("v295.daq"));
  EXPECT_EQ(f.at("can_output.0.0.source_kind"), "2");
  EXPECT_EQ(f.at("can_output.0.0.type_name"), "DELTA_P");
}

// Version 104 is the last one with exactly two coefficients; from 105 the file stores a count and
// that many values. Fill gives the channel three, 0.1, 2.5 and 0.01, so the third is left out and
// reported.
TEST_F(DaqFileTest, OldFilesGetTheLinearPartOfALowSpeedScaling) {
  Fill(daq());
  ASSERT_TRUE(SaveDAQConfig(&daq(), Path("v104.daq"), 104));
  const auto f = daq_test::PythonFields(Path("v104.daq"));
  ASSERT_EQ(f.count("error"), 0u) << f.at("error");
  EXPECT_EQ(f.at("ls_input.0.coefficients"), "0.10000000149011612 2.5");
  EXPECT_TRUE(capture_.Contains("Low-speed channel TOIL: file version 104 keeps only the linear part"));
  auto loaded = std::make_unique<DAQStructure>();
  ASSERT_TRUE(LoadDAQConfig(loaded.get(), Path("v104.daq"), kDAQFileVersion));
  // The dropped coefficient must not come back as a zero: the count is 2, and index 1 still holds
  // 2.5.
  EXPECT_EQ(loaded->ls_input_channels->coefficient_count, 2u);
  EXPECT_EQ(loaded->ls_input_channels->coefficients[1], 2.5f);
  FreeDAQConfig(loaded.get());
}

}  // namespace
