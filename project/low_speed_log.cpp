/*
 * Turns the state held in the DAQStructure into lines of a text log. Before a run the items are
 * resolved to value addresses; each pass while logging then decides whether a record is due and
 * writes alarms, the record and a pending comment, in that order. These lines first go through
 * EnsureOpen, which opens the file on first need and so writes the two heading lines. A failed
 * open sets the shared state to stopped, which the next pass reads. The schedule hands the ring
 * slot and the time stamp of a due record on to the writing step.
 */
#include "project/low_speed_log.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include "acquisition/hand_over.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "realtime/source_data.h"
#include "util/file_helpers.h"
#include "util/utilities.h"

namespace kordal::project {

namespace {

constexpr size_t kNameLimit = 63;
constexpr size_t kUnitsLimit = 9;
constexpr size_t kCommentLimit = 255;
constexpr size_t kChannelUnits = 10;
constexpr size_t kChannelDescription = 256;
constexpr char kLineEnd[] = "\r\n";

// The length of the UTF-8 sequence that `lead` opens; 1 for a byte that opens none.
size_t SequenceLength(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

void AppendFloat(std::string& line, float value) {
  // The largest float has 39 digits before the point, so with sign, point and six decimals 47
  // characters are enough. to_chars ignores the locale, so the point never becomes a comma that
  // would split the field; 1.5 gives 1.500000.
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 6);
  line.append(text, end.ec == std::errc() ? end.ptr : text);
}

// The item's value for ring slot `slot` as a record field, "," included.
void AppendValue(std::string& line, const LSLogChannel& item, uint32_t slot) {
  const size_t index = item.value_form == kValueFormPerCycle ? slot : 0;
  const bool has_value = item.value_form == kValueFormPerCycle || item.value_form == kValueFormSingle;
  switch (item.data_type) {
    case kElementF32: AppendFloat(line, has_value ? static_cast<const float*>(item.value)[index] : 0.0f); break;
    case kElementU32: line += std::to_string(has_value ? static_cast<const uint32_t*>(item.value)[index] : 0u); break;
    case kElementI32: line += std::to_string(has_value ? static_cast<const int32_t*>(item.value)[index] : 0); break;
    default: line += '-'; break;
  }
}

// A channel's or result's per-cycle value is read under a read claim of the channel's ring
// index: an index the acquisition or an analysis is rewriting (a lap on) is logged as "-".
void AppendField(std::string& line, DAQStructure& daq, const LSLogChannel& item, uint32_t slot, uint32_t ring) {
  line += ',';
  const bool per_cycle = item.value_form == kValueFormPerCycle;
  if (item.value == nullptr || (per_cycle && slot >= ring)) {
    line += '-';
    return;
  }
  const bool ring_read = per_cycle && (item.source_kind == PLOT_DATA || item.source_kind == PLOT_ANALYSIS);
  // Stays in scope until the function returns, so the claim also covers the read in AppendValue.
  kordal::acquisition::RingReadClaims claims(&daq);
  if (ring_read && !claims.Add(item.source_channel_index, slot)) {
    line += '-';
    return;
  }
  AppendValue(line, item, slot);
}

bool WriteLine(FILE* file, const std::string& line) {
  return std::fwrite(line.data(), 1, line.size(), file) == line.size() && std::fflush(file) == 0;
}

// Where the file goes: the stored name, or the next free number after it with Auto
// Increment. False when an existing file may not be replaced and no free name was found.
bool ChooseFile(DAQStructure& daq, std::string* name, const char** mode) {
  *name = daq.ls_log_file;
  std::error_code error;
  // A failed check also reads as absent; the exclusive mode then makes fopen fail on an existing
  // file instead of emptying it.
  if (!std::filesystem::exists(*name, error)) {
    *mode = "wbx";
    return true;
  }
  // Tested before Auto Increment, so with both on an existing file is replaced under its own name.
  if (daq.ls_log_overwrite == 1) {
    *mode = "wb";
    return true;
  }
  if (daq.ls_log_auto_increment != 1) {
    *mode = "ab";
    return true;
  }
  if (!NextFreeNumberedFileName(name, false)) return false;
  daq.ls_log_file = *name;
  // Never onto a file that appeared meanwhile.
  *mode = "wbx";
  return true;
}

// The numbered name after the one just written, for the next time logging starts.
void AdvanceFileName(DAQStructure& daq) {
  if (daq.ls_log_auto_increment != 1) return;
  std::string name = daq.ls_log_file;
  if (NextFreeNumberedFileName(&name, daq.ls_log_overwrite == 1)) daq.ls_log_file = name;
}

void ResolveItem(DAQStructure& daq, LSLogChannel& item) {
  // Cleared first, so an item that is not found keeps no address from an earlier run and
  // AppendField logs it as "-".
  item.value = nullptr;
  const DataSource* live = daq.daq_source;
  const FileData* file = live ? live->file : nullptr;
  uint32_t element = kElementF32, form = kValueFormNone;
  if (item.source_kind == PLOT_PARAMETER) {
    item.value = GetLiveEngineParameter(item.type_index, &daq, &element);
    item.data_type = element;
    item.value_form = kValueFormSingle;
    return;
  }
  if (item.source_kind != PLOT_DATA && item.source_kind != PLOT_ANALYSIS) return;
  uint32_t index = 0;
  if (file == nullptr || Find_Channel_By_Name(file, item.source_channel_name, 0, &index) != 1) return;
  item.source_channel_index = index;
  if (item.source_kind == PLOT_DATA) {
    item.value = GetSourceData(PLOT_DATA, live, index, item.statistic, item.type_index, &daq, &element, &form, nullptr);
    const ChannelData& channel = file->channels[index];
    // strnlen bounds the copy, since text that fills the fixed field need not end in a zero.
    item.units.assign(channel.units, strnlen(channel.units, kChannelUnits));
    item.description.assign(channel.description, strnlen(channel.description, kChannelDescription));
  } else {
    if (item.type_index >= Number_Of_Analysis_Types()) return;
    item.value =
        GetSourceData(PLOT_ANALYSIS, live, index, item.statistic, item.type_index, &daq, &element, &form, nullptr);
    daq.EnablePlottedResults(PLOT_ANALYSIS, item.statistic, item.type_index, index);
  }
  item.data_type = element;
  item.value_form = form;
}

}  // namespace

uint64_t LogRateMicroseconds(uint32_t /*rate*/, uint32_t rate_type) {
  switch (rate_type) {
    case LOG_RATE_SECONDS: return 1'000'000;
    case LOG_RATE_MINUTES: return 60'000'000;
    case LOG_RATE_HOURS: return 3'600'000'000;
    default: return 1000;
  }
}

LogClocks SystemLogClocks() {
  return LogClocks{[] { return get_microseconds64(); }, [] { return std::time(nullptr); }};
}

std::string LogTimeStamp(std::time_t time) {
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return "";
  char text[64];
  const size_t length = std::strftime(text, sizeof text, "%Y.%m.%d %H:%M:%S", &local);
  return std::string(text, length);
}

std::string LogText(std::string_view utf8, size_t limit) {
  std::string text;
  for (size_t i = 0; i < utf8.size() && text.size() < limit;) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      text += static_cast<char>(byte);
      ++i;
      continue;
    }
    // The two bytes of a degree sign give a single "_"; a sequence broken off by an ASCII byte
    // gives one "_" too, and that byte is kept.
    text += '_';
    // A sequence counts as one character only with all its continuation bytes.
    size_t length = SequenceLength(byte), k = 1;
    while (k < length && i + k < utf8.size() && (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80) ++k;
    i += k;
  }
  return text;
}

std::string CommentField(std::string_view utf8) {
  // The cut comes before the quoting, so the closing quote is never lost; 255 quotes grow to a
  // field of 512 characters. The text a,"b" becomes "a,""b""".
  std::string text = LogText(utf8, kCommentLimit);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

void ResolveLSLogItems(DAQStructure* daq) {
  if (daq == nullptr) return;
  for (LSLogChannel* item = daq->ls_log_channels; item != nullptr; item = item->next) ResolveItem(*daq, *item);
}

FILE* OpenLSLogFile(DAQStructure* daq) {
  if (daq == nullptr) return nullptr;
  std::string name;
  const char* mode = nullptr;
  FILE* file = nullptr;
  if (!daq->ls_log_file.empty() && ChooseFile(*daq, &name, &mode)) file = std::fopen(name.c_str(), mode);
  if (file == nullptr) {
    daq->ls_log_state.store(LS_LOG_STOPPED);
    return nullptr;
  }
  std::string names = "Time", units = "-";
  for (const LSLogChannel* item = daq->ls_log_channels; item != nullptr; item = item->next) {
    names += ',' + LogText(item->name, kNameLimit);
    units += ',' + LogText(item->units, kUnitsLimit);
  }
  WriteLine(file, names + kLineEnd);
  WriteLine(file, units + kLineEnd);
  return file;
}

LowSpeedLog::LowSpeedLog(LogClocks clocks) : clocks_(std::move(clocks)) {}

LowSpeedLog::~LowSpeedLog() {
  // Closes without moving the file name on, which only Close does; End therefore belongs before
  // destruction.
  if (file_ != nullptr) std::fclose(file_);
}

void LowSpeedLog::Begin(const DAQStructure& daq) {
  // The dialog stores 0, which would never advance the schedule.
  rate_ = std::max<uint32_t>(daq.ls_log_rate, 1);
  rate_type_ = daq.ls_log_rate_type;
  // The 64-bit factor keeps the product from wrapping at 32 bits: 2 hours are 7 200 000 000. A
  // rate in cycles gets a period as well, but Schedule does not use it.
  period_us_ = rate_ * LogRateMicroseconds(rate_, rate_type_);
  ring_ = daq.cycles + daq.buffer_cycles;
  cycle_limit_ = ring_;
  RestartSchedule();
}

void LowSpeedLog::RestartSchedule() {
  // A time of 0 makes the first record due at once, as soon as there is a cycle to show; the cycle
  // schedule waits one full rate, so rate 5 first logs cycle 5.
  next_log_time_ = 0;
  next_log_cycle_ = rate_;
}

void LowSpeedLog::Pass(DAQStructure* daq) {
  if (daq == nullptr) return;
  // Runs before the state is read, so with Auto Start on and acquisition running, a stop is turned
  // back into logging within the same pass and the file stays open.
  AutoStart(*daq);
  if (daq->ls_log_state.load() == LS_LOG_LOGGING) {
    Schedule(*daq);
    // The record's stamp was already taken in Schedule, so an alarm line written ahead of it can
    // carry a later time.
    WriteAlarmLines(*daq);
    WriteRecordLine(*daq);
    WriteCommentLine(*daq);
  } else if (file_ != nullptr) {
    Close(*daq);
    RestartSchedule();
  }
}

void LowSpeedLog::End(DAQStructure* daq) {
  if (daq != nullptr && file_ != nullptr) Close(*daq);
}

void LowSpeedLog::AutoStart(DAQStructure& daq) {
  if (daq.ls_log_auto_start == 1 && daq.ls_log_state.load() != LS_LOG_LOGGING && daq.daq_status.load() == DAQ_RUNNING)
    daq.ls_log_state.store(LS_LOG_LOGGING);
}

void LowSpeedLog::Schedule(const DAQStructure& daq) {
  const uint32_t cycle = daq.display_cycle.load();
  if (cycle == 0) return;
  record_time_ = clocks_.calendar();
  if (rate_type_ == LOG_RATE_CYCLES) {
    // With rate 3 and a ring of 10, cycles 3, 6 and 9 are logged from slots 2, 5 and 8. The next
    // would be 12, which becomes 2 with the limit at 8: cycles 9 and 10 lie above it and wait.
    // After the wrap cycle 2 is logged from slot 1 and the limit returns to 10.
    if (next_log_cycle_ > cycle || cycle > cycle_limit_) return;
    log_now_ = true;
    record_slot_ = next_log_cycle_ - 1;
    next_log_cycle_ += rate_;
    // Past the ring's end the next record waits for the ring to wrap: until then the display
    // cycle stays above the limit.
    if (next_log_cycle_ > ring_) {
      next_log_cycle_ -= ring_;
      cycle_limit_ = record_slot_;
    } else {
      cycle_limit_ = ring_;
    }
    return;
  }
  const int64_t now = clocks_.microseconds();
  if (now < next_log_time_) return;
  log_now_ = true;
  record_slot_ = cycle - 1;
  // On whole periods from the clock's origin: a late pass writes one record and skips the
  // periods it missed.
  const auto period = static_cast<int64_t>(period_us_);
  // With a period of 1 000 000, a pass at 2 500 000 sets the next time to 3 000 000; if the
  // following pass comes only at 5 200 000, it logs once and sets 6 000 000.
  next_log_time_ = (now / period + 1) * period;
}

void LowSpeedLog::WriteAlarmLines(DAQStructure& daq) {
  // Held over the whole walk, writes included, so an event cannot change between its line and its
  // reset, which would lose the newer change.
  std::lock_guard<std::recursive_mutex> lock(daq.config_mutex);
  for (AlarmDefinition* alarm = daq.alarms; alarm != nullptr; alarm = alarm->next) {
    if (alarm->log_event == 0) continue;
    // Unwritten events wait for a file that opens.
    if (!EnsureOpen(daq)) return;
    const std::string line = LogTimeStamp(clocks_.calendar()) + ",Alarm " +
                             std::to_string(static_cast<uint32_t>(alarm->number)) +
                             (alarm->log_event == ALARM_FAILED ? " SET" : " CLEAR") + kLineEnd;
    WriteLine(file_, line);
    alarm->log_event = 0;
  }
}

void LowSpeedLog::WriteRecordLine(DAQStructure& daq) {
  if (!log_now_) return;
  // Cleared before the open, so a record that finds no file is dropped and not written later, when
  // its slot may hold another cycle.
  log_now_ = false;
  if (!EnsureOpen(daq) || daq.ls_log_channels == nullptr) return;
  std::string line = LogTimeStamp(record_time_);
  for (const LSLogChannel* item = daq.ls_log_channels; item != nullptr; item = item->next)
    AppendField(line, daq, *item, record_slot_, ring_);
  WriteLine(file_, line + kLineEnd);
}

void LowSpeedLog::WriteCommentLine(DAQStructure& daq) {
  if (daq.ls_log_comment_pending.load(std::memory_order_acquire) == 0) return;
  if (EnsureOpen(daq))
    WriteLine(file_, LogTimeStamp(clocks_.calendar()) + ',' + CommentField(daq.ls_log_comment) + kLineEnd);
  // Reset last, because it hands the comment buffer back to the sender: an earlier reset would let
  // a new comment overwrite the text while it is read. The release pairs with the acquire load
  // above.
  daq.ls_log_comment_pending.store(0, std::memory_order_release);
}

bool LowSpeedLog::EnsureOpen(DAQStructure& daq) {
  if (file_ == nullptr) file_ = OpenLSLogFile(&daq);
  return file_ != nullptr;
}

void LowSpeedLog::Close(DAQStructure& daq) {
  std::fclose(file_);
  // Null makes EnsureOpen open a file again when logging resumes, under the name that
  // AdvanceFileName leaves.
  file_ = nullptr;
  AdvanceFileName(daq);
}

}  // namespace kordal::project
