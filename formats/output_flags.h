#pragma once
#include <cstdint>

// What a data-file writer exports; each writer honours a subset and ignores the rest.
enum OutputDataFlags : uint32_t {
  OUTPUT_CA_RAW = 0x001,
  OUTPUT_CA = 0x002,  // crank-angle results
  OUTPUT_TIME = 0x008,
  OUTPUT_RTP_RESULTS = 0x010,
  OUTPUT_RESULTS = 0x020,
  OUTPUT_ASYNC_UTC = 0x040,
  OUTPUT_RESULTS_RAW = 0x080,
  OUTPUT_CA_MEAN = 0x100,
  OUTPUT_RESULTS_STATS = 0x200,
};
