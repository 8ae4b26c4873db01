// The AK command server's commands (see comms/ak_commands.h).
#include "comms/ak_commands.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "daq/daq_structure.h"
#include "daq/run_requests.h"
#include "util/version.h"

namespace kordal::comms {

namespace {

using kordal::daq::RunRequest;
using Command = AKOutcome (*)(const AKRequest&);

// Limit for the ECMD comment only; the ESPS remark passes its own length as the limit and so is
// not shortened by it.
constexpr std::size_t kCommentChars = 80;

AKOutcome Refused(int32_t error) { return AKOutcome{error, {}, {}, false}; }
AKOutcome Done(std::string text = {}) { return AKOutcome{0, std::move(text), {}, false}; }

// These four helpers load their atomic afresh on each call, which is what lets WaitForRunning see
// a change while it polls.
bool Remote(const DAQStructure* daq) { return daq->ak_control.load() == 1; }
// True for DAQ_RUNNING alone: a run that is starting or finishing counts as not running, so ASTZ
// reports it as STOP.
bool Running(const DAQStructure* daq) { return daq->daq_status.load() == DAQ_RUNNING; }
bool Recording(const DAQStructure* daq) { return daq->recording_active.load() == 1; }
bool ConfigBusy(const DAQStructure* daq) { return daq->config_busy.load() > 0; }

// A request that could not reach the main window is refused, not answered as done.
AKOutcome Posted(RunRequest request) { return kordal::daq::PostRunRequest(request) ? Done() : Refused(kAKNotDone); }

AKOutcome AlwaysRefused2(const AKRequest&) { return Refused(kAKNotDone); }
AKOutcome Accepted(const AKRequest&) { return Done(); }

// Asks for the same step offline as STBY, but also clears the error status. That happens only once
// the request is posted, so a refused SRES leaves the status as it was. The last error number is
// not touched here; ASTF clears both.
AKOutcome Reset(const AKRequest& r) {
  if (!Remote(r.daq)) return Refused(kAKNotRemote);
  if (!Running(r.daq)) return Refused(kAKWrongState);
  AKOutcome outcome = Posted(RunRequest::kGoOffline);
  if (outcome.error == 0) r.daq->ak_error_status = 0;
  return outcome;
}

// Has no precondition, because it is the way into remote control that the other handlers check
// for; a repeated SREM is answered as done too.
AKOutcome TakeRemote(const AKRequest& r) {
  SetAKRemoteControl(r.daq, true);
  return Done();
}

AKOutcome GiveBackRemote(const AKRequest& r) {
  if (!Remote(r.daq)) return Refused(kAKNotRemote);
  SetAKRemoteControl(r.daq, false);
  return Done();
}

AKOutcome GoOnline(const AKRequest& r) {
  if (!Remote(r.daq)) return Refused(kAKNotRemote);
  if (Running(r.daq) || ConfigBusy(r.daq)) return Refused(kAKWrongState);
  return Posted(RunRequest::kGoOnline);
}

AKOutcome StopRecording(const AKRequest& r) {
  // A missing recording is answered with 1, the same code as missing remote control; 3 is left for
  // a busy configuration.
  if (!Remote(r.daq) || !Recording(r.daq)) return Refused(kAKNotRemote);
  if (ConfigBusy(r.daq)) return Refused(kAKWrongState);
  return Posted(RunRequest::kStopRecording);
}

void Sleep(const AKServerContext& context, uint32_t ms) {
  if (context.sleep) {
    context.sleep(ms);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

// Waits in steps for the run, at most kAKRecordingWaitMs; the last look counts only before the limit.
bool WaitForRunning(const AKRequest& r) {
  if (Running(r.daq)) return true;
  for (uint32_t waited = 0;;) {
    // Asked before every sleep, so a server that is stopping waits for one step at most and not
    // for the whole limit.
    if (r.context.stopping && r.context.stopping()) return false;
    Sleep(r.context, kAKRecordingWaitStepMs);
    waited += kAKRecordingWaitStepMs;
    // Time is counted in steps slept, not read from a clock. If the limit were 300 and the step
    // 100, the state would be looked at after 100 and 200, and the third sleep would end in false
    // without another look.
    if (waited >= kAKRecordingWaitMs) return false;
    if (Running(r.daq)) return true;
  }
}

// Serves SMES and SMEC. The recording request is posted only after the run is seen running, so
// this handler blocks its thread for as long as WaitForRunning takes.
AKOutcome StartRecording(const AKRequest& r) {
  if (!Remote(r.daq)) return Refused(kAKNotRemote);
  if (Recording(r.daq) || ConfigBusy(r.daq)) return Refused(kAKWrongState);
  // Only an offline system is asked to start; a run that is already starting needs no second
  // request and is just waited for.
  if (r.daq->daq_status.load() == DAQ_OFFLINE && !kordal::daq::PostRunRequest(RunRequest::kGoOnline)) {
    return Refused(kAKNotDone);
  }
  if (!WaitForRunning(r)) return Refused(kAKNotDone);
  AKOutcome outcome = Posted(RunRequest::kStartRecording);
  // Set after the post has succeeded, so a refused start does not mark the recording as the
  // host's.
  if (outcome.error == 0) r.daq->recording_started_by_host = 1;
  return outcome;
}

AKOutcome Standby(const AKRequest& r) {
  if (!Remote(r.daq)) return Refused(kAKNotRemote);
  if (!Running(r.daq)) return Refused(kAKWrongState);
  return Posted(RunRequest::kGoOffline);
}

const char* StatisticWord(int32_t code) {
  // Codes repeat in groups of 20: 3 and 23 both leave 3 and give MAX, while 0, 1 and 20 fall to
  // Actual.
  switch (code % 20) {
    case 2: return "AVE";
    case 3: return "MAX";
    case 4: return "MIN";
    case 5: return "STD";
    case 6: return "COV";
    default: return "Actual";
  }
}

// One word per remote logging channel, separated by single blanks; refused with 3 without channels.
template <typename Word>
AKOutcome ChannelWords(const AKRequest& r, Word word) {
  const LSLogChannel* channel = r.daq->remote_channels;
  if (channel == nullptr) return Refused(kAKWrongState);
  std::string text;
  for (; channel != nullptr; channel = channel->next) {
    // The blank goes before each word but the first, so channels A, B and C give "A B C" with
    // nothing at either end.
    if (!text.empty()) text += ' ';
    text += word(*channel);
  }
  return Done(text);
}

AKOutcome Statistics(const AKRequest& r) {
  return ChannelWords(r, [](const LSLogChannel& c) { return std::string(StatisticWord(c.statistic)); });
}
AKOutcome Names(const AKRequest& r) {
  return ChannelWords(r, [](const LSLogChannel& c) { return c.name; });
}
AKOutcome Units(const AKRequest& r) {
  return ChannelWords(r, [](const LSLogChannel& c) { return c.units; });
}

// The channels carry no value source: each sends the dialect's missing value.
AKOutcome Measurements(const AKRequest& r) {
  if (r.daq->remote_channels == nullptr) return Refused(kAKWrongState);
  // Each value brings its own leading blank. At display cycle 12 with two channels the D2T text is
  // "12 1E10 1E10", in the other dialects "12 0 0".
  const char* missing = r.daq->ak_protocol == kAKD2T ? " 1E10" : " 0";
  std::string text = std::to_string(r.daq->display_cycle.load());
  for (const LSLogChannel* c = r.daq->remote_channels; c != nullptr; c = c->next) text += missing;
  return Done(text);
}

AKOutcome Identify(const AKRequest&) { return Done("KORDALRT"); }

AKOutcome Version(const AKRequest&) {
  char text[64];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", GetVersionMajor(), GetVersionMinor(), GetVersionHotfix(),
                GetVersionBuild());
  return Done(text);
}

AKOutcome ExtendedStatus(const AKRequest& r) { return Done(AKStatusText(r.daq)); }

AKOutcome StateWords(const AKRequest& r) {
  std::string text = Remote(r.daq) ? "SREM " : "SMAN ";
  // Recording is looked at only while running, so the second word is STOP whenever there is no
  // run, whatever the recording flag says.
  text += !Running(r.daq) ? "STOP" : Recording(r.daq) ? "SMES" : "SMON";
  return Done(text);
}

AKOutcome LastError(const AKRequest& r) {
  // The number must be copied before the reset below. A host thus gets an error once, and asking
  // again gives 0 unless a new one has come in.
  const std::string text = std::to_string(r.daq->ak_last_error.load());
  r.daq->ak_last_error = 0;
  r.daq->ak_error_status = 0;
  return Done(text);
}

AKOutcome RecordedCycles(const AKRequest& r) { return Done(std::to_string(r.daq->recorded_cycles.load())); }

// The whole field as an unsigned decimal number.
bool ReadUnsigned(const std::string& field, uint32_t* value) {
  // Ten digits are the length of 4294967295, the largest result, so the 64-bit sum cannot
  // overflow. 4294967296 passes here and is turned down by the range check after the loop. Signs
  // and blanks fail, leading zeros do not.
  if (field.empty() || field.size() > 10) return false;
  uint64_t number = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + uint64_t(c - '0');
  }
  if (number > UINT32_MAX) return false;
  *value = uint32_t(number);
  return true;
}

// ESPC and ECYC: a count from 1 to the cycle buffer's length.
template <typename Word>
AKOutcome SetCycleCount(const AKRequest& r, Word DAQPersistent::*count) {
  if (!Remote(r.daq)) return Refused(kAKNotRemote);
  if (Recording(r.daq)) return Refused(kAKWrongState);
  uint32_t cycles = 0;
  // With a buffer of 300 cycles, "1" and "300" are taken, while "0", "301" and an empty field are
  // answered with 4.
  if (!ReadUnsigned(r.rest, &cycles) || cycles == 0 || cycles > r.daq->cycles) return Refused(kAKBadField);
  // The member pointer selects the setting, so ESPC and ECYC share the same checks and differ only
  // in the field written.
  r.daq->*count = cycles;
  return Done();
}
AKOutcome StatisticCycles(const AKRequest& r) { return SetCycleCount(r, &DAQPersistent::stats_cycles); }
AKOutcome CyclesToRecord(const AKRequest& r) { return SetCycleCount(r, &DAQPersistent::recording_cycles); }

bool FolderWritable(const std::filesystem::path& folder) {
  std::error_code error;
  // The error_code overload reports a missing folder as false instead of throwing; an empty path
  // is no directory either.
  return std::filesystem::is_directory(folder, error) && access(folder.c_str(), W_OK) == 0;
}

// Replaces the file name and keeps the folder of the current recording file: "/data/a.dat" with
// the field "b.dat" becomes "/data/b.dat". The order of the checks decides which code a host sees
// when several apply.
AKOutcome RecordingFileName(const AKRequest& r) {
  if (r.rest.empty()) return Refused(kAKNoFileName);
  std::string current;
  {
    // Held just for the copy, so the file system calls below do not keep others waiting for the
    // configuration.
    std::lock_guard lock(r.daq->config_mutex);
    current = r.daq->recording_file;
  }
  if (current.empty()) return Refused(kAKNoRecordingPath);
  const std::filesystem::path folder = std::filesystem::path(current).parent_path();
  if (!FolderWritable(folder)) return Refused(kAKFolderNotWritable);
  // Must come before the join: the path operator / drops the folder when its right side is an
  // absolute path.
  if (!IsPlainFileName(r.rest)) return Refused(kAKBadField);
  std::error_code error;
  const std::filesystem::path target = std::filesystem::absolute(folder / r.rest, error);
  if (error || !FolderWritable(target.parent_path())) return Refused(kAKWrongState);
  std::lock_guard lock(r.daq->config_mutex);
  r.daq->recording_file = target.string();
  return Done();
}

AKOutcome Comment(const AKRequest& r) {
  const std::string comment = WithoutControlCharacters(r.rest, kCommentChars);
  std::lock_guard lock(r.daq->config_mutex);
  r.daq->recording_comment = comment;
  return Done();
}

AKOutcome Remark(const AKRequest& r) {
  // A value of 1 means the previous remark has not been taken yet; refusing here keeps its text
  // from being overwritten.
  if (r.daq->ls_log_comment_pending.load(std::memory_order_acquire) == 1) return Refused(kAKRemarkRefused);
  if (r.daq->ls_log_state.load() != LS_LOG_LOGGING) return Refused(kAKRemarkRefused);
  {
    std::lock_guard lock(r.daq->config_mutex);
    r.daq->ls_log_comment = WithoutControlCharacters(r.rest, r.rest.size());
  }
  // Stored last and with release order, so a thread that reads 1 with acquire also sees the
  // complete text. Setting it before the text would announce an old remark.
  r.daq->ls_log_comment_pending.store(1, std::memory_order_release);
  return Done();
}

AKOutcome SendConfiguration(const AKRequest& r) { return Remote(r.daq) ? Done() : Refused(kAKNotRemote); }

AKOutcome Refused4(const AKRequest&) { return Refused(kAKBadField); }
AKOutcome Refused9(const AKRequest&) { return Refused(kAKRemarkRefused); }

const std::map<std::string, Command>& Commands() {
  // Built once, on the first call, and only read afterwards. Codes match exactly, including case,
  // and a code without an entry goes to UnknownCommand.
  static const std::map<std::string, Command> commands = {
      {"SRES", Reset},          {"SREM", TakeRemote},     {"SMAN", GiveBackRemote},    {"SMON", GoOnline},
      {"SSTP", StopRecording},  {"SMES", StartRecording}, {"SMEC", StartRecording},    {"STAT", Statistics},
      {"STBY", Standby},        {"SLSD", Refused4},       {"SSTO", Refused9},          {"SECD", AlwaysRefused2},
      {"AIDN", Identify},       {"AKEN", Identify},       {"AVER", Version},           {"ASTA", AlwaysRefused2},
      {"AXST", ExtendedStatus}, {"ASTZ", StateWords},     {"ASTF", LastError},         {"ANAM", Names},
      {"AUNT", Units},          {"AMES", Measurements},   {"ALST", AlwaysRefused2},    {"AACT", AlwaysRefused2},
      {"AMIN", AlwaysRefused2}, {"AMAX", AlwaysRefused2}, {"AAVE", AlwaysRefused2},    {"ASTD", AlwaysRefused2},
      {"AVAR", AlwaysRefused2}, {"ACOV", AlwaysRefused2}, {"ARES", AlwaysRefused2},    {"AMEC", AlwaysRefused2},
      {"ACYC", RecordedCycles}, {"ACFG", AlwaysRefused2}, {"ESPD", RecordingFileName}, {"ESPC", StatisticCycles},
      {"ECYC", CyclesToRecord}, {"ECMD", Comment},        {"EXPO", AlwaysRefused2},    {"EDBG", Accepted},
      {"ESPS", Remark},         {"XHDW", Accepted},       {"XGET", Accepted},          {"XCFG", SendConfiguration},
  };
  return commands;
}

AKOutcome UnknownCommand(const AKRequest& r) {
  // Error stays 0 here, so the server has to recognise this answer by the unknown_form flag. The
  // other dialects get error 2, with D2T also replacing the received code by "ERR".
  if (r.daq->ak_protocol == kAKTornado) return AKOutcome{0, {}, {}, true};
  AKOutcome outcome = Refused(kAKNotDone);
  if (r.daq->ak_protocol == kAKD2T) outcome.reply_code = "ERR";
  return outcome;
}

}  // namespace

AKOutcome CarryOutAKCommand(const AKRequest& request) {
  const auto found = Commands().find(request.code);
  return found == Commands().end() ? UnknownCommand(request) : found->second(request);
}

// The recording flag matters only for a running system, which gives 5 with a recording and 3
// without; a status not listed gives 0.
uint32_t AKRemoteState(uint32_t daq_status, bool recording) {
  switch (daq_status) {
    case DAQ_OFFLINE:
    case DAQ_ENDED: return 1;
    case DAQ_STARTING: return 2;
    case DAQ_RUNNING: return recording ? 5 : 3;
    case DAQ_FINISHING: return 4;
    default: return 0;
  }
}

std::string AKStatusText(DAQStructure* daq) {
  char text[256];
  // The receiver tells the fields apart by position alone, so their order must stay. The speed is
  // written with six decimals, 1500 as "1500.000000", the double gap as 0 or 1, and the window's
  // cycle plus one, so cycle 0 goes out as 1.
  std::snprintf(text, sizeof text, "%u %u %u %u %u %f %u %u %u %u %u %u %u", daq->daq_sub_state.load(),
                daq->resync_count.load(), daq->stop_count.load(), daq->activity_count.load(),
                daq->recorded_cycles.load(), double(daq->engine_speed.load()), daq->search_teeth.load(),
                daq->search_gaps.load(), unsigned(daq->double_gap_seen.load() != 0),
                kordal::daq::MainWindowCurrentCycle() + 1, daq->run_cycle_count.load(), daq->daq_errors.load(),
                AKRemoteState(daq->daq_status.load(), Recording(daq)));
  return text;
}

}  // namespace kordal::comms
