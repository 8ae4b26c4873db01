#include "daq/daq_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "analysis/setting_ranges.h"
#include "daq/config_copy.h"
#include "daq/daq_file_sections.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "daq/recording_paths.h"
#include "daq/setup_rules.h"
#include "util/file_checksum.h"
#include "util/file_helpers.h"
#include "util/log.h"
#include "util/version.h"

namespace kordal::daq {

namespace {

constexpr const char* kLoad = "LoadDAQConfig";
constexpr const char* kSave = "SaveDAQConfig";

// Header fields by the version that introduced them.
constexpr uint32_t kFirstCANInputVersion = 83;
constexpr uint32_t kFirstBusParameterVersion = 106;
constexpr uint32_t kFirstDisplayNameVersion = 219;

constexpr uint32_t kStoredBitRate = 83000;  // what older releases stored for 83.333 kbit/s
constexpr uint32_t kBitRate83k = 83333;

constexpr uint32_t kFirstCANInputSectionVersion = 58;

// Sections whose reader and writer need only the record.
template <bool (*Read)(DAQFileReader&, DAQStructure&), void (*Write)(DAQFileWriter&, DAQStructure&)>
constexpr DAQFileSection Plain(const char* loaded, uint32_t logged_from) {
  return {loaded, logged_from, [](DAQFileReader& in, DAQStructure& d, DAQFileContext&) { return Read(in, d); },
          [](DAQFileWriter& out, DAQStructure& d, const DAQFileContext&) { Write(out, d); }};
}

// Section 6: the channel records, then the acquisition settings and the low-speed log.
bool ReadChannelSection(DAQFileReader& in, DAQStructure& d, DAQFileContext& context) {
  return ReadChannelRecords(in, d, context) && ReadAcquisitionSettings(in, d);
}

void WriteChannelSection(DAQFileWriter& out, DAQStructure& d, const DAQFileContext&) {
  WriteChannelRecords(out, d);
  WriteAcquisitionSettings(out, d);
}

constexpr DAQFileSection kSections[] = {
    Plain<ReadCANOutputSection, WriteCANOutputSection>("Loaded CAN Ouput OK (1/13)", 0),
    Plain<ReadVisionSection, WriteVisionSection>("Loaded VISION OK (2/13)", 0),
    Plain<ReadCANInputSection, WriteCANInputSection>("Loaded CAN Input OK (3/13)", kFirstCANInputSectionVersion),
    Plain<ReadLowSpeedSection, WriteLowSpeedSection>("Loaded Stats Info OK (4/13)", 0),
    {"Loaded DAQ OK (5/13)", 0, ReadDAQSection, WriteDAQSection},
    {"Loaded LS Log Config OK (6/13)", 0, ReadChannelSection, WriteChannelSection},
    {"Loaded Channel Info OK (7/13)", 0, ReadChannelInfoSection, WriteChannelInfoSection},
    Plain<ReadAnalysisSection, WriteAnalysisSection>("Loaded Analysis Config OK (8/13)", 0),
    Plain<ReadSimulatorSection, WriteSimulatorSection>("Loaded Simulator Config OK (9/13)", 0),
    Plain<ReadAlarmSection, WriteAlarmSection>("Loaded Alarms OK (10/13)", 0),
    Plain<ReadRemoteSection, WriteRemoteSection>("Loaded Remote Logging Channels OK (11/13)", 0),
    Plain<ReadBackupSection, WriteBackupSection>("Loaded DAQ Backup Database OK (12/13)", 0),
    {"Loaded Batch Process OK (13/13)", 0, ReadBatchSection, WriteBatchSection},
};

constexpr uint32_t kLastOptionsVersion = 207;
constexpr uint32_t kLastUncheckedDisplayFlagsVersion = 190;

// The application options an old file carried, within the ranges the options take.
void CorrectFileAppOptions(DAQFileAppOptions& options, uint32_t version) {
  if (version > kLastOptionsVersion) return;
  if (version <= kLastUncheckedDisplayFlagsVersion) {
    if (options.anti_aliasing > 1) options.anti_aliasing = 0;
    if (options.show_frame_rate > 1) options.show_frame_rate = 0;
  }
  if (options.acquisition_information < -1 || options.acquisition_information > 50)
    options.acquisition_information = -1;
}

// The whole file; false when it cannot be opened or read. A file too large for memory is
// the fatal allocation failure of every other buffer of the configuration.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long length = ok ? std::ftell(file) : -1;
  ok = length >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    try {
      bytes->resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
      ReportNoMemory();
      ok = false;
    }
  }
  if (ok) ok = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size() && std::fgetc(file) == EOF;
  std::fclose(file);
  return ok;
}

uint32_t WordAt(const std::vector<uint8_t>& bytes, std::size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

uint32_t MaskedChecksum(const std::vector<uint8_t>& bytes, std::size_t length, uint32_t* raw) {
  *raw = kordal::checksum::adler32(bytes.data(), length);
  return *raw ^ kordal::checksum::kDAQFileMask;
}

// One CAN channel's settings as the header stores them.
struct BusSettings {
  CANChannelSelection& selection;
  uint32_t& bit_rate;
  float& timing;
  uint32_t& sjw;
  uint8_t& flag;
  int32_t& param_a;
  int32_t& param_b;
};

BusSettings OutputBus(DAQStructure& d) {
  return {d.can_output,      d.can_output_bit_rate, d.can_output_timing, d.can_output_sjw,
          d.can_output_flag, d.can_output_param_a,  d.can_output_param_b};
}

BusSettings InputBus(DAQStructure& d) {
  return {d.can_input,      d.can_input_bit_rate, d.can_input_timing, d.can_input_sjw,
          d.can_input_flag, d.can_input_param_a,  d.can_input_param_b};
}

void ReadBus(DAQFileReader& in, const BusSettings& bus) {
  in.U32(&bus.selection.vendor);
  in.U32(&bus.selection.channel);
  in.U32(&bus.bit_rate);
  in.F32(&bus.timing);
  in.U32(&bus.sjw);
  in.Bool32(&bus.flag);
}

void ReadBusExtras(DAQFileReader& in, const BusSettings& bus) {
  if (in.version() >= kFirstBusParameterVersion) {
    in.I32(&bus.param_a);
    in.I32(&bus.param_b);
  } else {
    bus.param_a = 1;
    bus.param_b = 1;
  }
  if (in.version() >= kFirstDisplayNameVersion)
    in.String(&bus.selection.name);
  else
    bus.selection.name.clear();
}

void ReadHeader(DAQFileReader& in, DAQStructure& d) {
  const BusSettings output = OutputBus(d), input = InputBus(d);
  ReadBus(in, output);
  ReadBusExtras(in, output);
  if (in.version() >= kFirstCANInputVersion) {
    ReadBus(in, input);
  } else {
    // Older releases drove both threads through one channel.
    input.selection.vendor = output.selection.vendor;
    input.selection.channel = output.selection.channel;
    input.bit_rate = output.bit_rate;
    input.timing = output.timing;
    input.sjw = output.sjw;
    input.flag = output.flag;
  }
  ReadBusExtras(in, input);
  for (uint32_t* bit_rate : {&d.can_output_bit_rate, &d.can_input_bit_rate})
    if (*bit_rate == kStoredBitRate) *bit_rate = kBitRate83k;
}

void WriteBus(DAQFileWriter& out, const BusSettings& bus) {
  out.U32(bus.selection.vendor);
  out.U32(bus.selection.channel);
  out.U32(bus.bit_rate);
  out.F32(bus.timing);
  out.U32(bus.sjw);
  out.Bool32(bus.flag != 0);
}

void WriteBusExtras(DAQFileWriter& out, const BusSettings& bus) {
  if (out.version() >= kFirstBusParameterVersion) {
    out.I32(bus.param_a);
    out.I32(bus.param_b);
  }
  if (out.version() >= kFirstDisplayNameVersion) out.String(bus.selection.name);
}

void WriteHeader(DAQFileWriter& out, DAQStructure& d) {
  WriteBus(out, OutputBus(d));
  WriteBusExtras(out, OutputBus(d));
  if (out.version() >= kFirstCANInputVersion) {
    WriteBus(out, InputBus(d));
    WriteBusExtras(out, InputBus(d));
  }
}

// The trailer of a read file: true when it is right or the version has none.
constexpr const char kChecksumError[] = "DAQ configuration file checksum error";
constexpr const char kChangedSinceSaved[] =
    "Its contents do not match the checksum it was saved with: the file was changed, damaged or cut short "
    "since it was saved.";

// The trailer's check; false, with *refusal saying why, when it fails.
bool CheckTrailer(const std::vector<uint8_t>& bytes, std::size_t position, uint32_t version,
                  DAQLoadRefusal* refusal) {
  LogDAQFile(kLoad, "File position before checksum: %lu", static_cast<unsigned long>(position));
  uint32_t raw;
  const uint32_t masked = MaskedChecksum(bytes, position, &raw);
  LogDAQFile(kLoad, "DAQ Config Checksum: %08X (Raw %08X)", masked, raw);
  const bool stored_read = bytes.size() - position >= 4;
  const uint32_t stored = stored_read ? WordAt(bytes, position) : 0;
  LogDAQFile(kLoad, "File Checksum: %08X", stored);
  if (version < kFirstChecksumVersion) return true;
  if (!stored_read)
    *refusal = {"DAQ configuration file could not be reloaded for checksum check",
                "It ends where the checksum that closes it should begin: it was cut short.", true, true};
  else if (stored != masked)
    *refusal = {kChecksumError, kChangedSinceSaved, true, true};
  else
    return true;
  LogDAQFile(kLoad, "%s", refusal->message.c_str());
  return false;
}

// The check of DAQFilePassesCheck over a file's bytes.
bool BytesPassCheck(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 8) return false;
  const uint32_t version = WordAt(bytes, 0);
  if (WordAt(bytes, 4) != ~version || version == 0) return false;
  if (version < kFirstChecksumVersion) return true;
  if (bytes.size() < 12) return false;
  uint32_t raw;
  return MaskedChecksum(bytes, bytes.size() - 4, &raw) == WordAt(bytes, bytes.size() - 4);
}

bool ReadDAQImage(const std::vector<uint8_t>& bytes, uint32_t newest_version, DAQStructure* scratch,
                  DAQFileContext* context, DAQLoadRefusal* refusal);

// Whether this program can take the file back: the loader's own reading of it, quietly, into
// a record of its own. One rule for both, so that a save never sets aside a file a start loads
// (bytes after the checksum, which the loader does not read, included) nor keeps one it refuses.
bool BytesReadable(const std::vector<uint8_t>& bytes) {
  QuietDAQFileLog quiet;
  auto scratch = std::make_unique<DAQStructure>();
  DAQFileContext context;
  context.options = CurrentDAQAppOptions();
  DAQLoadRefusal refusal;
  const bool readable = ReadDAQImage(bytes, kDAQFileVersion, scratch.get(), &context, &refusal);
  FreeDAQConfig(scratch.get());
  return readable;
}
bool ReadsAsDAQFile(const std::string& file_name) {
  std::vector<uint8_t> bytes;
  return ReadWholeFile(file_name, &bytes) && BytesReadable(bytes);
}

// A file in the way of a save or its backup that this program cannot read holds a set-up the
// user would lose: it is moved aside as "<file>.unreadable" instead. False when it is still
// in the way.
bool ClearOfUnreadable(const std::string& file_name) {
  return ::ClearOfUnreadable(file_name, ReadsAsDAQFile,
                             [](const std::string& notice) { LogDAQFile(kSave, "%s", notice.c_str()); });
}

// Copies the file a save is about to replace to "<file>.bak", when there is one to copy and
// it passes its own check; one that does not is moved aside (ClearOfUnreadable), and so is a
// backup this program cannot read. False only when a copy was due and could not be made, or
// an unreadable file could not be moved.
bool BackUpPreviousFile(const std::string& file_name) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file_name, error) || std::filesystem::file_size(file_name, error) == 0)
    return true;
  std::vector<uint8_t> previous;
  if (!ReadWholeFile(file_name, &previous) || !BytesReadable(previous)) return ClearOfUnreadable(file_name);
  const std::string backup = file_name + ".bak";
  if (!ClearOfUnreadable(backup)) return false;
  const auto mode = static_cast<mode_t>(std::filesystem::status(file_name, error).permissions());
  const bool ok = SaveThroughTemporaryFile(backup, mode & 0777, true, [&](FILE* out) {
    return std::fwrite(previous.data(), 1, previous.size(), out) == previous.size();
  });
  if (!ok) LogDAQFile(kSave, "Could not copy '%s' to '%s'", file_name.c_str(), backup.c_str());
  return ok;
}

}  // namespace

std::span<const DAQFileSection> DAQFileSections() { return kSections; }

void CorrectClockType(DAQStructure& daq) {
  if (daq.clock_type != CLOCK_CRANK_ANGLE && daq.clock_type != CLOCK_TIME) daq.clock_type = CLOCK_CRANK_ANGLE;
}

bool DAQFilePassesCheck(const std::string& file_name) {
  std::vector<uint8_t> bytes;
  return ReadWholeFile(file_name, &bytes) && BytesPassCheck(bytes);
}

namespace {

// What files of versions 92 to 94 hold for these settings is not kept: they take the
// defaults, the FFT and knock-boss reference windows mirroring the peak-pressure window.
void DefaultSettingsOfVersions92To94(DAQStructure& d) {
  AnalysisSettings& a = d.analysis_config;
  SetOldFileMethodDefaults(a);
  a.crankcase_pressure = 1.0f;
  a.fft_reference_start = -a.pkp_finish_angle;
  a.fft_reference_finish = -a.pkp_start_angle;
  a.knock_boss_reference_start_window = a.fft_reference_start;
  a.knock_boss_reference_finish_window = a.fft_reference_finish;
  d.time_resolution = 0.00001;
  d.sim_speed = 1000.0f;
  d.sim_trigger = 1;
  d.sim_encoder_resolution = d.encoder_resolution;
  d.sim_trigger_offset = d.trigger_tdc_offset;
  d.crank_glitch_filter = 20.0f;
  d.crank_plausibility_filter = 0.0f;
  d.cam_glitch_filter = 20.0f;
  d.cam_plausibility_filter = 0.0f;
  // Without an encoder resolution no resolution is a multiple of it: the default grid.
  if (d.encoder_resolution == 0 || d.minimum_resolution % d.encoder_resolution != 0)
    d.minimum_resolution = d.clock_interpolate ? 7200 : round_min_resolution(d.encoder_resolution);
}

// Files before version 144 stored an interpolated two-stroke clock's trigger offset half a
// revolution further on.
void MoveTwoStrokeTriggerOffset(DAQStructure& d) {
  if (d.engine.number_of_strokes == 2 && d.clock_interpolate && std::isfinite(d.trigger_tdc_offset)) {
    d.trigger_tdc_offset -= 180.0f;
    while (d.trigger_tdc_offset < 0.0f) d.trigger_tdc_offset += 360.0f;
  }
}

// Wiebe fit ranges equal to the defaults of releases before version 182 take the present,
// wider defaults; other ranges stay.
void WidenOldDefaultWiebeRanges(AnalysisSettings& a) {
  const auto within = [](float value, float low, float high) { return value > low && value < high; };
  if (within(a.wiebe_a_start, 0.09f, 0.11f) && within(a.wiebe_a_finish, 0.99f, 1.01f) &&
      within(a.wiebe_a_step, 0.009f, 0.011f) && within(a.wiebe_m_start, 1.99f, 2.01f) &&
      within(a.wiebe_m_finish, 3.99f, 4.01f) && within(a.wiebe_m_step, 0.09f, 0.11f)) {
    a.wiebe_a_start = 0.1f;
    a.wiebe_a_finish = 30.0f;
    a.wiebe_a_step = 0.1f;
    a.wiebe_m_start = 0.1f;
    a.wiebe_m_finish = 10.0f;
    a.wiebe_m_step = 0.1f;
  }
}

void DefaultReversedPressureOffsetWindows(DAQStructure& d) {
  for (DAQChannel* channel = d.daq_channels; channel != nullptr; channel = channel->next) {
    OffsetConfig& offset = channel->offset_config;
    if (channel->type == CHANNEL_CYLPR && offset.start_window > offset.finish_window) {
      offset.start_window = -100.0f;
      offset.finish_window = -65.0f;
    }
  }
}

// A low-speed log setting of a file before version 191 that is out of range takes its
// default; the file type is always the present one.
void CorrectOldLowSpeedLog(DAQStructure& d) {
  d.ls_log_file_type = 2;
  if (d.ls_log_file.empty()) d.ls_log_file = RecordingsPath("log_001.csv");
  if (d.ls_log_overwrite > 1) d.ls_log_overwrite = 0;
  if (d.ls_log_auto_increment > 1) d.ls_log_auto_increment = 1;
  if (d.ls_log_auto_start > 1) d.ls_log_auto_start = 0;
  if (d.ls_log_rate > 100000) d.ls_log_rate = 1;
  if (d.ls_log_rate_type > 5) {
    d.ls_log_rate_type = 2;
    d.ls_log_rate = 1;
  }
  if (d.ls_log_alarm_events > 1) d.ls_log_alarm_events = 1;
}

// Files before version 236 get the present defaults of these priorities.
void DefaultPrioritiesBeforeVersion236(DAQStructure& d) {
  d.priority_watchdog = 0;
  d.priority_housekeeping = 0;
  d.priority_xcp = 75;
  d.priority_daq = 100;
}

// Ports, a trigger the clock cannot serve and the simulator's trigger offset out of range
// take their defaults; every priority outside 0 to 100 takes 50.
void CorrectPortsTriggerAndPriorities(DAQStructure& d) {
  if (d.ak_port > 65535) d.ak_port = 22221;
  if (d.xcp_port > 65535) d.xcp_port = 5555;
  if (!d.clock_interpolate && d.trigger_type != TRIGGER_DIGITAL && d.trigger_type != TRIGGER_1_PULSE_CAM_FIRST_REV &&
      d.trigger_type != TRIGGER_1_PULSE_CAM_SECOND_REV)
    d.trigger_type = TRIGGER_NONE;
  if (d.sim_trigger_offset < 0.0f || d.sim_trigger_offset > 360.0f) d.sim_trigger_offset = 90.0f;

  for (uint32_t* priority : {&d.priority_daq, &d.priority_analysis, &d.priority_can, &d.priority_display,
                             &d.priority_stats, &d.priority_vision, &d.priority_spare, &d.priority_ls_input,
                             &d.priority_ls_output, &d.priority_recording, &d.priority_watchdog, &d.priority_alarm,
                             &d.priority_ak, &d.priority_xcp, &d.priority_remote, &d.priority_housekeeping})
    ReplaceOutOfRange(priority, 0, 100, 50);
}

// TDC detection limits equal to an older release's defaults take the present defaults.
void ReplaceOldTDCDetectionDefaults(DAQStructure& d, uint32_t v) {
  if (v < 166 && d.tdc_max_std_dev > 0.699f && d.tdc_max_std_dev < 0.701f) d.tdc_max_std_dev = 0.3f;
  if (v < 184 && d.tdc_max_symmetry > 9.9f && d.tdc_max_symmetry < 10.1f) d.tdc_max_symmetry = 2.0f;
}

// Every analysis thread windows its statistics by these and bins spectra on this grid: a
// window outside the ring or a grid step that is not positive would read past the ring or
// make the bins endless.
void CorrectStatisticsWindowAndGrid(DAQStructure& d) {
  if (d.cycles != 0 && (d.stats_cycles == 0 || d.stats_cycles > d.cycles)) {
    LogDAQFile(kLoad, "Statistic Cycles %u outside 1 to %u: %u used", d.stats_cycles.load(), d.cycles,
               d.stats_cycles == 0 ? 1u : d.cycles);
    d.stats_cycles = d.stats_cycles == 0 ? 1 : d.cycles;
  }
  AnalysisSettings& a = d.analysis_config;
  if (!(a.fft_stats_resolution > 0.0f) || !std::isfinite(a.fft_stats_resolution) || !(a.fft_stats_maximum >= 0.0f) ||
      !std::isfinite(a.fft_stats_maximum)) {
    LogDAQFile(kLoad, "FFT statistics grid %g to %g Hz unusable: the defaults are used",
               static_cast<double>(a.fft_stats_resolution), static_cast<double>(a.fft_stats_maximum));
    AnalysisSettings defaults{};
    Initialise_AnalysisConfig(&defaults);
    a.fft_stats_maximum = defaults.fft_stats_maximum;
    a.fft_stats_resolution = defaults.fft_stats_resolution;
  }
}

}  // namespace

void ApplyDAQLoadCorrections(DAQStructure* daq, uint32_t version, uint32_t block_origin) {
  if (daq == nullptr) return;
  DAQStructure& d = *daq;
  const uint32_t v = version;
  CorrectClockType(d);
  if (d.clock_type != CLOCK_CRANK_ANGLE) d.clock_interpolate = 0;
  if (v >= 92 && v <= 94) DefaultSettingsOfVersions92To94(d);
  if (v < 144) MoveTwoStrokeTriggerOffset(d);
  if (v < 182) WidenOldDefaultWiebeRanges(d.analysis_config);
  if (v < 190) DefaultReversedPressureOffsetWindows(d);
  if (v < 191) CorrectOldLowSpeedLog(d);
  if (d.analogue_count != 0 && block_origin != kBlockOrigin) ShiftOldBlockStarts(d, block_origin);
  if (v < 236) DefaultPrioritiesBeforeVersion236(d);
  CorrectPortsTriggerAndPriorities(d);
  ReplaceOldTDCDetectionDefaults(d, v);
  CorrectStatisticsWindowAndGrid(d);
}

void RefuseUnusableSettings(DAQStructure& loaded, const DAQStructure& before) {
  // A damaged or hand-edited file must not hand the analysis what the script and the
  // dialogs refuse (an infinite window, a smoothing range of many cycles): such a value
  // keeps what the record held, or a fresh channel's value.
  constexpr const char* kOrigin = "LoadDAQConfig";
  Correct_Engine_Settings(kOrigin, &loaded.engine, before.engine);
  const uint32_t strokes = loaded.engine.number_of_strokes;
  Correct_Analysis_Settings(kOrigin, &loaded.analysis_config, before.analysis_config, strokes);
  for (DAQChannel* c = loaded.daq_channels; c != nullptr; c = c->next)
    Correct_Channel_Settings(kOrigin, &c->tdc_offset, &c->offset_config, &c->soc_config, &c->filter, &c->digital,
                             strokes);
}

}  // namespace kordal::daq

using kordal::daq::DAQFileReader;
using kordal::daq::DAQFileWriter;
using kordal::daq::LogDAQFile;

namespace kordal::daq {
namespace {

// The version words' refusals: a file that is no configuration, or one of a later release.
bool RefuseVersion(const std::vector<uint8_t>& bytes, uint32_t newest_version, DAQLoadRefusal* refusal) {
  const uint32_t version = bytes.size() >= 8 ? WordAt(bytes, 0) : 0;
  // Version 1 is the first there was: a word of 0 with its complement is no configuration.
  if (bytes.size() < 8 || WordAt(bytes, 4) != ~version || version == 0) {
    *refusal = {"Config file format not recognised",
                "It does not begin as a KordalRT DAQ configuration does: its first two words are not a file "
                "version and its complement.",
                true, true};
  } else if (version > newest_version) {
    char text[96], reason[160];
    std::snprintf(text, sizeof text, "The DAQ configuration file is for a later version of KordalRT (%u)", version);
    std::snprintf(reason, sizeof reason,
                  "It was saved by a later release of KordalRT in file version %u; this release reads file versions "
                  "up to %u.",
                  version, newest_version);
    *refusal = {text, reason, true, true};
  } else {
    return false;
  }
  LogDAQFile(kLoad, "%s", refusal->message.c_str());
  return true;
}

// Why the sections stopped before the end. A file that fails its own check was changed or
// damaged, whichever field the damage reached first; only a file that passes it (or has no
// checksum) was truly cut short, or holds a value the reader refuses (which it has logged).
DAQLoadRefusal SectionsRefusal(const std::vector<uint8_t>& bytes, uint32_t version, bool truncated) {
  if (version >= kFirstChecksumVersion && !BytesPassCheck(bytes)) {
    LogDAQFile(kLoad, "%s", kChecksumError);
    return {kChecksumError, kChangedSinceSaved, true, true};
  }
  if (truncated) {
    LogDAQFile(kLoad, "DAQ configuration file is truncated");
    return {"DAQ configuration file is truncated", "It ends before its last section: it was cut short.", true, true};
  }
  return {"The DAQ configuration file could not be read",
          "It holds a value this release of KordalRT does not accept (the program's log names it).", true, false};
}

// Bytes after the trailer are no part of the configuration: the loader reads the checksum
// where the sections end, and leaves the rest, which the next save does not write again.
void LogBytesAfterTrailer(const std::vector<uint8_t>& bytes, std::size_t position, uint32_t version) {
  const std::size_t end = position + (version >= kFirstChecksumVersion ? 4 : 0);
  if (bytes.size() > end)
    LogDAQFile(kLoad, "%lu bytes after the end of the configuration ignored",
               static_cast<unsigned long>(bytes.size() - end));
}

// The loader's reading of a file's bytes into `scratch` (whose lists are empty): its version,
// every section and the checksum where the sections end. False, with *refusal saying why,
// otherwise; `scratch` then holds what was read before the refusal.
bool ReadDAQImage(const std::vector<uint8_t>& bytes, uint32_t newest_version, DAQStructure* scratch,
                  DAQFileContext* context, DAQLoadRefusal* refusal) {
  if (RefuseVersion(bytes, newest_version, refusal)) return false;
  const uint32_t version = WordAt(bytes, 0);
  DAQFileReader in(bytes.data(), bytes.size(), version);
  in.Skip(8);
  ReadHeader(in, *scratch);
  // A section that stops early has refused the file, whether or not its reader says so.
  bool complete = !in.failed();
  for (const DAQFileSection& section : DAQFileSections()) {
    complete = complete && section.read(in, *scratch, *context) && !in.failed();
    if (!complete) break;
    if (version >= section.logged_from) LogDAQFile(kLoad, "%s", section.loaded);
  }
  if (!complete) {
    *refusal = SectionsRefusal(bytes, version, in.truncated());
    return false;
  }
  if (!CheckTrailer(bytes, in.position(), version, refusal)) return false;
  LogBytesAfterTrailer(bytes, in.position(), version);
  return true;
}

}  // namespace
}  // namespace kordal::daq

std::string DAQRefusalText(const DAQLoadRefusal& refusal, const std::string& file_name, const std::string& outcome) {
  std::string text = refusal.message + "\n\nFile: " + file_name + "\n" + refusal.reason;
  if (!outcome.empty()) text += "\n\n" + outcome;
  return text;
}

bool LoadDAQConfig(DAQStructure* daq, const std::string& file_name, uint32_t newest_version) {
  DAQLoadRefusal refusal;
  const bool loaded = LoadDAQConfig(daq, file_name, newest_version, &refusal);
  if (!loaded && refusal.boxed) kordal::log::ShowErrorBox(DAQRefusalText(refusal, file_name));
  return loaded;
}

bool LoadDAQConfig(DAQStructure* daq, const std::string& file_name, uint32_t newest_version,
                   DAQLoadRefusal* refusal) {
  using namespace kordal::daq;
  DAQLoadRefusal ignored;
  if (refusal == nullptr) refusal = &ignored;
  *refusal = {};
  if (daq == nullptr) return false;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(file_name, &bytes)) {
    LogDAQFile(kLoad, "Could not open file '%s'", file_name.c_str());
    *refusal = {"The DAQ configuration file could not be opened", std::strerror(errno), false, false};
    return false;
  }
  // The file fills a copy; the record takes it only when the whole file has been read.
  auto scratch = std::make_unique<DAQStructure>();
  CopyDAQConfig(daq, scratch.get());
  ClearDAQLists(scratch.get());
  DAQFileContext context;
  context.options = CurrentDAQAppOptions();
  if (!ReadDAQImage(bytes, newest_version, scratch.get(), &context, refusal)) {
    FreeDAQConfig(scratch.get());
    return false;
  }
  const uint32_t version = WordAt(bytes, 0);
  ApplyDAQLoadCorrections(scratch.get(), version, context.block_origin);
  CorrectFileAppOptions(context.options, version);
  RefuseUnusableSettings(*scratch, *daq);
  ConfineLoadedRecordingPaths(scratch.get(), file_name, kLoad);
  SwapDAQConfig(daq, scratch.get());
  FreeDAQConfig(scratch.get());
  LogDAQFile(kLoad, "Loaded checksum OK");
  TakeDAQAppOptions(context.options, version, file_name, kLoad);
  TakeDAQBatchTemplates(&context.batch_templates, version, file_name, kLoad);
  return true;
}

bool SaveDAQConfig(DAQStructure* daq, const std::string& file_name, uint32_t version) {
  using namespace kordal::daq;
  if (daq == nullptr) return false;
  if (version == 0 || version > kDAQFileVersion) {
    LogDAQFile(kSave, "Version %u of the DAQ config file cannot be written", version);
    return false;
  }
  DAQFileWriter out(version);
  {
    // The file is built under the record's locks, taken before the link's as a reset takes
    // them (its template import reads the link while it holds them), and released before
    // the file is written.
    std::lock_guard devices(daq->device_mutex);
    std::lock_guard config(daq->config_mutex);
    DAQFileContext context;
    if (version <= kLastOptionsVersion) context.options = CurrentDAQAppOptions();
    // The application's set is read while the file is built, under the link's lock.
    BatchTemplateLease batch_templates;
    context.saved_batch_templates = batch_templates.set();
    out.U32(version);
    out.U32(~version);
    WriteHeader(out, *daq);
    for (const DAQFileSection& section : DAQFileSections()) section.write(out, *daq, context);
    if (version >= kFirstChecksumVersion) {
      const std::size_t position = out.bytes().size();
      LogDAQFile(kSave, "File position before checksum: %lu", static_cast<unsigned long>(position));
      uint32_t raw;
      const uint32_t masked = MaskedChecksum(out.bytes(), position, &raw);
      LogDAQFile(kSave, "DAQ Config Checksum: %08X (Raw %08X)", masked, raw);
      out.U32(masked);
    }
  }

  const std::vector<uint8_t>& image = out.bytes();
  CreatePathOfFile(file_name);
  std::error_code error;
  const bool exists = std::filesystem::exists(file_name, error);
  const auto mode =
      exists ? static_cast<mode_t>(std::filesystem::status(file_name, error).permissions()) & 0777 : DefaultFileMode();
  const bool saved = SaveThroughTemporaryFile(
      file_name, mode, true,
      [&image](FILE* file) { return std::fwrite(image.data(), 1, image.size(), file) == image.size(); },
      [&image, &file_name](const std::string& temporary) {
        std::vector<uint8_t> written;
        if (!ReadWholeFile(temporary, &written) || written != image) {
          LogDAQFile(kSave, "Could not re-read checksum file");
          return false;
        }
        return BackUpPreviousFile(file_name);
      });
  if (!saved) LogDAQFile(kSave, "Could not open DAQ config file for output");
  return saved;
}

uint32_t ReleaseToDAQFileVersion(uint32_t major, uint32_t minor, [[maybe_unused]] uint32_t build,
                                 [[maybe_unused]] uint32_t revision) {
  static constexpr uint32_t kVersions[] = {29,  33,  34,  36,  36,  36,  46,  46,  57,  57,  65,
                                           71,  75,  81,  87,  93,  96,  101, 117, 126, 136, 146,
                                           149, 167, 175, 179, 190, 193, 193, 193, 202, 216, 295};
  using kordal::daq::kDAQFileVersion;
  if (minor != 3 && minor != 6 && minor != 9 && minor != 12) return kDAQFileVersion;
  if (major < 12 || major > GetVersionMajor() || (major == GetVersionMajor() && minor > GetVersionMinor()))
    return kDAQFileVersion;
  const uint32_t index = (major - 12) * 4 + minor / 3 - 1;
  return index < std::size(kVersions) ? kVersions[index] : kDAQFileVersion;
}
