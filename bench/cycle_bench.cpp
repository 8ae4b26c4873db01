// One cylinder-pressure cycle of 14400 samples (0.05 deg on a four-stroke engine) through
// the pressure trace results and the work results with the default settings: the budget
// is 1 ms per cycle on one core with no allocation, the goal within 2.5 times the memory
// limit. Every malloc of the process is counted (operator new ends in malloc), so the
// per-cycle count covers the whole library.
//
// The memory limit is the time of copying the bytes a cycle touches (its raw samples, the
// eleven result traces, the volume, volume-step, torque-lever and angle arrays: sixteen
// arrays of the cycle's length, and the other cylinders' raw cycles for the angular torque
// sum), at the pace of one copy of a buffer larger than the caches into another, measured
// in the same run after the cycles. Each cycle benchmark shows its microseconds per cycle
// (us_per_cycle, thread CPU time), that limit (memory_limit_us), their ratio
// (x_memory_limit), the cycles per second one core sustains (cycles_per_second) and those
// against the realtime load of 16 cylinders at 20000 rpm, 2667 cycles per second
// (x_realtime_load).
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/analysis_settings.h"
#include "analysis/calc_context.h"
#include "analysis/pressure_results.h"
#include "analysis/work_results.h"
#include "bench/allocation_counter.h"
#include "tests/support/synthetic_traces.h"

using kordal::bench::allocations;

namespace {

constexpr uint32_t kCycles = 2;
constexpr uint32_t kRingSlots = 1000;
constexpr float kEngineSpeed = 3000.0f;
constexpr double kRealtimeCyclesPerSecond = 2667.0;  // 16 cylinders at 20000 rpm, four strokes
constexpr uint32_t kArraysPerCycle = 16;

double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Two halves of one buffer, each twice the last-level cache the system reports (which
// on multi-die processors is the sum over dies, more than one core reaches) within 256 to
// 512 MiB. The limit is one copy of the whole first half into the second, scaled to the
// bytes asked for: copying in slices of a cycle's size is slower than one large copy, so
// a limit timed that way would flatter the code held to it.
class MemoryLimit {
 public:
  static MemoryLimit& Get() {
    static MemoryLimit limit;
    return limit;
  }

  // Seconds of copying `bytes` at the pace of the fastest of three whole-buffer copies.
  double Seconds(size_t bytes) {
    if (seconds_per_byte_ == 0.0) seconds_per_byte_ = MeasureSecondsPerByte();
    return seconds_per_byte_ * static_cast<double>(bytes);
  }

  size_t Bytes() const { return half_; }

  void CopyAll() {
    std::memcpy(buffer_.data() + half_, buffer_.data(), half_);
    benchmark::ClobberMemory();
  }

 private:
  MemoryLimit() {
    const long cache = sysconf(_SC_LEVEL3_CACHE_SIZE);
    half_ = std::clamp<size_t>(cache > 0 ? 2 * static_cast<size_t>(cache) : 0, size_t{256} << 20, size_t{512} << 20);
    buffer_.assign(2 * half_, 1);  // every page present before the timing
  }

  double MeasureSecondsPerByte() {
    double best = 0.0;
    for (int pass = 0; pass < 3; ++pass) {
      const double start = thread_seconds();
      CopyAll();
      const double seconds = thread_seconds() - start;
      if (pass == 0 || seconds < best) best = seconds;
    }
    return best / static_cast<double>(half_);
  }

  std::vector<char> buffer_;
  size_t half_ = 0;
  double seconds_per_byte_ = 0.0;
};

// One result trace per crank-angle result, one float per cycle result.
struct Results {
  explicit Results(uint32_t n)
      : pressure(n),
        rise_rate(n),
        d2p(n),
        indices(n),
        motored(n),
        difference(n),
        ratio(n),
        fraction(n),
        crank_angle_imep(n),
        angular_torque(n),
        torque_sum(n) {}
  std::vector<float> pressure, rise_rate, d2p, indices, motored, difference, ratio, fraction, crank_angle_imep,
      angular_torque, torque_sum;
  float exhaust, minimum, maximum, mean, min_p, min_ca, max_p, max_ca, max_rise, max_rise_ca, max_d2p, max_d2p_ca, ivo,
      ivo_ca, evc, evc_ca, poly_comp, poly_exp, dpi, dp10, ndp50, mgmt10, mgmt25, dilpar, delta_p, mass, load;
  float gross, net, upper, lower, pumping, torque_net, torque, torque_total, power, power_hp, torque_lbft;
  float misfire_f, misfire_m, misfire_s;
  bool deactivated;
};

// A four-stroke engine at 20 samples per degree with Otto-cycle pressures and a ripple, its
// analysis settings at their defaults and every work record of the two families set up.
class Cycle {
 public:
  explicit Cycle(uint32_t cylinders) {
    synthetic::Engine layout;
    layout.cycles = kCycles;
    layout.tdc_offsets.clear();
    for (uint32_t k = 0; k < cylinders; ++k) layout.tdc_offsets.push_back(180.0f * k);
    file_ = synthetic::Make_File(layout);
    synthetic::OttoCycle otto(file_->engine);
    otto.exhaust = 1.1;
    for (uint32_t k = 0; k < cylinders; ++k) {
      members_.push_back(k);
      for (uint32_t c = 0; c < kCycles; ++c) {
        synthetic::Fill_Cycle(file_.get(), k, c,
                              [&otto, c](double a, double v) { return otto(a, v) + 0.01 * std::sin(0.7 * a + c); });
      }
    }
    requested_.assign(AnalysisType::NUMBER_OF_BUILTIN_TYPES, ANALYSIS_REQUESTED);
    config_.channel = 0;
    config_.requested = requested_.data();
    config_.number_of_types = AnalysisType::NUMBER_OF_BUILTIN_TYPES;
    Initialise_AnalysisConfig(&config_.settings);
    Prepare_Calculation_Work(file_.get(), &config_, &work_);
    classification_.assign(kRingSlots, 0);
    results_ = new Results(work_.samples);
    Pressure(0);  // every result defined before the timed cycles
    Work(0);
  }
  ~Cycle() {
    delete results_;
    Release_Calculation_Work(&work_);
  }

  void Pressure(uint32_t cycle) {
    const FileData* f = file_.get();
    const AnalysisSettings& s = config_.settings;
    Results& r = *results_;
    const uint32_t previous = cycle == 0 ? 0 : cycle - 1;
    const uint32_t strokes = f->engine.number_of_strokes;
    Calculate_Moving_Pressure_Average(f, cycle, 0, work_.smoothing_half_width, work_.smoothing_step,
                                      work_.smoothing_divisor, work_.smoothing_kernel, r.pressure.data());
    calculate_average_exhaust_pressure(f, cycle, 0, kExhaustPressureStart, kExhaustPressureFinish, &r.exhaust);
    Calculate_Min_Max_Mean(f, cycle, 0, &r.minimum, &r.maximum, &r.mean);
    Calculate_Min_Max_Pressure(f, cycle, 0, s.pressure_rise_start_angle, s.pressure_rise_finish_angle,
                               s.pressure_rise_range, &r.min_p, &r.min_ca, &r.max_p, &r.max_ca, &r.max_rise,
                               &r.max_rise_ca, r.rise_rate.data());
    Calculate_Max_D2P(f, cycle, 0, s.d2p_window, &r.max_d2p, &r.max_d2p_ca, r.d2p.data());
    Calculate_Max_Pressure_IVO(f, cycle, previous, 0, Max_Pressure_IVO_Reference(strokes), &r.ivo, &r.ivo_ca);
    Calculate_Min_Pressure_EVC(f, cycle, previous, 0, Min_Pressure_EVC_Reference(strokes), &r.evc, &r.evc_ca);
    Calculate_Polytropic_Coefficient(f, cycle, 0, work_.poly_comp_first, work_.poly_comp_count, work_.log_volume,
                                     work_.poly_comp_scratch, r.pressure.data(), &r.poly_comp, nullptr);
    Calculate_Polytropic_Coefficient(f, cycle, 0, work_.poly_exp_first, work_.poly_exp_count, work_.log_volume,
                                     work_.poly_exp_scratch, r.pressure.data(), &r.poly_exp, nullptr);
    Calculate_Polytropic_Indices(f, 0, work_.volume, r.pressure.data(), r.indices.data());
    Calculate_Motored_Pressure(f, 0, s.motored_pressure_method, s.poly_comp_finish_angle, r.poly_comp,
                               r.pressure.data(), work_.volume, r.motored.data());
    calculate_pressure_ratio(f, cycle, 0, r.motored.data(), r.pressure.data(),
                             {&r.dpi, &r.dp10, &r.ndp50, &r.mgmt10, &r.mgmt25, &r.dilpar, r.difference.data(),
                              r.ratio.data(), r.fraction.data()});
    calculate_air_charge(f, 0, s.poly_comp_start_angle, s.poly_comp_finish_angle, s.t_ivc, r.poly_comp, s.R,
                         work_.volume, r.pressure.data(), &r.delta_p, &r.mass, &r.load);
  }

  void Work(uint32_t cycle) {
    const FileData* f = file_.get();
    const AnalysisSettings& s = config_.settings;
    Results& r = *results_;
    const IMEPResults imep{&r.gross,        &r.net,
                           &r.upper,        &r.lower,
                           &r.pumping,      &r.torque_net,
                           &r.torque,       r.angular_torque.data(),
                           &r.torque_total, r.crank_angle_imep.data(),
                           &r.deactivated};
    Calculate_IMEP(f, cycle, 0, work_.volume, work_.volume_step, work_.torque_lever, s.crankcase_pressure,
                   s.imep_method, s.deactivation_delta_p, imep);
    const uint32_t slot = cycle % kRingSlots;
    Classify_Cycle(&classification_[slot], r.gross, r.deactivated, s.misfire_imep, s.slowburn_imep);
    Calculate_Indicated_Power(f, r.torque, kEngineSpeed, &r.power, &r.power_hp, &r.torque_lbft);
    Calculate_Misfire(f, 0, slot, kRingSlots, s.misfire_cycles_f, s.misfire_cycles_m, s.misfire_cycles_s,
                      classification_.data(), &r.misfire_f, &r.misfire_m, &r.misfire_s);
    Calculate_Angular_Torque_Sum(f, cycle, 0, members_.data(), static_cast<uint32_t>(members_.size()), kCycles,
                                 s.crankcase_pressure, work_.torque_lever, r.torque_sum.data());
  }

  const Results& results() const { return *results_; }
  uint32_t samples() const { return work_.samples; }

 private:
  FilePtr file_;
  std::vector<uint8_t> requested_;
  std::vector<uint8_t> classification_;
  std::vector<uint32_t> members_;
  AnalysisConfig config_{};
  CalculationWork work_{};
  Results* results_ = nullptr;
};

template <typename Body>
void RunCycles(benchmark::State& state, Cycle& cycle, uint32_t cylinders, Body body) {
  uint32_t c = 1;
  const uint64_t before = allocations.load();
  const double start = thread_seconds();
  for (auto _ : state) {
    body(c);
    c ^= 1;  // alternate between the two stored cycles
    benchmark::ClobberMemory();
  }
  const double cycle_seconds = (thread_seconds() - start) / static_cast<double>(state.iterations());
  const uint64_t allocated = allocations.load() - before;
  const size_t bytes = size_t{kArraysPerCycle + cylinders - 1} * cycle.samples() * sizeof(float);
  const double limit_seconds = MemoryLimit::Get().Seconds(bytes);
  state.counters["us_per_cycle"] = 1e6 * cycle_seconds;
  state.counters["memory_limit_us"] = 1e6 * limit_seconds;
  state.counters["x_memory_limit"] = cycle_seconds / limit_seconds;
  state.counters["cycles_per_second"] = 1.0 / cycle_seconds;
  state.counters["x_realtime_load"] = 1.0 / cycle_seconds / kRealtimeCyclesPerSecond;
  state.counters["allocations_per_cycle"] =
      benchmark::Counter(static_cast<double>(allocated) / static_cast<double>(state.iterations()));
  state.counters["gross_imep"] = cycle.results().gross;
  state.counters["poly_comp"] = cycle.results().poly_comp;
  state.SetItemsProcessed(state.iterations() * cycle.samples());
  if (allocated != 0) state.SkipWithError("the cycle allocated");
}

void BM_PressureResults(benchmark::State& state) {
  Cycle cycle(1);
  RunCycles(state, cycle, 1, [&cycle](uint32_t c) { cycle.Pressure(c); });
}

void BM_WorkResults(benchmark::State& state) {
  Cycle cycle(1);
  RunCycles(state, cycle, 1, [&cycle](uint32_t c) { cycle.Work(c); });
}

// The budgeted figure: one cylinder through both families.
void BM_CylinderPressureCycle(benchmark::State& state) {
  Cycle cycle(1);
  RunCycles(state, cycle, 1, [&cycle](uint32_t c) {
    cycle.Pressure(c);
    cycle.Work(c);
  });
}

// The same on a four-cylinder engine, whose angular torque sum reads the three others.
void BM_CylinderPressureCycleFourCylinders(benchmark::State& state) {
  Cycle cycle(4);
  RunCycles(state, cycle, 4, [&cycle](uint32_t c) {
    cycle.Pressure(c);
    cycle.Work(c);
  });
}

// The memory limit on its own: the whole buffer in one copy, shown per cycle's bytes.
void BM_MemoryLimit(benchmark::State& state) {
  const size_t bytes = size_t{kArraysPerCycle} * 14400 * sizeof(float);
  MemoryLimit& limit = MemoryLimit::Get();
  const double start = thread_seconds();
  for (auto _ : state) limit.CopyAll();
  const double seconds = (thread_seconds() - start) / static_cast<double>(state.iterations());
  state.counters["us_per_cycle_bytes"] = 1e6 * seconds * static_cast<double>(bytes) / static_cast<double>(limit.Bytes());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * limit.Bytes()));
}

}  // namespace

BENCHMARK(BM_PressureResults)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorkResults)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CylinderPressureCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CylinderPressureCycleFourCylinders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoryLimit)->Unit(benchmark::kMicrosecond);
