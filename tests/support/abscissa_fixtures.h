#pragma once
// Abscissas for the tests: one that frees itself, one set to chosen blocks, and its blocks
// read back as a flat list.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "analysis/abscissa.h"

// An abscissa that is freed when it goes out of scope.
struct OwnedAbscissa {
  Abscissa a;
  OwnedAbscissa() { Initialise_Abscissa(&a); }
  ~OwnedAbscissa() { Free_Abscissa(&a); }
  OwnedAbscissa(const OwnedAbscissa&) = delete;
  OwnedAbscissa& operator=(const OwnedAbscissa&) = delete;
};

// A crank-angle abscissa of the given blocks, each {start, resolution, samples}; its units
// stay as they were.
inline void SetBlocks(Abscissa* a, const std::vector<std::array<uint32_t, 3>>& blocks) {
  Free_Abscissa_Arrays(a);
  a->type = ABSCISSA_CRANKANGLE;
  const size_t n = blocks.size();
  a->start = static_cast<uint32_t*>(std::calloc(n, sizeof(uint32_t)));
  a->resolution = static_cast<uint32_t*>(std::calloc(n, sizeof(uint32_t)));
  a->samples = static_cast<uint32_t*>(std::calloc(n, sizeof(uint32_t)));
  for (size_t i = 0; i < n; ++i) {
    a->start[i] = blocks[i][0];
    a->resolution[i] = blocks[i][1];
    a->samples[i] = blocks[i][2];
  }
  a->number_of_blocks = static_cast<uint32_t>(n);
}

// The blocks of `a` as {start, resolution, samples, start, ...}.
inline std::vector<uint32_t> Blocks(const Abscissa& a) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < a.number_of_blocks; ++i) out.insert(out.end(), {a.start[i], a.resolution[i], a.samples[i]});
  return out;
}
