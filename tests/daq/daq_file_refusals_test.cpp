// A field the .daq reader refuses fails the whole load and leaves the record as it was, even
// when the file goes on as if it were complete (a trailer right after the refused field, or a
// version without a trailer); values the record cannot use are kept out as the file is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "daq/daq_file.h"
#include "daq/daq_file_io.h"
#include "daq_file_fixture.h"
#include "tests/support/build_paths.h"

namespace {

using daq_test::Bytes;
using daq_test::DaqFileTest;
using daq_test::Fields;
using kordal::daq::kDAQFileVersion;

std::string Input(const char* name) { return (std::filesystem::path(KORDAL_TEST_DATA) / name).string(); }

// The bytes up to and including the first u32 `word`, then the trailer of those bytes: a file
// that ends, checksum and all, right after that field.
Bytes EndAfterWord(const std::vector<uint8_t>& file, uint32_t word) {
  uint8_t pattern[4];
  for (int i = 0; i < 4; ++i) pattern[i] = static_cast<uint8_t>(word >> (8 * i));
  const auto at = std::search(file.begin(), file.end(), std::begin(pattern), std::end(pattern));
  EXPECT_NE(at, file.end()) << "no word " << word;
  Bytes cut;
  cut.b.assign(file.begin(), at == file.end() ? at : at + 4);
  return cut.trailer();
}

class DaqFileRefusals : public DaqFileTest {
 protected:
  void SetUp() override {
    DaqFileTest::SetUp();
    daq_test::Populate(daq());
    before_ = Image("before.daq");
  }
  std::vector<uint8_t> Image(const char* name) {
    EXPECT_TRUE(SaveDAQConfig(&daq(), Path(name), kDAQFileVersion));
    return daq_test::ReadBytes(Path(name));
  }
  // Loads `path`, which must be refused with `report` (a log line or a box), and compares the
  // record with what it held before.
  void ExpectRefused(const std::string& path, const std::string& report) {
    SCOPED_TRACE(path);
    capture_.Clear();
    EXPECT_FALSE(LoadDAQConfig(&daq(), path, kDAQFileVersion));
    const std::vector<std::string> boxes = capture_.Boxes();
    EXPECT_TRUE(capture_.Contains(report) || std::find(boxes.begin(), boxes.end(), report) != boxes.end()) << report;
    EXPECT_FALSE(capture_.Contains("Loaded checksum OK"));
    EXPECT_EQ(Image("after.daq"), before_);
  }

  std::vector<uint8_t> before_;
};

TEST_F(DaqFileRefusals, FilesThatOnceLoadedAsSuccessAreRefused) {
  const struct {
    const char* file;
    const char* report;
  } cases[] = {
      {"daq-v31-cycles-3e9.daq", "LoadDAQConfig: Number of cycles excessive"},
      {"daq-v295-cycles-2000000-trailer-after-counts.daq", "LoadDAQConfig: Number of cycles excessive"},
      {"daq-v32-abscissa-blocks-1001.daq", "LoadDAQConfig: Number of abscissa blocks of channel "},
      {"daq-version-0.daq", "Config file format not recognised"},
  };
  for (const auto& c : cases) ExpectRefused(Input(c.file), c.report);
}

// Each refusal of the reader, in a file that goes on as if the field had been accepted: its
// trailer follows the refused field at once (or the version has none).
TEST_F(DaqFileRefusals, EveryRefusedFieldFailsTheLoadWhateverFollows) {
  constexpr uint32_t kMark = 0x5EEDF00Du;  // a complement no file holds elsewhere
  const std::string mark = std::to_string(kMark);
  const struct {
    const char* what;
    Fields fields;
    uint32_t end_after;  // the file ends after this word; 0: the whole file
    const char* report;
  } cases[] = {
      {"cycles above the limit",
       {{"version", "295"}, {"cycles", "2000000"}, {"buffer_cycles", "12345"}},
       ~12345u,
       "LoadDAQConfig: Number of cycles excessive"},
      {"a cycle count whose sum with the buffer wraps",
       {{"version", "31"}, {"cycles", "4294967290"}, {"buffer_cycles", "20"}},
       0,
       "LoadDAQConfig: Number of cycles excessive"},
      {"an inconsistent count",
       {{"version", "295"}, {"buffer_cycles~", mark}},
       kMark,
       "LoadDAQConfig: Number of buffer cycles inconsistent"},
      {"1001 abscissa blocks",
       {{"version", "295"}, {"ai_count", "1"}, {"channel.0.name", "CYL1"}, {"channel.0.abscissa.block_count", "1001"}},
       ~1001u,
       "LoadDAQConfig: Number of abscissa blocks of channel CYL1 excessive"},
      {"a customer data size no release wrote",
       {{"version", "117"}, {"analysis.customer_data_size", "100000"}},
       100000,
       "LoadDAQConfig: Customer configuration data size invalid"},
      {"an inconsistent batch template count",
       {{"version", "200"}, {"batch.count", "1"}, {"batch.count~", mark}},
       kMark,
       "ReadBatchTemplates: Number of batch templates inconsistent"},
  };
  std::vector<Fields> blocks;
  for (const auto& c : cases) blocks.push_back(c.fields);
  // The device count is the last word of a file of the current version before its trailer.
  blocks.push_back({{"version", "295"}, {"@trailer", "0"}});
  const auto files = daq_test::PythonWrite(blocks);
  ASSERT_EQ(files.size(), std::size(cases) + 1) << "the independent writer failed";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    Bytes file;
    if (cases[i].end_after == 0)
      file.b = files[i];
    else
      file = EndAfterWord(files[i], cases[i].end_after);
    daq_test::WriteBytes(Path("refused.daq"), file.b);
    ExpectRefused(Path("refused.daq"), cases[i].report);
  }
  Bytes devices;
  devices.b.assign(files.back().begin(), files.back().end() - 4);
  devices.u32(101).trailer();
  daq_test::WriteBytes(Path("devices.daq"), devices.b);
  ExpectRefused(Path("devices.daq"), "LoadDAQConfig: Number of backup devices excessive");
}

TEST_F(DaqFileRefusals, AnEngineStrokeCountOtherThanTwoOrFourKeepsTheRecordsWithAWarning) {
  daq().engine.number_of_strokes = 2;
  capture_.Clear();
  ASSERT_TRUE(LoadDAQConfig(&daq(), Input("daq-strokes-4294967295.daq"), kDAQFileVersion));
  EXPECT_EQ(daq().engine.number_of_strokes, 2u);
  EXPECT_EQ(capture_.LevelOf("LoadDAQConfig: setting engine.number_of_strokes of 4.29497e+09"), LOG_WARNING);
}

// The clock type is corrected before the channels take it as their abscissa type, so a
// loaded configuration saves the same bytes the second time round.
TEST_F(DaqFileRefusals, AClockTypeOutOfRangeIsCorrectedForEveryChannel) {
  ASSERT_TRUE(LoadDAQConfig(&daq(), Input("daq-clock-type-256.daq"), kDAQFileVersion));
  EXPECT_EQ(daq().clock_type, static_cast<uint32_t>(CLOCK_CRANK_ANGLE));
  ASSERT_NE(daq().daq_channels, nullptr);
  for (const DAQChannel* c = daq().daq_channels; c != nullptr; c = c->next)
    EXPECT_EQ(c->abscissa.type, static_cast<uint32_t>(CLOCK_CRANK_ANGLE)) << c->name;
  const std::vector<uint8_t> first = Image("first.daq");
  ASSERT_TRUE(LoadDAQConfig(&daq(), Path("first.daq"), kDAQFileVersion));
  EXPECT_EQ(Image("second.daq"), first);
}

}  // namespace
