#pragma once
// Axis scales of the diagram widget: the four numbers (minimum, maximum, steps, magnitude)
// that every axis of a diagram carries, computed from a raw data range. Free functions
// without state, reentrant; callers hold the diagram's plot mutex where they write an axis.
//
// On a logarithmic axis minimum and maximum are decade exponents (the axis runs from
// 10^minimum to 10^maximum), steps is the number of decades and magnitude is 1. On a
// linear axis magnitude is the rounded decimal exponent of the step, which the tick labels
// use.
//
// None of these functions fails: degenerate input still yields a usable scale, as each
// says. A requested step count of 0 counts as 1 (the narrow-window callers pass 0).
#include <cstdint>

namespace kordal::plot {

inline constexpr double kEpsilon64 = 2.220446049250313e-16;   // 2^-52
inline constexpr double kEpsilon32 = 1.1920928955078125e-07;  // 2^-23

}  // namespace kordal::plot

// The nice-number scale of a data range: the step is one of 1, 2 and 5 times a power of
// ten (and their tenths and hundredths) whose count comes nearest to `requested_steps`
// (above 100 counts as 10). With `snap_to_zero` a range lying on one side of zero nearer to
// it than its own width is stretched to zero. Returns false for a range that is empty
// around zero or below it: the outputs are then minimum - 1 to maximum + 1 in 4 steps,
// magnitude -1. A logarithmic scale is also written to the log at LOG_NOTICE.
bool calculate_axis(float data_minimum, float data_maximum, uint32_t requested_steps, bool log, float* out_minimum,
                    float* out_maximum, uint32_t* out_steps, int32_t* out_magnitude, bool snap_to_zero);

// A scale that holds the given range: the step whose whole count in the range comes
// nearest to `requested_steps` (as choose_axis_step), each end moved outward to a multiple
// of it (an end within a thousandth of a step of one stays there). A zoom so shows at
// least what was asked, with labels at both ends. An empty or reversed range stays as
// given, in one step. A logarithmic scale is the decades that hold the range.
void zoom_axis(float minimum, float maximum, int32_t requested_steps, bool log, float* out_minimum, float* out_maximum,
               uint32_t* out_steps, int32_t* out_magnitude);

// The number of whole steps of the chosen step (1, 2, 2.5 or 5 times a power of ten and
// their tenths and hundredths) that fit into the range, nearest to `requested_steps`.
// `out_step` may be null.
int32_t choose_axis_step(int32_t requested_steps, double minimum, double maximum, double* out_step);

// The rounded decimal exponent of the step (maximum - minimum) / steps: floor for steps
// below 1, ceil otherwise. Steps 0 counts as 1.
int32_t axis_magnitude(float minimum, float maximum, uint32_t steps);

// log10(x) for x above 2^-23, else 0, so that zero and negative values land on exponent 0.
float safe_log10(float x);

// floor(x) when x - floor(x) < 0.5, else ceil(x): halves round toward plus infinity.
int32_t round_half_up(float x);
float round_half_up_float(float x);
