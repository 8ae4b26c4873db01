#pragma once
// The low-speed log: the comma-separated text file that the recording thread writes while
// the DAQStructure's `ls_log_state` reads logging. One record line of the configured items
// (`ls_log_channels`) at the Log Rate, one line for every alarm that failed or cleared (the
// alarm thread leaves each change in the alarm's `log_event`), one line for every comment
// the test bed leaves in `ls_log_comment`.
//
// File: 8-bit ASCII (every other character becomes "_"), lines ended "\r\n" as the files of
// the test cell's other tools are:
//   Time,<item name>,...              name line, written on every open (names cut to 63)
//   -,<item units>,...                units line (units cut to 9)
//   <stamp>,<value>,...               record line: "%f", "%u" or "%d" by element type, "-"
//                                     for an item without a value
//   <stamp>,Alarm <n> SET / CLEAR     alarm line
//   <stamp>,<comment>                 comment line, one CSV field (CommentField)
// Stamps are local calendar time "%Y.%m.%d %H:%M:%S"; record, alarm and comment lines are
// flushed as they are written, so other readers see the file current during the run.
//
// The file opens lazily with the first line to write and stays open while logging; a file
// that cannot be opened stops logging (state stopped, no message), keeps the alarm events
// pending and drops a pending comment; Auto Start asks again at the next running pass. With
// Auto Increment the name advances to the next free number when logging stops and when the
// run ends. A Log Rate of 0 counts as 1.
//
// LowSpeedLog belongs to the recording thread; ResolveLSLogItems runs before it starts.
// The alarm events are read and reset under `config_mutex`; everything else of the record it
// touches is atomic or belongs to the log's configuration, which only changes offline.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "daq/daq_structure.h"

namespace kordal::project {

enum LogRateType : uint32_t {
  LOG_RATE_MILLISECONDS = 1,
  LOG_RATE_SECONDS = 2,
  LOG_RATE_MINUTES = 3,
  LOG_RATE_HOURS = 4,
  LOG_RATE_CYCLES = 5,
};

// The microseconds in one unit of `rate_type`: 1 000 000 for seconds, 60 000 000 for minutes,
// 3 600 000 000 for hours, 1000 for every other type. `rate` plays no part.
uint64_t LogRateMicroseconds(uint32_t rate, uint32_t rate_type);

// test seam: the clocks of the log; SystemLogClocks gives the program's (get_microseconds64
// and the system's calendar time).
struct LogClocks {
  std::function<int64_t()> microseconds;  // the schedule's clock
  std::function<std::time_t()> calendar;  // the stamps' time
};
LogClocks SystemLogClocks();

// `time` in local time as "%Y.%m.%d %H:%M:%S"; "" when it has no local time.
std::string LogTimeStamp(std::time_t time);
// `utf8` in ASCII, each other character (a whole UTF-8 sequence, or a stray byte) as "_",
// cut to `limit` characters.
std::string LogText(std::string_view utf8, size_t limit);
// A comment as one CSV field: ASCII as LogText, control characters as "_", cut to 255
// characters, and quoted with its quotes doubled when it holds a comma or a quote, so that
// the sender cannot start a line or a column of its own.
std::string CommentField(std::string_view utf8);

// Resolves every item of `ls_log_channels` in list order against the live data source
// (`daq_source`): kind 1 a channel by name (its units and description then follow the
// channel's), kind 2 an analysis result of a channel by name (switched on for the run with
// EnablePlottedResults), kind 4 a live engine parameter; the item's value address, element
// type and layout are stored. Any other kind, or a channel or type not found, leaves the
// item without a value. Nothing for a null record.
void ResolveLSLogItems(DAQStructure* daq);

// Opens `ls_log_file`: truncated with Overwrite Existing Files; an existing file with Auto
// Increment moves the name on to the next free number first; otherwise an existing file is
// appended to. Writes and flushes the name and units lines. On failure sets `ls_log_state`
// stopped and returns null; an existing file is never truncated unless overwriting was
// asked for.
FILE* OpenLSLogFile(DAQStructure* daq);

class LowSpeedLog {
 public:
  explicit LowSpeedLog(LogClocks clocks = SystemLogClocks());
  ~LowSpeedLog();
  LowSpeedLog(const LowSpeedLog&) = delete;
  LowSpeedLog& operator=(const LowSpeedLog&) = delete;

  // Takes the run's rate settings and ring size; once, before the first pass.
  void Begin(const DAQStructure& daq);
  // The log's share of one pass: Auto Start, then while logging the schedule, the alarm,
  // record and comment lines; otherwise closes an open file.
  void Pass(DAQStructure* daq);
  // The end of the run: closes an open file (advancing the name with Auto Increment).
  void End(DAQStructure* daq);
  bool IsOpen() const { return file_ != nullptr; }

 private:
  void AutoStart(DAQStructure& daq);
  void Schedule(const DAQStructure& daq);
  void WriteAlarmLines(DAQStructure& daq);
  void WriteRecordLine(DAQStructure& daq);
  void WriteCommentLine(DAQStructure& daq);
  bool EnsureOpen(DAQStructure& daq);
  void Close(DAQStructure& daq);
  void RestartSchedule();

  LogClocks clocks_;
  FILE* file_ = nullptr;
  uint64_t period_us_ = 1000;  // Log Rate x microseconds per unit
  uint32_t rate_ = 1;
  uint32_t rate_type_ = LOG_RATE_SECONDS;
  uint32_t ring_ = 0;
  int64_t next_log_time_ = 0;
  uint32_t next_log_cycle_ = 1;
  uint32_t cycle_limit_ = 0;
  uint32_t record_slot_ = 0;
  bool log_now_ = false;
  std::time_t record_time_ = 0;
};

}  // namespace kordal::project
