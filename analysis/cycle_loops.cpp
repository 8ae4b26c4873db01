#include "analysis/cycle_loops.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/calc_context.h"
#include "analysis/combustion_results.h"
#include "analysis/digital_results.h"
#include "analysis/engine_speed.h"
#include "analysis/heat_release.h"
#include "analysis/lookups.h"
#include "analysis/pressure_results.h"
#include "analysis/fft_results.h"
#include "analysis/valve_results.h"
#include "analysis/work_results.h"
#include "util/log.h"

namespace AT = AnalysisType;

namespace {

constexpr uint32_t kHammingWindow = 2;
constexpr uint32_t kToothPeriodCycles = 10;

bool valid_loop(const FileData* file, const AnalysisConfig* config, uint32_t channel) {
  return file != nullptr && config != nullptr && file->channels != nullptr && file->number_of_channels != 0 &&
         channel < file->number_of_channels && config->requested != nullptr;
}

// Where the results of one cycle go: stored buffers, private one-cycle work buffers for
// types computed but not kept, nothing for types that are off.
class Destinations {
 public:
  explicit Destinations(AnalysisConfig* config)
      : config_(config), work_(config->number_of_types, nullptr), sinks_(config->number_of_types + 1, 0.0f) {}
  ~Destinations() {
    for (float* w : work_) free(w);
  }
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;

  uint8_t State(uint32_t type) const { return type < config_->number_of_types ? config_->requested[type] : 0; }
  bool On(uint32_t type) const { return State(type) != 0; }

  // A work buffer of `points` floats for a type in state 1 or 2; false on a failed allocation.
  bool Add_Work(uint32_t type, uint32_t points) {
    const uint8_t state = State(type);
    if (state == 0 || state >= ANALYSIS_REQUESTED || work_[type] != nullptr) return true;
    work_[type] = static_cast<float*>(calloc(points == 0 ? 1 : points, sizeof(float)));
    if (work_[type] != nullptr) return true;
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return false;
  }
  float* Trace(uint32_t type, uint32_t cycle) const {
    const uint8_t state = State(type);
    if (state == 0) return nullptr;
    if (state < ANALYSIS_REQUESTED) return work_[type];
    const ChannelData& r = config_->results[type];
    return r.data == nullptr ? nullptr : r.data + size_t{cycle} * r.samples_per_cycle;
  }
  // A per-cycle value; types that are off or have no buffer write into a sink of their own,
  // so a calculation that reads back one of its outputs never sees another's.
  float* Value(uint32_t type, uint32_t cycle) {
    if (Stored(type, cycle)) return config_->results[type].data + cycle;
    return &sinks_[std::min<std::size_t>(type, sinks_.size() - 1)];
  }
  float Read(uint32_t type, uint32_t cycle) const {
    return Stored(type, cycle) ? config_->results[type].data[cycle] : 0.0f;
  }

 private:
  bool Stored(uint32_t type, uint32_t cycle) const {
    return On(type) && config_->results[type].data != nullptr && cycle < config_->cycles;
  }

  AnalysisConfig* config_;
  std::vector<float*> work_;
  std::vector<float> sinks_;
};

// The plug-in types that take part in a loop (state 3 or more), their slots and geometry.
class PluginCalls {
 public:
  PluginCalls(FileData* file, AnalysisConfig* config, uint32_t channel, const CalculationWork& work)
      : file_(file), config_(config), channel_(channel) {
    geometry_ = {work.angle_step,         work.volume,     work.volume_step,
                 work.heat_transfer_area, work.log_volume, work.torque_lever};
    const uint32_t last = std::min(Number_Of_Analysis_Types(), config->number_of_types);
    for (uint32_t type = kNumberOfBuiltinAnalysisTypes; type < last; ++type)
      if (config->requested[type] >= ANALYSIS_REQUESTED) types_.push_back(type);
    slots_.assign(last > kNumberOfBuiltinAnalysisTypes ? last - kNumberOfBuiltinAnalysisTypes : 0, nullptr);
  }
  void Initialise() { Run_Stage(Get_Analysis_Type_Initialise_Function); }
  void Complete() { Run_Stage(Get_Analysis_Type_Complete_Function); }
  void Calculate(uint32_t cycle, float engine_speed) {
    for (uint32_t type : types_) {
      auto f = reinterpret_cast<PluginTypeCalculate>(Get_Analysis_Type_Calculate_Function(type));
      if (f == nullptr) continue;
      PluginGeometry copy = geometry_;
      f(file_, config_, cycle, channel_, type, &copy, Slot(type), cycle + 1, 0, engine_speed, file_->number_of_cycles,
        0);
    }
  }

 private:
  void** Slot(uint32_t type) { return &slots_[type - kNumberOfBuiltinAnalysisTypes]; }
  void Run_Stage(PluginFunction (*getter)(uint32_t)) {
    for (uint32_t type : types_) {
      auto f = reinterpret_cast<PluginTypeInitialise>(getter(type));
      if (f == nullptr) continue;
      PluginGeometry copy = geometry_;
      f(file_, config_, channel_, type, &copy, Slot(type));
    }
  }
  FileData* file_;
  AnalysisConfig* config_;
  uint32_t channel_;
  PluginGeometry geometry_{};
  std::vector<uint32_t> types_;
  std::vector<void*> slots_;
};

// An FFT state released with its owner.
struct FFTState {
  FFTConfig config{};
  FFTState() { Initialise_FFT_Config(&config); }
  ~FFTState() { Free_FFT_Config(&config); }
  FFTState(const FFTState&) = delete;
  FFTState& operator=(const FFTState&) = delete;
  uint32_t Points() const { return FFT_Spectrum_Lines(config.number_of_samples) + 1; }
};

const float* raw_cycle(const FileData* file, uint32_t channel, uint32_t cycle) {
  const ChannelData& c = file->channels[channel];
  return c.data + size_t{cycle} * c.samples_per_cycle;
}

void clear_classification(AnalysisConfig* config) {
  if (config->cycle_classification != nullptr)
    for (uint32_t c = 0; c < config->cycles; ++c) config->cycle_classification[c] = 0;
}

uint8_t* classification_of(AnalysisConfig* config, uint32_t cycle) {
  return config->cycle_classification != nullptr && cycle < config->cycles ? config->cycle_classification + cycle
                                                                           : nullptr;
}

// Falls back to the fixed start of combustion when the named SOC channel cannot be used.
// Returns the SOC channel's index; the channel count when none is used.
uint32_t resolve_soc_channel(FileData* file, uint32_t channel, bool require_loaded) {
  SOCConfig& soc = file->channels[channel].soc_config;
  if (soc.type < SOC_CA_CHANNEL_RISE || soc.type > SOC_CYC_CHANNEL) return file->number_of_channels;
  uint32_t index = file->number_of_channels;
  const bool found = Find_Channel_By_Name(file, soc.channel, 0, &index) == 1;
  bool usable = found;
  if (found && require_loaded && file->channels[index].loaded != 1) {
    logmessage(LOG_WARNING, "Not using channel %s for SOC as it is not loaded\n", soc.channel);
    usable = false;
  }
  if (!usable) {
    soc.type = SOC_FIXED;
    soc.fixed_value = 0.0f;
  }
  return usable ? index : file->number_of_channels;
}

bool configure_fft(FileData* file, uint32_t channel, uint32_t unit_class, float start, float finish, uint32_t cycles,
                   FFTState* state) {
  return Configure_FFT(file, channel, unit_class, start, finish, kHammingWindow, cycles, &state->config);
}

void fill_engine_speed(FileData* file, AnalysisConfig* config, uint32_t channel, Destinations& out) {
  if (!out.On(AT::ENGINE_SPEED) || config->results[AT::ENGINE_SPEED].data == nullptr) return;
  Fill_Engine_Speed_Results(file, config->results[AT::ENGINE_SPEED].data, channel);
}

void run_fft(FFTState& state, const float* data, float speed, float* frequency, float* magnitude) {
  if (data != nullptr && magnitude != nullptr) Calculate_FFT(&state.config, data, speed, false, frequency, magnitude);
}

// The first two steps of both loops: exhaust pressure and the smoothed pressure trace
// (null when MOVING_PRESSURE_AVERAGE is off).
float* exhaust_and_smoothing(const FileData* file, uint32_t c, uint32_t channel, const CalculationWork& work,
                             Destinations& out) {
  if (out.On(AT::AVERAGE_EXHAUST_ABSOLUTE_PRESSURE))
    calculate_average_exhaust_pressure(file, c, channel, kExhaustPressureStart, kExhaustPressureFinish,
                                       out.Value(AT::AVERAGE_EXHAUST_ABSOLUTE_PRESSURE, c));
  float* smoothed_trace = out.Trace(AT::MOVING_PRESSURE_AVERAGE, c);
  if (smoothed_trace != nullptr)
    Calculate_Moving_Pressure_Average(file, c, channel, work.smoothing_half_width, work.smoothing_step,
                                      work.smoothing_divisor, work.smoothing_kernel, smoothed_trace);
  return smoothed_trace;
}

// Gated by MAX_PRESSURE alone: the minimum is computed with it.
void min_max_pressure(const FileData* file, uint32_t c, uint32_t channel, const AnalysisSettings& s,
                      Destinations& out) {
  if (out.On(AT::MAX_PRESSURE))
    Calculate_Min_Max_Pressure(file, c, channel, s.pressure_rise_start_angle, s.pressure_rise_finish_angle,
                               s.pressure_rise_range, out.Value(AT::MIN_PRESSURE, c), out.Value(AT::MIN_PRESSURE_CA, c),
                               out.Value(AT::MAX_PRESSURE, c), out.Value(AT::MAX_PRESSURE_CA, c),
                               out.Value(AT::MAX_PRESSURE_RISE_RATE, c), out.Value(AT::MAX_PRESSURE_RISE_RATE_CA, c),
                               out.Trace(AT::PRESSURE_RISE_RATE, c));
}

// START_OF_COMBUSTION by the channel's own SOC settings; `digital` may be null.
void soc_by_settings(const FileData* file, const AnalysisCollection* collection, uint32_t cycle, uint32_t channel,
                     const float* digital, uint32_t reference, const float* angle_step, float* result) {
  const SOCConfig& soc = file->channels[channel].soc_config;
  Calculate_Start_Of_Combustion(file, collection, cycle, channel, digital, reference, soc.type, soc.start_window,
                                soc.finish_window, soc.fixed_value, AT::START_OF_COMBUSTION, soc.aligned != 0,
                                soc.invert != 0, file->number_of_cycles, angle_step, result);
}

}  // namespace

void Classify_Knock(uint8_t* classification, float value, float knock, float mega_knock) {
  if (classification == nullptr) return;
  if (value > mega_knock)
    *classification |= kCycleMegaKnock;
  else if (value > knock)
    *classification |= kCycleKnock;
}

void Report_Analysis_Progress(const AnalysisProgress* progress, const char* channel_name, float fraction) {
  if (progress == nullptr || progress->reporter == nullptr) return;
  const int value = static_cast<int>(progress->from + (progress->to - progress->from) * fraction);
  char message[128];
  std::snprintf(message, sizeof message, "Analysing Channel %s", channel_name != nullptr ? channel_name : "");
  progress->reporter->Update(value, message);
}

// --- Cylinder pressure ------------------------------------------------------------------------

namespace {

// The work of one pressure loop: calculation states, destinations and plug-ins.
struct PressureLoop {
  FileData* file;
  AnalysisConfig* config;
  const AnalysisCollection* collection;
  uint32_t channel;
  uint32_t soc_reference;  // the SOC channel's index
  const AnalysisSettings& s;
  CalculationWork& work;
  Destinations& out;
  FFTState& fft;
  FFTState& knock_fft;

  void Cycle(uint32_t c);

 private:
  void Knock(uint32_t c, const float* smoothed, float speed);
  void Start_Of_Combustion(uint32_t c, const float* smoothed);
  void Burn(uint32_t c, const float* smoothed);
  void Heat_Release(uint32_t c, const float* smoothed, float speed);
  void Wiebe(uint32_t c);
};

// Steps 16 to 18: the knocking pressure, its factor and energy, and the knock bits.
void PressureLoop::Knock(uint32_t c, const float* smoothed, float speed) {
  if (out.On(AT::PEAK_KNOCKING_PRESSURE)) {
    Calculate_Knock(file, c, channel, work.angle_step, smoothed, s.pkp_start_angle, s.pkp_finish_angle,
                    s.knock_integral_type, s.knock_onset_threshold, out.Value(AT::PEAK_KNOCKING_PRESSURE, c),
                    out.Value(AT::PEAK_KNOCKING_PRESSURE_CA, c), out.Value(AT::KNOCK_INTEGRAL, c),
                    out.Value(AT::KNOCK_ONSET_CA, c), out.Trace(AT::KNOCKING_PRESSURE, c));
    Classify_Knock(classification_of(config, c), out.Read(AT::PEAK_KNOCKING_PRESSURE, c), s.knock_pkp,
                   s.mega_knock_pkp);
  }
  const float* knocking = out.Trace(AT::KNOCKING_PRESSURE, c);
  if (out.On(AT::KNOCK_FACTOR))
    Calculate_Knock_Factor(file, channel, speed, out.Read(AT::MAX_PRESSURE_CA, c), knocking, KnockFactorSettings{},
                           out.Value(AT::KNOCK_FACTOR, c));
  if (out.On(AT::KNOCK_SIGNAL_ENERGY))
    Calculate_Knock_Signal_Energy(file, channel, work.angle_step, speed, out.Read(AT::KNOCK_ONSET_CA, c), knocking,
                                  out.Value(AT::KNOCK_SIGNAL_ENERGY, c));
}

// Step 25: estimated from the pressure trace, or by the channel's SOC settings.
void PressureLoop::Start_Of_Combustion(uint32_t c, const float* smoothed) {
  if (!out.On(AT::START_OF_COMBUSTION)) return;
  float* result = out.Value(AT::START_OF_COMBUSTION, c);
  if (file->channels[channel].soc_config.type == kSocEstimatedFromPressure)
    Estimate_Start_Of_Combustion(file, channel, file->engine.ivc_ca, out.Read(AT::POLY_COMP, c),
                                 out.Read(AT::POLY_EXP, c), out.Read(AT::MAX_PRESSURE_CA, c), work.volume, smoothed,
                                 s.soc_threshold, result);
  else
    soc_by_settings(file, collection, c, channel, nullptr, soc_reference, work.angle_step, result);
}

// Steps 26 to 28: mass fraction burned, burn angles and the centre of gravity.
void PressureLoop::Burn(uint32_t c, const float* smoothed) {
  if (!out.On(AT::MAX_BURN_RATE) && !out.On(AT::BURN_ANGLE_1) && !out.On(AT::CENTRE_OF_GRAVITY)) return;
  const float soc = out.Read(AT::START_OF_COMBUSTION, c);
  const float eeoc = out.Read(AT::EEOC, c);
  float* mfb = out.Trace(AT::MFB, c);
  if (out.On(AT::MAX_BURN_RATE))
    Calculate_Mass_Fraction_Burned(file, c, channel, work.volume, work.volume_step, work.angle_step, s.mfb_n,
                                   s.mfb_model, soc, eeoc, smoothed, out.Value(AT::MAX_BURN_RATE, c),
                                   out.Value(AT::MAX_BURN_RATE_CA, c), mfb);
  if (out.On(AT::BURN_ANGLE_1)) {
    const BurnAngleResults angles = Burn_Angle_Outputs([&](uint32_t type) { return out.Value(type, c); });
    Calculate_Burn_Angles(file, channel, mfb, soc, eeoc, out.Read(AT::KNOCK_ONSET_CA, c), s.interpolate_mfb != 0,
                          angles);
  }
  if (out.On(AT::CENTRE_OF_GRAVITY))
    Calculate_Centre_Of_Gravity(file, channel, out.Read(AT::BURN_ANGLE_10, c), out.Read(AT::BURN_ANGLE_90, c), mfb,
                                out.Value(AT::CENTRE_OF_GRAVITY, c));
}

// Step 29: net and gross heat release rates with wall heat transfer.
void PressureLoop::Heat_Release(uint32_t c, const float* smoothed, float speed) {
  if (!out.On(AT::MAX_HEAT_RELEASE_RATE)) return;
  const HeatReleaseInputs in{
      work.angle_step,         work.volume, work.volume_step, work.heat_transfer_area, out.Trace(AT::MEAN_GAS_TEMP, c),
      out.Trace(AT::GAMMA, c), smoothed};
  const HeatReleaseSettings settings{s.t_ivc,
                                     s.t_wall,
                                     s.R,
                                     out.Read(AT::START_OF_COMBUSTION, c),
                                     out.Read(AT::EEOC, c),
                                     speed,
                                     out.Read(AT::POLY_COMP, c),
                                     out.Read(AT::POLY_EXP, c),
                                     s.heat_release_model,
                                     s.heat_transfer_model,
                                     s.heat_release_window,
                                     s.annand_a};
  const HeatReleaseResults results{
      out.Value(AT::MAX_HEAT_RELEASE_RATE, c),   out.Value(AT::MAX_HEAT_RELEASE_RATE_CA, c),
      out.Value(AT::TOTAL_HEAT_RELEASE, c),      out.Trace(AT::NET_HEAT_RELEASE_RATE, c),
      out.Trace(AT::GROSS_HEAT_RELEASE_RATE, c), out.Trace(AT::H_COEFF, c)};
  Calculate_Heat_Release(file, channel, c, in, settings, results);
}

// Step 31: the Wiebe function fitted to the burn angles.
void PressureLoop::Wiebe(uint32_t c) {
  if (!out.On(AT::WIEBE_A)) return;
  const BurnAngles angles{out.Read(AT::BURN_ANGLE_5, c), out.Read(AT::BURN_ANGLE_10, c), out.Read(AT::BURN_ANGLE_50, c),
                          out.Read(AT::BURN_ANGLE_90, c), out.Read(AT::BURN_ANGLE_95, c)};
  const WiebeGrid grid{s.wiebe_a_start, s.wiebe_a_finish, s.wiebe_a_step,
                       s.wiebe_m_start, s.wiebe_m_finish, s.wiebe_m_step};
  Calculate_Wiebe(file, channel, out.Read(AT::START_OF_COMBUSTION, c), out.Read(AT::EEOC, c), angles, grid,
                  out.Value(AT::WIEBE_A, c), out.Value(AT::WIEBE_M, c), out.Trace(AT::WIEBE_MFB, c));
}

void PressureLoop::Cycle(uint32_t c) {
  const uint32_t n = file->number_of_cycles;
  const float* raw = raw_cycle(file, channel, c);
  float* smoothed_trace = exhaust_and_smoothing(file, c, channel, work, out);
  // Without the smoothed trace the calculations read the measured one.
  const float* smoothed = smoothed_trace != nullptr ? smoothed_trace : raw;
  if (out.On(AT::POLY_EXP))
    Calculate_Polytropic_Coefficient(file, c, channel, work.poly_exp_first, work.poly_exp_count, work.log_volume,
                                     work.poly_exp_scratch, smoothed, out.Value(AT::POLY_EXP, c), nullptr);
  if (out.On(AT::POLY_COMP))
    Calculate_Polytropic_Coefficient(file, c, channel, work.poly_comp_first, work.poly_comp_count, work.log_volume,
                                     work.poly_comp_scratch, smoothed, out.Value(AT::POLY_COMP, c), nullptr);
  if (out.On(AT::MINIMUM_VALUE))
    Calculate_Min_Max_Mean(file, c, channel, out.Value(AT::MINIMUM_VALUE, c), out.Value(AT::MAXIMUM_VALUE, c),
                           out.Value(AT::MEAN_VALUE, c));
  if (out.On(AT::EEOC)) Calculate_EEOC(file, c, channel, &work.eeoc, out.Value(AT::EEOC, c));
  const float* motored = out.Trace(AT::MOTORED_PRESSURE, c);
  if (out.On(AT::MOTORED_PRESSURE))
    Calculate_Motored_Pressure(file, channel, s.motored_pressure_method, s.poly_comp_finish_angle,
                               out.Read(AT::POLY_COMP, c), smoothed, work.volume, out.Trace(AT::MOTORED_PRESSURE, c));
  if (out.On(AT::PRESSURE_RATIO)) {
    const PressureRatioResults ratio{
        out.Value(AT::DIFFERENCE_PRESSURE_INTEGRAL, c), out.Value(AT::DIFFERENCE_PRESSURE_10, c),
        out.Value(AT::NORMALISED_DIFF_PR_50, c),        out.Value(AT::PRESSURE_RATIO_MGMT_10, c),
        out.Value(AT::PRESSURE_RATIO_MGMT_25, c),       out.Value(AT::DILPAR, c),
        out.Trace(AT::DIFFERENCE_PRESSURE, c),          out.Trace(AT::PRESSURE_RATIO, c),
        out.Trace(AT::PRESSURE_RATIO_FRACTION, c)};
    calculate_pressure_ratio(file, c, channel, motored, smoothed, ratio);
  }
  if (out.On(AT::DELTA_P))
    calculate_air_charge(file, channel, s.poly_comp_start_angle, s.poly_comp_finish_angle, s.t_ivc,
                         out.Read(AT::POLY_COMP, c), s.R, work.volume, smoothed, out.Value(AT::DELTA_P, c),
                         out.Value(AT::TRAPPED_MASS, c), out.Value(AT::LOAD, c));
  if (out.On(AT::GROSS_IMEP)) {
    bool deactivated = false;
    const IMEPResults imep{out.Value(AT::GROSS_IMEP, c),
                           out.Value(AT::NET_IMEP, c),
                           out.Value(AT::UPPER_PUMPING_IMEP, c),
                           out.Value(AT::LOWER_PUMPING_IMEP, c),
                           out.Value(AT::PUMPING_IMEP, c),
                           out.Value(AT::INDICATED_TORQUE_NET, c),
                           out.Value(AT::INDICATED_TORQUE, c),
                           out.Trace(AT::ANGULAR_TORQUE, c),
                           nullptr,
                           out.Trace(AT::CRANK_ANGLE_IMEP, c),
                           &deactivated};
    Calculate_IMEP(file, c, channel, work.volume, work.volume_step, work.torque_lever, s.crankcase_pressure,
                   s.imep_method, s.deactivation_delta_p, imep);
    uint8_t* flags = classification_of(config, c);
    if (flags != nullptr)
      Classify_Cycle(flags, out.Read(AT::GROSS_IMEP, c), deactivated, s.misfire_imep, s.slowburn_imep);
  }
  if (out.On(AT::INDICATED_POWER))
    Calculate_Indicated_Power(file, out.Read(AT::INDICATED_TORQUE, c), out.Read(AT::ENGINE_SPEED, c),
                              out.Value(AT::INDICATED_POWER, c), out.Value(AT::INDICATED_POWER_HP, c),
                              out.Value(AT::INDICATED_TORQUE_LBFT, c));
  // The window spans the whole file (cycle c reads its own flag at slot c, not cycle 0's).
  if (out.On(AT::MISFIRE_F) && config->cycle_classification != nullptr)
    Calculate_Misfire(file, 0, c, std::min(n, config->cycles), s.misfire_cycles_f, s.misfire_cycles_m,
                      s.misfire_cycles_s, config->cycle_classification, out.Value(AT::MISFIRE_F, c),
                      out.Value(AT::MISFIRE_M, c), out.Value(AT::MISFIRE_S, c));
  min_max_pressure(file, c, channel, s, out);
  if (out.On(AT::MAX_D2P))
    Calculate_Max_D2P(file, c, channel, s.d2p_window, out.Value(AT::MAX_D2P, c), out.Value(AT::MAX_D2P_CA, c),
                      out.Trace(AT::D2P, c));
  if (out.On(AT::MAX_MEAN_GAS_TEMP))
    Calculate_Gas_Temperature(file, channel, c, work.volume, s.temp_ref_ca, s.t_ivc, 0.0f, s.gas_temp_model, smoothed,
                              out.Value(AT::MAX_MEAN_GAS_TEMP, c), out.Value(AT::MAX_MEAN_GAS_TEMP_CA, c),
                              out.Trace(AT::MEAN_GAS_TEMP, c));
  const float speed = out.Read(AT::ENGINE_SPEED, c);
  Knock(c, smoothed, speed);
  if (out.On(AT::FFT)) run_fft(fft, raw, speed, out.Trace(AT::FFT_FREQUENCY, c), out.Trace(AT::FFT, c));
  if (out.On(AT::FFT_KNOCK_PRESSURE))
    run_fft(knock_fft, out.Trace(AT::KNOCKING_PRESSURE, c), speed, out.Trace(AT::FFT_KNOCK_PRESSURE_FREQUENCY, c),
            out.Trace(AT::FFT_KNOCK_PRESSURE, c));
  if (out.On(AT::KNOCK_C_AND_D))
    Calculate_Knock_C_And_D(file, c, channel, work.angle_step, s.cd_start_angle, s.cd_finish_angle,
                            work.knock_first_derivative, work.knock_second_derivative,
                            work.knock_smoothed_second_derivative, out.Value(AT::KNOCK_C_AND_D, c),
                            out.Value(AT::KNOCK_C_AND_D_CA, c));
  if (out.On(AT::POLYTROPIC_INDICES))
    Calculate_Polytropic_Indices(file, channel, work.volume, smoothed, out.Trace(AT::POLYTROPIC_INDICES, c));
  if (out.On(AT::GAMMA))
    Calculate_Gamma(file, channel, s.gamma_method, out.Read(AT::POLY_COMP, c), out.Read(AT::POLY_EXP, c), s.mfb_n, s.R,
                    out.Trace(AT::POLYTROPIC_INDICES, c), out.Trace(AT::MEAN_GAS_TEMP, c), out.Trace(AT::GAMMA, c));
  if (out.On(AT::EIVC))
    estimate_valve_events(file, channel, work.volume, s.poly_comp_start_angle, s.poly_exp_finish_angle,
                          out.Read(AT::POLY_COMP, c), out.Read(AT::POLY_EXP, c), smoothed, out.Value(AT::EIVC, c),
                          out.Value(AT::EEVO, c), out.Trace(AT::EXTRAPOLATED_CYL_PRESSURE, c));
  Start_Of_Combustion(c, smoothed);
  Burn(c, smoothed);
  Heat_Release(c, smoothed, speed);
  if (out.On(AT::TLA))
    Calculate_TLA(file, c, channel, s.tla_method, s.tla_range, work.tla_angles, work.tla_pressures,
                  out.Read(AT::MAX_PRESSURE_CA, c), smoothed, out.Value(AT::TLA, c), out.Trace(AT::POLYFIT, c));
  Wiebe(c);
}

}  // namespace

void Analyse_Cycles(FileData* file, AnalysisConfig* config, AnalysisCollection* collection,
                    const AnalysisProgress* progress) {
  Analyse_Cycles_Gathering(file, config, collection, progress, nullptr);
}

bool Analyse_Cycles_Gathering(FileData* file, AnalysisConfig* config, AnalysisCollection* collection,
                              const AnalysisProgress* progress, RunningSampleStatistics* running) {
  if (!valid_loop(file, config, config ? config->channel : 0)) return false;
  const uint32_t channel = config->channel;
  const ChannelData& ch = file->channels[channel];
  if (ch.samples_per_cycle == 0 || ch.data == nullptr) return false;

  CalculationWork work{};
  if (!Prepare_Calculation_Work(file, config, &work)) {
    Release_Calculation_Work(&work);
    return false;
  }
  Destinations out(config);
  PluginCalls plugins(file, config, channel, work);
  const uint32_t soc_reference = resolve_soc_channel(file, channel, true);
  const AnalysisSettings& s = config->settings;
  FFTState fft, knock_fft;
  if (out.On(AT::FFT))
    configure_fft(file, channel, kFrequencyUnitKHz, s.fft_start_window, s.fft_finish_window, 1, &fft);
  if (out.On(AT::FFT_KNOCK_PRESSURE))
    configure_fft(file, channel, kFrequencyUnitKHz, s.pkp_start_angle, s.pkp_finish_angle, 1, &knock_fft);
  plugins.Initialise();
  clear_classification(config);

  const uint32_t samples = ch.samples_per_cycle;
  bool allocated = true;
  for (uint32_t type : kPressureWorkTraces) allocated = out.Add_Work(type, samples) && allocated;
  allocated = out.Add_Work(AT::FFT_KNOCK_PRESSURE, knock_fft.Points()) &&
              out.Add_Work(AT::FFT_KNOCK_PRESSURE_FREQUENCY, knock_fft.Points()) &&
              out.Add_Work(AT::FFT, fft.Points()) && out.Add_Work(AT::FFT_FREQUENCY, fft.Points()) && allocated;
  fill_engine_speed(file, config, channel, out);

  if (allocated) {
    PressureLoop loop{file, config, collection, channel, soc_reference, s, work, out, fft, knock_fft};
    const uint32_t cycles = file->number_of_cycles;
    for (uint32_t c = 0; c < cycles; ++c) {
      loop.Cycle(c);
      plugins.Calculate(c, out.Read(AT::ENGINE_SPEED, c));
      // The cycle's samples are still in the cache: its share of the sample statistics now
      // spares reading every cycle from memory again.
      if (running != nullptr) Add_Running_Statistics(running, ch.data + size_t{c} * samples);
      Report_Analysis_Progress(progress, ch.name, static_cast<float>(c) / static_cast<float>(cycles));
    }
  }
  // Plug-ins complete with the geometry still alive.
  plugins.Complete();
  Release_Calculation_Work(&work);
  return allocated;
}

// --- Other signals ----------------------------------------------------------------------------

namespace {

// The work of one signal loop.
struct SignalLoop {
  FileData* file;
  AnalysisConfig* config;
  const AnalysisCollection* collection;
  uint32_t channel;
  uint32_t soc_reference;
  const AnalysisSettings& s;
  CalculationWork& work;
  Destinations& out;
  FFTState& tooth_fft;
  float ivo_reference;
  float evc_reference;
  uint32_t tooth_speed_done = 0;  // cycles whose TOOTH_SPEED trace is computed

  void Cycle(uint32_t c);

 private:
  void Digital(uint32_t c, float speed);
  void Knock_Boss(uint32_t c);
  void Tooth_Speed_Through(uint32_t last);
  void Tooth_Period_Spectrum(uint32_t c, float speed);
};

// Steps 4 to 8: the digitised signal and what is read from its edges.
void SignalLoop::Digital(uint32_t c, float speed) {
  const ChannelData& ch = file->channels[channel];
  float* digital = out.Trace(AT::DIGITAL_SIGNAL, c);
  if (out.On(AT::DIGITAL_SIGNAL))
    Digitise_Channel(file, c, channel, ch.digital.type, ch.digital.set_high, ch.digital.clear_low, ch.digital.filter,
                     digital);
  if (out.On(AT::START_OF_COMBUSTION))
    soc_by_settings(file, collection, c, channel, digital, soc_reference, work.angle_step,
                    out.Value(AT::START_OF_COMBUSTION, c));
  if (out.On(AT::START_OF_INJECTION_1)) {
    InjectionResults injections{};
    for (uint32_t k = 0; k < kMaxInjections; ++k) {
      injections.start[k] = out.Value(AT::START_OF_INJECTION_1 + k, c);
      injections.end[k] = out.Value(AT::END_OF_INJECTION_1 + k, c);
      injections.duration[k] = out.Value(AT::INJECTOR_DURATION_1 + k, c);
      if (k + 1 < kMaxInjections) injections.separation[k] = out.Value(AT::INJECTOR_SEPARATION_1 + k, c);
    }
    injections.number = out.Value(AT::NUMBER_OF_INJECTIONS, c);
    Calculate_Injection_Timing(file, channel, speed, digital, s.injector_start_window, s.injector_finish_window,
                               s.align_injections_to_tdc != 0, s.max_number_of_injections, injections);
  }
  if (out.On(AT::CAM_EDGE_1)) {
    float* edges[8];
    for (uint32_t k = 0; k < 8; ++k) edges[k] = out.Value(AT::CAM_EDGE_1 + k, c);
    Calculate_Cam_Edges(file, channel, digital, edges);
  }
  if (out.On(AT::CAM_ADVANCE)) {
    float edges[8];
    for (uint32_t k = 0; k < 8; ++k) edges[k] = out.Read(AT::CAM_EDGE_1 + k, c);
    Calculate_Cam_Angle(file, channel, ch.camshaft.edge, ch.camshaft.reference_angle, ch.camshaft.offset, edges,
                        out.Value(AT::CAM_ANGLE, c), out.Value(AT::CAM_ADVANCE, c));
  }
}

// Step 9 with its classification: both the factor and the integral may set knock bits.
void SignalLoop::Knock_Boss(uint32_t c) {
  if (!out.On(AT::KNOCK_BOSS_INTEGRAL)) return;
  Calculate_Knock_Boss_Factor(file, c, channel, work.angle_step, s.knock_boss_reference_start_window,
                              s.knock_boss_reference_finish_window, s.knock_boss_start_window,
                              s.knock_boss_finish_window, out.Value(AT::KNOCK_BOSS_INTEGRAL, c),
                              out.Value(AT::KNOCK_BOSS_FACTOR, c));
  uint8_t* flags = classification_of(config, c);
  Classify_Knock(flags, out.Read(AT::KNOCK_BOSS_FACTOR, c), s.knock_kbf, s.mega_knock_kbf);
  Classify_Knock(flags, out.Read(AT::KNOCK_BOSS_INTEGRAL, c), s.knock_knkbint, s.mega_knock_knkbint);
}

// A cycle's tooth speed reads only its own samples, so the spectrum's later cycles can be
// computed ahead of their own step; each is computed once.
void SignalLoop::Tooth_Speed_Through(uint32_t last) {
  for (; tooth_speed_done <= last && tooth_speed_done < file->number_of_cycles; ++tooth_speed_done)
    calculate_tooth_speed(file, tooth_speed_done, channel, out.Trace(AT::TOOTH_SPEED, tooth_speed_done));
}

// Step 16: one spectrum over the stored tooth speeds of ten cycles from c on; a work trace
// holds only one cycle.
void SignalLoop::Tooth_Period_Spectrum(uint32_t c, float speed) {
  if (!out.On(AT::FFT_TOOTH_PERIOD) || c + kToothPeriodCycles >= file->number_of_cycles ||
      out.State(AT::TOOTH_SPEED) < ANALYSIS_REQUESTED)
    return;
  Tooth_Speed_Through(c + kToothPeriodCycles - 1);
  run_fft(tooth_fft, out.Trace(AT::TOOTH_SPEED, c), speed, out.Trace(AT::FFT_TOOTH_PERIOD_FREQUENCY, c),
          out.Trace(AT::FFT_TOOTH_PERIOD, c));
}

void SignalLoop::Cycle(uint32_t c) {
  const uint32_t previous = c == 0 ? 0 : c - 1;
  const float speed = out.Read(AT::ENGINE_SPEED, c);
  exhaust_and_smoothing(file, c, channel, work, out);
  min_max_pressure(file, c, channel, s, out);
  Digital(c, speed);
  Knock_Boss(c);
  const float* digital = out.Trace(AT::DIGITAL_SIGNAL, c);
  if (out.On(AT::MISSING_TOOTH_1))
    Calculate_Missing_Tooth(
        file, channel, digital,
        MissingToothResults{out.Value(AT::MISSING_TOOTH_1, c), out.Value(AT::MISSING_TOOTH_2, c),
                            out.Value(AT::MISSING_TOOTH_RATIO_MIN, c), out.Value(AT::MISSING_TOOTH_RATIO_MAX, c),
                            out.Value(AT::TOOTH_GAP_RATIO_MIN, c), out.Value(AT::TOOTH_GAP_RATIO_MAX, c)});
  if (out.On(AT::DWELL_TIME))
    Calculate_Dwell_Time(file, c, channel, file->channels[channel].type == CHANNEL_SPKPRICURR, digital, speed,
                         out.Value(AT::DWELL_TIME, c), out.Value(AT::MAX_COIL_CURRENT, c));
  if (out.On(AT::MAX_PRESSURE_IVO))
    Calculate_Max_Pressure_IVO(file, c, previous, channel, ivo_reference, out.Value(AT::MAX_PRESSURE_IVO, c),
                               out.Value(AT::MAX_PRESSURE_IVO_CA, c));
  if (out.On(AT::MIN_PRESSURE_EVC))
    Calculate_Min_Pressure_EVC(file, c, previous, channel, evc_reference, out.Value(AT::MIN_PRESSURE_EVC, c),
                               out.Value(AT::MIN_PRESSURE_EVC_CA, c));
  if (out.On(AT::MINIMUM_VALUE))
    Calculate_Min_Max_Mean(file, c, channel, out.Value(AT::MINIMUM_VALUE, c), out.Value(AT::MAXIMUM_VALUE, c),
                           out.Value(AT::MEAN_VALUE, c));
  if (out.On(AT::TOOTH_SPEED)) Tooth_Speed_Through(c);
  Tooth_Period_Spectrum(c, speed);
  if (out.On(AT::VALVE_ACCEL))
    calculate_valve_lift_maxima(
        file, c, previous, channel,
        ValveLiftResults{out.Value(AT::MAX_VALVE_LIFT, c), out.Value(AT::MAX_VALVE_LIFT_CA, c),
                         out.Value(AT::MAX_VALVE_VELOCITY, c), out.Value(AT::MAX_VALVE_VELOCITY_CA, c),
                         out.Value(AT::MAX_VALVE_ACCEL, c), out.Value(AT::MAX_VALVE_ACCEL_CA, c),
                         out.Trace(AT::VALVE_VELOCITY, c), out.Trace(AT::VALVE_ACCEL, c)});
}

}  // namespace

void Analyse_Signal_Cycles(FileData* file, AnalysisConfig* config, AnalysisCollection* collection, uint32_t channel,
                           const AnalysisProgress* progress) {
  if (!valid_loop(file, config, channel) || collection == nullptr) return;
  const ChannelData& ch = file->channels[channel];
  const bool two_stroke = file->engine.number_of_strokes == 2;
  const float spectrum_start = two_stroke ? -180.0f : -360.0f;
  const float spectrum_finish = -spectrum_start;
  FFTState tooth_fft;

  // The geometry arrays exist only for crank-angle channels; others run without them.
  CalculationWork work{};
  if (Is_Calculation_Channel(file, channel)) {
    AnalysisConfig own = *config;
    own.channel = channel;
    Prepare_Calculation_Work(file, &own, &work);
  }
  Destinations out(config);
  PluginCalls plugins(file, config, channel, work);
  const uint32_t soc_reference = resolve_soc_channel(file, channel, false);
  const AnalysisSettings& s = config->settings;
  if (out.On(AT::FFT_TOOTH_PERIOD))
    configure_fft(file, channel, kFrequencyUnitHz, spectrum_start, spectrum_finish, kToothPeriodCycles, &tooth_fft);
  plugins.Initialise();
  clear_classification(config);

  const uint32_t samples = ch.samples_per_cycle;
  bool allocated = true;
  for (uint32_t type : kSignalWorkTraces) allocated = out.Add_Work(type, samples) && allocated;
  allocated = out.Add_Work(AT::FFT_TOOTH_PERIOD, tooth_fft.Points()) &&
              out.Add_Work(AT::FFT_TOOTH_PERIOD_FREQUENCY, tooth_fft.Points()) && allocated;
  fill_engine_speed(file, config, channel, out);

  SignalLoop loop{file,
                  config,
                  collection,
                  channel,
                  soc_reference,
                  s,
                  work,
                  out,
                  tooth_fft,
                  Max_Pressure_IVO_Reference(file->engine.number_of_strokes),
                  Min_Pressure_EVC_Reference(file->engine.number_of_strokes)};
  const uint32_t cycles = file->number_of_cycles;
  for (uint32_t c = 0; allocated && ch.data != nullptr && c < cycles; ++c) {
    loop.Cycle(c);
    plugins.Calculate(c, out.Read(AT::ENGINE_SPEED, c));
    Report_Analysis_Progress(progress, ch.name, static_cast<float>(c) / static_cast<float>(cycles));
  }
  // Plug-ins complete with the geometry still alive.
  plugins.Complete();
  Release_Calculation_Work(&work);
}

// --- Spectra of the raw signal ----------------------------------------------------------------

void Analyse_Channel_Spectra(FileData* file, AnalysisConfig* config, uint32_t channel,
                             const AnalysisProgress* /*progress*/) {
  if (!valid_loop(file, config, channel)) return;
  const ChannelData& ch = file->channels[channel];
  Destinations out(config);
  const AnalysisSettings& s = config->settings;
  FFTState fft, reference;
  if (out.On(AT::FFT))
    configure_fft(file, channel, kFrequencyUnitKHz, s.fft_start_window, s.fft_finish_window, 1, &fft);
  if (out.On(AT::FFT_REFERENCE))
    configure_fft(file, channel, kFrequencyUnitKHz, s.fft_reference_start, s.fft_reference_finish, 1, &reference);
  fill_engine_speed(file, config, channel, out);
  if (!out.Add_Work(AT::FFT, fft.Points()) || !out.Add_Work(AT::FFT_FREQUENCY, fft.Points()) ||
      !out.Add_Work(AT::FFT_REFERENCE, reference.Points()) ||
      !out.Add_Work(AT::FFT_REFERENCE_FREQUENCY, reference.Points()) || ch.data == nullptr)
    return;
  struct Pass {
    uint32_t magnitude, frequency;
    FFTState& state;
    const char* label;
  };
  for (const Pass& pass :
       {Pass{AT::FFT, AT::FFT_FREQUENCY, fft, "FFT\n"},
        Pass{AT::FFT_REFERENCE, AT::FFT_REFERENCE_FREQUENCY, reference, "FFT (Reference Window)\n"}}) {
    if (!out.On(pass.magnitude)) continue;
    logmessage(LOG_NOTICE, "%s", pass.label);
    for (uint32_t c = 0; c < file->number_of_cycles; ++c)
      run_fft(pass.state, raw_cycle(file, channel, c), out.Read(AT::ENGINE_SPEED, c), out.Trace(pass.frequency, c),
              out.Trace(pass.magnitude, c));
  }
}
