#pragma once
// The data tracks of a Vobix ".open" archive: one binary entry per measured channel, in one of
// four little-endian formats (angle samples in blocks and sub-blocks, digital level changes at
// crank angles, one result per cycle, time samples in blocks). `read_open_data_track` fills a
// channel that the description's import has just added and set up: a zero-filled buffer of
// floats, the converted values, the samples per cycle and the loaded flag.
//
// A track is read from its bytes in memory, every field bounded by the bytes left: values past
// the announced counts, indices outside a cycle and cycles outside the channel are dropped;
// a block that ends early, a value or entry size of 0, or a partial first cycle of a
// one-cycle channel end that channel's reading. A buffer is only allocated when the track
// could fill it. Nothing here fails the import: a channel without data counts as unavailable,
// and what a track gave short of its announced values is returned for the import to name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/filedata.h"

enum class OpenDataKind { kAngle, kAngleTimeMixed, kIndicationResult, kTime, kAny };

inline constexpr double kOpenRadiansToDegrees = static_cast<double>(57.29578f);

// What the description says of a channel's track.
struct OpenTrackValues {
  OpenDataKind kind = OpenDataKind::kAny;
  std::string track_name;   // DataTrackFileName
  std::string sample_type;  // SampleDataType: "Double" or "UInt16"
  uint32_t values = 0;      // NumberOfValues
  uint32_t cycles = 0;      // NumberOfCycles
  int32_t first_cycle = 0;  // FirstCycleNumber
  double start_angle = 0;   // StartAngle, radians
  double unit_factor = 1;
  double adc_factor = 1;  // AdcuToPhuFactor
  double adc_offset = 0;  // AdcuToPhuOffset
};

// What a track gave of what its description announces: values (results: cycles with a value).
struct OpenTrackRead {
  uint64_t announced = 0;
  uint64_t read = 0;
};

// Fills channel `index` of `file` from the `size` bytes of its track entry.
OpenTrackRead read_open_data_track(const unsigned char* track, std::size_t size, FileData* file, uint32_t index,
                                   OpenTrackValues values);
