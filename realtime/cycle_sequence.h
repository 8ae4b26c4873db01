#pragma once
// The per-cycle work of one analysis thread: which routines of the analysis library run for
// a cycle of the live ring, in which order, gated by which result's state byte, with which
// inputs, and where each result goes. The routines themselves are the analysis library's,
// the same code the offline analysis runs; only their order, gates and output places are
// fixed here.
//
// Three kinds of channel: a per-cycle channel (engine speed and plug-in results only), a
// cylinder pressure (the combustion results, classification and the run's misfire and knock
// counts) and every other crank-angle channel (digital, injection, cam, valve, knock-boss and
// spectrum results). Time channels are not analysed.
//
// One object per analysis thread, used only on that thread: Setup once before the loop (it
// allocates every buffer the cycles need and calls the plug-ins' initialise callbacks),
// Analyse for each cycle (allocates nothing), then Cleanup (frees in the order the plug-ins
// expect and calls their complete callbacks). Results that are only inputs of others (state
// 1 or 2) live in one scratch array per type, overwritten every cycle; from state 3 on they
// go into the ring.
//
// Values that do not exist are NaN: a start of combustion outside +/- 90 degrees x strokes
// (0 degrees is a valid angle) and a value of another channel that never arrived. A failed
// allocation at set-up is reported through ReportAllocationFailure(LOG_FATAL) and the
// sequence then analyses nothing but the engine speed.
#include <cstdint>
#include <vector>

#include "acquisition/hand_over.h"
#include "analysis/calc_context.h"
#include "analysis/cycle_loops.h"
#include "analysis/fft_results.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "realtime/pressure_offset.h"

namespace kordal::realtime {

// The waits on other channels that a cycle may need (the analysis thread's); as
// OtherChannelWait's, they do not wait while the thread holds its cycle's claim.
class CycleWaits : public OtherChannelWait {
 public:
  // The raw value of per-cycle channel `other` for ring position `cycle`; NaN when it never
  // arrived.
  virtual float Return_Other_Channel_Data(uint32_t cycle, uint32_t other) = 0;
  // Returns once every other member of statistics group `group` has analysed `cycle`, or
  // after the wait gave up.
  virtual void WaitForCylinderGroup(int32_t group, uint32_t own, uint32_t cycle) = 0;
  // True once `other` has acquired `cycle`; false when the wait gave up.
  virtual bool WaitForChannelAcquired(uint32_t cycle, uint32_t other) = 0;
};

// Engine speed (rpm) of a cycle from its period (ms): strokes x 30000 / period, 0 for a
// period below 1.1920929e-7 ms (and for NaN).
float CycleEngineSpeed(float period_ms, uint32_t strokes);

// A cylinder-pressure start of combustion: NaN outside +/- 90 degrees x strokes.
float LimitStartOfCombustion(float soc, uint32_t strokes);

enum class SequenceKind { kCycle, kPressure, kOtherCrankAngle };

struct SequenceInput {
  FileData* file;                  // the live file
  AnalysisCollection* collection;  // its analysis configurations
  AnalysisConfig* config;          // the channel's
  DAQStructure* daq;               // misfire and knock counts, statistics window, ring
  CycleWaits* waits;               // may be null: other channels' values are then NaN
  uint32_t channel;
  uint32_t ring;  // cycles of the ring
};

class CycleSequence {
 public:
  CycleSequence() = default;
  ~CycleSequence();
  CycleSequence(const CycleSequence&) = delete;
  CycleSequence& operator=(const CycleSequence&) = delete;

  // Prepares the branch's buffers, spectra and references and calls the plug-ins'
  // initialise callbacks. False (nothing prepared) for missing input.
  bool Setup(const SequenceInput& input, SequenceKind kind);
  // Waits for what Analyse of ring slot `cycle` reads of other channels (the start of
  // combustion of a cycle channel, the cylinder group of the torque sum, the next channel of
  // the channel delta), so that Analyse finds it there; the analysis thread calls it before
  // it claims the cycle. Nothing before Setup or without waits.
  void AwaitInputs(uint32_t cycle);
  // Analyses ring slot `cycle` (already pegged) with window start `window`; `wrapped` tells
  // whether the ring has wrapped in this run. Nothing before Setup.
  void Analyse(uint32_t cycle, uint32_t window, bool wrapped);
  // Frees the set-up's buffers and calls the plug-ins' complete callbacks; safe twice.
  void Cleanup();

  // The engine speed of the last analysed cycle and its start of combustion (pressure).
  float last_speed() const { return speed_; }
  float last_soc() const { return soc_; }
  // The start-of-combustion reference channel chosen at set-up.
  uint32_t soc_reference() const { return soc_reference_; }
  // Whether the channel is a spark primary current (the dwell-time routine reads it).
  bool primary_current() const { return primary_current_; }
  // Geometry array `k` of a crank-angle channel (0 angle step, 1 volume, 2 volume change,
  // 3 heat-transfer area, 4 log volume, 5 torque lever); null for other channels, outside
  // Setup and Cleanup, or when `k` is above 5.
  const float* geometry_array(uint32_t k) const;

 private:
  uint8_t State(uint32_t type) const;
  bool On(uint32_t type) const { return State(type) != 0; }
  float* Value(uint32_t type, uint32_t cycle) const;
  float Read(uint32_t type, uint32_t cycle) const;
  float* Trace(uint32_t type, uint32_t cycle);
  bool AddScratch(uint32_t type, uint32_t points);
  void CallPlugins(int stage, uint32_t cycle, uint32_t window);

  void SetupPressure();
  void SetupOther();
  void AnalysePressure(uint32_t c, uint32_t w);
  void AnalyseOther(uint32_t c, bool wrapped);
  void PressureKnock(uint32_t c, uint32_t w, const float* smoothed);
  void PressureCombustion(uint32_t c, const float* smoothed);
  void PressureTorque(uint32_t c);
  // Claims the members' cycles the torque sum of cycle `c` reads; false when one is not to
  // be had (being rewritten, or the next cycle of a member that fires earlier).
  bool ClaimTorqueMembers(uint32_t c);
  // False when a member of the torque sum's group fires earlier than this channel: the sum
  // is then missing, and nobody is waited for.
  bool TorqueMembersReadable() const;
  float StartOfCombustion(uint32_t c, const float* smoothed);
  void OtherDigital(uint32_t c, const float* digital);
  void OtherSpectra(uint32_t c);
  void Classify(uint32_t c, uint8_t bits);

  SequenceInput in_{};
  SequenceKind kind_ = SequenceKind::kCycle;
  bool ready_ = false;
  bool allocated_ = false;
  uint32_t samples_ = 0;
  uint32_t strokes_ = 4;
  float half_cycle_ = 360.0f;
  float ivo_reference_ = 0.0f;
  float evc_reference_ = 0.0f;
  bool primary_current_ = false;
  int32_t group_ = -1;
  uint32_t soc_reference_ = 0;
  float speed_ = 0.0f;
  float soc_ = 0.0f;
  CalculationWork work_{};
  bool work_ready_ = false;
  FFTConfig fft_[5]{};  // A raw, B knocking pressure, C torque sum, D reference window, E tooth period
  bool fft_on_[5]{};
  std::vector<std::vector<float>> scratch_;
  mutable std::vector<float> sink_;
  std::vector<void*> plugin_slots_;
  PluginGeometry geometry_{};
  kordal::acquisition::RingReadClaims other_claims_;  // other channels' cycles being read
};

}  // namespace kordal::realtime
