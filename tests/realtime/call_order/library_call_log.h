#pragma once
// The log of the analysis library's per-cycle routines as the live analysis calls them. The
// wrappers that make_library_spy.py writes open a Scope for each call; only the outermost
// call of a routine on the logging thread is kept (a routine that calls another is one row),
// with its number arguments in order.
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace library_call_log {

struct Call {
  std::string routine;
  std::vector<double> numbers;  // the call's arguments of number type (bool as 0 or 1)
};

inline thread_local bool logging = false;
inline thread_local int depth = 0;
inline thread_local std::vector<Call> calls;

// Logs the calls this thread makes from now on, forgetting earlier ones.
inline void Start() {
  calls.clear();
  depth = 0;
  logging = true;
}
// Ends logging and hands over what was logged.
inline std::vector<Call> Stop() {
  logging = false;
  return std::move(calls);
}

class Scope {
 public:
  template <class... Args>
  explicit Scope(const char* routine, const Args&... args) {
    if (!logging) return;
    counted_ = true;
    if (depth++ != 0) return;
    Call call{routine, {}};
    (Add(call.numbers, args), ...);
    calls.push_back(std::move(call));
  }
  ~Scope() {
    if (counted_) --depth;
  }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  template <class T>
  static void Add(std::vector<double>& numbers, const T& value) {
    if constexpr (std::is_arithmetic_v<T>) numbers.push_back(static_cast<double>(value));
  }
  bool counted_ = false;
};

}  // namespace library_call_log
