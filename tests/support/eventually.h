#pragma once
// Waits for a condition that another thread makes true, for the tests of threads: true as soon
// as it holds, false once `limit` has passed without it (a failure, never a retry).
#include <chrono>
#include <functional>
#include <thread>

inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}
