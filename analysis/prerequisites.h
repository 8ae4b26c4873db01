#pragma once
// Completion of a channel's requested analysis types with everything they are computed
// from: by-products, intermediate traces and the results that share one calculation.
#include <cstdint>

// One fixed pass of rules over the state bytes (one per analysis type, at least the
// built-in types): a rule turns a type on (0 becomes 1, other states stay) or, for a few
// types that only one channel computes or that cannot be computed, switches it off.
// `reference_cylinder` is the cylinder that computes the whole-engine torque sums.
// False only for a null state array; nothing but the state bytes changes.
bool Complete_Analysis_Prerequisites(uint8_t* requested, uint32_t abscissa_type, uint32_t channel_type,
                                     uint32_t cylinder, uint32_t reference_cylinder, uint8_t restrike_analysis);
