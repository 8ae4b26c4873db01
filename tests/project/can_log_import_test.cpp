// Decoding a CAN log with a DBC database: which lines are taken, the raw-frame log line, and
// the decoded values against canmatrix's decoding of the same frames from the same database.
#include "project/can_log_import.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/can/canmatrix_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_path.h"

namespace {

namespace fs = std::filesystem;
using kordal::project::CANLogFrame;

constexpr const char* kDatabase =
    "VERSION \"\"\n\nBU_: ECU\n\n"
    "BO_ 416 Speed: 2 ECU\n"
    " SG_ Low : 0|8@1+ (0.5,-10) [0|0] \"km/h\" ECU\n"
    " SG_ High : 8|8@1- (1,0) [0|0] \"\" ECU\n";

TEST(CANLogLine, TakenOnlyWhenTheBytesMatchTheLength) {
  struct Case {
    const char* line;
    bool taken;
    uint32_t identifier;
    uint32_t length;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"1 0.5 Rx 1A0 2 41 42", true, 0x1A0, 2, {0x41, 0x42}},
      {"1 0.5 Rx 1A0 3 41 42", false, 0x1A0, 3, {}},
      {"17 12.25 Tx 18FF0012 8 1 2 3 4 5 6 7 ff", true, 0x18FF0012, 8, {1, 2, 3, 4, 5, 6, 7, 0xFF}},
      {"2 0.75 Rx 7FF 0", true, 0x7FF, 0, {}},
      {"3 1.0 Rx 100 9 1 2 3 4 5 6 7 8 9", false, 0x100, 9, {}},
      {"4 1.0 Rx 100", false, 0x100, 0, {}},
      // Bytes are read by position: a token of three digits, which gave two bytes, or one too
      // many is no frame.
      {"5 1.0 Rx 1A0 2 123", false, 0x1A0, 2, {}},
      {"5 1.0 Rx 1A0 3 123 4", false, 0x1A0, 3, {}},
      {"6 1.0 Rx 1A0 2 41 42 43", false, 0x1A0, 2, {}},
      {"7 1.0 Rx 1A0 2 4x 42", false, 0x1A0, 2, {}},
      // Every field is its whole token, held to what its type holds: a length the C "%u" wraps
      // (4294967298 read as 2), a frame number of seven digits (which "%6u" split, moving every
      // field after it), a signed or hexadecimal number, a stamp with letters after it, a
      // direction of three characters and an identifier with "0x" are no frame.
      {"1 0.5 Rx 1A0 4294967298 41 42", false, 0, 0, {}},
      {"1 0.5 Rx 1A0 -4294967294 41 42", false, 0, 0, {}},
      {"1 0.5 Rx 1A0 +2 41 42", false, 0, 0, {}},
      {"1 0.5 Rx 1A0 0x2 41 42", false, 0, 0, {}},
      {"1234567 0.5 Rx 1A0 2 41", false, 0, 0, {}},
      {"-1 0.5 Rx 1A0 2 41 42", false, 0, 0, {}},
      {"1 0.5s Rx 1A0 2 41 42", false, 0, 0, {}},
      {"1 nan Rx 1A0 2 41 42", false, 0, 0, {}},
      {"1 0.5 Rxx 1A0 2 41 42", false, 0, 0, {}},
      {"1 0.5 Rx 0x1A0 2 41 42", false, 0, 0, {}},
      {"1 0.5 Rx 11A0A0A0A 2 41 42", false, 0, 0, {}},
      {"123456 -0.5 R 1a0 02 41 42", true, 0x1A0, 2, {0x41, 0x42}},
      {"date Mon Dec 19 12:00:00 2026", false, 0, 0, {}},
      {"", false, 0, 0, {}},
  };
  for (const Case& c : cases) {
    CANLogFrame frame;
    EXPECT_EQ(kordal::project::ParseCANLogLine(c.line, &frame), c.taken) << c.line;
    if (!c.taken) continue;
    EXPECT_EQ(frame.identifier, c.identifier) << c.line;
    EXPECT_EQ(frame.length, c.length) << c.line;
    for (std::size_t b = 0; b < 8; ++b) EXPECT_EQ(frame.data[b], b < c.bytes.size() ? c.bytes[b] : 0) << c.line;
  }
  CANLogFrame frame;
  ASSERT_TRUE(kordal::project::ParseCANLogLine("1 0.5 Rx 1A0 2 41 42", &frame));
  EXPECT_EQ(kordal::project::CANLogFrameText(frame), "000001A0: 02 41 42 00 00 00 00 00 00");
}

class CANLogImport : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_);
    kordal::test::WriteTextFile(Database(), kDatabase);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Database() const { return (folder_ / "cell.dbc").string(); }
  std::string Log(const std::string& text) const {
    const std::string path = (folder_ / "run.asc").string();
    kordal::test::WriteTextFile(path, text);
    return path;
  }
  // The decoded values the log shows, "name value" as canmatrix prints them.
  std::vector<std::string> Decoded() const {
    std::vector<std::string> values;
    for (const std::string& entry : log_.Entries()) {
      const std::string prefix = "DBC::DecodeMessage: ";
      if (entry.rfind(prefix, 0) != 0) continue;
      const std::string rest = entry.substr(prefix.size());
      const std::size_t colon = rest.find(": ");
      values.push_back(rest.substr(0, colon) + " " + std::to_string(std::stod(rest.substr(colon + 2))));
    }
    return values;
  }

  fs::path folder_ = kordal::test::UniqueTempPath("kordal_can_log");
  LogCapture log_{LOG_NOTICE};  // the decoded values are notices
};

TEST_F(CANLogImport, KnownFramesAreLoggedAndDecodedAsCanmatrixDecodesThem) {
  const std::string log = Log(
      "date Mon Dec 19 12:00:00 2026\r\n"
      "1 0.5 Rx 1A0 2 41 42\r\n"
      "2 0.6 Rx 1A0 3 41 42\r\n"  // three bytes announced, two given
      "3 0.7 Rx 2B0 2 01 02\r\n"  // not in the database
      "\r\n"
      "4 0.8 Rx 1A0 2 14 FE\n");
  kordal::project::LoadCANLog(log, Database());
  std::vector<std::string> frames;
  for (const std::string& entry : log_.Entries())
    if (entry.find("DBC::") == std::string::npos && entry.find("CAN log") == std::string::npos)
      frames.push_back(entry);
  // The lines that hold no frame are named, the blank one aside.
  EXPECT_TRUE(log_.Has(LOG_WARNING, "CAN log '" + log + "': 2 lines are no frame of the layout and are passed over "
                                    "(line 1, 3)\n"));
  EXPECT_EQ(frames, (std::vector<std::string>{"000001A0: 02 41 42 00 00 00 00 00 00",
                                              "000001A0: 02 14 FE 00 00 00 00 00 00"}));
  kordal::test::WriteTextFile((folder_ / "frames.txt").string(), "Speed 4142\nSpeed 14FE\n");
  std::vector<std::string> expected;
  for (const std::string& line : kordal::test::RunCanmatrix("decode " + Database() + " " + (folder_ / "frames.txt").string())) {
    std::istringstream fields(line);
    std::string message, signal, value;
    if (!(fields >> message >> signal >> value) || message != "Speed") continue;  // canmatrix's own notices
    expected.push_back(signal + " " + std::to_string(std::stod(value)));
  }
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_EQ(Decoded(), expected);
  EXPECT_TRUE(log_.Boxes().empty());
}

TEST_F(CANLogImport, ADatabaseOrLogThatDoesNotOpenGivesNothing) {
  const std::string log = Log("1 0.5 Rx 1A0 2 41 42\n");
  kordal::test::WriteTextFile((folder_ / "broken.dbc").string(), std::string("BO_ 1 A: 8 ECU\n\0\x01", 18));
  for (const auto& [log_path, database] :
       {std::pair{log, (folder_ / "missing.dbc").string()}, std::pair{log, (folder_ / "broken.dbc").string()},
        std::pair{(folder_ / "missing.asc").string(), Database()}}) {
    log_.Clear();
    kordal::project::LoadCANLog(log_path, database);
    for (const std::string& entry : log_.Entries()) EXPECT_EQ(entry.find("000001A0"), std::string::npos) << entry;
    EXPECT_TRUE(log_.Boxes().empty());
  }
}

TEST_F(CANLogImport, ALineLongerThanAPieceIsReadInPieces) {
  // 1023 characters of padding end the first piece; the frame starts the second.
  const std::string log = Log(std::string(1023, ' ') + "1 0.5 Rx 1A0 2 41 42\n");
  kordal::project::LoadCANLog(log, Database());
  EXPECT_TRUE(log_.Contains("000001A0: 02 41 42 00 00 00 00 00 00"));
}

}  // namespace
