// The fingerprint of the realtime calculation choice (see project/analysis_selection.h).
#include "project/analysis_selection.h"

uint32_t AnalysisSelectionChecksum(const uint8_t* table, uint32_t count) {
  if (!table) return 0;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) sum += i * table[i];
  return sum;
}
