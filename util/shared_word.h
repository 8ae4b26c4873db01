#pragma once
// A word that threads read and write without a lock inside a record that is copied and
// swapped as a whole (the stored half of the DAQStructure): an std::atomic whose copies copy
// its value. Loads and stores are relaxed: the word publishes nothing else.
#include <atomic>

namespace kordal {

template <typename T>
class SharedWord {
 public:
  SharedWord(T value = T{}) : value_(value) {}  // NOLINT: converts like the plain word it replaces
  SharedWord(const SharedWord& other) : value_(other.load()) {}
  SharedWord& operator=(const SharedWord& other) {
    store(other.load());
    return *this;
  }
  SharedWord& operator=(T value) {
    store(value);
    return *this;
  }
  operator T() const { return load(); }  // NOLINT: reads like the plain word it replaces

  T load() const { return value_.load(std::memory_order_relaxed); }
  void store(T value) { value_.store(value, std::memory_order_relaxed); }

 private:
  std::atomic<T> value_;
};

}  // namespace kordal
