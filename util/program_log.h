#pragma once
// The program's log: the log entries of every thread, one line each, on the program's standard
// error (where a desktop session's journal, or the terminal that started the program, keeps them).
//
// Add may be called by any thread, the acquisition's and the network threads' included: it
// takes a short lock, never writes and never waits for the output. Entries wait in a queue of
// bounded bytes for the log's own writer thread, which writes them through `write` (a line
// without its line end). What a flood cannot do is held by EntryLimits: each kind of entry
// (its text without numbers and quoted names, see EntryKind) has an allowance of its own, a
// burst and then a rate, and a full queue drops what comes; what was left out is counted and
// said on the next line of the kind that is written, or on the log's last lines. One kind's
// flood never hides another kind's lines: the top of every kind's burst also takes from a total
// that all kinds share, but the rest of its burst and its rate are its own. So a flood of many
// kinds is bounded by the total and by the kinds remembered, beyond which new kinds share one
// allowance.
// Nothing here opens a window or reports through util/log.h.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kordal::log {

struct EntryLimits {
  // Entries of one kind written one after another, then one more each `kind_interval`.
  std::size_t kind_burst = 20;
  std::chrono::milliseconds kind_interval{1000};
  // Of a kind's burst, the last `kind_own` entries and its rate are its own; the entries above
  // them take from the total of all kinds too, and while it has none the kind keeps `kind_own`.
  std::size_t kind_own = 5;
  // Entries of all kinds together above their own.
  std::size_t total_burst = 200;
  std::chrono::milliseconds total_interval{100};
  // Kinds remembered; beyond them, new kinds share one limit.
  std::size_t kinds = 512;
  // Bytes of texts waiting for the writer, and of one entry (a longer one is cut).
  std::size_t queued_bytes = 256 * 1024;
  std::size_t entry_bytes = 16 * 1024;
};

// The kind an entry is limited by: its text with every number and each quoted part ('...' or
// "...") taken out, at most its first 48 characters; so a line that names a peer's address, a
// count, a code or a name counts with the other lines of its form. A number is a run of digits
// within a word, and a whole word that is hexadecimal: "0x" and hexadecimal digits ("0xAB"),
// or hexadecimal digits among which is a decimal one ("40019E00"); a word of letters alone
// ("FACE") stays a word.
std::string EntryKind(const std::string& text);

// The burst-then-rate limits of EntryLimits, on the times it is given; one thread at a time.
class EntryLimiter {
 public:
  using Time = std::chrono::steady_clock::time_point;
  explicit EntryLimiter(const EntryLimits& limits);

  // Whether an entry of `kind` at `now` is written. A written entry gets in *left_out how many
  // of its kind were left out before it (and they are forgotten); one left out is counted.
  bool Admit(const std::string& kind, Time now, uint64_t* left_out);
  // Every kind's count of entries left out since its last written one, with its last text;
  // the counts are forgotten.
  struct LeftOut {
    uint64_t count;
    std::string last_text;
  };
  std::vector<LeftOut> TakeLeftOut();
  // Keeps `text` as the last one left out of `kind` (for TakeLeftOut).
  void NoteLeftOutText(const std::string& kind, const std::string& text);

 private:
  struct Bucket {
    double tokens = 0;
    Time refilled{};
    uint64_t left_out = 0;
    std::string last_text;
  };
  static bool Refill(Bucket& bucket, Time now, std::size_t burst, std::chrono::milliseconds interval);
  static bool Take(Bucket& bucket, Time now, std::size_t burst, std::chrono::milliseconds interval);
  bool TakeAboveOwn(Bucket& bucket, Time now);
  Bucket& BucketOf(const std::string& kind, Time now);

  EntryLimits limits_;
  std::unordered_map<std::string, Bucket> kinds_;
  Bucket shared_;  // the kinds beyond limits_.kinds
  Bucket total_;
  bool started_ = false;
};

class ProgramLog {
 public:
  using Write = std::function<void(const std::string& line)>;
  using Clock = std::function<EntryLimiter::Time()>;

  // Starts the writer thread. `clock` (the steady clock by default) times the limits.
  explicit ProgramLog(Write write, Clock clock = nullptr, EntryLimits limits = {});
  // Writes what waits and what was left out, then ends the writer thread.
  ~ProgramLog();
  ProgramLog(const ProgramLog&) = delete;
  ProgramLog& operator=(const ProgramLog&) = delete;

  // Queues one entry (a trailing line end is dropped, other control characters become
  // spaces), or counts it as left out. Any thread; never waits for the writer.
  void Add(const std::string& text);
  // Returns once every entry added before it has been written. Any thread but the writer's.
  void Flush();

  // Writes `line` and a line end to standard error, whole unless the stream fails; a closed
  // pipe there ends nothing (the writer thread does not take SIGPIPE).
  static void WriteToStandardError(const std::string& line);

 private:
  void WriterLoop();
  std::string Stamped(const std::string& text) const;
  void QueueLine(std::string line);

  Write write_;
  Clock clock_;
  EntryLimits limits_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable written_;
  EntryLimiter limiter_;           // under mutex_
  std::deque<std::string> queue_;  // under mutex_
  std::size_t queued_bytes_ = 0;   // under mutex_
  uint64_t dropped_ = 0;           // under mutex_: left out because the queue was full
  uint64_t added_ = 0, done_ = 0;  // under mutex_: lines queued, and written
  bool stopping_ = false;          // under mutex_
  std::thread writer_;
};

// The process's log, on standard error: made at its first use and never ended, so that a thread
// that reports while the process exits still finds it (start-up flushes it as the program ends).
ProgramLog& ProcessLog();

}  // namespace kordal::log
