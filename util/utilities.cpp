#include "util/utilities.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/threads/thread_name.h"
#include "util/log.h"

// ---- Clock -------------------------------------------------------------------------
namespace {

bool MonotonicFrequency(uint64_t* counts_per_second) {
  timespec resolution{};
  if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0) return false;
  *counts_per_second = 1'000'000'000;
  return true;
}

uint64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1'000'000'000u + uint64_t(now.tv_nsec);
}

constexpr CounterSource kSystemCounter{MonotonicFrequency, MonotonicNanoseconds};
std::atomic<const CounterSource*> counter_source{&kSystemCounter};
std::atomic<double> counts_per_microsecond{0.0};

// The counter in whole microseconds; 0 while the clock has no scale.
uint64_t ElapsedMicroseconds() {
  const double scale = counts_per_microsecond.load(std::memory_order_relaxed);
  if (scale <= 0.0) return 0;
  const double microseconds = double(counter_source.load(std::memory_order_relaxed)->read()) / scale;
  return microseconds < 9.2e18 ? uint64_t(microseconds) : 0;
}

}  // namespace

void SetCounterSource(const CounterSource* source) { counter_source = source ? source : &kSystemCounter; }

bool initialise_timer() {
  uint64_t frequency = 0;
  if (!counter_source.load()->frequency(&frequency) || frequency == 0) return false;
  counts_per_microsecond = double(frequency) / 1000.0 / 1000.0;
  return true;
}

uint32_t get_microseconds() { return uint32_t(ElapsedMicroseconds() % kMicrosecondPeriod); }

int64_t get_microseconds64() { return int64_t(ElapsedMicroseconds()); }

// ---- Memory ------------------------------------------------------------------------
uint32_t DefaultCycleBufferSizeFor(uint64_t physical_bytes) {
  constexpr float kMinimum = 100.0f;
  constexpr float kMaximum = 250000.0f;
  const float megabytes = float(physical_bytes) / 1024.0f / 1024.0f;
  const float cycles = (megabytes - 256.0f) * 3.8912f - 650.0f;
  if (!(cycles >= kMinimum)) return uint32_t(kMinimum);
  if (cycles > kMaximum) return uint32_t(kMaximum);
  return uint32_t(cycles);
}

uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  return pages > 0 && page_size > 0 ? uint64_t(pages) * uint64_t(page_size) : 0;
}

uint32_t GetDefaultCycleBufferSize() { return DefaultCycleBufferSizeFor(PhysicalMemoryBytes()); }

// ---- Resolution helpers ------------------------------------------------------------
void calculate_res_lookup(uint32_t** table, uint32_t* count, uint32_t n, uint32_t value, uint32_t floor) {
  if (count) *count = 0;
  if (!table) return;
  std::free(*table);
  *table = nullptr;
  if (n == 0 || value == 0) return;

  const uint32_t lowest = std::min(value, floor);
  const uint32_t last_k = std::min(n, value);
  auto qualifies = [&](uint32_t k) { return value % k == 0 && value / k >= lowest; };
  uint32_t found = 0;
  for (uint32_t k = 1; k <= last_k; ++k) found += qualifies(k);

  auto* list = static_cast<uint32_t*>(std::malloc(std::max<uint32_t>(found, 1) * sizeof(uint32_t)));
  if (!list) {
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return;
  }
  uint32_t index = 0;
  for (uint32_t k = 1; k <= last_k; ++k)
    if (qualifies(k)) list[index++] = value / k;
  *table = list;
  if (count) *count = found;
}

float RoundAngleToResolution(float angle, uint32_t n) {
  if (n == 0) return angle;
  const float steps = (angle + 0.001f) / 360.0f * float(n);
  if (!(steps > -2.0e9f && steps < 2.0e9f)) return angle;  // no grid index fits an int
  return float(int(steps)) / float(n) * 360.0f;
}

// ---- Threads -----------------------------------------------------------------------
void SetThreadName(int thread, const char* name) {
  if (!name) return;
  if (thread == kCurrentThread)
    kordal::threads::NameCurrentThread(name);
  else
    kordal::threads::NameThread(thread, name);
}

namespace {
std::atomic<bool (*)()> gui_thread_test{nullptr};
std::atomic<int> gui_thread_waits{0};
}  // namespace

WorkerWait::WorkerWait() {
  bool (*test)() = gui_thread_test.load();
  on_gui_thread_ = test != nullptr && test();
  if (on_gui_thread_) ++gui_thread_waits;
}

WorkerWait::~WorkerWait() {
  if (on_gui_thread_) --gui_thread_waits;
}

void SetGuiThreadTest(bool (*is_gui_thread)()) { gui_thread_test.store(is_gui_thread); }
bool IsGuiThreadWaitingForWorkers() { return gui_thread_waits.load() > 0; }

// ---- Number texts ------------------------------------------------------------------
void FormatNumberString(std::string& text) {
  if (text.find_first_of(".,") == std::string::npos) return;
  // Trailing zeros of an exponent are significant ("1.0E+10").
  if (text.find_first_of("eE") != std::string::npos) return;
  while (text.size() >= 2 && text.back() == '0') text.pop_back();
  if (text.back() == '.' || text.back() == ',') text += '0';
  if (text == "-0.0")
    text = "0.0";
  else if (text == "-0,0")
    text = "0,0";
}

// ---- Device notifications ----------------------------------------------------------
void RegisterForDeviceEvents(kordal::device::Subscription** handle, void* window) {
  if (!handle) return;
  *handle = kordal::device::CurrentDeviceMonitor()->Subscribe(window);
  if (!*handle) kordal::log::Entry("RegisterDeviceNotification failed");
}

// ---- Scrambled texts ---------------------------------------------------------------
namespace {
// Every byte has its high bit set, so no ASCII text scrambles to a zero byte.
constexpr std::array<unsigned char, 30> kScrambleTable = {0xA7, 0xD3, 0x9C, 0xE1, 0xB8, 0xF2, 0x8B, 0xC4, 0xAD, 0x96,
                                                          0xEF, 0xB1, 0xD8, 0x83, 0xCA, 0x9F, 0xE6, 0xBB, 0x8E, 0xF7,
                                                          0xA2, 0xC9, 0x94, 0xDD, 0xB4, 0x81, 0xEA, 0xCF, 0x98, 0xB6};
}  // namespace

void UnscrambleString(char* text) {
  if (!text) return;
  for (std::size_t i = 0; text[i] != '\0'; ++i)
    text[i] = static_cast<char>(static_cast<unsigned char>(text[i]) ^ kScrambleTable[i % kScrambleTable.size()]);
}
