/*
 * Works out, one cycle at a time, where combustion starts and ends, how the burned share grows in
 * between, and which angles and Wiebe parameters describe that curve. The public functions do not
 * call each other; values pass between them through their arguments: start and end angles shape
 * the burn trace, the trace gives the burn angles, and these feed the centre of gravity and the
 * Wiebe fit. Results go out through pointers. Unusable arguments leave them as they were, except
 * that the end of combustion takes its default first. EEOCConfig lends a work buffer that a search
 * overwrites.
 */
#include "analysis/combustion_results.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "analysis/abscissa.h"
#include "analysis/analysis_settings.h"
#include "analysis/lookups.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292;
constexpr float kEEOCDelay = 10.0f;  // degrees after the centre of the largest p V^n window

// --- Start of combustion -------------------------------------------------------------------

// The reference channel's window as clamped samples; false when it does not fit.
bool reference_window(const FileData* file, uint32_t reference, float start, float finish, uint32_t* s, uint32_t* e) {
  const uint32_t n = file->channels[reference].samples_per_cycle;
  *s = Theta_To_Channel_Sample(file, start, reference);
  *e = Theta_To_Channel_Sample(file, finish, reference);
  // s + 2 < n leaves room for the first rate, taken between s and s + 1. The order of the two ends
  // is not tested here, so the callers have to cope with e below s.
  if (!(*s + 2 < n && *e < n)) return false;
  Clamp_Sample_Index(file, s, reference);
  Clamp_Sample_Index(file, e, reference);
  return true;
}

// The reference channel's value at sample j: its own sample, or when aligned the value at
// the crank position of that sample seen from the analysed channel's TDC.
float reference_value(const FileData* file, uint32_t cycle, uint32_t channel, uint32_t reference, bool aligned,
                      uint32_t cycles, uint32_t j) {
  if (!aligned) return Get_Channel_Sample(file, cycle, j, reference);
  return Get_Channel_Value_Wrapped(file, cycle, j, reference, channel, cycles, 0);
}

// Returns the angle at which the reference changes fastest per degree. For a fall the difference
// is turned round, so the same search for a maximum finds the steepest drop.
float soc_from_rate(const FileData* file, uint32_t cycle, uint32_t channel, uint32_t reference, bool rise, float start,
                    float finish, bool aligned, uint32_t cycles) {
  if (aligned) {
    const float shift = file->channels[channel].tdc_offset - file->channels[reference].tdc_offset;
    start += shift;
    finish += shift;
  }
  uint32_t s = 0, e = 0;
  if (!reference_window(file, reference, start, finish, &s, &e)) return 0.0f;
  const float* theta = file->channels[reference].abscissa.sample_theta;
  const auto rate = [&](uint32_t j) {
    const float here = reference_value(file, cycle, channel, reference, aligned, cycles, j);
    const float before = reference_value(file, cycle, channel, reference, aligned, cycles, j - 1);
    // Dividing by the angle step keeps rates comparable where the resolution changes: a rise of 1
    // over 0.5 degrees counts as 2, over 1 degree as 1.
    return (rise ? here - before : before - here) / (theta[j] - theta[j - 1]);
  };
  // s + 1 is the first sample with a predecessor inside the window. Starting from its rate, not
  // from 0, gives an answer even when each rate is negative, and equal rates keep the earliest
  // sample.
  uint32_t best = s + 1;
  float best_rate = rate(best);
  for (uint32_t j = s + 2; j <= e; ++j) {
    const float r = rate(j);
    if (r > best_rate) {
      best_rate = r;
      best = j;
    }
  }
  return theta[best];
}

// The mean of the reference's values is itself the angle returned, so the reference has to hold
// angles, not a signal to be searched.
float soc_from_average(const FileData* file, uint32_t cycle, uint32_t channel, uint32_t reference, float start,
                       float finish, bool aligned, uint32_t cycles) {
  uint32_t s = 0, e = 0;
  if (!reference_window(file, reference, start, finish, &s, &e) || e < s) return 0.0f;
  double sum = 0.0;
  // Both ends count, hence the divisor e - s + 1: samples 10 to 14 make five. The test for e < s
  // above keeps it at 1 or more.
  for (uint32_t j = s; j <= e; ++j) sum += reference_value(file, cycle, channel, reference, aligned, cycles, j);
  return static_cast<float>(sum / (e - s + 1));
}

// A per-cycle reference holds the angle directly. A crank-angle reference supplies it through a
// result kept for that channel, so that result must have been calculated for this cycle
// beforehand.
float soc_from_cycle_channel(const FileData* file, const AnalysisCollection* collection, uint32_t cycle,
                             uint32_t reference, uint32_t soc_result_type) {
  const ChannelData& r = file->channels[reference];
  if (r.abscissa.type == ABSCISSA_CYCLE) return cycle < Held_Cycles(file) ? r.data[cycle] : 0.0f;
  if (r.abscissa.type != ABSCISSA_CRANKANGLE || collection == nullptr) return 0.0f;
  for (uint32_t k = 0; k < collection->number_of_configs; ++k) {
    const AnalysisConfig& config = collection->configs[k];
    if (config.channel != reference) continue;
    // The first config of the reference channel decides: if it lacks the result, the answer is 0
    // and later configs are not searched.
    if (soc_result_type >= config.number_of_types || config.requested[soc_result_type] == ANALYSIS_OFF) return 0.0f;
    const ChannelData& result = config.results[soc_result_type];
    return result.data != nullptr && cycle < config.cycles ? result.data[cycle] : 0.0f;
  }
  return 0.0f;
}

float soc_from_edge(const FileData* file, uint32_t channel, const float* digital, bool rising, float start,
                    float finish) {
  if (digital == nullptr) return 0.0f;
  const uint32_t s = Theta_To_Channel_Sample(file, start, channel);
  const uint32_t e = Theta_To_Channel_Sample(file, finish, channel);
  // An edge needs the sample before it, so the search begins at s + 1, and the first edge found
  // wins. Samples 0.2 and 0.8 make a rising edge, reported at the angle of the second one.
  for (uint32_t i = s + 1; i <= e; ++i) {
    const bool up = digital[i - 1] < 0.5f && digital[i] > 0.5f;
    const bool down = digital[i - 1] > 0.5f && digital[i] < 0.5f;
    if (rising ? up : down) return Get_Channel_Theta(file, i, channel);
  }
  return 0.0f;
}

// --- Wiebe ---------------------------------------------------------------------------------

bool grid_axis_valid(float start, float step) { return step > 0.0f && std::isfinite(step) && std::isfinite(start); }

constexpr double kMaxGridPoints = 1e5;  // per axis; finer grids are refused

// Grid points of one axis, start included, finish included within rounding; 0 for an
// empty or refused axis.
uint32_t grid_points(float start, float finish, float step) {
  // Written as a negation so that a NaN at either end, which fails the comparison, is refused too.
  if (!(start <= finish)) return 0;
  // The small addition restores an interval lost to rounding. From 0 to 1 in float steps of 0.1
  // the quotient is just below 10 and would floor to 9; with it there are 10 intervals and 11
  // points.
  const double intervals = std::floor((static_cast<double>(finish) - start) / step + 1e-6);
  // An infinite finish fails this comparison as well, so the cast only sees small finite numbers.
  return intervals < kMaxGridPoints ? static_cast<uint32_t>(intervals) + 1 : 0;
}

// Share of the burn duration passed at an angle. It is held at 0 before the start, because pow
// gives NaN for a negative base with a fractional exponent; after the end it exceeds 1. The
// duration must be above 0.
double wiebe_progress(float angle, float soc, float duration) {
  return std::max(0.0, (static_cast<double>(angle) - soc) / duration);
}

}  // namespace

// A reference, window or edge that cannot be used gives 0 here instead of leaving the result as it
// was.
void Calculate_Start_Of_Combustion(const FileData* file, const AnalysisCollection* collection, uint32_t cycle,
                                   uint32_t channel, const float* digital, uint32_t reference, uint32_t type,
                                   float start_window, float finish_window, float fixed_value, uint32_t soc_result_type,
                                   bool aligned, bool invert, uint32_t cycles, const float* /*angle_step*/,
                                   float* result, bool limit) {
  if (result == nullptr || !Is_Calculation_Channel(file, channel)) return;
  const bool reference_usable = reference < file->number_of_channels && file->channels[reference].data != nullptr &&
                                file->channels[reference].samples_per_cycle > 0;
  const bool crank_reference = reference_usable && Is_Calculation_Channel(file, reference);
  float soc = 0.0f;
  switch (type) {
    case SOC_FIXED: soc = fixed_value; break;
    case SOC_CA_CHANNEL_RISE:
    case SOC_CA_CHANNEL_FALL:
      if (crank_reference)
        soc = soc_from_rate(file, cycle, channel, reference, type == SOC_CA_CHANNEL_RISE, start_window, finish_window,
                            aligned, cycles);
      break;
    case SOC_CA_CHANNEL_AVG:
      if (crank_reference)
        soc = soc_from_average(file, cycle, channel, reference, start_window, finish_window, aligned, cycles);
      break;
    case SOC_CYC_CHANNEL:
      if (reference_usable) soc = soc_from_cycle_channel(file, collection, cycle, reference, soc_result_type);
      break;
    case SOC_DIGITAL_RISING_EDGE:
    case SOC_DIGITAL_FALLING_EDGE:
      soc = soc_from_edge(file, channel, digital, type == SOC_DIGITAL_RISING_EDGE, start_window, finish_window);
      break;
    default: break;
  }
  // The sign changes before the limit test, and both steps apply to a fixed value too. With four
  // strokes the limits are -360 and 360: 400 becomes 0 when limit is set, while exactly 360
  // passes.
  if (invert) soc = -soc;
  const float half_cycle = 90.0f * static_cast<float>(file->engine.number_of_strokes);
  *result = limit && (soc < -half_cycle || soc > half_cycle) ? 0.0f : soc;
}

// Walks back from peak pressure for as long as each step raises the pressure by more than a
// polytropic change explains. The sample before the first step that no longer does so, or the one
// at ivc_ca, is taken as the start.
void Estimate_Start_Of_Combustion(const FileData* file, uint32_t channel, float ivc_ca, float poly_comp, float poly_exp,
                                  float max_pressure_ca, const float* volume, const float* pressure, float threshold,
                                  float* result) {
  if (result == nullptr || !Is_Calculation_Channel(file, channel)) return;
  const uint32_t f = Theta_To_Channel_Sample(file, ivc_ca, channel);
  const uint32_t t = Theta_To_Channel_Sample(file, 0.0f, channel);
  // At least 1, so that sample i - 1 exists. Later i only takes values above f, which keeps this
  // true through the walk.
  uint32_t i = std::max<uint32_t>(1, Theta_To_Channel_Sample(file, max_pressure_ca, channel));
  uint32_t j = i - 1;
  for (;;) {
    j = i - 1;
    const double n = i < t ? poly_comp : poly_exp;
    // Pressure expected at i if p V^n stayed constant from j. With a volume ratio of 1.1, exponent
    // 1.3 and pressure 10 at j it is about 11.32; a measured 11.5 continues the walk at threshold
    // 0.1 and ends it at 0.3.
    const double predicted = std::pow(static_cast<double>(volume[j]) / volume[i], n) * pressure[j];
    if (pressure[i] - predicted > threshold && j > f) {
      i = j;
    } else {
      break;
    }
  }
  *result = Get_Channel_Theta(file, j, channel);
}

// Looks for the window centre with the largest sum of p V^n between start and finish, and adds the
// fixed delay to its angle. The search overwrites state->work, so searches running at the same
// time need separate buffers.
void Calculate_EEOC(const FileData* file, uint32_t cycle, uint32_t channel, EEOCConfig* state, float* result) {
  if (result == nullptr || state == nullptr) return;
  *result = state->default_angle;
  if (state->method == EEOC_FIXED || state->work == nullptr || state->sub_step == 0 ||
      !Is_Calculation_Cycle(file, channel, cycle))
    return;
  const uint32_t step = state->step, sub = state->sub_step;
  // The windows reach step beyond both ends. start - step is unsigned and would wrap if step were
  // larger, and the upper sum is widened to 64 bits so that it cannot wrap either.
  if (state->start < step || state->finish < state->start ||
      uint64_t{state->finish} + step >= Get_Channel_Theta_End(file, channel))
    return;
  float* work = state->work;
  const double index = state->index;
  // work is indexed by g itself, so it must have room up to finish + step. Only every sub-th entry
  // is filled; the sliding sum below meets filled entries as long as 2 x step is a whole multiple
  // of sub.
  for (uint32_t g = state->start - step; g <= state->finish + step; g += sub) {
    const double v = Get_Channel_Volume(file, channel, g);
    work[g] = static_cast<float>(Get_Channel_Value(file, cycle, g, channel) * std::pow(v, index));
  }
  double sum = 0.0;
  for (uint32_t g = state->start - step; g <= state->start + step; g += sub) sum += work[g];
  double best_sum = sum;
  uint32_t best = state->start;
  for (uint32_t c = state->start + sub; c <= state->finish; c += sub) {
    // Slides the window instead of summing it anew. With start 100, step 10 and sub 5, the first
    // window covers 90 to 110, and the next adds 115 and drops 90.
    sum += static_cast<double>(work[c + step]) - work[c - step - sub];
    if (sum > best_sum) {
      best_sum = sum;
      best = c;
    }
  }
  *result = Get_Theta_Value(file, best) + kEEOCDelay;
}

// Sums an increment q for each sample from soc to eeoc and scales the sums to end at 100. Model 1
// weights the pressure rise beyond a polytropic step by volume over clearance volume, model 2
// turns that rise into a rate per radian, and other values use heat release. Outside model 1 the
// exponent n must differ from 1, as n - 1 is a divisor.
void Calculate_Mass_Fraction_Burned(const FileData* file, uint32_t cycle, uint32_t channel, const float* volume,
                                    const float* volume_step, const float* angle_step, float n, uint32_t model,
                                    float soc, float eeoc, const float* pressure, float* max_burn_rate,
                                    float* max_burn_rate_ca, float* mfb) {
  if (mfb == nullptr || max_burn_rate == nullptr || max_burn_rate_ca == nullptr ||
      !Is_Calculation_Cycle(file, channel, cycle))
    return;
  const uint32_t samples = file->channels[channel].samples_per_cycle;
  // At least 1, since each increment reads sample k - 1.
  const uint32_t i0 = std::max<uint32_t>(1, Theta_To_Channel_Sample(file, soc, channel));
  const uint32_t j = Theta_To_Channel_Sample(file, eeoc, channel);
  const double clearance = file->engine.clearance_volume;
  const double exponent = n;
  std::fill(mfb, mfb + std::min(i0, samples), 0.0f);
  float best_rate = 0.0f;
  uint32_t best = 0;
  double burned = 0.0;
  for (uint32_t k = i0; k <= j && k < samples; ++k) {
    double q;
    if (model == 1 || model == 2) {
      const double rise =
          pressure[k] - std::pow(static_cast<double>(volume[k - 1]) / volume[k], exponent) * pressure[k - 1];
      q = model == 1 ? rise * volume[k - 1] / clearance
                     : rise * volume[k] / ((exponent - 1.0) * angle_step[k] * kRadiansPerDegree);
    } else {
      // First-law heat release over one sample step, both terms on the same central step.
      const uint32_t next = std::min(k + 1, samples - 1);
      const double dp = static_cast<double>(pressure[next]) - pressure[k - 1];
      const double dv = static_cast<double>(volume[next]) - volume[k - 1];
      // Central differences span two sample steps; the 2 in the divisor brings q back to one.
      q = (volume[k] * dp + exponent * pressure[k] * dv) / (2.0 * (exponent - 1.0));
    }
    burned += q;
    mfb[k] = static_cast<float>(burned);
    // The burn rate as the configured result defines it: increment times dV/dtheta.
    const float rate = static_cast<float>(q * volume_step[k] / angle_step[k]);
    // The rate comes from q before the scaling to percent. If no rate is positive, best stays 0
    // and the angle reported is that of sample 0.
    if (rate > best_rate) {
      best_rate = rate;
      best = k;
    }
  }
  if (j >= i0 && j < samples) {
    // Increments 2, 3 and 5 add up to 2, 5 and 10, and the factor 10 turns these into 20, 50 and
    // 100. A total of zero or below leaves the sums unscaled.
    const double scale = burned > 0.0 ? 100.0 / burned : 1.0;
    for (uint32_t k = i0; k <= j; ++k) mfb[k] = static_cast<float>(mfb[k] * scale);
  }
  for (uint32_t k = j + 1; k < samples; ++k) mfb[k] = 100.0f;
  *max_burn_rate = best_rate;
  *max_burn_rate_ca = Get_Channel_Theta(file, best, channel);
}

// Each angle starts from a default and is replaced at an upward crossing of its level. As a trace
// may dip and recover, a later crossing replaces an earlier one. The pointers in r are written
// without a test, so all of them must be valid.
void Calculate_Burn_Angles(const FileData* file, uint32_t channel, const float* mfb, float soc, float eeoc,
                           float knock_onset_ca, bool interpolate, const BurnAngleResults& r) {
  if (mfb == nullptr || !Is_Calculation_Channel(file, channel)) return;
  // Highest threshold first: a step sets only the highest one it crosses.
  constexpr float kThresholds[] = {99, 98, 95, 90, 80, 75, 50, 25, 20, 10, 5, 2, 1};
  // Same order as kThresholds, since index t pairs a level with its output.
  float* const angles[] = {r.angle_99, r.angle_98, r.angle_95, r.angle_90, r.angle_80, r.angle_75, r.angle_50,
                           r.angle_25, r.angle_20, r.angle_10, r.angle_5,  r.angle_2,  r.angle_1};
  // Defaults for levels that are not crossed: with soc -10 and eeoc 50, levels from 75 up get 50,
  // level 50 gets 20 and the lower ones get -10.
  const float middle = (soc + eeoc) / 2.0f;
  for (size_t t = 0; t < std::size(kThresholds); ++t)
    *angles[t] = kThresholds[t] >= 75.0f ? eeoc : kThresholds[t] == 50.0f ? middle : soc;
  const float* theta = file->channels[channel].abscissa.sample_theta;
  const uint32_t from = std::max<uint32_t>(1, Theta_To_Channel_Sample(file, soc, channel));
  const uint32_t to = Theta_To_Channel_Sample(file, eeoc, channel);
  for (uint32_t i = from; i <= to; ++i) {
    const float before = mfb[i - 1], here = mfb[i];
    // No level lies above 99, so such a step has nothing left to cross.
    if (before >= 99.0f) continue;
    for (size_t t = 0; t < std::size(kThresholds); ++t) {
      const float level = kThresholds[t];
      // Passing this test means before < here, so the interpolation cannot divide by zero. With 8
      // at 20 degrees and 12 at 21, level 10 gives 20.5 interpolated and 21 otherwise.
      if (!(before < level && level <= here)) continue;
      *angles[t] =
          interpolate ? theta[i - 1] + (level - before) / (here - before) * (theta[i] - theta[i - 1]) : theta[i];
      break;
    }
  }
  *r.knock_onset_umfb = 100.0f - mfb[Theta_To_Channel_Sample(file, knock_onset_ca, channel)];
  *r.duration_0_2 = *r.angle_2 - soc;
  *r.duration_0_5 = *r.angle_5 - soc;
  *r.duration_0_10 = *r.angle_10 - soc;
  *r.duration_0_90 = *r.angle_90 - soc;
  *r.duration_2_90 = *r.angle_90 - *r.angle_2;
  *r.duration_5_90 = *r.angle_90 - *r.angle_5;
  *r.duration_10_90 = *r.angle_90 - *r.angle_10;
}

void Calculate_Centre_Of_Gravity(const FileData* file, uint32_t channel, float burn_angle_10, float burn_angle_90,
                                 const float* mfb, float* result) {
  if (result == nullptr || mfb == nullptr || !Is_Calculation_Channel(file, channel)) return;
  const uint32_t s = Theta_To_Channel_Sample(file, burn_angle_10, channel);
  const uint32_t e = Theta_To_Channel_Sample(file, burn_angle_90, channel);
  const float* theta = file->channels[channel].abscissa.sample_theta;
  // The mean angle of the burn between the two samples, weighted by each step's MFB rise.
  double moment = 0.0;
  // MFB 10, 50 and 90 at 10, 20 and 30 degrees gives 40 x 15 + 40 x 25 = 1600, which over a rise
  // of 80 is an angle of 20.
  for (uint32_t i = s; i < e; ++i)
    moment += (static_cast<double>(mfb[i + 1]) - mfb[i]) * 0.5 * (static_cast<double>(theta[i + 1]) + theta[i]);
  // The step weights add up to the last value minus the first, so no second sum is needed. Without
  // a rise the result is 0.
  const double rise = e > s ? static_cast<double>(mfb[e]) - mfb[s] : 0.0;
  *result = rise > 0.0 ? static_cast<float>(moment / rise) : 0.0f;
}

// Fits 1 - e^(-a x), with x = progress^(m + 1), to five burn angles by trying the grid points and
// keeping the smallest sum of squared errors. An empty or refused axis, or a duration that is not
// positive, gives 0 for both parameters.
void Calculate_Wiebe(const FileData* file, uint32_t channel, float soc, float eeoc, const BurnAngles& angles,
                     const WiebeGrid& grid, float* wiebe_a, float* wiebe_m, float* trace) {
  if (wiebe_a == nullptr || wiebe_m == nullptr || !Is_Calculation_Channel(file, channel)) return;
  const float duration = eeoc - soc;
  double best_a = 0.0, best_m = 0.0;
  if (duration > 0.0f && grid_axis_valid(grid.a_start, grid.a_step) && grid_axis_valid(grid.m_start, grid.m_step)) {
    // Shares burned at the five angles, in the same order as progress below.
    constexpr double kTargets[] = {0.1, 0.5, 0.9, 0.05, 0.95};
    const double progress[] = {wiebe_progress(angles.a10, soc, duration), wiebe_progress(angles.a50, soc, duration),
                               wiebe_progress(angles.a90, soc, duration), wiebe_progress(angles.a5, soc, duration),
                               wiebe_progress(angles.a95, soc, duration)};
    const uint32_t m_points = grid_points(grid.m_start, grid.m_finish, grid.m_step);
    const uint32_t a_points = grid_points(grid.a_start, grid.a_finish, grid.a_step);
    double best_error = 1e30;
    for (uint32_t im = 0; im < m_points; ++im) {
      // Computed from the index and not by repeated addition, so rounding does not build up along
      // the axis.
      const double m = grid.m_start + static_cast<double>(im) * grid.m_step;
      // e^(-a x) along the a axis is geometric: one multiplication per point replaces the
      // power and the exponential.
      double decay[5], ratio[5];
      for (int k = 0; k < 5; ++k) {
        const double x = std::pow(progress[k], m + 1.0);
        decay[k] = std::exp(-static_cast<double>(grid.a_start) * x);
        ratio[k] = std::exp(-static_cast<double>(grid.a_step) * x);
      }
      // decay is advanced after use, so at point ia it belongs to a_start + ia x a_step: from 1 in
      // steps of 0.5, the third point uses e^(-2x).
      for (uint32_t ia = 0; ia < a_points; ++ia) {
        double error = 0.0;
        for (int k = 0; k < 5; ++k) {
          const double d = kTargets[k] - 1.0 + decay[k];  // target - (1 - e^(-a x))
          error += d * d;
          decay[k] *= ratio[k];
        }
        // A strict comparison, so equal errors keep the lower m and then the lower a.
        if (error < best_error) {
          best_error = error;
          best_a = grid.a_start + static_cast<double>(ia) * grid.a_step;
          best_m = m;
        }
      }
    }
  }
  *wiebe_a = static_cast<float>(best_a);
  *wiebe_m = static_cast<float>(best_m);
  if (trace == nullptr) return;
  const uint32_t samples = file->channels[channel].samples_per_cycle;
  const uint32_t i = std::max<uint32_t>(1, Theta_To_Channel_Sample(file, soc, channel));
  const uint32_t j = Theta_To_Channel_Sample(file, eeoc, channel);
  const float* theta = file->channels[channel].abscissa.sample_theta;
  std::fill(trace, trace + std::min(i, samples), 0.0f);
  for (uint32_t k = i; k <= j && k < samples; ++k) {
    // The curve reaches only 1 - e^(-a) at eeoc, 99.3 percent for a = 5, and the samples after it
    // are set to 100 outright. Without a fit best_a is 0 and this stretch stays at 0.
    const double x = duration > 0.0f ? std::pow(wiebe_progress(theta[k], soc, duration), best_m + 1.0) : 1.0;
    trace[k] = static_cast<float>((1.0 - std::exp(-best_a * x)) * 100.0);
  }
  for (uint32_t k = j + 1; k < samples; ++k) trace[k] = 100.0f;
}
