#pragma once
// Distribution of the acquisition's read blocks into the cycle ring of the live data file.
//
// Each DAQ channel keeps a ring of two of its cycles of raw DAQ samples. A read block (one
// segment, or one whole cycle after synchronisation) is appended to every channel's ring;
// when a half of the ring fills, that cycle is filtered (the channel's filter at the cycle's
// sample rate), resampled through the channel's reference template (interpolated between
// pulses where the abscissa is finer than the encoder), scaled by slope and
// offset into the channel's next ring cycle of the live data file, stamped with the cycle's
// duration and the read's time stamp, and the channel's slot is published. A channel whose
// position starts negative drops that many samples first, so each channel's cycle begins at
// its own TDC and its slot is published when its own cycle is complete.
//
// Everything here belongs to the acquisition thread; nothing allocates (the filter's buffers
// grow only on its first designs).
#include <cstdint>

#include "analysis/filters.h"
#include "daq/daq_structure.h"

namespace kordal::acquisition {

// One DAQ channel's place in the stream.
struct ChannelStream {
  uint32_t slot = 0;                    // the channel's slot, and channel of the live data file
  bool digital = false;                 // a digital channel reads 1.0 for any non-zero sample
  uint32_t position = 0;                // its column in the interleaved read buffer of its kind
  const uint32_t* reference = nullptr;  // DAQ sample of each output sample
  const float* weight = nullptr;        // its place towards the next pulse; null: all on pulses
  FilterConfig filter{};
  float slope = 1.0f;
  float offset = 0.0f;
  uint32_t samples_per_cycle = 0;  // output samples per cycle
  float* ring = nullptr;           // 2 x DAQ samples per cycle
  int64_t buffer_pos = 0;          // write position in the ring; negative: samples still to drop
  int64_t initial_pos = 0;
  uint64_t write_pos = 0;  // in samples of the live data file's channel
  uint64_t ring_size = 0;  // ring cycles x samples per cycle
  float* data = nullptr;   // the live data file's channel
  float* cycle_duration = nullptr;
};

struct ReadBlock {
  const double* analogue = nullptr;  // interleaved by scan
  uint32_t analogue_stride = 0;
  const uint32_t* digital = nullptr;
  uint32_t digital_stride = 0;
  uint32_t scans = 0;
  uint32_t time_stamp = 0;          // microsecond clock right after the read
  float cycle_duration_ms = 0.0f;   // duration of the cycle the block belongs to
  float filter_sample_rate = 0.0f;  // samples per second
  bool broadcast = true;            // wake each completed cycle's slot waiters
};

// Appends the block to every stream and completes the cycles it closes (see above);
// `cycle_samples` is the DAQ samples per cycle.
void DistributeSamples(DAQStructure& daq, ChannelStream* streams, uint32_t count, uint32_t cycle_samples,
                       const ReadBlock& block, FilterState* filter);

// Where a run that is asked to stop ends: each channel completes its cycles at its own TDC
// offset, so at a given moment some slots may have handed over a cycle the others have not
// yet. A stop there would leave that cycle on some slots only (analysed and reported on some,
// dropped by the end of the run), so a run in sync goes on until every stream has completed
// the cycles the run closed; at the latest two cycle closes after the request.
class StopAtCycleEnd {
 public:
  // True when the run may stop now: every stream's next cycle is ring position `closed` (the
  // position after the last cycle the run closed), or the run has closed two cycles since
  // the first call.
  bool MayStop(const ChannelStream* streams, size_t count, uint32_t closed);

 private:
  bool asked_ = false;
  uint32_t last_closed_ = 0;
  uint32_t closes_ = 0;
};

// The initial position of a channel with TDC offset `tdc_offset` degrees: the samples from
// the trigger's cycle start to the channel's, as a negative position, brought into
// (-cycle_samples, 0] so that a negative offset drops samples too instead of leaving the start
// of its first cycle unwritten. A fraction of a pulse is truncated, except one within
// kWholePulseTolerance of a whole pulse, which counts as that pulse.
inline constexpr double kWholePulseTolerance = 1e-3;
int64_t InitialBufferPosition(uint32_t pulses_per_revolution, float tdc_offset, uint32_t cycle_samples);

}  // namespace kordal::acquisition
