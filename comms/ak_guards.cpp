// The AK link's frame and block guards (see comms/ak_guards.h).
#include "comms/ak_guards.h"

namespace kordal::comms {

TransferGuard AKFrameGuard(const MillisecondClock& clock, const std::function<bool()>& stopping) {
  const uint64_t start = clock();
  return
      [clock, stopping, start](uint64_t) { return (stopping && stopping()) || clock() - start > kAKFrameDeadlineMs; };
}

TransferGuard AKBlockGuard(const MillisecondClock& clock, const std::function<bool()>& stopping) {
  const uint64_t start = clock();
  return [clock, stopping, start](uint64_t moved) {
    return (stopping && stopping()) || clock() - start > kAKBlockGraceMs + moved * 1000 / kAKBlockFloorBytesPerSecond;
  };
}

}  // namespace kordal::comms
