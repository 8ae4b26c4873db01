// A calculated channel's formula over one crank-angle cycle of 7200 samples (0.1 deg on a
// four-stroke engine): two statements, the first naming another channel that the resolver binds
// to a closure reading the current sample. The budget is 1 ms per cycle; the loop is the one a
// calculated channel runs: per statement and sample, store the crank angle, the value and the
// sample behind the bound names, then evaluate; the second statement sees the first's trace.
// Shown: microseconds per cycle (us_per_cycle, thread CPU time), that against the budget
// (x_budget), nanoseconds per evaluation and the allocations per cycle (none expected).
// BM_FormulaCompile times one compile of the same formula, which happens once per change.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/allocation_counter.h"
#include "realtime/formula.h"

using kordal::bench::allocations;
using kordal::realtime::Formula;
using kordal::realtime::FormulaBinding;
using kordal::realtime::FormulaClosure;

namespace {

constexpr std::size_t kSamples = 7200;
constexpr double kBudgetSeconds = 1e-3;
constexpr const char* kFormula = "value * 2 + PCYL2 / 10; value + 1";

double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// What a calculated channel holds while it evaluates.
struct Channel {
  std::vector<float> theta, source, other, output, previous;
  double abscissa = 0, ordinate = 0;
  std::size_t sample = 0;

  Channel() : theta(kSamples), source(kSamples), other(kSamples), output(kSamples), previous(kSamples) {
    for (std::size_t i = 0; i < kSamples; ++i) {
      theta[i] = -360.0f + 0.1f * static_cast<float>(i);
      source[i] = 20.0f + 15.0f * std::cos(theta[i] * 3.14159265f / 360.0f);
      other[i] = 18.0f + 12.0f * std::cos(theta[i] * 3.14159265f / 360.0f);
    }
  }
};

double OtherChannel(void* context, const double*, int) {
  const auto* c = static_cast<const Channel*>(context);
  return c->other[c->sample];
}

void Bind(Formula& formula, Channel& channel) {
  formula.BindVariable("x", &channel.abscissa);
  formula.BindVariable("theta", &channel.abscissa);
  formula.BindVariable("y", &channel.ordinate);
  formula.BindVariable("value", &channel.ordinate);
  formula.SetResolver([&channel](std::string_view name) {
    return name == "PCYL2" ? FormulaBinding::Closure(FormulaClosure{OtherChannel, &channel, 0, false})
                           : FormulaBinding::Unknown();
  });
}

void Calculate(const Formula& formula, Channel& c) {
  for (std::size_t k = 0; k < formula.StatementCount(); ++k) {
    if (k > 0) std::copy(c.output.begin(), c.output.end(), c.previous.begin());
    const std::vector<float>& in = k == 0 ? c.source : c.previous;
    for (std::size_t i = 0; i < kSamples; ++i) {
      c.sample = i;
      c.abscissa = c.theta[i];
      c.ordinate = in[i];
      c.output[i] = static_cast<float>(formula.Evaluate(k));
    }
  }
}

void BM_FormulaCycle(benchmark::State& state) {
  Channel channel;
  Formula formula;
  Bind(formula, channel);
  if (!formula.Compile(kFormula)) {
    state.SkipWithError("the formula does not compile");
    return;
  }
  double seconds = 0;
  const uint64_t before = allocations.load();
  for (auto _ : state) {
    const double start = thread_seconds();
    Calculate(formula, channel);
    seconds += thread_seconds() - start;
    benchmark::DoNotOptimize(channel.output.data());
    benchmark::ClobberMemory();
  }
  const double cycle = seconds / static_cast<double>(state.iterations());
  state.counters["us_per_cycle"] = 1e6 * cycle;
  state.counters["x_budget"] = cycle / kBudgetSeconds;
  state.counters["ns_per_evaluation"] = 1e9 * cycle / (2.0 * kSamples);
  state.counters["allocations_per_cycle"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
  // 2 x source + other / 10 + 1 at the first sample, as a check that the chain ran.
  state.counters["first_value"] = channel.output[0];
}
BENCHMARK(BM_FormulaCycle)->Unit(benchmark::kMicrosecond);

void BM_FormulaCompile(benchmark::State& state) {
  Channel channel;
  Formula formula;
  Bind(formula, channel);
  for (auto _ : state) benchmark::DoNotOptimize(formula.Compile(kFormula));
}
BENCHMARK(BM_FormulaCompile)->Unit(benchmark::kMicrosecond);

}  // namespace
