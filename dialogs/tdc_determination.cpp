/*
 * Works out a TDC error from the cycle ring and turns it into a new trigger offset. LiveTDCResults
 * gathers borrowed pointers into the running analysis, and AnalysedCount tells how far the ring
 * has been analysed; both are inputs of TDCMeasurement::Pass. There Collect feeds the window's
 * cycles, oldest first, to TakeCycle, which fills values_; their median sets the band for
 * BandStatistics, and TDCErrorFromMean makes the error from the band's mean. A pass fills values_
 * from index 0 again, so no collected value carries over. TDCRefusalText explains the pass's
 * counts, and CorrectedTriggerOffset applies the error.
 */
#include "dialogs/tdc_determination.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "acquisition/hand_over.h"
#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/statistics.h"
#include "daq/daq_structure.h"
#include "daq/log_entry.h"
#include "diagram/data_source.h"
#include "util/log.h"
#include "util/shown_text.h"

namespace kordal::dialogs {

namespace {

constexpr const char* kPassFunction = "TDCDeterminationDlg::RefreshPlot";

// The per-cycle lines come 150 to a display tick: they are written only when the debug level
// asks for them, and are not even formatted otherwise.
bool CycleLinesWanted() { return debug_level.load() >= LOG_DEBUG; }

// The sample before and after `i` on the cycle's circle.
uint32_t Previous(uint32_t i, uint32_t n) { return i == 0 ? n - 1 : i - 1; }
uint32_t Next(uint32_t i, uint32_t n) { return i + 1 == n ? 0 : i + 1; }

// Walks from the peak one sample at a time until a sample at or below the level; back at the
// peak when there is none.
template <typename Step>
uint32_t WalkToLevel(const float* x, uint32_t n, uint32_t peak, float level, Step step) {
  // Starts one step off the peak, so the peak itself is not tested, and the circular step is back
  // there after n steps at the latest. The negated test keeps walking past a NaN sample.
  uint32_t i = step(peak, n);
  while (i != peak && !(x[i] <= level)) i = step(i, n);
  return i;
}

// The peak-angle test: a peak within a degree of the cycle's ends gives -APMAX in place of
// the loss angle.
float CycleValue(float tla, float apmax, uint32_t strokes) {
  // Half a cycle: 360 degrees for four strokes, 180 for two. With the margin at 0, a four-stroke
  // peak at 359.5 lies beyond 359 and gives -359.5, whatever its loss angle.
  const float half = 90.0f * static_cast<float>(strokes);
  if (apmax - kTDCAPMaxMargin < 1.0f - half || apmax + kTDCAPMaxMargin > half - 1.0f) return -apmax;
  return tla;
}

// The window's first ring cycle: the `count` cycles before position `analysed`, wrapping.
uint32_t WindowStart(uint32_t analysed, uint32_t count, uint32_t ring) {
  // With a ring of 200, 50 analysed and a window of 150 this gives 50 + 200 - 150 = 100: cycles
  // 100 to 199, then 0 to 49. The count must not exceed the ring, or the unsigned result could
  // wrap.
  return analysed >= count ? analysed - count : analysed + ring - count;
}

}  // namespace

float CalculateCycleSymmetry(const float* trace, const float* angles, uint32_t n, uint32_t strokes) {
  if (!trace || !angles || n == 0 || (strokes != 2 && strokes != 4)) return kTDCNotMeasurable;
  uint32_t peak = 0;
  float minimum = trace[0], maximum = trace[0];
  for (uint32_t i = 1; i < n; ++i) {
    // The strict comparison keeps the first of equal maxima, so a flat top counts towards the
    // flank after the peak.
    if (trace[i] > maximum) {
      maximum = trace[i];
      peak = i;
    }
    if (trace[i] < minimum) minimum = trace[i];
  }
  // For 1 and 19 bar the level is 5 bar. With a minimum above a third of the maximum, such as 10
  // and 20 bar, the level of 7.5 lies below every sample; both walks then return to the peak and
  // the trace is not measurable.
  const float level = kTDCSymmetryLevel * (minimum + maximum);
  const uint32_t b = WalkToLevel(trace, n, peak, level, Previous);
  const uint32_t f = WalkToLevel(trace, n, peak, level, Next);
  if (b == f || b == peak || f == peak) return kTDCNotMeasurable;
  const float turn = 2.0f * 90.0f * static_cast<float>(strokes);
  const float* a = angles;
  // Here b < peak < f and neither walk crossed the cycle's end. This test must come first, since b
  // < peak also holds when the forward walk wrapped.
  if (f >= b) return std::fabs((a[f] - a[peak]) - (a[peak] - a[b]));
  // Peak at 350 degrees, b at 340 and f at -355 in a 720-degree cycle: the flank after is -355 +
  // 720 - 350 = 15, the one before 10, the symmetry 5.
  if (b < peak) return std::fabs((a[f] + turn - a[peak]) - (a[peak] - a[b]));  // forward walk wrapped
  return std::fabs((a[f] - a[peak]) - (a[peak] + turn - a[b]));                // backward walk wrapped
}

bool TDCMeasurement::TakeCycle(const TDCResultsView& view, uint32_t l, float max_symmetry, uint32_t* k,
                               TDCPassResult* counts) {
  const float q = CalculateCycleSymmetry(view.trace + static_cast<size_t>(l) * view.samples, view.angles, view.samples,
                                         view.strokes);
  ++counts->examined;
  // Negated so that a NaN symmetry is refused like one that is too large.
  if (!(q < max_symmetry)) {
    // An asymmetric cycle drops the value collected last.
    ++counts->asymmetric;
    // Taken, taken, asymmetric, taken moves k through 1, 2, 1, 2. A second asymmetric cycle in a
    // row takes away one more value, until none is left.
    if (*k > 0) {
      --*k;
      ++counts->dropped;
    }
    if (CycleLinesWanted()) logmessage(LOG_DEBUG, "%s: %u: %f", kPassFunction, *k, q);
    return false;
  }
  // Bounds the write into values_. Pass asks for at most kTDCWindowCycles cycles and each adds one
  // value at most, so k stays below the limit there.
  if (*k >= kTDCWindowCycles) return false;
  if (!(view.pmax[l] - view.pmin[l] > kTDCPressureRise)) {
    ++counts->flat;
    return false;
  }
  const float v = CycleValue(view.tla[l], view.apmax[l], view.strokes);
  values_[(*k)++] = v;
  if (CycleLinesWanted()) logmessage(LOG_DEBUG, "%s: %u: %f %f", kPassFunction, *k, q, v);
  return true;
}

TDCMeasurement::Collection TDCMeasurement::Collect(const TDCResultsView& view, uint32_t first, uint32_t count,
                                                   float max_symmetry, TDCPassResult* counts) {
  Collection c;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t index = first + i;
    const uint32_t l = index >= view.ring ? index - view.ring : index;
    // Cleared before the claim, so a newest cycle that is skipped also counts as not added. After
    // the loop the flag speaks for the window's last cycle alone, which Pass uses to decide
    // whether to wait.
    c.lastAdded = false;
    // A cycle being rewritten is left for the next pass.
    if (view.claims && !kordal::acquisition::TryClaimRead(*view.claims, view.slot, l)) continue;
    c.lastAdded = TakeCycle(view, l, max_symmetry, &c.count, counts);
    // A granted claim is given back whether or not the cycle was taken; a return or continue
    // placed between the two calls would leave it held.
    if (view.claims) kordal::acquisition::EndRead(*view.claims, view.slot, l);
  }
  return c;
}

TDCPassResult TDCMeasurement::Pass(const TDCResultsView& view, uint32_t analysed, const TDCPassSettings& settings) {
  TDCPassResult r;
  if (analysed == 0 || analysed > view.ring) return r;
  r.ran = true;
  const uint32_t window = std::min(kTDCWindowCycles, view.ring - 1);
  const Collection c = Collect(view, WindowStart(analysed, window, view.ring), window, settings.maxSymmetry, &r);
  r.collected = c.count;
  // Collection order matters only to the dropping in TakeCycle, so the values may be sorted from
  // here on.
  r.median = Median(values_.data(), c.count, scratch_.data());
  const TDCBandStatistics band = BandStatistics(values_.data(), c.count, r.median);
  r.accepted = band.accepted;
  r.mean = band.mean;
  r.stdDev = band.stdDev;
  if (CycleLinesWanted()) logmessage(LOG_DEBUG, "%s: %u: %u %f", kPassFunction, r.collected, r.accepted, r.median);
  // Written before the decision to end, so that a pass which still waits has its counts to show.
  std::snprintf(r.status.data(), r.status.size(), "Cycles: %u/%u\nStd Dev: %0.2f/%0.2f", r.accepted, kTDCMinimumCycles,
                static_cast<double>(r.stdDev), static_cast<double>(settings.maxStdDev));
  // While taken cycles keep arriving and the window is not full, the pass waits for more.
  const bool may_end = r.accepted >= kTDCMinimumCycles && (!c.lastAdded || r.collected >= window);
  // With 60 values, 40 of them accepted, and the newest cycle taken, a window of 150 waits even at
  // a small deviation; once the newest cycle is refused or skipped, the pass may end. The negated
  // test keeps a NaN deviation from ending the measurement.
  if (!may_end || !(r.stdDev < settings.maxStdDev)) return r;
  r.error = TDCErrorFromMean(r.mean, settings.expectedTLA, settings.triggerOffset);
  r.done = true;
  kordal::daq::LogEntry("%s: Found %u cycles with an average TLA of %f and stddev %f", kPassFunction, r.accepted,
                        static_cast<double>(r.error), static_cast<double>(r.stdDev));
  return r;
}

namespace {

using kordal::util::Translated;

// A translated text that carries its numbers as "%u" and one "%s": a catalogue's text is never
// used as a format.
std::string Fill(const std::string& text, std::initializer_list<uint32_t> counts, const std::string& word = {}) {
  // The counts are used up from left to right, so a translation may move "%s" but must keep the
  // order of its "%u". "%u rising by %s bar or less" with 4 and "1.0" gives "4 rising by 1.0 bar
  // or less". A "%u" without a count left vanishes; other percent signs are copied.
  std::string out;
  auto next = counts.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'u' || text[i + 1] == 's')) {
      if (text[i + 1] == 's')
        out += word;
      else if (next != counts.end())
        out += std::to_string(*next++);
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

// One decimal, written with the locale's separator.
std::string Decimal(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%0.1f", static_cast<double>(value));
  return text;
}

}  // namespace

std::string TDCRefusalText(const TDCPassResult& pass, float max_symmetry,
                           const std::function<std::string(const char*)>& translate) {
  const uint32_t outside_band = pass.collected - pass.accepted;
  // An examined cycle ends up asymmetric, flat, dropped or collected, so this sum is examined less
  // accepted: 150 examined and 120 accepted make 30 refused. A NaN loss angle falls outside the
  // band and is counted there.
  const uint32_t refused = pass.asymmetric + pass.dropped + pass.flat + outside_band;
  if (!pass.ran || refused == 0) return std::string();
  std::vector<std::string> parts;
  if (pass.asymmetric > 0)
    parts.push_back(Fill(Translated(translate,
                                    "%u not symmetric about their peak within the TDC Max Symmetry of %s deg, as a "
                                    "firing cycle is not"),
                         {pass.asymmetric}, Decimal(max_symmetry)));
  if (pass.dropped > 0)
    parts.push_back(Fill(Translated(translate, "%u taken before them and dropped with them"), {pass.dropped}));
  if (pass.flat > 0)
    parts.push_back(Fill(Translated(translate, "%u rising by %s bar or less"), {pass.flat}, Decimal(kTDCPressureRise)));
  if (outside_band > 0)
    parts.push_back(Fill(Translated(translate, "%u with a loss angle %s deg or more from the median"), {outside_band},
                         Decimal(kTDCMedianBand)));
  std::string text = Fill(Translated(translate, "Refused %u of the last %u cycles: "), {refused, pass.examined});
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? ", " : "") + parts[i];
  text += ".";
  if (pass.asymmetric > 0)
    text += " " + Translated(translate,
                             "The TDC error is measured from motored cycles: motor the engine without combustion.");
  return text;
}

TDCBandStatistics BandStatistics(const float* values, uint32_t count, float median) {
  TDCBandStatistics s;
  // For 0.5, 0.7, 0.9 and 3.0 about a median of 0.7, the last is 2.3 away and left out; the mean
  // is 0.7 and the deviation sqrt(0.08 / 2) = 0.2. A value exactly one band width away is left out
  // too.
  double sum = 0.0;
  for (uint32_t i = 0; i < count; ++i)
    if (std::fabs(values[i] - median) < kTDCMedianBand) {
      ++s.accepted;
      sum += values[i];
    }
  if (s.accepted == 0) return s;
  const double mean = sum / s.accepted;
  s.mean = static_cast<float>(mean);
  // Dividing by accepted - 1 needs two values. The deviation of 0 left here would meet any
  // positive limit, but Pass asks for kTDCMinimumCycles accepted values first.
  if (s.accepted < 2) return s;
  double squares = 0.0;
  for (uint32_t i = 0; i < count; ++i)
    if (std::fabs(values[i] - median) < kTDCMedianBand) squares += (values[i] - mean) * (values[i] - mean);
  s.stdDev = static_cast<float>(std::sqrt(squares / (s.accepted - 1)));
  return s;
}

float TDCErrorFromMean(float mean, float expected_tla, float trigger_offset) {
  // With an offset of 0.1, a mean of -1.2 and T = 0.7 the error is -0.5; the sum of -0.4 is below
  // 0, so it becomes 359.5. The added turn cancels when CorrectedTriggerOffset wraps: 0.1 - 359.5
  // = -359.4 gives 0.6, just as 0.1 + 0.5 does.
  float error = mean + expected_tla;
  if (trigger_offset + error < 0.0f)
    error += 360.0f;
  else if (trigger_offset + error > 360.0f)
    error -= 360.0f;
  return error;
}

float WrapDegrees(double degrees) {
  // Without this return an infinity would turn into NaN in the subtraction below.
  if (!std::isfinite(degrees)) return static_cast<float>(degrees);
  // Whole turns at once, so that a large entry takes no long loop; the loops then settle
  // what rounding left.
  if (degrees > 360.0) degrees -= 360.0 * std::ceil((degrees - 360.0) / 360.0);
  // Examples for both steps: 1000 loses two turns and gives 280, 720 loses one and stays at 360,
  // -10 gains one and gives 350, -360 gives 0.
  if (degrees < 0.0) degrees += 360.0 * std::ceil(-degrees / 360.0);
  while (degrees > 360.0) degrees -= 360.0;
  while (degrees < 0.0) degrees += 360.0;
  return static_cast<float>(degrees);
}

float CorrectedTriggerOffset(float trigger_offset, float error) {
  // The offset goes back exactly as it came, so one outside 0 to 360 is not wrapped here.
  if (!std::isfinite(error) || !(std::fabs(error) > 0.0f)) return trigger_offset;
  const float corrected = trigger_offset - error;
  return WrapDegrees(corrected);
}

namespace {

AnalysisConfig* LiveConfig(DAQStructure* daq, uint32_t channel) {
  DataSource* source = daq ? daq->daq_source : nullptr;
  AnalysisCollection* collection = source ? source->analysis : nullptr;
  if (!collection || !collection->configs || channel >= collection->number_of_configs) return nullptr;
  return Find_AnalysisConfig(collection, channel);
}

bool RequiredTypesOn(const AnalysisConfig& config) {
  if (!config.requested) return false;
  // Index 2 skips the maximum and minimum pressure, which need not be requested. The start relies
  // on the order of kTDCResultTypes, so a type added or moved there changes what is required.
  for (uint32_t i = 2; i < std::size(kTDCResultTypes); ++i)
    if (const uint32_t type = kTDCResultTypes[i]; type >= config.number_of_types || config.requested[type] == 0)
      return false;
  return true;
}

// The per-cycle values of `type`, when its record holds the whole ring.
const float* RingValues(const AnalysisConfig& config, uint32_t type) {
  if (!config.results || type >= config.number_of_types) return nullptr;
  return config.results[type].data;
}

}  // namespace

bool TDCAnalysesOn(DAQStructure* daq, uint32_t channel) {
  // Looks at the configuration alone, not at the acquisition's state or the result records, so
  // true here does not yet mean that LiveTDCResults will succeed.
  const AnalysisConfig* config = LiveConfig(daq, channel);
  return config && RequiredTypesOn(*config);
}

bool LiveTDCResults(DAQStructure* daq, uint32_t channel, TDCResultsView* view) {
  if (!daq || !view || daq->daq_status.load() != DAQ_RUNNING) return false;
  const AnalysisConfig* config = LiveConfig(daq, channel);
  const FileData* file = daq->daq_source ? daq->daq_source->file : nullptr;
  if (!config || !config->cycle_statistics || !RequiredTypesOn(*config) || !file || !file->channels ||
      channel >= file->number_of_channels)
    return false;
  const ChannelData& data = file->channels[channel];
  const uint32_t ring = daq->cycles + daq->buffer_cycles;
  const ChannelData& average = config->results[AnalysisType::MOVING_PRESSURE_AVERAGE];
  // The trace and sample_theta are read with the same sample index, so the average must have as
  // many samples per cycle as the channel whose angles it borrows. The file must hold the whole
  // ring because a pass may read any of its cycles.
  if (ring == 0 || Held_Cycles(file) < ring || !data.abscissa.sample_theta || average.samples_per_cycle == 0 ||
      average.samples_per_cycle != data.samples_per_cycle)
    return false;
  TDCResultsView v;
  v.pmax = RingValues(*config, AnalysisType::MAX_PRESSURE);
  v.pmin = RingValues(*config, AnalysisType::MIN_PRESSURE);
  v.apmax = RingValues(*config, AnalysisType::MAX_PRESSURE_CA);
  v.tla = RingValues(*config, AnalysisType::TLA);
  v.trace = average.data;
  if (!v.pmax || !v.pmin || !v.apmax || !v.tla || !v.trace) return false;
  // The view owns nothing: its pointers refer to the live file and analysis and must not be used
  // after those are gone.
  v.angles = data.abscissa.sample_theta;
  v.samples = average.samples_per_cycle;
  v.ring = ring;
  // Taken over unchecked: for a count other than 2 or 4 CalculateCycleSymmetry gives
  // kTDCNotMeasurable, which a pass counts as asymmetric under any limit up to 1000.
  v.strokes = daq->engine.number_of_strokes;
  v.claims = daq;
  v.slot = channel;
  *view = v;
  // The view was filled as a local first, so the early returns above leave the caller's as it was.
  return true;
}

uint32_t AnalysedCount(const DAQStructure& daq, uint32_t channel) {
  // The 0 makes Pass return with `ran` false.
  if (!daq.analysed_counts || channel >= daq.slot_count) return 0;
  // Acquire order keeps the ring reads that follow from moving ahead of this load, so take the
  // count before reading the cycles it covers.
  return daq.analysed_counts[channel].load(std::memory_order_acquire);
}

TDCPassSettings PassSettings(const DAQStructure& daq, float expected_tla) {
  TDCPassSettings s;
  s.maxSymmetry = daq.tdc_max_symmetry;
  s.maxStdDev = daq.tdc_max_std_dev;
  s.triggerOffset = daq.trigger_tdc_offset;
  s.expectedTLA = expected_tla;
  return s;
}

std::vector<TDCChannelEntry> PressureChannelEntries(const DAQStructure& daq) {
  std::vector<TDCChannelEntry> entries;
  // Counts every channel of the list, not just the pressure ones: with a pressure channel second
  // and third, the entries get 1 and 2. The name's length is bounded because it may fill its array
  // without a terminator.
  uint32_t position = 0;
  for (const DAQChannel* c = daq.daq_channels; c; c = c->next, ++position)
    if (c->type == CHANNEL_CYLPR) entries.push_back({std::string(c->name, strnlen(c->name, sizeof c->name)), position});
  return entries;
}

}  // namespace kordal::dialogs
