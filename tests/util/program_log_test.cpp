#include "util/program_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using kordal::log::EntryKind;
using kordal::log::EntryLimiter;
using kordal::log::EntryLimits;
using kordal::log::ProgramLog;
using namespace std::chrono_literals;

TEST(EntryKind, NumbersAndQuotedNamesDoNotMakeAKind) {
  const struct {
    const char* text;
    const char* kind;
  } cases[] = {
      {"XCP: master at 10.0.0.7:50123 refused: the address is not in Network/XCPAllowList",
       "XCP: master at #.#.#.#:# refused: the address is"},
      {"AK Command 'SRDY' received", "AK Command '' received"},
      {"Could not write A2L file \"/tmp/a b.a2l\": x", "Could not write A#L file \"\": x"},
      {"Kvaser is not installed: using KordalRT's SocketCAN layer", "Kvaser is not installed: using KordalRT's Socket"},
      {"", ""},
      // Hexadecimal numbers are numbers too; a word of letters and a name with digits are not.
      {"Unknown XCP command: 0xAB (length 1)", "Unknown XCP command: # (length #)"},
      {"Unknown XCP command: 0XCF (length 12)", "Unknown XCP command: # (length #)"},
      {"XCP_WRITE_DAQ: Size 4 Address 40019E00", "XCP_WRITE_DAQ: Size # Address #"},
      {"Address 600027FC of FACE on Dev1/ai0, CYLPR1_CA, 1.5e3", "Address # of FACE on Dev#/ai#, CYLPR#_CA, #.#"},
  };
  for (const auto& c : cases) EXPECT_EQ(EntryKind(c.text), c.kind) << c.text;
}

// The limits on a clock of the test's own: a burst, then one entry a kind interval; counts
// of what was left out come with the next entry written.
TEST(EntryLimiter, AKindHasABurstThenARate) {
  EntryLimits limits;
  limits.kind_burst = 3;
  limits.kind_interval = 1000ms;
  limits.total_burst = 100;
  limits.total_interval = 1ms;
  EntryLimiter limiter(limits);
  const EntryLimiter::Time start{};
  uint64_t left_out = 99;
  int admitted = 0;
  for (int i = 0; i < 50; ++i) admitted += limiter.Admit("a", start, &left_out) ? 1 : 0;
  EXPECT_EQ(admitted, 3);
  EXPECT_TRUE(limiter.Admit("b", start, &left_out)) << "another kind has its own burst";
  EXPECT_EQ(left_out, 0u);
  EXPECT_FALSE(limiter.Admit("a", start + 999ms, &left_out));
  ASSERT_TRUE(limiter.Admit("a", start + 1000ms, &left_out));
  EXPECT_EQ(left_out, 48u);
  // A second later one more; after three quiet seconds the whole burst is back, no more.
  EXPECT_TRUE(limiter.Admit("a", start + 2000ms, &left_out));
  EXPECT_EQ(left_out, 0u);
  admitted = 0;
  for (int i = 0; i < 10; ++i) admitted += limiter.Admit("a", start + 60s, &left_out) ? 1 : 0;
  EXPECT_EQ(admitted, 3);
}

TEST(EntryLimiter, AllKindsTogetherAndTheKindsKeptAreBounded) {
  EntryLimits limits;
  limits.kind_burst = 2;
  limits.kind_interval = 1000ms;
  limits.total_burst = 10;
  limits.total_interval = 100ms;
  limits.kinds = 4;
  EntryLimiter limiter(limits);
  const EntryLimiter::Time start{};
  uint64_t left_out = 0;
  int admitted = 0;
  // A thousand kinds at once: the total's burst; the kinds beyond four share one limit.
  for (int i = 0; i < 1000; ++i) admitted += limiter.Admit("kind " + std::to_string(i), start, &left_out) ? 1 : 0;
  EXPECT_EQ(admitted, 6) << "one entry of each of four kinds, and the others share one burst of 2";
  // Ten seconds on: the total gives 10 per second at most, whatever the kinds.
  admitted = 0;
  for (int i = 0; i < 1000; ++i)
    admitted += limiter.Admit("later " + std::to_string(i), start + 10s + std::chrono::milliseconds(i), &left_out);
  EXPECT_LE(admitted, 10 + 10);
  const std::vector<EntryLimiter::LeftOut> all = limiter.TakeLeftOut();
  uint64_t counted = 0;
  for (const auto& left : all) counted += left.count;
  EXPECT_GT(counted, 0u);
  EXPECT_LE(all.size(), 5u) << "one count per kind kept and one for the shared limit";
  EXPECT_TRUE(limiter.TakeLeftOut().empty());
}

// Thirty kinds flooding a hundred entries a second each for a minute hide none of the lines of
// another kind that comes once a second: the flood takes the total, never a kind's own part.
// What they all get stays bounded: the total, and each kind's own part and rate.
TEST(EntryLimiter, AFloodOfManyKindsHidesNoLineOfAnotherKind) {
  const EntryLimits limits;
  EntryLimiter limiter(limits);
  const EntryLimiter::Time start{};
  constexpr int kKinds = 30, kSeconds = 60;
  uint64_t left_out = 0;
  int flood = 0, other = 0;
  for (int ms = 0; ms < kSeconds * 1000; ms += 10) {
    const EntryLimiter::Time now = start + std::chrono::milliseconds(ms);
    for (int k = 0; k < kKinds; ++k) flood += limiter.Admit("flood " + std::string(1, char('A' + k)), now, &left_out);
    if (ms % 1000 == 500) other += limiter.Admit("refused: the slot is held", now, &left_out);
  }
  EXPECT_EQ(other, kSeconds);
  const int bound = int(limits.total_burst) + kSeconds * 1000 / int(limits.total_interval.count()) +
                    kKinds * (int(limits.kind_own) + kSeconds);
  EXPECT_LE(flood, bound);
  EXPECT_GE(flood, kKinds * kSeconds) << "each flooding kind keeps its own rate";
}

// The lines the log's writer thread wrote, each without its time stamp.
class WrittenLines {
 public:
  ProgramLog::Write Writer() {
    return [this](const std::string& line) {
      std::unique_lock<std::mutex> lock(mutex_);
      released_.wait(lock, [this] { return !held_; });
      const std::string::size_type text = line.find(" KordalRT: ");
      lines_.push_back(text == std::string::npos ? "no stamp: " + line : line.substr(text + 11));
    };
  }
  void Hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = false;
    }
    released_.notify_all();
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  std::vector<std::string> lines_;
};

struct FakeClock {
  std::atomic<int64_t> ms{0};
  ProgramLog::Clock Clock() {
    return [this] { return EntryLimiter::Time{} + std::chrono::milliseconds(ms.load()); };
  }
};

TEST(ProgramLog, EveryThreadsEntriesAreWrittenAsOneLineEach) {
  WrittenLines written;
  FakeClock clock;
  {
    ProgramLog log(written.Writer(), clock.Clock());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&log, t] { log.Add("thread " + std::string(1, char('A' + t)) + " said\nthis\n"); });
    for (std::thread& thread : threads) thread.join();
    log.Flush();
    std::vector<std::string> lines = written.Lines();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"thread A said this", "thread B said this", "thread C said this",
                                               "thread D said this"}));
  }
}

TEST(ProgramLog, AFloodOfOneKindWritesItsBurstAndThenItsCount) {
  WrittenLines written;
  FakeClock clock;
  EntryLimits limits;
  {
    ProgramLog log(written.Writer(), clock.Clock(), limits);
    for (int i = 0; i < 10000; ++i) log.Add("XCP: master at 10.0.0." + std::to_string(i % 250) + ":5555 refused");
    log.Flush();
    EXPECT_EQ(written.Lines().size(), limits.kind_burst);
    clock.ms = 1000;
    log.Add("XCP: master at 10.0.0.1:5555 refused");
    log.Flush();
    ASSERT_EQ(written.Lines().size(), limits.kind_burst + 1);
    EXPECT_EQ(written.Lines().back(), "XCP: master at 10.0.0.1:5555 refused (9980 entries like this left out before)");
    log.Add("XCP: master at 10.0.0.2:5555 refused");
    log.Add("XCP: master at 10.0.0.3:5555 refused");
  }
  // The log's end says what its last second left out.
  EXPECT_EQ(written.Lines().back(), "2 entries left out, the last: XCP: master at 10.0.0.3:5555 refused");
}

// A writer that cannot write (a stalled terminal, a full pipe) holds no thread that logs:
// the queue keeps its bytes' bound and says how many entries it dropped.
TEST(ProgramLog, AStalledOutputHoldsNoThreadAndNoMoreThanTheQueuesBytes) {
  WrittenLines written;
  FakeClock clock;
  EntryLimits limits;
  limits.kind_burst = 1000000;
  limits.total_burst = 1000000;
  limits.queued_bytes = 4096;
  written.Hold();
  {
    ProgramLog log(written.Writer(), clock.Clock(), limits);
    for (int i = 0; i < 5000; ++i) log.Add(std::string(100, 'x'));  // returns while the writer is held
    written.Release();
    log.Flush();
    const std::vector<std::string> lines = written.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_LE(lines.size() - 1, 4096u / 100 + 1);
    const std::string& note = lines.back();
    EXPECT_NE(note.find("entries left out: the log was not written fast enough"), std::string::npos) << note;
    EXPECT_EQ(std::stoul(note) + lines.size() - 1, 5000u) << note;
  }
}

}  // namespace
