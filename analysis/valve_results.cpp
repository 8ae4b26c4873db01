/*
 * Derives valve timing, valve lift maxima, a loss angle and the deviation between two channels
 * from data sampled over crank angle. Two index scales meet here: a channel's own samples, 0 to
 * samples_per_cycle - 1, and the finer steps of the file's theta table, with the lookup functions
 * converting between them. Each public function first checks the channel or cycle and returns with
 * its outputs untouched if that fails. Single results go through put, which makes their pointers
 * optional, while curves are written to buffers the caller provides.
 */
#include "analysis/valve_results.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis_settings.h"
#include "analysis/calc_context.h"
#include "analysis/lookups.h"
#include "analysis/statistics.h"

namespace {

constexpr float kIntakeBDC = -180.0f;
constexpr float kExhaustBDC = 180.0f;
constexpr float kClosingDeparture = 0.05f;   // bar either way
constexpr float kOpeningDrop = 0.35f;        // bar below the polytrope
constexpr float kLiftDifferenceSpan = 2.0f;  // deg either side
// The lowest finite float, so that a first sample below zero still becomes the peak.
constexpr float kNoMaximum = -3.4028235e38f;
constexpr float kFitSpacing = 0.2f;  // deg between fitted points
// Beyond the mirror image of the outermost level, 40 deg, so that a shifted curve can still cross
// it before the search ends.
constexpr float kSliceEnd = 50.0f;
constexpr int kSliceLevels = 8;  // -40, -35, ... -5 deg
constexpr float kSliceLevelStep = 5.0f;

// Running maximum that keeps the first sample reaching the peak.
struct Peak {
  float value = kNoMaximum;
  uint32_t sample = 0;
  void take(float v, uint32_t i) {
    if (v > value) {
      value = v;
      sample = i;
    }
  }
};

void put(float* out, float value) {
  if (out != nullptr) *out = value;
}

// Walks back from the compression window towards c: the first sample where the polytrope
// through p[e] departs from the pressure ends the walk.
uint32_t inlet_closing(const float* volume, const float* pressure, uint32_t c, uint32_t e, float n, float* trace) {
  const float ve = volume[e];
  const float pe = pressure[e];
  uint32_t found = c;
  bool departed = false;
  // Visits e down to c inclusive; testing before the decrement keeps the unsigned index from
  // wrapping at 0. The walk goes on after the departure because the trace needs the whole
  // polytrope.
  for (uint32_t i = e + 1; i-- > c;) {
    const float extrapolated = std::pow(ve / volume[i], n) * pe;
    if (trace != nullptr) trace[i] = extrapolated;
    if (!departed && std::fabs(extrapolated - pressure[i]) > kClosingDeparture) {
      found = i;
      departed = true;
    }
  }
  return found;
}

// Walks forward from the expansion window: the first sample where the pressure has fallen
// below the polytrope through p[f] ends the walk.
uint32_t exhaust_opening(const float* volume, const float* pressure, uint32_t f, uint32_t g, float n, float* trace) {
  const float vf = volume[f];
  const float pf = pressure[f];
  uint32_t found = g;
  bool departed = false;
  for (uint32_t i = f; i <= g; ++i) {
    const float extrapolated = std::pow(vf / volume[i], n) * pf;
    if (trace != nullptr) trace[i] = extrapolated;
    // Only a fall counts, unlike the two-sided test for closing: 2.6 bar against an extrapolated
    // 3.0 is an opening, 3.4 is not. Sample g needs no test, being the result anyway when nothing
    // departs.
    if (!departed && i < g && extrapolated - pressure[i] > kOpeningDrop) {
      found = i;
      departed = true;
    }
  }
  return found;
}

}  // namespace

void estimate_valve_events(const FileData* file, uint32_t channel, const float* volume, float poly_comp_start_angle,
                           float poly_exp_finish_angle, float poly_comp, float poly_exp, const float* pressure,
                           float* eivc, float* eevo, float* trace) {
  if (!Is_Calculation_Channel(file, channel) || volume == nullptr || pressure == nullptr) return;
  const uint32_t n = file->channels[channel].samples_per_cycle;
  // Has to precede the walks, which overwrite c to e and f to g with the polytropes; elsewhere the
  // trace stays the measured pressure.
  if (trace != nullptr) std::copy_n(pressure, n, trace);

  const uint32_t c = std::max<uint32_t>(1, Theta_To_Channel_Sample(file, kIntakeBDC, channel));
  uint32_t e = Theta_To_Channel_Sample(file, poly_comp_start_angle, channel);
  // A compression window that starts before the search limit leaves nothing to walk, so the limit
  // itself is reported. The opening below treats g < f the same way.
  if (e < c) {
    e = c;
  } else {
    e = inlet_closing(volume, pressure, c, e, poly_comp, trace);
  }
  put(eivc, Get_Channel_Theta(file, e, channel));

  const uint32_t f = Theta_To_Channel_Sample(file, poly_exp_finish_angle, channel);
  const uint32_t g = Theta_To_Channel_Sample(file, kExhaustBDC, channel);
  const uint32_t opening = g < f ? g : exhaust_opening(volume, pressure, f, g, poly_exp, trace);
  put(eevo, Get_Channel_Theta(file, opening, channel));
}

void calculate_valve_lift_maxima(const FileData* file, uint32_t cycle, uint32_t previous_cycle, uint32_t channel,
                                 const ValveLiftResults& results) {
  if (!Is_Calculation_Cycle(file, channel, cycle)) return;
  // A cycle without a held predecessor, including an index of 0 - 1 wrapped round, serves as its
  // own.
  if (previous_cycle >= Held_Cycles(file)) previous_cycle = cycle;
  const ChannelData& c = file->channels[channel];
  const uint32_t n = c.samples_per_cycle;
  // Cycles lie one after another, n samples each; widening first keeps the product from
  // overflowing 32 bits.
  const float* lift = c.data + size_t{cycle} * n;

  Peak lift_peak;
  for (uint32_t i = 0; i < n; ++i) lift_peak.take(lift[i], i);
  put(results.max_lift, lift_peak.value);
  put(results.max_lift_ca, Get_Channel_Theta(file, lift_peak.sample, channel));

  float* velocity = results.velocity;
  // Acceleration is differentiated from this buffer, so without it neither derivative is
  // calculated and only the lift results are set.
  if (velocity == nullptr) return;
  const uint32_t d = Degrees_To_Samples(file, kLiftDifferenceSpan);
  const uint32_t span = Get_Theta_Table_Span(file);
  // A d of 0 would divide by zero below, and the clamp in the acceleration loop needs d <= lim -
  // 1, which is exactly span > 2 * d.
  if (d == 0 || span <= 2 * d) return;
  // The distance between the two points of a central difference, in degrees, so velocity is lift
  // per degree: 0.4 of lift over 4 deg gives 0.1.
  const float twice_step = 2.0f * Samples_To_Degrees(file, d);
  const uint32_t lim = span - d;

  // Theta indices past either end of the table continue in the neighbouring cycle.
  Peak velocity_peak;
  for (uint32_t i = 0; i < n; ++i) {
    // With a span of 1440 and a d of 4, lim is 1436: index 1 looks back to 1437 of previous_cycle,
    // and index 1438 looks forward to index 2.
    const uint32_t g = Get_Channel_Sample_Theta_Index(file, i, channel);
    const float forward =
        g < lim ? Get_Channel_Value(file, cycle, g + d, channel) : Get_Channel_Value(file, cycle, g - lim, channel);
    const float backward = g < d ? Get_Channel_Value(file, previous_cycle, g + lim, channel)
                                 : Get_Channel_Value(file, cycle, g - d, channel);
    velocity[i] = (forward - backward) / twice_step;
    velocity_peak.take(velocity[i], i);
  }
  put(results.max_velocity, velocity_peak.value);
  put(results.max_velocity_ca, Get_Channel_Theta(file, velocity_peak.sample, channel));

  Peak acceleration_peak;
  // A separate pass, because each value reads velocities on both sides of its sample and so needs
  // the buffer complete.
  for (uint32_t i = 0; i < n; ++i) {
    // The velocity buffer holds one cycle only, so there is no neighbour to continue in. Indices
    // near the ends move inwards and repeat the nearest full difference; g + d reaches span - 1 at
    // most.
    const uint32_t g = std::clamp(Get_Channel_Sample_Theta_Index(file, i, channel), d, lim - 1);
    const float a = (Interpolate_Channel_Values(file, g + d, channel, velocity) -
                     Interpolate_Channel_Values(file, g - d, channel, velocity)) /
                    twice_step;
    if (results.acceleration != nullptr) results.acceleration[i] = a;
    acceleration_peak.take(a, i);
  }
  put(results.max_acceleration, acceleration_peak.value);
  put(results.max_acceleration_ca, Get_Channel_Theta(file, acceleration_peak.sample, channel));
}

namespace {

// Quadratic fit of the pressure around the peak; the vertex offset from the centre, 0 for
// a failed or flat fit. `coefficients` receives a0, a1, a2 (zeros when the fit fails).
float fitted_vertex(const FileData* file, uint32_t cycle, uint32_t channel, uint32_t method, float range, float centre,
                    const float* pressure, float* angles, float* pressures, float coefficients[3]) {
  coefficients[0] = coefficients[1] = coefficients[2] = 0.0f;
  if (angles == nullptr || pressures == nullptr) return 0.0f;
  if (method == TLA_SMOOTHED_POLYNOMIAL && pressure == nullptr) return 0.0f;
  const int64_t end = Get_Channel_Theta_End(file, channel);
  const int64_t k = Theta_To_Sample(file, centre);
  // Signed 64-bit values let k - f go below zero before it is limited to the table.
  const int64_t f = Degrees_To_Samples(file, range);
  // At least 1, since a step of 0 would fill the buffers with one repeated angle.
  const uint32_t sub = std::max<uint32_t>(1, Degrees_To_Samples(file, kFitSpacing));
  const int64_t lo = std::min(std::max<int64_t>(k - f, 0), end - 1);
  const int64_t hi = std::min(k + f, end - 1);
  // Both buffers must hold this many floats for the same range; the loop stops there even if the
  // window is longer.
  const uint32_t capacity = TLA_Buffer_Length(file, range);

  // A window cut short by the lookup end fits the points it has, never stale ones.
  uint32_t points = 0;
  for (int64_t g = lo; g <= hi && points < capacity; g += sub, ++points) {
    const uint32_t index = static_cast<uint32_t>(g);
    // Angles count from the centre, so a0 is the fitted pressure at the centre and the vertex
    // comes out as an offset from it.
    angles[points] = Get_Theta_Value(file, index) - centre;
    pressures[points] = method == TLA_POLYNOMIAL ? Get_Channel_Value(file, cycle, index, channel)
                                                 : Interpolate_Channel_Values(file, index, channel, pressure);
  }
  float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f;
  // The fit writes to locals first, so that a failure leaves the caller's coefficients at zero.
  if (Quadratic_Fit(points, angles, pressures, &a0, &a1, &a2) != 1) return 0.0f;
  coefficients[0] = a0;
  coefficients[1] = a1;
  coefficients[2] = a2;
  // The slope 2 * a2 * x + a1 is zero at the vertex: a1 = 0.04 and a2 = -0.02 put it 1 deg after
  // the centre. A straight line has none.
  return a2 != 0.0f ? -a1 / (2.0f * a2) : 0.0f;
}

// Mean distance by which the expansion side reaches each compression level before the
// mirrored angle; half a theta step for a symmetric curve.
float slice_loss_angle(const FileData* file, uint32_t channel, const float* pressure) {
  float level[kSliceLevels];
  uint32_t crossing[kSliceLevels];
  const uint32_t end = static_cast<uint32_t>(Theta_To_Sample(file, kSliceEnd));
  for (int j = 0; j < kSliceLevels; ++j) {
    const float angle = -kSliceLevelStep * static_cast<float>(j + 1);
    level[j] = Interpolate_Channel_Values(file, static_cast<uint32_t>(Theta_To_Sample(file, angle)), channel, pressure);
    crossing[j] = end;
  }
  // Walks down the expansion side. Each step belongs to the first level it still exceeds and
  // overwrites that level's crossing, which ends as the last such index. The walk stops once the
  // pressure exceeds none of the levels.
  for (uint32_t u = static_cast<uint32_t>(Theta_To_Sample(file, 0.0f)); u < end; ++u) {
    const float p = Interpolate_Channel_Values(file, u, channel, pressure);
    int j = 0;
    while (j < kSliceLevels && !(p > level[j])) ++j;
    if (j == kSliceLevels) break;
    crossing[j] = u;
  }
  float sum = 0.0f;
  for (int j = 0; j < kSliceLevels; ++j) {
    sum += kSliceLevelStep * static_cast<float>(j + 1) - Get_Theta_Value(file, crossing[j]);
  }
  // 0.125 averages the eight levels and must change with kSliceLevels. The half is there because a
  // shifted peak counts twice: with the peak at -0.5 deg, the level from -10 deg returns at 9 deg,
  // a difference of 1 deg.
  return sum * 0.125f * 0.5f;
}

}  // namespace

void Calculate_TLA(const FileData* file, uint32_t cycle, uint32_t channel, uint32_t tla_method, float tla_range,
                   float* angles, float* pressures, float max_pressure_ca, const float* pressure, float* tla,
                   float* polyfit) {
  if (!Is_Calculation_Cycle(file, channel, cycle)) return;
  const uint32_t n = file->channels[channel].samples_per_cycle;
  if (tla_method == TLA_SLICE) {
    if (pressure == nullptr) return;
    put(tla, slice_loss_angle(file, channel, pressure));
    // This method fits no polynomial, so the curve is cleared rather than left with old values.
    if (polyfit != nullptr) std::fill_n(polyfit, n, 0.0f);
    return;
  }
  if (tla_method != TLA_POLYNOMIAL && tla_method != TLA_SMOOTHED_POLYNOMIAL) return;

  // The window must stay inside the cycle: the centre keeps range + 1 deg from either end.
  const float reach = std::max(0.0f, 90.0f * static_cast<float>(file->engine.number_of_strokes) - tla_range - 1.0f);
  const float centre = std::clamp(max_pressure_ca, -reach, reach);
  float a[3];
  const float vertex =
      fitted_vertex(file, cycle, channel, tla_method, tla_range, centre, pressure, angles, pressures, a);
  // Positive when the pressure peaks before 0 deg, the same sign as the slice method. After a
  // failed fit the vertex is 0 and the result is just the negated centre.
  put(tla, -(centre + vertex));
  if (polyfit == nullptr) return;
  for (uint32_t i = 0; i < n; ++i) {
    const float x = Get_Channel_Theta(file, i, channel) - centre;
    const float value = a[2] * x * x + a[1] * x + a[0];
    // Far from the peak a downward parabola drops below zero, so the curve is cut off there. A
    // failed fit gives zeros throughout.
    polyfit[i] = value > 0.0f ? value : 0.0f;
  }
}

void calculate_channel_delta(const FileData* file, uint32_t cycle, uint32_t channel, const FileData* reference,
                             uint32_t reference_channel, float* maximum, float* maximum_ca, float* trace) {
  if (!Is_Calculation_Cycle(file, channel, cycle)) return;
  const ChannelData& c = file->channels[channel];
  const uint32_t n = c.samples_per_cycle;
  float largest = 0.0f;
  uint32_t at = 0;
  // Without a usable reference the results are still set: a maximum of 0 at the channel's first
  // angle and a trace of zeros.
  if (Is_Calculation_Cycle(reference, reference_channel, cycle)) {
    const float* x = c.data + size_t{cycle} * n;
    const int64_t last = int64_t{Get_Channel_Theta_End(reference, reference_channel)} - 1;
    for (uint32_t i = 0; i < n; ++i) {
      // Samples are paired by angle, not by index, so the two channels may differ in resolution.
      // Angles past the reference's end use its last value.
      const int64_t g = std::min(Theta_To_Sample(reference, Get_Channel_Theta(file, i, channel)), last);
      const float difference = x[i] - Get_Channel_Value(reference, cycle, static_cast<uint32_t>(g), reference_channel);
      if (trace != nullptr) trace[i] = difference;
      // The trace keeps the sign but the maximum is a magnitude: differences of 0.3 and -0.5 give
      // 0.5. Of equal magnitudes the first sets the angle.
      if (std::fabs(difference) > largest) {
        largest = std::fabs(difference);
        at = i;
      }
    }
  } else if (trace != nullptr) {
    std::fill_n(trace, n, 0.0f);
  }
  put(maximum, largest);
  put(maximum_ca, Get_Channel_Theta(file, at, channel));
}
