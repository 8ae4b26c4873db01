/*
 * Runs the analysis routines of one channel on one ring slot at a time, in a fixed order in which
 * later routines read values and traces that earlier ones have just stored. Setup takes the input,
 * prepares work records, spectra and scratch buffers and starts the plug-ins; Analyse then derives
 * the engine speed, takes the pressure or the other crank-angle path by sequence kind, and calls
 * the plug-ins last; Cleanup completes the plug-ins and releases the memory. Outputs are addressed
 * through Value and Trace, which choose between the configured result arrays and private buffers.
 * The speed and start of combustion of the current cycle are members shared by the steps, so one
 * object works on one cycle at a time. The torque sum and the channel difference also read other
 * channels, and claim those cycles first.
 */
#include "realtime/cycle_sequence.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/combustion_results.h"
#include "analysis/digital_results.h"
#include "analysis/heat_release.h"
#include "analysis/knock_results.h"
#include "analysis/lookups.h"
#include "analysis/pressure_results.h"
#include "analysis/valve_results.h"
#include "analysis/work_results.h"
#include "util/log.h"

namespace kordal::realtime {

namespace AT = AnalysisType;

namespace {

// Stored where a result could not be obtained, so that it cannot be taken for a measured zero.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// This is the float machine epsilon. Shorter periods count as no period, which keeps the division
// in CycleEngineSpeed finite.
constexpr float kShortestPeriod = 1.1920929e-7f;
constexpr uint32_t kHamming = 2;
// Used both to configure the tooth-period spectrum and to find the first cycle of its input, so
// the length the spectrum expects and the start that OtherSpectra works out stay in step.
constexpr uint32_t kToothPeriodCycles = 10;
constexpr uint32_t kHistogramPoints = kKnockHistogramBins;
// ORed into the same byte as the bits from Classify_Cycle and Classify_Knock, so it must stay
// distinct from theirs.
constexpr uint8_t kCycleFlatTrace = 0x20;

// Indices into fft_ and fft_on_. Setup initialises five configurations with a literal bound, so a
// new entry here needs that loop and both arrays extended.
enum Spectrum { kRaw, kKnocking, kTorqueSum, kReference, kToothPeriod };
// The first and last stage share one function signature in CallPlugins; only kCalculate passes the
// cycle, the window and the speed.
enum PluginStage { kInitialise, kCalculate, kComplete };

// Takes the larger of the sample count and the line count plus one, so a buffer of this size holds
// either. A spectrum that was not configured still gives a count, because Setup initialises every
// configuration first.
uint32_t SpectrumPoints(const FFTConfig& f) {
  return std::max(f.number_of_samples, FFT_Spectrum_Lines(f.number_of_samples) + 1);
}

}  // namespace

// One stroke is half a revolution and 30000 ms is half a minute, so strokes * 30000 / period gives
// revolutions per minute. A four-stroke cycle of 100 ms gives 4 * 30000 / 100 = 1200.
float CycleEngineSpeed(float period_ms, uint32_t strokes) {
  // The comparison is negated on purpose: a NaN period fails it as well and gives speed 0, just
  // like a zero or negative one.
  if (!(period_ms >= kShortestPeriod)) return 0.0f;
  return static_cast<float>(strokes) * 30000.0f / period_ms;
}

// The limit is half a cycle either side of zero: 360 degrees for four strokes, 180 for two. The
// limits themselves are kept. A NaN input fails both comparisons and is returned as it came.
float LimitStartOfCombustion(float soc, uint32_t strokes) {
  const float limit = 90.0f * static_cast<float>(strokes);
  return soc < -limit || soc > limit ? kNaN : soc;
}

// Cleanup may still call plug-ins with the file and config pointers given to Setup, so both must
// outlive this object.
CycleSequence::~CycleSequence() { Cleanup(); }

// The arrays belong to work_ and are freed by Cleanup, so a caller must not keep the pointer
// beyond that or beyond the next Setup, which begins with a Cleanup.
const float* CycleSequence::geometry_array(uint32_t k) const {
  // The order of this list defines k: 0 is the angle step, 1 the volume, 5 the torque lever.
  // Reordering it changes what callers get.
  const float* arrays[] = {geometry_.angle_step,         geometry_.volume,     geometry_.volume_step,
                           geometry_.heat_transfer_area, geometry_.log_volume, geometry_.torque_lever};
  return k < 6 ? arrays[k] : nullptr;
}

// ---- Output places -----------------------------------------------------------------------------

uint8_t CycleSequence::State(uint32_t type) const {
  const AnalysisConfig* c = in_.config;
  // A type beyond the table, or a missing table, reads as state 0 instead of being looked up.
  return type < c->number_of_types && c->requested != nullptr ? c->requested[type] : 0;
}

// A value goes into the ring whenever its routine runs; a type without a buffer writes into
// a sink of its own, so a routine that reads back one of its outputs never sees another's.
// The live results hold the whole ring, though their sample count names only the cycles
// shown: the ring's last slots are cycles like the others.
float* CycleSequence::Value(uint32_t type, uint32_t cycle) const {
  const AnalysisConfig* c = in_.config;
  // The cycle number is used directly as an index, which holds only for results with one value per
  // cycle; that is why the abscissa type is tested along with the buffer and the ring bound.
  if (type < c->number_of_types && c->results != nullptr && c->results[type].data != nullptr &&
      c->results[type].abscissa.type == ABSCISSA_CYCLE && cycle < in_.ring)
    return c->results[type].data + cycle;
  // Setup makes the sink one longer than the number of types, so an unknown type lands in the
  // spare last slot: with 100 types the sink has 101 entries and type 250 goes to index 100. There
  // is one slot per type, not per cycle, so it holds only the latest value written.
  return &sink_[std::min<size_t>(type, sink_.size() - 1)];
}

// A type that is off gives 0 and not whatever its sink or slot holds, so the routines fed through
// here get a defined input when an earlier step did not run.
float CycleSequence::Read(uint32_t type, uint32_t cycle) const { return On(type) ? *Value(type, cycle) : 0.0f; }

// Gives a null pointer, a one-cycle scratch buffer or a place in the result ring, depending on the
// state of the type. Callers either test for null or hand the null on as an output that is not
// wanted.
float* CycleSequence::Trace(uint32_t type, uint32_t cycle) {
  const uint8_t state = State(type);
  if (state == ANALYSIS_OFF) return nullptr;
  // Types that are needed only as intermediate results live in scratch. It is one cycle deep and
  // ignores the cycle number, so its contents last only until the next cycle is analysed.
  if (state < ANALYSIS_REQUESTED) return scratch_[type].empty() ? nullptr : scratch_[type].data();
  // A requested type without a result array gives null; it does not fall back to scratch.
  if (in_.config->results == nullptr || cycle >= in_.ring) return nullptr;
  const ChannelData& r = in_.config->results[type];
  // Cycles lie one after another, so with 720 samples per cycle, cycle 3 starts at sample 2160.
  // The product is formed in size_t because it may not fit 32 bits for a deep ring.
  return r.data == nullptr ? nullptr : r.data + size_t{cycle} * r.samples_per_cycle;
}

// Returns true as well when no buffer is needed, because the type is off or writes to the result
// ring. False means only that the allocation failed.
bool CycleSequence::AddScratch(uint32_t type, uint32_t points) {
  const uint8_t state = State(type);
  if (state == ANALYSIS_OFF || state >= ANALYSIS_REQUESTED) return true;
  try {
    // At least one point is reserved, since Trace takes an empty vector to mean that there is no
    // buffer.
    scratch_[type].assign(std::max<uint32_t>(points, 1), 0.0f);
  } catch (const std::bad_alloc&) {
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return false;
  }
  return true;
}

// Bits are only added here, so misfire, knock and flat-trace marks from separate steps can stand
// together on one cycle. Without a classification array the call does nothing.
void CycleSequence::Classify(uint32_t c, uint8_t bits) {
  if (in_.config->cycle_classification != nullptr && c < in_.ring) in_.config->cycle_classification[c] |= bits;
}

// Plug-in types take part from state 3 on, in ascending order, each with its own slot and a
// fresh copy of the geometry block (a plug-in may move the pointers it gets).
void CycleSequence::CallPlugins(int stage, uint32_t cycle, uint32_t window) {
  // Bounded by both the registry and the config table, because a type must be registered and also
  // have an entry in the request table.
  const uint32_t last = std::min(Number_Of_Analysis_Types(), in_.config->number_of_types);
  for (uint32_t type = kNumberOfBuiltinAnalysisTypes; type < last; ++type) {
    const uint32_t slot = type - kNumberOfBuiltinAnalysisTypes;
    // The slots were counted in Setup. A plug-in type whose slot lies beyond that count is
    // skipped, so the vector never has to grow while plug-ins hold addresses into it.
    if (State(type) < ANALYSIS_REQUESTED || slot >= plugin_slots_.size()) continue;
    PluginGeometry block = geometry_;
    if (stage == kCalculate) {
      // The registry hands out a generic function, and the cast must match the stage: calculate
      // functions take the cycle, window, speed and counters, the other two stages do not.
      auto f = reinterpret_cast<PluginTypeCalculate>(Get_Analysis_Type_Calculate_Function(type));
      if (f != nullptr)
        f(in_.file, in_.config, cycle, in_.channel, type, &block, &plugin_slots_[slot], in_.daq->stats_cycles, window,
          speed_, in_.daq->cycles, in_.daq->buffer_cycles);
      continue;
    }
    auto f = reinterpret_cast<PluginTypeInitialise>(stage == kInitialise ? Get_Analysis_Type_Initialise_Function(type)
                                                                         : Get_Analysis_Type_Complete_Function(type));
    if (f != nullptr) f(in_.file, in_.config, in_.channel, type, &block, &plugin_slots_[slot]);
  }
}

// ---- Set-up and clean-up -------------------------------------------------------------------------

bool CycleSequence::Setup(const SequenceInput& input, SequenceKind kind) {
  // The previous run must be closed before in_ and kind_ are overwritten, because Cleanup uses
  // them to call the old plug-ins and to decide what to free. On a fresh object it returns at
  // once.
  Cleanup();
  // After a refusal ready_ stays false, so Analyse, AwaitInputs and Cleanup do nothing.
  if (input.file == nullptr || input.config == nullptr || input.daq == nullptr || input.ring == 0 ||
      input.channel >= input.file->number_of_channels)
    return false;
  in_ = input;
  kind_ = kind;
  const ChannelData& ch = in_.file->channels[in_.channel];
  samples_ = ch.samples_per_cycle;
  strokes_ = in_.file->engine.number_of_strokes;
  // Half the cycle length in degrees, used as a symmetric window: -180 to 180 for two strokes,
  // -360 to 360 otherwise.
  half_cycle_ = strokes_ == 2 ? 180.0f : 360.0f;
  speed_ = 0.0f;
  soc_ = 0.0f;
  try {
    scratch_.assign(in_.config->number_of_types, {});
    // The extra entry is the spare slot that Value uses for types outside the table.
    sink_.assign(size_t{in_.config->number_of_types} + 1, 0.0f);
    // Each plug-in gets the address of its own pointer, initially null, at every stage, so what it
    // stores there at initialise is still there at calculate and complete.
    plugin_slots_.assign(Number_Of_Plugin_Analysis_Types(), nullptr);
  } catch (const std::bad_alloc&) {
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return false;
  }
  // Done for every entry, used or not, because the scratch sizes are read from them in the set-up
  // and Cleanup frees them without asking which were configured.
  for (uint32_t k = 0; k < 5; ++k) Initialise_FFT_Config(&fft_[k]);
  // Set before the work records are prepared, so that Cleanup releases whatever the steps below
  // manage to build.
  ready_ = true;
  // Starts true and is cleared by any scratch buffer that fails. Analyse then skips the built-in
  // routines but still sets the speed and calls the plug-ins, and Setup still returns true.
  allocated_ = true;
  if (kind_ != SequenceKind::kCycle) {
    // The library's work records: geometry, knock and loss-angle buffers, end-of-combustion
    // state, polytropic windows and the smoothing kernel, for the types that are on.
    AnalysisConfig own = *in_.config;
    // The channel is set in a copy, so the shared config stays as it is.
    own.channel = in_.channel;
    // If this fails the pressure path is skipped in Analyse and AwaitInputs waits for nothing.
    work_ready_ = Prepare_Calculation_Work(in_.file, &own, &work_);
    // Borrowed pointers: geometry_ is the view that plug-ins are shown, while work_ remains the
    // owner.
    geometry_ = {work_.angle_step,         work_.volume,     work_.volume_step,
                 work_.heat_transfer_area, work_.log_volume, work_.torque_lever};
    // The set-up reads the start-of-combustion reference: another type than the ones the
    // reference's own lookups can read is answered by channel 0.
    soc_reference_ = 0;
    // A name that is not found leaves the reference at channel 0, the same as for the types below
    // this threshold.
    if (ch.soc_config.type >= SOC_CA_CHANNEL_RISE) {
      uint32_t found = 0;
      if (Find_Channel_By_Name(in_.file, ch.soc_config.channel, 0, &found) == 1) soc_reference_ = found;
    }
    if (kind_ == SequenceKind::kPressure)
      SetupPressure();
    else
      SetupOther();
  }
  // The other kinds start their plug-ins inside SetupPressure or SetupOther, once the geometry
  // exists. This kind has no geometry, so its plug-ins are started here.
  if (kind_ == SequenceKind::kCycle) CallPlugins(kInitialise, 0, 0);
  return true;
}

void CycleSequence::SetupPressure() {
  const AnalysisSettings& s = in_.config->settings;
  // A negative group means that the channel belongs to none; the torque methods test for it before
  // they index the group table.
  group_ = Get_Channel_Group(in_.collection, in_.channel);
  // The outcome of each Configure_FFT is kept in fft_on_, and the spectrum is calculated later
  // only if it succeeded.
  if (On(AT::FFT))
    fft_on_[kRaw] = Configure_FFT(in_.file, in_.channel, kFrequencyUnitKHz, s.fft_start_window, s.fft_finish_window,
                                  kHamming, 1, &fft_[kRaw]);
  if (On(AT::FFT_KNOCK_PRESSURE)) {
    fft_on_[kKnocking] = Configure_FFT(in_.file, in_.channel, kFrequencyUnitKHz, s.pkp_start_angle, s.pkp_finish_angle,
                                       kHamming, 1, &fft_[kKnocking]);
    // The result row was sized from outside this class, so its length is compared with the number
    // of lines the configuration really gives. A difference is logged at debug level only.
    const uint32_t lines = FFT_Spectrum_Lines(fft_[kKnocking].number_of_samples);
    if (in_.config->results != nullptr && lines != in_.config->results[AT::FFT_KNOCK_PRESSURE].samples_per_cycle)
      logmessage(LOG_DEBUG, "FFT Samples per cycle mismatch!");
  }
  // The window spans the whole cycle, for example -360 to 360 degrees for four strokes, because
  // the torque sum is a full-cycle trace.
  if (On(AT::FFT_TORQUE_SUM))
    fft_on_[kTorqueSum] = Configure_FFT(in_.file, in_.channel, kFrequencyUnitEngineOrder, -half_cycle_, half_cycle_,
                                        kHamming, 1, &fft_[kTorqueSum]);
  CallPlugins(kInitialise, 0, 0);
  // AddScratch stands left of allocated_ so that it is called for each type even after an earlier
  // one failed. With the operands swapped, the first failure would leave the remaining types
  // without a buffer.
  for (uint32_t type : kPressureWorkTraces) allocated_ = AddScratch(type, samples_) && allocated_;
  // The torque sum over the cylinder group is computed live only.
  allocated_ = AddScratch(AT::ANGULAR_TORQUE_SUM, samples_) && allocated_;
  // These are sized by histogram bins, not by the samples of a cycle.
  for (uint32_t type : {AT::KNOCK_PRESSURE_HISTOGRAM, AT::KNOCK_PRESSURE_HIST_WARNING, AT::KNOCK_PRESSURE_HIST_ALARM,
                        AT::KNOCK_PRESSURE_HIST_SHUTDOWN})
    allocated_ = AddScratch(type, kHistogramPoints) && allocated_;
  // Each row ties a magnitude and its frequency axis to the configuration that both take their
  // length from.
  const struct {
    uint32_t magnitude, frequency;
    Spectrum state;
  } spectra[] = {{AT::FFT, AT::FFT_FREQUENCY, kRaw},
                 {AT::FFT_KNOCK_PRESSURE, AT::FFT_KNOCK_PRESSURE_FREQUENCY, kKnocking},
                 {AT::FFT_TORQUE_SUM, AT::FFT_TORQUE_SUM_FREQUENCY, kTorqueSum}};
  // The lengths come from fft_, so this loop must stay after the Configure_FFT calls above.
  for (const auto& s : spectra) {
    const uint32_t n = SpectrumPoints(fft_[s.state]);
    allocated_ = AddScratch(s.magnitude, n) && AddScratch(s.frequency, n) && allocated_;
  }
}

// Prepares the spectra, angles and scratch that AnalyseOther needs. The raw spectrum uses the same
// settings and the same fft_ entry as in the pressure set-up, which works because an object has
// one kind at a time.
void CycleSequence::SetupOther() {
  const AnalysisSettings& s = in_.config->settings;
  if (On(AT::FFT))
    fft_on_[kRaw] = Configure_FFT(in_.file, in_.channel, kFrequencyUnitKHz, s.fft_start_window, s.fft_finish_window,
                                  kHamming, 1, &fft_[kRaw]);
  if (On(AT::FFT_REFERENCE))
    fft_on_[kReference] = Configure_FFT(in_.file, in_.channel, kFrequencyUnitKHz, s.fft_reference_start,
                                        s.fft_reference_finish, kHamming, 1, &fft_[kReference]);
  // The only spectrum here that covers several cycles: ten whole ones in a row, in Hz.
  // OtherSpectra therefore needs ten cycles of tooth speed before it can run it.
  if (On(AT::FFT_TOOTH_PERIOD))
    fft_on_[kToothPeriod] = Configure_FFT(in_.file, in_.channel, kFrequencyUnitHz, -half_cycle_, half_cycle_, kHamming,
                                          kToothPeriodCycles, &fft_[kToothPeriod]);
  // Determined once from the channel type and handed to the dwell-time routine on each cycle.
  primary_current_ = in_.file->channels[in_.channel].type == CHANNEL_SPKPRICURR;
  // These two reference angles depend only on the stroke count, so they are fixed here and passed
  // to the valve pressure routines on each cycle.
  ivo_reference_ = strokes_ == 2 ? -140.0f : 320.0f;
  evc_reference_ = strokes_ == 2 ? -120.0f : -320.0f;
  const struct {
    uint32_t magnitude, frequency;
    Spectrum state;
  } spectra[] = {{AT::FFT, AT::FFT_FREQUENCY, kRaw},
                 {AT::FFT_REFERENCE, AT::FFT_REFERENCE_FREQUENCY, kReference},
                 {AT::FFT_TOOTH_PERIOD, AT::FFT_TOOTH_PERIOD_FREQUENCY, kToothPeriod}};
  for (const auto& s : spectra) {
    const uint32_t n = SpectrumPoints(fft_[s.state]);
    allocated_ = AddScratch(s.magnitude, n) && AddScratch(s.frequency, n) && allocated_;
  }
  for (uint32_t type : kSignalWorkTraces) allocated_ = AddScratch(type, samples_) && allocated_;
  CallPlugins(kInitialise, 0, 0);
}

void CycleSequence::Cleanup() {
  // Makes repeated calls harmless, which the destructor and Setup rely on: both call this without
  // knowing whether anything was set up.
  if (!ready_) return;
  ready_ = false;
  if (kind_ == SequenceKind::kCycle) {
    CallPlugins(kComplete, 0, 0);
  } else {
    // Buffers first, then the plug-ins, which still get the geometry arrays.
    for (FFTConfig& f : fft_) Free_FFT_Config(&f);
    for (bool& on : fft_on_) on = false;
    const PluginGeometry keep = geometry_;
    // A shallow copy whose six geometry pointers are set to null is handed to the release routine,
    // so the other buffers are freed while the geometry arrays live on in work_ for the plug-ins.
    CalculationWork geometry_only = work_;
    geometry_only.angle_step = geometry_only.volume = geometry_only.volume_step = nullptr;
    geometry_only.heat_transfer_area = geometry_only.log_volume = geometry_only.torque_lever = nullptr;
    Release_Calculation_Work(&geometry_only);
    scratch_.clear();
    // Clearing alone would keep the vector's own capacity; this asks for that to be given back
    // too.
    scratch_.shrink_to_fit();
    geometry_ = keep;
    CallPlugins(kComplete, 0, 0);
    // The geometry arrays go last, after the final plug-in call. Freed any earlier, they would
    // reach the plug-ins as dangling pointers.
    for (float* p : {work_.angle_step, work_.volume, work_.volume_step, work_.heat_transfer_area, work_.log_volume,
                     work_.torque_lever})
      Free_Pointer(p);
    // work_ still holds the addresses of everything just freed, here and through the copy.
    // Resetting it and geometry_ keeps them from being used or freed again.
    work_ = CalculationWork{};
    geometry_ = PluginGeometry{};
    work_ready_ = false;
  }
}

// ---- One cycle ---------------------------------------------------------------------------------

void CycleSequence::AwaitInputs(uint32_t c) {
  if (!ready_ || in_.waits == nullptr || c >= in_.ring || kind_ != SequenceKind::kPressure || !work_ready_) return;
  const FileData* file = in_.file;
  const uint32_t channel = in_.channel;
  if (On(AT::START_OF_COMBUSTION) && file->channels[channel].soc_config.type == SOC_CYC_CHANNEL &&
      soc_reference_ < file->number_of_channels) {
    // A crank-angle reference must be fully analysed, because its start-of-combustion result is
    // read. A reference with one value per cycle need only be acquired, because its data is read
    // directly. StartOfCombustion makes the same distinction.
    const uint32_t abscissa = file->channels[soc_reference_].abscissa.type;
    if (abscissa == ABSCISSA_CRANKANGLE) in_.waits->WaitForChannelAnalysed(c, soc_reference_);
    if (abscissa == ABSCISSA_CYCLE) in_.waits->WaitForChannelAcquired(c, soc_reference_);
  }
  // A sum that will be missing anyway (a member fires earlier) waits for nobody.
  if (On(AT::ANGULAR_TORQUE_SUM) && TorqueMembersReadable()) in_.waits->WaitForCylinderGroup(group_, channel, c);
  // The last channel has no next one and waits for nothing.
  if (On(AT::CHANNEL_DELTA) && channel + 1 < file->number_of_channels)
    in_.waits->WaitForChannelAnalysed(c, channel + 1);
}

void CycleSequence::Analyse(uint32_t cycle, uint32_t window, bool wrapped) {
  if (!ready_ || cycle >= in_.ring) return;
  const ChannelData& ch = in_.file->channels[in_.channel];
  // Without recorded durations the period is 0, which CycleEngineSpeed turns into speed 0.
  const float period = ch.cycle_duration != nullptr ? ch.cycle_duration[cycle] : 0.0f;
  // Must come first: the routines below and the plug-ins take the speed from the member.
  speed_ = CycleEngineSpeed(period, strokes_);
  if (On(AT::ENGINE_SPEED)) *Value(AT::ENGINE_SPEED, cycle) = speed_;
  // The built-in routines need their scratch and the channel's samples; the speed above and the
  // plug-ins below do not depend on either.
  if (allocated_ && ch.data != nullptr) {
    if (kind_ == SequenceKind::kPressure && work_ready_) AnalysePressure(cycle, window);
    if (kind_ == SequenceKind::kOtherCrankAngle) AnalyseOther(cycle, wrapped);
  }
  // Plug-ins come last so that the built-in results of this cycle are already stored when they
  // run.
  CallPlugins(kCalculate, cycle, window);
}

// Rows 2 to 33 of a cylinder-pressure cycle (row 1, the offset, is the thread's).
void CycleSequence::AnalysePressure(uint32_t c, uint32_t w) {
  FileData* file = in_.file;
  const uint32_t channel = in_.channel;
  const AnalysisSettings& s = in_.config->settings;
  if (On(AT::AVERAGE_EXHAUST_ABSOLUTE_PRESSURE))
    calculate_average_exhaust_pressure(file, c, channel, kExhaustPressureStart, kExhaustPressureFinish,
                                       Value(AT::AVERAGE_EXHAUST_ABSOLUTE_PRESSURE, c));
  // One type switches the whole row. The call fills every output listed, and those not wanted go
  // to their sinks or, for traces, to a null pointer.
  if (On(AT::GROSS_IMEP)) {
    bool deactivated = false;
    const IMEPResults imep{Value(AT::GROSS_IMEP, c),
                           Value(AT::NET_IMEP, c),
                           Value(AT::UPPER_PUMPING_IMEP, c),
                           Value(AT::LOWER_PUMPING_IMEP, c),
                           Value(AT::PUMPING_IMEP, c),
                           Value(AT::INDICATED_TORQUE_NET, c),
                           Value(AT::INDICATED_TORQUE, c),
                           Trace(AT::ANGULAR_TORQUE, c),
                           nullptr,
                           Trace(AT::CRANK_ANGLE_IMEP, c),
                           &deactivated};
    Calculate_IMEP(file, c, channel, work_.volume, work_.volume_step, work_.torque_lever, s.crankcase_pressure,
                   s.imep_method, s.deactivation_delta_p, imep);
    // The classification reads back the GROSS_IMEP just written, which works without a result
    // buffer too, because the type's sink holds it.
    uint8_t bits = 0;
    Classify_Cycle(&bits, *Value(AT::GROSS_IMEP, c), deactivated, s.misfire_imep, s.slowburn_imep);
    Classify(c, bits);
    // A plain tally that publishes no other data, so relaxed ordering is enough.
    if ((bits & kCycleMisfire) != 0) in_.daq->misfire_count.fetch_add(1, std::memory_order_relaxed);
    if (On(AT::INDICATED_POWER))
      Calculate_Indicated_Power(file, *Value(AT::INDICATED_TORQUE, c), speed_, Value(AT::INDICATED_POWER, c),
                                Value(AT::INDICATED_POWER_HP, c), Value(AT::INDICATED_TORQUE_LBFT, c));
    // Must follow Classify, because this routine reads the classification array, in which the
    // current cycle's bits have only just been set.
    if (On(AT::MISFIRE_F) && in_.config->cycle_classification != nullptr)
      Calculate_Misfire(file, w, c, in_.ring, s.misfire_cycles_f, s.misfire_cycles_m, s.misfire_cycles_s,
                        in_.config->cycle_classification, Value(AT::MISFIRE_F, c), Value(AT::MISFIRE_M, c),
                        Value(AT::MISFIRE_S, c));
  }
  const float* raw = in_.file->channels[channel].data + size_t{c} * samples_;
  if (On(AT::FFT) && fft_on_[kRaw] && Trace(AT::FFT, c) != nullptr)
    Calculate_FFT(&fft_[kRaw], raw, speed_, false, Trace(AT::FFT_FREQUENCY, c), Trace(AT::FFT, c));
  // Null when smoothing is off. The choice made below then applies to the whole pressure path,
  // since the same pointer is passed on to the knock and combustion steps.
  float* smoothed_trace = Trace(AT::MOVING_PRESSURE_AVERAGE, c);
  if (On(AT::MOVING_PRESSURE_AVERAGE) && smoothed_trace != nullptr)
    Calculate_Moving_Pressure_Average(file, c, channel, work_.smoothing_half_width, work_.smoothing_step,
                                      work_.smoothing_divisor, work_.smoothing_kernel, smoothed_trace);
  // Without the smoothed trace the routines read the pegged one.
  const float* smoothed = smoothed_trace != nullptr ? smoothed_trace : raw;
  // Both polytropic coefficients are needed before the combustion steps, which read them for valve
  // events, gamma, start of combustion and heat release.
  if (On(AT::POLY_EXP))
    Calculate_Polytropic_Coefficient(file, c, channel, work_.poly_exp_first, work_.poly_exp_count, work_.log_volume,
                                     work_.poly_exp_scratch, smoothed, Value(AT::POLY_EXP, c), nullptr);
  if (On(AT::POLY_COMP))
    Calculate_Polytropic_Coefficient(file, c, channel, work_.poly_comp_first, work_.poly_comp_count, work_.log_volume,
                                     work_.poly_comp_scratch, smoothed, Value(AT::POLY_COMP, c), nullptr);
  // Stored now for the heat release, mass fraction burned, burn angle and Wiebe steps, which read
  // it back later.
  if (On(AT::EEOC)) Calculate_EEOC(file, c, channel, &work_.eeoc, Value(AT::EEOC, c));
  if (On(AT::MAX_PRESSURE)) {
    Calculate_Min_Max_Pressure(file, c, channel, s.pressure_rise_start_angle, s.pressure_rise_finish_angle,
                               s.pressure_rise_range, Value(AT::MIN_PRESSURE, c), Value(AT::MIN_PRESSURE_CA, c),
                               Value(AT::MAX_PRESSURE, c), Value(AT::MAX_PRESSURE_CA, c),
                               Value(AT::MAX_PRESSURE_RISE_RATE, c), Value(AT::MAX_PRESSURE_RISE_RATE_CA, c),
                               Trace(AT::PRESSURE_RISE_RATE, c));
    // A cycle that hardly moves is marked as flat: a maximum of 1.6 and a minimum of 0.9 differ by
    // 0.7, below 1, and set the bit. A NaN in either value fails the comparison and leaves the
    // cycle unmarked.
    if (std::fabs(*Value(AT::MAX_PRESSURE, c) - *Value(AT::MIN_PRESSURE, c)) < 1.0f) Classify(c, kCycleFlatTrace);
  }
  if (On(AT::MAX_D2P))
    Calculate_Max_D2P(file, c, channel, s.d2p_window, Value(AT::MAX_D2P, c), Value(AT::MAX_D2P_CA, c),
                      Trace(AT::D2P, c));
  // Reads the angle of maximum pressure, so it has to follow the min/max step. With that type off
  // the angle arrives as 0.
  if (On(AT::TLA))
    Calculate_TLA(file, c, channel, s.tla_method, s.tla_range, work_.tla_angles, work_.tla_pressures,
                  Read(AT::MAX_PRESSURE_CA, c), smoothed, Value(AT::TLA, c), Trace(AT::POLYFIT, c));
  // Also fills the gas temperature trace that the gamma and heat release steps use further on.
  if (On(AT::MAX_MEAN_GAS_TEMP))
    Calculate_Gas_Temperature(file, channel, c, work_.volume, s.temp_ref_ca, s.t_ivc, 0.0f, s.gas_temp_model, smoothed,
                              Value(AT::MAX_MEAN_GAS_TEMP, c), Value(AT::MAX_MEAN_GAS_TEMP_CA, c),
                              Trace(AT::MEAN_GAS_TEMP, c));
  if (On(AT::KNOCK_C_AND_D))
    Calculate_Knock_C_And_D(file, c, channel, work_.angle_step, s.cd_start_angle, s.cd_finish_angle,
                            work_.knock_first_derivative, work_.knock_second_derivative,
                            work_.knock_smoothed_second_derivative, Value(AT::KNOCK_C_AND_D, c),
                            Value(AT::KNOCK_C_AND_D_CA, c));
  // Knock runs before combustion because the burn angles take the knock onset angle as an input.
  PressureKnock(c, w, smoothed);
  PressureCombustion(c, smoothed);
  PressureTorque(c);
}

// Rows 14 to 18: knocking pressure, the knock bits and count, its spectrum, factor, energy
// and histogram.
void CycleSequence::PressureKnock(uint32_t c, uint32_t w, const float* smoothed) {
  FileData* file = in_.file;
  const uint32_t channel = in_.channel;
  const AnalysisSettings& s = in_.config->settings;
  // Filled by the knock routine below and then read by the spectrum, factor and energy steps,
  // which is why those come after it.
  float* knocking = Trace(AT::KNOCKING_PRESSURE, c);
  if (On(AT::PEAK_KNOCKING_PRESSURE)) {
    Calculate_Knock(file, c, channel, work_.angle_step, smoothed, s.pkp_start_angle, s.pkp_finish_angle,
                    s.knock_integral_type, s.knock_onset_threshold, Value(AT::PEAK_KNOCKING_PRESSURE, c),
                    Value(AT::PEAK_KNOCKING_PRESSURE_CA, c), Value(AT::KNOCK_INTEGRAL, c), Value(AT::KNOCK_ONSET_CA, c),
                    knocking);
    uint8_t bits = 0;
    Classify_Knock(&bits, *Value(AT::PEAK_KNOCKING_PRESSURE, c), s.knock_pkp, s.mega_knock_pkp);
    Classify(c, bits);
    // Counted at most once per cycle, even when both knock bits are set. As with misfires, relaxed
    // ordering is enough for a tally.
    if (bits != 0) in_.daq->knock_count.fetch_add(1, std::memory_order_relaxed);
  }
  if (On(AT::FFT_KNOCK_PRESSURE) && fft_on_[kKnocking] && knocking != nullptr &&
      Trace(AT::FFT_KNOCK_PRESSURE, c) != nullptr)
    Calculate_FFT(&fft_[kKnocking], knocking, speed_, false, Trace(AT::FFT_KNOCK_PRESSURE_FREQUENCY, c),
                  Trace(AT::FFT_KNOCK_PRESSURE, c));
  if (On(AT::KNOCK_FACTOR))
    Calculate_Knock_Factor(file, channel, speed_, Read(AT::MAX_PRESSURE_CA, c), knocking, KnockFactorSettings{},
                           Value(AT::KNOCK_FACTOR, c));
  if (On(AT::KNOCK_SIGNAL_ENERGY))
    Calculate_Knock_Signal_Energy(file, channel, work_.angle_step, speed_, Read(AT::KNOCK_ONSET_CA, c), knocking,
                                  Value(AT::KNOCK_SIGNAL_ENERGY, c));
  // The histogram looks back over the peaks of earlier cycles, so it needs the real result ring. A
  // sink would not do, as it holds a single value. The current peak must already be stored, hence
  // the place after the knock routine.
  if (On(AT::KNOCK_PRESSURE_HISTOGRAM) && in_.config->results != nullptr &&
      in_.config->results[AT::PEAK_KNOCKING_PRESSURE].data != nullptr) {
    const KnockHistogramSettings settings{s.knock_hist_alarm_threshold_pressure_factor,
                                          s.knock_hist_alarm_threshold_hist_factor,
                                          s.knock_hist_shutdown_threshold_pressure_factor,
                                          s.knock_hist_shutdown_threshold_hist_factor,
                                          s.knock_hist_lower_threshold,
                                          s.knock_hist_time_cycle,
                                          s.knock_hist_min_cycles};
    calculate_knock_histogram(file, channel, w, c, in_.ring, speed_, settings,
                              in_.config->results[AT::PEAK_KNOCKING_PRESSURE].data, Value(AT::KNOCK_HISTOGRAM_INDEX, c),
                              Trace(AT::KNOCK_PRESSURE_HISTOGRAM, c), Trace(AT::KNOCK_PRESSURE_HIST_WARNING, c),
                              Trace(AT::KNOCK_PRESSURE_HIST_ALARM, c), Trace(AT::KNOCK_PRESSURE_HIST_SHUTDOWN, c));
  }
}

// Rows 19 to 30: motored pressure and what follows from it, valve events, gamma, the start of
// combustion, heat release, mass fraction burned, burn angles and the Wiebe fit.
void CycleSequence::PressureCombustion(uint32_t c, const float* smoothed) {
  FileData* file = in_.file;
  const uint32_t channel = in_.channel;
  const AnalysisSettings& s = in_.config->settings;
  // Taken before the trace is computed, which works because Trace gives the same address for the
  // same type and cycle. The call below fills the memory this points to.
  const float* motored = Trace(AT::MOTORED_PRESSURE, c);
  if (On(AT::MOTORED_PRESSURE))
    Calculate_Motored_Pressure(file, channel, s.motored_pressure_method, s.poly_comp_finish_angle,
                               Read(AT::POLY_COMP, c), smoothed, work_.volume, Trace(AT::MOTORED_PRESSURE, c));
  if (On(AT::DIFFERENCE_PRESSURE_10)) {
    const PressureRatioResults ratio{Value(AT::DIFFERENCE_PRESSURE_INTEGRAL, c), Value(AT::DIFFERENCE_PRESSURE_10, c),
                                     Value(AT::NORMALISED_DIFF_PR_50, c),        Value(AT::PRESSURE_RATIO_MGMT_10, c),
                                     Value(AT::PRESSURE_RATIO_MGMT_25, c),       Value(AT::DILPAR, c),
                                     Trace(AT::DIFFERENCE_PRESSURE, c),          Trace(AT::PRESSURE_RATIO, c),
                                     Trace(AT::PRESSURE_RATIO_FRACTION, c)};
    calculate_pressure_ratio(file, c, channel, motored, smoothed, ratio);
  }
  // Like the motored pressure, this depends on the compression coefficient stored earlier and gets
  // 0 for it when that type is off.
  if (On(AT::DELTA_P))
    calculate_air_charge(file, channel, s.poly_comp_start_angle, s.poly_comp_finish_angle, s.t_ivc,
                         Read(AT::POLY_COMP, c), s.R, work_.volume, smoothed, Value(AT::DELTA_P, c),
                         Value(AT::TRAPPED_MASS, c), Value(AT::LOAD, c));
  if (On(AT::POLYTROPIC_INDICES))
    Calculate_Polytropic_Indices(file, channel, work_.volume, smoothed, Trace(AT::POLYTROPIC_INDICES, c));
  if (On(AT::EIVC))
    estimate_valve_events(file, channel, work_.volume, s.poly_comp_start_angle, s.poly_exp_finish_angle,
                          Read(AT::POLY_COMP, c), Read(AT::POLY_EXP, c), smoothed, Value(AT::EIVC, c),
                          Value(AT::EEVO, c), Trace(AT::EXTRAPOLATED_CYL_PRESSURE, c));
  // Takes the polytropic indices and the gas temperature as traces, so both must have been
  // computed for this cycle by now.
  if (On(AT::GAMMA))
    Calculate_Gamma(file, channel, s.gamma_method, Read(AT::POLY_COMP, c), Read(AT::POLY_EXP, c), s.mfb_n, s.R,
                    Trace(AT::POLYTROPIC_INDICES, c), Trace(AT::MEAN_GAS_TEMP, c), Trace(AT::GAMMA, c));
  if (On(AT::START_OF_COMBUSTION)) {
    // Kept in a member as well as stored, because heat release, mass fraction burned, burn angles
    // and the Wiebe fit below all take it from there. With the type off, soc_ is not touched here
    // and starts from the 0 that Setup gave it.
    soc_ = StartOfCombustion(c, smoothed);
    *Value(AT::START_OF_COMBUSTION, c) = soc_;
  }
  const float eeoc = Read(AT::EEOC, c);
  // Depends on nearly everything before it: geometry, the gas temperature and gamma traces, both
  // coefficients, the speed and the two ends of combustion.
  if (On(AT::MAX_HEAT_RELEASE_RATE)) {
    const HeatReleaseInputs inputs{
        work_.angle_step,    work_.volume, work_.volume_step, work_.heat_transfer_area, Trace(AT::MEAN_GAS_TEMP, c),
        Trace(AT::GAMMA, c), smoothed};
    const HeatReleaseSettings settings{s.t_ivc,
                                       s.t_wall,
                                       s.R,
                                       soc_,
                                       eeoc,
                                       speed_,
                                       Read(AT::POLY_COMP, c),
                                       Read(AT::POLY_EXP, c),
                                       s.heat_release_model,
                                       s.heat_transfer_model,
                                       s.heat_release_window,
                                       s.annand_a};
    const HeatReleaseResults results{Value(AT::MAX_HEAT_RELEASE_RATE, c),   Value(AT::MAX_HEAT_RELEASE_RATE_CA, c),
                                     Value(AT::TOTAL_HEAT_RELEASE, c),      Trace(AT::NET_HEAT_RELEASE_RATE, c),
                                     Trace(AT::GROSS_HEAT_RELEASE_RATE, c), Trace(AT::H_COEFF, c)};
    Calculate_Heat_Release(file, channel, c, inputs, settings, results);
  }
  // The burned-fraction trace links the next steps: it is written by the burn-rate step and read
  // by the burn angles and the centre of gravity.
  float* mfb = Trace(AT::MFB, c);
  if (On(AT::MAX_BURN_RATE))
    Calculate_Mass_Fraction_Burned(file, c, channel, work_.volume, work_.volume_step, work_.angle_step, s.mfb_n,
                                   s.mfb_model, soc_, eeoc, smoothed, Value(AT::MAX_BURN_RATE, c),
                                   Value(AT::MAX_BURN_RATE_CA, c), mfb);
  if (On(AT::BURN_ANGLE_1)) {
    // The lambda binds the current cycle, so the helper only has to name a type for each angle and
    // gets the place to write it.
    const BurnAngleResults angles = Burn_Angle_Outputs([&](uint32_t type) { return Value(type, c); });
    Calculate_Burn_Angles(file, channel, mfb, soc_, eeoc, Read(AT::KNOCK_ONSET_CA, c), s.interpolate_mfb != 0, angles);
  }
  // Takes two burn angles as its limits, so it must follow the burn-angle step.
  if (On(AT::CENTRE_OF_GRAVITY))
    Calculate_Centre_Of_Gravity(file, channel, Read(AT::BURN_ANGLE_10, c), Read(AT::BURN_ANGLE_90, c), mfb,
                                Value(AT::CENTRE_OF_GRAVITY, c));
  if (On(AT::WIEBE_A)) {
    // The fit works from five stored burn angles, not from the trace itself. Any of them that is
    // off arrives as 0.
    const BurnAngles angles{Read(AT::BURN_ANGLE_5, c), Read(AT::BURN_ANGLE_10, c), Read(AT::BURN_ANGLE_50, c),
                            Read(AT::BURN_ANGLE_90, c), Read(AT::BURN_ANGLE_95, c)};
    const WiebeGrid grid{s.wiebe_a_start, s.wiebe_a_finish, s.wiebe_a_step,
                         s.wiebe_m_start, s.wiebe_m_finish, s.wiebe_m_step};
    Calculate_Wiebe(file, channel, soc_, eeoc, angles, grid, Value(AT::WIEBE_A, c), Value(AT::WIEBE_M, c),
                    Trace(AT::WIEBE_MFB, c));
  }
}

// Rows 31 to 33: the torque sum over the cylinder group, the difference to the next channel
// and the torque-sum spectrum. Both read other channels only after waiting for them.
void CycleSequence::PressureTorque(uint32_t c) {
  FileData* file = in_.file;
  const uint32_t channel = in_.channel;
  const AnalysisSettings& s = in_.config->settings;
  float* torque_sum = Trace(AT::ANGULAR_TORQUE_SUM, c);
  if (On(AT::ANGULAR_TORQUE_SUM)) {
    // Waits here as well, so that the sum does not depend on AwaitInputs having been called for
    // this cycle.
    if (in_.waits != nullptr && TorqueMembersReadable()) in_.waits->WaitForCylinderGroup(group_, channel, c);
    // The claims are held during the sum, since it reads the other members' cycles straight from
    // the ring.
    if (ClaimTorqueMembers(c)) {
      Calculate_Angular_Torque_Sum(file, in_.collection, c, channel, group_, in_.ring, s.crankcase_pressure,
                                   work_.torque_lever, torque_sum);
    } else if (torque_sum != nullptr) {
      // With a member missing the whole trace becomes NaN, so that a sum over only some cylinders
      // is never shown as the total.
      std::fill_n(torque_sum, samples_, kNaN);
    }
    // Needed on both branches: a failed attempt may already hold claims on the members that came
    // before the one that failed.
    other_claims_.Clear();
  }
  if (On(AT::CHANNEL_DELTA)) {
    // The next channel's cycle is read only once its own thread has pegged it.
    const uint32_t next = channel + 1;
    other_claims_.Reset(in_.daq);
    // The order matters: the channel must exist, there must be something to wait on, the wait must
    // succeed, and only then is the cycle claimed. The first step that fails ends the chain.
    const bool present = next < file->number_of_channels && in_.waits != nullptr &&
                         in_.waits->WaitForChannelAnalysed(c, next) && other_claims_.Add(next, c);
    if (present) {
      calculate_channel_delta(file, c, channel, file, next, Value(AT::CHANNEL_DELTA_MAX, c),
                              Value(AT::CHANNEL_DELTA_MAX_CA, c), Trace(AT::CHANNEL_DELTA, c));
      // Released only after the routine has finished reading the next channel's cycle.
      other_claims_.Clear();
    } else {
      other_claims_.Clear();
      *Value(AT::CHANNEL_DELTA_MAX, c) = kNaN;
      *Value(AT::CHANNEL_DELTA_MAX_CA, c) = kNaN;
    }
  }
  // Transforms the sum trace, so it must come after it. A trace filled with NaN is still non-null
  // and is passed on in the same way.
  if (On(AT::FFT_TORQUE_SUM) && fft_on_[kTorqueSum] && torque_sum != nullptr && Trace(AT::FFT_TORQUE_SUM, c) != nullptr)
    Calculate_FFT(&fft_[kTorqueSum], torque_sum, speed_, true, Trace(AT::FFT_TORQUE_SUM_FREQUENCY, c),
                  Trace(AT::FFT_TORQUE_SUM, c));
}

// Tells whether waiting for the group makes sense for this channel. AwaitInputs, PressureTorque
// and ClaimTorqueMembers all ask here, so they agree on which channels get a sum.
bool CycleSequence::TorqueMembersReadable() const {
  const FileData* file = in_.file;
  const uint32_t channel = in_.channel;
  const AnalysisCollection* collection = in_.collection;
  // Without a usable group there is no other member to miss, so the answer is yes.
  if (group_ < 0 || collection == nullptr || collection->groups == nullptr ||
      static_cast<uint32_t>(group_) >= collection->number_of_groups || in_.ring == 0)
    return true;
  const StatisticsGroup& group = collection->groups[group_];
  const float own = file->channels[channel].tdc_offset;
  // At the end of this cycle a member that fires earlier is already in its next cycle; one
  // that fires later is still in its previous one at the start. That next cycle is still
  // being acquired when this one is analysed, and waiting for it would hold this channel (and
  // through it the members that wait for this channel) a cycle behind: the sum is missing.
  for (uint32_t i = 0; i < group.number_of_members; ++i) {
    const uint32_t m = group.members[i];
    // With members at offsets 0, 240 and 480, the channel at 240 meets the one at 0 and gives
    // false, while the channel at 0 meets only later ones and gives true. So only a channel with
    // the lowest offset of its group gets a sum. Equal offsets do not count as earlier, and
    // members outside the file are ignored.
    if (m != channel && m < file->number_of_channels && file->channels[m].tdc_offset < own) return false;
  }
  return true;
}

bool CycleSequence::ClaimTorqueMembers(uint32_t c) {
  // Binds the claims to the current acquisition and starts afresh, even on the paths below that
  // return without claiming anything.
  other_claims_.Reset(in_.daq);
  const FileData* file = in_.file;
  const uint32_t channel = in_.channel;
  const AnalysisCollection* collection = in_.collection;
  if (group_ < 0 || collection == nullptr || collection->groups == nullptr ||
      static_cast<uint32_t>(group_) >= collection->number_of_groups || in_.ring == 0)
    return true;
  if (!TorqueMembersReadable()) return false;
  const StatisticsGroup& group = collection->groups[group_];
  const float own = file->channels[channel].tdc_offset;
  const uint32_t ring = in_.ring;
  // Leaves out the channel itself, whose cycle this sequence is already working on, and any member
  // number the file does not have.
  auto other = [&](uint32_t i) {
    const uint32_t m = group.members[i];
    return m != channel && m < file->number_of_channels;
  };
  for (uint32_t i = 0; i < group.number_of_members; ++i) {
    if (!other(i)) continue;
    const uint32_t m = group.members[i];
    const float member = file->channels[m].tdc_offset;
    // A later-firing member needs its previous cycle and this one; a member at the same offset
    // needs just this one. In a ring of 8 at cycle 0, the first slot is (0 + 8 - 1) % 8 = 7 with a
    // count of 2. Adding the ring before subtracting keeps the unsigned value from going below
    // zero.
    const uint32_t first = member > own ? (c + ring - 1) % ring : c;
    const uint32_t count = member > own ? 2 : 1;
    // Claims already made are left in place on failure; the caller clears them.
    if (!other_claims_.AddRange(m, first, count)) return false;
  }
  return true;
}

float CycleSequence::StartOfCombustion(uint32_t c, const float* smoothed) {
  const FileData* file = in_.file;
  const uint32_t channel = in_.channel;
  const SOCConfig& soc = file->channels[channel].soc_config;
  const AnalysisSettings& s = in_.config->settings;
  float value = 0.0f;
  // Here the value is taken from another channel: its own start-of-combustion result if it is a
  // crank-angle channel, its data if it has one value per cycle.
  if (soc.type == SOC_CYC_CHANNEL) {
    const uint32_t reference = soc_reference_;
    // An index outside the file gives a value that matches neither abscissa below, so the result
    // stays 0.
    const uint32_t abscissa = reference < file->number_of_channels ? file->channels[reference].abscissa.type : ~0u;
    if (in_.waits == nullptr)
      value = kNaN;
    else if (abscissa == ABSCISSA_CRANKANGLE)
      value = in_.waits->ReturnOtherChannelResult(c, reference, AT::START_OF_COMBUSTION);
    else if (abscissa == ABSCISSA_CYCLE)
      value = in_.waits->Return_Other_Channel_Data(c, reference);
    // This branch applies the inversion itself, because the value did not come from the routine
    // that takes the flag as an argument. A NaN stays NaN.
    if (soc.invert == 1) value = -value;
  } else if (soc.type == kSocEstimatedFromPressure) {
    // Reads the coefficients and the angle of maximum pressure, all stored earlier in the same
    // cycle by AnalysePressure.
    Estimate_Start_Of_Combustion(file, channel, file->engine.ivc_ca, Read(AT::POLY_COMP, c), Read(AT::POLY_EXP, c),
                                 Read(AT::MAX_PRESSURE_CA, c), work_.volume, smoothed, s.soc_threshold, &value);
  } else {
    // The null argument takes the place of the digitised trace, which AnalyseOther passes to the
    // same routine but the pressure path does not compute.
    Calculate_Start_Of_Combustion(file, in_.collection, c, channel, nullptr, soc_reference_, soc.type, soc.start_window,
                                  soc.finish_window, soc.fixed_value, AT::START_OF_COMBUSTION, soc.aligned != 0,
                                  soc.invert != 0, in_.ring, work_.angle_step, &value, false);
  }
  // All three sources pass through the limit, so a value taken from another channel is checked as
  // well.
  return LimitStartOfCombustion(value, strokes_);
}

// ---- Other crank-angle channels ------------------------------------------------------------------

void CycleSequence::AnalyseOther(uint32_t c, bool wrapped) {
  FileData* file = in_.file;
  const uint32_t channel = in_.channel;
  const ChannelData& ch = file->channels[channel];
  const AnalysisSettings& s = in_.config->settings;
  // The slot before 0 is the ring's last one, but only once the ring has been filled: with 50
  // slots, cycle 0 takes slot 49 after a wrap. Before that there is no earlier cycle, and 0 stands
  // in for its own predecessor.
  const uint32_t previous = c > 0 ? c - 1 : (wrapped ? in_.ring - 1 : 0);
  if (On(AT::AVERAGE_EXHAUST_ABSOLUTE_PRESSURE))
    calculate_average_exhaust_pressure(file, c, channel, kExhaustPressureStart, kExhaustPressureFinish,
                                       Value(AT::AVERAGE_EXHAUST_ABSOLUTE_PRESSURE, c));
  // Digitised first because the start of combustion, injection, cam edge, missing-tooth and dwell
  // steps all read this trace. It is null when the type is off.
  float* digital = Trace(AT::DIGITAL_SIGNAL, c);
  if (On(AT::DIGITAL_SIGNAL))
    Digitise_Channel(file, c, channel, ch.digital.type, ch.digital.set_high, ch.digital.clear_low, ch.digital.filter,
                     digital);
  // Stored as the routine gives it: the pressure branch's limit does not apply here.
  if (On(AT::START_OF_COMBUSTION))
    Calculate_Start_Of_Combustion(file, in_.collection, c, channel, digital, soc_reference_, ch.soc_config.type,
                                  ch.soc_config.start_window, ch.soc_config.finish_window, ch.soc_config.fixed_value,
                                  AT::START_OF_COMBUSTION, ch.soc_config.aligned != 0, ch.soc_config.invert != 0,
                                  in_.ring, work_.angle_step, Value(AT::START_OF_COMBUSTION, c), false);
  float* smoothed = Trace(AT::MOVING_PRESSURE_AVERAGE, c);
  if (On(AT::MOVING_PRESSURE_AVERAGE) && smoothed != nullptr)
    Calculate_Moving_Pressure_Average(file, c, channel, work_.smoothing_half_width, work_.smoothing_step,
                                      work_.smoothing_divisor, work_.smoothing_kernel, smoothed);
  if (On(AT::MAX_PRESSURE))
    Calculate_Min_Max_Pressure(file, c, channel, s.pressure_rise_start_angle, s.pressure_rise_finish_angle,
                               s.pressure_rise_range, Value(AT::MIN_PRESSURE, c), Value(AT::MIN_PRESSURE_CA, c),
                               Value(AT::MAX_PRESSURE, c), Value(AT::MAX_PRESSURE_CA, c),
                               Value(AT::MAX_PRESSURE_RISE_RATE, c), Value(AT::MAX_PRESSURE_RISE_RATE_CA, c),
                               Trace(AT::PRESSURE_RISE_RATE, c));
  OtherDigital(c, digital);
  if (On(AT::KNOCK_BOSS_INTEGRAL)) {
    Calculate_Knock_Boss_Factor(file, c, channel, work_.angle_step, s.knock_boss_reference_start_window,
                                s.knock_boss_reference_finish_window, s.knock_boss_start_window,
                                s.knock_boss_finish_window, Value(AT::KNOCK_BOSS_INTEGRAL, c),
                                Value(AT::KNOCK_BOSS_FACTOR, c));
    // Factor and integral are judged against their own thresholds, but on one set of bits that is
    // then added to the cycle.
    uint8_t bits = 0;
    Classify_Knock(&bits, *Value(AT::KNOCK_BOSS_FACTOR, c), s.knock_kbf, s.mega_knock_kbf);
    Classify_Knock(&bits, *Value(AT::KNOCK_BOSS_INTEGRAL, c), s.knock_knkbint, s.mega_knock_knkbint);
    Classify(c, bits);
  }
  if (On(AT::MISSING_TOOTH_1))
    Calculate_Missing_Tooth(
        file, channel, digital,
        MissingToothResults{Value(AT::MISSING_TOOTH_1, c), Value(AT::MISSING_TOOTH_2, c),
                            Value(AT::MISSING_TOOTH_RATIO_MIN, c), Value(AT::MISSING_TOOTH_RATIO_MAX, c),
                            Value(AT::TOOTH_GAP_RATIO_MIN, c), Value(AT::TOOTH_GAP_RATIO_MAX, c)});
  if (On(AT::DWELL_TIME)) {
    Calculate_Dwell_Time(file, c, channel, primary_current_, digital, speed_, Value(AT::DWELL_TIME, c),
                         Value(AT::MAX_COIL_CURRENT, c));
    // The library finds no restrikes: their values read 0, like a dwell that was not found,
    // rather than what the slot held a lap of the ring ago.
    for (uint32_t type :
         {AT::RESTRIKE_MAX_CURRENT, AT::RESTRIKE_TIMING, AT::RESTRIKE_DELAY_TIME, AT::RESTRIKE_DWELL_TIME})
      if (On(type)) *Value(type, c) = 0.0f;
  }
  // This step, the next one and the valve lift step also get the previous cycle, since their
  // angles can lie near the cycle's edge.
  if (On(AT::MAX_PRESSURE_IVO))
    Calculate_Max_Pressure_IVO(file, c, previous, channel, ivo_reference_, Value(AT::MAX_PRESSURE_IVO, c),
                               Value(AT::MAX_PRESSURE_IVO_CA, c));
  if (On(AT::MIN_PRESSURE_EVC))
    Calculate_Min_Pressure_EVC(file, c, previous, channel, evc_reference_, Value(AT::MIN_PRESSURE_EVC, c),
                               Value(AT::MIN_PRESSURE_EVC_CA, c));
  if (On(AT::MINIMUM_VALUE))
    Calculate_Min_Max_Mean(file, c, channel, Value(AT::MINIMUM_VALUE, c), Value(AT::MAXIMUM_VALUE, c),
                           Value(AT::MEAN_VALUE, c));
  // Has to precede OtherSpectra, whose tooth-period spectrum includes this cycle's tooth speed.
  if (On(AT::TOOTH_SPEED)) calculate_tooth_speed(file, c, channel, Trace(AT::TOOTH_SPEED, c));
  OtherSpectra(c);
  // VALVE_ACCEL switches the whole row, lift and velocity included.
  if (On(AT::VALVE_ACCEL))
    calculate_valve_lift_maxima(file, c, previous, channel,
                                ValveLiftResults{Value(AT::MAX_VALVE_LIFT, c), Value(AT::MAX_VALVE_LIFT_CA, c),
                                                 Value(AT::MAX_VALVE_VELOCITY, c), Value(AT::MAX_VALVE_VELOCITY_CA, c),
                                                 Value(AT::MAX_VALVE_ACCEL, c), Value(AT::MAX_VALVE_ACCEL_CA, c),
                                                 Trace(AT::VALVE_VELOCITY, c), Trace(AT::VALVE_ACCEL, c)});
}

// Rows 7 to 9: injection timing and the cam edges read from the digitised trace.
void CycleSequence::OtherDigital(uint32_t c, const float* digital) {
  FileData* file = in_.file;
  const uint32_t channel = in_.channel;
  const ChannelData& ch = file->channels[channel];
  const AnalysisSettings& s = in_.config->settings;
  if (On(AT::START_OF_INJECTION_1)) {
    InjectionResults injections{};
    // Adding k to the first type relies on the numbered types having consecutive ids.
    for (uint32_t k = 0; k < kMaxInjections; ++k) {
      injections.start[k] = Value(AT::START_OF_INJECTION_1 + k, c);
      injections.end[k] = Value(AT::END_OF_INJECTION_1 + k, c);
      injections.duration[k] = Value(AT::INJECTOR_DURATION_1 + k, c);
      // There is one separation fewer than there are injections, so the last entry stays null from
      // the initialisation above.
      if (k + 1 < kMaxInjections) injections.separation[k] = Value(AT::INJECTOR_SEPARATION_1 + k, c);
    }
    injections.number = Value(AT::NUMBER_OF_INJECTIONS, c);
    Calculate_Injection_Timing(file, channel, speed_, digital, s.injector_start_window, s.injector_finish_window,
                               s.align_injections_to_tdc != 0, s.max_number_of_injections, injections);
  }
  if (On(AT::CAM_EDGE_1)) {
    float* edges[8];
    for (uint32_t k = 0; k < 8; ++k) edges[k] = Value(AT::CAM_EDGE_1 + k, c);
    Calculate_Cam_Edges(file, channel, digital, edges);
  }
  if (On(AT::CAM_ADVANCE)) {
    // Reads back the edges stored just above, so this must come second. It works without result
    // buffers because each edge type has its own sink, and an edge type that is off gives 0.
    float edges[8];
    for (uint32_t k = 0; k < 8; ++k) edges[k] = Read(AT::CAM_EDGE_1 + k, c);
    Calculate_Cam_Angle(file, channel, ch.camshaft.edge, ch.camshaft.reference_angle, ch.camshaft.offset, edges,
                        Value(AT::CAM_ANGLE, c), Value(AT::CAM_ADVANCE, c));
  }
}

// Rows 17 to 19. The tooth-period spectrum reads ten cycles of stored tooth speed that end
// at c, contiguous in the ring only from slot 9 on; slots 0 to 8 keep their contents.
void CycleSequence::OtherSpectra(uint32_t c) {
  const float* raw = in_.file->channels[in_.channel].data + size_t{c} * samples_;
  // Tooth speed must be in the result ring: scratch holds one cycle only, while this spectrum
  // needs ten.
  if (On(AT::FFT_TOOTH_PERIOD) && fft_on_[kToothPeriod] && State(AT::TOOTH_SPEED) >= ANALYSIS_REQUESTED &&
      c + 1 >= kToothPeriodCycles && Trace(AT::FFT_TOOTH_PERIOD, c) != nullptr) {
    // At cycle 12 the input starts at 12 + 1 - 10 = 3 and covers cycles 3 to 12. At cycle 9, the
    // earliest that passes the test above, it starts at 0.
    const float* first = Trace(AT::TOOTH_SPEED, c + 1 - kToothPeriodCycles);
    if (first != nullptr)
      Calculate_FFT(&fft_[kToothPeriod], first, speed_, false, Trace(AT::FFT_TOOTH_PERIOD_FREQUENCY, c),
                    Trace(AT::FFT_TOOTH_PERIOD, c));
  }
  if (On(AT::FFT) && fft_on_[kRaw] && Trace(AT::FFT, c) != nullptr)
    Calculate_FFT(&fft_[kRaw], raw, speed_, false, Trace(AT::FFT_FREQUENCY, c), Trace(AT::FFT, c));
  // Uses the same samples as the raw spectrum; the difference lies in the angle window set when it
  // was configured.
  if (On(AT::FFT_REFERENCE) && fft_on_[kReference] && Trace(AT::FFT_REFERENCE, c) != nullptr)
    Calculate_FFT(&fft_[kReference], raw, speed_, false, Trace(AT::FFT_REFERENCE_FREQUENCY, c),
                  Trace(AT::FFT_REFERENCE, c));
}

}  // namespace kordal::realtime
