#include "acquisition/engine_signals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <system_error>

#include "daq/log_entry.h"
#include "util/utilities.h"
#include "util/thread_start.h"

using kordal::daq::LogEntry;

namespace kordal::acquisition {

namespace {

// The rows that fix the lobe, as (distance from the peak at index 82, value); between them a
// monotone cubic keeps the lobe smooth and free of overshoot, and beyond the last it is 0.
constexpr std::array<double, 5> kLobeDistance = {0.0, 82.0, 83.0, 102.0, 136.0};
constexpr std::array<double, 5> kLobeValue = {12.2494, 3.7298, 3.5556, 0.9621, 0.00537};
constexpr int32_t kLobePeak = 82;

double LobeAt(double d) {
  const size_t n = kLobeDistance.size();
  if (d >= kLobeDistance[n - 1]) return d == kLobeDistance[n - 1] ? kLobeValue[n - 1] : 0.0;
  std::array<double, 5> slope{};
  std::array<double, 4> secant{};
  for (size_t k = 0; k + 1 < n; ++k)
    secant[k] = (kLobeValue[k + 1] - kLobeValue[k]) / (kLobeDistance[k + 1] - kLobeDistance[k]);
  slope[0] = 0.0;  // the lobe is symmetric about its peak
  slope[n - 1] = secant[n - 2];
  for (size_t k = 1; k + 1 < n; ++k) {
    const double h0 = kLobeDistance[k] - kLobeDistance[k - 1], h1 = kLobeDistance[k + 1] - kLobeDistance[k];
    if (secant[k - 1] * secant[k] <= 0.0) {
      slope[k] = 0.0;
    } else {
      const double w1 = 2 * h1 + h0, w2 = h1 + 2 * h0;
      slope[k] = (w1 + w2) / (w1 / secant[k - 1] + w2 / secant[k]);
    }
  }
  size_t k = 0;
  while (k + 2 < n && d >= kLobeDistance[k + 1]) ++k;
  const double h = kLobeDistance[k + 1] - kLobeDistance[k];
  const double t = (d - kLobeDistance[k]) / h;
  const double t2 = t * t, t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * kLobeValue[k] + (t3 - 2 * t2 + t) * h * slope[k] +
         (-2 * t3 + 3 * t2) * kLobeValue[k + 1] + (t3 - t2) * h * slope[k + 1];
}

std::array<float, kLobeTableSize> MakeLobeTable() {
  std::array<float, kLobeTableSize> table{};
  for (int32_t j = 0; j < static_cast<int32_t>(kLobeTableSize); ++j) {
    int32_t d = std::abs(j - kLobePeak);
    d = std::min<int32_t>(d, static_cast<int32_t>(kLobeTableSize) - d);
    table[j] = static_cast<float>(LobeAt(d));
  }
  return table;
}

// q brought into 0 .. n - 1.
int64_t Wrap(int64_t q, int64_t n) {
  if (n <= 0) return 0;
  q %= n;
  return q < 0 ? q + n : q;
}

double Fraction(double v) { return v - std::floor(v); }

double Clamp10(double v) { return std::clamp(v, -10.0, 10.0); }

bool UsablePattern(const uint32_t* pattern, uint32_t count, uint32_t bit) {
  return pattern != nullptr && count > 0 && bit < 32;
}

// Edges of the bit from level `from` to the other, the wrap-around pair N - 1 -> 0 included;
// `edge` sees each edge's sample.
template <class Edge>
uint32_t CountEdges(const uint32_t* pattern, uint32_t count, uint32_t mask, bool falling, Edge edge) {
  auto high = [&](uint32_t i) { return (pattern[i] & mask) != 0; };
  uint32_t edges = 0;
  for (uint32_t i = 1; i < count; ++i)
    if (high(i - 1) == falling && high(i) != falling) {
      ++edges;
      edge(i);
    }
  if (count > 1 && high(count - 1) == falling && high(0) != falling) {
    ++edges;
    edge(0u);
  }
  return edges;
}

void SetBit(uint32_t* pattern, int64_t at, uint32_t mask, bool high) {
  if (high)
    pattern[at] |= mask;
  else
    pattern[at] &= ~mask;
}

// Writes `level` at position q of both revolutions of a 2 x S pattern.
void SetBothRevolutions(uint32_t* pattern, uint32_t S, int64_t q, uint32_t mask, bool high) {
  const int64_t p = Wrap(q, S);
  SetBit(pattern, p, mask, high);
  SetBit(pattern, p + S, mask, high);
}

// Sample E of the first revolution for an angle x degrees before TDC.
int64_t RevolutionSample(double x, uint32_t S) { return static_cast<int64_t>((360.0 - x) * S / 360.0); }

// The tooth boundary at or below angle b on a wheel of n teeth, as a point before TDC.
double ToothBoundary(int32_t b, uint32_t n) {
  const double pitch = 360.0 / n;
  return std::floor(b / pitch) * pitch;
}

double& At(double* buffer, uint32_t col, uint32_t row, int64_t i) {
  return buffer[col + static_cast<uint64_t>(row) * static_cast<uint64_t>(i)];
}

void Zero(double* buffer, uint32_t col, uint32_t row, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) At(buffer, col, row, i) = 0.0;
}

}  // namespace

const float* simulator_lobe_table() {
  static const std::array<float, kLobeTableSize> table = MakeLobeTable();
  return table.data();
}

SimulatedEngineThread::SimulatedEngineThread(EventSink* main_frame, DAQStructure* daq)
    : events_(main_frame != nullptr ? main_frame : &LoggingEventSink()), daq_(daq) {}

SimulatedEngineThread::~SimulatedEngineThread() {
  if (thread_.joinable()) thread_.join();
}

bool SimulatedEngineThread::Run() {
  if (thread_.joinable()) {
    LogEntry("Could not start Simulator Thread!");
    return false;
  }
  try {
    thread_ = kordal::util::StartThread([this] {
      Entry();
      OnExit();
    });
  } catch (const std::system_error&) {
    LogEntry("Could not start Simulator Thread!");
    return false;
  }
  return true;
}

int32_t SimulatedEngineThread::Wait() {
  if (thread_.joinable()) thread_.join();
  return 0;
}

int32_t SimulatedEngineThread::Entry() {
  SetThreadName(kCurrentThread, "Simulator Thread");
  if (daq_ != nullptr) daq_->state_simulator = THREAD_FINISHING;
  events_->PostEvent(RunEvent::kSimulatorFinished);
  return 0;
}

void SimulatedEngineThread::OnExit() {
  if (daq_ != nullptr) daq_->state_simulator = THREAD_DONE;
}

}  // namespace kordal::acquisition

using kordal::acquisition::kIconWarning;
using kordal::acquisition::LoggingEventSink;
namespace ka = kordal::acquisition;

void Generate_Encoder(uint32_t S, uint32_t P, uint32_t* pattern, uint32_t N, uint32_t bit, float duty,
                      ka::EventSink* events) {
  if (!ka::UsablePattern(pattern, N, bit) || S == 0) return;
  const uint32_t mask = 1u << bit;
  const double high = std::clamp(static_cast<double>(duty), 0.1, 0.9);
  const double low = 1.0 - high;
  for (uint32_t i = 0; i < N; ++i) ka::SetBit(pattern, i, mask, ka::Fraction((i + 0.01) / S * P) >= low);
  const uint32_t edges = ka::CountEdges(pattern, N, mask, true, [](uint32_t) {});
  LogEntry("The clock has %u downedges per cycle", edges);
  if (edges != 2 * P)
    (events != nullptr ? *events : LoggingEventSink())
        .PostMessageBox("The clock does not have the correct number of downedges!", kIconWarning);
}

void Generate_Trigger(uint32_t S, float x, int32_t type, uint32_t* pattern, uint32_t N, uint32_t bit) {
  if (!ka::UsablePattern(pattern, N, bit)) return;
  const uint32_t mask = 1u << bit;
  for (uint32_t i = 0; i < N; ++i) pattern[i] &= ~mask;
  const int64_t E = ka::RevolutionSample(x, S);
  const int64_t W = 2 * static_cast<int64_t>(S / 360);
  const bool first = type == 1 || type == 3, second = type == 1 || type == 2;
  for (int64_t q = E - W; q < E; ++q) {
    if (first && q >= 0 && q < N) pattern[q] |= mask;
    if (second && q + S >= 0 && q + S < N) pattern[q + S] |= mask;
  }
  const uint32_t edges =
      ka::CountEdges(pattern, N, mask, true, [](uint32_t at) { LogEntry("Trigger downedge at %u", at); });
  LogEntry("The trigger has %u downedges per cycle", edges);
}

void Generate_CPS(uint32_t S, float x, uint32_t n, uint32_t m, double duty, uint32_t* pattern, uint32_t N, uint32_t bit,
                  int32_t active_edge, uint32_t end_run, ka::EventSink* events) {
  if (!ka::UsablePattern(pattern, N, bit) || S == 0 || n == 0) return;
  const uint32_t mask = 1u << bit;
  const bool falling = active_edge == EDGE_FALLING;
  const int64_t T = S / n;
  const int64_t E = ka::RevolutionSample(x, S);
  const int64_t r = T > 0 ? E % T : 0;
  for (uint32_t i = 0; i < N; ++i) {
    const int64_t p = ka::Wrap(i + r, N);
    const double phase = ka::Fraction((i + 0.01) / S * n);
    ka::SetBit(pattern, p, mask, falling ? phase >= duty : phase <= duty);
  }
  for (uint32_t k = 0; k < end_run; ++k) {
    const int64_t at = static_cast<int64_t>(N) - end_run - k;
    if (at >= 0) ka::SetBit(pattern, at, mask, !falling);
  }
  LogEntry("%u-%u trigger angle set to %f degrees BTDC", n, m, static_cast<double>(x));
  // The gap is drawn in both revolutions, so it needs both in the pattern.
  if (m > 0 && N >= 2 * static_cast<uint64_t>(S)) {
    const int64_t mm = m;
    if (falling) {
      for (int64_t q = E - (mm + 2) * T; q < E - 2 * T; ++q) ka::SetBothRevolutions(pattern, S, q, mask, false);
      for (int64_t q = E - 2 * T; q < E - T; ++q) ka::SetBothRevolutions(pattern, S, q, mask, true);
    } else {
      for (int64_t q = E - (mm + 3) * T; q < E - (mm + 2) * T; ++q) ka::SetBothRevolutions(pattern, S, q, mask, true);
      for (int64_t q = E - (mm + 2) * T; q < E - 2 * T; ++q) ka::SetBothRevolutions(pattern, S, q, mask, false);
    }
  }
  const uint32_t edges = ka::CountEdges(pattern, N, mask, falling, [](uint32_t) {});
  LogEntry("The %u-%u signal has %u edges per cycle", n, m, edges);
  if (static_cast<int64_t>(edges) != 2 * (static_cast<int64_t>(n) - m))
    (events != nullptr ? *events : LoggingEventSink())
        .PostMessageBox("The signal does not have the correct number of edges", kIconWarning);
}

void Generate_Extra_Gap(uint32_t S, int32_t b, uint32_t n, uint32_t d, uint32_t* pattern, uint32_t bit) {
  if (!ka::UsablePattern(pattern, S, bit) || n == 0) return;
  const uint32_t mask = 1u << bit;
  double x = ka::ToothBoundary(b, n);
  while (x > 360.0) x -= 360.0;
  const int64_t E = ka::RevolutionSample(x, S);
  const int64_t T = S / n;
  for (int64_t i = 0; i < static_cast<int64_t>(d) * T; ++i)
    ka::SetBothRevolutions(pattern, S, E - 2 * T - i, mask, false);
}

void Generate_Extra_Tooth(uint32_t S, int32_t b, uint32_t n, uint32_t* pattern, uint32_t bit) {
  if (!ka::UsablePattern(pattern, S, bit) || n == 0) return;
  const uint32_t mask = 1u << bit;
  const int64_t E = ka::RevolutionSample(ka::ToothBoundary(b, n), S);
  const int64_t T = S / n;
  for (int64_t q = E - T; q < E; ++q) ka::SetBothRevolutions(pattern, S, q, mask, false);
  const int64_t three_quarters = static_cast<int64_t>(0.75 * T), half = static_cast<int64_t>(0.5 * T);
  const int64_t quarter = static_cast<int64_t>(0.25 * T);
  for (int64_t q = E - three_quarters; q < E - half; ++q) ka::SetBothRevolutions(pattern, S, q, mask, true);
  for (int64_t q = E - quarter; q < E; ++q) ka::SetBothRevolutions(pattern, S, q, mask, true);
}

void Set_Pulse(uint32_t A, float b, float c, uint32_t* pattern, uint32_t count, uint32_t bit) {
  if (!ka::UsablePattern(pattern, count, bit)) return;
  const uint32_t mask = 1u << bit;
  const int64_t start = ka::Wrap(static_cast<int64_t>((static_cast<double>(b) - c + 360.0) * A / 360.0), count);
  const int64_t width = static_cast<int64_t>(static_cast<double>(c) * A / 360.0);
  for (int64_t i = 0; i < width; ++i) pattern[ka::Wrap(start + i, count)] |= mask;
}

void Generate_Pulse(uint32_t A, float b, float c, uint32_t* pattern, uint32_t count, uint32_t bit, float d,
                    int32_t clear) {
  if (!ka::UsablePattern(pattern, count, bit)) return;
  if (clear == 1)
    for (uint32_t i = 0; i < count; ++i) pattern[i] &= ~(1u << bit);
  Set_Pulse(A, b + d, c, pattern, count, bit);
}

void Generate_Camshaft(uint32_t A, float x, uint32_t* pattern, uint32_t count, uint32_t bit) {
  if (!ka::UsablePattern(pattern, count, bit)) return;
  for (uint32_t i = 0; i < count; ++i) pattern[i] &= ~(1u << bit);
  constexpr float kWidths[4] = {60.0f, 60.0f, 135.0f, 135.0f};
  float angle = x;
  for (float width : kWidths) {
    Set_Pulse(A, angle, width, pattern, count, bit);
    angle += 180.0f;
    if (angle >= 360.0f) angle -= 720.0f;
  }
}

void Generate_Analogue_CPS(double* buffer, uint32_t col, uint32_t row, uint32_t n, uint32_t m, float /*speed*/, float x,
                           uint32_t count, int32_t digital) {
  if (buffer == nullptr || n == 0 || count == 0) return;
  const int64_t T = count / (2 * static_cast<int64_t>(n));
  if (T == 0) return;
  const int64_t E = static_cast<int64_t>((360.0 - x) * count / 2.0 / 360.0);
  const int64_t half = count / 2;
  const int64_t r = E % T;
  for (int64_t i = 0; i < count; ++i)
    ka::At(buffer, col, row, ka::Wrap(i + r, count)) =
        -std::sin(static_cast<double>(i % T) / static_cast<double>(T) * 2.0 * std::numbers::pi);
  if (m > 0) {
    int64_t start = E - static_cast<int64_t>(T * (1.5 + m));
    if (start < 0) start += half;
    for (int64_t i = 0; i < static_cast<int64_t>(T * static_cast<double>(m)); ++i) {
      ka::At(buffer, col, row, ka::Wrap(start + i, count)) = 0.0;
      ka::At(buffer, col, row, ka::Wrap(start + half + i, count)) = 0.0;
    }
  }
  // The fixed amplitude of the sensor as the analogue front end sees it.
  const double amplitude = digital == 1 ? 10.0 : 1.75;
  for (int64_t i = 0; i < count; ++i) {
    double& v = ka::At(buffer, col, row, i);
    v = std::clamp(v * amplitude + 0.25, -9.5, 9.5);
  }
  if (digital != 1) return;
  double level = ka::At(buffer, col, row, 0) > 2.4 ? 5.0 : 0.0;
  for (int64_t i = 0; i < count; ++i) {
    double& v = ka::At(buffer, col, row, i);
    if (v > 2.4) level = 5.0;
    if (v < 0.4) level = 0.0;
    v = level;
  }
}

void Generate_Analogue_Gap(double* buffer, uint32_t col, uint32_t row, uint32_t count, float x, uint32_t n, uint32_t m,
                           float level) {
  if (buffer == nullptr || n == 0 || count == 0) return;
  const int64_t T = count / (2 * static_cast<int64_t>(n));
  const int64_t E = static_cast<int64_t>((360.0 - x) * count / 2.0 / 360.0);
  const int64_t half = count / 2;
  int64_t start = E - static_cast<int64_t>(T * (1.5 + m));
  if (start < 0) start += half;
  for (int64_t i = 0; i < static_cast<int64_t>(T * static_cast<double>(m)); ++i) {
    ka::At(buffer, col, row, ka::Wrap(start + i, count)) = level;
    ka::At(buffer, col, row, ka::Wrap(start + half + i, count)) = level;
  }
}

void Generate_Triple_Pulse(double* buffer, uint32_t col, uint32_t row, uint32_t count) {
  if (buffer == nullptr) return;
  ka::Zero(buffer, col, row, count);
  const int64_t Q = count / 4;
  for (int64_t end : {Q, 2 * Q, 4 * Q})
    for (int64_t i = std::max<int64_t>(0, end - 20); i < end; ++i) ka::At(buffer, col, row, i) = 1.0;
}

void Generate_Sine(double* buffer, uint32_t col, uint32_t row, uint32_t count, float speed, double f) {
  Generate_Dual_Sine(buffer, col, row, count, speed, f, 0.0);
}

void Generate_Dual_Sine(double* buffer, uint32_t col, uint32_t row, uint32_t count, float speed, double f, double g) {
  if (buffer == nullptr) return;
  if (!(speed > 0.0f)) {
    ka::Zero(buffer, col, row, count);
    return;
  }
  const double revolutions_per_second = speed / 60.0;
  for (uint32_t i = 0; i < count; ++i) {
    const double turn = static_cast<double>(i) / count * 4.0 * std::numbers::pi / revolutions_per_second;
    ka::At(buffer, col, row, i) = std::sin(turn * f) + 0.5 * std::sin(turn * g);
  }
}

void Generate_Window_Pulse(double* buffer, float a, float b, uint32_t col, uint32_t row, uint32_t count) {
  if (buffer == nullptr || count == 0) return;
  ka::Zero(buffer, col, row, count);
  const double c = count / 720.0;
  const int64_t half = count / 2;
  for (int64_t i = static_cast<int64_t>(c * (a + 360.0)); i < static_cast<int64_t>(c * (b + 360.0)); ++i) {
    ka::At(buffer, col, row, ka::Wrap(i, count)) = 1.5;
    ka::At(buffer, col, row, ka::Wrap(half + i, count)) = 1.5;
  }
}

void Generate_Fixed_Windows(double* buffer, uint32_t col, uint32_t row, uint32_t count, float b) {
  if (buffer == nullptr || count == 0) return;
  ka::Zero(buffer, col, row, count);
  const double c = count / 720.0;
  constexpr double kWindows[4][2] = {{140, 40}, {220, 140}, {400, 140}, {680, 40}};
  for (const auto& w : kWindows)
    for (int64_t i = static_cast<int64_t>(c * (w[0] + b)); i < static_cast<int64_t>(c * (w[0] + w[1] + b)); ++i)
      ka::At(buffer, col, row, ka::Wrap(i, count)) = 1.0;
}

void Generate_Crank_Angle_Ramp(double* buffer, uint32_t col, uint32_t row, uint32_t count, uint32_t s) {
  if (buffer == nullptr) return;
  for (uint32_t i = 0; i < count; ++i)
    ka::At(buffer, col, row, i) = ka::Clamp10(static_cast<double>(i) / count * (360.0 * s / 2.0 * 0.01));
}

void Generate_Simple_Pressure(double* buffer, uint32_t col, uint32_t row, uint32_t count, float a, uint32_t s) {
  if (buffer == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) {
    double c = static_cast<double>(i) / count * 720.0 - a;
    c = std::fmod(c, 720.0);
    if (c < 0.0) c += 720.0;
    double level;
    if (s == 4) {
      if (c < 180)
        level = 1;
      else if (c < 360)
        level = 1 + 59 * (c - 180) / 180;
      else if (c < 540)
        level = 60 - 59 * (c - 360) / 180;
      else
        level = 1;
    } else if (c < 90) {
      level = 60 - 59 * c / 90;
    } else if (c < 270) {
      level = 1;
    } else if (c < 360) {
      level = 1 + 59 * (c - 270) / 90;
    } else if (c < 450) {
      level = 60 - 59 * (c - 360) / 90;
    } else if (c < 630) {
      level = 1;
    } else {
      level = 1 + 59 * (c - 630) / 90;
    }
    ka::At(buffer, col, row, i) = ka::Clamp10(level * 0.1);
  }
}

void Generate_Table_Waveform(double* buffer, uint32_t col, uint32_t row, uint32_t count, float a) {
  if (buffer == nullptr) return;
  const float* table = ka::simulator_lobe_table();
  for (uint32_t i = 0; i < count; ++i) {
    const int64_t j = ka::Wrap(static_cast<int64_t>(static_cast<double>(i) / count * 720.0 - a), ka::kLobeTableSize);
    ka::At(buffer, col, row, i) = ka::Clamp10(table[j] * 0.1);
  }
}

void Fill_Level(uint32_t first, uint32_t count, int32_t flag, double* buffer) {
  if (buffer == nullptr || first >= count) return;
  const double value = flag == 1 ? 1.0 : 0.0;
  for (uint64_t i = 2 * static_cast<uint64_t>(first); i < 2 * static_cast<uint64_t>(count); ++i) buffer[i] = value;
}
