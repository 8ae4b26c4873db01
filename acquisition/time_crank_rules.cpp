/*
 * Turns a trigger type and a few wheel figures into the constants of a run, then sizes its reads
 * and formats the closing log line. The missing-tooth count from MakeGapWindow goes into
 * MakeWheelGeometry, so the gap is chosen first, and MakeToothTable needs the same P for the
 * sample offsets to agree. Only RatioStatistics::Add keeps state, in its own object, which
 * SummaryLine reads. A resolution of zero gives default or empty results instead of a division by
 * zero.
 */
#include "acquisition/time_crank_rules.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "daq/channel_records.h"

namespace kordal::acquisition {

// With m teeth missing the gap's period is nominally m + 1 normal ones, and the main window
// reaches a quarter of that to either side: 3 missing gives 4, hence 3.0 to 5.0.
GapWindow MakeGapWindow(uint32_t trigger_type) {
  switch (trigger_type) {
    case TRIGGER_1_MISSING_TOOTH: return {1, 1.5f, 2.5f, 100.0f, 100.0f};
    case TRIGGER_2_MISSING_TEETH:
    case TRIGGER_BOSCH_QUICK_START: return {2, 2.25f, 3.75f, 1.75f, 2.25f};
    case TRIGGER_3_MISSING_TEETH: return {3, 3.0f, 5.0f, 1.5f, 2.5f};
    default: return {};
  }
}

WheelGeometry MakeWheelGeometry(uint32_t resolution, float tdc_offset, uint32_t missing_teeth,
                                uint32_t pulses_per_revolution, uint32_t strokes) {
  WheelGeometry g;
  if (resolution == 0) return g;
  const auto n = static_cast<int64_t>(resolution);
  const int64_t p = pulses_per_revolution;
  // An offset outside one revolution names the same place on the wheel.
  float offset = std::fmod(tdc_offset, 360.0f);
  if (offset < 0.0f) offset += 360.0f;
  const float x = static_cast<float>(resolution) - offset / 360.0f * static_cast<float>(resolution);
  int64_t reference = static_cast<int64_t>(std::ceil(x));
  int64_t gap_end = reference - static_cast<int64_t>(missing_teeth) - 1;
  while (gap_end < 0) gap_end += n;
  g.gap_end_tooth = static_cast<uint32_t>(gap_end);
  // Taken before reference is wrapped below: offset 0 on 60 positions gives reference 60 and 0
  // teeth to go, whereas the wrapped 0 would give 60.
  g.teeth_to_tdc = static_cast<uint32_t>(n - reference);
  // With 60 positions, P 3600 and an offset of 93 degrees, x is 44.5 and reference 45, so half a
  // pitch of 60 samples gives 30. The small addend keeps rounding error from truncating a whole
  // result one lower.
  int64_t samples = static_cast<int64_t>((static_cast<float>(reference) - x + 0.00001f) * static_cast<float>(p) /
                                         static_cast<float>(resolution));
  if (strokes == 2) samples += p / 2;
  if (missing_teeth != 0) {
    int64_t k = -1;
    // For up to three missing teeth, k comes to reference - 1 for references 1 to missing_teeth +
    // 1. The missing_teeth conditions keep out a reference of n: with one missing tooth, gap_end n
    // - 2 means just that, and no correction applies.
    if (gap_end == 0)
      k = missing_teeth;
    else if (gap_end == n - 1)
      k = missing_teeth - 1;
    else if (gap_end == n - 2 && missing_teeth >= 2)
      k = missing_teeth - 2;
    else if (gap_end == n - 3 && missing_teeth >= 3)
      k = missing_teeth - 3;
    if (k >= 0)
      samples -= static_cast<int64_t>(static_cast<float>(k) * static_cast<float>(p) / static_cast<float>(resolution));
  }
  g.tdc_sample_offset = samples > 0 ? static_cast<uint32_t>(samples) : 0;
  if (reference >= n) reference -= n;
  g.reference_tooth = static_cast<uint32_t>(reference);
  return g;
}

ToothTable MakeToothTable(uint32_t resolution, uint32_t pulses_per_revolution) {
  ToothTable t;
  if (resolution == 0) return t;
  t.start.assign(resolution, 0.0f);
  t.size.assign(resolution, 0);
  if (pulses_per_revolution % resolution == 0) {
    t.size.assign(resolution, pulses_per_revolution / resolution);
    t.sum = pulses_per_revolution;
    return t;
  }
  t.adjusted = true;
  const double w = 360.0 / resolution, q = pulses_per_revolution / 360.0;
  for (uint32_t k = 0; k < resolution; ++k) {
    const double a = k * w;
    const double first = std::ceil(a * q);
    // The tiny reduction leaves a sample on the end of this position to the next one. With 8
    // positions and P 12, samples lie 30 degrees apart; position 1 covers 45 to 90, so first and
    // last are both 2, the size is 1 and the start (60 - 45) / 45 = 0.33.
    const double last = std::floor((a + w - 0.0000001) * q);
    t.start[k] = static_cast<float>((first / q - a) / w);
    t.size[k] = last >= first ? static_cast<uint32_t>(last - first + 1) : 0;
    t.sum += t.size[k];
  }
  return t;
}

bool MatchCamPattern(uint32_t trigger_type, const uint32_t* counts, uint32_t edges, uint32_t teeth_to_tdc,
                     uint32_t resolution, uint32_t* teeth_to_discard) {
  struct Pattern {
    uint32_t counts[4];
    uint32_t discard;
  };
  // The rows are the six windows of one repeating sequence 3, 3, 3, 3, 6, 6, so it takes four
  // counts to tell them apart. One row down is one edge earlier, and the discard grows by the
  // newest count modulo 24: 21 + 6 gives 3.
  static constexpr Pattern kFourPlusTwo[] = {{{3, 3, 3, 3}, 9},  {{3, 3, 3, 6}, 12}, {{3, 3, 6, 6}, 15},
                                             {{3, 6, 6, 3}, 18}, {{6, 6, 3, 3}, 21}, {{6, 3, 3, 3}, 3}};
  static constexpr Pattern kFourMinusOne[] = {{{6, 6}, 13}, {{6, 12}, 19}, {{12, 6}, 1}};
  auto find = [&](const Pattern* patterns, size_t n, uint32_t needed) {
    if (edges < needed) return false;
    for (size_t i = 0; i < n; ++i) {
      bool same = true;
      for (uint32_t e = 0; e < needed; ++e) same = same && counts[e] == patterns[i].counts[e];
      if (same) {
        *teeth_to_discard = patterns[i].discard;
        return true;
      }
    }
    return false;
  };
  switch (trigger_type) {
    case TRIGGER_4_PLUS_2_CAM: return find(kFourPlusTwo, std::size(kFourPlusTwo), 4);
    case TRIGGER_4_MINUS_1_CAM: return find(kFourMinusOne, std::size(kFourMinusOne), 2);
    case TRIGGER_1_PULSE_CAM_FIRST_REV:
    case TRIGGER_1_PULSE_CAM_SECOND_REV:
      if (edges < 2) return false;
      *teeth_to_discard = teeth_to_tdc + (trigger_type == TRIGGER_1_PULSE_CAM_FIRST_REV ? resolution : 0);
      return true;
    default: return false;
  }
}

uint32_t NextReadSamples(float engine_speed, float segment_samples_at_1rpm, uint32_t backlog,
                         uint32_t samples_since_tooth, uint32_t samples_10ms, uint32_t samples_200ms) {
  const float s = std::fmin(std::fmax(engine_speed, 500.0f), 20000.0f);
  // Signed, as samples_since_tooth may exceed the rest. With 3,000,000 samples at 1 rpm, 1500 rpm
  // gives 2000; a backlog of 300 and 500 samples since the tooth make it 1800.
  const int64_t k = static_cast<int64_t>(segment_samples_at_1rpm / s) + backlog - int64_t{samples_since_tooth};
  if (k > samples_200ms) return samples_200ms;
  return k > samples_10ms ? static_cast<uint32_t>(k) : samples_10ms;
}

void RatioStatistics::Add(float rp, float rq, float low, float high) {
  if (rp > low && rp < high) {
    if (rp < min_rp)
      min_rp = rp;
    else if (rp > max_rp)
      max_rp = rp;
    sum_rp += rp;
  }
  if (rq > low && rq < high) {
    if (rq < min_rq)
      min_rq = rq;
    else if (rq > max_rq)
      max_rq = rq;
    sum_rq += rq;
  }
  ++count;
}

namespace {

// "%f" in the "C" form whatever the locale.
void AppendFixed(std::string& out, double value) {
  // The longest finite double takes 309 digits, a sign, a point and 6 decimals, so the text fits
  // and the error code needs no test.
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  out.append(text, result.ptr);
  out += ',';
}

void AppendInteger(std::string& out, int64_t value) {
  out += std::to_string(value);
  out += ',';
}

}  // namespace

std::string SummaryLine(const RunSummary& s) {
  std::string out;
  for (uint32_t v : {s.version_major, s.version_minor, s.version_build, s.version_hotfix, s.resolution, s.missing_teeth,
                     s.max_engine_speed})
    AppendInteger(out, v);
  auto mean = [](double sum, uint32_t count) { return count > 0 ? sum / count : sum; };
  for (double v : {double{s.min_speed}, double{s.max_speed}, 3.4028234663852886e+38, -3.4028234663852886e+38, 0.0,
                   double{s.gaps.min_rp}, double{s.gaps.min_rq}, double{s.gaps.max_rp}, double{s.gaps.max_rq},
                   mean(s.gaps.sum_rp, s.gaps.count), mean(s.gaps.sum_rq, s.gaps.count), double{s.normal.min_rp},
                   double{s.normal.min_rq}, double{s.normal.max_rp}, double{s.normal.max_rq},
                   mean(s.normal.sum_rp, s.normal.count), mean(s.normal.sum_rq, s.normal.count)})
    AppendFixed(out, v);
  for (uint32_t v : {s.gaps.count, s.normal.count, s.resync_count, s.total_resyncs, s.resync_requests, s.total_cycles})
    AppendInteger(out, v);
  AppendInteger(out, s.result);
  AppendInteger(out, s.stopped_on_request ? 1 : 0);
  out += std::to_string(s.total_stops);
  out += '\n';
  return out;
}

}  // namespace kordal::acquisition
