/*
 * Supplies the time, sleeps and random numbers, with sleeps and draws going to a process-wide hook
 * when one is installed. Without a random hook, draws come from one shared engine, whose mutex
 * keeps drawing and reseeding apart.
 */
#include "acquisition/pacing.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

#include "util/utilities.h"

namespace kordal::acquisition {

namespace {

std::atomic<SleepHook> sleep_hook{nullptr};
std::atomic<RandomSource> random_source{nullptr};

struct DefaultRandom {
  std::mutex mutex;
  std::mt19937 engine{std::random_device{}()};
};
// Built on first use; C++ runs this initialisation once even if several threads arrive together.
DefaultRandom& default_random() {
  static DefaultRandom random;
  return random;
}

}  // namespace

void SetSleepHook(SleepHook hook) { sleep_hook = hook; }
void SetRandomSource(RandomSource source) { random_source = source; }

int64_t NowMicroseconds() { return get_microseconds64(); }

void SleepMicroseconds(uint64_t microseconds) {
  if (microseconds == 0) return;
  if (SleepHook hook = sleep_hook.load()) {
    hook(microseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

void SeedRandom() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::lock_guard lock(default_random().mutex);
  default_random().engine.seed(
      static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
}

uint32_t RandomNumber() {
  // An installed source bypasses the engine and its mutex, so SeedRandom has no effect on its
  // numbers.
  if (RandomSource source = random_source.load()) return source();
  std::lock_guard lock(default_random().mutex);
  return static_cast<uint32_t>(default_random().engine());
}

}  // namespace kordal::acquisition
