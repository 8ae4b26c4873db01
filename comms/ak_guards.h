#pragma once
// The bounds both ends of an AK link put on a peer (the AK command server on its client, the
// remote-unit client on its unit): a frame whole within kAKFrameDeadlineMs, and a binary block
// that moves at kAKBlockFloorBytesPerSecond once a grace of kAKBlockGraceMs has passed. Each
// is a transfer guard (comms/socket.h) for the complete reads and writes of the stream; the
// frame reader takes the frame's bound itself (AKFrameLimits). Both guards also give up as
// soon as `stopping` answers true (an empty one never does). Pure functions of their clock;
// used on the thread that owns the stream.
#include <cstdint>
#include <functional>

#include "comms/ak_frames.h"
#include "comms/socket.h"

namespace kordal::comms {

inline constexpr uint32_t kAKFrameDeadlineMs = 3000;
inline constexpr uint32_t kAKBlockGraceMs = 5000;
inline constexpr uint64_t kAKBlockFloorBytesPerSecond = 64 * 1024;

// Gives up once kAKFrameDeadlineMs passed on `clock` since the guard was made.
TransferGuard AKFrameGuard(const MillisecondClock& clock, const std::function<bool()>& stopping);

// Gives up once the block falls behind the floor rate after its grace: each byte moved earns
// its share of time, so a large block that flows is never cut and a trickle is.
TransferGuard AKBlockGuard(const MillisecondClock& clock, const std::function<bool()>& stopping);

}  // namespace kordal::comms
