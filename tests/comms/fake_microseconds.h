#pragma once
// The program's microsecond clock (util/utilities.h) on a counter the test sets, for the life
// of the object; the system clock comes back at its end.
#include <gtest/gtest.h>

#include <cstdint>

#include "util/utilities.h"

class FakeMicroseconds {
 public:
  FakeMicroseconds() {
    counter_ = 0;
    SetCounterSource(&kSource);
    EXPECT_TRUE(initialise_timer());
  }
  ~FakeMicroseconds() {
    SetCounterSource(nullptr);
    initialise_timer();
  }
  FakeMicroseconds(const FakeMicroseconds&) = delete;
  FakeMicroseconds& operator=(const FakeMicroseconds&) = delete;

  void Set(uint64_t microseconds) { counter_ = microseconds; }

 private:
  static bool Frequency(uint64_t* counts_per_second) {
    *counts_per_second = 1000000;
    return true;
  }
  static uint64_t Read() { return counter_; }
  static inline uint64_t counter_ = 0;
  static constexpr CounterSource kSource{Frequency, Read};
};
