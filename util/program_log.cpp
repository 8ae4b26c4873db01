#include "util/program_log.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "util/thread_start.h"

namespace kordal::log {

namespace {

constexpr std::size_t kKindCharacters = 48;

// A kind holds the form of a line, not what it names: digits and quoted parts go. A quote
// opens only where a word does not go on ("KordalRT's" holds none).
bool OpensQuote(const std::string& text, std::size_t i) {
  const char c = text[i];
  if (c != '\'' && c != '"') return false;
  return i == 0 || std::isalnum(static_cast<unsigned char>(text[i - 1])) == 0;
}

std::string OneLine(const std::string& text, std::size_t limit) {
  std::string line = text.substr(0, limit);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  for (char& c : line)
    if (std::iscntrl(static_cast<unsigned char>(c))) c = ' ';
  if (text.size() > limit) line += " [cut]";
  return line;
}

std::string LeftOutNote(uint64_t count) {
  return " (" + std::to_string(count) + (count == 1 ? " entry" : " entries") + " like this left out before)";
}


bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The end of the word that starts at `i`.
std::size_t WordEnd(const std::string& text, std::size_t i) {
  while (i < text.size() && IsWordCharacter(text[i])) ++i;
  return i;
}

bool IsHexadecimalNumber(const std::string& text, std::size_t begin, std::size_t end) {
  const bool prefixed = end - begin > 2 && text[begin] == '0' && (text[begin + 1] == 'x' || text[begin + 1] == 'X');
  bool decimal = prefixed;
  for (std::size_t i = prefixed ? begin + 2 : begin; i < end; ++i) {
    if (std::isxdigit(static_cast<unsigned char>(text[i])) == 0) return false;
    decimal = decimal || std::isdigit(static_cast<unsigned char>(text[i])) != 0;
  }
  return decimal;
}

void AddNumber(std::string& kind) {
  if (kind.empty() || kind.back() != '#') kind += '#';
}

// The word from `begin` to `end` as a kind holds it: a number as one mark, another word with
// each of its runs of digits as one.
void AddWord(std::string& kind, const std::string& text, std::size_t begin, std::size_t end) {
  if (IsHexadecimalNumber(text, begin, end)) {
    AddNumber(kind);
    return;
  }
  for (std::size_t i = begin; i < end; ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i])) != 0) {
      AddNumber(kind);
    } else {
      kind += text[i];
    }
  }
}

}  // namespace

std::string EntryKind(const std::string& text) {
  std::string kind;
  char quote = 0;
  for (std::size_t i = 0; i < text.size() && kind.size() < kKindCharacters; ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) {
        kind += c;
        quote = 0;
      }
      continue;
    }
    if (OpensQuote(text, i)) {
      quote = c;
      kind += c;
      continue;
    }
    if (IsWordCharacter(c)) {
      const std::size_t end = WordEnd(text, i);
      AddWord(kind, text, i, end);
      i = end - 1;
      continue;
    }
    kind += c;
  }
  return kind.substr(0, kKindCharacters);
}

EntryLimiter::EntryLimiter(const EntryLimits& limits) : limits_(limits) {}

bool EntryLimiter::Refill(Bucket& bucket, Time now, std::size_t burst, std::chrono::milliseconds interval) {
  if (interval.count() > 0 && now > bucket.refilled) {
    const double gained = std::chrono::duration<double, std::milli>(now - bucket.refilled).count() /
                          static_cast<double>(interval.count());
    bucket.tokens = std::min(static_cast<double>(burst), bucket.tokens + gained);
  }
  bucket.refilled = std::max(bucket.refilled, now);
  return bucket.tokens >= 1.0;
}

bool EntryLimiter::Take(Bucket& bucket, Time now, std::size_t burst, std::chrono::milliseconds interval) {
  if (!Refill(bucket, now, burst, interval)) return false;
  bucket.tokens -= 1.0;
  return true;
}

// An entry of the top of the kind's burst takes from the total too; while the total has none,
// the kind's burst shrinks to its own part, which no other kind can use up.
bool EntryLimiter::TakeAboveOwn(Bucket& bucket, Time now) {
  const double own = static_cast<double>(std::min(limits_.kind_own, limits_.kind_burst));
  if (bucket.tokens > own && !Take(total_, now, limits_.total_burst, limits_.total_interval)) bucket.tokens = own;
  if (bucket.tokens < 1.0) return false;
  bucket.tokens -= 1.0;
  return true;
}

EntryLimiter::Bucket& EntryLimiter::BucketOf(const std::string& kind, Time now) {
  if (auto found = kinds_.find(kind); found != kinds_.end()) return found->second;
  if (kinds_.size() >= limits_.kinds) {
    // A kind that has been quiet long enough to have its whole burst back, and owes no count,
    // makes room; when none has, the newcomer shares the limit of all such kinds.
    for (auto it = kinds_.begin(); it != kinds_.end(); ++it) {
      Bucket probe = it->second;
      Take(probe, now, limits_.kind_burst, limits_.kind_interval);
      if (it->second.left_out == 0 && probe.tokens >= static_cast<double>(limits_.kind_burst)) {
        kinds_.erase(it);
        break;
      }
    }
    if (kinds_.size() >= limits_.kinds) return shared_;
  }
  Bucket fresh;
  fresh.tokens = static_cast<double>(limits_.kind_burst);
  fresh.refilled = now;
  return kinds_.emplace(kind, std::move(fresh)).first->second;
}

bool EntryLimiter::Admit(const std::string& kind, Time now, uint64_t* left_out) {
  if (!started_) {
    started_ = true;
    total_.tokens = static_cast<double>(limits_.total_burst);
    total_.refilled = now;
    shared_.tokens = static_cast<double>(limits_.kind_burst);
    shared_.refilled = now;
  }
  Bucket& bucket = BucketOf(kind, now);
  if (!Refill(bucket, now, limits_.kind_burst, limits_.kind_interval) || !TakeAboveOwn(bucket, now)) {
    ++bucket.left_out;
    return false;
  }
  if (left_out) *left_out = bucket.left_out;
  bucket.left_out = 0;
  bucket.last_text.clear();
  return true;
}

void EntryLimiter::NoteLeftOutText(const std::string& kind, const std::string& text) {
  auto found = kinds_.find(kind);
  (found != kinds_.end() ? found->second : shared_).last_text = text;
}

std::vector<EntryLimiter::LeftOut> EntryLimiter::TakeLeftOut() {
  std::vector<LeftOut> all;
  auto take = [&all](Bucket& bucket) {
    if (bucket.left_out == 0) return;
    all.push_back({bucket.left_out, bucket.last_text});
    bucket.left_out = 0;
    bucket.last_text.clear();
  };
  for (auto& [kind, bucket] : kinds_) take(bucket);
  take(shared_);
  return all;
}

ProgramLog::ProgramLog(Write write, Clock clock, EntryLimits limits)
    : write_(std::move(write)),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      limits_(limits),
      limiter_(limits) {
  writer_ = util::StartThread([this] { WriterLoop(); });
}

ProgramLog::~ProgramLog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const EntryLimiter::LeftOut& left : limiter_.TakeLeftOut())
      QueueLine(Stamped(std::to_string(left.count) + (left.count == 1 ? " entry" : " entries") +
                        " left out, the last: " + left.last_text));
    stopping_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
}

std::string ProgramLog::Stamped(const std::string& text) const {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[40];
  const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::snprintf(stamp + length, sizeof stamp - length, ".%03d", static_cast<int>(millis));
  return std::string(stamp) + " KordalRT: " + text;
}

// Under mutex_. A line that does not fit the queue's bytes is counted instead.
void ProgramLog::QueueLine(std::string line) {
  if (queued_bytes_ + line.size() > limits_.queued_bytes) {
    ++dropped_;
    return;
  }
  queued_bytes_ += line.size();
  queue_.push_back(std::move(line));
  ++added_;
}

void ProgramLog::Add(const std::string& text) {
  const std::string line = OneLine(text, limits_.entry_bytes);
  const std::string kind = EntryKind(line);
  std::string stamped = Stamped(line);  // outside the lock: the time zone has a lock of its own
  {
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t left_out = 0;
    if (!limiter_.Admit(kind, clock_(), &left_out)) {
      limiter_.NoteLeftOutText(kind, line);
      return;
    }
    if (left_out != 0) stamped += LeftOutNote(left_out);
    QueueLine(std::move(stamped));
  }
  wake_.notify_one();
}

void ProgramLog::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Entries dropped from a full queue are said by one more line once it has room.
  const uint64_t wanted = added_ + (dropped_ != 0 ? 1 : 0);
  written_.wait(lock, [&] { return done_ >= wanted || stopping_; });
}

void ProgramLog::WriterLoop() {
  // A write to a pipe whose reader has gone raises SIGPIPE on the writing thread: blocked
  // here, the write fails with EPIPE instead of ending the program.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty() || dropped_ != 0; });
    while (!queue_.empty() || dropped_ != 0) {
      std::string line;
      if (!queue_.empty()) {
        line = std::move(queue_.front());
        queue_.pop_front();
        queued_bytes_ -= line.size();
      } else {
        line = Stamped(std::to_string(dropped_) + " entries left out: the log was not written fast enough");
        dropped_ = 0;
        ++added_;
      }
      lock.unlock();
      write_(line);
      lock.lock();
      ++done_;
      written_.notify_all();
    }
    if (stopping_) return;
  }
}

void ProgramLog::WriteToStandardError(const std::string& line) {
  const std::string whole = line + "\n";
  std::size_t at = 0;
  while (at < whole.size()) {
    const ssize_t wrote = ::write(STDERR_FILENO, whole.data() + at, whole.size() - at);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    at += static_cast<std::size_t>(wrote);
  }
}

ProgramLog& ProcessLog() {
  static ProgramLog* const log = new ProgramLog(ProgramLog::WriteToStandardError);
  return *log;
}

}  // namespace kordal::log
