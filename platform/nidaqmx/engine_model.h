#pragma once
// The simulated engine: its crank angle over time and the signals it drives.
//
// SpeedProfile integrates a piecewise-linear speed (rpm) into the cumulative crank angle in
// degrees (6 degrees per second per rpm) and inverts it in closed form, so that an edge at an
// exact angle has an exact instant. DigitalPattern is a periodic two-level signal given by
// its edge positions in one period (degrees of crank angle, or seconds for time-based
// signals); it counts edges up to a position and finds the n-th edge without stepping
// through samples. The builders draw the encoder, trigger, n-m wheel and camshaft patterns;
// the analogue functions give the built-in pressure and the variable-reluctance wheel
// signal at a crank angle. Nothing here locks or allocates per evaluation.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/nidaqmx/nisim_control.h"

namespace kordal::nisim {

inline constexpr double kNever = std::numeric_limits<double>::infinity();

class SpeedProfile {
 public:
  SpeedProfile() { Reset(0.0); }

  // Stopped at the given angle (reduced into [0, 720)) at time 0.
  void Reset(double initial_angle);
  // Moves the angle at time 0 (reduced into [0, 720)) and keeps the speeds.
  void SetInitialAngle(double initial_angle);
  // Knots from 'from' on: the speed is continuous at 'from' (the current speed holds there)
  // and then follows the knots; knots before 'from' are ignored. Negative speeds count as 0.
  void ReplaceFrom(double from, const std::vector<SpeedKnot>& knots);
  void StepAt(double time, double rpm);
  void RampAt(double time, double rpm, double seconds);

  double RpmAt(double time) const;
  double AngleAt(double time) const;
  // The first time at which the angle reaches 'angle'; 0 for angles at or below the start,
  // kNever when the engine stops before.
  double TimeAtAngle(double angle) const;

 private:
  void Rebuild();
  double initial_angle_ = 0;
  std::vector<SpeedKnot> knots_;  // sorted by time, the first at time 0
  std::vector<double> angles_;    // angle at each knot
};

class DigitalPattern {
 public:
  DigitalPattern() = default;
  // Constant level.
  static DigitalPattern Constant(bool level);
  // High on each [start, start + width) modulo period; overlapping windows merge.
  static DigitalPattern Windows(double period, const std::vector<std::pair<double, double>>& windows);
  // Edges given directly: sorted positions in [0, period), as many rising as falling.
  static DigitalPattern FromEdges(double period, std::vector<double> rising, std::vector<double> falling);
  // Positions closer than this to an edge count as at the edge (rounding of long sums).
  void set_tolerance(double tolerance) { tolerance_ = tolerance; }

  double period() const { return period_; }
  bool constant() const { return rising_.empty(); }

  // Edges of one kind (rising or falling) at positions in [0, x]; positions below 0 hold none.
  uint64_t Count(bool rising, double x) const;
  // The index-th edge (from 0) of one kind at a position >= 0; kNever for a constant pattern.
  double EdgePosition(bool rising, uint64_t index) const;
  // Level at x (after an edge that lies exactly at x).
  bool LevelAt(double x) const;

 private:
  double period_ = 360.0;
  bool level_ = false;  // for a constant pattern
  double tolerance_ = 1e-6;
  std::vector<double> rising_, falling_;
};

// Builds the pattern of a digital signal setup; false with a message for impossible setups.
bool BuildPattern(const DigitalSignalSpec& setup, DigitalPattern* out, bool* time_based, std::string* error);

// Cylinder pressure (bar) at a crank angle.
double PressureAt(const PressureParams& p, double angle);
// The variable-reluctance wheel sensor's value at a crank angle.
double WheelVrAt(const WheelVrParams& p, double angle);
// Table over -360 .. 360 degrees, periodic, linear between points.
double TableAt(const std::vector<double>& table, double angle);

// The cycle number and the angle within it (-360 .. 360) of a cumulative angle whose cycle
// begins at shift - 360.
void CycleAngle(double angle, double shift, uint32_t* cycle, double* local);

}  // namespace kordal::nisim
