/*
 * Turns a FileData and its stored analysis results into CSV text. Output_CSV checks its arguments
 * and passes write_file to SaveThroughTemporaryFile; write_file then calls, in a fixed order, the
 * block writers that the output flags select. They share one CsvStream, which collects cells in
 * memory and remembers a failed write, so they need no error checks of their own and the closing
 * flush gives the verdict. Cells carry no separator themselves: a writer puts comma() between them
 * and end_line() after the last. The acquisition lines can also be written alone to a stream the
 * caller owns.
 */
#include "formats/csv_writer.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/engine_geometry.h"
#include "analysis/lookups.h"
#include "util/file_helpers.h"
#include "util/log.h"
#include "util/version.h"

namespace {

using kordal::ifile::AcquisitionChannelView;
using kordal::ifile::AcquisitionSetupView;

// Cells and lines into a stream through a large buffer: formatting with to_chars keeps the
// numbers in the "C" locale and is several times faster than fprintf.
class CsvStream {
 public:
  // The reserve goes 4096 bytes past the flush threshold because end_line tests the size only once
  // a whole line is in the buffer. A longer line still works, as the string grows.
  explicit CsvStream(std::FILE* stream) : stream_(stream) { buffer_.reserve(kFlushSize + 4096); }
  // After a caller's own flush this finds an empty buffer and writes nothing. It matters on an
  // early return such as write_file's, where its result is dropped but false has already been
  // chosen.
  ~CsvStream() { flush(); }

  // A text cell, quoted when it holds a separator, a quote or a line break.
  void text(std::string_view cell) {
    if (cell.find_first_of(",\t\"\r\n") == std::string_view::npos) {
      buffer_.append(cell);
      return;
    }
    // Inside the quotes a quote is doubled, so the cell 5" pipe is written as "5"" pipe". An empty
    // cell never gets here and stays unquoted.
    buffer_ += '"';
    for (char c : cell) {
      if (c == '"') buffer_ += '"';
      buffer_ += c;
    }
    buffer_ += '"';
  }
  void number(double value) {  // "%f"
    // The largest finite double has 309 digits before the point; with a sign, the point and 6
    // decimals that is 317 characters, so the conversion cannot run out of room.
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6).ptr;
    buffer_.append(text, end);
  }
  void fixed(double value, int decimals) {
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    buffer_.append(text, end);
  }
  void count(uint64_t value) {  // "%u"
    // The largest 64-bit value has 20 digits.
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    buffer_.append(text, end);
  }
  void comma() { buffer_ += ','; }
  void end_line() {
    buffer_ += "\r\n";
    if (buffer_.size() >= kFlushSize) flush();
  }
  // A line of one text cell.
  void line(std::string_view cell) {
    text(cell);
    end_line();
  }
  bool flush() {
    // ok_ stays false after the first short write, so a later flush that succeeds cannot hide it.
    // The buffer is emptied even then, which keeps it from growing while the remaining blocks are
    // formatted.
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size()) ok_ = false;
    buffer_.clear();
    return ok_ && std::ferror(stream_) == 0;
  }

 private:
  static constexpr size_t kFlushSize = 1 << 20;
  std::FILE* stream_;
  std::string buffer_;
  bool ok_ = true;
};

// The test for blocks matters to write_time_blocks, which reads abscissa.resolution[0] after it.
bool has_data(const ChannelData& c) { return c.loaded && c.data != nullptr && c.abscissa.number_of_blocks != 0; }

void write_time_blocks(CsvStream& out, const FileData* file) {
  for (uint32_t i = 0; i < file->number_of_channels; ++i) {
    const ChannelData& c = file->channels[i];
    if (c.abscissa.type != ABSCISSA_TIME || !has_data(c)) continue;
    out.line(std::string("Channel ") + c.name);
    out.end_line();
    logmessage(LOG_NOTICE, "Outputting raw time data for channel %u (%s)\n", i + 1, c.name);
    // The product of the two is in milliseconds: a resolution of 2 with a time_resolution of 0.5
    // gives 1 ms, a spacing of 0.001, and sample 3 is printed at 0.003000.
    const double spacing = c.abscissa.resolution[0] * file->time_resolution / 1000.0;  // seconds
    for (uint32_t s = 0; s < c.samples_per_cycle; ++s) {
      out.number(s * spacing);
      out.comma();
      out.number(c.data[s]);
      out.end_line();
    }
    out.end_line();
  }
}

// One line per sample position, the crank angle first and then a column per cycle. The heading
// line begins with a comma so that its first cell is empty above the angles: for 3 cycles it reads
// ,1,2,3.
void write_crank_angle_blocks(CsvStream& out, const FileData* file) {
  for (uint32_t i = 0; i < file->number_of_channels; ++i) {
    const ChannelData& c = file->channels[i];
    if (c.abscissa.type != ABSCISSA_CRANKANGLE || !has_data(c) || c.abscissa.sample_theta == nullptr) continue;
    out.line(std::string("Channel ") + c.name);
    out.end_line();
    logmessage(LOG_NOTICE, "Outputting raw crank angle data for channel %u (%s)\n", i, c.name);
    for (uint32_t cycle = 1; cycle <= file->number_of_cycles; ++cycle) {
      out.comma();
      out.count(cycle);
    }
    out.end_line();
    for (uint32_t s = 0; s < c.samples_per_cycle; ++s) {
      out.number(Get_Channel_Theta(file, s, i));
      for (uint32_t cycle = 0; cycle < file->number_of_cycles; ++cycle) {
        out.comma();
        out.number(Get_Channel_Sample(file, cycle, s, i));
      }
      out.end_line();
    }
    out.end_line();
  }
}

// The channels are gathered first so that the names, units and data lines run over the same list
// in the same order. When there are none the headings are left out too.
void write_cycle_channels(CsvStream& out, const FileData* file) {
  std::vector<const ChannelData*> channels;
  for (uint32_t i = 0; i < file->number_of_channels; ++i) {
    const ChannelData& c = file->channels[i];
    if (c.abscissa.type == ABSCISSA_CYCLE && c.loaded && c.data != nullptr) channels.push_back(&c);
  }
  if (channels.empty()) return;
  for (const ChannelData* c : channels) {
    out.comma();
    out.text(c->name);
  }
  out.end_line();
  for (const ChannelData* c : channels) {
    out.comma();
    out.text(c->units);
  }
  out.end_line();
  for (uint32_t cycle = 0; cycle < file->number_of_cycles; ++cycle) {
    out.count(cycle + 1);
    for (const ChannelData* c : channels) {
      out.comma();
      // For these channels samples_per_cycle is the number of cycle values held. A channel with
      // fewer values than the file has cycles gets an empty cell, and the comma before it keeps
      // the later columns in place.
      if (cycle < c->samples_per_cycle) out.number(c->data[cycle]);
    }
    out.end_line();
  }
}

// Stored results of one abscissa kind: requested (state 3 and above), in registry order.
std::vector<uint32_t> selected_results(const AnalysisConfig& config, uint32_t kind) {
  std::vector<uint32_t> types;
  if (config.requested == nullptr || config.results == nullptr) return types;
  for (uint32_t k = 0; k < config.number_of_types; ++k) {
    if (config.requested[k] >= ANALYSIS_REQUESTED && config.results[k].abscissa.type == kind) types.push_back(k);
  }
  return types;
}

// The names line and the units line of a results block, each after its own leading cells.
void names_and_units(CsvStream& out, const AnalysisConfig& config, const std::vector<uint32_t>& types,
                     const std::vector<std::string_view>& lead_names, const std::vector<std::string_view>& lead_units) {
  for (int row = 0; row < 2; ++row) {
    for (std::string_view cell : row == 0 ? lead_names : lead_units) {
      out.comma();
      out.text(cell);
    }
    for (uint32_t k : types) {
      out.comma();
      out.text(row == 0 ? config.results[k].name : config.results[k].units);
    }
    out.end_line();
  }
}

// Null tells the caller to pass over the configuration: its channel number is out of range or its
// channel is not on a crank angle abscissa.
const ChannelData* analysed_crank_angle_channel(const FileData* file, const AnalysisConfig& config) {
  if (config.channel >= file->number_of_channels) return nullptr;
  const ChannelData& c = file->channels[config.channel];
  return c.abscissa.type == ABSCISSA_CRANKANGLE ? &c : nullptr;
}

void write_cycle_results(CsvStream& out, const FileData* file, const AnalysisCollection* collection, uint32_t flags) {
  // kRows and kValues are parallel: row n prints the label kRows[n] and the member kValues[n]. A
  // statistic must be added, removed or moved at the same place in both.
  static constexpr const char* kRows[] = {"Mean", "Max", "Range",    "Min",     "Std. Dev.",
                                          "CoV",  "LNV", "Skewness", "Kurtosis"};
  static constexpr float CycleStatistics::*kValues[] = {
      &CycleStatistics::mean,    &CycleStatistics::maximum,  &CycleStatistics::range,
      &CycleStatistics::minimum, &CycleStatistics::std_dev,  &CycleStatistics::cov,
      &CycleStatistics::lnv,     &CycleStatistics::skewness, &CycleStatistics::kurtosis};
  for (uint32_t n = 0; n < collection->number_of_configs; ++n) {
    const AnalysisConfig& config = collection->configs[n];
    const ChannelData* channel = analysed_crank_angle_channel(file, config);
    if (channel == nullptr) continue;
    out.line(std::string("Cycle based analysis for channel ") + channel->name);
    logmessage(LOG_NOTICE, "Cycle based analysis for channel %u\n", config.channel);
    const std::vector<uint32_t> types = selected_results(config, ABSCISSA_CYCLE);
    names_and_units(out, config, types, {}, {});
    if (flags & OUTPUT_RESULTS) {
      for (uint32_t cycle = 0; cycle < file->number_of_cycles; ++cycle) {
        out.count(cycle + 1);
        for (uint32_t k : types) {
          const ChannelData& r = config.results[k];
          out.comma();
          if (r.data != nullptr && cycle < r.samples_per_cycle) out.number(r.data[cycle]);
        }
        out.end_line();
      }
    }
    // A single cycle has no spread between cycles, so the statistics rows need at least two.
    if ((flags & OUTPUT_RESULTS_STATS) && file->number_of_cycles > 1 && config.cycle_statistics != nullptr) {
      for (size_t row = 0; row < std::size(kRows); ++row) {
        out.text(kRows[row]);
        for (uint32_t k : types) {
          out.comma();
          out.number(config.cycle_statistics[k].*kValues[row]);
        }
        out.end_line();
      }
    }
    out.end_line();
  }
}

// A mean trace's value at a sample, or an empty cell where the trace holds none.
void mean_cell(CsvStream& out, const float* mean, uint32_t length, uint32_t sample) {
  out.comma();
  if (mean != nullptr && sample < length) out.number(mean[sample]);
}

bool write_mean_traces(CsvStream& out, const FileData* file, const AnalysisCollection* collection) {
  for (uint32_t n = 0; n < collection->number_of_configs; ++n) {
    const AnalysisConfig& config = collection->configs[n];
    const ChannelData* channel = analysed_crank_angle_channel(file, config);
    if (channel == nullptr || channel->abscissa.sample_theta == nullptr) continue;
    const uint32_t samples = channel->samples_per_cycle;
    // calloc may return null for a size of 0, which would be taken for a failed allocation, so at
    // least one element is requested.
    auto* volume = static_cast<float*>(calloc(samples == 0 ? 1 : samples, sizeof(float)));
    if (volume == nullptr) {
      kordal::log::ReportAllocationFailure(LOG_FATAL);
      // False ends write_file early and makes Output_CSV report a failure, so the target file is
      // not replaced.
      return false;
    }
    Calculate_Volume_Arrays(file, config.channel, nullptr, volume, nullptr, nullptr, nullptr, nullptr);
    out.line(std::string("Mean crank angle based analysis results for channel ") + channel->name);
    logmessage(LOG_NOTICE, "Mean crank angle based analysis results for channel %u\n", config.channel);
    const std::vector<uint32_t> types = selected_results(config, ABSCISSA_CRANKANGLE);
    names_and_units(out, config, types, {"Volume", channel->name}, {"cc", channel->units});
    for (uint32_t s = 0; s < samples; ++s) {
      out.number(channel->abscissa.sample_theta[s]);
      out.comma();
      // The factor takes cubic millimetres to the cc stated in the units line: 499000 becomes
      // about 499.
      out.number(volume[s] * 0.001f);
      mean_cell(out, config.channel_sample_statistics.mean, samples, s);
      for (uint32_t k : types) {
        // Each result trace has its own length, so a shorter one runs into empty cells while the
        // channel's samples go on. Without a lengths array the length is 0 and the whole column is
        // empty.
        const uint32_t length = config.statistics_lengths != nullptr ? config.statistics_lengths[k] : 0;
        mean_cell(out, config.statistics_arrays != nullptr ? config.statistics_arrays[k].mean : nullptr, length, s);
      }
      out.end_line();
    }
    out.end_line();
    free(volume);
  }
  return true;
}

void write_channel_parameters(CsvStream& out, const AcquisitionSetupView* daq) {
  if (daq == nullptr) return;
  // Writes the first cell of a parameter line and the comma after it, so the caller adds just the
  // value and the line end. The key is cut to 259 characters before any quoting.
  auto key = [&](const AcquisitionChannelView& c, const char* attribute) {
    std::string k = std::string("CA'") + c.name + "." + attribute;
    if (k.size() > 259) k.resize(259);
    out.text(k);
    out.comma();
  };
  for (const AcquisitionChannelView* c = daq->analog_channels; c != nullptr; c = c->next) {
    key(*c, "TDCValue");
    out.number(c->tdc_value);
    out.end_line();
    key(*c, "TDCCorrection");
    out.number(0.0);
    out.end_line();
    key(*c, "SensorSensitivity");
    // Kind 3 turns bar per volt into millivolts per psi: one psi is 0.06894757 bar, so the result
    // is 1000 * 0.06894757 / sensitivity, about 6.89 for 10 bar/V. The unit line below repeats the
    // same tests on the kind and must change together with this one.
    out.number(c->sensitivity_kind == 2   ? c->charge_sensitivity
               : c->sensitivity_kind == 3 ? 68.94757f / c->voltage_sensitivity
                                          : c->voltage_sensitivity);
    out.end_line();
    key(*c, "SensorSensitivityUnit");
    out.line(c->sensitivity_kind == 2 ? "pC/bar" : c->sensitivity_kind == 3 ? "mV/psi" : "bar/V");
    // Without an encoder resolution there is no mark resolution to state.
    if (daq->encoder_resolution > 0) {
      key(*c, "MarkResolution");
      out.number(360.0f / static_cast<float>(daq->encoder_resolution));
      out.end_line();
    }
    if (c->sensitivity_kind == 2) {
      key(*c, "AmplifierGain");
      out.fixed(c->amplifier_gain, 5);
      out.end_line();
    }
    key(*c, "InputChannel");
    out.line(c->physical_channel);
    char device[256];
    if (kordal::ifile::ni_channel_product_type(c->physical_channel, device, sizeof device)) {
      key(*c, "InputDevice");
      out.line(device);
    }
    // InputRangeName writes up to 256 bytes without being told the size, so this array must not be
    // smaller.
    char range[256];
    kordal::ifile::InputRangeName(c->input_range, range);
    key(*c, "InputRange");
    out.line(range);
  }
}

void write_system_parameters(CsvStream& out, bool with_channel_parameters, const AcquisitionSetupView* daq) {
  out.text("SYS'Software");
  out.comma();
  out.line("KordalRT " + GetVersionString());
  if (with_channel_parameters) write_channel_parameters(out, daq);
}

// The mean traces need OUTPUT_CA together with OUTPUT_RESULTS or OUTPUT_RESULTS_STATS. The system
// parameter lines are written whatever the flags, so even a call that selects no block gives a
// file with content.
bool write_file(std::FILE* stream, const FileData* file, const AnalysisCollection* collection, uint32_t flags,
                bool with_channel_parameters, const AcquisitionSetupView* daq) {
  CsvStream out(stream);
  if (flags & OUTPUT_TIME) write_time_blocks(out, file);
  if (flags & OUTPUT_CA_RAW) write_crank_angle_blocks(out, file);
  if (flags & OUTPUT_RESULTS_RAW) write_cycle_channels(out, file);
  if (collection != nullptr && (flags & (OUTPUT_RESULTS | OUTPUT_RESULTS_STATS))) {
    write_cycle_results(out, file, collection, flags);
    if ((flags & OUTPUT_CA) && !write_mean_traces(out, file, collection)) return false;
  }
  if (file->comment[0] != '\0') {
    out.end_line();
    out.line(file->comment);
  }
  write_system_parameters(out, with_channel_parameters, daq);
  return out.flush();
}

}  // namespace

bool Output_CSV(const FileData* file, const char* path, const AnalysisCollection* collection, uint32_t flags,
                bool with_channel_parameters, const AcquisitionSetupView* daq) {
  const std::string target = path != nullptr ? path : "";
  if (file == nullptr || target.empty() || (file->number_of_channels != 0 && file->channels == nullptr)) {
    logmessage(LOG_ERROR, "Could not open '%s' for output\n", target.c_str());
    return false;
  }
  // Refusals come before the file is touched, so an older file of that name survives them.
  if ((flags & OUTPUT_RESULTS) &&
      (collection == nullptr || collection->number_of_configs == 0 || collection->configs == nullptr)) {
    logmessage(LOG_NOTICE, "No analysis to output\n");
    return false;
  }
  // The flags without a CSV form are merely reported; the rest of the output goes ahead.
  if (flags & OUTPUT_RTP_RESULTS) {
    logmessage(LOG_WARNING,
               "RTP_RESULTS not implemented in CSV file output.  Use RESULTS for cycle based results and CA for "
               "crank angle based results\n");
  }
  if (flags & OUTPUT_ASYNC_UTC) logmessage(LOG_WARNING, "ASYNC_UTC not implemented in CSV file output\n");
  // Set inside the callback, this tells a file that could not be opened, where the callback never
  // ran, from one that failed while being written, so that each gets its own message.
  bool opened = false;
  const bool written = SaveThroughTemporaryFile(target, DefaultFileMode(), true, [&](std::FILE* stream) {
    opened = true;
    return write_file(stream, file, collection, flags, with_channel_parameters, daq);
  });
  if (!opened) {
    logmessage(LOG_ERROR, "Could not open '%s' for output\n", target.c_str());
    return false;
  }
  if (!written) {
    logmessage(LOG_ERROR, "Could not write CSV file '%s'\n", target.c_str());
    return false;
  }
  logmessage(LOG_NOTICE, "CSV file output complete\n");
  return true;
}

// The caller keeps the stream and closes it. The text has been passed to fwrite on return, but the
// result cannot cover an error that first shows when the stream is closed.
bool write_csv_system_parameters(std::FILE* stream, bool with_channel_parameters, const AcquisitionSetupView* daq) {
  if (stream == nullptr) return false;
  CsvStream out(stream);
  write_system_parameters(out, with_channel_parameters, daq);
  return out.flush();
}

// A null daq writes nothing and still returns true, unless the stream already has its error
// indicator set.
bool write_csv_channel_parameters(std::FILE* stream, const AcquisitionSetupView* daq) {
  if (stream == nullptr) return false;
  CsvStream out(stream);
  write_channel_parameters(out, daq);
  return out.flush();
}
