#include "platform/nidaqmx/engine_model.h"

#include <algorithm>
#include <cmath>

namespace kordal::nisim {

namespace {

constexpr double kPi = 3.14159265358979323846;

double Wrap(double x, double period) {
  double r = std::fmod(x, period);
  if (r < 0) r += period;
  if (r >= period) r -= period;
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// SpeedProfile

void SpeedProfile::Reset(double initial_angle) {
  initial_angle_ = Wrap(initial_angle, 720.0);
  knots_ = {{0.0, 0.0}};
  Rebuild();
}

void SpeedProfile::SetInitialAngle(double initial_angle) {
  initial_angle_ = Wrap(initial_angle, 720.0);
  Rebuild();
}

void SpeedProfile::Rebuild() {
  angles_.assign(knots_.size(), initial_angle_);
  for (size_t i = 1; i < knots_.size(); ++i) {
    double dt = knots_[i].time - knots_[i - 1].time;
    angles_[i] = angles_[i - 1] + 3.0 * (knots_[i - 1].rpm + knots_[i].rpm) * dt;  // 6 deg/s/rpm, trapezoid
  }
}

void SpeedProfile::ReplaceFrom(double from, const std::vector<SpeedKnot>& knots) {
  if (from < 0) from = 0;
  double now_rpm = RpmAt(from);
  while (knots_.size() > 1 && knots_.back().time > from) knots_.pop_back();
  if (knots_.back().time > from) knots_.back().time = from;  // only the first knot can get here
  if (knots_.back().time < from || knots_.back().rpm != now_rpm) knots_.push_back({from, now_rpm});
  std::vector<SpeedKnot> later;
  for (const SpeedKnot& k : knots) {
    if (k.time >= from) later.push_back({k.time, std::max(0.0, k.rpm)});
  }
  std::stable_sort(later.begin(), later.end(), [](const SpeedKnot& a, const SpeedKnot& b) { return a.time < b.time; });
  for (const SpeedKnot& k : later) knots_.push_back(k);
  Rebuild();
}

void SpeedProfile::StepAt(double time, double rpm) { ReplaceFrom(time, {{std::max(0.0, time), rpm}}); }

void SpeedProfile::RampAt(double time, double rpm, double seconds) {
  if (seconds <= 0) {
    StepAt(time, rpm);
    return;
  }
  ReplaceFrom(time, {{std::max(0.0, time) + seconds, rpm}});
}

double SpeedProfile::RpmAt(double time) const {
  auto it =
      std::upper_bound(knots_.begin(), knots_.end(), time, [](double t, const SpeedKnot& k) { return t < k.time; });
  if (it == knots_.begin()) return knots_.front().rpm;
  size_t i = static_cast<size_t>(it - knots_.begin()) - 1;
  if (i + 1 >= knots_.size()) return knots_[i].rpm;
  const SpeedKnot& a = knots_[i];
  const SpeedKnot& b = knots_[i + 1];
  return a.rpm + (b.rpm - a.rpm) * (time - a.time) / (b.time - a.time);
}

double SpeedProfile::AngleAt(double time) const {
  if (time <= 0) return initial_angle_;
  auto it =
      std::upper_bound(knots_.begin(), knots_.end(), time, [](double t, const SpeedKnot& k) { return t < k.time; });
  size_t i = static_cast<size_t>(it - knots_.begin()) - 1;
  double dt = time - knots_[i].time;
  double r = knots_[i].rpm;
  if (i + 1 >= knots_.size()) return angles_[i] + 6.0 * r * dt;
  double s = (knots_[i + 1].rpm - r) / (knots_[i + 1].time - knots_[i].time);
  return angles_[i] + 6.0 * (r * dt + 0.5 * s * dt * dt);
}

double SpeedProfile::TimeAtAngle(double angle) const {
  if (angle <= angles_.front()) return 0.0;
  size_t k = static_cast<size_t>(std::lower_bound(angles_.begin(), angles_.end(), angle) - angles_.begin());
  if (k < angles_.size() && angles_[k] == angle) return knots_[k].time;
  size_t j = k - 1;
  double d = angle - angles_[j];
  double r = knots_[j].rpm;
  if (k >= angles_.size()) {
    if (r <= 0) return kNever;
    return knots_[j].time + d / (6.0 * r);
  }
  double span = knots_[k].time - knots_[j].time;
  double s = (knots_[k].rpm - r) / span;
  // 3 s tau^2 + 6 r tau - d = 0, in the form that stays exact when s is small.
  double disc = std::max(0.0, 36.0 * r * r + 12.0 * s * d);
  double denominator = 6.0 * r + std::sqrt(disc);
  double tau = denominator > 0 ? 2.0 * d / denominator : span;
  return knots_[j].time + std::clamp(tau, 0.0, span);
}

// ---------------------------------------------------------------------------------------
// DigitalPattern

DigitalPattern DigitalPattern::Constant(bool level) {
  DigitalPattern p;
  p.level_ = level;
  return p;
}

DigitalPattern DigitalPattern::FromEdges(double period, std::vector<double> rising, std::vector<double> falling) {
  DigitalPattern p;
  p.period_ = period;
  if (rising.empty() || rising.size() != falling.size()) return Constant(false);
  std::sort(rising.begin(), rising.end());
  std::sort(falling.begin(), falling.end());
  p.rising_ = std::move(rising);
  p.falling_ = std::move(falling);
  return p;
}

DigitalPattern DigitalPattern::Windows(double period, const std::vector<std::pair<double, double>>& windows) {
  const double tol = period * 1e-12;
  std::vector<std::pair<double, double>> parts;  // [start, end) inside [0, period]
  for (const auto& [start, width] : windows) {
    if (width <= 0) continue;
    if (width >= period - tol) return Constant(true);
    double s = Wrap(start, period);
    double e = s + width;
    if (e > period) {
      parts.push_back({s, period});
      parts.push_back({0.0, e - period});
    } else {
      parts.push_back({s, e});
    }
  }
  if (parts.empty()) return Constant(false);
  std::sort(parts.begin(), parts.end());
  std::vector<std::pair<double, double>> merged;
  for (const auto& p : parts) {
    if (!merged.empty() && p.first <= merged.back().second + tol) {
      merged.back().second = std::max(merged.back().second, p.second);
    } else {
      merged.push_back(p);
    }
  }
  if (merged.size() == 1 && merged[0].first <= tol && merged[0].second >= period - tol) return Constant(true);
  std::vector<double> rising, falling;
  bool joined = merged.size() > 1 && merged.front().first <= tol && merged.back().second >= period - tol;
  for (size_t i = 0; i < merged.size(); ++i) {
    bool first = i == 0, last = i + 1 == merged.size();
    if (!(joined && first)) rising.push_back(merged[i].first);
    if (!(joined && last)) falling.push_back(Wrap(merged[i].second, period));
  }
  return FromEdges(period, std::move(rising), std::move(falling));
}

uint64_t DigitalPattern::Count(bool rising, double x) const {
  const std::vector<double>& list = rising ? rising_ : falling_;
  if (list.empty()) return 0;
  x += tolerance_;
  if (x < 0) return 0;
  double q = std::floor(x / period_);
  double rem = x - q * period_;
  if (rem >= period_) {
    rem -= period_;
    q += 1;
  }
  if (rem < 0) {
    rem += period_;
    q -= 1;
  }
  auto in_period = static_cast<uint64_t>(std::upper_bound(list.begin(), list.end(), rem) - list.begin());
  return static_cast<uint64_t>(q) * list.size() + in_period;
}

double DigitalPattern::EdgePosition(bool rising, uint64_t index) const {
  const std::vector<double>& list = rising ? rising_ : falling_;
  if (list.empty()) return kNever;
  uint64_t q = index / list.size();
  return static_cast<double>(q) * period_ + list[index % list.size()];
}

bool DigitalPattern::LevelAt(double x) const {
  if (constant()) return level_;
  uint64_t cr = Count(true, x), cf = Count(false, x);
  double last_rise = cr > 0 ? EdgePosition(true, cr - 1) : rising_.back() - period_;
  double last_fall = cf > 0 ? EdgePosition(false, cf - 1) : falling_.back() - period_;
  return last_rise > last_fall;
}

// ---------------------------------------------------------------------------------------
// Builders

namespace {

// The n-m wheel as the program's own wheel generator draws it: tooth boundaries (the active
// edges) at E + k T with E = 360 - angle; for a falling active edge a tooth is low for the
// duty fraction of its period and high after, the m periods before the last two are low and
// the period before the last is high; for a rising edge the other way round, one period
// earlier.
DigitalPattern Wheel(const DigitalSignalSpec& setup) {
  const uint32_t n = setup.pulses, m = setup.missing;
  const double t = 360.0 / n;
  const double e = 360.0 - setup.angle;
  const bool falling = setup.active_edge == DAQmx_Val_Falling;
  std::vector<std::pair<double, double>> windows;
  for (uint32_t k = 0; k < n; ++k) {
    double b = e + k * t;
    bool gap_low = m > 0 && (falling ? (k >= n - (m + 2) && k <= n - 3) : (k >= n - (m + 2) && k <= n - 3));
    bool gap_high = m > 0 && (falling ? k == n - 2 : k == n - (m + 3));
    if (gap_low) continue;
    if (gap_high) {
      windows.push_back({b, t});
    } else if (falling) {
      windows.push_back({b + setup.duty * t, (1.0 - setup.duty) * t});
    } else {
      windows.push_back({b, setup.duty * t});
    }
  }
  return DigitalPattern::Windows(360.0, windows);
}

}  // namespace

bool BuildPattern(const DigitalSignalSpec& setup, DigitalPattern* out, bool* time_based, std::string* error) {
  *time_based = false;
  auto fail = [&](const char* text) {
    if (error) *error = text;
    return false;
  };
  switch (setup.kind) {
    case DigitalKind::kConstant: *out = DigitalPattern::Constant(setup.level); return true;
    case DigitalKind::kEncoder: {
      if (setup.pulses == 0) return fail("an encoder needs at least one pulse per revolution");
      double pitch = 360.0 / setup.pulses;
      double high = std::clamp(setup.duty, 0.1, 0.9);
      std::vector<double> rising, falling;
      for (uint32_t k = 0; k < setup.pulses; ++k) {
        falling.push_back(k * pitch);
        rising.push_back((k + 1.0 - high) * pitch);
      }
      *out = DigitalPattern::FromEdges(360.0, std::move(rising), std::move(falling));
      return true;
    }
    case DigitalKind::kTrigger: {
      double e = 360.0 - setup.angle;
      double w = setup.width > 0 ? setup.width : 2.0;
      if (setup.mode == 1)
        *out = DigitalPattern::Windows(360.0, {{e - w, w}});
      else if (setup.mode == 3)
        *out = DigitalPattern::Windows(720.0, {{e - w, w}});
      else if (setup.mode == 2)
        *out = DigitalPattern::Windows(720.0, {{360.0 + e - w, w}});
      else
        *out = DigitalPattern::Constant(false);
      return true;
    }
    case DigitalKind::kWheel:
      if (setup.pulses < setup.missing + 3) return fail("a wheel needs at least three teeth more than it misses");
      if (setup.duty <= 0 || setup.duty >= 1) return fail("a wheel's duty lies between 0 and 1");
      *out = Wheel(setup);
      return true;
    case DigitalKind::kCamshaft: {
      double x = setup.angle;
      *out = DigitalPattern::Windows(720.0, {{x + 300, 60}, {x + 480, 60}, {x + 585, 135}, {x + 45, 135}});
      return true;
    }
    case DigitalKind::kWindows:
      if (setup.period <= 0) return fail("windows need a positive period");
      *out = DigitalPattern::Windows(setup.period, setup.windows);
      return true;
    case DigitalKind::kSquare: {
      if (setup.frequency <= 0) return fail("a square wave needs a positive frequency");
      double period = 1.0 / setup.frequency;
      *out = DigitalPattern::Windows(period, {{0.0, std::clamp(setup.duty, 0.0, 1.0) * period}});
      out->set_tolerance(1e-12);
      *time_based = true;
      return true;
    }
  }
  return fail("unknown digital signal");
}

// ---------------------------------------------------------------------------------------
// Analogue

double PressureAt(const PressureParams& p, double angle) {
  double phi = Wrap(angle - p.tdc + 360.0, 720.0) - 360.0;  // -360 .. 360, 0 at firing TDC
  if (phi >= 180.0) return p.exhaust;
  if (phi < -180.0) return p.intake;
  double rad = phi * kPi / 180.0;
  double sin_phi = std::sin(rad);
  double r = p.rod_ratio;
  double x = 1.0 - std::cos(rad) + r - std::sqrt(r * r - sin_phi * sin_phi);
  double volume = 1.0 + 0.5 * (p.compression_ratio - 1.0) * x;  // V / Vc
  double motored = p.intake * std::pow(p.compression_ratio / volume, p.polytropic);
  if (!p.firing || phi < p.soc) return motored;
  double burnt = 1.0 - std::exp(-p.wiebe_a * std::pow((phi - p.soc) / p.duration, p.wiebe_m + 1.0));
  double weight = 1.0;
  if (phi > p.evo) weight = 0.5 * (1.0 + std::cos(kPi * (phi - p.evo) / (180.0 - p.evo)));
  return motored * (1.0 + (p.firing_ratio - 1.0) * burnt * weight);
}

double WheelVrAt(const WheelVrParams& p, double angle) {
  if (p.teeth == 0) return p.level;
  const double t = 360.0 / p.teeth;
  const double e = 360.0 - p.angle;
  double r = Wrap(e, t);
  double u = Wrap(angle - r, t) / t;
  double v = -std::sin(u * 2.0 * kPi);
  if (p.missing > 0) {
    double start = Wrap(e - t * (1.5 + p.missing), 360.0);
    if (Wrap(angle - start, 360.0) < t * p.missing) v = 0.0;
  }
  return std::clamp(p.amplitude * v + p.level, -p.clamp, p.clamp);
}

double TableAt(const std::vector<double>& table, double angle) {
  if (table.empty()) return 0.0;
  const double n = static_cast<double>(table.size());
  double pos = Wrap(angle + 360.0, 720.0) / 720.0 * n;
  auto i0 = static_cast<size_t>(pos);
  if (i0 >= table.size()) i0 = table.size() - 1;
  double frac = pos - static_cast<double>(i0);
  size_t i1 = (i0 + 1) % table.size();
  return table[i0] + (table[i1] - table[i0]) * frac;
}

void CycleAngle(double angle, double shift, uint32_t* cycle, double* local) {
  double u = angle - shift + 360.0;
  double c = std::floor(u / 720.0);
  *local = u - 720.0 * c - 360.0;
  *cycle = c < 0 ? 0 : static_cast<uint32_t>(c);
}

}  // namespace kordal::nisim
