#pragma once
// The fingerprint of the calculations chosen for realtime analysis, by which the commands
// that edit the choice tell whether the live analysis must be rebuilt, and by which a
// project tells whether its choice differs from the acquisition's. Pure; nothing fails.
#include <cstdint>

// The weighted byte sum of the per-analysis-type request table: the sum of i x table[i]
// over its `count` bytes (weighted, so that a choice moved to another type changes it).
// 0 for a null table.
uint32_t AnalysisSelectionChecksum(const uint8_t* table, uint32_t count);
