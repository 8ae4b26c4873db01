#include "app/commands/daq_hardware_report.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "analysis/filedata.h"
#include "analysis/lookups.h"
#include "can/can_drivers.h"
#include "daq/channel_records.h"
#include "daq/daq_structure.h"
#include "daq/nidaqmx/ni_discovery.h"
#include "diagram/data_source.h"
#include "platform/threads/thread_locale.h"
#include "util/gui/messages.h"
#include "util/version.h"

namespace kordal::app {

namespace {

// The file's log target. Lines end in CR LF as every text file of the system does; the base
// adds the LF, converts with the locale's encoding (UTF-8 where that fails) and flushes.
class ReportLogTarget : public wxLogStderr {
 public:
  explicit ReportLogTarget(FILE* file) : wxLogStderr(file) {}

 protected:
  void DoLogText(const wxString& message) override { wxLogStderr::DoLogText(message + "\r"); }
};

std::string FormatC(const char* format, va_list args) {
  // Numbers in the "C" form whatever the windows' locale; texts pass through as bytes.
  kordal::threads::ScopedCLocale c_numbers;
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  return text;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatC(format, args);
  va_end(args);
  return text;
}

void Write(const std::string& text) {
  wxString line = wxString::FromUTF8(text);
  if (line.empty() && !text.empty()) line = wxString::From8BitData(text.data(), text.size());
  wxLogMessage("%s", line);
}

void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatC(format, args);
  va_end(args);
  Write(text);
}

const char* Known(const char* name, const char* unknown = "Unknown") {
  return name != nullptr && name[0] != '\0' ? name : unknown;
}

template <size_t N>
const char* FromTable(const char* const (&names)[N], int64_t code, const char* unknown = "Unknown") {
  return code >= 0 && code < static_cast<int64_t>(N) ? Known(names[code], unknown) : unknown;
}

// Codes without an entry ("") print the table's unknown word.
const char* FilterTypeName(int32_t code) {
  static constexpr const char* kNames[] = {"None",
                                           "Mean Low Pass",
                                           "Mean High Pass",
                                           "Mean Low Pass Spike Elim",
                                           "Mean High Pass Spike Elim",
                                           "FIR Low Pass",
                                           "FIR High Pass",
                                           "FIR Band Pass",
                                           "FIR Band Barrier",
                                           "",
                                           "",
                                           "Median"};
  return FromTable(kNames, code);
}

const char* OffsetTypeName(uint32_t code) {
  static constexpr const char* kNames[] = {"None", "Fixed",      "Polytropic (2 Pt)", "Window",
                                           "Mean", "Window Abs", "Polytropic (3 Pt)", "Result Chan"};
  return FromTable(kNames, code);
}

const char* SocTypeName(uint32_t code) {
  static constexpr const char* kNames[] = {"Invalid",     "Fixed", "CA Rise",        "CA Fall",        "CA Average",
                                           "CYC Channel", "",      "Digital Rising", "Digital Falling"};
  return FromTable(kNames, code);
}

const char* DigitiseTypeName(int32_t code) {
  static constexpr const char* kNames[] = {"None", "Auto", "Threshold"};
  return FromTable(kNames, code);
}

const char* EngineTypeName(uint32_t code) {
  static constexpr const char* kNames[] = {"", "SI", "DISI", "CI DI", "CI IDI", "ROTARY"};
  return FromTable(kNames, code);
}

const char* VendorName(uint32_t code) {
  static constexpr const char* kNames[] = {
      "",        "ADLINK",    "ADVANTECH", "AGILENT", "DATA_TRANSLATION", "IOTECH", "MEASUREMENT_COMPUTING",
      "NIDAQMX", "SIMULATED", "REMOTE"};
  return FromTable(kNames, code, "UNKNOWN");
}

const char* RemoteProtocolName(int32_t code) {
  static constexpr const char* kNames[] = {"", "OFF", "AVL_PUMA", "D2T", "TORNADO", "CANBUS"};
  return FromTable(kNames, code, "UNKNOWN");
}

const char* XcpTransportName(uint32_t code) {
  static constexpr const char* kNames[] = {"NONE", "ETHERNET_UDP", "ETHERNET_TCP", "CAN",    "CAN_FD",
                                           "USB",  "FLEXRAY",      "SPI",          "CAN_CCP"};
  return FromTable(kNames, code, "UNKNOWN");
}

const char* ChannelTypeName(uint32_t code) {
  const ChannelTypeDefinition* row = Get_Channel_Type_Definition(code);
  return row != nullptr ? Known(row->description) : "Unknown";
}

// A crank angle of the live file's theta table, or "-" where there is no such entry.
std::string AngleColumn(const FileData* file, uint64_t theta_index) {
  if (file == nullptr || file->theta == nullptr || theta_index > 2ull * file->samples_per_cycle) return "-       ";
  return Format("%-8.3f", Get_Theta_Value(file, static_cast<uint32_t>(theta_index)));
}

std::string DegreesColumn(const FileData* file, uint32_t samples) {
  if (file == nullptr || !(file->samples_per_degree > 0.0f)) return "-       ";
  return Format("%-8.3f", Samples_To_Degrees(file, samples));
}

void WriteBackupDevices(DAQStructure& daq) {
  Line("----==== Backup ====----");
  std::lock_guard<std::recursive_mutex> lock(daq.device_mutex);
  for (const DAQDeviceInfo* d = daq.backup_devices; d != nullptr; d = d->next) {
    Line("%s: %s (0x%08X/%04X/%04X)", d->name, d->product_type, d->serial_number, d->product_category,
         d->product_number);
    Line("Channels: Analogue %u Digital %u Interpolation %u Timebases %u Counters %u Ranges %u", d->ai_channel_count,
         d->pfi_count, d->trigger_source_count, d->timebase_count, d->counter_count, d->ai_range_mask);
    Line("Counter Size %u Counter Timebase %f Multi Rate %f Simulated %d Simulataneous %d Type %u", d->counter_size,
         d->max_counter_timebase, d->max_ai_rate, d->simulated, d->simultaneous_sampling, d->vendor);
  }
}

void WriteBlocks(const Abscissa& abscissa, const FileData* file) {
  Line("#  Start  Samp   Res    Start  Finish Start    Finish   Res");
  if (abscissa.start == nullptr || abscissa.samples == nullptr || abscissa.resolution == nullptr) return;
  for (uint32_t i = 0; i < abscissa.number_of_blocks; ++i) {
    const uint32_t start = abscissa.start[i], samples = abscissa.samples[i], step = abscissa.resolution[i];
    const uint64_t finish = start + uint64_t{samples} * step;
    // The finish lies one step past the last sample; its angle is the last sample's.
    const std::string last = samples > 0 ? AngleColumn(file, finish - step) : "-       ";
    Write(Format("%-1u: %-6u %-6u %-6u %-6u %-6" PRIu64 " ", i, start, samples, step, start, finish) +
          AngleColumn(file, start) + " " + last + " " + DegreesColumn(file, step));
  }
}

void WriteChannels(const DAQStructure& daq) {
  if (daq.daq_channels == nullptr) Line("There are no DAQ channels configured");
  const FileData* live = daq.daq_source != nullptr ? daq.daq_source->file : nullptr;
  uint32_t number = 0;
  for (const DAQChannel* c = daq.daq_channels; c != nullptr; c = c->next, ++number) {
    Line("----==== Channel %u: %s [%s] ====----", number, c->name, c->units);
    Line("Channel: %s (0x%08X)", c->physical_channel, c->device_serial);
    Line("Type: %s (%u) TDC Offset: %0.1f deg Cylinder: %u Channel: %u Terminal Config: %s (%u) Input Type: %s (%u)",
         ChannelTypeName(c->type), c->type, c->tdc_offset, c->cylinder, c->channel_number,
         Known(kordal::daq::TerminalConfigName(c->terminal_config)), static_cast<uint32_t>(c->terminal_config),
         Known(kordal::daq::InputTypeName(c->input_type)), static_cast<uint32_t>(c->input_type));
    char range[kInputRangeNameSize];
    InputRangeName(c->range, range);
    Line("Slope: %3g Offset: %3g Charge Amp Gain: %3g Transducer Gain: %3g Gain Type: %s (%u) Range: %s (%u)", c->slope,
         c->offset, c->charge_amp_gain, c->transducer_gain, Known(kordal::daq::GainTypeName(c->gain_type)),
         static_cast<uint32_t>(c->gain_type), range, static_cast<uint32_t>(c->range));
    Line("Filter: Type: %s (%u) Lower: %0.0fHz Upper: %0.0fHz Filtered: %d", FilterTypeName(c->filter.type),
         static_cast<uint32_t>(c->filter.type), c->filter.lower_frequency, c->filter.upper_frequency,
         c->filter.filtered);
    const OffsetConfig& o = c->offset_config;
    Line(
        "Offset: Type: %s (%u) Start: %0.1f Finish: %0.1f Channel: %s Index: %0.2f Fixed: %0.1f Truncate: %d "
        "Window: +/-%u",
        OffsetTypeName(o.type), o.type, o.start_window, o.finish_window, o.channel, o.polytropic_value, o.fixed_value,
        o.truncate, o.window_size);
    const SOCConfig& s = c->soc_config;
    Line("SOC: Type: %s (%u) Start: %0.1f Finish: %0.1f Channel: %s Value: %0.1f Invert: %d Aligned: %d",
         SocTypeName(s.type), s.type, s.start_window, s.finish_window, s.channel, s.fixed_value, s.invert, s.aligned);
    const DigitalConfig& d = c->digital;
    Line("Digitize: Type: %s (%u) Invert: %d Set High: %f Clear Low: %f Filter: %f", DigitiseTypeName(d.type),
         static_cast<uint32_t>(d.type), d.invert, d.set_high, d.clear_low, d.filter);
    Line("Samples Per Cycle: %u Measurement Tables: %u", c->samples_per_cycle, c->abscissa.number_of_blocks);
    WriteBlocks(c->abscissa, live);
  }
}

void WriteTriggerClockAndEngine(const DAQStructure& daq) {
  Line("----==== Trigger ====----");
  Line("Channel: %s (0x%08X)", daq.trigger_channel, daq.trigger_device_serial);
  Line("Type: %s (%u) Edge: %s (%u) Offset: %0.1f", Known(kordal::daq::TriggerPatternName(daq.trigger_type)),
       daq.trigger_type, Known(kordal::daq::EdgeName(daq.trigger_edge)), daq.trigger_edge, daq.trigger_tdc_offset);
  Line("----==== Clock ====----");
  Line("Channel: %s (0x%08X)", daq.clock_channel, daq.clock_device_serial);
  Line("Type: %s (%u) Interpolate: %d Edge: %s (%u) Filter: %u (%s) Encoder Res: %uPPR Minimum Resolution: %uPPR",
       Known(kordal::daq::ClockTypeName(daq.clock_type)), daq.clock_type, daq.clock_interpolate,
       Known(kordal::daq::EdgeName(daq.clock_edge)), daq.clock_edge, daq.clock_filter_enabled, daq.clock_filter,
       daq.encoder_resolution, daq.minimum_resolution);
  const EngineData& e = daq.engine;
  Line("----==== Engine ====----");
  Line("Name: %.*s Cylinders: %u Strokes: %u", static_cast<int>(sizeof e.name), e.name, e.number_of_cylinders,
       e.number_of_strokes);
  Line("Type: %s (%u) Volume Type: %u Firing Order: %u", EngineTypeName(e.type), e.type, e.volume_calculation,
       e.firing_order);
  Line("Bore: %fmm Stroke: %fmm Conrod Length: %fmm Compression Ratio: %f:1", e.bore, e.stroke, e.conrod_length,
       e.compression_ratio);
  const uint32_t cylinders = std::min(e.number_of_cylinders, kMaxCylinders);
  for (uint32_t i = 1; i <= cylinders; ++i) Line("Cyl %u Offset: %f mm", i, e.pin_offset[i - 1]);
}

void WriteAdvanced(const DAQStructure& daq) {
  Line("----==== Advanced Config ====----");
  Line("Vendor: %s", VendorName(daq.vendor));
  Line("Segments per cycle: %u", daq.segments_per_cycle);
  Line("DAQ Timeout: %gs", daq.timeout);
  Line("Buffer Cycles: %u", daq.buffer_cycles);
  Line("Reset Devices before DAQ: %d", daq.reset_devices_before_daq);
  Line("Resync if CDM Incorrect: %d", daq.resync_if_cdm_incorrect);
  Line("Create DAQ Loging File: %d", daq.create_daq_log_file);
  const bool tooth_periods = daq.standard_channels != nullptr && daq.standard_channels[kStandardChannelCount - 1] != 0;
  Line("Calculate Encoder Tooth Periods: %d", tooth_periods ? 1 : 0);
  Line("Enable DAQ Monitoring: %d", daq.daq_monitoring);
  Line("Cold Start Recording: %d (%u cycles)", daq.cold_start_recording, daq.cold_start_cycles);
  Line("Simulate Real DAQ: %d", daq.simulate_real_daq);
  Line("Remote Data: %s (port %u)", RemoteProtocolName(daq.ak_protocol), daq.ak_port);
  // The cycle offset is kept as a float; the line shows its whole part.
  Line("XCP: %s (port %u time %dus %f deg %u us offset %d version %04X)", XcpTransportName(daq.xcp_transport),
       daq.xcp_port, daq.xcp_correction, daq.xcp_correction_angle, daq.xcp_crank_angle_rate,
       static_cast<int32_t>(daq.xcp_cycle_offset), static_cast<uint32_t>(daq.xcp_version));
  Line("TDC: Delta p %f Max Sym %f Max StdDev %f TLA %f", daq.tdc_delta_p, daq.tdc_max_symmetry, daq.tdc_max_std_dev,
       daq.tdc_loss_angle);
  Line("Data Transfer Mechanism: %d", daq.ai_data_transfer_mechanism);
  Line("AI Sample Clock Timing: %u", daq.ai_sample_clock_timing);
  Line("AI Sample Timing: %u", daq.ai_sample_timing);
  Line("AI Wait Mode: %u", static_cast<uint32_t>(daq.ai_wait_mode));
  Line("AI Convert Rate: %u", daq.ai_convert_rate);
  Line("AI Sleep Time: %ums", daq.ai_sleep_time);
  Line("Interpolation Type: %u", static_cast<uint32_t>(daq.interpolation_type));
  // The glitch filters are kept as floats; the line shows their whole parts.
  Line("Crank Filter: Crank %u Cam %u", static_cast<uint32_t>(daq.crank_glitch_filter),
       static_cast<uint32_t>(daq.cam_glitch_filter));
  Line("Simulated: Use IFile Speed: %d", daq.sim_use_file_speed);
  Line("Simulated: Use Channel %d (%s)", daq.sim_use_speed_channel, daq.sim_speed_channel);
  Line("Simulated: Fixed Speed: %uRPM", daq.sim_fixed_speed);
}

void WriteReport(DAQStructure& daq) {
  Line("KordalRT %u.%u.%u.%u", GetVersionMajor(), GetVersionMinor(), GetVersionHotfix(), GetVersionBuild());
  NIDAQmx_GetInfo(&daq, &daq.devices, true);
  WriteBackupDevices(daq);
  WriteChannels(daq);
  WriteTriggerClockAndEngine(daq);
  WriteAdvanced(daq);
  Line("----==== CAN Hardware ====----");
  BuildCANHardware(&daq);
  Line("----==== Done ====----");
}

}  // namespace

bool SaveDAQHardwareLog(DAQStructure* daq, const wxString& path) {
  if (daq == nullptr) return false;
  FILE* file = std::fopen(path.fn_str(), "w");
  if (file == nullptr) {
    ShowMessageBox(_("Could not open DAQ log file for output"), "KordalRT", wxOK | wxICON_WARNING);
    return false;
  }
  wxLog::FlushActive();
  auto* target = new ReportLogTarget(file);
  wxLog* previous = wxLog::SetActiveTarget(target);
  const bool was_enabled = wxLog::IsEnabled();
  if (!was_enabled) wxLog::EnableLogging(true);
  WriteReport(*daq);
  if (!was_enabled) wxLog::EnableLogging(false);
  wxLog::SetActiveTarget(previous);
  // A full disk or a vanished medium shows only here: the lines were written unchecked.
  const bool written = std::ferror(file) == 0;
  const bool closed = std::fclose(file) == 0;
  delete target;
  return written && closed;
}

}  // namespace kordal::app
