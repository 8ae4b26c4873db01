/*
 * Evaluates a user's formula over the values that one plot axis shows and writes the result into a
 * channel record owned by that axis. Reset finds the source (a channel or an analysis result),
 * allocates the output and hands over to SetFormula, which binds the names and compiles. Calculate
 * then runs the statements for one cycle; before each evaluation it stores the sample, cycle and
 * value in members, which the parser's variables and closures read back through the addresses they
 * were bound with. Save and Load handle only the settings, so a loaded formula takes effect at the
 * next Reset.
 */
#include "realtime/custom_function.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>

#include "analysis/abscissa.h"
#include "analysis/analysis_collection.h"
#include "analysis/filedata.h"
#include "analysis/lookups.h"
#include "diagram/plot_list.h"
#include "realtime/plot_data.h"
#include "util/binary_records.h"
#include "util/log.h"
#include "util/text_encoding.h"

using kordal::realtime::FormulaBinding;
using kordal::realtime::FormulaClosure;
using kordal::realtime::FormulaFunction;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The largest uint32_t, so it also fails every `>= length` test: callers that compare a position
// or sample with a length need no separate test for it.
constexpr uint32_t kNoPosition = std::numeric_limits<uint32_t>::max();

// Project versions of the calculation record's body.
constexpr int kVersionWithTexts = 123;
// From this version on, the formula, its kind and the reserved bytes follow the three texts. An
// older record loads with an empty formula.
constexpr int kVersionWithFormula = 124;
constexpr int kVersionWithSecondKind = 130;

// Valid only for closures that were bound with the calculation itself as context. ResolvedValue
// gets a ResolvedName instead, and the two angle conversions get null.
CustomFunction& Of(void* context) { return *static_cast<CustomFunction*>(context); }

bool Finite(double v) { return std::isfinite(v); }

// ---- Reading the file around the axis. Every accessor checks what the closures are given:
// they run on whatever the file holds now, also on a calculation that is not bound.

const ChannelData* AxisChannel(const CustomFunction& f) {
  // For an analysis axis this is the channel the result belongs to, not the result's own record,
  // which SourceRecord gives. Crank angles and sample counts are taken from here in both cases.
  const FileData* file = f.File();
  if (!file || !f.axis || !file->channels || f.axis->channel >= file->number_of_channels) return nullptr;
  return &file->channels[f.axis->channel];
}

// The crank angle of the axis channel's sample; 0 without the channel's angles.
float SampleTheta(const CustomFunction& f, uint32_t sample) {
  const ChannelData* c = AxisChannel(f);
  if (!c || !c->abscissa.sample_theta || sample >= c->samples_per_cycle) return 0.0f;
  return c->abscissa.sample_theta[sample];
}

// Theta indices the abscissa's lookups cover; 0 without lookups.
uint32_t LookupEnd(const Abscissa& a) {
  // Returning 0 when a table is absent lets callers test one number before they index theta_sample
  // or a volume table.
  if (a.number_of_blocks == 0 || !a.samples || !a.start || !a.resolution || !a.theta_sample) return 0;
  return Abscissa_Theta_End(&a);
}

// The crank-grid position of an angle, clipped to what the abscissa's lookups cover;
// kNoPosition without lookups.
uint32_t GridPosition(const FileData* file, const Abscissa& a, float angle) {
  const uint32_t end = LookupEnd(a);
  if (!file || end == 0) return kNoPosition;
  const int64_t p = Theta_To_Sample(file, angle);
  // `end` is at least 1 here, so `end - 1` cannot wrap. With lookups for 720 positions, an angle
  // that maps to position 900 reads position 719.
  return static_cast<uint32_t>(std::min<int64_t>(p, end - 1));
}

// One cycle's values interpolated at a grid position with the abscissa's weights; 0 where
// the position falls outside the `count` values.
float InterpolateAt(const Abscissa& a, const float* values, uint32_t count, uint32_t position) {
  // The position must come from GridPosition with this same abscissa: only kNoPosition is caught
  // here, any other value indexes theta_sample directly.
  if (!values || position == kNoPosition || !a.weight_this || !a.weight_next) return 0.0f;
  if (a.theta_sample[position] >= count) return 0.0f;
  return Interpolate_Cycle(a, count, values, position);
}

// The abscissa that interpolates the source's values: a result's own when it has lookups,
// else its channel's.
const Abscissa* SourceAbscissa(const CustomFunction& f) {
  const ChannelData* record = f.SourceRecord();
  // For a plain data axis the record is the axis channel itself, so both branches lead to the same
  // abscissa; the choice matters only for results.
  if (record && LookupEnd(record->abscissa) != 0) return &record->abscissa;
  const ChannelData* channel = AxisChannel(f);
  return channel ? &channel->abscissa : nullptr;
}

// The values the current statement reads: the source's cycle for the first, the previous
// statement's trace for the others. Null when there are none.
const float* StatementValues(const CustomFunction& f) {
  // The source holds whole cycles one after another: with a length of 720, cycle 2 starts at value
  // 1440. A current_cycle of -1, as it stands between a compile and the first Calculate, yields no
  // values.
  if (f.statement_index == 0) {
    if (!f.source_data || f.current_cycle < 0 || static_cast<uint32_t>(f.current_cycle) >= f.cycles) return nullptr;
    return f.source_data + static_cast<size_t>(f.current_cycle) * f.length;
  }
  return f.previous.size() >= f.length ? f.previous.data() : nullptr;
}

// The value at a crank-grid position.
float ValueAt(const CustomFunction& f, uint32_t position) {
  // `position` has to be computed on SourceAbscissa as well, as Smooth and Derivate do; a position
  // from another abscissa would index the wrong lookups.
  const Abscissa* a = SourceAbscissa(f);
  return a ? InterpolateAt(*a, StatementValues(f), f.length, position) : 0.0f;
}

// The sample value at s.
float SampleValue(const CustomFunction& f, uint32_t s) {
  const float* values = StatementValues(f);
  return values && s < f.length ? values[s] : 0.0f;
}

// The axis channel's sample at a crank angle; kNoPosition without lookups.
uint32_t ChannelSampleAt(const CustomFunction& f, float angle) {
  const ChannelData* c = AxisChannel(f);
  if (!c) return kNoPosition;
  const uint32_t position = GridPosition(f.File(), c->abscissa, angle);
  // The sample is one of the axis channel and may lie beyond a shorter result's values, so callers
  // compare it with `length` before reading.
  return position == kNoPosition ? kNoPosition : c->abscissa.theta_sample[position];
}

// Maps the -1 of "no cycle evaluated yet" to cycle 0, so that it can serve as an index.
uint32_t CurrentCycle(const CustomFunction& f) { return f.current_cycle < 0 ? 0 : f.current_cycle; }

// ---- The closures of the kinds. They never fail: what they cannot compute is 0.

double StepOfAbscissa(void* context, const double*, int) {
  const CustomFunction& f = Of(context);
  switch (f.kind) {
    // The first sample has no predecessor and gets 0, as do the first cycle and the first time
    // sample below.
    case ABSCISSA_CRANKANGLE: return f.sample == 0 ? 0.0 : SampleTheta(f, f.sample) - SampleTheta(f, f.sample - 1);
    case ABSCISSA_CYCLE: return f.current_cycle > 0 ? 1.0 : 0.0;
    case ABSCISSA_TIME: {
      const FileData* file = f.File();
      const ChannelData* c = AxisChannel(f);
      if (f.time_sample == 0 || !c || !c->abscissa.resolution || c->abscissa.number_of_blocks == 0) return 0.0;
      return Get_Sample_Time(file, f.time_sample, f.axis->channel) -
             Get_Sample_Time(file, f.time_sample - 1, f.axis->channel);
    }
    default: return 0.0;
  }
}

// The step of the value: within the cycle for crank-angle formulas, from the cycle before
// for cycle formulas, from the sample before for time formulas.
double StepOfValue(void* context, const double*, int) {
  const CustomFunction& f = Of(context);
  const bool first = f.statement_index == 0;
  uint32_t at = 0;
  const float* values = nullptr;
  switch (f.kind) {
    case ABSCISSA_CRANKANGLE:
      at = f.sample;
      values = StatementValues(f);
      break;
    case ABSCISSA_CYCLE:
      at = CurrentCycle(f);
      // Later statements take their step from the trace of the statement before, not from the
      // source.
      values = first ? f.source_data : f.previous.data();
      break;
    case ABSCISSA_TIME:
      at = f.time_sample;
      values = first ? f.source_data : f.previous.data();
      break;
    default: return 0.0;
  }
  // Cycle formulas read the per-cycle values: the source holds `cycles` of them and
  // `previous` `length`; time formulas read one buffer of `length` values.
  const uint32_t count = f.kind == ABSCISSA_CYCLE && first ? f.cycles : f.length;
  // The test for 0 also keeps `at - 1` from wrapping. With values 3 and 5 at indices 9 and 10, the
  // step at index 10 is 2.
  if (at == 0 || !values || at >= count) return 0.0;
  return values[at] - values[at - 1];
}

// Counts from 0, whereas the variable `cycle` of a cycle formula counts from 1.
double CycleIndex(void* context, const double*, int) { return CurrentCycle(Of(context)); }

// Guards the closures that walk along the crank angle. Integrate relies on the nonzero length when
// it computes `length - 1`.
bool CrankFormula(const CustomFunction& f) { return f.valid && f.kind == ABSCISSA_CRANKANGLE && f.length != 0; }

// The mean of the current statement's values from w degrees before the sample to w degrees after
// it, taken one degree apart. With w = 2 that is five values, whether the crank grid has one
// position per degree or ten.
double Smooth(void* context, const double* args, int) {
  const CustomFunction& f = Of(context);
  const double w = args[0];
  if (!CrankFormula(f) || !Finite(w) || w < 0) return 0.0;
  const Abscissa* a = SourceAbscissa(f);
  const FileData* file = f.File();
  if (!a || !file) return 0.0;
  const float theta = SampleTheta(f, f.sample);
  const float width = static_cast<float>(w);
  const uint32_t hi = GridPosition(file, *a, theta + width);
  const uint32_t lo = GridPosition(file, *a, theta - width);
  const uint32_t step = Degrees_To_Samples(file, 1.0f);
  // A step of 0 would never end the loop. Testing `hi` is enough, because both positions come from
  // the same abscissa and lack lookups together.
  if (step == 0 || hi == kNoPosition) return 0.0;
  float sum = 0.0f;
  uint32_t count = 0;
  // The 64-bit counter cannot wrap when a step carries it past the largest 32-bit position.
  for (uint64_t p = lo; p <= hi; p += step) {
    sum += ValueAt(f, static_cast<uint32_t>(p));
    ++count;
  }
  // Divides by the values actually visited, since a window clipped at the end of the lookups holds
  // fewer of them.
  return count == 0 ? 0.0 : sum / static_cast<float>(count);
}

// Central difference: the value h degrees ahead minus the value h degrees behind, over 2h. With h
// = 1 and values 10 and 4 the slope is 3 per degree.
double Derivate(void* context, const double* args, int) {
  const CustomFunction& f = Of(context);
  const double h = args[0];
  if (!CrankFormula(f) || !Finite(h) || h <= 0) return 0.0;
  const Abscissa* a = SourceAbscissa(f);
  const FileData* file = f.File();
  if (!a || !file) return 0.0;
  const float theta = SampleTheta(f, f.sample);
  const float step = static_cast<float>(h);
  if (step == 0.0f) return 0.0;  // below single precision
  const float ahead = ValueAt(f, GridPosition(file, *a, theta + step));
  const float behind = ValueAt(f, GridPosition(file, *a, theta - step));
  return (ahead - behind) / (2.0f * step);
}

// The crank angle a sample stands for: the distance to the next sample (to the one before
// for the last sample of the cycle).
float AngleStep(const CustomFunction& f, uint32_t s) {
  const ChannelData* c = AxisChannel(f);
  // With fewer than two samples there is no neighbour to measure against, and `s - 1` below would
  // wrap for sample 0.
  if (!c || c->samples_per_cycle < 2) return 0.0f;
  // Angles 0, 1 and 3 give the steps 1, 2 and 2: the last sample repeats the distance before it.
  if (s + 1 < c->samples_per_cycle) return SampleTheta(f, s + 1) - SampleTheta(f, s);
  return SampleTheta(f, s) - SampleTheta(f, s - 1);
}

// The integral over crank angle up to the sample being evaluated (or up to b), each sample
// weighted with the angle it stands for.
double Integrate(void* context, const double* args, int) {
  // Each call sums afresh from the start, so a whole cycle costs on the order of length squared.
  // Both bounds must be finite to count; otherwise the sum starts at sample 0.
  const CustomFunction& f = Of(context);
  if (!CrankFormula(f)) return 0.0;
  uint32_t start = 0;
  uint32_t end = f.sample;
  if (Finite(args[0]) && Finite(args[1])) {
    start = ChannelSampleAt(f, static_cast<float>(args[0]));
    // The upper bound never passes the sample being evaluated. With one sample per degree from 0
    // and bounds 10 and 20, sample 5 gives 0, sample 15 sums samples 10 to 15, and sample 30 sums
    // 10 to 20, both ends included.
    end = std::min(end, ChannelSampleAt(f, static_cast<float>(args[1])));
  }
  // Also catches kNoPosition, the start when the channel has no lookups.
  if (start >= f.length) return 0.0;
  // Keeps the inclusive loop inside the values; an upper bound without lookups has already been
  // reduced to the current sample.
  end = std::min(end, f.length - 1);
  float sum = 0.0f;
  for (uint32_t s = start; s <= end; ++s) sum += SampleValue(f, s) * AngleStep(f, s);
  return sum;
}

double ThetaValue(void* context, const double* args, int) {
  const CustomFunction& f = Of(context);
  if (!f.valid || !Finite(args[0]) || f.length == 0) return 0.0;
  // Takes the sample the lookup names without interpolating, unlike Smooth and Derivate. The
  // result does not depend on the sample being evaluated, so in a first statement it is one number
  // for the whole cycle.
  const uint32_t s = ChannelSampleAt(f, static_cast<float>(args[0]));
  return s >= f.length ? 0.0 : SampleValue(f, s);
}

double Volume(void* context, const double*, int) {
  const CustomFunction& f = Of(context);
  const FileData* file = f.File();
  const ChannelData* c = AxisChannel(f);
  if (!file || !c || !c->abscissa.sample_theta_index || f.sample >= c->samples_per_cycle) return 0.0;
  // Volume tables are indexed by crank-grid position, not by sample, so the sample is translated
  // first.
  const uint32_t theta_index = c->abscissa.sample_theta_index[f.sample];
  const ChannelData* record = f.SourceRecord();
  // A result has a volume table of its own only when its analysis made one.
  const Abscissa& a = record && record->abscissa.volume ? record->abscissa : c->abscissa;
  if (!a.volume) return 0.0;
  // The table is read only within one cycle of grid positions from the channel's first sample:
  // with a first index of 100 and 7200 positions per cycle, indices up to 7299 pass. The sum is
  // 64-bit so that it cannot wrap.
  const uint64_t cycle_end = uint64_t{c->abscissa.sample_theta_index[0]} + file->samples_per_cycle;
  return theta_index < cycle_end && theta_index < LookupEnd(a) ? a.volume[theta_index] : 0.0f;
}

// ---- The engine's values: 0 without a file.

const EngineData* Engine(void* context) {
  // Looked up at each call, so a formula sees engine data changed since it was compiled when it is
  // next evaluated.
  const FileData* file = Of(context).File();
  return file ? &file->engine : nullptr;
}

double Bore(void* context, const double*, int) {
  const EngineData* e = Engine(context);
  return e ? e->bore : 0.0f;
}
double Conrod(void* context, const double*, int) {
  const EngineData* e = Engine(context);
  return e ? e->conrod_length : 0.0f;
}
double Strokes(void* context, const double*, int) {
  const EngineData* e = Engine(context);
  return e ? e->number_of_strokes : 0u;
}
double Cylinders(void* context, const double*, int) {
  const EngineData* e = Engine(context);
  return e ? e->number_of_cylinders : 0u;
}
double Stroke(void* context, const double*, int) {
  const EngineData* e = Engine(context);
  return e ? e->stroke : 0.0f;
}
double CompressionRatio(void* context, const double*, int) {
  const EngineData* e = Engine(context);
  return e ? e->compression_ratio : 0.0f;
}
// The crank offset of the whole engine, the one the calculated crank-angle axes add.
double CrankOffset(void* context, const double*, int) {
  const EngineData* e = Engine(context);
  return e ? e->tdc_error : 0.0f;
}
double PinOffset(void* context, const double* args, int) {
  const EngineData* e = Engine(context);
  if (!e || !Finite(args[0])) return 0.0;
  // Cylinders count from 1 and fractions are cut off: 2.9 reads cylinder 2, at index 1, and 0.5
  // becomes 0 and is refused. The range is tested on the double, before the conversion to int
  // could overflow.
  const double n = std::trunc(args[0]);
  if (n < 1 || n > kMaxCylinders) return 0.0;
  return e->pin_offset[static_cast<int>(n) - 1];
}

// Needs no calculation, hence the null context. A NaN argument passes through, unlike in the
// closures above that turn non-finite arguments into 0.
double DegreesToRadians(void*, const double* args, int) { return args[0] * std::numbers::pi / 180.0; }
double RadiansToDegrees(void*, const double* args, int) { return args[0] / std::numbers::pi * 180.0; }

// ---- Names the resolver found.

double ResolvedValue(void* context, const double*, int) {
  // The context is an entry of `resolved_`, whose owner leads back to the calculation. The indices
  // were found at compile time, so they are checked again here against what the file and the
  // analysis hold now.
  const auto& r = *static_cast<const CustomFunction::ResolvedName*>(context);
  const CustomFunction& f = *r.owner;
  const FileData* file = f.File();
  const AnalysisCollection* analysis = f.plot && f.plot->data_source ? f.plot->data_source->analysis : nullptr;
  if (!file || !file->channels) return 0.0;
  const uint32_t c = CurrentCycle(f);
  using What = CustomFunction::ResolvedName::What;
  switch (r.what) {
    case What::kCrankChannel: {
      if (r.channel >= file->number_of_channels || c >= file->number_of_cycles) return 0.0;
      const ChannelData& channel = file->channels[r.channel];
      // The other channel may be sampled differently, so it is read by angle and not by index. If
      // both start at 0 degrees, with samples every 1 and every 0.5 degrees, sample 10 here reads
      // the other channel's sample 20.
      const uint32_t position = GridPosition(file, channel.abscissa, SampleTheta(f, f.sample));
      const float* values = channel.data ? channel.data + size_t{c} * channel.samples_per_cycle : nullptr;
      return InterpolateAt(channel.abscissa, values, channel.samples_per_cycle, position);
    }
    case What::kCycleChannel: {
      if (r.channel >= file->number_of_channels || c >= file->number_of_cycles) return 0.0;
      const ChannelData& channel = file->channels[r.channel];
      // One value per cycle, so it is the same at every angle of the cycle.
      return channel.data ? channel.data[c] : 0.0f;
    }
    case What::kCrankResult:
    case What::kCycleResult: {
      if (!analysis || !analysis->configs || r.configuration >= analysis->number_of_configs) return 0.0;
      const AnalysisConfig& config = analysis->configs[r.configuration];
      if (!config.results || r.analysis_type >= config.number_of_types || c >= config.cycles) return 0.0;
      const ChannelData& result = config.results[r.analysis_type];
      if (!result.data) return 0.0;
      // Per-cycle results need no angle; they leave before the crank-angle lookups, which they may
      // not have.
      if (r.what == What::kCycleResult) return result.data[c];
      if (config.channel >= file->number_of_channels) return 0.0;
      // The result is read on its own channel's crank angles.
      const ChannelData& own = file->channels[config.channel];
      if (!own.abscissa.sample_theta || f.sample >= own.samples_per_cycle) return 0.0;
      // The same preference as in SourceAbscissa: the result's own lookups when it has them, else
      // its channel's.
      const Abscissa& a = LookupEnd(result.abscissa) != 0 ? result.abscissa : own.abscissa;
      const uint32_t position = GridPosition(file, a, own.abscissa.sample_theta[f.sample]);
      // The abscissa may be the channel's and reach further than the result's values, so the
      // smaller count bounds the read. The stride between cycles stays the result's own.
      const uint32_t count = std::min(result.samples_per_cycle, own.samples_per_cycle);
      return InterpolateAt(a, result.data + size_t{c} * result.samples_per_cycle, count, position);
    }
    case What::kCursor1:
    case What::kCursor2:
      if (!f.plot || !f.axis) return 0.0;
      // The cursor is read at evaluation time and turned into a value in the axis's unit, which is
      // why Calculate reruns formulas that use one.
      return kordal::realtime::AbscissaValueAt(
          file, r.what == What::kCursor1 ? f.plot->cursor1_sample : f.plot->cursor2_sample, f.axis->channel,
          static_cast<int32_t>(f.axis->abscissa_kind));
  }
  return 0.0;
}

FormulaClosure Closure(FormulaFunction function, void* context, int arity = 0, bool variadic = false) {
  return FormulaClosure{function, context, arity, variadic};
}

bool WriteText(const std::string& text, FILE* file) {
  const std::u16string wide = kordal::text::Utf8ToUtf16(text);
  const size_t written = WriteFileString(std::u16string_view(wide), file);
  // Success is judged by the count returned: 1 for an empty text, else 4 plus two per UTF-16 unit,
  // so "abc" must give 10. The length is that of the converted text, not of the UTF-8 input.
  return wide.empty() ? written == 1 : written == 4 + 2 * wide.size();
}

}  // namespace

// ---- Construction and binding

CustomFunction::CustomFunction(PlotData* plot_in, PlotAxis* axis_in, const std::string& formula,
                               const std::string& name, const std::string& units, const std::string& description)
    : KordalRTCalculation(plot_in, axis_in, name, units, description),
      settings(std::make_unique<CustomFunctionSettings>()) {
  settings->formula = formula;
  // Without an axis both kinds are 0, and Reset below then leaves the calculation invalid.
  settings->kind = settings->second_kind = axis ? axis->abscissa_kind : 0;
  settings->name = name;
  settings->description = description;
  settings->units = units;
  valid = Reset();
}

// Copies the settings but not the binding: Reset binds the copy to its own plot and axis and gives
// it its own output.
CustomFunction::CustomFunction(PlotData* plot_in, PlotAxis* axis_in, const CustomFunction& other)
    : KordalRTCalculation(plot_in, axis_in, {}, {}, {}),
      settings(std::make_unique<CustomFunctionSettings>(*other.settings)) {
  valid = Reset();
}

CustomFunction::~CustomFunction() = default;

FileData* CustomFunction::File() const { return plot && plot->data_source ? plot->data_source->file : nullptr; }

const ChannelData* CustomFunction::SourceRecord() const {
  if (!axis) return nullptr;
  const FileData* file = File();
  if (axis->data_source_type == PLOT_DATA) {
    return file && file->channels && axis->channel < file->number_of_channels ? &file->channels[axis->channel]
                                                                              : nullptr;
  }
  // `configuration_` means something only after Reset has found it, hence the test of `bound_`,
  // which also implies that `plot` is not null.
  if (axis->data_source_type != PLOT_ANALYSIS || !bound_ || !plot->data_source) return nullptr;
  const AnalysisCollection* analysis = plot->data_source->analysis;
  if (!analysis || configuration_ >= analysis->number_of_configs) return nullptr;
  const AnalysisConfig& config = analysis->configs[configuration_];
  return config.results && axis->analysis_type < config.number_of_types ? &config.results[axis->analysis_type]
                                                                        : nullptr;
}

// Clears the whole binding first, so a failure at any later step leaves a calculation that is not
// bound and that Calculate refuses. The return value is false for a missing source, a failed
// allocation or a formula that does not compile.
bool CustomFunction::Reset() {
  abscissa_value = ordinate_value = cycle_value = 0;
  sample = time_sample = statement_index = 0;
  compile_each_time = uses_cursor = false;
  source_data = nullptr;
  output = nullptr;
  valid = 0;
  bound_ = false;
  current_cycle = -1;
  length = cycles = 0;

  FileData* file = File();
  if (!axis || !plot || !file || !file->channels || file->number_of_channels == 0 ||
      axis->channel >= file->number_of_channels) {
    return false;
  }
  const ChannelData& channel = file->channels[axis->channel];
  const ChannelData* record = nullptr;
  uint32_t record_cycles = file->number_of_cycles;
  if (axis->data_source_type == PLOT_DATA) {
    record = &channel;
  } else if (axis->data_source_type == PLOT_ANALYSIS) {
    AnalysisCollection* analysis = plot->data_source->analysis;
    AnalysisConfig* config = analysis ? Find_AnalysisConfig(analysis, axis->channel) : nullptr;
    const uint32_t type = axis->analysis_type;
    if (!config || !config->requested || !config->results || type >= config->number_of_types ||
        config->requested[type] < ANALYSIS_REQUESTED) {
      return false;
    }
    // Kept as an index and not as a pointer; SourceRecord looks the configuration up again and
    // checks the index at each use.
    configuration_ = static_cast<uint32_t>(config - analysis->configs);
    record = &config->results[type];
    // The result's buffers hold the cycles its analysis was sized for.
    record_cycles = kind == ABSCISSA_CYCLE ? config->cycles : std::min(file->number_of_cycles, config->cycles);
  } else {
    return false;
  }
  source_data = record->data;
  if (!source_data) return false;
  switch (kind) {
    case ABSCISSA_CRANKANGLE:
      length = record->samples_per_cycle;
      cycles = record_cycles;
      break;
    case ABSCISSA_CYCLE:
      // The length is the number of places for per-cycle values in the first block, while `cycles`
      // is what the source holds. The two can differ, so Calculate checks a cycle against both.
      length = record->abscissa.number_of_blocks > 0 && record->abscissa.samples ? record->abscissa.samples[0] : 0;
      cycles = record_cycles;
      break;
    case ABSCISSA_TIME:
      length = record->samples_per_cycle;
      // The whole time buffer counts as a single cycle, so Calculate reduces any cycle number to 0
      // for it.
      cycles = 1;
      break;
    default: break;
  }
  // An unknown kind ends here too, since it leaves the length at 0.
  if (length == 0 || cycles == 0) {
    source_data = nullptr;
    return false;
  }

  // The axis's earlier record is released only once the new source has proved usable. `output`,
  // which pointed into it, was already cleared above.
  kordal::diagram::ReleaseCalculationRecord(axis);
  // Zeroed, so the fields that are not set below, the lookups among them, read as absent.
  auto* made = static_cast<ChannelData*>(std::calloc(1, sizeof(ChannelData)));
  float* data = made ? static_cast<float*>(std::calloc(length, sizeof(float))) : nullptr;
  // One test covers both allocations, because `data` stays null when `made` is; std::free accepts
  // null.
  if (!data) {
    std::free(made);
    kordal::log::ReportAllocationFailure(LOG_ERROR);
    source_data = nullptr;
    return false;
  }
  // The name may fill its 64 bytes without a terminator, so it is first cut into a string that has
  // one.
  Copy_Bounded_Text(made->name, sizeof made->name, std::string(channel.name, strnlen(channel.name, 64)).c_str());
  made->data = data;
  made->samples_per_cycle = length;
  axis->channel_data = made;
  // The axis owns the record and its values from here on; `output` only borrows them and must not
  // be used after the axis releases them.
  axis->owns_data = axis->owns_channel_data = 1;
  output = data;
  try {
    previous.assign(length, 0.0f);
  } catch (const std::bad_alloc&) {
    kordal::log::ReportAllocationFailure(LOG_ERROR);
    previous.clear();
    return false;
  }
  // Must come before SetFormula, which takes its initial `valid` from it; SourceRecord also needs
  // it for results.
  bound_ = true;
  return SetFormula(settings->formula);
}

// ---- The formula

void CustomFunction::BindNames() {
  // Drops the names of an earlier binding first. The parser is given the addresses of the members,
  // so Calculate only has to change the members between evaluations, without binding again.
  parser.ClearNames();
  void* self = this;
  switch (kind) {
    case ABSCISSA_CRANKANGLE:
      parser.BindVariable("x", &abscissa_value);
      parser.BindVariable("theta", &abscissa_value);
      // In a crank-angle formula `cycle` counts from 0; in a cycle formula it is the abscissa,
      // which counts from 1.
      parser.BindVariable("cycle", &cycle_value);
      parser.BindClosure("dTheta", Closure(StepOfAbscissa, self));
      parser.BindClosure("Smooth", Closure(::Smooth, self, 1, true));
      parser.BindClosure("Integrate", Closure(::Integrate, self, 2));
      parser.BindClosure("Derivate", Closure(::Derivate, self, 1, true));
      parser.BindClosure("ThetaValue", Closure(::ThetaValue, self, 1, true));
      parser.BindClosure("Volume", Closure(::Volume, self));
      parser.BindClosure("vol", Closure(::Volume, self));
      break;
    case ABSCISSA_CYCLE:
      parser.BindVariable("x", &abscissa_value);
      parser.BindVariable("cycle", &abscissa_value);
      parser.BindClosure("dCycle", Closure(StepOfAbscissa, self));
      break;
    case ABSCISSA_TIME:
      parser.BindVariable("x", &abscissa_value);
      parser.BindVariable("t", &abscissa_value);
      parser.BindClosure("dt", Closure(StepOfAbscissa, self));
      // "butter" (a Butterworth filter) is not offered: it would compute nothing, and a
      // formula that names it fails to compile rather than giving silent zeros.
      break;
    default: break;
  }
  if (kind == ABSCISSA_CRANKANGLE || kind == ABSCISSA_CYCLE || kind == ABSCISSA_TIME) {
    parser.BindVariable("y", &ordinate_value);
    parser.BindVariable("value", &ordinate_value);
    parser.BindClosure("dValue", Closure(StepOfValue, self));
    // A time formula has no cycles to count, so there the name goes to the resolver or fails.
    if (kind != ABSCISSA_TIME) parser.BindClosure("current_cycle", Closure(CycleIndex, self));
  }
  // The names from here on exist for every kind.
  parser.BindClosure("deg2rad", Closure(DegreesToRadians, nullptr, 1));
  parser.BindClosure("rad2deg", Closure(RadiansToDegrees, nullptr, 1));
  parser.BindClosure("BORE", Closure(Bore, self));
  parser.BindClosure("CONROD", Closure(Conrod, self));
  parser.BindClosure("ENG_TYPE", Closure(Strokes, self));
  parser.BindClosure("NUM_CYLS", Closure(Cylinders, self));
  parser.BindClosure("STROKE", Closure(Stroke, self));
  parser.BindClosure("COMP_RATIO", Closure(CompressionRatio, self, 1, true));
  parser.BindClosure("CRANK_OFFSET", Closure(CrankOffset, self, 1, true));
  parser.BindClosure("PIN_OFFSET", Closure(PinOffset, self, 1, true));
}

// Looks a name up among crank-angle channels, per-cycle channels, crank-angle results, per-cycle
// results and the cursors, in that order. The first match wins, so a channel called CURSOR_1 hides
// the cursor.
FormulaBinding CustomFunction::Resolve(std::string_view name) {
  using What = ResolvedName::What;
  const auto bind = [this](What what, uint32_t channel, uint32_t configuration, uint32_t type) {
    resolved_.push_back(ResolvedName{this, what, channel, configuration, type});
    // The closure holds the address of its entry in `resolved_`: entries must stay where they are
    // while others are added, and must outlive the compiled formula that calls them.
    return FormulaBinding::Closure(Closure(ResolvedValue, &resolved_.back()));
  };
  const FileData* file = File();
  const std::string text(name);
  uint32_t index = 0;
  if (file) {
    if (Find_Channel_By_Name(file, text.c_str(), ABSCISSA_CRANKANGLE, &index) == 1) {
      // A known name that the kind cannot read compiles as the constant 0; the formula fails only
      // for names found nowhere.
      return kind == ABSCISSA_CRANKANGLE ? bind(What::kCrankChannel, index, 0, 0) : FormulaBinding::Constant(0);
    }
    if (Find_Channel_By_Name(file, text.c_str(), ABSCISSA_CYCLE, &index) == 1) {
      return kind == ABSCISSA_CRANKANGLE ? bind(What::kCycleChannel, index, 0, 0) : FormulaBinding::Constant(0);
    }
    const AnalysisCollection* analysis = plot->data_source->analysis;
    uint32_t configuration = 0;
    if (Find_Analysis_Result_By_Name(file, analysis, text.c_str(), ABSCISSA_CRANKANGLE, &configuration, &index)) {
      return kind == ABSCISSA_CRANKANGLE ? bind(What::kCrankResult, 0, configuration, index)
                                         : FormulaBinding::Constant(0);
    }
    if (Find_Analysis_Result_By_Name(file, analysis, text.c_str(), ABSCISSA_CYCLE, &configuration, &index)) {
      // Bound for every kind. A time formula reads the value of cycle 0, since Calculate reduces
      // its cycle to that.
      return bind(What::kCycleResult, 0, configuration, index);
    }
  }
  if (name == "CURSOR_1" || name == "CURSOR_2") {
    uses_cursor = true;
    return bind(name == "CURSOR_1" ? What::kCursor1 : What::kCursor2, 0, 0, 0);
  }
  return FormulaBinding::Unknown();
}

void CustomFunction::SetUnknownResolver() {
  // The parser keeps a lambda that holds `this`, so the calculation must stay at its address while
  // the resolver is set.
  parser.SetResolver([this](std::string_view name) { return Resolve(name); });
  compile_each_time = true;
}

// Compiles first with the built-in names alone, and a second time with the resolver only if some
// statement did not compile. Built-in names therefore never cost a search through the file's
// channels.
bool CustomFunction::SetFormula(const std::string& formula) {
  // Reset passes `settings->formula` itself, so this can be a self-assignment, which std::string
  // allows. `formula` may therefore alias the settings and must not be read after they are changed
  // in some other way.
  settings->formula = formula;
  settings->description = "Custom Calculation: " + formula;
  BindNames();
  // Removes the resolver of an earlier formula, so that the first compile sees only the names
  // bound above.
  parser.SetResolver(nullptr);
  resolved_.clear();
  compile_each_time = false;
  uses_cursor = false;
  // Only a bound calculation can be valid: one that is not has nowhere to write.
  valid = bound_;
  statement_index = 0;
  current_cycle = 0;
  bool compiled = parser.Compile(formula);
  bool complete = true;
  // Each statement is checked on its own. A formula without statements counts as complete and
  // skips the second compile; its validity then rests on what Compile answered.
  for (size_t s = 0; s < parser.StatementCount(); ++s) complete = complete && parser.IsCompiled(s);
  if (!complete) {
    // Names the language does not know may be channels, results or cursors; they are looked
    // up again at every compile, so compile once more with the lookup in place.
    SetUnknownResolver();
    resolved_.clear();
    uses_cursor = false;
    compiled = parser.Compile(formula);
  }
  if (!compiled) valid = 0;
  if (parser.StatementCount() > 1) compile_each_time = true;
  // Makes the next Calculate run even for cycle 0, which would otherwise look already evaluated.
  current_cycle = -1;
  return valid;
}

int64_t CustomFunction::GetErrorPosition() const { return parser.ErrorPosition(); }

// ---- Evaluation

template <typename Refresh>
void CustomFunction::EvaluateRange(uint32_t statement, uint32_t first, uint32_t end, Refresh&& refresh) {
  for (uint32_t i = first; i < end; ++i) {
    // Must come before Evaluate: it stores the sample, abscissa and value that the variables and
    // closures read for this index.
    refresh(i);
    output[i] = static_cast<float>(parser.Evaluate(statement));
  }
}

// Compares the data address, the length and the number of cycles with those noted by Reset. A
// source that has grown by more cycles still counts as unchanged; one that has shrunk does not.
bool CustomFunction::SourceUnchanged() const {
  const ChannelData* record = SourceRecord();
  if (!record || record->data != source_data) return false;
  // A cycle formula took its length from the abscissa's first block and not from
  // samples_per_cycle, so there is nothing to compare for it.
  if (kind != ABSCISSA_CYCLE && record->samples_per_cycle != length) return false;
  if (axis->data_source_type == PLOT_DATA) return File()->number_of_cycles >= cycles || kind == ABSCISSA_TIME;
  // A non-null SourceRecord above has already checked the analysis and the index.
  const AnalysisConfig& config = plot->data_source->analysis->configs[configuration_];
  return config.cycles >= cycles || kind == ABSCISSA_TIME;
}

bool CustomFunction::Calculate(uint32_t cycle) {
  if (!valid || !bound_ || !output || !source_data || cycles == 0) return false;
  // The source was resized or replaced since the bind: nothing is read until the next Reset.
  if (!SourceUnchanged()) return false;
  // Callers pass the cycles the source holds; one beyond them is read as the last.
  if (cycle >= cycles) cycle = cycles - 1;
  // The output still holds the last cycle evaluated. Formulas with a cursor run again, because the
  // cursor may have moved while the cycle stayed the same.
  if (!uses_cursor && static_cast<int64_t>(cycle) == current_cycle) return true;
  const uint32_t source = axis->data_source_type;
  if (source != PLOT_DATA && source != PLOT_ANALYSIS) return false;
  // Refused before current_cycle changes, so the shortcut above cannot take this cycle for an
  // evaluated one later.
  if (kind == ABSCISSA_CYCLE && cycle >= length) return false;  // no place for the cycle's value
  current_cycle = static_cast<int32_t>(cycle);
  cycle_value = cycle;
  const uint32_t statements = static_cast<uint32_t>(parser.StatementCount());
  // Widened before multiplying, so that many long cycles do not overflow 32 bits.
  const size_t cycle_start = size_t{cycle} * length;

  // Runs on the member because the closures choose their values by it. Each later statement takes
  // the result of the one before as `y`: with "y*2" and then "y+1", a source value of 3 becomes 6
  // and then 7, and only 7 remains in the output.
  for (statement_index = 0; statement_index < statements; ++statement_index) {
    const uint32_t k = statement_index;
    switch (kind) {
      case ABSCISSA_CRANKANGLE:
        // Saves the last statement's trace before it is overwritten. Smooth, Derivate and
        // Integrate read samples on both sides of or before the current one, so they cannot read
        // from the output while it is being filled.
        if (k > 0) std::copy(output, output + length, previous.begin());
        EvaluateRange(k, 0, length, [&](uint32_t i) {
          sample = i;
          abscissa_value = SampleTheta(*this, i);
          ordinate_value = k == 0 ? source_data[cycle_start + i] : previous[i];
        });
        break;
      case ABSCISSA_CYCLE:
        // One call produces one value, so only this cycle's place is carried over; the values of
        // other cycles stay in the output.
        if (k > 0) previous[cycle] = output[cycle];
        abscissa_value = cycle + 1.0;
        ordinate_value = k == 0 ? source_data[cycle] : previous[cycle];
        output[cycle] = static_cast<float>(parser.Evaluate(k));
        break;
      case ABSCISSA_TIME: {
        // A result over time has no evaluation of its own.
        if (source != PLOT_DATA) return true;
        if (k > 0) std::copy(output, output + length, previous.begin());
        const ChannelData* channel = AxisChannel(*this);
        // Without block tables the time is 0 for each sample, but the formula still runs on the
        // values.
        const bool timed = channel && channel->abscissa.number_of_blocks > 0 && channel->abscissa.resolution &&
                           channel->abscissa.start;
        EvaluateRange(k, 0, length, [&](uint32_t i) {
          time_sample = i;
          abscissa_value = timed ? Get_Sample_Time(File(), i, axis->channel) : 0.0f;
          ordinate_value = k == 0 ? source_data[i] : previous[i];
        });
        break;
      }
      default: return true;
    }
  }
  return true;
}

bool CustomFunction::IsValid() const { return valid != 0; }

std::string CustomFunction::GetTypeName() const { return kTypeName; }

// ---- The project record

bool CustomFunction::Save(FILE* file, int version) const {
  if (!file || version < kVersionWithTexts) return false;
  const CustomFunctionSettings& s = *settings;
  if (!WriteText(s.name, file) || !WriteText(s.units, file) || !WriteText(s.description, file)) return false;
  // A record of this age ends after the three texts, so stopping here is success and not a
  // truncated write.
  if (version < kVersionWithFormula) return true;
  if (!WriteText(s.formula, file) || WriteUInt32(s.kind, file) != 1 ||
      std::fwrite(s.reserved, 1, sizeof s.reserved, file) != sizeof s.reserved) {
    return false;
  }
  return version < kVersionWithSecondKind || WriteUInt32(s.second_kind, file) == 1;
}

// Changes only the settings: the compiled formula and its output stay as they are until Reset
// compiles the loaded text.
bool CustomFunction::Load(FILE* file, int version) {
  if (!file || version < kVersionWithTexts) return false;
  // Read into a copy: a record cut short leaves the settings as they were.
  CustomFunctionSettings s = *settings;
  if (ReadFileString(&s.name, file) != 1 || ReadFileString(&s.units, file) != 1 ||
      ReadFileString(&s.description, file) != 1) {
    return false;
  }
  if (version < kVersionWithFormula) {
    s.formula.clear();
    s.kind = 1;
    std::memset(s.reserved, 0, sizeof s.reserved);
  } else if (ReadFileString(&s.formula, file) != 1 || ReadUInt32(&s.kind, file) != 1 ||
             std::fread(s.reserved, 1, sizeof s.reserved, file) != sizeof s.reserved) {
    return false;
  }
  if (version < kVersionWithSecondKind) {
    // Older records hold one kind, which then stands for both.
    s.second_kind = s.kind;
  } else if (ReadUInt32(&s.second_kind, file) != 1) {
    return false;
  }
  *settings = std::move(s);
  return true;
}

// ---- Shared with the cursors and the plot list

namespace kordal::realtime {

// Gives the position of a sample in the unit of `kind`, or 0 when the channel, the sample or the
// tables are absent. Only the first block's start and resolution are used.
float AbscissaValueAt(const FileData* file, int64_t sample, uint32_t channel, int32_t kind) {
  if (!file || !file->channels || channel >= file->number_of_channels) return 0.0f;
  const ChannelData& c = file->channels[channel];
  // The 64-bit signed parameter lets a negative cursor position arrive as such and be refused,
  // instead of wrapping to a large index.
  if (sample < 0 || sample >= c.samples_per_cycle) return 0.0f;
  const auto s = static_cast<uint32_t>(sample);
  const Abscissa& a = c.abscissa;
  const bool blocks = a.number_of_blocks > 0 && a.start && a.resolution;
  switch (kind) {
    case ABSCISSA_CRANKANGLE: return a.sample_theta ? a.sample_theta[s] : 0.0f;
    // Cycles are shown from 1, as in Calculate: with a start of 0, sample 4 is cycle 5.
    case ABSCISSA_CYCLE: return blocks ? static_cast<float>(a.start[0]) + 1.0f + static_cast<float>(s) : 0.0f;
    case ABSCISSA_TIME:
      // With sample 10, a block resolution of 2, a time resolution of 0.5 and a start of 100, the
      // time is 10 * 2 * 0.5 + 100 = 110.
      return blocks ? static_cast<float>(s) * static_cast<float>(a.resolution[0]) *
                              static_cast<float>(file->time_resolution) +
                          static_cast<float>(a.start[0])
                    : 0.0f;
    default: return 0.0f;
  }
}

namespace {

void ResetFormulaChannel(KordalRTCalculation* calculation) {
  // The cast gives null for other kinds of calculation and for a null pointer, which are left
  // alone. The outcome of Reset stays readable through IsValid.
  if (auto* formula = dynamic_cast<CustomFunction*>(calculation)) formula->Reset();
}

}  // namespace

// Registers under the type name how to copy such a calculation and how to create an empty one, and
// installs the reset that rebinds it.
void RegisterCustomFunction() {
  kordal::diagram::CalculationKind kind;
  kind.copy = [](PlotData* plot, PlotAxis* axis,
                 const KordalRTCalculation& other) -> std::unique_ptr<KordalRTCalculation> {
    const auto* formula = dynamic_cast<const CustomFunction*>(&other);
    // Null tells the caller that the calculation is of another kind.
    if (!formula) return nullptr;
    return std::make_unique<CustomFunction>(plot, axis, *formula);
  };
  // A calculation read from a file takes its formula from the record; "y" until then.
  kind.create = [](PlotData* plot, PlotAxis* axis) -> std::unique_ptr<KordalRTCalculation> {
    // "y" passes the source through unchanged; after Load the calculation needs a Reset to use the
    // formula from the record.
    return std::make_unique<CustomFunction>(plot, axis, "y", "", "", "");
  };
  kordal::diagram::RegisterCalculationKind(CustomFunction::kTypeName, std::move(kind));
  SetCalculationReset(ResetFormulaChannel);
}

}  // namespace kordal::realtime
