#pragma once
// Reference templates: for every output sample of a DAQ channel's cycle, the DAQ sample of
// the cycle it is taken from, and how far past that sample the output sample lies.
//
// A DAQ channel's abscissa blocks count their starts and spacings in theta indices of the
// live data file's crank grid (`minimum_resolution` per revolution, index 0 at -180 x strokes
// degrees, so the channel's cycle starts at strokes x minimum_resolution / 4); the DAQ samples
// one encoder pulse apart, m = file resolution / DAQ pulses per revolution theta indices. The
// template is written into the channel's `reference_template` (owned by the node) and the
// channel's ring size, (`cycles` + `buffer_cycles`) x its samples per cycle, into the caller's
// array. Runs on the acquisition thread while no other thread uses the channel list.
//
// An abscissa finer than the encoder puts several output samples between two pulses. Repeating
// the pulse's sample for each of them would be a staircase that lags the crank by up to a
// pulse (at 720 pulses a 0.1 degree channel lags 0.2 degree on average, enough to move a gross
// IMEP by more than a percent), so those samples are interpolated linearly between the two
// pulses around them: each output sample has a weight, its distance past its template's DAQ
// sample in pulses.
#include <cstdint>
#include <vector>

#include "analysis/filedata.h"
#include "daq/daq_structure.h"

namespace kordal::acquisition {

// Bits of the error word.
enum TemplateError : uint32_t {
  kTemplateNoPulses = 1,      // DAQ pulses per revolution 0
  kTemplateNotMultiple = 2,   // the file resolution is not a multiple of the DAQ resolution
  kTemplateCoverage = 4,      // the blocks do not cover exactly the channel's samples per cycle
  kTemplateOutside = 8,       // an entry lies outside the DAQ cycle
  kTemplateBeforeCycle = 16,  // a block starts before the cycle
};

struct TemplateResult {
  uint32_t errors = 0;         // TemplateError bits; 0 when every template was built
  bool out_of_memory = false;  // a template could not be allocated
};

// Builds every DAQ channel's template for `pulses_per_revolution` DAQ pulses and writes each
// channel's ring size into `ring_sizes` (one entry per channel of `daq_channels`, in list
// order). With `weights`, it receives one entry per channel: the interpolation weight of each
// output sample (0 to 1: the running sum the templates are truncated from can fall a hair
// short of a whole pulse, whose sample is then the previous pulse's at weight 1), or nothing
// when every output sample of the channel falls on a pulse. On any error or failed allocation
// every template is freed again and `weights` is emptied.
TemplateResult MakeReferenceTemplates(DAQStructure& daq, const FileData& file, uint64_t* ring_sizes,
                                      uint32_t pulses_per_revolution,
                                      std::vector<std::vector<float>>* weights = nullptr);

// Frees every DAQ channel's template.
void FreeReferenceTemplates(DAQStructure& daq);

// Writes one cycle of output samples, scaled by slope and offset, from the `cycle_samples` DAQ
// samples of `cycle`: output sample j is DAQ sample reference[j], or, with a non-null `weight`,
// that sample moved weight[j] of the way towards the next one. Past the cycle's last pulse the
// next cycle's first sample is not there yet (nor filtered with this cycle), so the last two
// pulses are extended instead. Digital channels pass no weights: a level between pulses is the
// level last read.
void ResampleCycle(const uint32_t* reference, const float* weight, uint32_t samples, const float* cycle,
                   uint32_t cycle_samples, float slope, float offset, float* out);

}  // namespace kordal::acquisition
