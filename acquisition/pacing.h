#pragma once
// The acquisition threads' sense of time and chance: the microsecond clock of util/ (whose
// counter tests replace), sleeps that keep to the same clock, and the random choices of the
// simulated back-end.
//
// By default a sleep is the system's and the random source is seeded from the time of day.
// A test that drives the clock itself installs a sleep hook that moves its counter on by the
// time asked (and lets other threads run), so that the simulated back-end paces itself in
// virtual time and every figure it measures is exact; it may also install a random source to
// choose the simulated engine's phase. Hooks are process-wide: install them before a thread
// starts and restore them (null) after it has ended.
#include <cstdint>

namespace kordal::acquisition {

using SleepHook = void (*)(uint64_t microseconds);
using RandomSource = uint32_t (*)();

// test seam: the defaults sleep on the program's clock and draw from the system's random
// source, which is what the program uses.
void SetSleepHook(SleepHook hook);
// test seam: see SetSleepHook.
void SetRandomSource(RandomSource source);

// Microseconds of the program's clock (get_microseconds64); 0 until the clock is initialised.
int64_t NowMicroseconds();
// Sleeps through the hook, or the system's sleep; nothing for 0.
void SleepMicroseconds(uint64_t microseconds);
// Reseeds the default source from the time of day (a run's set-up does this).
void SeedRandom();
uint32_t RandomNumber();

}  // namespace kordal::acquisition
