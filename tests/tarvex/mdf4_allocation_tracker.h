// Records the largest single allocation made by the calling thread while a scope is alive.
#pragma once

#include <cstddef>

namespace mdf4test {

class LargestAllocation {
 public:
  LargestAllocation();
  ~LargestAllocation();
  size_t Bytes() const;
};

}  // namespace mdf4test
