#pragma once
// The arithmetic of the time-to-crank-angle acquisition that touches no device: the gap
// windows of a trigger wheel, where TDC lies on it, how the output samples of one
// revolution are shared among its tooth positions, the camshaft patterns that fix the phase,
// the size of the next read and the summary line of the debug log. Pure functions.
#include <cstdint>
#include <string>
#include <vector>

namespace kordal::acquisition {

// Missing teeth of a trigger type and the windows of the period ratio that make a gap.
struct GapWindow {
  uint32_t missing_teeth = 0;
  float gap_low = 1.0f, gap_high = 1.0f;          // the main gap
  float extra_low = 100.0f, extra_high = 100.0f;  // an extra one-tooth gap
};
GapWindow MakeGapWindow(uint32_t trigger_type);

// Where TDC lies on a wheel of `resolution` tooth positions whose gap lies `tdc_offset`
// degrees before TDC; teeth are numbered from the first at or after TDC (0).
struct WheelGeometry {
  uint32_t reference_tooth = 0;    // the index at which the tracker recognises the gap
  uint32_t gap_end_tooth = 0;      // the index of the tooth that ends the gap's long period
  uint32_t teeth_to_tdc = 0;       // teeth from recognising the gap to tooth 0
  uint32_t tdc_sample_offset = 0;  // output samples from tooth 0's sample back to TDC
};
WheelGeometry MakeWheelGeometry(uint32_t resolution, float tdc_offset, uint32_t missing_teeth,
                                uint32_t pulses_per_revolution, uint32_t strokes);

// Output samples of each tooth position of one revolution of P samples, and where inside
// its period (0 .. 1) the first of them lies. `adjusted` is false when P is a multiple of the
// resolution; `sum` is the total, P unless the arithmetic went wrong.
struct ToothTable {
  std::vector<float> start;
  std::vector<uint32_t> size;
  bool adjusted = false;
  uint32_t sum = 0;
};
ToothTable MakeToothTable(uint32_t resolution, uint32_t pulses_per_revolution);

// The teeth still to discard once the camshaft history (crank teeth between active camshaft
// edges, newest first, `edges` of them recorded) matches the pattern of the trigger type;
// false while it does not match.
bool MatchCamPattern(uint32_t trigger_type, const uint32_t* counts, uint32_t edges, uint32_t teeth_to_tdc,
                     uint32_t resolution, uint32_t* teeth_to_discard);

// Samples to ask of the next read once the wheel has been followed for a whole cycle: one
// segment at the engine speed (500 .. 20000 rpm) plus the backlog, less what lies since the
// last tooth, within 10 ms and 200 ms of samples.
uint32_t NextReadSamples(float engine_speed, float segment_samples_at_1rpm, uint32_t backlog,
                         uint32_t samples_since_tooth, uint32_t samples_10ms, uint32_t samples_200ms);

// Ratio statistics of the gaps and the normal teeth for the debug log.
struct RatioStatistics {
  float min_rp = 1e36f, min_rq = 1e36f, max_rp = -1e36f, max_rq = -1e36f;
  double sum_rp = 0, sum_rq = 0;
  uint32_t count = 0;
  void Add(float rp, float rq, float low, float high);
};

struct RunSummary {
  uint32_t version_major = 0, version_minor = 0, version_build = 0, version_hotfix = 0;
  uint32_t resolution = 0, missing_teeth = 0, max_engine_speed = 0;
  float min_speed = 100000.0f, max_speed = 0.0f;
  RatioStatistics gaps, normal;
  uint32_t resync_count = 0, total_resyncs = 0, resync_requests = 0, total_cycles = 0;
  int32_t result = 0;
  bool stopped_on_request = false;
  uint32_t total_stops = 0;
};
// The summary line of the debug log (33 comma-separated fields and a line end), numbers in
// the "C" form.
std::string SummaryLine(const RunSummary& summary);

}  // namespace kordal::acquisition
