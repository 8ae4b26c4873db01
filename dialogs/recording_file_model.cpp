#include "dialogs/recording_file_model.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "daq/daq_structure.h"

namespace kordal::dialogs {

namespace {

// The folder part of a path and its name (either separator).
std::size_t NameStart(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

RecordingFileChoices ChoicesOf(DAQStructure& daq) {
  RecordingFileChoices choices;
  {
    // The AK server sets the file and the comment too.
    std::lock_guard lock(daq.config_mutex);
    choices.file = daq.recording_file;
    choices.comment = daq.recording_comment;
  }
  const uint32_t format = daq.recording_file_type;
  choices.format = format == kFormatCSV || format == kFormatMATLAB ? format : kFormatIFile;
  choices.raw_data = (daq.recording_content & (0x1 | 0x80)) != 0;
  choices.cycle_analysis = (daq.recording_content & kCycleAnalysisBit) != 0;
  choices.crank_angle_analysis = (daq.recording_content & kCrankAngleAnalysisBit) != 0;
  choices.auto_increment = daq.recording_auto_increment != 0;
  choices.overwrite = daq.recording_overwrite != 0;
  choices.auto_rearm = daq.recording_auto_rearm != 0;
  choices.cycles = static_cast<int>(std::min<uint32_t>(daq.recording_cycles, kMostCyclesToRecord));
  return choices;
}

uint32_t ContentFlags(const RecordingFileChoices& choices) {
  uint32_t flags = 0;
  if (choices.raw_data) flags |= kRawDataBits;
  if (choices.cycle_analysis) flags |= kCycleAnalysisBit;
  if (choices.crank_angle_analysis) flags |= kCrankAngleAnalysisBit;
  return flags;
}

std::string DefaultRecordingName(uint32_t format) {
  if (format == kFormatMATLAB) return "0001_001.mat";
  if (format == kFormatCSV) return "0001_001.csv";
  return "0001.001";
}

namespace {

bool EndsWith(const std::string& name, const char* tail, bool any_case) {
  const std::size_t n = std::strlen(tail);
  if (name.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const char a = name[name.size() - n + i], b = tail[i];
    if (any_case ? std::tolower(static_cast<unsigned char>(a)) != b : a != b) return false;
  }
  return true;
}

// ".NNN" or "_NNN" at the end of the name: the AVL I-File's and the other formats' number.
bool EndsWithNumber(const std::string& name, char separator) {
  if (name.size() < 5 || name[name.size() - 4] != separator) return false;
  return std::all_of(name.end() - 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string RecordingNameForFormat(const std::string& file, uint32_t format) {
  const std::size_t start = NameStart(file);
  std::string name = file.substr(start);
  if (name.empty()) return file;
  const bool other_format = EndsWith(name, ".csv", true) || EndsWith(name, ".mat", true);
  if (format == kFormatCSV || format == kFormatMATLAB) {
    const char* wanted = format == kFormatCSV ? ".csv" : ".mat";
    if (EndsWith(name, wanted, true)) return file;
    if (other_format) {
      name.resize(name.size() - 4);
    } else if (EndsWithNumber(name, '.')) {
      name[name.size() - 4] = '_';
    } else if (name.find('.') != std::string::npos) {
      return file;
    }
    return file.substr(0, start) + name + wanted;
  }
  if (!other_format) return file;
  name.resize(name.size() - 4);
  if (EndsWithNumber(name, '_'))
    name[name.size() - 4] = '.';
  else
    name += ".001";
  return file.substr(0, start) + name;
}

BrowseStart BrowseStartOf(const std::string& file_text, const std::function<bool(const std::string&)>& folder_exists) {
  const std::size_t name = NameStart(file_text);
  const std::string folder = name == 0 ? std::string() : file_text.substr(0, name - 1);
  if (!folder.empty() && folder_exists(folder)) return {file_text, file_text.substr(name)};
  return {file_text, std::string()};
}

std::string BrowsedFile(const std::string& folder, const BrowseStart& start, uint32_t format) {
  const std::string name = start.kept_name.empty() ? DefaultRecordingName(format) : start.kept_name;
  return folder + "/" + name;
}

bool AcceptRecordingFile(const RecordingFileChoices& choices, const RecordingFileFacts& facts,
                         const std::function<bool(const char* question)>& ask) {
  bool accepted = true;
  if (facts.file_exists && !choices.overwrite && !choices.auto_increment) accepted = ask(kOverwriteQuestion);
  if (accepted && choices.file.empty()) accepted = ask(kEmptyNameQuestion);
  if (accepted && !facts.folder_writable) accepted = ask(kFolderQuestion);
  if (accepted && facts.file_exists && !facts.file_writable) accepted = ask(kFileQuestion);
  if (accepted && !choices.auto_increment && choices.overwrite) accepted = ask(kSameFileQuestion);
  return accepted;
}

FormatOutcome CheckFormat(uint32_t format, int warning_setting,
                          const std::function<FormatAnswer(bool* dont_remind)>& ask) {
  FormatOutcome outcome;
  if (format == kFormatCSV) return outcome;
  if (format == kFormatIFile) {
    outcome.write_warning = 1;  // the warning comes back with the next other format
    return outcome;
  }
  if (warning_setting < 0) {
    outcome.write_warning = 1;
    warning_setting = 1;
  }
  if (warning_setting != 1) return outcome;
  bool dont_remind = false;
  switch (ask(&dont_remind)) {
    case FormatAnswer::kNo:
      outcome.select_ifile = true;
      outcome.accepted = false;
      break;
    case FormatAnswer::kCancel: outcome.accepted = false; break;
    case FormatAnswer::kYes:
      if (dont_remind) outcome.write_warning = 0;
      break;
  }
  return outcome;
}

CycleRange SaveCycleRange(uint32_t recorded) {
  const int most = static_cast<int>(std::min<uint32_t>(recorded, kMostCyclesToRecord));
  return {std::min(kFewestCyclesToRecord, most), most};
}

void StoreRecordingChoices(const RecordingFileChoices& choices, int mode, DAQStructure* daq) {
  if (daq == nullptr) return;
  {
    std::lock_guard lock(daq->config_mutex);
    daq->recording_file = choices.file;
    daq->recording_comment = choices.comment;
  }
  daq->recording_file_type = choices.format == kFormatMATLAB || choices.format == kFormatCSV ? choices.format : kFormatIFile;
  daq->recording_auto_increment = choices.auto_increment ? 1 : 0;
  daq->recording_auto_rearm = choices.auto_rearm ? 1 : 0;
  daq->recording_overwrite = choices.overwrite ? 1 : 0;
  daq->recording_content = ContentFlags(choices);
  if (mode == kConfigureRecordingMode) daq->recording_cycles = static_cast<uint32_t>(std::max(choices.cycles, 0));
}

}  // namespace kordal::dialogs
