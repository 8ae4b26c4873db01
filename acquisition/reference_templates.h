#pragma once
// Reference templates: for every output sample of a DAQ channel's cycle, the DAQ sample of
// the cycle it is taken from.
//
// A DAQ channel's abscissa blocks count their starts and spacings in theta indices of the
// live data file's crank grid (`minimum_resolution` per revolution, index 0 at -180 x strokes
// degrees, so the channel's cycle starts at strokes x minimum_resolution / 4); the DAQ samples
// one encoder pulse apart, m = file resolution / DAQ pulses per revolution theta indices. The
// template is written into the channel's `reference_template` (owned by the node) and the
// channel's ring size, (`cycles` + `buffer_cycles`) x its samples per cycle, into the caller's
// array. Runs on the acquisition thread while no other thread uses the channel list.
#include <cstdint>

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
// order). On any error or failed allocation every template is freed again.
TemplateResult MakeReferenceTemplates(DAQStructure& daq, const FileData& file, uint64_t* ring_sizes,
                                      uint32_t pulses_per_revolution);

// Frees every DAQ channel's template.
void FreeReferenceTemplates(DAQStructure& daq);

}  // namespace kordal::acquisition
