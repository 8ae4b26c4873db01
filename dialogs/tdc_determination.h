#pragma once
// The TDC determination without a window: how far the trigger's TDC offset is out, measured
// from the thermodynamic loss angle (TLA) of one cylinder-pressure channel's newest motored
// cycles while acquisition runs.
//
// A pass (TDCMeasurement::Pass) reads the newest cycles of a results view again from the
// cycle ring and works them out from scratch: cycles whose smoothed pressure trace is nearly
// symmetric about its peak and whose pressure rises by more than 1 bar give their loss angle,
// a median-banded mean of those values is taken and, once enough agree closely enough, the
// TDC error is proposed. The correction functions turn an expected loss angle and a TDC
// error into the DAQStructure's new `tdc_loss_angle` and `trigger_tdc_offset`.
//
// LiveTDCResults builds the view over the acquisition's live data file and analysis; the
// TDC Determination dialog (dialogs/tdc_determination_dlg.h) runs one pass per display tick
// on the GUI thread while the analysis threads write the ring. A pass reads the channel's
// analysed count once and only the cycles before it, each under a read claim
// (acquisition/hand_over.h): a cycle whose claim meets a writer is skipped until the next
// pass. Passes allocate nothing: the value buffers belong to the measurement.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/analysis_type_ids.h"

struct DAQStructure;

namespace kordal::dialogs {

inline constexpr uint32_t kTDCWindowCycles = 150;   // cycles examined per pass at most
inline constexpr uint32_t kTDCMinimumCycles = 20;   // accepted values a result needs
inline constexpr float kTDCPressureRise = 1.0f;     // bar: PMAX - PMIN must exceed it
inline constexpr float kTDCMedianBand = 1.0f;       // degrees either side of the median
inline constexpr float kTDCSymmetryLevel = 0.25f;   // crossing level x (minimum + maximum)
inline constexpr float kTDCNotMeasurable = 1000.0f;  // symmetry of a trace that has none
// The results a pass reads of its channel; the last three must be switched on for a pass.
inline constexpr uint32_t kTDCResultTypes[] = {AnalysisType::MAX_PRESSURE, AnalysisType::MIN_PRESSURE,
                                               AnalysisType::MAX_PRESSURE_CA, AnalysisType::MOVING_PRESSURE_AVERAGE,
                                               AnalysisType::TLA};
// No part of the system sets a margin for the peak-angle test: it depends on APMAX alone.
inline constexpr float kTDCAPMaxMargin = 0.0f;

// The symmetry in degrees of one cycle's trace x[0..n-1] about its peak over the crank
// angles a[0..n-1]: the width of the flank after the peak less the width before it, both at
// a quarter of (minimum + maximum), walking round the cycle's ends. kTDCNotMeasurable for a
// missing trace or angle table, n = 0, a stroke count other than 2 or 4, or a trace whose
// walks come back to the peak (a constant trace).
float CalculateCycleSymmetry(const float* trace, const float* angles, uint32_t n, uint32_t strokes);

// One channel's results over the cycle ring: per ring cycle the maximum and minimum pressure,
// the peak pressure's angle and the loss angle, and the smoothed pressure trace of `samples`
// values per cycle over `angles`. `claims` (may be null: every claim granted) is the record
// whose ring claims of channel slot `slot` guard the cycles.
struct TDCResultsView {
  const float* pmax = nullptr;
  const float* pmin = nullptr;
  const float* apmax = nullptr;
  const float* tla = nullptr;
  const float* trace = nullptr;   // [ring x samples]
  const float* angles = nullptr;  // [samples], degrees
  uint32_t samples = 0;
  uint32_t ring = 0;     // cycles of the ring
  uint32_t strokes = 4;  // 2 or 4
  DAQStructure* claims = nullptr;
  uint32_t slot = 0;
};

// The limits and inputs of a pass beside the view.
struct TDCPassSettings {
  float maxSymmetry = 2.0f;     // "TDC Max Symmetry"
  float maxStdDev = 0.3f;       // "TDC Max Std Dev"
  float triggerOffset = 0.0f;   // `trigger_tdc_offset`, degrees before TDC
  float expectedTLA = 0.0f;     // T, degrees, 0 to 360
};

// What a pass gives.
struct TDCPassResult {
  bool ran = false;        // false when no cycle has been analysed yet (nothing else is set)
  uint32_t examined = 0;   // cycles of the window read (one being rewritten is not)
  uint32_t asymmetric = 0;  // not symmetric about their peak: a firing cycle is not
  uint32_t dropped = 0;     // taken, then dropped by a cycle that was not symmetric
  uint32_t flat = 0;        // symmetric, but rising by kTDCPressureRise or less
  uint32_t collected = 0;  // k
  uint32_t accepted = 0;   // j
  float median = 0.0f;
  float mean = 0.0f;
  float stdDev = 0.0f;
  bool done = false;       // the measurement has ended with `error`
  float error = 0.0f;      // E, degrees
  std::array<char, 96> status{};  // "Cycles: %u/%u\nStd Dev: %0.2f/%0.2f"
};

// Why the pass took none of the cycles it refused, for the dialog to show beside its counts:
// "Refused 150 of the last 150 cycles: 147 not symmetric about their peak within the TDC Max
// Symmetry of 2.0 deg, as a firing cycle is not, 3 taken before them and dropped with them. The
// TDC error is measured from motored cycles: motor the engine without combustion." The parts
// name the cycles that rose by no more than 1 bar and the loss angles outside the median band
// too; the last sentence comes only with cycles that were not symmetric. Numbers are written as
// the user's locale writes them, texts through `translate`. Empty when the pass did not run or
// refused no cycle.
std::string TDCRefusalText(const TDCPassResult& pass, float max_symmetry,
                           const std::function<std::string(const char*)>& translate = {});

class TDCMeasurement {
 public:
  // One pass over the cycles before ring position `analysed` (the channel's analysed count,
  // 1 to ring; 0 = nothing analysed). The window holds the min(150, ring - 1) newest cycles:
  // the producer may be writing the oldest ring slot.
  TDCPassResult Pass(const TDCResultsView& view, uint32_t analysed, const TDCPassSettings& settings);

  // The values the last pass collected (sorted by its median), for tests.
  const float* Values() const { return values_.data(); }

 private:
  struct Collection {
    uint32_t count = 0;
    bool lastAdded = false;
  };
  Collection Collect(const TDCResultsView& view, uint32_t first, uint32_t count, float max_symmetry,
                     TDCPassResult* counts);
  // Adds cycle l's value when it is symmetric and rises enough, drops the newest value when
  // it is not symmetric; the rest of the cycles are skipped. Counts why in `counts`.
  bool TakeCycle(const TDCResultsView& view, uint32_t l, float max_symmetry, uint32_t* k, TDCPassResult* counts);

  std::array<float, kTDCWindowCycles> values_{};
  std::array<float, kTDCWindowCycles> scratch_{};
};

// The accepted values' count, mean and sample standard deviation: values within the median
// band on either side of `median` (a value that is not a number is not accepted). The
// deviation is 0 below two values; the mean is 0 without any.
struct TDCBandStatistics {
  uint32_t accepted = 0;
  float mean = 0.0f;
  float stdDev = 0.0f;
};
TDCBandStatistics BandStatistics(const float* values, uint32_t count, float median);

// The TDC error of a mean loss angle: mean + T, moved by one turn when the corrected trigger
// offset would leave 0 to 360 (trigger offset + E below 0, or above 360).
float TDCErrorFromMean(float mean, float expected_tla, float trigger_offset);

// Degrees reduced by 360 while above 360 and raised by 360 while below 0 (360 stays 360).
// A value that is not finite stays as it is.
float WrapDegrees(double degrees);

// The trigger offset corrected by a TDC error: offset - error, wrapped; an error of 0 (or
// one that is not finite) leaves the offset.
float CorrectedTriggerOffset(float trigger_offset, float error);

// The results view of live channel `channel` when a pass may run: acquisition running, the
// live source with its analysis, the channel's configuration with its per-type cycle
// statistics and the peak-angle, moving-average and loss-angle analyses on, every record a
// pass reads present and sized for the ring. False (view untouched) otherwise.
bool LiveTDCResults(DAQStructure* daq, uint32_t channel, TDCResultsView* view);

// The analysed count of live channel `channel`, read once; 0 without one.
uint32_t AnalysedCount(const DAQStructure& daq, uint32_t channel);

// The settings of a pass from the DAQStructure and the expected loss angle.
TDCPassSettings PassSettings(const DAQStructure& daq, float expected_tla);

// Whether live channel `channel` has the three analyses "Start" needs switched on (false
// when the channel lies outside the live analysis).
bool TDCAnalysesOn(DAQStructure* daq, uint32_t channel);

// The cylinder-pressure DAQ channels in list order, each with its live index: its position
// in the DAQ channel list, as the live data file lays the DAQ channels out first.
struct TDCChannelEntry {
  std::string name;
  uint32_t liveIndex = 0;
};
std::vector<TDCChannelEntry> PressureChannelEntries(const DAQStructure& daq);

}  // namespace kordal::dialogs
