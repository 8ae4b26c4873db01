/*
 * Computes gas temperature, gamma, wall heat transfer and heat release for the samples of one
 * engine cycle between inlet valve closing and exhaust valve opening. The routines form a chain
 * through caller-supplied arrays: the temperature trace can feed the gamma calculation, and heat
 * release takes temperature and gamma as inputs. Each turns the engine's angles into sample
 * indices in the same way, through window_of. Pressures are in bar and volumes in mm3 until the
 * constants below scale them. Nothing is kept between calls, and an output pointer may be null
 * when that result is not wanted.
 */
#include "analysis/heat_release.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis_settings.h"
#include "analysis/calc_context.h"
#include "analysis/lookups.h"

namespace {

// Polytropic exponents that temperature_scale falls back on for GAS_TEMP_REF_CA when the gamma
// passed in is below 1.
constexpr float kSparkIgnitionRefExponent = 1.32f;
constexpr float kOtherRefExponent = 1.35f;
constexpr float kAmbientTemperature = 293.15f;  // K
constexpr float kTrappedFraction = 0.9f;        // of the swept volume at -180 deg
constexpr float kBar = 1e5f;                    // Pa
constexpr float kCubicMillimetre = 1e-9f;       // m3
constexpr float kSquareMillimetre = 1e-6f;      // m2

bool is_compression_ignition(uint32_t type) {
  return type == ENGINE_DIRECT_INJECTION_DIESEL || type == ENGINE_INDIRECT_INJECTION_DIESEL;
}
bool is_spark_ignition(uint32_t type) {
  return type == ENGINE_SPARK_IGNITION || type == ENGINE_DIRECT_INJECTION_SPARK_IGNITION;
}

// Brunt's gamma of a temperature.
float brunt_gamma(uint32_t engine_type, float t) {
  // At 1000 K the correction is -0.06 + 0.01, giving 1.300 for compression ignition and 1.288 for
  // the other engines.
  const float base = is_compression_ignition(engine_type) ? 1.35f : 1.338f;
  return base - 6e-5f * t + 1e-8f * t * t;
}

// The sample window the traces cover.
struct Window {
  // Sample indices within a cycle, tdc being the sample at 0 deg. The evo sample is included in
  // the temperature and gamma traces but excluded from heat release.
  uint32_t ivc, evo, tdc;
};
Window window_of(const FileData* file, uint32_t channel) {
  return {Theta_To_Channel_Sample(file, file->engine.ivc_ca, channel),
          Theta_To_Channel_Sample(file, file->engine.evo_ca, channel), Theta_To_Channel_Sample(file, 0.0f, channel)};
}

// Scale factor E of T = p V E; 0 when the reference is not positive.
float temperature_scale(const FileData* file, uint32_t channel, uint32_t cycle, const float* volume,
                        const float* pressure, const Window& w, float temp_ref_ca, float t_ivc, float gamma,
                        int32_t model) {
  switch (model) {
    case GAS_TEMP_REF_CA: {
      const uint32_t f = Theta_To_Channel_Sample(file, temp_ref_ca, channel);
      const float n = gamma >= 1.0f                          ? gamma
                      : is_spark_ignition(file->engine.type) ? kSparkIgnitionRefExponent
                                                             : kOtherRefExponent;
      // Written as a negated comparison so that a NaN pressure or volume is rejected along with
      // zero and negative values.
      if (!(pressure[f] > 0.0f && volume[f] > 0.0f)) return 0.0f;
      // The IVC temperature is carried to the reference sample along a polytrope, then divided by
      // p V there so that T = p V E returns it. With a volume ratio of 2, n = 1.32 and 300 K at
      // IVC, the reference temperature is about 374 K.
      return std::pow(volume[w.ivc] / volume[f], n - 1.0f) * t_ivc / (pressure[f] * volume[f]);
    }
    case GAS_TEMP_IVC:
      if (!(pressure[w.ivc] > 0.0f && volume[w.ivc] > 0.0f)) return 0.0f;
      return t_ivc / (pressure[w.ivc] * volume[w.ivc]);
    case GAS_TEMP_AVL_THERMO1: {
      float sum = 0.0f;
      for (float angle : {-180.0f, -179.0f, -178.0f}) {
        // Pressure comes from the channel's own data here, not from the pressure argument, which
        // this model leaves unread.
        sum += Get_Channel_Value(file, cycle, static_cast<uint32_t>(Theta_To_Sample(file, angle)), channel);
      }
      const float mean = sum / 3.0f;
      if (!(mean > 0.0f)) return 0.0f;
      // Ideal-gas scaling from an assumed filling: gas occupying 0.9 of the swept volume at the
      // mean pressure comes out at exactly 293.15 K.
      return kAmbientTemperature / (kTrappedFraction * file->engine.swept_volume * mean);
    }
    default: return 0.0f;
  }
}

}  // namespace

void Calculate_Gas_Temperature(const FileData* file, uint32_t channel, uint32_t cycle, const float* volume,
                               float temp_ref_ca, float t_ivc, float gamma, int32_t gas_temp_model,
                               const float* pressure, float* maximum, float* maximum_ca, float* trace) {
  if (!Is_Calculation_Cycle(file, channel, cycle) || volume == nullptr || pressure == nullptr) return;
  const uint32_t n = file->channels[channel].samples_per_cycle;
  const Window w = window_of(file, channel);
  // The scale is worked out only for a window in order, since it reads samples at the window's
  // edge. A scale of 0 makes the whole trace and the maximum 0.
  const float e = w.ivc <= w.evo ? temperature_scale(file, channel, cycle, volume, pressure, w, temp_ref_ca, t_ivc,
                                                     gamma, gas_temp_model)
                                 : 0.0f;
  float largest = 0.0f;
  uint32_t at = 0;
  for (uint32_t i = w.ivc; i <= w.evo; ++i) {
    const float t = volume[i] * pressure[i] * e;
    if (trace != nullptr) trace[i] = t;
    // The strict comparison keeps the earliest of equal maxima. If no temperature is above 0, the
    // maximum is 0 and its angle is that of sample 0.
    if (t > largest) {
      largest = t;
      at = i;
    }
  }
  if (trace != nullptr && w.evo < w.ivc) {
    std::fill_n(trace, n, 0.0f);
  } else if (trace != nullptr) {
    // Outside the window the trace is held flat at its edge values, which the loop must have
    // written first. With IVC at sample 100, samples 0 to 99 take the value of sample 100.
    std::fill_n(trace, w.ivc, trace[w.ivc]);
    std::fill(trace + w.evo + 1, trace + n, trace[w.evo]);
  }
  if (maximum != nullptr) *maximum = largest;
  if (maximum_ca != nullptr) *maximum_ca = Get_Channel_Theta(file, at, channel);
}

void Calculate_Gamma(const FileData* file, uint32_t channel, int32_t gamma_method, float poly_comp, float poly_exp,
                     float mfb_n, float R, const float* indices, const float* temperature, float* trace) {
  if (!Is_Calculation_Channel(file, channel) || trace == nullptr) return;
  const bool reads_indices = gamma_method == GAMMA_MEASURED;
  // Lists the methods whose formula uses t, including 0 and the values above the last constant,
  // which end in the default branch. A new temperature-based method must be added here, or it
  // would be evaluated at t = 0.
  const bool reads_temperature = gamma_method == GAMMA_KULZER || gamma_method == GAMMA_AIR ||
                                 gamma_method == GAMMA_INDOLENE || gamma_method == GAMMA_PROPANE ||
                                 gamma_method == GAMMA_HAYES || gamma_method == GAMMA_CHANG ||
                                 gamma_method == GAMMA_BRUNT || gamma_method == 0 || gamma_method > GAMMA_AVL_THERM1_A;
  if ((reads_indices && indices == nullptr) || (reads_temperature && temperature == nullptr)) return;

  const uint32_t n = file->channels[channel].samples_per_cycle;
  const uint32_t type = file->engine.type;
  const bool ci = is_compression_ignition(type);
  const Window w = window_of(file, channel);
  // Unlike the temperature trace, gamma stays 0 outside the window.
  std::fill_n(trace, n, 0.0f);
  for (uint32_t i = w.ivc; i <= w.evo; ++i) {
    const float t = reads_temperature ? temperature[i] : 0.0f;
    // The TDC sample itself already counts as expansion.
    const bool compression = i < w.tdc;
    float g;
    switch (gamma_method) {
      // The bracket acts as a specific heat at constant volume that rises with temperature. With R
      // = 287 and t = 1000 it is 881.45, so gamma is about 1.326.
      case GAMMA_KULZER: g = 1.0f + R / (0.22785f * t + 653.6f); break;
      case GAMMA_MEASURED_MEAN:
      case GAMMA_AVL_THERM1_CALC: g = compression ? poly_comp : poly_exp; break;
      case GAMMA_MEASURED: g = indices[i]; break;
      case GAMMA_AIR: g = 1.4f - 8e-5f * t; break;
      case GAMMA_SPECIFIED: g = mfb_n; break;
      case GAMMA_INDOLENE: g = 1.392f - 8.13e-5f * t; break;
      case GAMMA_PROPANE: g = 1.375f - 6.99e-5f * t; break;
      case GAMMA_HAYES: {
        // Specific heat over R from the low- or high-temperature polynomial.
        const double x = t;
        const double c = x < 1000.0 ? 3.6359 - 0.00133735 * x + 3.29421e-6 * x * x - 1.9112e-9 * x * x * x +
                                          2.75462e-13 * x * x * x * x
                                    : 3.04473 + 0.00133805 * x - 4.88256e-7 * x * x + 8.55475e-11 * x * x * x -
                                          5.701327e-15 * x * x * x * x;
        // With c = cp / R, c - 1 is cv / R, so the quotient is gamma; c = 3.5 would give 1.4. A
        // temperature of exactly 1000 uses the second polynomial.
        g = static_cast<float>(c / (c - 1.0));
        break;
      }
      case GAMMA_CHANG: {
        const double x = t;
        g = static_cast<float>(1.396 - 1.436e-4 * x + 6.207e-8 * x * x - 9.967e-12 * x * x * x);
        break;
      }
      case GAMMA_AVL_THERM1_FIXED:
        g = type == ENGINE_DIRECT_INJECTION_SPARK_IGNITION ? 1.35f : ci ? 1.37f : 1.32f;
        break;
      case GAMMA_AVL_THERM1_A:
        if (type == ENGINE_DIRECT_INJECTION_SPARK_IGNITION) {
          g = compression ? 1.35f : 1.30f;
        } else if (ci) {
          g = compression ? 1.37f : 1.30f;
        } else {
          g = compression ? 1.32f : 1.27f;
        }
        break;
      default: g = brunt_gamma(type, t); break;
    }
    trace[i] = g;
  }
}

float Heat_Transfer_Coefficient(const HeatTransferState& s, float temperature, float pressure, float volume,
                                float gamma) {
  const double t = temperature, p = pressure, tw = s.t_wall, sp = s.piston_speed;
  const double b = s.bore * 1e-3;
  // The correlations raise t and p to fractional and negative powers, so values that are not
  // positive give a coefficient of 0.
  if (!(t > 0.0) || !(p > 0.0)) return 0.0f;
  switch (s.model) {
    case HT_ANNAND: {
      // A gamma of 1 would make the specific heat R / (1 - 1 / gamma) below divide by zero.
      if (!(gamma > 0.0f) || gamma == 1.0f || !(s.R > 0.0f)) return 0.0f;
      const double mu = 4.702e-7 * std::pow(t, 0.645);
      // Reynolds number from the ideal-gas density p / (R T), the bore in metres and the mean
      // piston speed.
      const double re = p * kBar / (s.R * t) * b * sp / mu;
      const double k = s.R / (1.0 - 1.0 / gamma) * mu / 0.7;
      // Radiation factor: first_law multiplies the coefficient by T - Tw, which restores c (T^4 -
      // Tw^4) for this part.
      const double c = is_spark_ignition(s.engine_type) ? 4.2e-9 : 3.2256e-8;
      // (T^4 - Tw^4) / (T - Tw) in its factored form, defined at T = Tw.
      return static_cast<float>(c * (t * t + tw * tw) * (t + tw) + s.annand_a * k / b * std::pow(re, 0.7));
    }
    case HT_WOSCHNI:
    case HT_WOSCHNI_GT: {
      if (!(s.ivc_pressure > 0.0f && s.ivc_volume > 0.0f) || !(volume > 0.0f)) return 0.0f;
      double c2 = s.engine_type == ENGINE_INDIRECT_INJECTION_DIESEL ? 0.00622 : 0.00324;
      // The GT variant replaces the engine-dependent constant: before combustion starts, only the
      // piston term drives the gas velocity.
      if (s.model == HT_WOSCHNI_GT) c2 = s.combustion ? 0.00324 : 0.0;
      // Gas velocity from the piston and from the pressure rise over the motored pressure,
      // the latter as a ratio to the IVC pressure: one unit for both.
      const double motored = std::pow(static_cast<double>(s.ivc_volume) / volume, 1.3) * s.ivc_pressure;
      const double reference = static_cast<double>(s.ivc_temperature) / s.ivc_pressure / s.ivc_volume;  // K/(bar mm3)
      // Pressure below the motored curve can turn the sum negative, and a negative base raised to
      // 0.8 would give NaN, hence the floor at 0.
      const double w = std::max(0.0, c2 * reference * s.swept_volume * (p - motored) + 2.28 * sp);
      // The factor 100 converts bar to kPa.
      return static_cast<float>(3.26 * std::pow(b, -0.2) * std::pow(100.0 * p, 0.8) * std::pow(t, -0.55) *
                                std::pow(w, 0.8));
    }
    case HT_HOHENBERG:
      if (!(volume > 0.0f)) return 0.0f;
      return static_cast<float>(129.8 * std::pow(volume * 1e-9, -0.06) * std::pow(p, 0.8) * std::pow(t, -0.4) *
                                std::pow(sp + 1.4, 0.8));
    case HT_EICHELBERG: return static_cast<float>(2.43 * std::cbrt(sp) * std::sqrt(p * t));
    case HT_NUSSELT: return static_cast<float>(0.99 * (1.0 + 1.24 * sp) * std::cbrt(p * p * t));
    case HT_BRILING: return static_cast<float>(0.99 * (3.5 + 0.185 * sp) * std::cbrt(p * p * t));
    // An unknown model transfers no heat, so in first_law the gross rate then equals the net rate.
    default: return 0.0f;
  }
}

namespace {

// Rates for one sample. Only first_law fills h; the other two models return 0 there.
struct Rates {
  float net, gross, h;
};

// Everything the per-sample models read.
struct HeatReleaseCycle {
  // Built once per Calculate_Heat_Release call; in and s are references to the caller's records,
  // so it must not outlive that call.
  const FileData* file;
  uint32_t channel;
  uint32_t cycle;
  const HeatReleaseInputs& in;
  const HeatReleaseSettings& s;
  Window w;
  uint32_t soc;
  HeatTransferState transfer;
};

// Net rate from the first law; the gross rate adds the heat lost to the walls during the
// degree, h A (T - Tw) over the time one degree takes at the cycle's speed.
Rates first_law(const HeatReleaseCycle& c, uint32_t i) {
  const HeatReleaseInputs& in = c.in;
  const float gamma = in.gamma[i];
  const float t = in.temperature[i];
  const float p = in.pressure[i];
  Rates r{0.0f, 0.0f, 0.0f};
  // When this test fails the net rate stays 0, yet the wall loss is still added to the gross rate.
  if (gamma > 1.0f && in.angle_step[i] != 0.0f) {
    // One bar mm3 is 1e-4 J. A 1 bar rise over 1 deg at a constant 50000 mm3 and gamma 1.35 gives
    // 5 / 0.35, about 14.3 J/deg.
    const float scale = kBar * kCubicMillimetre / ((gamma - 1.0f) * in.angle_step[i]);
    r.net = (in.volume[i] * (in.pressure[i + 1] - p) + gamma * p * in.volume_step[i]) * scale;
  }
  // A copy, because the shared state is const and the combustion flag changes from sample to
  // sample.
  HeatTransferState transfer = c.transfer;
  transfer.combustion = i >= c.soc;
  r.h = Heat_Transfer_Coefficient(transfer, t, p, in.volume[i], gamma);
  // One revolution per minute is 6 deg/s, so 3000 rpm gives 18000 deg/s. Without a positive speed
  // no wall loss is added.
  const float degrees_per_second = 6.0f * c.s.engine_speed;
  const float wall =
      degrees_per_second > 0.0f ? r.h * in.area[i] * kSquareMillimetre * (t - c.s.t_wall) / degrees_per_second : 0.0f;
  r.gross = r.net + wall;
  return r;
}

// Pressure rise against the polytrope from the sample before: Brunt's gamma for the net
// rate, the measured exponents for the gross rate.
Rates poly_first(const HeatReleaseCycle& c, uint32_t i) {
  const HeatReleaseInputs& in = c.in;
  const float gamma = brunt_gamma(c.file->engine.type, in.temperature[i]);
  const float n = i < c.w.tdc ? c.s.poly_comp : c.s.poly_exp;
  // Mean volume of the step per degree, in m3. Sample i - 1 is read here and below, so i must be
  // at least 1.
  const float k = (in.volume[i - 1] + in.volume[i]) / in.angle_step[i - 1] * 0.5f * kCubicMillimetre;
  const float ratio = in.volume[i - 1] / in.volume[i];
  const float p = in.pressure[i] * kBar;
  const float before = in.pressure[i - 1] * kBar;
  // Both rates divide by Brunt's gamma - 1 and differ only in the exponent of the expected
  // pressure. From 20 bar, a ratio of 1.02 and an exponent of 1.3 lead to about 20.52 bar; a
  // measured 21 bar leaves 0.48 bar as combustion rise.
  return {(p - std::pow(ratio, gamma) * before) * k / (gamma - 1.0f),
          (p - std::pow(ratio, n) * before) * k / (gamma - 1.0f), 0.0f};
}

// Central differences over +/- 1 deg of the raw pressure and the volume per unit swept
// volume; the gross rate in J/deg.
Rates thermo1(const HeatReleaseCycle& c, uint32_t i, uint32_t d) {
  const FileData* file = c.file;
  const float vs = file->engine.swept_volume;
  if (!(vs > 0.0f)) return {0.0f, 0.0f, 0.0f};
  const uint32_t end = std::max(Get_Channel_Theta_End(file, c.channel), Get_Theta_Table_Span(file));
  const uint32_t g = Get_Channel_Sample_Theta_Index(file, i, c.channel);
  // Both neighbours are clamped to the data. The test on g also prevents the unsigned subtraction
  // from wrapping when g is smaller than d.
  const uint32_t ahead = std::min(g + d, end - 1);
  const uint32_t behind = g >= d ? g - d : 0;
  // Gamma is stored per channel sample while this model works on theta indices, so it is
  // interpolated at g.
  const float gamma = Interpolate_Channel_Values(file, g, c.channel, c.in.gamma);
  if (gamma == 1.0f) return {0.0f, 0.0f, 0.0f};
  const float p0 = Get_Channel_Value(file, c.cycle, g, c.channel);
  const float p_ahead = Get_Channel_Value(file, c.cycle, ahead, c.channel);
  const float p_behind = Get_Channel_Value(file, c.cycle, behind, c.channel);
  const float v = Get_Channel_Volume(file, c.channel, g) / vs;
  const float v_ahead = Get_Channel_Volume(file, c.channel, ahead) / vs;
  const float v_behind = Get_Channel_Volume(file, c.channel, behind) / vs;
  // The 0.5 turns the 2 deg difference into a rate per degree, and 0.001 turns J into kJ, giving
  // kJ per m3 of swept volume and degree.
  const float net =
      0.5f * 0.001f / (gamma - 1.0f) * (gamma * p0 * kBar * (v_ahead - v_behind) + v * (p_ahead - p_behind) * kBar);
  // Gross is the net rate scaled to the engine, with no wall loss: 20 kJ/(m3 deg) at 500000 mm3 is
  // 10 J/deg.
  return {net, net * vs * kCubicMillimetre / 0.001f, 0.0f};
}

void put(float* trace, uint32_t i, float value) {
  if (trace != nullptr) trace[i] = value;
}

}  // namespace

void Calculate_Heat_Release(const FileData* file, uint32_t channel, uint32_t cycle, const HeatReleaseInputs& in,
                            const HeatReleaseSettings& s, const HeatReleaseResults& results) {
  if (!Is_Calculation_Cycle(file, channel, cycle)) return;
  if (!in.angle_step || !in.volume || !in.volume_step || !in.area || !in.temperature || !in.gamma || !in.pressure) {
    return;
  }
  const uint32_t n = file->channels[channel].samples_per_cycle;
  const EngineData& engine = file->engine;
  const Window w = window_of(file, channel);
  // Starts at sample 1 at the earliest because poly_first looks back one sample.
  const uint32_t first = std::max<uint32_t>(1, w.ivc);
  const uint32_t soc = std::max<uint32_t>(1, Theta_To_Channel_Sample(file, s.start_of_combustion, channel));
  const uint32_t eeoc = std::max<uint32_t>(1, Theta_To_Channel_Sample(file, s.eeoc, channel));
  // The window setting limits only the maximum and the total; the traces run from first up to EVO
  // either way.
  const uint32_t from = s.heat_release_window == HR_WINDOW_IVC_EVO ? first : soc;
  const uint32_t to = s.heat_release_window == HR_WINDOW_IVC_EVO ? w.evo : eeoc;

  // The fifth value is the mean piston speed, two strokes per revolution: 90 mm at 3000 rpm gives
  // 9 m/s. Pressure and volume at first serve as the IVC reference.
  const HeatTransferState transfer{s.heat_transfer_model,
                                   engine.type,
                                   engine.bore,
                                   engine.swept_volume,
                                   engine.stroke * 0.001f * s.engine_speed / 30.0f,
                                   s.t_wall,
                                   s.R,
                                   s.annand_a,
                                   in.pressure[first],
                                   in.volume[first],
                                   s.t_ivc,
                                   false};
  const HeatReleaseCycle c{file, channel, cycle, in, s, w, soc, transfer};
  const uint32_t d = Degrees_To_Samples(file, 1.0f);

  for (float* trace : {results.net, results.gross, results.h_coeff}) {
    if (trace != nullptr) std::fill_n(trace, n, 0.0f);
  }
  float largest = 0.0f;
  uint32_t at = 0;
  double total = 0.0;
  // Stops one short of EVO because first_law reads the pressure at i + 1. If EVO is not after
  // first, the traces, maximum and total stay 0.
  for (uint32_t i = first; i < w.evo; ++i) {
    const Rates r = s.heat_release_model == HR_POLY_FIRST    ? poly_first(c, i)
                    : s.heat_release_model == HR_AVL_THERMO1 ? thermo1(c, i, d)
                                                             : first_law(c, i);
    put(results.net, i, r.net);
    put(results.gross, i, r.gross);
    put(results.h_coeff, i, r.h);
    if (i < from || i >= to) continue;
    if (r.net > largest) {
      largest = r.net;
      at = i;
    }
    // Integrates the net rate over angle: 20 J/deg across a 0.5 deg step adds 10 J. With thermo1
    // the sum is in kJ per m3 of swept volume instead.
    total += static_cast<double>(r.net) * in.angle_step[i];
  }
  if (results.max_rate != nullptr) *results.max_rate = largest;
  // Without a positive rate in the window, this is the angle of sample 0.
  if (results.max_rate_ca != nullptr) *results.max_rate_ca = Get_Channel_Theta(file, at, channel);
  if (results.total != nullptr) *results.total = static_cast<float>(total);
}
