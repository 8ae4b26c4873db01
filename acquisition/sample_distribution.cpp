#include "acquisition/sample_distribution.h"

#include <algorithm>
#include <cmath>

#include "acquisition/hand_over.h"
#include "acquisition/reference_templates.h"

namespace kordal::acquisition {

namespace {

void Append(ChannelStream& s, uint32_t cycle_samples, const ReadBlock& block) {
  const int64_t span = int64_t{2} * cycle_samples;
  int64_t b = s.buffer_pos;
  uint32_t i = 0;
  if (b < 0) {
    const uint32_t skip = static_cast<uint32_t>(std::min<int64_t>(block.scans, -b));
    b += skip;
    i = skip;
  }
  while (i < block.scans) {
    const uint32_t chunk = static_cast<uint32_t>(std::min<int64_t>(block.scans - i, span - b));
    float* out = s.ring + b;
    if (s.digital) {
      const uint32_t* in = block.digital + std::size_t{i} * block.digital_stride + s.position;
      for (uint32_t k = 0; k < chunk; ++k, in += block.digital_stride) out[k] = *in != 0 ? 1.0f : 0.0f;
    } else {
      const double* in = block.analogue + std::size_t{i} * block.analogue_stride + s.position;
      for (uint32_t k = 0; k < chunk; ++k, in += block.analogue_stride) out[k] = static_cast<float>(*in);
    }
    b += chunk;
    i += chunk;
    if (b == span) b = 0;
  }
  s.buffer_pos = b;
}

void CompleteCycle(DAQStructure& daq, ChannelStream& s, float* half, uint32_t cycle_samples, const ReadBlock& block,
                   FilterState* filter) {
  if (s.filter.type != FILTER_NONE && filter != nullptr &&
      Design_Filter(cycle_samples, static_cast<uint32_t>(s.filter.type), block.filter_sample_rate, 1,
                    s.filter.lower_frequency, s.filter.upper_frequency, filter))
    Apply_Filter(half, filter);
  const uint32_t n = s.samples_per_cycle;
  if (n == 0) return;
  const uint64_t k = s.write_pos / n;
  {
    // Consumers may still be reading the cycle this one replaces; one that holds it too long
    // is being lapped, and the cycle is left out for this slot rather than waited for.
    ProducerWriteClaim claim(daq, s.slot, static_cast<uint32_t>(k));
    if (claim.held() && s.data != nullptr && s.reference != nullptr)
      ResampleCycle(s.reference, s.digital ? nullptr : s.weight, n, half, cycle_samples, s.slope, s.offset,
                    s.data + s.write_pos);
    if (claim.held() && s.cycle_duration != nullptr) s.cycle_duration[k] = block.cycle_duration_ms;
  }
  s.write_pos += n;
  if (daq.slot_cycle_times != nullptr && s.slot < daq.slot_count && daq.slot_cycle_times[s.slot] != nullptr)
    daq.slot_cycle_times[s.slot][k].store(block.time_stamp, std::memory_order_relaxed);
  SetChannelSegment(&daq, s.slot, static_cast<uint32_t>(k + 1), block.broadcast);
  if (s.write_pos >= s.ring_size) s.write_pos = 0;
}

}  // namespace

void DistributeSamples(DAQStructure& daq, ChannelStream* streams, uint32_t count, uint32_t cycle_samples,
                       const ReadBlock& block, FilterState* filter) {
  if (streams == nullptr || cycle_samples == 0) return;
  for (uint32_t i = 0; i < count; ++i) {
    ChannelStream& s = streams[i];
    if (s.ring == nullptr) continue;
    const int64_t p = s.buffer_pos;
    Append(s, cycle_samples, block);
    const int64_t q = s.buffer_pos;
    if (p < cycle_samples && cycle_samples <= q)
      CompleteCycle(daq, s, s.ring, cycle_samples, block, filter);
    else if (p > q && q >= 0)
      CompleteCycle(daq, s, s.ring + cycle_samples, cycle_samples, block, filter);
  }
}

int64_t InitialBufferPosition(uint32_t pulses_per_revolution, float tdc_offset, uint32_t cycle_samples) {
  double pulses = static_cast<double>(pulses_per_revolution) * tdc_offset / 360.0;
  // A setting such as 540.3 degrees is stored as 540.29998779: a product that misses a whole
  // pulse only by the float's rounding is that pulse, not the one before it.
  if (const double whole = std::round(pulses); std::fabs(pulses - whole) < kWholePulseTolerance) pulses = whole;
  // A whole cycle later or earlier is the same place in the engine's cycle.
  if (cycle_samples != 0) pulses = std::fmod(pulses, static_cast<double>(cycle_samples));
  if (!(std::fabs(pulses) < 0x1p62)) pulses = 0.0;  // not a position any setting can ask for
  // Real fractions are truncated as the samples of the offset are counted.
  int64_t position = -static_cast<int64_t>(pulses);
  if (cycle_samples == 0) return position;
  const int64_t c = cycle_samples;
  position %= c;
  if (position > 0) position -= c;
  return position;
}

bool StopAtCycleEnd::MayStop(const ChannelStream* streams, size_t count, uint32_t closed) {
  if (!asked_) {
    asked_ = true;
    last_closed_ = closed;
  } else if (closed != last_closed_) {
    last_closed_ = closed;
    ++closes_;
  }
  bool caught_up = true;
  for (size_t i = 0; i < count && caught_up; ++i) {
    const ChannelStream& s = streams[i];
    if (s.samples_per_cycle != 0) caught_up = s.write_pos / s.samples_per_cycle == closed;
  }
  return caught_up || closes_ >= 2;
}

}  // namespace kordal::acquisition
