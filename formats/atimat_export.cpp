#include "formats/atimat_export.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_settings.h"
#include "formats/matfile.h"
#include "formats/matlab_export.h"
#include "util/log.h"
#include "util/text_encoding.h"

namespace {

constexpr uint32_t kFieldNameLength = 12;
constexpr std::size_t kTextLength = 50;
constexpr uint32_t kSourceLength = 50;

// One exported signal: values and their times in seconds.
struct Signal {
  std::string matlab_name;
  std::string units;
  const char* kind;  // "raw" or "analysis", for the report
  double period;
  std::vector<double> values;
  std::vector<double> times;
};

std::string field_text(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

std::vector<double> widened_values(const ChannelData& record, uint32_t n) {
  if (record.double_data) return std::vector<double>(record.double_data, record.double_data + n);
  return std::vector<double>(record.data, record.data + n);
}

// Whether a channel carries durations for its first n cycles: a live file gives its per-cycle
// channels an array of durations that only the crank-angle channels fill.
bool holds_durations(const ChannelData& channel, uint32_t n) {
  return channel.cycle_duration &&
         std::any_of(channel.cycle_duration, channel.cycle_duration + n, [](float d) { return d > 0.0f; });
}

// The channel's own cycle durations, else those of the first loaded crank-angle channel
// that has them (all channels of a file share its cycles); null when there are none.
const float* cycle_durations(const FileData* file, const ChannelData& channel, uint32_t n) {
  if (holds_durations(channel, n)) return channel.cycle_duration;
  for (uint32_t i = 0; i < file->number_of_channels; ++i) {
    const ChannelData& c = file->channels[i];
    if (c.loaded && c.abscissa.type == ABSCISSA_CRANKANGLE && holds_durations(c, n)) return c.cycle_duration;
  }
  return nullptr;
}

// Start times of n cycles from `first` on. Accumulated in double: in single precision
// the steps of a long run vanish against the growing sum.
void set_cycle_times(Signal* signal, const float* durations_ms, uint32_t n, double first) {
  signal->times.resize(n);
  double sum = 0.0;
  for (uint32_t m = 0; m < n; ++m) {
    signal->times[m] = m == 0 ? first : signal->times[m - 1] + durations_ms[m - 1] / 1000.0;
    sum += durations_ms[m];
  }
  signal->period = n > 0 ? sum / 1000.0 / n : 0.0;  // the mean cycle duration
}

Signal make_signal(const ChannelData& record, const char* kind, uint32_t n) {
  return {field_text(record.matlab_name, sizeof record.matlab_name),
          field_text(record.units, sizeof record.units),
          kind,
          0.0,
          widened_values(record, n),
          {}};
}

bool has_values(const ChannelData& record) { return record.data || record.double_data; }

void report_no_durations(const ChannelData& record) {
  logmessage(LOG_WARNING, "%s: No cycle durations - channel not exported\n", record.name);
}

void add_raw_signal(const FileData* file, const ChannelData& c, std::vector<Signal>* signals) {
  if (!c.loaded || !has_values(c)) return;
  if (c.abscissa.type == ABSCISSA_TIME) {
    const uint32_t n = c.samples_per_cycle;
    Signal s = make_signal(c, "raw", n);
    s.period = Time_Step(file, &c) / 1000.0;
    s.times.resize(n);
    for (uint32_t i = 0; i < n; ++i) s.times[i] = i * s.period;
    signals->push_back(std::move(s));
  } else if (c.abscissa.type == ABSCISSA_CYCLE) {
    const uint32_t n = std::min(file->number_of_cycles, c.samples_per_cycle);
    const float* durations = cycle_durations(file, c, n);
    if (!durations) return report_no_durations(c);
    Signal s = make_signal(c, "raw", n);
    set_cycle_times(&s, durations, n, 0.0);
    signals->push_back(std::move(s));
  }
}

void add_result_signals(const FileData* file, const AnalysisConfig& config, std::vector<Signal>* signals) {
  if (config.channel >= file->number_of_channels || !config.results || !config.requested) return;
  const ChannelData& analysed = file->channels[config.channel];
  const uint32_t strokes = file->engine.number_of_strokes;
  // The first cycle's value falls at the cylinder's TDC, that fraction of a cycle in.
  const double tdc_fraction = strokes > 0 ? analysed.tdc_offset / (180.0 * strokes) : 0.0;
  for (uint32_t k = 0; k < config.number_of_types; ++k) {
    const ChannelData& r = config.results[k];
    if (config.requested[k] < ANALYSIS_REQUESTED || r.abscissa.type != ABSCISSA_CYCLE || !has_values(r)) continue;
    const uint32_t n = std::min(file->number_of_cycles, r.samples_per_cycle);
    const float* durations = cycle_durations(file, analysed, n);
    if (!durations) {
      report_no_durations(r);
      continue;
    }
    Signal s = make_signal(r, "analysis", n);
    set_cycle_times(&s, durations, n, n > 0 ? durations[0] / 1000.0 * tdc_fraction : 0.0);
    signals->push_back(std::move(s));
  }
}

std::vector<Signal> collect_signals(const FileData* file, const AnalysisCollection* collection) {
  std::vector<Signal> signals;
  for (uint32_t i = 0; file->channels && i < file->number_of_channels; ++i)
    add_raw_signal(file, file->channels[i], &signals);
  if (collection && collection->configs && file->channels) {
    for (uint32_t i = 0; i < collection->number_of_configs; ++i)
      add_result_signals(file, collection->configs[i], &signals);
  }
  return signals;
}

bool write_atimat_file(std::FILE* stream, const char* path, const FileData* file,
                       const AnalysisCollection* collection) {
  const std::vector<Signal> signals = collect_signals(file, collection);
  logmessage(LOG_DEBUG, "Exporting %u channels\n", static_cast<unsigned>(signals.size()));
  bool ok = Matlab_Write_Header(stream);
  ok = ATIMAT_Write_Header(stream, "header", path, static_cast<uint32_t>(signals.size())) && ok;
  for (const Signal& s : signals) {
    logmessage(LOG_DEBUG, "Exporting %s channel '%s' with duration %f s\n", s.kind, s.matlab_name.c_str(),
               s.times.empty() ? 0.0 : s.times.back());
    const auto n = static_cast<uint32_t>(s.values.size());
    ok = ATIMAT_Write_Signal(stream, s.matlab_name.c_str(), s.units.c_str(), s.period, n, s.values.data(), n,
                             s.times.data()) &&
         ok;
  }
  return ok && std::ferror(stream) == 0;
}

bool write_column(std::FILE* stream, uint32_t count, const double* values) {
  const uint32_t dimensions[2] = {count, 1};
  return Matlab_Write_Matrix(stream, miDOUBLE, 2, dimensions, values);
}

bool write_text(std::FILE* stream, const char* text) { return Matlab_Write_Text(stream, text, kTextLength); }

}  // namespace

bool ATIMAT_Write_Header(std::FILE* stream, const char* name, const char* output_path, uint32_t signal_count) {
  if (!stream) return false;
  return Matlab_Write_Struct(
      stream, name, kFieldNameLength,
      {"version", "source", "project", "screen", "recorder", "startdate", "starttime", "startevent", "stopdate",
       "stoptime", "stopevent", "comment", "vehicle", "numchannels", "numdevices", "device"},
      [&] {
        std::u16string source = kordal::text::Utf8ToUtf16(output_path ? output_path : "");
        source.resize(kSourceLength, u'\0');
        bool ok = write_text(stream, "Vision Matlab Structure 1.0");
        ok = Matlab_Write_Wide_String(stream, source.data(), kSourceLength) && ok;
        for (int i = 0; i < 9; ++i) ok = write_text(stream, "") && ok;  // project .. stopevent
        ok = write_text(stream, "Converted from AVL IFile with KordalRT") && ok;
        ok = write_text(stream, "") && ok;  // vehicle
        ok = Matlab_Write_Double(stream, signal_count) && ok;
        ok = Matlab_Write_Double(stream, 1.0) && ok;
        return ATIMAT_Write_Device(stream, "device") && ok;
      });
}

bool ATIMAT_Write_Device(std::FILE* stream, const char* name) {
  if (!stream) return false;
  return Matlab_Write_Struct(stream, name, kFieldNameLength,
                             {"name", "description", "comment", "strategy", "calibration", "serialnum"}, [&] {
                               bool ok = write_text(stream, "KordalRT");
                               ok = write_text(stream, "AVL IFile converted to ATIMAT") && ok;
                               ok = write_text(stream, "KordalRT") && ok;
                               ok = write_text(stream, "Unknown") && ok;
                               ok = write_text(stream, "Unknown") && ok;
                               return write_text(stream, "None") && ok;
                             });
}

bool ATIMAT_Write_Signal(std::FILE* stream, const char* matlab_name, const char* units, double period,
                         uint32_t value_count, const double* values, uint32_t time_count, const double* times) {
  if (!stream) return false;
  return Matlab_Write_Struct(
      stream, matlab_name, kFieldNameLength,
      {"Channelname", "Channeltype", "unit", "timeunit", "period", "device", "time", "signals", "min", "max"}, [&] {
        bool ok = Matlab_Write_Text(stream, matlab_name, kMatlabNameLength + 1);
        ok = write_text(stream, "DOUBLE") && ok;
        ok = Matlab_Write_Text(stream, units, 10) && ok;
        ok = write_text(stream, "Seconds") && ok;
        ok = Matlab_Write_Double(stream, period) && ok;
        ok = write_text(stream, "KordalRT") && ok;
        ok = write_column(stream, time_count, times) && ok;
        ok = ATIMAT_Write_Signals(stream, "signals", 1, value_count, values) && ok;
        ok = Matlab_Write_Double(stream, 0.0) && ok;
        return Matlab_Write_Double(stream, 1.0) && ok;
      });
}

bool ATIMAT_Write_Signals(std::FILE* stream, const char* name, uint32_t dimensions, uint32_t value_count,
                          const double* values) {
  if (!stream) return false;
  return Matlab_Write_Struct(stream, name, kFieldNameLength, {"values", "dimensions"}, [&] {
    const bool ok = write_column(stream, value_count, values);
    return Matlab_Write_UInt8(stream, dimensions) && ok;
  });
}

bool Export_Matlab_File(FileData* file, const char* path, AnalysisCollection* collection, uint32_t) {
  if (!Prepare_Matlab_Export(file, path, collection)) return false;
  return Save_Matlab_Output(path, [&](std::FILE* stream) { return write_atimat_file(stream, path, file, collection); });
}
