/*
 * Saves loaded channels and stored analysis results as one I-File, planning every address before
 * the first byte is written. plan_groups picks the entries of up to three groups,
 * compute_positions gives every table and data run its address, and blocks_match refuses records
 * the tables cannot describe. Save_IFile then settles short names, value ranges, offset slots,
 * cycle timing and pin codes, in that order, and builds the headers from them. The blocks are
 * streamed front to back without seeking, so headers point at data not yet written, and the write
 * steps compare the stream position with the shared Layout and fail on a difference.
 */
#include "formats/ifile_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "analysis/analysis_types.h"
#include "formats/ifile_extensions.h"
#include "formats/ifile_format.h"
#include "formats/ifile_reader.h"
#include "analysis/lookups.h"
#include "analysis/utils.h"
#include "util/file_helpers.h"
#include "util/log.h"
#include "util/text_encoding.h"
#include "util/utilities.h"
#include "util/thread_start.h"

namespace kordal::ifile {

namespace {

// Each crank-angle entry gets this many measurement table rows, used or not, because the group
// header states one row count for all its channels.
constexpr uint32_t kCrankAngleTables = kMaxMeasurementBlocks;
constexpr uint64_t kLargestAddress = UINT32_MAX;  // every address in the file is 32-bit
// 4,194,304 values, so the 16-bit conversion buffer in write_values never exceeds 8 MiB, however
// long the channel is.
constexpr uint64_t kValuesPerChunk = uint64_t{1} << 22;
constexpr uint64_t kValuesPerThread = uint64_t{1} << 15;  // shorter runs are not worth a thread
// Symmetric on purpose of the scale: -32768 is not produced, so the middle of the range falls on
// 0.
constexpr double kFixed16Limit = 32767.0;
// Twice 32767: the distance from the lowest to the highest stored count, so minimum and maximum
// land on -32767 and 32767.
constexpr double kSlopeDivisor = 65534.0;
// Absolute difference, in the unit of the pin offsets, below which two offsets count as the same
// pin.
constexpr double kPinTolerance = 1e-4;
constexpr double kDefaultTimeUnit = 1e-5;  // ms, the reader's own default
// Ends the tenfold growth in timing_tables: the unit stops growing once it reaches this multiple
// of the unit it began with.
constexpr double kCoarsestTimeUnitFactor = 1e12;
constexpr std::size_t kShortNameCharacters = 9;
// The largest number that still fits four digits; together with "~" it leaves four characters of
// the name.
constexpr uint32_t kMostDuplicates = 9999;

// ---- Short names ----

std::string upper(const std::string& text) {
  // Only a to z are raised, whatever the locale. Accented letters keep their case, so two names
  // that differ only in the case of such a letter count as different.
  std::string result = text;
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

// The first `characters` characters of a name as the file's 8-bit text holds them,
// back in UTF-8 and short enough for a short-name field.
std::string short_prefix(const char* name, std::size_t characters) {
  // Cutting in the 8-bit form keeps a multi-byte UTF-8 character from being split. The loop then
  // drops characters until the UTF-8 text is at most nine bytes: nine letters "ü" take 18 bytes,
  // so four of them (8 bytes) remain. At n == 0 it returns the empty text, so it ends for any
  // input.
  const std::string legacy = text::Utf8ToWindows1252(name);
  for (std::size_t n = std::min(characters, legacy.size());; --n) {
    const std::string utf8 = text::Windows1252ToUtf8(legacy.substr(0, n));
    if (utf8.size() <= kShortNameCharacters || n == 0) return utf8;
  }
}

// A name that the directory holds unchanged.
bool fits_directory(const char* name) {
  // The comparison also turns away names that the trip through the 8-bit text alters, not just
  // long ones.
  return std::strlen(name) <= kShortNameCharacters && short_prefix(name, kShortNameCharacters) == name;
}

void set_short_name(ChannelData& record, const std::string& short_name) {
  Copy_Bounded_Text(record.short_name, sizeof record.short_name, short_name.c_str());
}

// Appends "~1", "~2" and so on until the upper-case form is new in `taken`, which also reserves
// it. The prefix shrinks as the number grows, so an ASCII result stays within nine characters:
// "CylinderPressure" gives "Cylinde~1", and its tenth duplicate "Cylind~10".
void generate_short_name(ChannelData& record, std::unordered_set<std::string>& taken) {
  std::string candidate;
  for (uint32_t j = 1; j <= kMostDuplicates; ++j) {
    const std::size_t digits = j < 10 ? 1 : j < 100 ? 2 : j < 1000 ? 3 : 4;
    candidate = short_prefix(record.name, 8 - digits) + "~" + std::to_string(j);
    if (taken.insert(upper(candidate)).second) {
      set_short_name(record, candidate);
      return;
    }
  }
  logmessage(LOG_WARNING, "Too many duplicate channel names");
  set_short_name(record, candidate);
}

// Every result record whose state is not 0, configuration by configuration.
void for_each_result_in_use(AnalysisCollection* collection, const std::function<void(ChannelData&)>& visit) {
  // `results` and `requested` run in parallel and are indexed by analysis type, so the loop stops
  // at the smaller of the configuration's own count and the number of known types. This visits
  // more records than add_results exports, which also asks for a requested state, data and a
  // loaded source.
  if (!collection || !collection->configs) return;
  for (uint32_t i = 0; i < collection->number_of_configs; ++i) {
    AnalysisConfig& config = collection->configs[i];
    if (!config.results || !config.requested) continue;
    const uint32_t types = std::min(config.number_of_types, Number_Of_Analysis_Types());
    for (uint32_t k = 0; k < types; ++k)
      if (config.requested[k] != ANALYSIS_OFF) visit(config.results[k]);
  }
}

// ---- Output flags and groups ----

bool floats_for(uint32_t kind, uint32_t width_flags) {
  // A group has a single value width. Raw and analysed crank-angle channels share a group, so
  // either flag turns the whole group to floats; without one the group is stored as 16-bit counts.
  switch (kind) {
    case kGroupCrankAngle: return width_flags & (OUTPUT_CA_RAW | OUTPUT_CA);
    case kGroupTime: return width_flags & OUTPUT_TIME;
    default: return width_flags & (OUTPUT_RESULTS | OUTPUT_RESULTS_RAW);
  }
}

// One directory entry: a raw channel or a stored result, and where its values go.
struct Entry {
  // Points into FileData::channels or a configuration's results. The record is borrowed, so those
  // arrays must stay in place from planning until the file is written.
  ChannelData* record = nullptr;
  const ChannelData* source = nullptr;  // the analysed channel of a result; null for a raw channel
  uint32_t analysis_type = 0;
  uint64_t per_cycle = 0;  // values per cycle (crank angle) or in all
  // Stays 1 outside the crank-angle group, where per_cycle already covers the whole run.
  uint64_t cycles = 1;
  // May be smaller than count(); write_values then pads the rest so that the following addresses
  // still hold.
  uint64_t available = 0;  // values the record's data holds
  // File address of the first value, set by compute_positions.
  uint64_t data_start = 0;
  uint64_t count() const { return per_cycle * cycles; }
  bool result() const { return source != nullptr; }
};

// One data group to be written, with its entries in directory order. The same order is used for
// the tables and the data, so it must not change once positions are computed.
struct GroupPlan {
  uint32_t kind = kGroupUnknown;
  bool floats = true;
  // Measurement table rows per entry.
  uint32_t tables = 1;
  std::vector<Entry> entries;
  // File addresses, zero until compute_positions fills them. `azt` and `rzt` stay zero except in a
  // crank-angle group.
  uint64_t di = 0, mt = 0, azt = 0, rzt = 0, data = 0, data_end = 0;
  uint64_t width() const { return floats ? 4 : 2; }
};

// The plan that the headers and the write steps both follow. plan_groups fills the groups and the
// timing channel, compute_positions the rest.
struct Layout {
  std::vector<GroupPlan> groups;
  uint64_t extensions = 0;
  // One bit per group kind present: 2 for crank angle, 4 for time, 0x10 for results.
  int32_t description = 0;
  const ChannelData* timing = nullptr;  // first loaded channel: its cycle durations fill the AZT and RZT
};

const char* kind_label(uint32_t kind) { return kind == kGroupCrankAngle ? "CA" : kind == kGroupTime ? "TIME" : "CYC"; }

// Stored results of one abscissa kind that the file can hold.
void add_results(FileData& file, AnalysisCollection* collection, uint32_t kind, GroupPlan& group) {
  // A collection without configurations simply adds nothing. Each result must have its source
  // channel in range and loaded, because make_di and extension_records later read from that source
  // without checking again.
  if (!collection || !collection->configs) return;
  for (uint32_t i = 0; i < collection->number_of_configs; ++i) {
    AnalysisConfig& config = collection->configs[i];
    if (!config.results || !config.requested || config.channel >= file.number_of_channels) continue;
    const ChannelData& source = file.channels[config.channel];
    if (!source.loaded) continue;
    const uint32_t types = std::min(config.number_of_types, Number_Of_Analysis_Types());
    for (uint32_t k = 0; k < types; ++k) {
      ChannelData& r = config.results[k];
      // A state below ANALYSIS_REQUESTED is not exported, even though for_each_result_in_use may
      // have visited the record for naming.
      if (config.requested[k] < ANALYSIS_REQUESTED || r.abscissa.type != kind || !r.data) continue;
      Entry e{&r, &source, k};
      if (kind == kGroupCrankAngle) {
        // The file states one cycle count for the group, so a result calculated over fewer cycles
        // is still given room for all. With 720 samples, 100 file cycles and 80 analysed ones,
        // count() is 72000 and `available` 57600; the last 14400 values are padding.
        e.per_cycle = r.samples_per_cycle;
        e.cycles = file.number_of_cycles;
        e.available = uint64_t{r.samples_per_cycle} * config.cycles;
        logmessage(LOG_DEBUG, "IFILE_CA: %s.%s\n", source.name, r.name);
      } else if (kind == kGroupTime) {
        // The first abscissa block may cover less than the record's buffer, and only the covered
        // part is written. Without a block the whole buffer counts.
        const Abscissa& a = r.abscissa;
        e.per_cycle =
            a.number_of_blocks > 0 && a.samples ? std::min(a.samples[0], r.samples_per_cycle) : r.samples_per_cycle;
        e.available = r.samples_per_cycle;
        logmessage(LOG_DEBUG, "IFILE_RESULTS (TIME): %s.%s\n", source.name, r.name);
      } else {
        // One value per file cycle; here samples_per_cycle holds the number of values stored, so a
        // shorter result is padded and a longer one cut.
        e.per_cycle = file.number_of_cycles;
        e.available = r.samples_per_cycle;
        logmessage(LOG_DEBUG, "IFILE_RESULTS (CYC): %s.%s\n", source.name, r.name);
      }
      group.entries.push_back(e);
    }
  }
}

// Loaded raw channels of one abscissa kind.
void add_channels(FileData& file, uint32_t kind, GroupPlan& group) {
  // Unloaded channels have no samples to write and are left out of the group. When the target is
  // the source file itself, Save_IFile loads them first and plans again.
  for (uint32_t i = 0; i < file.number_of_channels; ++i) {
    ChannelData& c = file.channels[i];
    if (c.abscissa.type != kind) continue;
    if (!c.loaded) {
      if (kind == kGroupCrankAngle) logmessage(LOG_DEBUG, "IFILE_CA_RAW: %s (Not loaded)\n", c.name);
      continue;
    }
    Entry e{&c};
    // A loaded channel without data keeps its entry and is written as padding throughout.
    e.available = c.data ? c.samples_per_cycle : 0;
    if (kind == kGroupCrankAngle) {
      e.per_cycle = c.samples_per_cycle;
      e.cycles = file.number_of_cycles;
      // Crank-angle data hold samples_per_cycle values for each cycle, so the number at hand grows
      // with the cycles. In the other kinds samples_per_cycle is already the total.
      e.available *= file.number_of_cycles;
      logmessage(LOG_DEBUG, "IFILE_CA_RAW: %s\n", c.name);
    } else if (kind == kGroupTime) {
      e.per_cycle = c.samples_per_cycle;
      logmessage(LOG_DEBUG, "IFILE_TIME: %s\n", c.name);
    } else {
      // A raw results channel is written with one value per file cycle, whatever its own length.
      e.per_cycle = file.number_of_cycles;
      logmessage(LOG_DEBUG, "IFILE_RESULTS_RAW: %s\n", c.name);
    }
    group.entries.push_back(e);
  }
}

GroupPlan new_group(uint32_t kind, uint32_t width_flags) {
  GroupPlan group;
  group.kind = kind;
  group.floats = floats_for(kind, width_flags);
  group.tables = kind == kGroupCrankAngle ? kCrankAngleTables : 1;
  return group;
}

// Decides the groups and their channels; false, after saying why, when there is nothing
// to write.
bool plan_groups(FileData& file, AnalysisCollection* collection, uint32_t flags, uint32_t width_flags, Layout& layout) {
  // Starting from an empty layout lets Save_IFile call this a second time without doubling
  // entries.
  layout = Layout{};
  GroupPlan ca = new_group(kGroupCrankAngle, width_flags);
  if (flags & OUTPUT_CA_RAW) {
    add_channels(file, kGroupCrankAngle, ca);
    if (!ca.entries.empty()) logmessage(LOG_NOTICE, "Outputting raw crank angle data\n");
  }
  if (flags & OUTPUT_CA) {
    // Raw channels are already in the group, so only growth beyond this size shows that results
    // were added.
    const std::size_t before = ca.entries.size();
    add_results(file, collection, kGroupCrankAngle, ca);
    if (ca.entries.size() > before) logmessage(LOG_NOTICE, "Outputting analysis crank angle data\n");
  }
  if ((flags & (OUTPUT_CA_RAW | OUTPUT_CA)) && ca.entries.empty())
    logmessage(LOG_NOTICE, "There is no crank angle data to output\n");

  GroupPlan time = new_group(kGroupTime, width_flags);
  if (flags & OUTPUT_TIME) {
    add_channels(file, kGroupTime, time);
    logmessage(LOG_NOTICE,
               time.entries.empty() ? "There is no time based data to output\n" : "Outputting time based data\n");
  }
  // Time-based results follow OUTPUT_RESULTS, not OUTPUT_TIME, yet join the raw time channels in
  // one group.
  if (flags & OUTPUT_RESULTS) {
    const std::size_t before = time.entries.size();
    add_results(file, collection, kGroupTime, time);
    if (time.entries.size() > before) logmessage(LOG_NOTICE, "Outputting time based results data\n");
  }

  GroupPlan results = new_group(kGroupResults, width_flags);
  if (flags & OUTPUT_RESULTS_RAW) {
    add_channels(file, kGroupResults, results);
    if (!results.entries.empty()) logmessage(LOG_NOTICE, "Outputting raw results data\n");
  }
  if (flags & OUTPUT_RESULTS) {
    const std::size_t before = results.entries.size();
    add_results(file, collection, kGroupResults, results);
    if (results.entries.size() > before) logmessage(LOG_NOTICE, "Outputting results data\n");
  }

  // This fixes the group order in the file: crank angle, time, results. Empty groups are dropped,
  // so no header is written for them. The entries are moved out, which leaves the three local
  // groups unusable afterwards.
  for (GroupPlan* group : {&ca, &time, &results})
    if (!group->entries.empty()) layout.groups.push_back(std::move(*group));
  if (layout.groups.empty()) {
    logmessage(LOG_ERROR, "There are no data groups to output to the I-File\n");
    return false;
  }
  for (uint32_t i = 0; i < file.number_of_channels && !layout.timing; ++i)
    if (file.channels[i].loaded) layout.timing = &file.channels[i];
  if (!layout.timing) {
    logmessage(LOG_ERROR, "Cannot find any loaded channels to output to I-File\n");
    return false;
  }
  return true;
}

// One 4-byte stamp for every full 16 cycles and one more: 100 cycles give 6 * 4 + 4 = 28 bytes, or
// 7 stamps. timing_tables must size its table by the same rule, or every later address would be
// off.
uint64_t azt_bytes(uint32_t cycles) { return uint64_t{cycles / 16} * 4 + 4; }

// Every position of the file; false when the file would not fit 32-bit addresses.
bool compute_positions(const FileData& file, Layout& layout) {
  // The order here is the order in which write_file must write: file header, all group headers,
  // then each group's directory and tables, then the data of all groups, then the extension block.
  // A block added to one side must be added to the other.
  logmessage(LOG_NOTICE, "Calculating file positions...");
  uint64_t position = sizeof(IFileAPB) + sizeof(IFileDGB) * layout.groups.size();
  for (GroupPlan& g : layout.groups) {
    g.di = position;
    position += sizeof(IFileDIEntry) * g.entries.size();
    g.mt = position;
    position += sizeof(IFileMTEntry) * g.tables * g.entries.size();
    if (g.kind == kGroupCrankAngle) {
      g.azt = position;
      position += azt_bytes(file.number_of_cycles);
      g.rzt = position;
      // One 16-bit duration per cycle.
      position += 2ull * file.number_of_cycles;
    }
    layout.description |= g.kind == kGroupCrankAngle ? 2 : g.kind == kGroupTime ? 4 : 0x10;
  }
  for (GroupPlan& g : layout.groups) {
    g.data = position;
    for (Entry& e : g.entries) {
      e.data_start = position;
      position += g.width() * e.count();
    }
    g.data_end = position;
  }
  layout.extensions = position;
  logmessage(LOG_NOTICE, "done\n");
  // Once this passes, the addresses can be narrowed to uint32_t in the headers and tables without
  // loss. Only the extension block's header is counted, as its full size is not known yet;
  // write_file checks the real end.
  if (position + sizeof(IFileExtensionHeader) > kLargestAddress) {
    logmessage(LOG_ERROR, "The I-File would be larger than 4 GiB, which its 32-bit addresses cannot reach\n");
    return false;
  }
  return true;
}

// A crank-angle record whose blocks do not cover its samples cannot be described by its
// measurement tables.
bool blocks_match(const Layout& layout) {
  // write_tables advances through the data by the blocks' sample counts while write_values writes
  // per_cycle values. If the two differed, the tables would describe a different stretch than the
  // one stored.
  for (const GroupPlan& g : layout.groups) {
    if (g.kind != kGroupCrankAngle) continue;
    for (const Entry& e : g.entries) {
      const uint64_t blocks = Get_Abscissa_Sample_Count(&e.record->abscissa);
      if (blocks != e.per_cycle) {
        logmessage(LOG_ERROR, "Mismatch abscissa size and channel size (%u vs. %u)\n", static_cast<unsigned>(blocks),
                   static_cast<unsigned>(e.per_cycle));
        return false;
      }
    }
  }
  return true;
}

// ---- Channel codes ----

int16_t kind_code(uint32_t type) {
  // Types that have no code here are written as 0, so the code alone does not tell them apart.
  // extension_records passes the type itself along for every raw channel.
  switch (type) {
    case CHANNEL_CYLPR: return 1;
    case CHANNEL_NEEDLELIFT: return 2;
    case CHANNEL_INJPR: return 10;
    case CHANNEL_IGNANG: return 11;
    case CHANNEL_BLOCKACC: return 14;
    case CHANNEL_INLETPR: return 16;
    case CHANNEL_EXHPR: return 17;
    case CHANNEL_TOOTH_PERIODS: return 22;
    case CHANNEL_TIME: return 33;
    default: return 0;
  }
}

// The crank-angle group's reference slots (zero-level, intake, exhaust, second reference)
// each hold one reference channel and one window; a channel's offset code names its slot.
struct OffsetSettings {
  // These three apply to the whole group, and the defaults stand when no channel sets them. The
  // last loaded crank-angle channel with an offset decides the window, the last 2-point polytropic
  // one the exponent.
  double start = -100, finish = -65, exponent = 1.32;
  std::string zero_level, intake, exhaust, second;
  int16_t zero_window = 0, intake_window = 0, exhaust_window = 0, second_window = 0;
  bool intake_holds_points = false;  // a 2-point polytropic correction keeps its point count there
  // Both vectors are indexed by FileData channel, not by position in the group; channels that are
  // unloaded or not crank angle keep zero.
  std::vector<int16_t> codes;        // per channel
  std::vector<double> nulwrt;        // per channel
};

// Code 1 is the mean correction; 4, 5, 6 and 512 are the codes of the four reference slots.
bool is_centred_code(int16_t code) { return code == 1 || (code >= 4 && code <= 6) || code == 512; }

// Half the window's width, truncated: -100 to -65 gives 17.5 and is stored as 17. A window whose
// finish lies before its start becomes 0, and a very wide one stops at the 16-bit limit.
int16_t window_of(const OffsetConfig& o) {
  const double half = std::trunc((static_cast<double>(o.finish_window) - o.start_window) / 2.0);
  return static_cast<int16_t>(std::clamp(half, 0.0, 32767.0));
}

// A slot for this reference channel and window: one already holding both, or a free one.
int16_t reference_code(OffsetSettings& s, const std::string& name, int16_t window) {
  // Maps the four slots to their codes, in the order in which free ones are handed out. The intake
  // slot is passed over while its window field holds a point count.
  struct Slot {
    std::string* name;
    int16_t* window;
    int16_t code;
    bool usable;
  };
  Slot slots[] = {{&s.zero_level, &s.zero_window, 4, true},
                  {&s.intake, &s.intake_window, 5, !s.intake_holds_points},
                  {&s.exhaust, &s.exhaust_window, 6, true},
                  {&s.second, &s.second_window, 512, true}};
  // Looking for a match first lets channels with the same reference and window share a slot, so
  // the four slots serve more than four channels.
  for (Slot& slot : slots)
    if (slot.usable && *slot.name == name && *slot.window == window) return slot.code;
  for (Slot& slot : slots) {
    if (!slot.usable || !slot.name->empty()) continue;
    *slot.name = name;
    *slot.window = window;
    return slot.code;
  }
  // No slot is left; offset_code warns and the channel is written without a correction code.
  return 0;
}

int16_t offset_code(const FileData& file, OffsetSettings& s, const ChannelData& c) {
  const OffsetConfig& o = c.offset_config;
  if (c.analysed) return 0;  // the data carry the correction already
  switch (o.type) {
    case OFFSET_FIXED: return 3;
    // The file has one code for both polytropic kinds; the 2-point kind is marked apart by the
    // point count in the intake window.
    case OFFSET_POLYTROPIC_2PT:
    case OFFSET_POLYTROPIC_3PT: return 2;
    case OFFSET_MEAN: return 1;
    case OFFSET_WINDOW:
    case OFFSET_WINDOW_ABSOLUTE: {
      // The reference has to be a loaded crank-angle channel, otherwise the code is 0. The slot
      // keeps its short name, so Make_Unique_Short_Names must have run before this or the group
      // header would name a channel the directory does not hold.
      uint32_t index = 0;
      if (Find_Channel_By_Name(&file, o.channel, 0, &index) != 1 || !file.channels[index].loaded ||
          file.channels[index].abscissa.type != ABSCISSA_CRANKANGLE)
        return 0;
      const int16_t code = reference_code(s, file.channels[index].short_name, window_of(o));
      if (code == 0)
        logmessage(LOG_WARNING, "%s: no reference slot is left for its offset channel %s\n", c.name, o.channel);
      return code;
    }
    default: return 0;
  }
}

// Two passes are needed. The first finds out whether any channel uses the 2-point correction,
// which takes the intake window; a single pass could hand that slot to an earlier channel and then
// overwrite its window.
OffsetSettings offset_settings(const FileData& file) {
  OffsetSettings s;
  s.codes.assign(file.number_of_channels, 0);
  s.nulwrt.assign(file.number_of_channels, 0.0);
  for (uint32_t i = 0; i < file.number_of_channels; ++i) {
    const ChannelData& c = file.channels[i];
    if (!c.loaded || c.abscissa.type != ABSCISSA_CRANKANGLE) continue;
    const OffsetConfig& o = c.offset_config;
    if (o.type == OFFSET_POLYTROPIC_2PT) {
      s.exponent = o.polytropic_value;
      // The point count is limited to what the signed 16-bit field can hold.
      s.intake_window = static_cast<int16_t>(std::min<uint32_t>(o.window_size, 32767));
      s.intake_holds_points = true;
    }
    if (o.type != OFFSET_NONE) {
      s.start = o.start_window;
      s.finish = o.finish_window;
    }
  }
  for (uint32_t i = 0; i < file.number_of_channels; ++i) {
    const ChannelData& c = file.channels[i];
    if (!c.loaded || c.abscissa.type != ABSCISSA_CRANKANGLE) continue;
    const OffsetConfig& o = c.offset_config;
    // Slots are handed out in channel order as the codes are set. For a window of -100 to -65, a
    // centred code stores its middle, -82.5, and any other code the start, -100.
    s.codes[i] = offset_code(file, s, c);
    // The reader centres mean and reference windows on nulwrt.
    s.nulwrt[i] =
        is_centred_code(s.codes[i]) ? (static_cast<double>(o.start_window) + o.finish_window) / 2.0 : o.start_window;
  }
  return s;
}

// ---- Cycle timing (AZT and RZT) ----

struct TimingTables {
  // make_dgb must write this same unit to the crank-angle header, since both tables are counted in
  // it.
  double unit = kDefaultTimeUnit;  // ms per count: the crank-angle group's dltzei
  std::vector<int32_t> azt;
  std::vector<int16_t> rzt;
};

// Whole units in a time; the quotient's last-bit error must not drop a whole count.
double counts(double ms, double unit) { return std::trunc(ms / unit * (1 + 1e-12)); }

// Counts of the time unit, truncated; the unit grows tenfold until the longest cycle
// fits 16 bits and the whole run 32 bits, and values saturate only beyond that.
TimingTables timing_tables(const FileData& file, const ChannelData* timing) {
  TimingTables t;
  const uint32_t cycles = file.number_of_cycles;
  // Same length as azt_bytes gives. Both tables start as zeros, so they are complete and correctly
  // sized even when no durations are known.
  t.azt.assign(cycles / 16 + 1, 0);
  t.rzt.assign(cycles, 0);
  // A missing, negative or non-finite resolution would make every quotient below meaningless, so
  // the default unit replaces it.
  const double base =
      std::isfinite(file.time_resolution) && file.time_resolution > 0 ? file.time_resolution : kDefaultTimeUnit;
  t.unit = base;
  if (!timing || !timing->cycle_duration) return t;
  double factor = 1;
  std::vector<double> durations(cycles);
  double longest = 0, total = 0;
  for (uint32_t c = 0; c < cycles; ++c) {
    const double d = timing->cycle_duration[c];
    // A bad duration counts as zero; a single NaN would otherwise spoil the total and all later
    // stamps.
    durations[c] = std::isfinite(d) && d > 0 ? d : 0.0;
    longest = std::max(longest, durations[c]);
    total += durations[c];
  }
  // From 1e-5 ms, a longest cycle of 120 ms is 12,000,000 counts; after three steps the unit is
  // 0.01 ms and it is 12,000, which fits. Each unit is taken from the base times the factor rather
  // than from the previous unit, and the factor limit guarantees an end.
  while ((longest / t.unit > kFixed16Limit || total / t.unit > INT32_MAX) && t.unit < base * kCoarsestTimeUnitFactor)
    t.unit = base * (factor *= 10);
  if (longest / t.unit > kFixed16Limit || total / t.unit > INT32_MAX)
    logmessage(LOG_WARNING, "Cycle durations do not fit the RZT even in units of %g ms and are saturated\n", t.unit);
  else if (t.unit != base)
    logmessage(LOG_NOTICE, "Cycle durations are stored in units of %g ms\n", t.unit);
  double elapsed = 0;
  for (uint32_t c = 0; c < cycles; ++c) {
    // The stamp is the time at which cycle c starts, so it is taken before that cycle's duration
    // is added. It comes from the untruncated sum, so the truncation of single durations does not
    // build up in it.
    if (c % 16 == 0) t.azt[c / 16] = static_cast<int32_t>(std::min(counts(elapsed, t.unit), double{INT32_MAX}));
    t.rzt[c] = static_cast<int16_t>(std::min(counts(durations[c], t.unit), kFixed16Limit));
    elapsed += durations[c];
  }
  // With a multiple of 16 cycles the loop does not reach the last entry, which takes the total
  // time. For 32 cycles the loop fills entries 0 and 1, and this one entry 2; for 20 cycles the
  // loop has filled both.
  if (cycles % 16 == 0 && cycles > 0)
    t.azt[cycles / 16] = static_cast<int32_t>(std::min(counts(elapsed, t.unit), double{INT32_MAX}));
  return t;
}

// ---- Writing ----

// A stream that counts what it wrote and remembers the first failure.
struct Output {
  // Borrowed: whoever opened the stream closes it.
  std::FILE* stream;
  // Counts only what goes through write(); bytes sent directly to the stream, such as the
  // extension block, are not included.
  uint64_t position = 0;
  bool ok = true;
  bool write(const void* data, uint64_t size) {
    // After a failure nothing more is written, so the first error is the one logged. A size of
    // zero skips the call, which lets callers pass a null pointer for a record without data.
    if (ok && size > 0 && std::fwrite(data, 1, size, stream) != size) {
      logmessage(LOG_ERROR, "The I-File could not be written (%s)\n", std::strerror(errno));
      ok = false;
    }
    position += size;
    return ok;
  }
  // Writes the bytes of the object as they lie in memory, so T has to be one of the packed file
  // structures or a plain number.
  template <typename T>
  bool put(const T& value) {
    return write(&value, sizeof value);
  }
  // Writes in pieces of at most 4096 bytes and stops at the first failure.
  bool zeros(uint64_t size) {
    static const char kZeros[4096] = {};
    for (uint64_t n; size > 0 && ok; size -= n) {
      n = std::min<uint64_t>(size, sizeof kZeros);
      write(kZeros, n);
    }
    return ok;
  }
};

// Reports a block that does not start where the layout put it; the save then fails.
bool at_position(const Output& out, uint64_t expected, const std::function<void()>& report) {
  // `report` runs only on a mismatch, so building its message costs nothing in the normal case.
  if (out.position == expected) return true;
  report();
  return false;
}

void set_text(char* field, std::size_t width, const char* utf8) {
  Set_IFile_Field_Text(field, width, text::Utf8ToWindows1252(utf8 ? utf8 : "").c_str());
}
template <std::size_t N>
void set_text(char (&field)[N], const char* utf8) {
  set_text(field, N, utf8);
}

void set_date(IFileAPB& apb, const FileData& file) {
  // The date text the file was read with is kept while it still says the same time; one that
  // could not be read stays as it was, so the next reader names it again. A file without a
  // date gets an empty field, which reads back as none.
  const IFileAPB* loaded = IFile_Header(&file);
  if (loaded) {
    const std::string text = IFile_Field_Text(loaded->date);
    // Compared as a time, not as text: a date changed since loading no longer matches and is
    // formatted anew below, while a matching one keeps its exact bytes.
    if (!text.empty() && Read_Time_Stamp(text.c_str()).time == file.date) {
      std::memcpy(apb.date, loaded->date, sizeof apb.date);
      return;
    }
  }
  char stamp[kTimeStampBuffer] = "";
  Format_Time_Stamp(&file.date, stamp);
  Set_IFile_Field_Text(apb.date, stamp);
}

std::vector<IFileFileParameter> slot_parameters(const FileData& file) {
  std::vector<IFileFileParameter> parameters;
  for (const Parameter* p = file.parameters; p; p = p->next) {
    // The parameter's id is its slot number. Ids past the slots are left to object_parameters, and
    // values that are not doubles are not written by either function.
    if (p->value_type != VALUE_DOUBLE || !p->value || p->id >= static_cast<uint32_t>(kParameterSlots)) continue;
    IFileFileParameter slot;
    slot.index = static_cast<int32_t>(p->id);
    // Without a short name, the first nine bytes of the full name stand in.
    slot.short_name = p->short_name[0] ? p->short_name : std::string(p->name).substr(0, kShortNameCharacters);
    slot.units = p->units;
    slot.value = *static_cast<const double*>(p->value);
    parameters.push_back(std::move(slot));
  }
  return parameters;
}

// Double parameters beyond the header's slots travel as parameter objects, keyed so that
// the reader gives them their index back (two digits at most) or their old key.
std::vector<IFileFileParameter> object_parameters(const FileData& file) {
  constexpr uint32_t kLastKeyedIndex = 98;
  std::vector<IFileFileParameter> parameters;
  for (const Parameter* p = file.parameters; p; p = p->next) {
    if (p->value_type != VALUE_DOUBLE || !p->value || !p->name[0] || p->id < static_cast<uint32_t>(kParameterSlots))
      continue;
    IFileFileParameter object;
    object.name = p->name;
    object.units = p->units;
    object.value = *static_cast<const double*>(p->value);
    // The key counts from one: id 98 becomes "PAR'P99", the last that fits two digits. Higher ids
    // keep their description as key, or get one made from their name.
    if (p->id <= kLastKeyedIndex) {
      char key[16];
      std::snprintf(key, sizeof key, "PAR'P%02u", static_cast<unsigned>(p->id + 1));
      object.description = key;
    } else {
      object.description = p->description[0] ? p->description : std::string("PAR'") + p->name;
    }
    parameters.push_back(std::move(object));
  }
  return parameters;
}

IFileAPB make_apb(const FileData& file, const Layout& layout, double first_pin, double second_pin) {
  // Starts all zero, so every field not set below is written as zero.
  IFileAPB apb{};
  const EngineData& e = file.engine;
  apb.header_size = kHeaderSize;
  apb.number_of_groups = static_cast<int16_t>(layout.groups.size());
  set_text(apb.comment, file.comment);
  set_date(apb, file);
  // These texts have no counterpart set from FileData here, so they are carried over from the
  // header of the I-File the data came from. Data from another format leave them empty.
  if (const IFileAPB* loaded = IFile_Header(&file)) {
    std::memcpy(apb.measurement_file, loaded->measurement_file, sizeof apb.measurement_file);
    std::memcpy(apb.further_text_1, loaded->further_text_1, sizeof apb.further_text_1);
    std::memcpy(apb.further_text_2, loaded->further_text_2, sizeof apb.further_text_2);
  }
  set_text(apb.engine_name, e.name);
  // The reader takes 0 for diesel and 2 for direct-injection spark ignition.
  apb.engine_type = e.type == ENGINE_DIRECT_INJECTION_DIESEL || e.type == ENGINE_INDIRECT_INJECTION_DIESEL ? 0
                    : e.type == ENGINE_DIRECT_INJECTION_SPARK_IGNITION                                     ? 2
                                                                                                           : 1;
  // Coded, not counted: 1 stands for two strokes, and any other number is written as 0.
  apb.number_of_strokes = e.number_of_strokes == 2 ? 1 : 0;
  apb.geometric_unit = 0;
  apb.stroke = e.stroke;
  apb.conrod_length = e.conrod_length;
  apb.bore = e.bore;
  apb.compression_ratio = e.compression_ratio;
  // The two absolute pin offsets found by Wrist_Pin_Codes; each directory entry's `desori` picks
  // one of them and its sign.
  apb.desaxi_1 = first_pin;
  apb.data_group_description = layout.description;
  apb.software_version = kSoftwareVersion;
  apb.desaxi_2 = second_pin;
  // Written long before the block itself; write_data checks that the data really end at this
  // address.
  apb.pExtensions = static_cast<uint32_t>(layout.extensions);
  Fill_Parameter_Slots(apb, slot_parameters(file));
  return apb;
}

// Fills the common fields, then those of the group's kind. A time group returns before the offset
// settings, and a results group before the cycle timing, so those fields stay zero there.
IFileDGB make_dgb(const FileData& file, const GroupPlan& g, const OffsetSettings& s, double time_unit) {
  IFileDGB d{};
  const uint32_t cycles = file.number_of_cycles;
  d.number_of_channels = static_cast<int16_t>(g.entries.size());
  d.fortyp = g.floats ? 1 : 0;
  // Bytes per value, 4 or 2, in step with `fortyp`.
  d.datfor = static_cast<int16_t>(g.width());
  d.abscissa_tables = static_cast<int16_t>(g.tables);
  d.diradr = static_cast<uint32_t>(g.di);
  d.mpladr = static_cast<uint32_t>(g.mt);
  d.reserved_4 = 1;
  d.reserved_12 = 1;
  if (g.kind == kGroupTime) {
    d.datart = 2;
    Set_IFile_Field_Text(d.absein, "ms");
    d.dltphi = file.time_resolution;
    d.number_of_cycles = 1;
    d.reserved_5 = 1;
    return d;
  }
  d.angle_1 = s.start;
  d.angle_2 = s.finish;
  d.polytropic_exponent = s.exponent;
  set_text(d.zero_level_channel, s.zero_level.c_str());
  set_text(d.intake_channel, s.intake.c_str());
  set_text(d.exhaust_channel, s.exhaust.c_str());
  set_text(d.second_reference_channel, s.second.c_str());
  d.reserved_5 = static_cast<int32_t>(cycles);
  if (g.kind == kGroupResults) {
    d.datart = 4;
    Set_IFile_Field_Text(d.absein, "cycle");
    d.dltphi = 1.0;
    d.dltzei = file.time_resolution;
    d.number_of_cycles = 1;
    return d;
  }
  d.datart = 1;
  Set_IFile_Field_Text(d.absein, "deg");
  // Degrees per sample: 3600 samples per revolution give 0.1.
  d.dltphi = 360.0 / file.crank_resolution;
  // The unit chosen by timing_tables, which can be coarser than the file's time resolution.
  d.dltzei = time_unit;
  d.number_of_cycles = cycles;
  d.zyklng = static_cast<int32_t>(file.samples_per_cycle);
  d.aztadr = static_cast<uint32_t>(g.azt);
  d.rztadr = static_cast<uint32_t>(g.rzt);
  // Half a cycle before zero, in samples: -3600 for a cycle of 7200.
  d.CDMRNGST = -static_cast<int32_t>(file.samples_per_cycle / 2);
  d.azt_length = static_cast<int32_t>(azt_bytes(cycles));
  d.zero_level_window = s.zero_window;
  d.intake_window = s.intake_window;
  d.exhaust_window = s.exhaust_window;
  d.second_reference_window = s.second_window;
  return d;
}

// Holds only references to Save_IFile's locals, so it must not outlive that call.
struct WriteContext {
  FileData& file;
  const Layout& layout;
  const OffsetSettings& offsets;
  const std::vector<int16_t>& pin_codes;
  const TimingTables& timing;
  Output& out;
};

// Valid only for a record inside file.channels. Results live in their configuration, so callers
// test result() first.
uint32_t channel_index(const FileData& file, const ChannelData* c) { return static_cast<uint32_t>(c - file.channels); }

// For data from 0 to 100 the offset is 50 and the slope 100 / 65534, so 0 becomes -32767 and 100
// becomes 32767. Both the directory entry and the conversion take their scale from here and must
// agree. It relies on current minimum and maximum, hence Calculate_Data_Ranges comes before any
// writing.
void fixed_point_scale(const GroupPlan& g, const ChannelData& r, double& offset, double& slope) {
  offset = g.floats ? 0.0 : (static_cast<double>(r.max) + r.min) / 2.0;
  slope = g.floats ? 1.0 : (static_cast<double>(r.max) - r.min) / kSlopeDivisor;
}

IFileDIEntry make_di(const WriteContext& w, const GroupPlan& g, const Entry& e) {
  IFileDIEntry d{};
  const ChannelData& r = *e.record;
  set_text(d.name, r.short_name);
  set_text(d.units, r.units);
  d.minimum = r.min;
  d.maximum = r.max;
  d.reserved_3 = 1.0;
  d.samples = static_cast<int32_t>(e.per_cycle);
  fixed_point_scale(g, r, d.offset, d.slope);
  if (g.kind == kGroupCrankAngle) {
    // A result takes the dead-centre offset of the channel it was calculated from.
    const ChannelData& timing_source = e.result() ? *e.source : r;
    d.tdc_offset = Round_Degrees_To_Samples(&w.file, timing_source.tdc_offset);
  }
  // Results have no index in file.channels, so the per-channel codes below must not be looked up
  // for them.
  if (e.result()) return d;
  const uint32_t i = channel_index(w.file, &r);
  // Raw channels of a results group get no kind code; only crank-angle channels have pin and
  // offset fields.
  if (g.kind == kGroupTime) {
    d.kind_code = kind_code(r.type);
  } else if (g.kind == kGroupCrankAngle) {
    d.kind_code = kind_code(r.type);
    d.desori = w.pin_codes[i];
    d.offset_code = w.offsets.codes[i];
    d.nulwrt = w.offsets.nulwrt[i];
    d.refwrt = r.offset_config.fixed_value;
  }
  return d;
}

bool write_directory(const WriteContext& w, const GroupPlan& g) {
  for (const Entry& e : g.entries)
    if (!w.out.put(make_di(w, g, e))) return false;
  return true;
}

bool write_tables(const WriteContext& w, const GroupPlan& g) {
  // Starts are stored relative to a full cycle, signed: in a 7200-sample cycle a block starting at
  // 3600 is written as -3600, the same value the group header has in CDMRNGST.
  const int64_t first_sample = w.file.samples_per_cycle;
  for (const Entry& e : g.entries) {
    uint64_t position = e.data_start;
    uint32_t used = 0;
    if (g.kind == kGroupCrankAngle) {
      const Abscissa& a = e.record->abscissa;
      for (; used < a.number_of_blocks && used < g.tables; ++used) {
        const IFileMTEntry mt{static_cast<int32_t>(int64_t{a.start[used]} - first_sample),
                              static_cast<int32_t>(a.samples[used]), static_cast<int32_t>(a.resolution[used]),
                              static_cast<uint32_t>(position), 1};
        if (!w.out.put(mt)) return false;
        // Advances in bytes to the next block of the same cycle; each address is therefore that of
        // the block in the first cycle.
        position += a.samples[used] * g.width();
      }
    } else {
      const Abscissa& a = e.record->abscissa;
      // One row describes the whole run here. Without an abscissa block, or for results, the step
      // is 1.
      const int32_t resolution =
          g.kind == kGroupTime && a.number_of_blocks > 0 && a.resolution ? static_cast<int32_t>(a.resolution[0]) : 1;
      const IFileMTEntry mt{g.kind == kGroupTime ? 0 : 1, static_cast<int32_t>(e.per_cycle), resolution,
                            static_cast<uint32_t>(position), 1};
      if (!w.out.put(mt)) return false;
      ++used;
    }
    // Rows are found by channel times the fixed row count, so unused ones must be written too;
    // leaving them out would shift every later channel's rows.
    for (; used < g.tables; ++used)
      if (!w.out.put(IFileMTEntry{0, 0, 0, static_cast<uint32_t>(position), 0})) return false;
  }
  return true;
}

bool write_values(const WriteContext& w, const GroupPlan& g, const Entry& e) {
  const ChannelData& r = *e.record;
  const uint64_t count = e.count();
  // Never reads past the record's own values, even when the layout reserved more.
  const uint64_t have = r.data ? std::min(count, e.available) : 0;
  if (g.floats) return w.out.write(r.data, have * sizeof(float)) && w.out.zeros((count - have) * sizeof(float));
  double offset = 0, slope = 1;
  fixed_point_scale(g, r, offset, slope);
  // Sized for the channel when it is short, so small records do not allocate a full chunk.
  std::vector<int16_t> buffer(static_cast<std::size_t>(std::min(count, kValuesPerChunk)));
  for (uint64_t done = 0; done < have;) {
    const uint64_t n = std::min(have - done, kValuesPerChunk);
    Convert_To_Fixed16(&w.file, r.data + done, buffer.data(), n, offset, slope);
    if (!w.out.write(buffer.data(), n * sizeof(int16_t))) return false;
    done += n;
  }
  if (have < count) {
    const float zero = 0.0f;
    // In 16-bit form a stored 0 means the middle of the range, not the value zero. For data from 0
    // to 100 a raw 0 would read back as 50, so the value 0.0 is converted with the channel's scale
    // and gives -32767. If zero lies outside the range, the nearer end is used.
    int16_t pad = 0;
    Convert_To_Fixed16(&w.file, &zero, &pad, 1, offset, slope);
    std::fill(buffer.begin(), buffer.end(), pad);
    for (uint64_t left = count - have; left > 0;) {
      const uint64_t n = std::min<uint64_t>(left, buffer.size());
      if (!w.out.write(buffer.data(), n * sizeof(int16_t))) return false;
      left -= n;
    }
  }
  return true;
}

const char* group_title(uint32_t kind) {
  return kind == kGroupCrankAngle ? "Crank Angle Data" : kind == kGroupTime ? "Time Based Data" : "Results";
}

bool write_headers(const WriteContext& w) {
  Output& out = w.out;
  // Each group's tables are written together, in the order compute_positions laid them out; a
  // mismatch at any block ends the save.
  for (const GroupPlan& g : w.layout.groups) {
    const char* name = kind_label(g.kind);
    logmessage(LOG_NOTICE, "Saving %s DI...", group_title(g.kind));
    if (!at_position(out, g.di,
                     [&] {
                       logmessage(LOG_WARNING, "File position for start of %s DI not correct (%lu vs %lu)\n", name,
                                  static_cast<unsigned long>(out.position), static_cast<unsigned long>(g.di));
                     }) ||
        !write_directory(w, g))
      return false;
    logmessage(LOG_NOTICE, "done\n");
    logmessage(LOG_NOTICE, "Saving %s MT...", group_title(g.kind));
    if (!at_position(out, g.mt,
                     [&] {
                       logmessage(LOG_WARNING, "File position for start of %s MT not correct (%lu vs %lu)\n", name,
                                  static_cast<unsigned long>(out.position), static_cast<unsigned long>(g.mt));
                     }) ||
        !write_tables(w, g))
      return false;
    logmessage(LOG_NOTICE, "done\n");
    // Only the crank-angle group has time stamps and cycle durations.
    if (g.kind != kGroupCrankAngle) continue;
    logmessage(LOG_NOTICE, "Saving Crank Angle AZT...");
    if (!at_position(out, g.azt,
                     [] { logmessage(LOG_WARNING, "File position for start of crank angle AZT not correct\n"); }) ||
        !out.write(w.timing.azt.data(), w.timing.azt.size() * sizeof(int32_t)))
      return false;
    logmessage(LOG_NOTICE, "done\n");
    logmessage(LOG_NOTICE, "Saving Crank Angle RZT...");
    if (!at_position(out, g.rzt,
                     [] { logmessage(LOG_WARNING, "File position for start of crank angle RZT not correct\n"); }) ||
        !out.write(w.timing.rzt.data(), w.timing.rzt.size() * sizeof(int16_t)))
      return false;
    logmessage(LOG_NOTICE, "done\n");
  }
  return true;
}

// Runs after the tables of all groups. The last check proves that the extension block will start
// where the file header says it does.
bool write_data(const WriteContext& w) {
  Output& out = w.out;
  for (const GroupPlan& g : w.layout.groups) {
    logmessage(LOG_NOTICE, "Saving %s...", g.kind == kGroupResults ? "Results Data" : group_title(g.kind));
    for (const Entry& e : g.entries) {
      if (!at_position(out, e.data_start,
                       [&] {
                         logmessage(LOG_WARNING, "File position for start of %s data of %s not correct (%lu vs %lu)\n",
                                    kind_label(g.kind), e.record->name, static_cast<unsigned long>(out.position),
                                    static_cast<unsigned long>(e.data_start));
                       }) ||
          !write_values(w, g, e))
        return false;
    }
    logmessage(LOG_NOTICE, "done\n");
  }
  return at_position(out, w.layout.extensions, [&] {
    logmessage(LOG_WARNING, "Final file size is not correct (%lu vs %lu)\n", static_cast<unsigned long>(out.position),
               static_cast<unsigned long>(w.layout.extensions));
  });
}

// What the extension records say of the written channels (in channel order) and results.
void extension_records(const FileData& file, AnalysisCollection* collection, const Layout& layout,
                       std::vector<IFileChannelInfo>& channels, std::vector<IFileResultInfo>& results) {
  // Raw channels are marked by index, results by address, because results lie outside
  // file.channels. Walking the channels and configurations afterwards gives their order rather
  // than that of the groups.
  std::vector<bool> written(file.number_of_channels, false);
  std::unordered_set<const ChannelData*> written_results;
  for (const GroupPlan& g : layout.groups)
    for (const Entry& e : g.entries) {
      if (e.result())
        written_results.insert(e.record);
      else
        written[channel_index(file, e.record)] = true;
    }
  for (uint32_t i = 0; i < file.number_of_channels; ++i) {
    if (!written[i]) continue;
    const ChannelData& c = file.channels[i];
    IFileChannelInfo info;
    info.name = c.name;
    info.short_name = c.short_name;
    info.description = c.description;
    info.type = c.type;
    info.abscissa_kind = c.abscissa.type;
    info.soc_fixed = c.soc_config.type == SOC_FIXED;
    info.soc_fixed_value = c.soc_config.fixed_value;
    channels.push_back(std::move(info));
  }
  if (!collection || !collection->configs) return;
  for (uint32_t i = 0; i < collection->number_of_configs; ++i) {
    const AnalysisConfig& config = collection->configs[i];
    if (!config.results) continue;
    for (uint32_t k = 0; k < config.number_of_types; ++k) {
      const ChannelData& r = config.results[k];
      // Besides leaving out what was not written, this guarantees that config.channel is in range
      // below, as add_results has already checked it for each written result.
      if (!written_results.count(&r)) continue;
      IFileResultInfo info;
      info.name = r.name;
      info.short_name = r.short_name;
      info.description = r.description;
      info.abscissa_kind = r.abscissa.type;
      info.source_channel = file.channels[config.channel].name;
      const char* identifier = Get_Analysis_Type_Name(k);
      info.analysis_type = identifier ? identifier : "";
      results.push_back(std::move(info));
    }
  }
}

bool write_file(const WriteContext& w, const IFileAPB& apb, const std::vector<IFileDGB>& dgbs,
                AnalysisCollection* collection, bool with_acquisition) {
  Output& out = w.out;
  logmessage(LOG_NOTICE, "Saving APB...");
  if (!out.put(apb)) return false;
  logmessage(LOG_NOTICE, "done\n");
  // `dgbs` was built from layout.groups in the same order, so one index serves both.
  for (std::size_t i = 0; i < dgbs.size(); ++i) {
    logmessage(LOG_NOTICE, "Saving %s DGB...", group_title(w.layout.groups[i].kind));
    if (!out.put(dgbs[i])) return false;
    logmessage(LOG_NOTICE, "done\n");
  }
  if (!write_headers(w) || !write_data(w)) return false;

  logmessage(LOG_NOTICE, "Saving extended channel name information...");
  std::vector<IFileChannelInfo> channels;
  std::vector<IFileResultInfo> results;
  extension_records(w.file, collection, w.layout, channels, results);
  if (Write_IFile_Extensions(out.stream, channels, results, with_acquisition, object_parameters(w.file)) < 0) {
    logmessage(LOG_ERROR, "The I-File extension block could not be written\n");
    return false;
  }
  // The extension block went straight to the stream and is not in Output's count, so the real end
  // is asked for here. This completes the size check that compute_positions could only begin.
  const long end = std::ftell(out.stream);
  if (end < 0 || static_cast<uint64_t>(end) > kLargestAddress) {
    logmessage(LOG_ERROR, "The I-File would be larger than 4 GiB, which its 32-bit addresses cannot reach\n");
    return false;
  }
  logmessage(LOG_NOTICE, "done\n");
  return true;
}

// ---- Saving over the source ----

bool replaces_source(const FileData& file, const char* target) {
  // Only a source I-File can still be needed for loading channels. Comparing the files themselves
  // rather than their names also catches a link or another spelling of the path; a target that
  // does not exist yields an error and counts as different.
  if (file.file_type != FILE_TYPE_IFILE || !file.header_loaded || !file.filename[0]) return false;
  std::error_code error;
  return std::filesystem::equivalent(file.filename, target, error) && !error;
}

// The file about to be replaced is the only place the channels not yet loaded are kept.
bool load_remaining_channels(FileData& file, bool& loaded_any) {
  // Tells the caller that the plan is out of date, as newly loaded channels bring new entries.
  loaded_any = false;
  for (uint32_t i = 0; i < file.number_of_channels; ++i) {
    if (file.channels[i].loaded) continue;
    if (!Load_IFile_Channel(&file, i)) {
      logmessage(LOG_ERROR, "Channel %s could not be loaded, so its file is not replaced\n", file.channels[i].name);
      return false;
    }
    // Loading may succeed yet leave the channel unloaded when it was skipped with a notice. That
    // does not stop the save; only a failed load does.
    if (file.channels[i].loaded)
      loaded_any = true;
    else
      logmessage(LOG_WARNING, "Channel %s has no usable data and is not kept\n", file.channels[i].name);
  }
  return true;
}

// The target is replaced by a temporary file, so an existing file's permission bits are read here
// to be passed on. A new file gets the default mode.
mode_t mode_for(const char* target) {
  struct stat status {};
  return ::stat(target, &status) == 0 ? status.st_mode & 0777 : DefaultFileMode();
}

void convert_range(const float* values, int16_t* output, uint64_t count, double offset, double slope) {
  // A constant channel has slope 0. Writing 0 avoids the division, and the offset alone then gives
  // the constant back.
  if (slope == 0.0 || !std::isfinite(slope)) {
    std::fill(output, output + count, int16_t{0});
    return;
  }
  for (uint64_t i = 0; i < count; ++i) {
    const double q = (static_cast<double>(values[i]) - offset) / slope;
    // Values beyond the range, infinities included, saturate at the limits. NaN fails q == q and
    // becomes 0, since converting it to an integer is undefined. The fraction is dropped: 50.5 in
    // data from 0 to 100 is 327.67 counts and stored as 327.
    output[i] = q == q ? static_cast<int16_t>(std::clamp(q, -kFixed16Limit, kFixed16Limit)) : int16_t{0};
  }
}

}  // namespace

void Make_Unique_Short_Names(FileData* file, AnalysisCollection* collection) {
  if (!file) return;
  std::vector<ChannelData*> records;
  // Channels come before results, so on a clash a channel keeps its name and the result gets the
  // generated one.
  for (uint32_t i = 0; file->channels && i < file->number_of_channels; ++i) records.push_back(&file->channels[i]);
  for_each_result_in_use(collection, [&](ChannelData& r) { records.push_back(&r); });

  // Names that fit keep them; then short names already given stay where they are unique.
  std::unordered_set<std::string> taken;
  std::vector<ChannelData*> pending;
  for (ChannelData* r : records) {
    // The first record with a name wins, ignoring ASCII case: after "P1", a second channel "p1"
    // goes to `pending` and becomes "p1~1" if that is free.
    if (fits_directory(r->name) && taken.insert(upper(r->name)).second)
      set_short_name(*r, r->name);
    else
      pending.push_back(r);
  }
  std::vector<ChannelData*> unnamed;
  for (ChannelData* r : pending) {
    const std::string kept = r->short_name;
    // A record whose own name would fit but was taken does not keep its earlier short name; it
    // gets a new numbered one.
    if (!kept.empty() && fits_directory(kept.c_str()) && !fits_directory(r->name) && taken.insert(upper(kept)).second)
      continue;
    unnamed.push_back(r);
  }
  // Generation waits until all kept names are in `taken`; otherwise a generated name could use up
  // one that a later record already has.
  for (ChannelData* r : unnamed) generate_short_name(*r, taken);
}

void Wrist_Pin_Codes(const FileData* file, double& first, double& second, std::vector<int16_t>& codes) {
  first = 0;
  second = 0;
  codes.clear();
  if (!file) return;
  const EngineData& e = file->engine;
  // Tolerant comparison, so rounding in the stored offsets does not make one pin look like two.
  auto same = [](double a, double b) { return std::fabs(a - b) < kPinTolerance; };
  bool reported = false;
  // Collects up to two offsets that differ in absolute value; zero means "none yet", which is why
  // centred pins are skipped. Offsets 0.5, -0.5 and 0.8 give first 0.5 and second 0.8, and
  // channels of those cylinders get the codes 1, -1 and 2.
  for (uint32_t i = 0; i < std::min(e.number_of_cylinders, kMaxCylinders); ++i) {
    const double p = e.pin_offset[i];
    if (p == 0) continue;
    if (first == 0) {
      first = p;
    } else if (same(p, first) || same(p, -first)) {
      continue;
    } else if (second == 0) {
      second = p;
    } else if (!same(p, second) && !same(p, -second) && !reported) {
      // Reported once for all cylinders. Channels with such an offset end with code 0.
      logmessage(LOG_ERROR, "Found more than two different absolute wrist pin offsets");
      reported = true;
    }
  }
  codes.assign(file->number_of_channels, 0);
  for (uint32_t i = 0; file->channels && i < file->number_of_channels; ++i) {
    const uint32_t cylinder = file->channels[i].cylinder;
    // Cylinders count from 1; a channel without a valid one keeps code 0.
    if (cylinder < 1 || cylinder > kMaxCylinders) continue;
    const double p = e.pin_offset[cylinder - 1];
    if (p == 0) continue;
    // While `second` is 0 it must not be compared, or an offset smaller than the tolerance would
    // match a second pin that does not exist.
    codes[i] = same(p, first)                    ? 1
               : same(p, -first)                 ? -1
               : second != 0 && same(p, second)  ? 2
               : second != 0 && same(p, -second) ? -2
                                                 : 0;
  }
}

void Convert_To_Fixed16(const FileData* file, const float* values, int16_t* output, uint64_t count, double offset,
                        double slope) {
  if (!values || !output || count == 0) return;
  const uint64_t wanted = file ? std::max<uint32_t>(file->number_of_threads, 1) : 1;
  // 100,000 values allow 100000 / 32768 = 3 threads, if that many are configured. Fewer than
  // 65,536 values are converted on the calling thread alone.
  const uint64_t threads = std::clamp<uint64_t>(count / kValuesPerThread, 1, wanted);
  if (threads < 2) {
    convert_range(values, output, count, offset, slope);
    return;
  }
  // With 100,000 values and three threads the share is 33,333; the last thread takes everything
  // from 66,666 on, 33,334 values, so the remainder is not lost.
  const uint64_t share = count / threads;
  // This thread answers no worker's question until the workers have ended.
  const WorkerWait waiting;
  std::vector<std::thread> workers;
  for (uint64_t t = 1; t < threads; ++t) {
    const uint64_t begin = t * share;
    const uint64_t n = t + 1 == threads ? count - begin : share;
    try {
      // The pointers and scale are captured by value and the ranges do not overlap, so no locking
      // is needed. The buffers have to live until the joins below.
      workers.push_back(kordal::util::StartThread([=] {
        SetThreadName(kCurrentThread, "I-File 16-bit conversion");
        convert_range(values + begin, output + begin, n, offset, slope);
      }));
    } catch (const std::exception&) {
      convert_range(values + begin, output + begin, n, offset, slope);  // no thread to be had: convert here
    }
  }
  // The calling thread converts the first share itself, so one worker fewer than `threads` is
  // started.
  convert_range(values, output, share, offset, slope);
  for (std::thread& worker : workers) worker.join();
}

namespace {

// A save refused before any file was touched: no system call failed.
bool Refused() {
  errno = 0;
  return false;
}

}  // namespace

bool Save_IFile(FileData* file, const char* filename, AnalysisCollection* collection, uint32_t output_flags,
                uint32_t width_flags, bool with_acquisition) {
  if (!file) {
    logmessage(LOG_ERROR, "File structure is NULL\n");
    return Refused();
  }
  if (file->number_of_channels > 0 && !file->channels) {
    logmessage(LOG_ERROR, "Channels are configured but no data is present\n");
    return Refused();
  }
  if (!filename || !filename[0]) {
    logmessage(LOG_ERROR, "I-File output file could not be opened\n");
    return Refused();
  }
  if (output_flags & OUTPUT_RTP_RESULTS)
    logmessage(LOG_NOTICE, "This version outputs RTP Results in the Results group\n");
  if (output_flags & OUTPUT_ASYNC_UTC) logmessage(LOG_WARNING, "This version cannot output asynchronous UTC data\n");

  Layout layout;
  // Kept as a callable because it may run twice; each run rebuilds the layout from nothing.
  auto plan = [&] {
    return plan_groups(*file, collection, output_flags, width_flags, layout) && compute_positions(*file, layout) &&
           blocks_match(layout);
  };
  if (!plan()) return Refused();
  // The first plan comes before this, so a save with nothing to write is refused without loading
  // any channel. Once channels have been loaded, entries and all addresses change and the plan
  // must be made again.
  if (replaces_source(*file, filename)) {
    bool loaded_any = false;
    if (!load_remaining_channels(*file, loaded_any) || (loaded_any && !plan())) return Refused();
  }

  // Names come before offset_settings, which copies them into the reference slots, and ranges
  // before make_di and write_values, which scale by them. Both calls change the caller's records,
  // and the changes remain if the save later fails.
  Make_Unique_Short_Names(file, collection);
  Calculate_Data_Ranges(file, collection);
  const OffsetSettings offsets = offset_settings(*file);
  const TimingTables timing = timing_tables(*file, layout.timing);
  double first_pin = 0, second_pin = 0;
  std::vector<int16_t> pin_codes;
  Wrist_Pin_Codes(file, first_pin, second_pin, pin_codes);
  const IFileAPB apb = make_apb(*file, layout, first_pin, second_pin);
  std::vector<IFileDGB> dgbs;
  for (const GroupPlan& g : layout.groups) dgbs.push_back(make_dgb(*file, g, offsets, timing.unit));

  // Together the two flags tell the failures apart: `opened` stays false if the callback was never
  // run, and `written` is true only if all the contents went out.
  bool opened = false;
  bool written = false;
  const bool saved = SaveThroughTemporaryFile(filename, mode_for(filename), true, [&](std::FILE* stream) {
    opened = true;
    Output out{stream};
    const WriteContext context{*file, layout, offsets, pin_codes, timing, out};
    // An allocation failure is reported here and leaves `written` false, so the callback returns a
    // failure like any other instead of letting the exception through.
    try {
      written = write_file(context, apb, dgbs, collection, with_acquisition);
    } catch (const std::bad_alloc&) {
      kordal::log::ReportAllocationFailure(LOG_ERROR);
    }
    return written;
  });
  if (!opened) {
    logmessage(LOG_ERROR, "I-File output file could not be opened\n");
    return false;
  }
  if (!saved) {
    // A failure inside write_file has already been logged with its cause, so a message is added
    // only when the contents were written and a later step failed.
    if (written) logmessage(LOG_ERROR, "I-File output file could not be completed (%s)\n", std::strerror(errno));
    return false;
  }
  logmessage(LOG_NOTICE, "File Saved\n");
  return true;
}

}  // namespace kordal::ifile
