/*
 * Turns each channel's abscissa blocks into a list of DAQ sample indices, and later uses such a
 * list to resample a raw cycle. MakeReferenceTemplates frees the old lists first, then walks the
 * channels in list order and gathers error bits as it goes, so one call reports the faults of the
 * whole list. It is all or nothing: with an error bit set or an allocation failed, no list is left
 * behind. ResampleCycle trusts the indices it is given, so it may be called only with lists that
 * were built without errors.
 */
#include "acquisition/reference_templates.h"

#include <cstdlib>
#include <new>

namespace kordal::acquisition {

void FreeReferenceTemplates(DAQStructure& daq) {
  for (DAQChannel* channel = daq.daq_channels; channel != nullptr; channel = channel->next) {
    std::free(channel->reference_template);
    channel->reference_template = nullptr;
  }
}

TemplateResult MakeReferenceTemplates(DAQStructure& daq, const FileData& file, uint64_t* ring_sizes,
                                      uint32_t pulses_per_revolution, std::vector<std::vector<float>>* weights) {
  TemplateResult result;
  FreeReferenceTemplates(daq);
  if (weights != nullptr) weights->clear();
  const uint32_t P = pulses_per_revolution;
  if (P == 0) {
    result.errors = kTemplateNoPulses;
    return result;
  }
  const uint32_t F = file.crank_resolution;
  // File samples per DAQ pulse: 3600 / 720 gives 5. It divides every position below, so 0 has to
  // return before the channels are walked.
  const uint32_t m = F / P;
  if (F % P != 0) result.errors |= kTemplateNotMultiple;
  if (m == 0) {
    // Coarser than the encoder: no DAQ sample lies between two file samples.
    result.errors |= kTemplateNotMultiple;
    return result;
  }
  const uint32_t strokes = daq.engine.number_of_strokes;
  const uint64_t daq_cycle = uint64_t{P} * (strokes / 2);
  // Signed, because a block may start before the cycle and the difference v must then come out
  // negative instead of wrapping.
  const int64_t half = int64_t{strokes} * daq.minimum_resolution / 4;
  const uint64_t ring = uint64_t{daq.cycles} + daq.buffer_cycles;

  const auto fail_allocation = [&] {
    result.out_of_memory = true;
    FreeReferenceTemplates(daq);
    if (weights != nullptr) weights->clear();
    return result;
  };
  uint32_t index = 0;
  for (DAQChannel* channel = daq.daq_channels; channel != nullptr; channel = channel->next, ++index) {
    const uint32_t n = channel->samples_per_cycle;
    if (ring_sizes != nullptr) ring_sizes[index] = ring * n;
    uint32_t* entries = nullptr;
    if (n != 0) {
      entries = static_cast<uint32_t*>(std::calloc(n, sizeof(uint32_t)));
      if (entries == nullptr) return fail_allocation();
    }
    channel->reference_template = entries;
    std::vector<float>* fractions = nullptr;
    if (weights != nullptr) {
      try {
        fractions = &weights->emplace_back();
        fractions->assign(n, 0.0f);
      } catch (const std::bad_alloc&) {
        return fail_allocation();
      }
    }
    bool between_pulses = false;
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
      // The place of the block's first sample in pulses. With start 3607, half 3600 and m 5 it is
      // 1.4, which becomes entry 1 and weight 0.4; a resolution of 1 then moves w on by 0.2 per
      // sample.
      double w = static_cast<double>(v) / m;
      const double step = static_cast<double>(a.resolution[j]) / m;
      for (uint64_t k = o; k < end; ++k) {
        const auto whole = static_cast<int64_t>(w);  // truncated towards zero
        entries[k] = whole < 0 ? 0u : static_cast<uint32_t>(whole);
        // Taken from the same running sum as the index, so that index + weight is the sample's
        // place even where the sum lands a hair below a whole pulse.
        if (fractions != nullptr && whole >= 0) {
          const auto fraction = static_cast<float>(w - static_cast<double>(whole));
          (*fractions)[k] = fraction;
          between_pulses = between_pulses || fraction != 0.0f;
        }
        w += step;
      }
      o = static_cast<uint32_t>(end);
    }
    if (o != n) result.errors |= kTemplateCoverage;
    // A channel on whole pulses keeps the plain copy.
    if (fractions != nullptr && !between_pulses) std::vector<float>().swap(*fractions);
    // Samples that no block covered still hold the 0 from calloc and pass this test; they are
    // caught by the coverage bit instead.
    for (uint32_t k = 0; k < n; ++k)
      if (entries[k] >= daq_cycle) result.errors |= kTemplateOutside;
  }
  // The sizes already written to ring_sizes stay as they are.
  if (result.errors != 0) {
    FreeReferenceTemplates(daq);
    if (weights != nullptr) weights->clear();
  }
  return result;
}

void ResampleCycle(const uint32_t* reference, const float* weight, uint32_t samples, const float* cycle,
                   uint32_t cycle_samples, float slope, float offset, float* out) {
  if (weight == nullptr) {
    for (uint32_t j = 0; j < samples; ++j) out[j] = cycle[reference[j]] * slope + offset;
    return;
  }
  for (uint32_t j = 0; j < samples; ++j) {
    const uint32_t t = reference[j];
    const float here = cycle[t];
    float value = here;
    if (weight[j] != 0.0f) {
      float rise = 0.0f;  // to the next pulse
      // With pulses 8 and 10 at the end of the cycle and weight 0.5, the line through them is
      // carried on to 11. A cycle of one sample has no neighbour, so the rise stays 0.
      if (t + 1 < cycle_samples)
        rise = cycle[t + 1] - here;
      else if (t > 0)
        rise = here - cycle[t - 1];
      value = here + rise * weight[j];
    }
    out[j] = value * slope + offset;
  }
}

}  // namespace kordal::acquisition
