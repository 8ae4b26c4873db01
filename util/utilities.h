#pragma once
// Small shared services: the microsecond clock, the default cycle-ring size, crank-angle
// resolution helpers, thread naming, device-arrival registration and scrambled texts.
// The version numbers live in util/version.h.
#include <cstdint>
#include <string>

#include "platform/devices/device_events.h"
#include "util/version.h"

// ---- Clock -------------------------------------------------------------------------
// A monotonic counter and its frequency in counts per second. The system source is
// CLOCK_MONOTONIC in nanoseconds; tests inject their own.
struct CounterSource {
  bool (*frequency)(uint64_t* counts_per_second);
  uint64_t (*read)();
};
// test seam: replaces the counter (null restores the system one, which the program uses);
// call initialise_timer afterwards.
void SetCounterSource(const CounterSource* source);

// Stores the counts per microsecond; call once before any thread reads the clock.
bool initialise_timer();
// Microseconds modulo 4294967295 (not 2^32): differences are taken modulo that period.
// 0 before initialise_timer has run.
uint32_t get_microseconds();
int64_t get_microseconds64();

inline constexpr uint32_t kMicrosecondPeriod = 0xFFFFFFFFu;

// ---- Memory ------------------------------------------------------------------------
// Cycles of the default acquisition ring for a machine with `physical_bytes` of memory.
uint32_t DefaultCycleBufferSizeFor(uint64_t physical_bytes);
// The same for this machine.
uint32_t GetDefaultCycleBufferSize();
uint64_t PhysicalMemoryBytes();

// ---- Resolution helpers ------------------------------------------------------------
// The whole sub-multiples value / k (k = 1..n, k divides value) that are at least
// min(value, floor), largest first, in a malloc'ed array the caller frees. An earlier
// array in *table is freed. n = 0, value = 0 or no table give count 0 and a null table.
void calculate_res_lookup(uint32_t** table, uint32_t* count, uint32_t n, uint32_t value, uint32_t floor);

// The angle brought down onto the grid of 360 / n degrees, with a 0.001-degree tolerance
// below a grid point; truncates towards zero. n = 0 returns the angle.
float RoundAngleToResolution(float angle, uint32_t n);

// ---- Number texts ------------------------------------------------------------------
// Drops trailing zeros of a decimal text ("1.500" -> "1.5", "2.000" -> "2.0", "-0.0" ->
// "0.0", "," as the separator alike); integers and texts with an exponent stay as they are.
void FormatNumberString(std::string& text);

// ---- Threads -----------------------------------------------------------------------
inline constexpr int kCurrentThread = -1;
// Workers call it at their start with kCurrentThread; another value names that kernel thread
// of this process. The system keeps 15 bytes of a name (platform/threads/thread_name.h says
// how longer names are shortened). A null name, or a name the system refuses, changes nothing.
void SetThreadName(int thread, const char* name);

// A thread that blocks until worker threads finish (joins them, waits for their results)
// holds a WorkerWait for that time. While the GUI thread holds one it cannot show a box a
// worker hands it, so ShowMessageBox (util/gui/messages.h) answers such a box without the
// user instead of waiting for an answer that cannot come. Waits nest and are counted.
class WorkerWait {
 public:
  WorkerWait();
  ~WorkerWait();
  WorkerWait(const WorkerWait&) = delete;
  WorkerWait& operator=(const WorkerWait&) = delete;

 private:
  bool on_gui_thread_;
};

// Installed by the GUI layer: whether the calling thread is the GUI thread. Until it is
// installed no thread is the GUI thread. Any thread.
void SetGuiThreadTest(bool (*is_gui_thread)());
// True while the GUI thread holds a WorkerWait. Any thread.
bool IsGuiThreadWaitingForWorkers();

// ---- Device notifications ----------------------------------------------------------
// Subscribes `window`; the caller owns *handle (delete it to unsubscribe). On failure
// *handle is null and "RegisterDeviceNotification failed" is logged. A null handle
// pointer does nothing.
void RegisterForDeviceEvents(kordal::device::Subscription** handle, void* window);

// ---- Scrambled texts ---------------------------------------------------------------
// Turns a stored scrambled text into plain text in place, and plain text into scrambled
// text: byte i is XORed with byte i % 30 of a fixed table, up to the first zero byte.
void UnscrambleString(char* text);
