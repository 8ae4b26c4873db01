#pragma once
// Recordings that the simulator can play as its virtual engine: AVL I-Files at 0.05 degrees
// per theta step whose channels are sampled every 0.1 degree over the cycle around firing TDC
// (-360 to 360 degrees, 7200 samples, for a four-stroke; -180 to 180, 3600 samples, for a
// two-stroke), with each cycle's duration.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/ifile_generator.h"

namespace ifile_test {

// Samples per cycle of a playable recording of `strokes`.
inline uint32_t PlayableSamples(uint32_t strokes) { return strokes == 2 ? 3600 : 7200; }

// `cycle_times` gives the cycles and their durations in 1 us ticks; channel n is named
// "<prefix><n + first_number>" and holds value(n, cycle, sample), sample j lying at
// -90 x strokes + 0.1 j degrees.
inline File PlayableRecording(uint32_t channels, const std::vector<int16_t>& cycle_times,
                              const std::function<double(uint32_t, uint32_t, uint32_t)>& value,
                              const std::string& prefix = "CH", uint32_t first_number = 0, uint32_t strokes = 4) {
  const uint32_t samples = PlayableSamples(strokes);
  Group g;
  g.dltphi = 0.05;
  g.dltzei = 0.001;
  g.cycles = static_cast<uint32_t>(cycle_times.size());
  g.zyklng = static_cast<int32_t>(strokes == 2 ? 360 : 720);
  g.rzt = cycle_times;
  for (uint32_t n = 0; n < channels; ++n) {
    Channel c;
    c.name = prefix + std::to_string(n + first_number);
    c.kind_code = 1;
    c.tables = {{-static_cast<int32_t>(samples), static_cast<int32_t>(samples), 2, 1}};
    for (uint32_t cycle = 0; cycle < g.cycles; ++cycle)
      for (uint32_t j = 0; j < samples; ++j) c.values.push_back(value(n, cycle, j));
    g.channels.push_back(c);
  }
  File f;
  f.strokes = strokes == 2 ? 1 : 0;
  f.groups = {g};
  return f;
}

}  // namespace ifile_test
