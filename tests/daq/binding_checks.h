#pragma once
// Helpers of the driver-binding tests: the names a binding left unbound, a table poisoned so
// that a failed binding must clear it, and checks for a fresh process.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "daq/library_binding.h"

namespace daq_test {

using kordal::daq::BoundFunction;

template <std::size_t n>
std::vector<std::string> Unbound(const BoundFunction (&table)[n], const char* (*name)(std::size_t)) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < n; ++i)
    if (table[i] == nullptr) names.push_back(name(i));
  return names;
}

// A table that a failed binding must clear.
template <std::size_t n>
void Poison(BoundFunction (&table)[n]) {
  for (auto& pointer : table) pointer = reinterpret_cast<BoundFunction>(&std::abort);
}

// Collects failed checks of a fresh process; the process ends with the count as its code and
// the checks' descriptions on standard error, which the parent shows when the code is not 0.
struct Checks {
  int failed = 0;
  void operator()(bool ok, const char* what) {
    if (ok) return;
    ++failed;
    std::fprintf(stderr, "check failed: %s\n", what);
  }
  [[noreturn]] void Exit() {
    std::fflush(stderr);
    std::_Exit(failed);
  }
};

}  // namespace daq_test
