#include "formats/csv_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <random>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "formats/csv_writer.h"
#include "analysis/lookups.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/test_support.h"

namespace {

class CsvReader : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() / ("csv_reader_" + std::to_string(getpid()) + "_" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    skip_.assign(kMaxCsvColumns, 0);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Write(const std::string& text) {
    const std::string path = (folder_ / "in.csv").string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // A CSV file prepared by the header call.
  FilePtr Header(uint32_t kind, const std::string& path, uint32_t cycles, uint32_t channels, uint32_t resolution,
                 uint32_t header_lines, float length) {
    FilePtr file(Create_FileData());
    file->file_type = FILE_TYPE_CSV;
    file->number_of_cycles = cycles;
    file->number_of_channels = channels;
    EXPECT_EQ(load_csv_file_header(file.get(), path.c_str(), nullptr, &resolution, kind, &length, &header_lines,
                                   skip_.data()),
              1);
    return file;
  }
  // Crank-angle data at `resolution` samples per degree.
  FilePtr CrankHeader(const std::string& path, uint32_t cycles, uint32_t channels, uint32_t resolution,
                      uint32_t header_lines) {
    return Header(ABSCISSA_CRANKANGLE, path, cycles, channels, resolution, header_lines, 0);
  }
  // Time data at one sample a second, the length counted from the lines unless given.
  FilePtr TimeHeader(const std::string& path, uint32_t channels, uint32_t header_lines, float length = 0) {
    return Header(ABSCISSA_TIME, path, 0, channels, 1, header_lines, length);
  }

  std::filesystem::path folder_;
  std::vector<uint8_t> skip_;
};

}  // namespace

TEST_F(CsvReader, TimeRateAndLengthFromTheFile) {
  std::string text = "1000\n";
  for (int i = 0; i < 1000; ++i) text += std::to_string(i % 7) + "," + std::to_string(-i) + "\r\n";
  const std::string path = Write(text);
  FilePtr file(Create_FileData());
  file->file_type = FILE_TYPE_CSV;
  file->number_of_channels = 2;
  uint32_t resolution = 0, header_lines = 0;
  float length = 0;
  LogCapture log;
  ASSERT_EQ(load_csv_file_header(file.get(), path.c_str(), nullptr, &resolution, ABSCISSA_TIME, &length, &header_lines,
                                 nullptr),
            1);
  EXPECT_EQ(resolution, 1000u);
  EXPECT_EQ(header_lines, 1u);
  EXPECT_FLOAT_EQ(length, 1.0f);
  EXPECT_TRUE(log.Contains("Recording resolution determined as 1000 Hz"));
  const ChannelData& c = file->channels[1];
  EXPECT_EQ(c.samples_per_cycle, 1000u);
  EXPECT_STREQ(c.name, "CHNL2");
  EXPECT_STREQ(c.description, "CSV Channel");
  EXPECT_EQ(file->number_of_cycles, 1u);
  // Sample spacing: one step of the time base, 1 ms at 1000 Hz.
  EXPECT_DOUBLE_EQ(c.abscissa.resolution[0] * file->time_resolution, 1.0);
  EXPECT_FLOAT_EQ(Get_Sample_Time(file.get(), 500, 1), 500.0f);

  file->channels[0].selected = file->channels[1].selected = 1;
  EXPECT_EQ(Load_CSV_File(file.get(), resolution, header_lines, 0, 0, skip_.data(), 0, 1, 0), 1u);
  EXPECT_EQ(file->channels[0].data[8], 1.0f);
  EXPECT_EQ(file->channels[1].data[999], -999.0f);
  EXPECT_TRUE(file->channels[1].loaded);
}

TEST_F(CsvReader, SkippedColumnsAndNamesFromTheFirstLine) {
  const std::string path = Write("P1,P2,P3\n1,2,3\n4,5,6\n");
  skip_[1] = 1;
  LogCapture log;
  FilePtr file = CrankHeader(path, 1, 0, 1, 1);
  ASSERT_EQ(file->number_of_channels, 2u);
  EXPECT_TRUE(log.Contains("Skipping P2"));
  EXPECT_TRUE(log.Contains("Adding P3"));
  file->channels[0].selected = file->channels[1].selected = 1;
  Load_CSV_File(file.get(), 1, 1, 1, 0, skip_.data(), 0, 1, 0);
  EXPECT_STREQ(file->channels[0].name, "P1");
  EXPECT_STREQ(file->channels[1].name, "P3");
  // Crank-angle data keep whole cycles only: two lines are none.
  EXPECT_FALSE(file->channels[1].loaded);
  FilePtr time = TimeHeader(path, 2, 1);
  time->channels[0].selected = time->channels[1].selected = 1;
  EXPECT_EQ(Load_CSV_File(time.get(), 1, 1, 1, 0, skip_.data(), 0, 1, 0), 1u);
  EXPECT_EQ(time->channels[1].data[1], 6.0f);
}

TEST_F(CsvReader, NamesAndUnitsOnOneLine) {
  const std::string path = Write("\"Cyl 1 (bar)\",Cyl 2,Inj [A],Bad (x\n1,2,3,4\n");
  FilePtr file = CrankHeader(path, 1, 4, 1, 1);
  for (uint32_t i = 0; i < 4; ++i) file->channels[i].selected = 1;
  Load_CSV_File(file.get(), 1, 1, 1, 1, skip_.data(), 0, 1, 0);
  const char* names[] = {"Cyl 1", "Cyl 2", "Inj", "Bad"};
  const char* units[] = {"bar", "", "A", ""};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(file->channels[i].name, names[i]);
    EXPECT_STREQ(file->channels[i].units, units[i]);
  }
}

TEST_F(CsvReader, OnlySelectedChannelsTakeColumns) {
  const std::string path = Write("7,8,9\n10,11,12\n");
  FilePtr file = TimeHeader(path, 3, 0);
  file->channels[1].selected = 1;
  file->channels[1].slope = 2.0;
  file->channels[1].offset = 1.0;
  Load_CSV_File(file.get(), 1, 0, 0, 0, skip_.data(), 0, 1, 0);
  EXPECT_EQ(file->channels[1].data[0], 15.0f);  // the first column, scaled
  EXPECT_EQ(file->channels[1].data[1], 21.0f);
  EXPECT_FALSE(file->channels[0].loaded);
}

TEST_F(CsvReader, HalfCycleResynchronisation) {
  // One sample per degree; the trace starts at firing TDC, half a cycle early.
  std::string text;
  const int rows = 3 * 720 + 360;
  for (int i = 0; i < rows; ++i) text += std::to_string(1.0 + std::cos(2 * M_PI * i / 720.0)) + "\n";
  const std::string path = Write(text);
  FilePtr file = CrankHeader(path, 3, 1, 1, 0);
  ChannelData& c = file->channels[0];
  c.selected = 1;
  c.type = CHANNEL_CYLPR;
  LogCapture log;
  EXPECT_EQ(Load_CSV_File(file.get(), 1, 0, 0, 0, skip_.data(), 0, 1, 0), 3u);
  EXPECT_TRUE(log.Contains("Acquisition is mis-synchronised on channel 0"));
  EXPECT_NEAR(c.data[0], 0.0f, 1e-5);    // -360 degrees: gas-exchange TDC
  EXPECT_NEAR(c.data[360], 2.0f, 1e-5);  // 0 degrees: the peak
  EXPECT_NEAR(c.data[2 * 720 + 360], 2.0f, 1e-5);
}

TEST_F(CsvReader, RawCrankAngleOutputReadsBack) {
  FilePtr written = CrankFile(3, 1, 1);
  for (uint32_t i = 0; i < 3 * 720; ++i) written->channels[0].data[i] = 3.0f * std::sin(0.01f * i) + 0.123456789f;
  const std::string path = (folder_ / "raw.csv").string();
  ASSERT_TRUE(Output_CSV(written.get(), path.c_str(), nullptr, OUTPUT_CA_RAW, false));
  skip_[0] = 1;  // the crank angle column
  FilePtr read = CrankHeader(path, 3, 1, 1, 3);
  read->channels[0].selected = 1;
  ASSERT_EQ(Load_CSV_File(read.get(), 1, 3, 0, 0, skip_.data(), 0, 2, 0), 3u);
  const ChannelData& c = read->channels[0];
  ASSERT_EQ(c.samples_per_cycle, 720u);
  for (uint32_t s = 0; s < 720; ++s) {
    EXPECT_FLOAT_EQ(Get_Channel_Theta(read.get(), s, 0), Get_Channel_Theta(written.get(), s, 0));
    for (uint32_t cycle = 0; cycle < 3; ++cycle) {
      EXPECT_NEAR(Get_Channel_Sample(read.get(), cycle, s, 0), Get_Channel_Sample(written.get(), cycle, s, 0), 1e-6)
          << cycle << " " << s;
    }
  }
}

TEST_F(CsvReader, BadFieldsAndLongLinesAreReported) {
  struct Case {
    std::string text;
    const char* report;
    CsvFormat format = {};
  };
  const CsvFormat german = {';', false, ','};
  const Case cases[] = {
      {"1,2\n3,abc\n", "line 2 column 2: 'abc' is not a number"},
      // from_chars reads these; no sample is one.
      {"1,2\n3,nan\n", "line 2 column 2: 'nan' is not a finite number, a number was expected"},
      {"1,2\nNaN,4\n", "line 2 column 1: 'NaN' is not a finite number"},
      {"1,2\n3,inf\n", "line 2 column 2: 'inf' is not a finite number"},
      {"1,2\n3,-inf\n", "line 2 column 2: '-inf' is not a finite number"},
      {"1,2\n3, +Infinity \n", "line 2 column 2: ' +Infinity ' is not a finite number"},
      {"1;2\n3;-nan\n", "line 2 column 2: '-nan' is not a finite number, a number with a decimal comma was expected",
       german},
      {"1,2\n3,1e39\n", "line 2 column 2: '1e39' lies beyond the range of a sample (3.4e38)"},
      {"1,2\n3,1.00000000000000000000001\n", "line 2 column 2: '1.00000000000000000000001' is longer than 20"},
      {"1,2\n" + std::string(70000, '1') + "\n", "line 2 is longer than 65535 characters"},
      {"1,2\n4,1e999999\n", "'1e999999' is not a number"},
      {"1,2\n3,+\n", "line 2 column 2: '+' is not a number"},
      {"1,2\n+-3,4\n", "line 2 column 1: '+-3' is not a number"},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.text);
    FilePtr file = TimeHeader(path, 2, 0, 2.0f);  // the length given: the lines are not counted first
    file->channels[0].selected = file->channels[1].selected = 1;
    file->channels[1].data[0] = 42.0f;
    LogCapture log;
    EXPECT_EQ(Load_CSV_File(file.get(), 1, 0, 0, 0, skip_.data(), 0, 1, 0, c.format), 0u) << c.report;
    EXPECT_TRUE(log.Contains(c.report)) << c.report;
    // The refusal's reason names the file, for a caller's box.
    EXPECT_EQ(Csv_Refusal().find("CSV file '" + path + "' "), 0u) << Csv_Refusal();
    EXPECT_NE(Csv_Refusal().find(c.report), std::string::npos) << Csv_Refusal();
    EXPECT_EQ(file->channels[1].data[0], 42.0f);  // nothing stored
    EXPECT_FALSE(file->channels[1].loaded);
  }
}

// Columns are read by position: a data line with a field too many or too few, a cell to read
// that is empty and a blank line before more data would each move or replace values. They are
// refused with the line (and column), in every layout but the one of a column per cycle, and
// whatever the separator; blank lines at the end of the file are no data lines.
TEST_F(CsvReader, LinesThatDoNotFitTheirColumnsAreRefusedNamingThem) {
  struct Case {
    std::string text;
    uint32_t layout;
    std::string report;  // empty: the file loads
    CsvFormat format = {};
  };
  const CsvFormat german = {';', false, ','}, semicolons = {';', false, '.'}, three_fields = {'\0', false, '.', 3};
  const Case cases[] = {
      {"1,2\n3,4\n", 1, ""},
      {"1,2\n3,4\n\n \r\n", 1, ""},  // blank lines at the end
      {"1,2\r3,4\r", 1, ""},           // CR alone ends the lines
      {"1;2\n1;;2\n", 1,
       "line 2 holds 3 fields where its first data line (line 1) holds 2, split at ';': a field too many or too few "
       "would move the columns after it",
       semicolons},
      {"1,5;2\n1,5;;2\n", 1, "line 2 holds 3 fields where its first data line (line 1) holds 2", german},
      {"1.5,2\n1.000,5,2\n", 1, "line 2 holds 3 fields where its first data line (line 1) holds 2, split at commas"},
      {"1,2\n3\n", 1, "line 2 holds 1 field where its first data line (line 1) holds 2"},
      {"1,2\n3,4,5\n", 3, "line 2 holds 3 fields where its first data line (line 1) holds 2"},
      {"1,\n3,4\n", 1, "line 1 column 2 is empty, a number was expected"},
      {"1;2\n3; \n", 1, "line 2 column 2 is empty, a number with a decimal comma was expected", german},
      {"1,2\n\n3,4\n", 1, "line 2 is blank, and data lines follow it (line 3)"},
      {"1,2\n3,4\n", 1, "line 1 holds 2 fields where the first file's data lines hold 3", three_fields},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.text);
    FilePtr file = TimeHeader(path, 2, 0, c.report.empty() ? 0.0f : 2.0f);
    file->channels[0].selected = 1;
    file->channels[1].selected = c.layout == 1 ? 1 : 0;
    file->channels[0].data[1] = file->channels[1].data[1] = 42.0f;
    LogCapture log;
    const uint32_t cycles = Load_CSV_File(file.get(), 1, 0, 0, 0, skip_.data(), 0, c.layout, 0, c.format);
    if (c.report.empty()) {
      EXPECT_EQ(cycles, 1u) << c.text << Csv_Refusal();
      EXPECT_EQ(file->channels[0].samples_per_cycle, 2u) << c.text;
      EXPECT_EQ(file->channels[0].data[1], 3.0f) << c.text;
      EXPECT_EQ(Csv_Fields(), 2u) << c.text;
      continue;
    }
    EXPECT_EQ(cycles, 0u) << c.text;
    EXPECT_EQ(Csv_Refusal(), "CSV file '" + path + "' " + Csv_Refusal().substr(path.size() + 12)) << c.text;
    EXPECT_NE(Csv_Refusal().find(c.report), std::string::npos) << c.text << "\n" << Csv_Refusal();
    EXPECT_TRUE(log.Has(LOG_ERROR, Csv_Refusal() + "\n")) << c.text;
    EXPECT_EQ(file->channels[0].data[1], 42.0f) << c.text;  // nothing stored
    EXPECT_FALSE(file->channels[0].loaded) << c.text;
  }
  // A column to read that no data line holds is named with the fields the lines hold.
  const std::string path = Write("1,2\n3,4\n");
  FilePtr file = TimeHeader(path, 3, 0);
  file->channels[0].selected = file->channels[1].selected = file->channels[2].selected = 1;
  EXPECT_EQ(Load_CSV_File(file.get(), 1, 0, 0, 0, skip_.data(), 0, 1, 0), 0u);
  EXPECT_NE(Csv_Refusal().find("line 1 has no column 3, a column to import: its data lines hold 2 fields"),
            std::string::npos)
      << Csv_Refusal();
}

// Numbers in every form a file may hold read as std::from_chars reads them: the plain
// decimals the fast path takes (with up to 15 digits, signs, points at either end) and the
// rest it leaves to from_chars (more digits, exponents, a plus sign, spaces).
TEST_F(CsvReader, NumbersReadAsFromCharsReadsThem) {
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "5.",
                                    ".5",
                                    "-.5",
                                    "007.250",
                                    "1e3",
                                    "1E-2",
                                    " 1.5 ",
                                    "+2.5",
                                    "-1e-5",
                                    "123456789012345",
                                    "1234567890123456",
                                    "0.1234567890123456",
                                    "99999999999999.9",
                                    "-4.94e-324"};
  std::mt19937_64 random(5);
  for (int i = 0; i < 3000; ++i) {
    std::string digits = std::to_string(random() % 1000000000000000ull);
    digits = digits.substr(0, 1 + random() % digits.size());
    const size_t point = random() % (digits.size() + 2);
    if (point <= digits.size()) digits.insert(point, ".");
    texts.push_back((random() % 2 ? "-" : "") + digits);
  }
  std::string file_text;
  for (const std::string& t : texts) file_text += t + "\n";
  FilePtr file = TimeHeader(Write(file_text), 1, 0);
  file->channels[0].selected = 1;
  ASSERT_EQ(Load_CSV_File(file.get(), 1, 0, 0, 0, skip_.data(), 0, 1, 0), 1u);
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string_view text = texts[i];
    while (text.front() == ' ') text.remove_prefix(1);
    while (text.back() == ' ') text.remove_suffix(1);
    if (text.front() == '+') text.remove_prefix(1);
    double expected = 0;
    ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), expected).ec, std::errc()) << texts[i];
    EXPECT_EQ(file->channels[0].data[i], static_cast<float>(expected * 1.0 + 0.0)) << texts[i];
  }
}

// One column per cycle: lines are gathered and stored cycle by cycle; the room after the last
// cycle keeps what it held, and a load that fails stores nothing.
TEST_F(CsvReader, ColumnPerCycleStoresEveryLineAndKeepsTheRoomAfter) {
  std::string text;
  const uint32_t cycles = 5, lines = 720;  // of 720 samples a cycle, in blocks of lines that do not divide 720
  for (uint32_t s = 0; s < lines; ++s) {
    for (uint32_t c = 0; c < cycles; ++c) text += (c ? "," : "") + std::to_string(s * 10 + c) + ".5";
    text += "\n";
  }
  const std::string path = Write(text);
  FilePtr file = CrankHeader(path, cycles, 1, 1, 0);
  file->channels[0].selected = 1;
  ChannelData& c = file->channels[0];
  ASSERT_EQ(c.samples_per_cycle, 720u);
  for (uint32_t k = cycles * 720; k < (cycles + 2) * 720; ++k) c.data[k] = 7.0f;
  ASSERT_EQ(Load_CSV_File(file.get(), 1, 0, 0, 0, skip_.data(), 0, 2, 0), cycles);
  for (uint32_t cycle = 0; cycle < cycles; ++cycle)
    for (uint32_t s = 0; s < 720; ++s)
      ASSERT_EQ(c.data[cycle * 720 + s], static_cast<float>(s * 10 + cycle + 0.5)) << cycle << " " << s;
  for (uint32_t k = cycles * 720; k < (cycles + 2) * 720; ++k) ASSERT_EQ(c.data[k], 7.0f) << k;

  const size_t line_100 = [&] {
    size_t at = 0;
    for (int k = 0; k < 100; ++k) at = text.find('\n', at) + 1;
    return at;
  }();
  const std::string bad = Write(text.substr(0, line_100) + "1,2,x,4,5\n" + text.substr(line_100));
  FilePtr failing = CrankHeader(bad, cycles, 1, 1, 0);
  failing->channels[0].selected = 1;
  failing->channels[0].data[0] = 42.0f;
  float* before = failing->channels[0].data;
  LogCapture log;
  EXPECT_EQ(Load_CSV_File(failing.get(), 1, 0, 0, 0, skip_.data(), 0, 2, 0), 0u);
  EXPECT_EQ(failing->channels[0].data, before);
  EXPECT_EQ(failing->channels[0].data[0], 42.0f);
}

// One column per cycle with skipped columns: the usual line (plain decimals only) and every
// other shape of line -- quotes, tabs, spaces, signs, exponents, long digit runs -- give the
// values from_chars gives each field.
TEST_F(CsvReader, ColumnPerCycleReadsEveryShapeOfLine) {
  struct Line {
    std::string text;
    float values[4];
  };
  // Columns 0 (the crank angle) and 3 are skipped; the cycles are columns 1, 2, 4 and 5.
  const Line lines[] = {
      {"-90.0,1.5,-2.25,x,3,4.125", {1.5f, -2.25f, 3.0f, 4.125f}},
      {"a\t0.5\t.5\tskip me\t5.\t-0", {0.5f, 0.5f, 5.0f, 0.0f}},  // -0 scaled: -0 * 1 + 0
      {"0,\"1.25\",2,\"s,t\",3,4", {1.25f, 2.0f, 3.0f, 4.0f}},
      {"0, 1.5 ,+2,y,1e2,-1E-1", {1.5f, 2.0f, 100.0f, -0.1f}},
      {"0,1.2345678901234567,3,y,0.1234567890123456,99999999999999.9",
       {static_cast<float>(1.2345678901234567), 3.0f, static_cast<float>(0.1234567890123456),
        static_cast<float>(99999999999999.9)}},
      {"0,6.5,7.5,y,8.5,9.5\r", {6.5f, 7.5f, 8.5f, 9.5f}},
  };
  // A cycle holds 720 lines: the shapes, then plain lines.
  std::string text;
  for (const Line& line : lines) text += line.text + "\n";
  for (size_t s = std::size(lines); s < 720; ++s) text += "0,1,2,y,3,4\n";
  skip_[0] = skip_[3] = 1;
  const uint32_t cycles = 4;
  FilePtr file = CrankHeader(Write(text), cycles, 1, 1, 0);
  file->channels[0].selected = 1;
  LogCapture log;
  ASSERT_EQ(Load_CSV_File(file.get(), 1, 0, 0, 0, skip_.data(), 0, 2, 0), cycles) << Csv_Refusal() << Csv_Left_Out();
  const ChannelData& c = file->channels[0];
  for (size_t s = 0; s < std::size(lines); ++s)
    for (uint32_t cycle = 0; cycle < cycles; ++cycle)
      EXPECT_EQ(std::bit_cast<uint32_t>(c.data[cycle * c.samples_per_cycle + s]),
                std::bit_cast<uint32_t>(lines[s].values[cycle]))
          << lines[s].text << " cycle " << cycle;
  EXPECT_EQ(Csv_Left_Out(), "");

  // The column limit holds for the usual line too, even where the cycles end well before it.
  std::string wide = "0,1,2,y,3,4";
  for (uint32_t i = 7; i <= kMaxCsvColumns; ++i) wide += ",9";  // 2000 fields
  for (const auto& [extra, loads] : {std::pair{std::string(), true}, std::pair{std::string(",9"), false}}) {
    std::string wide_text;
    for (int s = 0; s < 720; ++s) wide_text += wide + extra + "\n";
    FilePtr w = CrankHeader(Write(wide_text), cycles, 1, 1, 0);
    w->channels[0].selected = 1;
    LogCapture wide_log;
    EXPECT_EQ(Load_CSV_File(w.get(), 1, 0, 0, 0, skip_.data(), 0, 2, 0), loads ? cycles : 0u) << extra;
    EXPECT_EQ(wide_log.Contains("line 1 has more than 2000 columns"), !loads);
  }
}

// One column per cycle: a line may end before the last columns, whose cycles then lack a
// sample, as an empty cell does. The cycles at the end that lack samples are left out and
// named (how many samples, the first line and column); a cycle that lacks samples before a
// whole one, a line with more fields than the first and too few lines for a cycle are refused.
TEST_F(CsvReader, ColumnPerCycleLeavesOutCyclesCutAtTheEndAndRefusesGaps) {
  struct Case {
    const char* what;
    std::function<std::string(int line)> line;  // the data line of a sample (0-719)
    uint32_t lines = 720;
    uint32_t whole;        // the cycles imported; 0: refused
    std::string report;    // what Csv_Left_Out or the refusal says
    CsvFormat format = {};
  };
  const auto cells = [](int s, int count, const char* separator = ",") {
    std::string text = std::to_string(s - 360);
    for (int c = 0; c < count; ++c) text += separator + std::to_string(c * 1000 + s) + ".5";
    return text;
  };
  const Case cases[] = {
      {"whole", [&](int s) { return cells(s, 3); }, 720, 3, ""},
      {"the last column 100 lines short, the lines ending early",
       [&](int s) { return cells(s, s < 620 ? 3 : 2); }, 720, 2,
       "holds 2 whole cycles: cycle 3 is not whole and is not imported; 100 samples are missing, the first at line "
       "621 column 4 (the line ends before it)"},
      {"the last column 100 lines short, in empty cells as a spreadsheet writes them",
       [&](int s) { return s < 620 ? cells(s, 3) : cells(s, 2) + ","; }, 720, 2,
       "holds 2 whole cycles: cycle 3 is not whole and is not imported; 100 samples are missing, the first at line "
       "621 column 4 (an empty cell)"},
      {"the last two columns short",
       [&](int s) { return s < 700 ? cells(s, 3) : s < 710 ? cells(s, 2) + "," : cells(s, 1) + ",,"; }, 720, 1,
       "holds 1 whole cycle: cycles 2 to 3 are not whole and are not imported; 30 samples are missing, the first at "
       "line 711 column 3 (an empty cell)"},
      {"one empty cell of the last cycle, semicolons",
       [&](int s) { return s == 5 ? cells(s, 2, ";") + ";" : cells(s, 3, ";"); }, 720, 2,
       "holds 2 whole cycles: cycle 3 is not whole and is not imported; 1 samples are missing, the first at line 6 "
       "column 4 (an empty cell)",
       {';', false, '.'}},
      {"an empty cell before whole cycles",
       [&](int s) { return s == 9 ? std::to_string(s) + ",1,,3" : cells(s, 3); }, 720, 0,
       "line 10 column 3 is empty, a sample of cycle 2 was expected: the cycle lacks samples, and whole cycles follow "
       "it"},
      {"a doubled separator",
       [&](int s) { return s == 9 ? cells(s, 1, ";") + ";;1;2" : cells(s, 3, ";"); }, 720, 0,
       "line 10 holds 5 fields where its first data line (line 1) holds 4, split at ';': a field too many or too few "
       "would move the columns after it",
       {';', false, '.'}},
      {"a line too few", [&](int s) { return cells(s, 3); }, 719, 0,
       "holds 719 of the 720 data lines a cycle needs after line 0: no cycle is whole"},
      {"a blank line", [&](int s) { return s == 9 ? std::string() : cells(s, 3); }, 720, 0,
       "line 10 is blank, and data lines follow it (line 11)"},
  };
  skip_[0] = 1;
  for (const Case& c : cases) {
    std::string text;
    for (uint32_t s = 0; s < c.lines; ++s) text += c.line(int(s)) + "\n";
    const std::string path = Write(text);
    FilePtr file = CrankHeader(path, 3, 1, 1, 0);
    file->channels[0].selected = 1;
    float* before = file->channels[0].data;
    LogCapture log;
    EXPECT_EQ(Load_CSV_File(file.get(), 1, 0, 0, 0, skip_.data(), 0, 2, 0, c.format), c.whole) << c.what;
    const std::string said = c.whole == 0 ? Csv_Refusal() : Csv_Left_Out();
    if (c.report.empty())
      EXPECT_EQ(said, "") << c.what;
    else
      EXPECT_EQ(said, "CSV file '" + path + "' " + c.report) << c.what;
    if (c.whole == 0) {
      EXPECT_EQ(file->channels[0].data, before) << c.what;
      continue;
    }
    EXPECT_EQ(file->number_of_cycles, c.whole) << c.what;
    const ChannelData& channel = file->channels[0];
    for (uint32_t cycle = 0; cycle < c.whole; ++cycle)
      for (uint32_t s : {0u, 5u, 619u, 719u})
        EXPECT_EQ(channel.data[cycle * 720 + s], float(cycle * 1000 + s) + 0.5f) << c.what << " " << cycle << " " << s;
  }
}

TEST_F(CsvReader, QuotedFieldsMayHoldSeparatorsAndLineBreaks) {
  const std::string path = Write("\"a,\"\"b\"\"\",\"two\r\nlines\"\r\n1,2\r\n");
  FilePtr file = TimeHeader(path, 2, 1);
  file->channels[0].selected = file->channels[1].selected = 1;
  Load_CSV_File(file.get(), 1, 1, 1, 0, skip_.data(), 0, 1, 0);
  EXPECT_STREQ(file->channels[0].name, "a,\"b\"");
  EXPECT_STREQ(file->channels[1].name, "two\r\nlines");
  EXPECT_EQ(file->channels[1].data[0], 2.0f);
}

TEST_F(CsvReader, Refusals) {
  FilePtr file(Create_FileData());
  uint32_t resolution = 1, header_lines = 0;
  float length = 0;
  LogCapture log;
  EXPECT_EQ(load_csv_file_header(file.get(), "/nonexistent.csv", nullptr, &resolution, ABSCISSA_CRANKANGLE, &length,
                                 &header_lines, nullptr),
            0);
  EXPECT_TRUE(log.Contains("You must specify the number of cycles to be greater than zero"));
  EXPECT_EQ(load_csv_file_header(file.get(), "/nonexistent.csv", nullptr, &resolution, ABSCISSA_CYCLE, &length,
                                 &header_lines, nullptr),
            0);
  EXPECT_TRUE(log.Contains("Abscissa type must be crank angle or time based"));
  EXPECT_EQ(load_csv_file_header(file.get(), "/nonexistent.csv", nullptr, &resolution, ABSCISSA_TIME, &length,
                                 &header_lines, nullptr),
            0);
  EXPECT_TRUE(log.Contains("You must specify the number of channels"));
  file->number_of_channels = 1;
  EXPECT_EQ(load_csv_file_header(file.get(), "/nonexistent.csv", nullptr, &resolution, ABSCISSA_TIME, &length,
                                 &header_lines, nullptr),
            0);
  EXPECT_TRUE(log.Contains("CSV File '/nonexistent.csv' could not be opened"));
  EXPECT_EQ(Load_CSV_File(file.get(), 1, 0, 0, 0, nullptr, 0, 1, 0), 0u);
  EXPECT_TRUE(log.Contains("CSV file has not been pre-loaded."));
}

// A file whose lines are all header lines stores nothing in any layout, and says so.
TEST_F(CsvReader, NoDataLineGivesNoCycles) {
  const std::string path = Write("1,2,3\n4,5,6\n7,8,9\n");
  for (uint32_t layout : {1u, 2u, 3u}) {
    FilePtr file = CrankHeader(path, 4, 1, 1, 3);
    file->channels[0].selected = 1;
    file->channels[0].data[0] = 42.0f;
    LogCapture log;
    EXPECT_EQ(Load_CSV_File(file.get(), 1, 3, 0, 0, skip_.data(), 0, layout, 0), 0u) << layout;
    EXPECT_EQ(file->channels[0].data[0], 42.0f) << layout;
    EXPECT_TRUE(log.Has(LOG_WARNING, "CSV file '" + path + "' holds no data line after line 3\n")) << layout;
  }
}
