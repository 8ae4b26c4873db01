// The alarm thread's evaluation of one new cycle: 32 alarms of 8 triggers each over windows
// of 100 cycles, on a ring of 200 cycles that has been evaluated up to the cycle before.
// Target: at most 1 ms per new cycle.
#include <benchmark/benchmark.h>

#include "project/alarm_evaluation.h"
#include "tests/project/alarm_fixture.h"
#include "util/log.h"

namespace {

class QuietMessages : public kordal::project::AlarmMessages {
 public:
  void Show(const std::string&, int) override {}
  void Remove(const std::string&, int) override {}
};

void BM_AlarmsOneNewCycle(benchmark::State& state) {
  debug_level = LOG_SILENT;
  kordal::log::SetEntryHook([](int, const std::string&) {});
  constexpr uint32_t kRing = 200, kAlarms = 32, kTriggers = 8, kWindow = 100;
  alarm_test::LiveRing ring(kRing);
  for (uint32_t a = 1; a <= kAlarms; ++a) {
    ring.Alarm(static_cast<int32_t>(a), 0, kWindow + 1, kWindow);  // never fails: every pass counts the window
    for (uint32_t t = 0; t < kTriggers; ++t) ring.Trigger(a, ALARM_TEST_GREATER, 10.0f + static_cast<float>(t));
  }
  for (uint32_t s = 0; s < kRing; ++s) ring.Imep()[s] = static_cast<float>(s % 20);
  QuietMessages messages;
  kordal::project::AlarmEvaluator evaluator;
  evaluator.Evaluate(&ring.daq, 150, messages);
  uint32_t cycle = 150;
  for (auto _ : state) {
    cycle = cycle % kRing + 1;
    evaluator.Evaluate(&ring.daq, cycle, messages);
  }
  kordal::log::SetEntryHook(nullptr);
}
BENCHMARK(BM_AlarmsOneNewCycle)->Unit(benchmark::kMicrosecond);

}  // namespace
