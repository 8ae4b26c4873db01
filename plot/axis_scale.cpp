#include "plot/axis_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "util/log.h"

using kordal::plot::kEpsilon32;
using kordal::plot::kEpsilon64;

namespace {

int32_t MagnitudeOfStep(double step) {
  if (!(step > 0.0) || !std::isfinite(step)) return 0;  // an empty range has no step to name
  const double t = std::log10(step);
  return static_cast<int32_t>(t < 0.0 ? std::floor(t) : std::ceil(t));
}

// Decade exponents of a range; values too small for a logarithm take fixed exponents so a
// range touching zero still gets a few decades.
void LogScale(double minimum, double maximum, float* out_minimum, float* out_maximum, uint32_t* out_steps,
              int32_t* out_magnitude) {
  const float low = minimum > kEpsilon32 ? std::floor(std::log10(static_cast<float>(minimum))) : -2.0f;
  const float high = maximum > kEpsilon32 ? std::ceil(std::log10(static_cast<float>(maximum))) : 2.0f;
  *out_minimum = low;
  *out_maximum = high;
  *out_steps = static_cast<uint32_t>(static_cast<int32_t>(high - low));
  *out_magnitude = 1;
}

}  // namespace

float round_half_up_float(float x) {
  const float low = std::floor(x);
  return x - low < 0.5f ? low : std::ceil(x);
}

int32_t round_half_up(float x) { return static_cast<int32_t>(round_half_up_float(x)); }

float safe_log10(float x) { return x > kEpsilon32 ? std::log10(x) : 0.0f; }

int32_t axis_magnitude(float minimum, float maximum, uint32_t steps) {
  const float span = maximum - minimum;
  return MagnitudeOfStep(static_cast<double>(span) / static_cast<double>(steps == 0 ? 1 : steps));
}

bool calculate_axis(float data_minimum, float data_maximum, uint32_t requested_steps, bool log, float* out_minimum,
                    float* out_maximum, uint32_t* out_steps, int32_t* out_magnitude, bool snap_to_zero) {
  double a = data_minimum;
  double b = data_maximum;
  double r = b - a;
  uint32_t n = requested_steps > 100 ? 10 : requested_steps;
  if (n == 0) n = 1;

  if (r < kEpsilon64) {
    const float sum = data_minimum + data_maximum;
    if (static_cast<double>(sum) < kEpsilon64) {
      *out_minimum = static_cast<float>(a - 1.0);
      *out_maximum = static_cast<float>(b + 1.0);
      *out_steps = 4;
      *out_magnitude = -1;
      return false;
    }
    a *= 0.9;
    b *= 1.1;
    r = b - a;
  }

  if (log) {
    LogScale(a, b, out_minimum, out_maximum, out_steps, out_magnitude);
    logmessage(LOG_NOTICE,
               "calculate_axis: Log Min: %f Max: %f | Calc Min: %f Calc Max: %f Calc Steps: %u Calc Magnitude: %i", a,
               b, static_cast<double>(*out_minimum), static_cast<double>(*out_maximum), *out_steps, *out_magnitude);
    return true;
  }

  // A range nearer to zero than its own width is shown from zero, so that its size reads
  // true; one farther away keeps its place.
  double ratio = 1.0;
  if (a > 0.0) {
    ratio = a / r;
    if (ratio < 1.0 && snap_to_zero) r = b;
  } else if (b < 0.0) {
    ratio = -b / r;
    if (ratio < 1.0 && snap_to_zero) r = -a;
  }
  const bool snapping = ratio < 1.0 && snap_to_zero;

  static constexpr double kCandidates[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0};
  const double scale = std::pow(10.0, std::ceil(std::log10(r / n)));
  int64_t best_distance = 0;
  bool first = true;
  for (const double candidate : kCandidates) {
    const double s = candidate * scale;
    double top;
    if (b < 0.0) {
      top = snapping ? 0.0 : std::ceil(b / s) * s;
    } else {
      top = std::floor(b / s) * s;
      if (b / s - std::floor(b / s) > 0.0) top += s;
    }
    double bottom;
    if (a < 0.0) {
      bottom = -std::floor(-a / s) * s;
      if ((-a / s) - std::floor(-a / s) > 0.0) bottom -= s;
    } else {
      bottom = snapping ? 0.0 : std::floor(a / s) * s;
    }
    const int32_t count = round_half_up(static_cast<float>((top - bottom) / s));
    const int64_t distance = std::llabs(static_cast<int64_t>(count) - static_cast<int64_t>(n));
    if (first || distance < best_distance) {
      first = false;
      best_distance = distance;
      *out_minimum = static_cast<float>(bottom);
      *out_maximum = static_cast<float>(top);
      *out_steps = static_cast<uint32_t>(count);
      *out_magnitude = MagnitudeOfStep((top - bottom) / count);
    }
  }
  return true;
}

int32_t choose_axis_step(int32_t requested_steps, double minimum, double maximum, double* out_step) {
  const int32_t n = requested_steps == 0 ? 1 : requested_steps;
  const double c = maximum - minimum;
  static constexpr double kCandidates[] = {0.01, 0.02, 0.025, 0.05, 0.1, 0.2, 0.25, 0.5, 1.0, 2.0, 5.0};
  const double scale = std::pow(10.0, std::ceil(std::log10(c / n)));
  int32_t best_count = 0;
  int64_t best_distance = 0;
  bool first = true;
  for (const double candidate : kCandidates) {
    const double s = candidate * scale;
    const int32_t count = static_cast<int32_t>(c / s);
    const int64_t distance = std::llabs(static_cast<int64_t>(count) - n);
    if (first || distance < best_distance) {
      first = false;
      best_distance = distance;
      best_count = count;
      if (out_step) *out_step = s;
    }
  }
  return best_count;
}

void zoom_axis(float minimum, float maximum, int32_t requested_steps, bool log, float* out_minimum, float* out_maximum,
               uint32_t* out_steps, int32_t* out_magnitude) {
  if (log) {
    LogScale(minimum, maximum, out_minimum, out_maximum, out_steps, out_magnitude);
    return;
  }
  double step = 0.0;
  if (maximum > minimum) choose_axis_step(requested_steps, minimum, maximum, &step);
  if (!(step > 0.0) || !std::isfinite(step)) {
    // Nothing to divide into steps: the range stays as it was given.
    *out_minimum = minimum;
    *out_maximum = maximum;
    *out_steps = 1;
    *out_magnitude = axis_magnitude(minimum, maximum, 1);
    return;
  }
  // Outward to whole steps, so that the view holds all of the range asked for and its ends
  // are labelled; an end within a thousandth of a step of a multiple is on it.
  constexpr double kOnStep = 1e-3;
  const double low = std::floor(minimum / step + kOnStep) * step;
  const double high = std::ceil(maximum / step - kOnStep) * step;
  *out_minimum = static_cast<float>(low);
  *out_maximum = static_cast<float>(high);
  *out_steps = static_cast<uint32_t>(std::max(1L, std::lround((high - low) / step)));
  // From the step itself: the float ends' difference would put 0.1 just below a decade.
  *out_magnitude = MagnitudeOfStep(step);
}
