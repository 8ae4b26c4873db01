#include "acquisition/crank_angle_rules.h"

#include <cmath>

#include "daq/channel_records.h"
#include "util/utilities.h"

namespace kordal::acquisition {

uint32_t SimulatedResolutionDivisor(uint32_t file_resolution) {
  if (file_resolution <= 3500) return 2;
  for (uint32_t m = 2; m < 100; ++m)
    if (file_resolution % m == 0) return m;
  return 100;
}

uint32_t SimulatedMissingTeeth(uint32_t trigger_type) {
  switch (trigger_type) {
    case TRIGGER_3_MISSING_TEETH: return 3;
    case TRIGGER_2_MISSING_TEETH:
    case TRIGGER_BOSCH_QUICK_START: return 2;
    case TRIGGER_1_MISSING_TOOTH: return 1;
    default: return 0;
  }
}

float EffectiveTriggerOffset(float trigger_tdc_offset, uint32_t pulses_per_revolution, uint32_t strokes, bool cdm_check,
                             uint32_t trigger_type) {
  float offset = RoundAngleToResolution(trigger_tdc_offset, pulses_per_revolution);
  if (strokes == 2) offset += 180.0f;
  if (!std::isfinite(offset)) offset = 0.0f;
  offset = std::fmod(offset, 360.0f);
  if (offset < 0.0f) offset += 360.0f;
  if (offset >= 360.0f) offset -= 360.0f;
  if (cdm_check && trigger_type == TRIGGER_1_PULSE_CAM_SECOND_REV) offset += 360.0f;
  return offset;
}

CDMWindow MakeCDMWindow(uint32_t trigger_type, uint32_t pulses_per_revolution, float tolerance) {
  CDMWindow window;
  const uint32_t P = pulses_per_revolution;
  if (trigger_type == TRIGGER_DIGITAL) {
    window.on = true;
    window.expected = window.minimum = window.maximum = P;
  } else if (trigger_type == TRIGGER_1_PULSE_CAM_FIRST_REV || trigger_type == TRIGGER_1_PULSE_CAM_SECOND_REV) {
    window.on = true;
    window.expected = 2 * P;
    const float low = (2.0f - tolerance) * static_cast<float>(P);
    window.minimum = low > 0.0f ? static_cast<uint32_t>(low) : 0;
    window.maximum = static_cast<uint32_t>((2.0f + tolerance) * static_cast<float>(P));
  }
  return window;
}

namespace {
float IntoCycle(float angle) {
  if (!std::isfinite(angle)) return 0.0f;
  angle = std::fmod(angle + 360.0f, 720.0f);
  if (angle < 0.0f) angle += 720.0f;
  return angle - 360.0f;
}
}  // namespace

float CompressionAngle(float tdc_offset) { return IntoCycle(tdc_offset); }
float ExhaustAngle(float tdc_offset) { return IntoCycle(tdc_offset - 360.0f); }

SyncVerdict DecideSync(const std::vector<TdcPressures>& cylinders, float delta_p) {
  SyncVerdict verdict;
  for (const TdcPressures& c : cylinders) {
    if (!(std::fabs(c.compression - c.exhaust) > delta_p)) continue;
    ++verdict.valid;
    if (c.compression < c.exhaust) ++verdict.out;
  }
  verdict.in_sync = verdict.out <= verdict.valid / 2;
  return verdict;
}

uint32_t SegmentTicks(uint32_t first, uint32_t last, uint32_t counter_max) {
  return last >= first ? last - first + 1 : last + counter_max - first;
}

SpeedConstants MakeSpeedConstants(double timebase, uint32_t samples_per_cycle, uint32_t segments_per_cycle,
                                  uint32_t strokes, float fixed_engine_speed) {
  SpeedConstants c;
  const double S = samples_per_cycle, G = segments_per_cycle, f = timebase;
  c.timebase = f;
  if (S <= 0.0 || f <= 0.0) return c;
  c.k = (S - G) / S * strokes * 30.0 * f;
  c.k_segment = G > 0.0 ? c.k / G : 0.0;
  c.pulse_constant = f * 60.0 / S * strokes * 0.5;
  c.cycle_factor = c.k > 0.0 ? strokes * 30000.0 / c.k : 0.0;
  c.tooth_factor = 1e6 / f;
  const double fixed = fixed_engine_speed > 0.0f ? c.k / fixed_engine_speed : 0.0;
  c.fixed_ticks = fixed > 0.0 && fixed < 4294967295.0 ? static_cast<uint32_t>(fixed) : 0;
  return c;
}

}  // namespace kordal::acquisition
