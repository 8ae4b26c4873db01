/*
 * Tests free helper functions for time, memory size, angle resolutions, thread names, device
 * events and scrambled text. The timer and the device events go through a replaceable global
 * source, which the Clock and DeviceEvents fixtures swap for a fake and reset after each test. A
 * new counter source takes effect with the initialise_timer call that follows it, so the tests
 * make the two calls in that order.
 */
#include "util/utilities.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fake_device_monitor.h"
#include "tests/support/log_capture.h"
#include "util/log.h"

namespace {

// The tests set this directly. At the fake frequency one count is one microsecond, so it is also
// the expected time.
uint64_t fake_counter = 0;
bool fake_frequency_ok = true;
bool FakeFrequency(uint64_t* counts_per_second) {
  *counts_per_second = 1'000'000;  // one count per microsecond
  return fake_frequency_ok;
}
uint64_t FakeCounter() { return fake_counter; }
constexpr CounterSource kFakeCounter{FakeFrequency, FakeCounter};

class Clock : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCounterSource(&kFakeCounter);
    ASSERT_TRUE(initialise_timer());
  }
  // Without this reset, later tests in the same process would still read the fake counter.
  void TearDown() override {
    SetCounterSource(nullptr);
    initialise_timer();
  }
};

}  // namespace

// The 32-bit time is the count modulo 4294967295, not modulo 2 to the 32: 4294967295 gives 0 and
// 4294967301 gives 6. The 64-bit time does not wrap there.
TEST_F(Clock, MicrosecondsWrapAtTwoToThe32MinusOne) {
  fake_counter = 4294967294u;
  EXPECT_EQ(get_microseconds(), 4294967294u);
  fake_counter = 4294967295u;
  EXPECT_EQ(get_microseconds(), 0u);
  fake_counter = 4294967296u + 5;
  EXPECT_EQ(get_microseconds(), 6u);
  EXPECT_EQ(get_microseconds64(), 4294967301);
}

TEST_F(Clock, ScaleComesFromTheFrequency) {
  // Static, so that the lambda below can read it without a capture; only a lambda without captures
  // converts to a plain function pointer.
  static uint64_t ticks = 0;
  constexpr CounterSource kTenMegahertz{[](uint64_t* f) {
                                          *f = 10'000'000;
                                          return true;
                                        },
                                        [] { return ticks; }};
  SetCounterSource(&kTenMegahertz);
  ASSERT_TRUE(initialise_timer());
  ticks = 123456789;
  // Ten ticks make a microsecond: 123456789 ticks are 12345678.9, and the fraction is cut off, not
  // rounded.
  EXPECT_EQ(get_microseconds64(), 12345678);
}

TEST(SystemClock, AdvancesInMicroseconds) {
  ASSERT_TRUE(initialise_timer());
  const int64_t first = get_microseconds64();
  const int64_t second = get_microseconds64();
  EXPECT_GT(first, 0);
  EXPECT_GE(second, first);
}

TEST(Memory, DefaultCycleBufferFromPhysicalMemory) {
  constexpr uint64_t kMiB = uint64_t(1) << 20;
  EXPECT_EQ(DefaultCycleBufferSizeFor(4096 * kMiB), 14292u);
  EXPECT_EQ(DefaultCycleBufferSizeFor(16384 * kMiB), 62107u);
  EXPECT_EQ(DefaultCycleBufferSizeFor(65536 * kMiB), 250000u);
  // Small memories, and even 0 bytes, get the floor of 100 cycles.
  EXPECT_EQ(DefaultCycleBufferSizeFor(400 * kMiB), 100u);
  EXPECT_EQ(DefaultCycleBufferSizeFor(0), 100u);
  // The memory of the machine running the test is not known here, so the result is compared with
  // the calculation, not with a number.
  EXPECT_EQ(GetDefaultCycleBufferSize(), DefaultCycleBufferSizeFor(PhysicalMemoryBytes()));
  EXPECT_GT(PhysicalMemoryBytes(), 0u);
}

TEST(ResolutionLookup, DivisorsOf7200) {
  uint32_t* table = nullptr;
  // Starts at a value no call should return, so the count checked below must have been written by
  // the call.
  uint32_t count = 99;
  calculate_res_lookup(&table, &count, 7200, 7200, 24);
  // 7200 has 54 divisors, of which 14 are below 24, so 40 remain. They are listed from the largest
  // down, and the last one is 24 itself.
  ASSERT_EQ(count, 40u);
  EXPECT_EQ(std::vector<uint32_t>(table, table + 8),
            (std::vector<uint32_t>{7200, 3600, 2400, 1800, 1440, 1200, 900, 800}));
  EXPECT_EQ(table[39], 24u);
  calculate_res_lookup(&table, &count, 7200, 7200, 1);  // frees the earlier list
  ASSERT_EQ(count, 54u);
  EXPECT_EQ(table[53], 1u);
  // The third argument limits the length of the list: only the four largest divisors are kept.
  calculate_res_lookup(&table, &count, 4, 7200, 1);
  EXPECT_EQ(std::vector<uint32_t>(table, table + count), (std::vector<uint32_t>{7200, 3600, 2400, 1800}));
  // A limit of 0 leaves no list at all: the count is 0 and the pointer is null.
  calculate_res_lookup(&table, &count, 0, 7200, 1);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(table, nullptr);
  calculate_res_lookup(nullptr, &count, 10, 10, 1);
  EXPECT_EQ(count, 0u);
}

// 720 steps a turn make a grid of half degrees. 0.7 is 1.4 steps, rounded to 1, which is 0.5.
// 359.9995 rounds up to 360 and is not turned back to 0. A resolution of 0 leaves the angle as it
// is.
TEST(RoundAngle, ToTheResolutionGrid) {
  EXPECT_FLOAT_EQ(RoundAngleToResolution(359.9995f, 720), 360.0f);
  EXPECT_FLOAT_EQ(RoundAngleToResolution(0.7f, 720), 0.5f);
  EXPECT_FLOAT_EQ(RoundAngleToResolution(-0.7f, 720), -0.5f);
  EXPECT_FLOAT_EQ(RoundAngleToResolution(12.3f, 0), 12.3f);
}

namespace {

// What the kernel shows for a thread of this process, read past our own helpers.
std::string ShownName(pid_t thread) {
  std::ifstream comm("/proc/self/task/" + std::to_string(thread) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

// The kernel keeps 15 bytes: a longer name loses its " Thread" first, then its end, never half
// a character.
TEST(ThreadName, IsWhatTheSystemShowsForTheThread) {
  // In the row with ü the two bytes of that letter are the 15th and 16th, so a cut at 15 would
  // split it and the whole letter goes.
  struct Case {
    const char* name;
    const char* shown;
  } cases[] = {
      {"DAQ Thread", "DAQ Thread"},
      {"Housekeeping Thread", "Housekeeping"},
      {"CYL1 Analysis Thread", "CYL1 Analysis"},
      {"KordalRT_ls_freq_12", "KordalRT_ls_fre"},
      {"ABCDEFGHIJKLMN\xC3\xBC Analysis", "ABCDEFGHIJKLMN"},
      {"Exactly fifteen", "Exactly fifteen"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The name is set in a thread of its own, so the test runner keeps its name. The join comes
    // before shown is read, so no lock is needed.
    std::thread worker([&] {
      SetThreadName(kCurrentThread, c.name);
      shown = ShownName(gettid());
    });
    worker.join();
    EXPECT_EQ(shown, c.shown) << c.name;
  }

  // Another thread of the process, by its kernel id; a null name changes nothing.
  std::promise<pid_t> id;
  // Keeps the sleeper alive until its name has been read; its entry under /proc goes away when it
  // ends.
  std::promise<void> named;
  std::thread sleeper([&] {
    id.set_value(gettid());
    named.get_future().wait();
  });
  const pid_t tid = id.get_future().get();
  // This name is exactly 15 bytes long, so it keeps its " Thread".
  SetThreadName(tid, "Watchdog Thread");
  EXPECT_EQ(ShownName(tid), "Watchdog Thread");
  SetThreadName(tid, nullptr);
  EXPECT_EQ(ShownName(tid), "Watchdog Thread");
  named.set_value();
  sleeper.join();
}

namespace {

class DeviceEvents : public ::testing::Test {
 protected:
  void SetUp() override { kordal::device::SetDeviceMonitor(&monitor_); }
  // The monitor was handed over by address and dies with the fixture, so it is taken out first.
  void TearDown() override { kordal::device::SetDeviceMonitor(nullptr); }
  kordal::testing::FakeDeviceMonitor monitor_;
  LogCapture log_;
};

}  // namespace

TEST_F(DeviceEvents, RegistrationStoresTheSubscription) {
  int window = 0;
  kordal::device::Subscription* handle = nullptr;
  RegisterForDeviceEvents(&handle, &window);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(static_cast<kordal::testing::FakeDeviceMonitor::FakeSubscription*>(handle)->window, &window);
  // The subscription belongs to the caller, who ends it by deleting it.
  delete handle;
  RegisterForDeviceEvents(nullptr, &window);  // nothing happens
  // Still only the first call's window: without a place for the handle nothing was subscribed.
  EXPECT_EQ(monitor_.windows.size(), 1u);
  EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(DeviceEvents, FailureIsLoggedWhateverTheDebugLevel) {
  const int saved = debug_level;
  debug_level = LOG_SILENT;
  monitor_.fail = true;
  int window = 0;
  // Deliberately not null and never followed, so a null afterwards proves that the failed call
  // cleared it.
  kordal::device::Subscription* handle = reinterpret_cast<kordal::device::Subscription*>(&window);
  RegisterForDeviceEvents(&handle, &window);
  // The level is global, so it is put back for the tests that come later.
  debug_level = saved;
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(log_.Entries(), (std::vector<std::string>{"RegisterDeviceNotification failed"}));
}

TEST(DeviceEventsOnThisSystem, SubscriptionGivesADescriptorOrIsLogged) {
  LogCapture log;
  kordal::device::Subscription* handle = nullptr;
  RegisterForDeviceEvents(&handle, nullptr);
  const std::vector<std::string> entries = log.Entries();
  // Whether the system grants a subscription depends on the machine. Either result passes, but
  // success must log nothing and failure exactly one entry.
  if (handle) {
    EXPECT_GE(handle->notification_fd(), 0);
    EXPECT_TRUE(entries.empty());
  } else {
    EXPECT_EQ(entries, (std::vector<std::string>{"RegisterDeviceNotification failed"}));
  }
  delete handle;
}

TEST(ScrambledText, ScramblingTwiceGivesThePlainText) {
  // An array, because the text is changed in place, and longer than the table so that its bytes
  // have to be used again.
  char text[] = "A text longer than the thirty bytes of the table";
  UnscrambleString(text);
  EXPECT_STRNE(text, "A text longer than the thirty bytes of the table");
  EXPECT_EQ(std::strlen(text), 48u);  // no byte became a terminator
  UnscrambleString(text);
  EXPECT_STREQ(text, "A text longer than the thirty bytes of the table");
  UnscrambleString(nullptr);
}
