// The low-speed log: its schedule in time units and in cycles, its alarm, record and comment
// lines, its file (opened lazily, appended to, numbered, refused) and its columns, on a live
// ring of 100 cycles with injected clocks.
#include "project/low_speed_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/hand_over.h"
#include "daq/hardware_templates.h"
#include "daq/records.h"
#include "diagram/plot_list.h"
#include "tests/project/alarm_fixture.h"
#include "tests/support/time_zone.h"

namespace {

using kordal::project::CommentField;
using kordal::project::LogClocks;
using kordal::project::LogRateMicroseconds;
using kordal::project::LogText;
using kordal::project::LowSpeedLog;

// Slots run from 0 to 99 while display_cycle counts from 1, so display_cycle 1 logs slot 0 and
// display_cycle 100 logs slot 99.
constexpr uint32_t kRing = 100;
constexpr std::time_t kMidnight = 1709769600;  // 2024.03.07 00:00:00 UTC

TEST(LogRate, MicrosecondsPerUnit) {
  // Types 1 to 4 are milliseconds, seconds, minutes and hours. Cycles (5) and the unknown types 0
  // and 77 fall back to 1000 us.
  const struct {
    uint32_t type;
    uint64_t us;
  } cases[] = {{1, 1000}, {2, 1'000'000}, {3, 60'000'000}, {4, 3'600'000'000}, {5, 1000}, {0, 1000}, {77, 1000}};
  for (const auto& c : cases) {
    EXPECT_EQ(LogRateMicroseconds(500, c.type), c.us) << c.type;
    EXPECT_EQ(LogRateMicroseconds(0, c.type), c.us) << "the rate plays no part";
  }
}

TEST(LogText, AsciiFieldsAndComments) {
  // The literal is split because a hex escape takes in as many hex digits as follow: "\xB0C" would
  // be read as one escape. The two bytes of the degree sign become a single underscore.
  EXPECT_EQ(LogText("\xC2\xB0"
                    "C",
                    9),
            "_C");
  EXPECT_EQ(LogText("\xE2\x82\xAC"
                    "1\xF0\x9F\x98\x80",
                    9),
            "_1_")
      << "one _ per character";
  EXPECT_EQ(LogText("\xFF\x80x", 9), "__x") << "stray bytes";
  EXPECT_EQ(LogText("TEMPERATURE", 9), "TEMPERATU");
  // A comma or a quote puts the field in quotes, and inner quotes are doubled; a space alone does
  // not. Control characters, DEL and non-ASCII characters turn into underscores, so "\r\n" gives
  // "__" and a comment can't begin a line of its own. Text beyond 255 characters is cut.
  const struct {
    std::string comment, field;
  } cases[] = {
      {"oil change", "oil change"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"x\r\n2024.03.07 00:00:00,Alarm 1 SET", "\"x__2024.03.07 00:00:00,Alarm 1 SET\""},
      {"tab\there\x7F", "tab_here_"},
      {"\xC2\xB0", "_"},
      {std::string(300, 'c'), std::string(255, 'c')},
  };
  for (const auto& c : cases) EXPECT_EQ(CommentField(c.comment), c.field) << c.comment;
}

class LowSpeedLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep the folder apart from those of tests running at the same time.
    // It is emptied first in case an earlier process with the same id left files behind.
    folder_ =
        std::filesystem::path(::testing::TempDir()) /
        ("lslog_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    DAQStructure& daq = ring_.daq;
    daq.ls_log_file = Path("log_001.csv");
    daq.ls_log_auto_increment = 0;
    // The starting point is one record per cycle with logging on and the acquisition running;
    // tests change only what they need before they construct the log.
    daq.ls_log_rate = 1;
    daq.ls_log_rate_type = kordal::project::LOG_RATE_CYCLES;
    daq.ls_log_state = LS_LOG_LOGGING;
    daq.daq_status = DAQ_RUNNING;
    // A slot's speed equals its index, so a logged value tells which slot was read: 41.000000
    // means slot 41, reached with display_cycle 42.
    for (uint32_t s = 0; s < kRing; ++s) ring_.Speed()[s] = static_cast<float>(s);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Path(const char* name) const { return (folder_ / name).string(); }
  // Both clocks derive from now_us_, so moving that one field moves the schedule and the stamps
  // together. Integer division drops the fraction: 10'500'000 us is stamped 00:00:10. The lambdas
  // hold the fixture's this pointer, so a log must not outlive the fixture.
  LogClocks Clocks() {
    return LogClocks{[this] { return now_us_; },
                     [this] { return kMidnight + static_cast<std::time_t>(now_us_ / 1'000'000); }};
  }
  void AddSpeed() { ASSERT_TRUE(AddLSLogChannel(&ring_.daq, "SPEED", 3)); }
  // As the recording thread starts the log.
  void Start(LowSpeedLog& log) {
    // The items are resolved before Begin, so the log starts with descriptions and sources already
    // looked up from the channels.
    kordal::project::ResolveLSLogItems(&ring_.daq);
    log.Begin(ring_.daq);
  }
  // Builds the record directly instead of going through AddLSLogChannel or AddLSLogResult, which
  // lets a test add an item whose channel or result does not exist. The item joins the
  // acquisition's list, so the caller must not free it.
  LSLogChannel* AddItem(const char* name, uint32_t kind, const char* channel, uint32_t type) {
    auto* item = kordal::daq::NewRecord<LSLogChannel>();
    item->name = name;
    item->source_kind = kind;
    std::snprintf(item->source_channel_name, sizeof item->source_channel_name, "%s", channel);
    item->type_index = type;
    item->statistic = -1;
    kordal::daq::AppendRecord(&ring_.daq.ls_log_channels, item);
    return item;
  }
  // The file's lines, each of which must end with "\r\n".
  std::vector<std::string> Lines(const std::string& path) const {
    // Binary mode keeps the "\r" visible to the check below. A file that does not exist reads as
    // empty and gives no lines.
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_TRUE(end > start && text[end - 1] == '\r') << "line " << lines.size() << " of " << path;
      // For a bare "\n", end equals start and end - start - 1 would wrap around to a huge length;
      // the condition yields an empty line instead, after the expectation above has already
      // failed.
      lines.push_back(text.substr(start, end > start ? end - start - 1 : 0));
    }
    // start lies just past the last newline, so it equals the text's size only when nothing
    // follows that newline.
    EXPECT_EQ(start, text.size()) << "unfinished last line";
    return lines;
  }
  // The name is read at the time of the call, so this follows a test that changes ls_log_file, or
  // a log that moves it on to the next number.
  std::vector<std::string> Lines() const { return Lines(ring_.daq.ls_log_file); }

  // Stamps are compared as UTC text built on kMidnight, so the time zone of the machine must not
  // shift them.
  ScopedTimeZone zone_{"UTC"};
  alarm_test::LiveRing ring_{kRing};
  int64_t now_us_ = 0;
  std::filesystem::path folder_;
};

TEST_F(LowSpeedLogTest, HalfSecondRecordsShareTheirSecondsStampAndALatePassWritesOne) {
  AddSpeed();
  ring_.daq.ls_log_rate = 500;
  ring_.daq.ls_log_rate_type = kordal::project::LOG_RATE_MILLISECONDS;
  LowSpeedLog log(Clocks());
  Start(log);
  // Passes every 100 ms from 10.0 s to 11.9 s, the newest cycle moving on each time.
  for (int k = 0; k < 20; ++k) {
    // Records fall due at 10.0, 10.5, 11.0 and 11.5 s, at k = 0, 5, 10 and 15. display_cycle is k
    // + 1, so they read slots 0, 5, 10 and 15.
    now_us_ = 10'000'000 + k * 100'000;
    ring_.daq.display_cycle = static_cast<uint32_t>(k + 1);
    log.Pass(&ring_.daq);
  }
  // 4.3 s late, then two more passes: one record for the missed periods, then the schedule
  // on whole half seconds again.
  for (int64_t at : {16'200'000, 16'400'000, 16'500'000}) {
    // The pass at 16.2 s writes one record for the periods due since 12.0 s. The next is due at
    // 16.5 s, not 16.7 s, so the pass at 16.4 s writes nothing.
    now_us_ = at;
    ring_.daq.display_cycle = 42;
    log.Pass(&ring_.daq);
  }
  // The first two lines are the column names and the units; SPEED has no unit, which leaves its
  // field empty. Stamps have whole seconds only, so 10.0 s and 10.5 s look alike.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Time,SPEED", "-,", "2024.03.07 00:00:10,0.000000",
                                               "2024.03.07 00:00:10,5.000000", "2024.03.07 00:00:11,10.000000",
                                               "2024.03.07 00:00:11,15.000000", "2024.03.07 00:00:16,41.000000",
                                               "2024.03.07 00:00:16,41.000000"}));
}

TEST_F(LowSpeedLogTest, EveryTenthCycleOfTheRingOncePerPassAcrossTheWrap) {
  AddSpeed();
  ring_.daq.ls_log_rate = 10;
  LowSpeedLog log(Clocks());
  Start(log);
  std::vector<uint32_t> cycles;
  // The second pass sees the same display_cycle and must neither count it again nor write a
  // record.
  for (uint32_t c = 1; c <= kRing; ++c) cycles.insert(cycles.end(), {c, c});  // two passes a cycle
  for (uint32_t c = 1; c <= 25; ++c) cycles.push_back(c);                     // the ring wraps
  // The last record before the jump was cycle 20, so cycles 30, 40, 50 and 60 are now due. Three
  // passes write the first three from slots 29, 39 and 49. A record takes the cycle that was due,
  // not the newest one.
  cycles.insert(cycles.end(), {60, 60, 60});                                  // 35 cycles at once: one record a pass
  for (uint32_t c : cycles) {
    ring_.daq.display_cycle = c;
    log.Pass(&ring_.daq);
  }
  std::vector<std::string> values;
  // Cutting up to the first comma removes the stamp. The two heading lines become "SPEED" and an
  // empty string.
  for (const std::string& line : Lines()) values.push_back(line.substr(line.find(',') + 1));
  std::vector<std::string> expected = {"SPEED", ""};
  for (int slot : {9, 19, 29, 39, 49, 59, 69, 79, 89, 99, 9, 19, 29, 39, 49})
    expected.push_back(std::to_string(slot) + ".000000");
  EXPECT_EQ(values, expected);
}

TEST_F(LowSpeedLogTest, AZeroRateCountsAsOne) {
  AddSpeed();
  ring_.daq.ls_log_rate = 0;
  LowSpeedLog log(Clocks());
  Start(log);
  for (uint32_t c : {1, 2, 3}) {
    ring_.daq.display_cycle = c;
    log.Pass(&ring_.daq);
  }
  EXPECT_EQ(Lines().size(), 2u + 3u) << "cycles 1, 2 and 3";
  // The second log gets its own file, so its line count starts afresh.
  ring_.daq.ls_log_file = Path("timed.csv");
  ring_.daq.ls_log_rate_type = kordal::project::LOG_RATE_SECONDS;
  LowSpeedLog timed(Clocks());
  Start(timed);
  // display_cycle stays at 3 here: a schedule in time units writes its record even when no new
  // cycle has arrived. The pass at 0.5 s falls inside the one-second period and adds nothing.
  for (int64_t at : {0, 500'000, 1'000'000}) {
    now_us_ = at;
    timed.Pass(&ring_.daq);
  }
  EXPECT_EQ(Lines().size(), 2u + 2u) << "0 s and 1 s";
}

TEST_F(LowSpeedLogTest, AlarmLinesPrecedeTheRecordAndCommentsStayOneField) {
  AddSpeed();
  AlarmDefinition* first = ring_.Alarm(1, 0);
  AlarmDefinition* third = ring_.Alarm(3, 0);
  LowSpeedLog log(Clocks());
  Start(log);
  now_us_ = 5'000'000;
  // log_event hands an alarm's change over to the log, which writes the line and resets the field
  // to 0. ALARM_FAILED is written as SET and ALARM_OK as CLEAR.
  third->log_event = ALARM_FAILED;
  ring_.daq.display_cycle = 1;
  log.Pass(&ring_.daq);
  EXPECT_EQ(third->log_event, 0u);
  EXPECT_EQ(first->log_event, 0u);
  now_us_ = 6'000'000;
  third->log_event = ALARM_OK;
  // Alarm 1 is set after alarm 3 but is logged first: the lines of one pass follow the alarm
  // numbers, not the order of the assignments.
  first->log_event = ALARM_FAILED;
  // The comment imitates an alarm line after a line break. It has to end up as one quoted field,
  // with the break turned into "__".
  ring_.daq.ls_log_comment = "oil,\r\n2024.03.07 00:00:06,Alarm 2 SET";
  ring_.daq.ls_log_comment_pending = 1;
  // Alarm and comment lines do not wait for a record to be due.
  log.Pass(&ring_.daq);  // no new cycle: no record
  EXPECT_EQ(ring_.daq.ls_log_comment_pending.load(), 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "Time,SPEED",
                         "-,",
                         "2024.03.07 00:00:05,Alarm 3 SET",
                         "2024.03.07 00:00:05,0.000000",
                         "2024.03.07 00:00:06,Alarm 1 SET",
                         "2024.03.07 00:00:06,Alarm 3 CLEAR",
                         "2024.03.07 00:00:06,\"oil,__2024.03.07 00:00:06,Alarm 2 SET\"",
                     }));
}

TEST_F(LowSpeedLogTest, AFileThatCannotBeOpenedStopsLoggingAndAutoStartTriesAgain) {
  AddSpeed();
  std::ofstream(Path("plain")) << "x";
  // The first place has no such folder; the second uses the regular file "plain" as a folder.
  std::vector<std::string> places = {"missing/log.csv", "plain/log.csv"};
  // Permission bits do not hold root back, so the read-only folder would open for root and is left
  // out of the list.
  if (::geteuid() != 0) {
    std::filesystem::create_directory(folder_ / "locked");
    ::chmod(Path("locked").c_str(), 0500);
    places.push_back("locked/log.csv");
  }
  for (const std::string& place : places) {
    SCOPED_TRACE(place);
    DAQStructure& daq = ring_.daq;
    daq.ls_log_file = Path(place.c_str());
    daq.ls_log_auto_start = 1;
    daq.ls_log_state = LS_LOG_LOGGING;
    AlarmDefinition* alarm = ring_.Alarm(3, 0);
    alarm->log_event = ALARM_FAILED;
    daq.ls_log_comment = "dropped";
    // An alarm event and a comment are both waiting when the open fails. The event must survive
    // for a later file, whereas the comment is discarded.
    daq.ls_log_comment_pending = 1;
    daq.display_cycle = 1;
    LowSpeedLog log(Clocks());
    Start(log);
    log.Pass(&daq);
    EXPECT_EQ(daq.ls_log_state.load(), uint32_t{LS_LOG_STOPPED});
    EXPECT_EQ(alarm->log_event, uint32_t{ALARM_FAILED}) << "kept for a file that opens";
    EXPECT_EQ(daq.ls_log_comment_pending.load(), 0) << "dropped";
    EXPECT_FALSE(log.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(daq.ls_log_file));

    // Running with Auto Start: logging resumes at the next pass, into a place that works now.
    daq.ls_log_file = Path(("resumed_" + std::to_string(&place - places.data()) + ".csv").c_str());
    daq.display_cycle = 2;
    // The failed open left the state at stopped. With Auto Start set and the acquisition running,
    // this one pass returns to logging, opens the new file, and writes the kept alarm and then
    // cycle 2 from slot 1. Cycle 1, which met the failed open, is not made up for.
    log.Pass(&daq);
    EXPECT_EQ(daq.ls_log_state.load(), uint32_t{LS_LOG_LOGGING});
    EXPECT_EQ(alarm->log_event, 0u);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Time,SPEED", "-,", "2024.03.07 00:00:00,Alarm 3 SET",
                                                 "2024.03.07 00:00:00,1.000000"}));
    {
      // The list is emptied before the next place, so the following round starts without this
      // round's alarm. It is shared with the acquisition, hence the configuration lock.
      std::lock_guard<std::recursive_mutex> lock(daq.config_mutex);
      FreeAlarmList(&daq.alarms);
    }
  }
  ::chmod(Path("locked").c_str(), 0700);
}

TEST_F(LowSpeedLogTest, ExistingFilesAreAppendedToOverwrittenOrNumberedOn) {
  AddSpeed();
  const struct {
    uint8_t overwrite, increment;
    const char* written;  // where the run's lines go
    const char* after;    // the file name once logging stopped
    // In the numbered case log_001.csv is taken, so the run goes to log_002.csv, and stopping
    // moves the name on to log_003.csv for the next run.
    bool keeps_old;       // the old lines stay in log_001.csv
  } cases[] = {
      {0, 0, "log_001.csv", "log_001.csv", true},
      {1, 0, "log_001.csv", "log_001.csv", false},
      {0, 1, "log_002.csv", "log_003.csv", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    // Each case needs log_001.csv alone in the folder, since files left by the case before would
    // change which number is free.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::ofstream(Path("log_001.csv"), std::ios::binary) << "Time,SPEED\r\n-,\r\nold\r\n";
    DAQStructure& daq = ring_.daq;
    daq.ls_log_file = Path("log_001.csv");
    daq.ls_log_overwrite = c.overwrite;
    daq.ls_log_auto_increment = c.increment;
    daq.ls_log_state = LS_LOG_LOGGING;
    daq.display_cycle = 1;
    LowSpeedLog log(Clocks());
    Start(log);
    log.Pass(&daq);
    daq.ls_log_state = LS_LOG_STOPPED;
    // The log notices the stopped state only in a pass; this one closes the file and, with auto
    // increment, advances the name.
    log.Pass(&daq);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(daq.ls_log_file, Path(c.after));
    std::vector<std::string> run = {"Time,SPEED", "-,", "2024.03.07 00:00:00,0.000000"};
    std::vector<std::string> old = {"Time,SPEED", "-,", "old"};
    // Appending writes the two heading lines again, so the expected file has the three old lines
    // followed by the three of this run.
    if (std::string(c.written) == "log_001.csv" && c.keeps_old) run.insert(run.begin(), old.begin(), old.end());
    EXPECT_EQ(Lines(Path(c.written)), run);
    // In the numbered case the file that was already there has to stay as it was.
    if (std::string(c.written) != "log_001.csv") {
      EXPECT_EQ(Lines(Path("log_001.csv")), old);
    }
  }
}

TEST_F(LowSpeedLogTest, ColumnsOfChannelsResultsParametersAndItemsNotFound) {
  FileData* file = ring_.daq.daq_source->file;
  std::snprintf(file->channels[alarm_test::kSpeed].units, sizeof file->channels[0].units,
                "\xC2\xB0"
                "C");
  std::snprintf(file->channels[alarm_test::kSpeed].description, sizeof file->channels[0].description, "Oil");
  AddSpeed();
  ASSERT_TRUE(AddLSLogResult(&ring_.daq, "CYL1", alarm_test::kImep, 1, 3));
  // The next five items cover a channel that does not exist, a result type out of range, two
  // parameters and an abscissa. The parameters read engine_speed and resync_count; the other three
  // have no value and are logged as "-".
  AddItem("GONE", PLOT_DATA, "NOSUCH", 0);
  AddItem("NORESULT", PLOT_ANALYSIS, "CYL1", 100000);
  AddItem("RPM", PLOT_PARAMETER, "PAR", 31);
  AddItem("RESYNCS", PLOT_PARAMETER, "PAR", 15);
  AddItem("AXIS", PLOT_ABSCISSA, "CYL1", CALC_CRANKANGLE);
  // Only slot 4 gets a result, so the record of display_cycle 5 shows 12.25 and that of
  // display_cycle 6 shows 0.
  ring_.Imep()[4] = 12.25f;
  ring_.daq.engine_speed = 1500.5f;
  ring_.daq.resync_count = 7;
  ring_.daq.ls_log_rate_type = kordal::project::LOG_RATE_SECONDS;
  LowSpeedLog log(Clocks());
  Start(log);
  EXPECT_EQ(ring_.daq.ls_log_channels->description, "Oil") << "taken from the channel";
  ring_.daq.display_cycle = 5;
  log.Pass(&ring_.daq);
  ring_.daq.engine_speed = 1600.0f;  // a parameter reads its live value at every record
  ring_.daq.display_cycle = 6;
  now_us_ = 1'000'000;
  log.Pass(&ring_.daq);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Time,SPEED,GMEP1,GONE,NORESULT,RPM,RESYNCS,AXIS");
  // The degree sign in the SPEED channel's unit passes through the same replacement as other log
  // text and becomes "_C".
  EXPECT_EQ(lines[1].substr(0, 5), "-,_C,");
  // Measured values and the engine speed have six decimals, whereas the resync count is written as
  // a whole number.
  EXPECT_EQ(lines[2], "2024.03.07 00:00:00,4.000000,12.250000,-,-,1500.500000,7,-");
  EXPECT_EQ(lines[3], "2024.03.07 00:00:01,5.000000,0.000000,-,-,1600.000000,7,-");
}

// A cycle whose ring index is being rewritten (an analysis a lap on) is logged as "-" in the
// columns of that channel only.
TEST_F(LowSpeedLogTest, AColumnWhoseCycleIsBeingRewrittenIsLoggedAsMissing) {
  AddSpeed();
  ASSERT_TRUE(AddLSLogResult(&ring_.daq, "CYL1", alarm_test::kImep, 1, 3));
  // A real value is stored in the slot, so a log that ignored the claim would show 12.250000
  // instead of "-".
  ring_.Imep()[4] = 12.25f;
  ring_.daq.ls_log_rate_type = kordal::project::LOG_RATE_SECONDS;
  LowSpeedLog log(Clocks());
  Start(log);
  // The claim covers slot 4 of the cylinder's channel, the slot that display_cycle 5 makes the log
  // read. It is held through the whole pass and released before the lines are checked. SPEED
  // belongs to another channel and keeps its value.
  kordal::acquisition::ClaimWrite(ring_.daq, alarm_test::kCyl1, 4);
  ring_.daq.display_cycle = 5;
  log.Pass(&ring_.daq);
  kordal::acquisition::EndWrite(ring_.daq, alarm_test::kCyl1, 4);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "2024.03.07 00:00:00,4.000000,-");
}

}  // namespace
