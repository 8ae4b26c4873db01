#include "acquisition/reference_templates.h"

#include <cstdlib>

namespace kordal::acquisition {

void FreeReferenceTemplates(DAQStructure& daq) {
  for (DAQChannel* channel = daq.daq_channels; channel != nullptr; channel = channel->next) {
    std::free(channel->reference_template);
    channel->reference_template = nullptr;
  }
}

TemplateResult MakeReferenceTemplates(DAQStructure& daq, const FileData& file, uint64_t* ring_sizes,
                                      uint32_t pulses_per_revolution) {
  TemplateResult result;
  FreeReferenceTemplates(daq);
  const uint32_t P = pulses_per_revolution;
  if (P == 0) {
    result.errors = kTemplateNoPulses;
    return result;
  }
  const uint32_t F = file.crank_resolution;
  const uint32_t m = F / P;
  if (F % P != 0) result.errors |= kTemplateNotMultiple;
  if (m == 0) {
    // Coarser than the encoder: no DAQ sample lies between two file samples.
    result.errors |= kTemplateNotMultiple;
    return result;
  }
  const uint32_t strokes = daq.engine.number_of_strokes;
  const uint64_t daq_cycle = uint64_t{P} * (strokes / 2);
  const int64_t half = int64_t{strokes} * daq.minimum_resolution / 4;
  const uint64_t ring = uint64_t{daq.cycles} + daq.buffer_cycles;

  uint32_t index = 0;
  for (DAQChannel* channel = daq.daq_channels; channel != nullptr; channel = channel->next, ++index) {
    const uint32_t n = channel->samples_per_cycle;
    if (ring_sizes != nullptr) ring_sizes[index] = ring * n;
    uint32_t* entries = nullptr;
    if (n != 0) {
      entries = static_cast<uint32_t*>(std::calloc(n, sizeof(uint32_t)));
      if (entries == nullptr) {
        result.out_of_memory = true;
        FreeReferenceTemplates(daq);
        return result;
      }
    }
    channel->reference_template = entries;
    const Abscissa& a = channel->abscissa;
    const bool has_blocks = a.samples != nullptr && a.start != nullptr && a.resolution != nullptr &&
                            a.number_of_blocks <= kMaxMeasurementBlocks;
    const uint32_t blocks = has_blocks ? a.number_of_blocks : 0;
    uint32_t o = 0;
    for (uint32_t j = 0; j < blocks; ++j) {
      uint64_t end = uint64_t{o} + a.samples[j];
      if (end > n) {
        end = n;
        result.errors |= kTemplateCoverage;
      }
      const int64_t v = int64_t{a.start[j]} - half;
      if (v < 0) result.errors |= kTemplateBeforeCycle;
      double w = static_cast<double>(v) / m;
      const double step = static_cast<double>(a.resolution[j]) / m;
      for (uint64_t k = o; k < end; ++k) {
        const auto whole = static_cast<int64_t>(w);  // truncated towards zero
        entries[k] = whole < 0 ? 0u : static_cast<uint32_t>(whole);
        w += step;
      }
      o = static_cast<uint32_t>(end);
    }
    if (o != n) result.errors |= kTemplateCoverage;
    for (uint32_t k = 0; k < n; ++k)
      if (entries[k] >= daq_cycle) result.errors |= kTemplateOutside;
  }
  if (result.errors != 0) FreeReferenceTemplates(daq);
  return result;
}

}  // namespace kordal::acquisition
