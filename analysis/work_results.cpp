#include "analysis/work_results.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/abscissa.h"
#include "analysis/analysis_collection.h"
#include "analysis/analysis_settings.h"
#include "analysis/calc_context.h"
#include "analysis/lookups.h"
#include "analysis/vector_math.h"

namespace {

using kordal::analysis::At4;
using kordal::analysis::Doubles4;
using kordal::analysis::Floats4;
using kordal::analysis::Masks4;

constexpr float kPumpingSplit = 1.0f;     // bar: gas-exchange work above it is upper pumping work
constexpr double kPowerDivisor = 9548.8;  // Nm rpm per kW
constexpr float kKilowattsToHorsepower = 1.3410221f;
constexpr float kNewtonMetresToPoundFeet = 0.7375621f;

// Running sums of one cycle's work, in units of pressure x volume.
struct WorkSums {
  double lower = 0.0;
  double upper = 0.0;
  double gross = 0.0;
  double total() const { return lower + upper + gross; }
  void add_gas_exchange(double element, float first_pressure) {
    (first_pressure > kPumpingSplit ? upper : lower) += element;
  }
};

// What a cycle's integration needs: the raw samples, the volume steps and the trace. The
// elements are trapezoidal, (p[k] + p[k+1]) dV[k], for the mean-pressure methods (mean),
// else p[k] dV[k].
struct CycleWork {
  const float* p;
  const float* dv;
  float* trace;  // may be null
  uint32_t n;
  double scale;  // work -> bar
  bool mean;
};

void put_trace(const CycleWork& w, uint32_t k, double sum) {
  if (w.trace != nullptr) w.trace[k] = static_cast<float>(sum * w.scale);
}

// The work elements of n samples from p and dv, in double.
KORDAL_VECTOR_LOOPS void trapezoid_elements(const float* __restrict p, const float* __restrict dv, uint32_t n,
                                            double* __restrict out) {
  for (uint32_t k = 0; k < n; ++k) out[k] = (static_cast<double>(p[k]) + p[k + 1]) * dv[k];
}
KORDAL_VECTOR_LOOPS void rectangle_elements(const float* __restrict p, const float* __restrict dv, uint32_t n,
                                            double* __restrict out) {
  for (uint32_t k = 0; k < n; ++k) out[k] = static_cast<double>(p[k]) * dv[k];
}

// Gas-exchange elements into the upper sum where the pressure at their first point is
// above the split, else into the lower; four partial sums each, added in a fixed order.
KORDAL_VECTOR_LOOPS void split_sums(const double* __restrict e, const float* __restrict p, uint32_t n, double* upper,
                                    double* lower) {
  const Doubles4 zero = {};
  Doubles4 high = zero, low = zero;
  uint32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const Masks4 above = __builtin_convertvector(At4(p + k).v, Doubles4) > static_cast<double>(kPumpingSplit);
    const Doubles4 v = At4(e + k).v;
    high += above ? v : zero;
    low += above ? zero : v;
  }
  for (int l = 0; l < 4; ++l) {
    *upper += high[l];
    *lower += low[l];
  }
  for (; k < n; ++k) (p[k] > kPumpingSplit ? *upper : *lower) += e[k];
}

KORDAL_VECTOR_LOOPS double sum_elements(const double* e, uint32_t n) {
  Doubles4 part = {};
  uint32_t k = 0;
  for (; k + 4 <= n; k += 4) part += At4(e + k).v;
  double sum = 0.0;
  for (int l = 0; l < 4; ++l) sum += part[l];
  for (; k < n; ++k) sum += e[k];
  return sum;
}

// trace[k] = (total + e[0] + ... + e[k]) x scale, total advancing to the end. Four
// elements at a time are summed among themselves in two shifted additions, which the
// processor overlaps from one group to the next, and the running total takes one
// addition per group.
KORDAL_VECTOR_LOOPS void running_trace(const double* __restrict e, uint32_t n, double scale, double* total,
                                       float* __restrict trace) {
  const Doubles4 zero = {};
  double carry = *total;
  uint32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    Doubles4 v = At4(e + k).v;
    v += __builtin_shufflevector(v, zero, 4, 0, 1, 2);
    v += __builtin_shufflevector(v, zero, 4, 5, 0, 1);
    At4(trace + k).v = __builtin_convertvector((v + carry) * scale, Floats4);
    carry += v[3];
  }
  for (; k < n; ++k) {
    carry += e[k];
    trace[k] = static_cast<float>(carry * scale);
  }
  *total = carry;
}

enum class Part { kGasExchange, kHighPressure, kSkipped };

// Elements k0 .. k1 - 1 into their sums, the trace taking the running total (which starts
// at *total and is left at the part's end) after each element.
void integrate_part(const CycleWork& w, uint32_t k0, uint32_t k1, Part part, WorkSums* sums, double* total) {
  constexpr uint32_t kChunk = 512;
  double e[kChunk];
  for (uint32_t k = k0; k < k1; k += kChunk) {
    const uint32_t m = std::min(kChunk, k1 - k);
    if (part == Part::kSkipped) {
      if (w.trace != nullptr) std::fill_n(w.trace + k, m, static_cast<float>(*total * w.scale));
      continue;
    }
    if (w.mean) {
      trapezoid_elements(w.p + k, w.dv + k, m, e);
    } else {
      rectangle_elements(w.p + k, w.dv + k, m, e);
    }
    if (part == Part::kGasExchange) {
      split_sums(e, w.p + k, m, &sums->upper, &sums->lower);
    } else {
      sums->gross += sum_elements(e, m);
    }
    if (w.trace != nullptr) running_trace(e, m, w.scale, total, w.trace + k);
  }
}

// Four strokes, sample by sample: gas exchange before h and from j on, high pressure
// between (skipped when deactivated).
WorkSums four_stroke_samples(const CycleWork& w, uint32_t h, uint32_t j, bool deactivated) {
  WorkSums sums;
  double total = 0.0;
  const uint32_t last = w.n - 1;  // elements k = 0 .. n - 2
  const uint32_t high_from = std::min(h, last), high_to = std::max(high_from, std::min(j, last));
  integrate_part(w, 0, high_from, Part::kGasExchange, &sums, &total);
  integrate_part(w, high_from, high_to, deactivated ? Part::kSkipped : Part::kHighPressure, &sums, &total);
  integrate_part(w, std::max(j, high_to), last, Part::kGasExchange, &sums, &total);
  put_trace(w, last, sums.total());
  return sums;
}

// Two strokes, sample by sample: all high-pressure work. The trapezoidal sum covers the
// n - 1 intervals, the rectangular one every sample with its own step.
double two_stroke_samples(const CycleWork& w) {
  WorkSums sums;
  double total = 0.0;
  integrate_part(w, 0, w.mean ? w.n - 1 : w.n, Part::kHighPressure, &sums, &total);
  if (w.mean) put_trace(w, w.n - 1, sums.gross);
  return sums.gross;
}

// Angular torque (p - crankcase pressure) x lever of n samples.
KORDAL_VECTOR_LOOPS void torques(const float* __restrict p, const float* __restrict lever, uint32_t n,
                                 float crankcase_pressure, float* __restrict out) {
  for (uint32_t k = 0; k < n; ++k) out[k] = (p[k] - crankcase_pressure) * lever[k];
}

// trace[k] += lever[k] x (p[k] - crankcase pressure).
KORDAL_VECTOR_LOOPS void add_torques(const float* __restrict p, const float* __restrict lever, uint32_t n,
                                     float crankcase_pressure, float* __restrict trace) {
  for (uint32_t k = 0; k < n; ++k) trace[k] += lever[k] * (p[k] - crankcase_pressure);
}

// One-degree steps over the theta table: pressure and volume interpolated at each end of
// a step. The trace is written at the channel sample of each step's start; samples skipped
// between steps repeat the value before, samples after the last step the final value.
class DegreeSteps {
 public:
  DegreeSteps(const FileData* file, uint32_t cycle, uint32_t channel, const float* volume, float* trace, double scale)
      : file_(file),
        cycle_(cycle),
        channel_(channel),
        volume_(volume),
        trace_(trace),
        scale_(scale),
        d_(std::max<uint32_t>(1, Degrees_To_Samples(file, 1.0f))) {}

  // Steps from theta index `from` while below `to`; returns the work of the part.
  double run(uint32_t from, uint32_t to, WorkSums* sums, bool gas_exchange) {
    double part = 0.0;
    for (uint32_t g = from; g < to; g += d_) {
      const float p0 = Get_Channel_Value(file_, cycle_, g, channel_);
      const float p1 = Get_Channel_Value(file_, cycle_, g + d_, channel_);
      const float v0 = Interpolate_Channel_Values(file_, g, channel_, volume_);
      const float v1 = Interpolate_Channel_Values(file_, g + d_, channel_, volume_);
      const double e = (static_cast<double>(p0) + p1) * (static_cast<double>(v1) - v0);
      if (gas_exchange) {
        sums->add_gas_exchange(e, p0);
      } else {
        sums->gross += e;
      }
      part += e;
      write(Get_Channel_Theta_Sample(file_, g, channel_), sums->total());
    }
    return part;
  }

  void finish(double total) {
    const uint32_t n = file_->channels[channel_].samples_per_cycle;
    write_from(n, static_cast<float>(total * scale_));
  }

 private:
  void write(uint32_t sample, double sum) {
    if (trace_ == nullptr) return;
    write_from(sample, last_);
    last_ = static_cast<float>(sum * scale_);
    trace_[sample] = last_;
    next_ = std::max(next_, sample + 1);
  }
  // Fills the unwritten samples before `sample` with `value`.
  void write_from(uint32_t sample, float value) {
    if (trace_ == nullptr) return;
    for (; next_ < sample; ++next_) trace_[next_] = value;
  }

  const FileData* file_;
  uint32_t cycle_, channel_;
  const float* volume_;
  float* trace_;
  double scale_;
  uint32_t d_;
  uint32_t next_ = 0;
  float last_ = 0.0f;
};

// Adds members' angular torque to a channel's trace. A member's position is the channel's
// theta index moved by a shift: whole cycles of the shift move the cycle number, the rest
// moves the position, and positions leaving the member's cycle continue in its previous
// or next cycle; cycle numbers wrap around the ring.
struct TorqueSum {
  const FileData* file;
  uint32_t channel;
  uint32_t cycle;
  int64_t ring;
  float crankcase_pressure;
  const float* lever;
  float* trace;

  int64_t cycle_length() const { return file->samples_per_cycle; }
  int64_t wrap(int64_t c) const {
    for (; c < 0; c += ring) {
    }
    for (; c >= ring; c -= ring) {
    }
    return c;
  }
  // Whole cycles of a shift and the rest, 0 <= rest < one cycle.
  void split(int64_t shift, int64_t* whole, int64_t* rest) const {
    const int64_t length = cycle_length();
    *whole = shift >= 0 ? shift / length : -((length - 1 - shift) / length);
    *rest = shift - *whole * length;
  }

  // Member and channel sampled alike over one whole cycle with the shift a whole number of
  // samples: every position is a sample, whose interpolation weights are exactly 1 and 0.
  bool add_by_samples(uint32_t m, int64_t shift) const {
    const Abscissa& a = file->channels[channel].abscissa;
    const Abscissa& b = file->channels[m].abscissa;
    int64_t whole = 0, rest = 0;
    split(shift, &whole, &rest);
    if (a.number_of_blocks != 1 || !abscissa_equal(&a, &b) ||
        int64_t{a.samples[0]} * a.resolution[0] != cycle_length() || rest % a.resolution[0] != 0) {
      return false;
    }
    const uint32_t n = a.samples[0];
    const uint32_t offset = static_cast<uint32_t>(rest / a.resolution[0]);
    const ChannelData& member = file->channels[m];
    const float* now = member.data + size_t(wrap(cycle + whole)) * n;
    const float* next = member.data + size_t(wrap(cycle + whole + 1)) * n;
    add_torques(now + offset, lever + offset, n - offset, crankcase_pressure, trace);
    add_torques(next, lever, offset, crankcase_pressure, trace + (n - offset));
    return true;
  }

  void add_interpolated(uint32_t m, int64_t shift) const {
    const ChannelData& c = file->channels[channel];
    const int64_t length = cycle_length();
    const int64_t table_last = int64_t{Get_Theta_Table_Span(file)} - 1;
    const int64_t member_first = Get_Channel_First_Index(file, m);
    int64_t whole = 0, rest = 0;
    split(shift, &whole, &rest);
    for (uint32_t i = 0; i < c.samples_per_cycle; ++i) {
      int64_t g = int64_t{c.abscissa.sample_theta_index[i]} + rest;
      int64_t at_cycle = int64_t{cycle} + whole;
      for (; g < member_first; g += length) --at_cycle;
      for (; g >= member_first + length; g -= length) ++at_cycle;
      const uint32_t at = static_cast<uint32_t>(std::min(g, table_last));
      const float pressure = Get_Channel_Value(file, static_cast<uint32_t>(wrap(at_cycle)), at, m);
      trace[i] += Interpolate_Channel_Values(file, at, channel, lever) * (pressure - crankcase_pressure);
    }
  }
};

uint32_t theta_index(const FileData* file, float angle) {
  return static_cast<uint32_t>(std::min<int64_t>(Theta_To_Sample(file, angle), UINT32_MAX));
}

void put(float* out, double value) {
  if (out != nullptr) *out = static_cast<float>(value);
}

}  // namespace

void Calculate_IMEP(const FileData* file, uint32_t cycle, uint32_t channel, const float* volume,
                    const float* volume_step, const float* torque_lever, float crankcase_pressure, int32_t imep_method,
                    float deactivation_delta_p, const IMEPResults& out) {
  if (!Is_Calculation_Cycle(file, channel, cycle)) return;
  const double vs = file->engine.swept_volume;
  if (vs < kFloatEpsilon) return;
  const uint32_t n = file->channels[channel].samples_per_cycle;
  const float* p = file->channels[channel].data + size_t{cycle} * n;
  const uint32_t strokes = file->engine.number_of_strokes;
  const bool degree_steps = imep_method == IMEP_MEAN_PRESSURE_1DEG;
  if (degree_steps ? volume == nullptr : volume_step == nullptr) return;
  const bool mean = imep_method == IMEP_MEAN_PRESSURE || degree_steps;
  const double scale = 1.0 / (mean ? 2.0 * vs : vs);
  const CycleWork w{p, volume_step, out.crank_angle_imep, n, scale, mean};

  WorkSums sums;
  bool deactivated = false;
  // One-degree steps cover the channel's own cycle, from its first sample to the cycle's
  // end: the theta table starts a whole cycle before a four-stroke channel.
  const uint32_t first = Get_Channel_First_Index(file, channel);
  const uint32_t cycle_end = theta_index(file, 90.0f * static_cast<float>(strokes));
  if (strokes == 2) {
    if (degree_steps) {
      DegreeSteps steps(file, cycle, channel, volume, out.crank_angle_imep, scale);
      steps.run(first, cycle_end, &sums, false);
      steps.finish(sums.total());
    } else if (n > 1 || !mean) {
      sums.gross = two_stroke_samples(w);
    } else {
      put_trace(w, 0, 0.0);
    }
  } else {
    const uint32_t h = Theta_To_Channel_Sample(file, -180.0f, channel);
    const uint32_t j = std::max(h, Theta_To_Channel_Sample(file, 180.0f, channel));
    deactivated = p[0] - p[h] > deactivation_delta_p || p[n - 1] - p[j] > deactivation_delta_p;
    if (degree_steps) {
      DegreeSteps steps(file, cycle, channel, volume, out.crank_angle_imep, scale);
      const uint32_t bdc_before = std::max(first, theta_index(file, -180.0f));
      const uint32_t bdc_after = std::max(bdc_before, theta_index(file, 180.0f));
      steps.run(first, bdc_before, &sums, true);
      if (!deactivated) steps.run(bdc_before, bdc_after, &sums, false);
      steps.run(bdc_after, cycle_end, &sums, true);
      steps.finish(sums.total());
    } else {
      sums = four_stroke_samples(w, h, j, deactivated);
    }
    if (torque_lever != nullptr) {
      // The trace, or chunks here when it is not wanted, then summed.
      constexpr uint32_t kChunk = 1024;
      float chunk[kChunk];
      double torque_sum = 0.0;
      for (uint32_t k = 0; k < n; k += kChunk) {
        const uint32_t m = std::min(kChunk, n - k);
        float* torque = out.angular_torque != nullptr ? out.angular_torque + k : chunk;
        torques(p + k, torque_lever + k, m, crankcase_pressure, torque);
        torque_sum += kordal::analysis::SumInDouble(torque, m);
      }
      put(out.angular_torque_sum, torque_sum);
    }
  }

  const double gross = sums.gross * scale, upper = sums.upper * scale, lower = sums.lower * scale;
  const double net = upper + lower + gross;
  put(out.gross_imep, gross);
  put(out.upper_pumping_imep, upper);
  put(out.lower_pumping_imep, lower);
  put(out.pumping_imep, upper + lower);
  put(out.net_imep, net);
  // bar x mm3 -> J per revolution of the work cycle -> N m
  const double torque_per_bar = 1e5 * vs * 1e-9 / (2.0 * std::numbers::pi) / (strokes / 2.0);
  put(out.indicated_torque_net, static_cast<float>(net) * torque_per_bar);
  put(out.indicated_torque, static_cast<float>(gross) * torque_per_bar);
  if (out.deactivated != nullptr) *out.deactivated = deactivated;
}

void Classify_Cycle(uint8_t* classification, float gross_imep, bool deactivated, float misfire_imep,
                    float slowburn_imep) {
  if (classification == nullptr) return;
  uint8_t bits = *classification & static_cast<uint8_t>(~(kCycleMisfire | kCycleSlowBurn | kCycleDeactivated));
  if (deactivated) {
    bits |= kCycleDeactivated;
  } else if (gross_imep < misfire_imep) {
    bits |= kCycleMisfire;
  } else if (gross_imep < slowburn_imep) {
    bits |= kCycleSlowBurn;
  }
  *classification = bits;
}

void Calculate_Indicated_Power(const FileData*, float indicated_torque, float engine_speed, float* power,
                               float* power_hp, float* torque_lbft) {
  const float kilowatts = static_cast<float>(static_cast<double>(indicated_torque) * engine_speed / kPowerDivisor);
  if (power != nullptr) *power = kilowatts;
  if (power_hp != nullptr) *power_hp = kilowatts * kKilowattsToHorsepower;
  if (torque_lbft != nullptr) *torque_lbft = indicated_torque * kNewtonMetresToPoundFeet;
}

void Calculate_Misfire(const FileData*, uint32_t first_cycle, uint32_t current_cycle, uint32_t slots,
                       uint32_t misfire_cycles_f, uint32_t misfire_cycles_m, uint32_t misfire_cycles_s,
                       const uint8_t* classification, float* misfire_f, float* misfire_m, float* misfire_s) {
  struct Window {
    int64_t start;
    uint32_t cycles = 0;
    uint32_t misfires = 0;
  };
  const bool wrapped = current_cycle < first_cycle;
  const int64_t first = first_cycle;
  const int64_t last = wrapped ? int64_t{current_cycle} + slots : int64_t{current_cycle};
  const auto window_start = [last](uint32_t length) { return std::max<int64_t>(0, last - length + 1); };
  Window s{window_start(misfire_cycles_s)}, m{window_start(misfire_cycles_m)}, f{window_start(misfire_cycles_f)};
  // The windows nest: a cycle counted in F is counted in M, and one in M in S.
  m.start = std::max(m.start, s.start);
  f.start = std::max(f.start, m.start);

  if (classification != nullptr && first <= last) {
    for (int64_t c = std::max(first, s.start); c <= last; ++c) {
      // Only a wrapped ring maps cycle numbers past its end back to its start: offline the
      // current cycle is also the slot count and is its own slot.
      const int64_t slot = wrapped && c >= slots ? c - slots : c;
      const bool misfire = (classification[slot] & (kCycleMisfire | kCycleDeactivated)) == kCycleMisfire;
      for (Window* w : {&s, &m, &f}) {
        if (c < w->start) continue;
        ++w->cycles;
        if (misfire) ++w->misfires;
      }
    }
  }
  const auto percent = [](const Window& w) {
    return w.cycles == 0 ? 0.0f : static_cast<float>(100.0 * w.misfires / w.cycles);
  };
  if (misfire_f != nullptr) *misfire_f = percent(f);
  if (misfire_m != nullptr) *misfire_m = percent(m);
  if (misfire_s != nullptr) *misfire_s = percent(s);
}

void Calculate_Angular_Torque_Sum(const FileData* file, uint32_t cycle, uint32_t channel, const uint32_t* members,
                                  uint32_t number_of_members, uint32_t slots, float crankcase_pressure,
                                  const float* torque_lever, float* trace) {
  if (trace == nullptr || torque_lever == nullptr || !Is_Calculation_Cycle(file, channel, cycle)) return;
  const ChannelData& c = file->channels[channel];
  const uint32_t n = c.samples_per_cycle;
  const float* p = c.data + size_t{cycle} * n;
  torques(p, torque_lever, n, crankcase_pressure, trace);
  const int64_t ring = std::min(slots, Held_Cycles(file));
  if (members == nullptr || ring == 0) return;

  const TorqueSum sum{file, channel, cycle, ring, crankcase_pressure, torque_lever, trace};
  for (uint32_t k = 0; k < number_of_members; ++k) {
    const uint32_t m = members[k];
    if (m == channel || !Is_Calculation_Channel(file, m)) continue;
    // tdc_offset is the crank angle of each cylinder's firing TDC: at the channel's angle a
    // the member stands at a + (t_c - t_m).
    const int64_t shift = Round_Degrees_To_Samples(file, c.tdc_offset - file->channels[m].tdc_offset);
    if (!sum.add_by_samples(m, shift)) sum.add_interpolated(m, shift);
  }
}

void Calculate_Angular_Torque_Sum(const FileData* file, const AnalysisCollection* collection, uint32_t cycle,
                                  uint32_t channel, int32_t group, uint32_t slots, float crankcase_pressure,
                                  const float* torque_lever, float* trace) {
  const StatisticsGroup* members = nullptr;
  if (collection != nullptr && collection->groups != nullptr && group >= 0 &&
      static_cast<uint32_t>(group) < collection->number_of_groups) {
    members = &collection->groups[group];
  }
  Calculate_Angular_Torque_Sum(file, cycle, channel, members != nullptr ? members->members : nullptr,
                               members != nullptr ? members->number_of_members : 0, slots, crankcase_pressure,
                               torque_lever, trace);
}
