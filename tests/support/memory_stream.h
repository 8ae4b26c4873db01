#pragma once
// A StreamSocket over bytes given in advance, for the AK frame and block tests and the fuzz
// targets. Each byte may follow a gap of milliseconds on a clock the stream owns (Clock()),
// which a wait for a byte advances: a byte whose gap fits the wait arrives after its gap,
// otherwise the whole wait passes and the rest of the gap remains. Once the bytes are used up
// the stream is closed by the peer (or, with `silent_at_end`, stays open and silent). What
// the code under test writes is kept in `written`; `write_limit` cuts writes short.
// Under a transfer guard the complete reads and writes take time as a socket's do: the reads
// wait out each byte's gap, a write beyond `write_limit` waits for a reader that never comes,
// both in steps of kGuardSliceMs after each of which the guard is asked.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "comms/ak_frames.h"
#include "comms/socket.h"

class MemoryStream final : public kordal::comms::StreamSocket {
 public:
  MemoryStream() = default;
  explicit MemoryStream(const std::vector<uint8_t>& bytes) { Add(bytes); }

  // Appends bytes, each after `gap_ms` of silence.
  void Add(const std::vector<uint8_t>& bytes, uint64_t gap_ms = 0) {
    for (uint8_t byte : bytes) {
      bytes_.push_back(byte);
      gaps_.push_back(gap_ms);
    }
  }
  kordal::comms::MillisecondClock Clock() {
    return [this] { return now_; };
  }
  std::size_t Unread() const { return bytes_.size() - at_; }

  bool silent_at_end = false;
  bool valid = true;
  std::size_t write_limit = std::numeric_limits<std::size_t>::max();
  std::vector<uint8_t> written;

  bool IsValid() const override { return valid; }
  bool IsConnected() const override { return valid && !(at_ == bytes_.size() && !silent_at_end && ended_); }
  int Error() const override { return error_; }
  kordal::comms::ByteWait ReadByte(uint8_t* byte, uint32_t wait_ms) override {
    using kordal::comms::ByteWait;
    if (pushed_ >= 0) {
      *byte = uint8_t(pushed_);
      pushed_ = -1;
      return ByteWait::kByte;
    }
    if (at_ == bytes_.size()) {
      if (!silent_at_end) {
        ended_ = true;
        return ByteWait::kClosed;
      }
      now_ += wait_ms;
      return ByteWait::kNothing;
    }
    if (gaps_[at_] > wait_ms) {
      gaps_[at_] -= wait_ms;
      now_ += wait_ms;
      return ByteWait::kNothing;
    }
    now_ += gaps_[at_];
    *byte = bytes_[at_++];
    return ByteWait::kByte;
  }
  void PushBack(uint8_t byte) override { pushed_ = byte; }
  std::size_t ReadFully(void* data, std::size_t size) override {
    auto* out = static_cast<uint8_t*>(data);
    std::size_t done = 0;
    if (size > 0 && pushed_ >= 0) {
      out[done++] = uint8_t(pushed_);
      pushed_ = -1;
    }
    if (Guarded()) return ReadGuarded(out, done, size);
    const std::size_t take = std::min(size - done, bytes_.size() - at_);
    if (take > 0) std::memcpy(out + done, bytes_.data() + at_, take);
    at_ += take;
    done += take;
    if (done < size) error_ = ETIMEDOUT;
    return done;
  }
  std::size_t WriteFully(const void* data, std::size_t size) override {
    const std::size_t take = std::min(size, write_limit - std::min(write_limit, written.size()));
    const auto* in = static_cast<const uint8_t*>(data);
    written.insert(written.end(), in, in + take);
    CountGuarded(take);
    if (take < size) {
      // A reader that never comes: a guarded write waits until its guard gives it up.
      while (Guarded() && !GuardGivesUp()) now_ += kordal::comms::kGuardSliceMs;
      error_ = Guarded() ? ETIMEDOUT : EPIPE;
    }
    return take;
  }
  void Close() override {
    valid = false;
    closed = true;
  }

  bool closed = false;  // the code under test closed the stream

 private:
  std::size_t ReadGuarded(uint8_t* out, std::size_t done, std::size_t size) {
    while (done < size) {
      if (at_ == bytes_.size() && !silent_at_end) break;
      if (GuardGivesUp()) break;
      if (at_ == bytes_.size() || gaps_[at_] > 0) {
        const uint64_t step = at_ == bytes_.size() ? kordal::comms::kGuardSliceMs
                                                   : std::min<uint64_t>(gaps_[at_], kordal::comms::kGuardSliceMs);
        if (at_ < bytes_.size()) gaps_[at_] -= step;
        now_ += step;
        continue;
      }
      out[done++] = bytes_[at_++];
      CountGuarded(1);
    }
    if (done < size) error_ = ETIMEDOUT;
    return done;
  }

  std::vector<uint8_t> bytes_;
  std::vector<uint64_t> gaps_;
  std::size_t at_ = 0;
  int pushed_ = -1;
  int error_ = 0;
  bool ended_ = false;
  uint64_t now_ = 1000;
};
