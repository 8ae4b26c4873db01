// The AK command server against the Python client on loopback TCP: replies, statuses and
// refusals from the command and dialect tables, the run requests it posts, the recording
// wait on an injected sleep, the file-name and text checks, and the binary blocks of the
// remote-unit commands.
#include "comms/ak_server.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "comms/ak_commands.h"
#include "comms/peers.h"
#include "comms/remote_blocks.h"
#include "daq/daq_file.h"
#include "daq/daq_file_io.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "daq/run_requests.h"
#include "support/log_capture.h"
#include "tests/support/ak_peer.h"
#include "tests/support/memory_stream.h"
#include "tests/support/remote_unit.h"

namespace {

namespace fs = std::filesystem;
using kordal::comms::ak_process;
using kordal::comms::AKServerContext;
using kordal::daq::RunRequest;
using kordal::test::FrameBytes;

// Fixture that serves a real loopback client on the test's own thread but replaces the parts
// around the server: run requests are recorded rather than acted on, and sleeps are added up
// rather than slept. A test therefore changes daq_ itself, directly or through on_request_ and
// on_sleep_, to play the run's side.
class AKServer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kordal_ak_server_XXXXXX").string();
    // mkdtemp writes the final name over the six X characters, so it needs the string's own
    // writable buffer.
    folder_ = mkdtemp(pattern.data());
    daq_.ak_protocol = 2;
    daq_.cycles = 100;
    daq_.config_busy = 0;  // the start-up's hold is over
    kordal::daq::RunRequestHooks hooks;
    // The request is recorded before on_request_ runs, so a callback that changes the run state
    // finds it already in requests_. Returning true tells the server that the request was taken.
    hooks.post = [this](RunRequest request) {
      requests_.push_back(request);
      if (on_request_) on_request_(request);
      return true;
    };
    hooks.current_cycle = [] { return 41u; };
    kordal::daq::SetRunRequestHooks(hooks);
    // The total grows before on_sleep_ runs, so a callback that tests slept_ms_ for 300 acts
    // during the sleep that reaches 300 ms, before the server gets control back.
    context_.sleep = [this](uint32_t ms) {
      slept_ms_ += ms;
      if (on_sleep_) on_sleep_();
    };
    context_.settings.config_path = Path("config.daq");
    context_.settings.remote_path = Path("remote.daq");
  }
  void TearDown() override {
    // The hooks are set outside the fixture and capture `this`, so they must be cleared before the
    // fixture dies or a later request would call into a destroyed object.
    kordal::daq::SetRunRequestHooks({});
    FreeDAQConfig(&daq_);
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string Path(const char* name) const { return (fs::path(folder_) / name).string(); }
  // The record goes into daq_'s list and the fixture keeps no pointer to it. Channels are reported
  // in the order they were added.
  void AddRemoteChannel(const char* name, const char* units, int32_t statistic) {
    auto* channel = kordal::daq::NewRecord<LSLogChannel>();
    channel->name = name;
    channel->units = units;
    channel->statistic = statistic;
    kordal::daq::AppendRecord(&daq_.remote_channels, channel);
  }

  // Runs the client's steps, serving `requests` frames, and returns the client's lines.
  std::vector<std::string> Exchange(const std::vector<std::string>& steps, int requests) {
    // The peer runs its steps while this thread serves it. `requests` must equal the number of
    // command frames among the steps: one too few leaves the client without a reply, one too many
    // makes ak_process look for a frame that was not sent. Steps that merely read or send a binary
    // block are not counted.
    AkPeer peer;
    // An empty result makes the caller's comparison fail, so a peer that did not start shows up as
    // a failed test rather than a crash.
    if (!peer.Start(steps)) return {};
    for (int i = 0; i < requests; ++i) ak_process(&daq_, peer.socket(), context_);
    int status = -1;
    const std::string output = peer.Finish(&status);
    EXPECT_EQ(status, 0) << output;
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // One request per command; the replies' texts.
  std::vector<std::string> Ask(const std::vector<std::string>& commands) {
    std::vector<std::string> steps;
    for (const std::string& command : commands) steps.push_back("ask:" + command);
    std::vector<std::string> replies;
    for (const std::string& line : Exchange(steps, int(commands.size()))) {
      // "reply " is six characters long, hence substr(6). Lines that do not start with it, such as
      // those describing a block, are dropped.
      if (line.rfind("reply ", 0) == 0) replies.push_back(line.substr(6));
    }
    return replies;
  }
  std::string AskOne(const std::string& command) {
    const std::vector<std::string> replies = Ask({command});
    // The placeholder cannot equal an expected reply, and it avoids indexing an empty vector.
    return replies.empty() ? "<none>" : replies[0];
  }

  // Outlives each connection: Ask opens a new one per call, yet remote control and the refusal
  // count carry over from one call to the next. Tests that expect a count of 1 again first set
  // ak_error_status to 0.
  DAQStructure daq_;
  AKServerContext context_;
  std::vector<RunRequest> requests_;
  std::function<void(RunRequest)> on_request_;
  std::function<void()> on_sleep_;
  uint32_t slept_ms_ = 0;
  std::string folder_;
};

TEST_F(AKServer, RemoteControlThenGoOnlineAndAgainWhileRunning) {
  // Plays the main window: the run counts as started as soon as it is asked for. The second SMON
  // therefore finds it running and is refused with 3, and the single entry in requests_ shows that
  // the refusal posted nothing.
  on_request_ = [this](RunRequest request) {
    if (request == RunRequest::kGoOnline) daq_.daq_status = DAQ_RUNNING;
  };
  EXPECT_EQ(Ask({"SREM", "SMON", "SMON"}), (std::vector<std::string>{"SREM 0", "SMON 0", "SMON 1 3"}));
  EXPECT_EQ(requests_, std::vector<RunRequest>{RunRequest::kGoOnline});
  EXPECT_EQ(daq_.ak_control.load(), 1u);
  EXPECT_EQ(daq_.ak_remote_mode.load(), 1u);
}

TEST_F(AKServer, TenRefusalsCountOneToNineThenOneAndASTFClearsThem) {
  std::vector<std::string> commands(10, "SMON");
  commands.push_back("ASTF");
  commands.push_back("AIDN");
  std::vector<std::string> expected;
  // Without SREM each SMON is refused with code 1, the last number of the reply. The number before
  // it counts refusals and goes from 9 back to 1, because 0 stands for no error. ASTF's own reply
  // already carries the cleared 0.
  for (int status : {1, 2, 3, 4, 5, 6, 7, 8, 9, 1}) expected.push_back("SMON " + std::to_string(status) + " 1");
  expected.push_back("ASTF 0 1");
  expected.push_back("AIDN 0 KORDALRT");
  EXPECT_EQ(Ask(commands), expected);
  EXPECT_TRUE(requests_.empty());
  EXPECT_EQ(daq_.ak_last_error.load(), 0u);
}

TEST_F(AKServer, ChannelWordsAndMeasurementsInEachDialect) {
  daq_.display_cycle = 17;
  EXPECT_EQ(AskOne("STAT"), "STAT 1 3") << "no channels";
  daq_.ak_error_status = 0;
  // The statistic numbers select the words STAT answers with: 22 gives AVE, 1 gives Actual and 6
  // gives COV.
  AddRemoteChannel("IMEP_1", "bar", 22);
  AddRemoteChannel("PMAX_1", "bar", 1);
  AddRemoteChannel("COV_1", "%", 6);
  EXPECT_EQ(Ask({"STAT", "ANAM", "AUNT", "AMES"}),
            (std::vector<std::string>{"STAT 0 AVE Actual COV", "ANAM 0 IMEP_1 PMAX_1 COV_1", "AUNT 0 bar bar %",
                                      "AMES 0 17 0 0 0"}));
  // The channels have no measured value here. Dialect 2 reports that as 0 and dialect 3 as 1E10,
  // while the leading cycle number 17 stays the same.
  daq_.ak_protocol = 3;
  EXPECT_EQ(AskOne("AMES"), "AMES 0 17 1E10 1E10 1E10");
}

TEST_F(AKServer, UnknownCodesInEachDialect) {
  struct Case {
    int32_t protocol;
    const char* reply;
    uint32_t last_error;
  };
  for (const Case& c : std::vector<Case>{{2, "ZZZZ 1 2", 2}, {5, "ZZZZ 1 2", 2}, {3, "ERR 1 2", 2}, {4, "???? 1", 7}}) {
    SCOPED_TRACE(c.protocol);
    daq_.ak_protocol = c.protocol;
    daq_.ak_error_status = 0;
    daq_.ak_last_error = 7;
    EXPECT_EQ(AskOne("ZZZZ"), c.reply);
    EXPECT_EQ(daq_.ak_last_error.load(), c.last_error);
  }
}

TEST_F(AKServer, CycleCountsFromOneToTheRing) {
  struct Case {
    const char* command;
    const char* reply;
    uint32_t stats, record;
  };
  // Start values inside the valid range, which ends at the 100 cycles set in SetUp. The rows build
  // on each other: ECYC 100 changes the recording count, so the ESPC rows after it expect 100
  // there. A refused row repeats the values of the row before.
  daq_.stats_cycles = 10;
  daq_.recording_cycles = 20;
  daq_.ak_control = 1;
  const std::vector<Case> cases = {
      {"ECYC 0", "ECYC 1 4", 10, 20},           {"ECYC 101", "ECYC 1 4", 10, 20}, {"ECYC 12x", "ECYC 1 4", 10, 20},
      {"ECYC 99999999999", "ECYC 1 4", 10, 20}, {"ECYC", "ECYC 1 4", 10, 20},     {"ECYC 100", "ECYC 0", 10, 100},
      {"ESPC 50", "ESPC 0", 50, 100},           {"ESPC -1", "ESPC 1 4", 50, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    daq_.ak_error_status = 0;
    EXPECT_EQ(AskOne(c.command), c.reply);
    EXPECT_EQ(daq_.stats_cycles, c.stats);
    EXPECT_EQ(daq_.recording_cycles, c.record);
  }
  // Lack of remote control gives code 1 and a running recording gives code 3. The error count is
  // not reset between the two, so the second reply starts with 2.
  daq_.ak_control = 0;
  daq_.ak_error_status = 0;
  EXPECT_EQ(AskOne("ECYC 5"), "ECYC 1 1");
  daq_.ak_control = 1;
  daq_.recording_active = 1;
  EXPECT_EQ(AskOne("ECYC 5"), "ECYC 2 3");
}

TEST_F(AKServer, StartRecordingWaitsForTheRunOnTheInjectedSleep) {
  daq_.ak_control = 1;
  // Offline: go online, and the run starts after the third sleep.
  on_request_ = [this](RunRequest) {};
  // The run comes up once 300 ms have been slept, and the total must still be 300 at the end: the
  // server stops waiting as soon as it sees the run, and only then posts the recording request.
  on_sleep_ = [this] {
    if (slept_ms_ == 300) daq_.daq_status = DAQ_RUNNING;
  };
  EXPECT_EQ(AskOne("SMES"), "SMES 0");
  EXPECT_EQ(requests_, (std::vector<RunRequest>{RunRequest::kGoOnline, RunRequest::kStartRecording}));
  EXPECT_EQ(slept_ms_, 300u);
  EXPECT_EQ(daq_.recording_started_by_host.load(), 1u);

  // Never running: refused with 2 after 5 s, no recording requested.
  requests_.clear();
  slept_ms_ = 0;
  daq_.recording_started_by_host = 0;
  // The first part left the run up, so it is put back offline. With no on_sleep_ nothing can start
  // it, and the wait runs its full 5000 ms.
  daq_.daq_status = DAQ_OFFLINE;
  on_sleep_ = nullptr;
  EXPECT_EQ(AskOne("SMEC"), "SMEC 1 2");
  EXPECT_EQ(requests_, std::vector<RunRequest>{RunRequest::kGoOnline});
  EXPECT_EQ(slept_ms_, 5000u);
  EXPECT_EQ(daq_.recording_started_by_host.load(), 0u);

  // Running at the last look is too late.
  requests_.clear();
  slept_ms_ = 0;
  daq_.ak_error_status = 0;
  // The state changes inside the very sleep that completes the 5000 ms, which pins the edge of the
  // wait: a run that comes up at that moment no longer counts.
  on_sleep_ = [this] {
    if (slept_ms_ == 5000) daq_.daq_status = DAQ_RUNNING;
  };
  daq_.daq_status = DAQ_STARTING;
  EXPECT_EQ(AskOne("SMES"), "SMES 1 2");
  EXPECT_TRUE(requests_.empty()) << "starting already: no go-online";
}

TEST_F(AKServer, RunRequestsFollowTheStateChecks) {
  struct Case {
    const char* what;
    uint32_t control, status;
    uint8_t recording;
    int32_t busy;
    const char* command;
    const char* reply;
    std::vector<RunRequest> posted;
  };
  // Code 1 answers a missing remote control and 3 mostly a state that does not fit, but SSTP
  // without a recording also gives 1. SMAN succeeds without posting a request. ASTZ joins two
  // independent words: SREM or SMAN for the control, then SMES, SMON or STOP for the run, with
  // recording taking precedence over running.
  const std::vector<Case> cases = {
      {"STBY running", 1, DAQ_RUNNING, 0, 0, "STBY", "STBY 0", {RunRequest::kGoOffline}},
      {"STBY offline", 1, DAQ_OFFLINE, 0, 0, "STBY", "STBY 1 3", {}},
      {"SRES running", 1, DAQ_RUNNING, 0, 0, "SRES", "SRES 0", {RunRequest::kGoOffline}},
      {"SRES not remote", 0, DAQ_RUNNING, 0, 0, "SRES", "SRES 1 1", {}},
      {"SSTP recording", 1, DAQ_RUNNING, 1, 0, "SSTP", "SSTP 0", {RunRequest::kStopRecording}},
      {"SSTP not recording", 1, DAQ_RUNNING, 0, 0, "SSTP", "SSTP 1 1", {}},
      {"SSTP dialog open", 1, DAQ_RUNNING, 1, 1, "SSTP", "SSTP 1 3", {}},
      {"SMON dialog open", 1, DAQ_OFFLINE, 0, 1, "SMON", "SMON 1 3", {}},
      {"SMES recording", 1, DAQ_RUNNING, 1, 0, "SMES", "SMES 1 3", {}},
      {"SMAN", 1, DAQ_OFFLINE, 0, 0, "SMAN", "SMAN 0", {}},
      {"SMAN not remote", 0, DAQ_OFFLINE, 0, 0, "SMAN", "SMAN 1 1", {}},
      {"XCFG not remote", 0, DAQ_OFFLINE, 0, 0, "XCFG", "XCFG 1 1", {}},
      {"SLSD", 1, DAQ_OFFLINE, 0, 0, "SLSD", "SLSD 1 4", {}},
      {"SSTO", 1, DAQ_OFFLINE, 0, 0, "SSTO", "SSTO 1 9", {}},
      {"ASTA", 1, DAQ_OFFLINE, 0, 0, "ASTA", "ASTA 1 2", {}},
      {"EDBG", 0, DAQ_OFFLINE, 0, 0, "EDBG", "EDBG 0", {}},
      {"AVER", 0, DAQ_OFFLINE, 0, 0, "AVER", "AVER 0 26.9.0.133", {}},
      {"ASTZ recording", 1, DAQ_RUNNING, 1, 0, "ASTZ", "ASTZ 0 SREM SMES", {}},
      {"ASTZ running", 0, DAQ_RUNNING, 0, 0, "ASTZ", "ASTZ 0 SMAN SMON", {}},
      {"ASTZ offline", 0, DAQ_OFFLINE, 0, 0, "ASTZ", "ASTZ 0 SMAN STOP", {}},
  };
  // All the state a row depends on is set again here, so rows can be added or moved freely.
  // Comparing the whole request list also catches a request posted by a command that was refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    requests_.clear();
    daq_.ak_control = c.control;
    daq_.daq_status = c.status;
    daq_.recording_active = c.recording;
    daq_.config_busy = c.busy;
    daq_.ak_error_status = 0;
    EXPECT_EQ(AskOne(c.command), c.reply);
    EXPECT_EQ(requests_, c.posted);
  }
}

TEST_F(AKServer, ARequestWithoutAMainWindowIsRefusedNotDone) {
  // Removes the hooks SetUp installed, so there is nobody to take the request. The client must
  // then get error 2 instead of a success for something that will not happen.
  kordal::daq::SetRunRequestHooks({});
  daq_.ak_control = 1;
  LogCapture log;
  EXPECT_EQ(AskOne("SMON"), "SMON 1 2");
  EXPECT_TRUE(log.Contains("No main window for the go online request"));
}

TEST_F(AKServer, ExtendedStatusHasThirteenFields) {
  daq_.daq_sub_state = 4;
  daq_.resync_count = 2;
  daq_.stop_count = 1;
  daq_.activity_count = 77;
  daq_.recorded_cycles = 12;
  // 1500.5 is exact in a float, so the six printed decimals are predictable.
  daq_.engine_speed = 1500.5f;
  daq_.search_teeth = 58;
  daq_.search_gaps = 2;
  daq_.double_gap_seen = 1;
  daq_.run_cycle_count = 300;
  daq_.daq_errors = 3;
  daq_.daq_status = DAQ_RUNNING;
  daq_.recording_active = 1;
  // The leading 0 is the error status and the thirteen fields follow it. The 42 is one more than
  // the 41 the current_cycle hook returns, and the final 5 is the remote state of a run that is
  // recording.
  EXPECT_EQ(AskOne("AXST"), "AXST 0 4 2 1 77 12 1500.500000 58 2 1 42 300 3 5");
  EXPECT_EQ(AskOne("ACYC"), "ACYC 0 12");
  struct Case {
    uint32_t status;
    bool recording;
    uint32_t state;
  };
  // Recording turns state 3 into 5, but it does not lift an unknown status such as 6 above 0.
  // Statuses 1 and 5 both map to 1.
  for (const Case& c : std::vector<Case>{{1, false, 1},
                                         {5, false, 1},
                                         {2, false, 2},
                                         {3, false, 3},
                                         {3, true, 5},
                                         {4, false, 4},
                                         {0, false, 0},
                                         {6, true, 0}}) {
    EXPECT_EQ(kordal::comms::AKRemoteState(c.status, c.recording), c.state) << c.status;
  }
}

TEST_F(AKServer, RecordingFileNameIsABaseNameInTheRecordingFolder) {
  const std::string folder = Path("recordings");
  fs::create_directory(folder);
  struct Case {
    const char* what;
    std::string path_before, command, reply, path_after;
  };
  // ESPD keeps the folder of the current recording path and swaps the last part: with data.001
  // here, run7.001 becomes recordings/run7.001. The path must therefore be set and its folder must
  // exist, otherwise the answer is 6 or 5. A missing field gives 7 and an unusable name 4.
  const std::string start = folder + "/data.001";
  const std::vector<Case> cases = {
      {"plain name", start, "ESPD run7.001", "ESPD 0", folder + "/run7.001"},
      {"no field", start, "ESPD", "ESPD 1 7", start},
      {"no path", "", "ESPD x", "ESPD 1 6", ""},
      {"folder missing", Path("gone") + "/data.001", "ESPD x", "ESPD 1 5", Path("gone") + "/data.001"},
      {"separator", start, "ESPD ../up.001", "ESPD 1 4", start},
      {"dot dot", start, "ESPD ..", "ESPD 1 4", start},
      {"dot", start, "ESPD .", "ESPD 1 4", start},
      {"control character", start, "ESPD a\tb", "ESPD 1 4", start},
      {"too long", start, "ESPD " + std::string(80, 'n'), "ESPD 0", folder + "/" + std::string(80, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    daq_.recording_file = c.path_before;
    daq_.ak_error_status = 0;
    EXPECT_EQ(AskOne(c.command), c.reply);
    // Checked for refusals too: a refused name must leave the earlier path untouched.
    EXPECT_EQ(daq_.recording_file, c.path_after);
  }
}

TEST_F(AKServer, CommentAndRemarkLoseControlCharacters) {
  EXPECT_EQ(AskOne("ECMD first\tsecond\x7fthird"), "ECMD 0");
  EXPECT_EQ(daq_.recording_comment, "firstsecondthird");
  // The frame is 98 bytes long (STX, filler, 95 characters, ETX) and so fits the 100-byte limit.
  // The cut to 80 characters is the comment's own limit, not the framing's.
  EXPECT_EQ(AskOne("ECMD " + std::string(90, 'c')), "ECMD 0");
  EXPECT_EQ(daq_.recording_comment, std::string(80, 'c'));
  // A command without a field clears the comment instead of being refused, unlike ESPD.
  EXPECT_EQ(AskOne("ECMD"), "ECMD 0");
  EXPECT_EQ(daq_.recording_comment, "");

  daq_.ls_log_state = LS_LOG_STOPPED;
  EXPECT_EQ(AskOne("ESPS note"), "ESPS 1 9") << "no log open";
  daq_.ls_log_state = LS_LOG_LOGGING;
  daq_.ak_error_status = 0;
  EXPECT_EQ(AskOne("ESPS valve\x01 changed"), "ESPS 0");
  EXPECT_EQ(daq_.ls_log_comment, "valve changed");
  // Nothing in this test takes the remark, so the flag stays set. While it is set, a further ESPS
  // gets 9 and the first text is kept, so an unwritten remark is not overwritten.
  EXPECT_EQ(daq_.ls_log_comment_pending.load(), 1u);
  EXPECT_EQ(AskOne("ESPS again"), "ESPS 1 9") << "the first is pending";
  EXPECT_EQ(daq_.ls_log_comment, "valve changed");
}

// The recording's name, comment and the low-speed log's remark are the test bed's to set
// without remote control, and the name also while the recording runs: it names the file that
// recording is saved to.
TEST_F(AKServer, RecordingSettingsNeedNoRemoteControlAndTheNameAlsoWhileRecording) {
  const std::string folder = Path("recordings");
  fs::create_directory(folder);
  daq_.recording_file = folder + "/data.001";
  daq_.ak_control = 0;
  daq_.recording_active = 1;
  daq_.ls_log_state = LS_LOG_LOGGING;
  EXPECT_EQ(AskOne("ESPD run9.001"), "ESPD 0");
  EXPECT_EQ(daq_.recording_file, folder + "/run9.001");
  EXPECT_EQ(AskOne("ECMD warm-up"), "ECMD 0");
  EXPECT_EQ(daq_.recording_comment, "warm-up");
  EXPECT_EQ(AskOne("ESPS valve changed"), "ESPS 0");
  EXPECT_EQ(daq_.ls_log_comment, "valve changed");
  // A recording is active as well, which alone would give 3. The answer 1 shows that remote
  // control is checked first.
  EXPECT_EQ(AskOne("ECYC 10"), "ECYC 1 1") << "the cycle counts need remote control";
}

TEST_F(AKServer, RemoteUnitCommandsAnswerWithTheirBlocks) {
  daq_.vendor = VENDOR_SIMULATED;
  // 321 differs from SetUp's 100 and from the 50 set later, so finding it again at the end proves
  // that the value came back through the fetched file.
  daq_.cycles = 321;
  const std::string fetched = Path("fetched.daq");
  // Four steps but two requests: "hardware" and "getcfg" read the blocks that follow the replies
  // to XHDW and XGET.
  const std::vector<std::string> lines = Exchange({"ask:XHDW", "hardware", "ask:XGET", "getcfg:" + fetched}, 2);
  const std::vector<std::string> expected = {"reply XHDW 0", "marker 0x314b4458", "can_count 0", "device_count 0",
                                             "reply XGET 0"};
  // Stops the test here if lines are missing, since the next checks index up to lines[5].
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), expected);
  EXPECT_EQ(lines[5].rfind("marker 0x324b4458 size ", 0), 0u) << lines[5];

  // The fetched file goes back with XCFG under remote control and is loaded.
  daq_.cycles = 50;
  daq_.ak_control = 1;
  // The closing AIDN shows that the server consumed exactly the configuration block: a byte too
  // many or too few would spoil the next frame.
  const std::vector<std::string> sent = Exchange({"ask:XCFG", "cfg:314b4458:" + fetched, "ask:AIDN"}, 2);
  EXPECT_EQ(sent, (std::vector<std::string>{"reply XCFG 0", "reply AIDN 0 KORDALRT"}));
  EXPECT_EQ(daq_.cycles, 321u);
  EXPECT_TRUE(fs::exists(context_.settings.config_path));
}

// A client that trickles the configuration block after XCFG, or does not read the hardware
// block after XHDW, is given up once the block falls behind the floor rate after its grace (on
// the stream's clock): its stream is closed and nothing is loaded.
TEST_F(AKServer, ABlockThatFallsBehindTheFloorRateClosesTheStream) {
  // XCFG is refused without remote control, and then no block would be read at all.
  daq_.ak_control = 1;
  struct Case {
    const char* command;
    bool reads;  // the client sends the block (XCFG) or should read it (XHDW)
  };
  for (const Case& c : {Case{"XCFG", true}, Case{"XHDW", false}}) {
    SCOPED_TRACE(c.command);
    LogCapture log;
    MemoryStream stream(FrameBytes(c.command));
    if (c.reads) {
      stream.Add({0x58, 0x44, 0x4B, 0x31, 0x00, 0x00, 0x00, 0x04});  // "XDK1", 64 MiB
      // A gap of 0.9 s stays below a silence of one second, so this client keeps showing signs of
      // life. At about one byte a second it is still far below the floor of 65536 bytes a second.
      stream.Add(std::vector<uint8_t>(100, 0x20), 900);                // then a byte every 0.9 s
    } else {
      // The reply frame "XHDW 0" takes 9 bytes (STX, filler, six characters, ETX), which leaves
      // room for just 3 bytes of the block.
      stream.write_limit = 12;  // the reply, and not the block after it
    }
    // The stream goes quiet at its end instead of reporting a lost connection, so it is the guard
    // that has to end the transfer.
    stream.silent_at_end = true;
    // Puts the guard on the stream's simulated time, so the whole grace passes without real
    // waiting. It is set again in each round because the stream is local to the loop.
    context_.clock = stream.Clock();
    const uint64_t start = stream.Clock()();
    // The result is true even though the stream was closed, so the giving up shows in `closed` and
    // in the log, not in the return value.
    EXPECT_TRUE(ak_process(&daq_, &stream, context_));
    EXPECT_TRUE(stream.closed);
    // What moved earns 1000 / 65536 ms a byte: a few milliseconds past the grace, to a step.
    const uint64_t waited = stream.Clock()() - start;
    EXPECT_GE(waited, kordal::comms::kAKBlockGraceMs);
    EXPECT_LE(waited, kordal::comms::kAKBlockGraceMs + 2 * kordal::comms::kGuardSliceMs);
    EXPECT_TRUE(log.Contains(std::string("AK client too slow for the answer to ") + c.command + ": connection closed"));
  }
  // The incomplete block must not leave a configuration file behind.
  EXPECT_FALSE(fs::exists(context_.settings.config_path));
}

// A stop request ends the block's transfer within a step of the guard, whatever the client does.
TEST_F(AKServer, AStopEndsABlockTransferWithinAStep) {
  daq_.ak_control = 1;
  MemoryStream stream(FrameBytes("XCFG"));
  // Just the block's header, announcing 64 MiB. Nothing follows, so the transfer is waiting when
  // the stop comes.
  stream.Add({0x58, 0x44, 0x4B, 0x31, 0x00, 0x00, 0x00, 0x04});
  stream.silent_at_end = true;
  context_.clock = stream.Clock();
  const uint64_t start = stream.Clock()();
  // Becomes true once one simulated second has passed, which leaves the server time to enter the
  // block transfer first.
  context_.stopping = [&] { return stream.Clock()() - start >= 1000; };
  LogCapture log;
  EXPECT_TRUE(ak_process(&daq_, &stream, context_));
  EXPECT_LE(stream.Clock()() - start, 1000 + kordal::comms::kGuardSliceMs);
  EXPECT_FALSE(log.Contains("too slow")) << "a stop is no fault of the client";
}

TEST(PeerAdmission, PeersAdmittedByTheAllowList) {
  struct Case {
    const char* peer;
    const char* list;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1", "", true},
      {"127.5.4.3", "", true},
      {"::1", "", true},
      {"10.0.0.5", "", false},
      {"10.0.0.5", "10.0.0.5", true},
      {"10.0.0.5", "10.0.0.4, 10.0.0.5;10.0.0.6", true},
      {"10.0.0.50", "10.0.0.5", false},
      {"127.0.0.1", "10.0.0.5", false},
      {"", "", false},
      {"10.0.0.5", " , ; ", false},
      {"127.0.0.1", "::ffff:127.0.0.1", false},
      {"10.0.0.5", "010.0.0.5", false},
      {"10.0.0.5", "host.example 10.0.0.5", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kordal::comms::PeerAllowed(c.peer, c.list), c.allowed) << c.peer << " in '" << c.list << "'";
    // The XCP slave's check of each datagram's sender, against the list parsed once.
    uint32_t address = 0;
    // "::1" and the empty peer do not parse as IPv4, so those rows test the text form alone.
    if (kordal::comms::ParseIPv4(c.peer, &address)) {
      EXPECT_EQ(kordal::comms::PeerAllowed(address, kordal::comms::ParseIPv4AllowList(c.list)), c.allowed)
          << c.peer << " in '" << c.list << "' parsed";
    }
  }
}

// A flood of refused datagrams leaves a line per address a second, and a few lines a second in
// all however many addresses it comes from; the clock may wrap.
TEST(PeerAdmission, RefusalsAreLoggedOnceASecondPerAddressAndFewASecondInAll) {
  using kordal::comms::RefusalLog;
  RefusalLog log;
  const uint32_t start = 0xFFFF0000u;  // 65 ms before the clock wraps
  EXPECT_TRUE(log.ShouldLog(1, start));
  // The offsets reach 999 x 999 = 998001 µs, just under a second, and pass the wrap at 65536 µs
  // from the 66th call on. Elapsed time must therefore be taken as an unsigned difference.
  for (uint32_t i = 1; i < 1000; ++i) EXPECT_FALSE(log.ShouldLog(1, start + i * 999)) << i;
  // Exactly one second after the logged line is enough. It also shows that suppressed calls do not
  // restart the second, as the last of them was under 2 ms ago.
  EXPECT_TRUE(log.ShouldLog(1, start + 1000000));
  uint32_t lines = 0;
  const uint32_t later = start + 5000000;
  // 10000 different addresses, 1 µs apart, all fall within about 10 ms. Each is new, so the
  // per-address rule lets them through and the limit on the total has to hold them back.
  for (uint32_t address = 100; address < 10100; ++address) lines += log.ShouldLog(address, later + address) ? 1 : 0;
  EXPECT_EQ(lines, RefusalLog::kRefusalLinesPerSecond);
  // The extra 20000 µs puts this more than a second after the last call of the flood, at later +
  // 10099. Address 7 has not been used before, so the total limit alone decides.
  EXPECT_TRUE(log.ShouldLog(7, later + 1000000 + 20000)) << "the next second logs again";
}

}  // namespace
