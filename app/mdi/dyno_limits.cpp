#include "app/mdi/dyno_limits.h"

#include <cmath>

#include "diagram/diagram_style.h"

namespace kordal::app {

void ApplyDynoLimitHighlighting(ReadoutStyle& style) {
  style.high.enabled = 1;
  style.high.set_level = 300.0f;
  style.high.clear_level = 295.0f;
  style.high.active = 0;
  style.low.enabled = 1;
  style.low.set_level = 265.0f;
  style.low.clear_level = 270.0f;
  style.low.look.text = kBlack;
  style.low.look.background = kWhite;
  style.low.active = 0;
}

ReadoutLookKind UpdateReadoutWarnings(ReadoutStyle& style, std::optional<float> value) {
  if (!value || !std::isfinite(*value)) {
    style.high.active = 0;
    style.low.active = 0;
    return ReadoutLookKind::kNormal;
  }
  const float v = *value;
  if (!style.high.enabled) {
    style.high.active = 0;
  } else if (v >= style.high.set_level) {
    style.high.active = 1;
  } else if (v <= style.high.clear_level) {
    style.high.active = 0;
  }
  if (!style.low.enabled) {
    style.low.active = 0;
  } else if (v <= style.low.set_level) {
    style.low.active = 1;
  } else if (v >= style.low.clear_level) {
    style.low.active = 0;
  }
  if (style.high.active) return ReadoutLookKind::kHigh;
  if (style.low.active) return ReadoutLookKind::kLow;
  return ReadoutLookKind::kNormal;
}

}  // namespace kordal::app
