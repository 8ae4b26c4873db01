#pragma once
// A peer that trickles bytes into a stream from a thread of its own, a byte every `gap` until
// `count` bytes went or Finish is called, for the tests of threads that must not wait on it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "comms/socket.h"

class TricklingPeer {
 public:
  // `byte(i)` gives the i-th byte.
  TricklingPeer(kordal::comms::StreamSocket* stream, std::function<uint8_t(int)> byte, int count,
                std::chrono::milliseconds gap)
      : thread_([=, this] {
          for (int i = 0; i < count && !done_.load(); ++i) {
            const uint8_t next = byte(i);
            if (stream->WriteFully(&next, 1) != 1) {
              dropped_ = !done_.load();
              return;
            }
            ++sent_;
            for (auto waited = std::chrono::milliseconds(0); waited < gap && !done_.load();
                 waited += std::chrono::milliseconds(10))
              std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        }) {}
  ~TricklingPeer() { Finish(); }

  int Sent() const { return sent_.load(); }
  // Whether the other end closed the stream before Finish.
  bool Dropped() const { return dropped_.load(); }
  void Finish() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> done_{false}, dropped_{false};
  std::atomic<int> sent_{0};
  std::thread thread_;
};
