/*
 * Plays a recorded file or a built-in pressure trace as an endless sequence of engine cycles. The
 * built-in trace is a constant table computed at compile time from a few knots and read by wrapped
 * angle. For a file, the strokes choose a window of theta indices, the angle is moved into it by
 * whole periods, and those periods are carried into the cycle number before that wraps.
 * VirtualEngineValueAt runs these steps in order and falls back to zero when one refuses, while
 * Check_Virtual_Engine applies the same channel test ahead of playback.
 */
#include "analysis/virtual_engine.h"

#include <algorithm>
#include <array>
#include <vector>
#include <cmath>

#include "analysis/lookups.h"
#include "util/log.h"

namespace {

// --- Built-in trace --------------------------------------------------------------------
// A smooth fired-engine trace: shape-preserving (monotone) cubic Hermite interpolation,
// periodic over 720 degrees, through measured points of a real trace, quantised like the
// measurement it stands for. The measured points themselves keep their exact values, so
// the peak and the trough stay the table's single largest and smallest values.

struct Knot {
  int index;
  float value;
};
// Indices must ascend from 0 and stay below kPeriod, because BuildWaveform walks the knots forward
// once and the periodic continuation adds or subtracts one period.
constexpr Knot kKnots[] = {
    {0, 1.06839f},    {2400, 1.11721f}, {4440, 0.531278f}, {6000, 4.48636f},  {6400, 8.14846f}, {6800, 14.3496f},
    {7000, 18.2559f}, {7200, 28.2168f}, {7400, 40.5215f},  {7460, 41.3028f},  {7600, 38.4219f}, {8000, 21.9668f},
    {8400, 12.7383f}, {8800, 8.34378f}, {10800, 1.80081f}, {14399, 1.06785f},
};
constexpr int kKnotCount = static_cast<int>(std::size(kKnots));
constexpr int kPeriod = static_cast<int>(kSimulatedWaveformSamples);
// The trough and peak must equal the values of the knots at 4440 and 7460, as BuildWaveform limits
// the interpolated samples against them.
constexpr float kTrough = 0.531278f;
constexpr float kPeak = 41.3028f;
constexpr double kQuantum = 10.0 / 4096.0;  // bar per converter step

// Valid for one period on either side: with 16 knots, k = -1 gives 14399 - 14400 = -1 and k = 16
// gives 14400.
constexpr double KnotIndex(int k) {  // continues periodically on both sides
  return k < 0             ? kKnots[k + kKnotCount].index - kPeriod
         : k >= kKnotCount ? kKnots[k - kKnotCount].index + kPeriod
                           : kKnots[k].index;
}
constexpr double KnotValue(int k) { return kKnots[(k + kKnotCount) % kKnotCount].value; }
constexpr double Secant(int k) { return (KnotValue(k + 1) - KnotValue(k)) / (KnotIndex(k + 1) - KnotIndex(k)); }

// Weighted harmonic mean of the neighbouring secants; flat at a local extremum.
constexpr double KnotSlope(int k) {
  const double before = Secant(k - 1), after = Secant(k);
  // A zero slope where the secants change sign keeps the curve from overshooting the knot, and
  // returning here also avoids dividing by a zero secant below.
  if (before * after <= 0.0) return 0.0;
  const double h_before = KnotIndex(k) - KnotIndex(k - 1), h_after = KnotIndex(k + 1) - KnotIndex(k);
  // The secant over the shorter interval gets the larger weight. At knot 7400 the intervals are
  // 200 and 60, so w1 = 320 for the secant before and w2 = 460 for the one after.
  const double w1 = 2.0 * h_after + h_before, w2 = h_after + 2.0 * h_before;
  return (w1 + w2) / (w1 / before + w2 / after);
}

constexpr double Hermite(int k, double x) {
  const double h = KnotIndex(k + 1) - KnotIndex(k);
  // s runs from 0 to 1 across the segment; the slopes are per index, hence their factor h in the
  // sum.
  const double s = (x - KnotIndex(k)) / h, s2 = s * s, s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * KnotValue(k) + (s3 - 2 * s2 + s) * h * KnotSlope(k) +
         (3 * s2 - 2 * s3) * KnotValue(k + 1) + (s3 - s2) * h * KnotSlope(k + 1);
}

constexpr double RoundToStep(double x) {
  const double shifted = x / kQuantum + 0.5;
  auto n = static_cast<long long>(shifted);
  // The cast truncates towards zero. For x at -1.7 steps, shifted is -1.2 and n becomes -1, so one
  // is taken off to give -2, the nearest step.
  if (static_cast<double>(n) > shifted) --n;  // floor of negative values
  return static_cast<double>(n) * kQuantum;
}

constexpr std::array<float, kSimulatedWaveformSamples> BuildWaveform() {
  std::array<float, kSimulatedWaveformSamples> table{};
  int k = 0;
  for (int i = 0; i < kPeriod; ++i) {
    while (k + 1 < kKnotCount && KnotIndex(k + 1) <= i) ++k;
    // Knot samples bypass rounding and limits and keep their table values.
    if (KnotIndex(k) == i) {
      table[i] = kKnots[k].value;
      continue;
    }
    // Steps are counted from the trough, so interpolated samples lie a whole number of steps above
    // it, before the limit at the peak.
    double v = kTrough + RoundToStep(Hermite(k, i) - kTrough);
    // A sample beside the trough that rounds to 0.531278 is lifted one step to about 0.53372, so
    // the minimum stays unique; the next line does the same below the peak.
    if (v < kTrough + kQuantum) v = kTrough + kQuantum;
    if (v > kPeak - kQuantum) v = kPeak - kQuantum;
    table[i] = static_cast<float>(v);
  }
  return table;
}

constexpr std::array<float, kSimulatedWaveformSamples> kWaveform = BuildWaveform();

// --- Playback ---------------------------------------------------------------------------

// Floored quotient of i / n; `remainder` receives i - quotient x n, in 0 .. n - 1. Played
// angles and cycles are at most one step out, so those cases avoid the division.
inline int64_t FloorDivide(int64_t i, int64_t n, int64_t* remainder) {
  // n must be positive. The quotient rounds down, so i = -1 with n = 14400 gives quotient -1 and
  // remainder 14399.
  if (i >= 0 && i < n) {
    *remainder = i;
    return 0;
  }
  if (i >= n && i < 2 * n) {
    *remainder = i - n;
    return 1;
  }
  if (i < 0 && i >= -n) {
    *remainder = i + n;
    return -1;
  }
  int64_t q = i / n, r = i % n;
  // C++ division truncates, so a negative remainder is moved up one period. For i = -15000 and n =
  // 14400, q = -1 and r = -600 become -2 and 13800.
  if (r < 0) {
    r += n;
    --q;
  }
  *remainder = r;
  return q;
}

inline int64_t WrapIndex(int64_t i, int64_t n) {
  int64_t r = 0;
  FloorDivide(i, n, &r);
  return r;
}

}  // namespace

const float* Simulated_Waveform_Table() { return kWaveform.data(); }

float SimulatedWaveformAt(const FileData* file, float degrees, float phase) {
  float scaled = (degrees - phase) * kSimulatedWaveformSamplesPerDegree;
  // The negated comparison also catches NaN. Converting NaN or a value outside the range of
  // int64_t to an integer is undefined, so both are replaced before the cast.
  if (!(std::fabs(scaled) < 1e15f)) scaled = 0.0f;  // NaN or beyond any angle played
  const auto i = static_cast<int64_t>(scaled);      // truncated towards zero
  if (file != nullptr && file->engine.number_of_strokes == 2) {
    constexpr int64_t kQuarter = kPeriod / 4, kHalf = kPeriod / 2;
    // Indices stay within 3600 to 10799. At 180 degrees i = 3600 gives index 7200, the same sample
    // a four-stroke reads at 360 degrees.
    return kWaveform[static_cast<size_t>(kQuarter + WrapIndex(i, kHalf))];
  }
  return kWaveform[static_cast<size_t>(WrapIndex(i, kPeriod))];
}

PlaybackWindow Virtual_Engine_Window(uint32_t file_strokes, int32_t strokes) {
  // The file's strokes are tested first, so a two-stroke file keeps this window whatever the
  // acquisition's strokes are.
  if (file_strokes == 2) return {3600, 7200};
  if (strokes == 2) return {10800, 7200};
  return {7200, 14400};
}

int64_t Virtual_Engine_Phase(const FileData* file, int32_t strokes) {
  return Round_Degrees_To_Samples(file, strokes == 2 ? 180.0f : 360.0f);
}

bool Virtual_Engine_Position(PlaybackWindow window, int64_t theta, int64_t cycle, uint32_t cycles,
                             PlaybackPosition* position) {
  // Refusing here leaves the position untouched and keeps the wrap below from dividing by zero.
  if (cycles == 0) return false;
  int64_t shifted = 0;
  // For window {7200, 14400}, theta 21700 and cycle 3 of 4, the difference 14500 is one period and
  // 100 over. The result is theta index 7300 and cycle 4, which wraps to 0.
  const int64_t periods = FloorDivide(theta - window.first, window.period, &shifted);  // cycle moves along
  position->theta_index = static_cast<uint32_t>(window.first + shifted);
  position->cycle = static_cast<uint32_t>(WrapIndex(cycle + periods, cycles));
  return true;
}

float Virtual_Engine_Cycle_Speed(const FileData* file, uint32_t cycle) {
  CycleTiming timing;
  if (!Get_Cycle_Timing(file, &timing) || cycle >= timing.duration_count) return kVirtualEngineDefaultSpeed;
  const float duration = static_cast<float>(timing.durations[cycle]) * static_cast<float>(timing.tick_ms);  // ms
  if (!(duration > 0.0f)) return kVirtualEngineDefaultSpeed;
  // A cycle has strokes / 2 revolutions and a minute 60000 ms, hence the factor 30000. Four
  // strokes in 30 ms give 4 x 30000 / 30 = 4000 rpm.
  return static_cast<float>(file->engine.number_of_strokes) * 30000.0f / duration;
}

bool Virtual_Engine_Channel_Playable(const FileData* file, uint32_t channel, PlaybackWindow window) {
  if (channel >= file->number_of_channels || file->channels == nullptr) return false;
  const ChannelData& c = file->channels[channel];
  const Abscissa& a = c.abscissa;
  if (c.data == nullptr || c.samples_per_cycle == 0 || a.type != ABSCISSA_CRANKANGLE || a.theta_sample == nullptr ||
      a.weight_this == nullptr || a.weight_next == nullptr || a.number_of_blocks == 0 ||
      a.number_of_blocks > kMaxMeasurementBlocks) {
    return false;
  }
  // The lookups span the channel's blocks and at least the file's theta table.
  const uint64_t span = std::max<uint64_t>(Abscissa_Theta_End(&a), 2ull * file->samples_per_cycle);
  // The window may end exactly at the span: {7200, 14400} needs 21600 theta indices. The sum is
  // formed in 64 bits so that it cannot overflow.
  return uint64_t(window.first) + uint64_t(window.period) <= span;
}

float VirtualEngineValueAt(const FileData* file, uint32_t channel, float degrees, int32_t cycle, float* rpm,
                           int32_t strokes) {
  PlaybackPosition at{};
  const PlaybackWindow window = Virtual_Engine_Window(file != nullptr ? file->engine.number_of_strokes : 0, strokes);
  // The order matters: the null test guards the dereferences after it, and the position is
  // computed last, so it is filled in whenever the condition lets playback continue.
  if (file == nullptr || !(file->samples_per_degree > 0.0f) ||
      !Virtual_Engine_Channel_Playable(file, channel, window) ||
      !Virtual_Engine_Position(window, Round_Degrees_To_Samples(file, degrees) + Virtual_Engine_Phase(file, strokes),
                               cycle, file->number_of_cycles, &at)) {
    if (rpm != nullptr) *rpm = kVirtualEngineDefaultSpeed;
    return 0.0f;
  }
  if (rpm != nullptr) *rpm = Virtual_Engine_Cycle_Speed(file, at.cycle);
  return Get_Channel_Value(file, at.cycle, at.theta_index, channel);
}

bool Check_Virtual_Engine(const FileData* file) {
  if (file == nullptr || file->number_of_channels == 0 || file->channels == nullptr) {
    logmessage(LOG_WARNING, "Virtual engine has no channels\n");
    return false;
  }
  if (file->number_of_cycles == 0) {
    logmessage(LOG_WARNING, "Virtual engine has no cycles\n");
    return false;
  }
  // The first test rejects zero, negative values and NaN, the second infinity.
  if (!(file->samples_per_degree > 0.0f) || !std::isfinite(file->samples_per_degree)) {
    logmessage(LOG_WARNING, "Virtual engine has no crank-angle resolution\n");
    return false;
  }
  // For a file that is not two-stroke, this window ends at 21600 against 18000 on a two-stroke
  // acquisition, so a channel accepted here also covers the shorter one. A two-stroke file has the
  // same window either way.
  const PlaybackWindow widest = Virtual_Engine_Window(file->engine.number_of_strokes, 4);
  uint32_t playable = 0;
  for (uint32_t n = 0; n < file->number_of_channels; ++n) {
    const ChannelData& c = file->channels[n];
    // Channels without data or not on crank angle are passed over without a warning and do not
    // count as playable.
    if (c.data == nullptr || c.abscissa.type != ABSCISSA_CRANKANGLE) continue;
    if (Virtual_Engine_Channel_Playable(file, n, widest)) {
      ++playable;
    } else {
      logmessage(LOG_WARNING, "Virtual engine channel %s does not cover the played cycle\n", c.name);
    }
  }
  // One playable channel is enough; others that fall short have only been warned about.
  if (playable == 0) {
    logmessage(LOG_WARNING, "Virtual engine has no channel to play\n");
    return false;
  }
  return true;
}
