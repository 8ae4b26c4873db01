#pragma once
// Bringing the acquisition set-up in line after the clock or the engine changed, without
// windows: the segment count, the minimum resolution of the live data and of every DAQ
// channel's abscissa (ConvertAbscissaMinRes), the abscissas on the clock's steps
// (RebuildAbscissas, dialogs/configure_daq/abscissa_editing.h), the cylinders and TDC offsets, the time
// resolution of a time-based clock, and the configuration rebuild.
//
// The Configure DAQ dialog snapshots the set-up, runs the clock page or the engine dialog, and
// on OK hands the snapshot here. Boxes come through SetupChangeUi, already translated, in the
// order of their steps (abscissas, then cylinders).
//
// GUI thread, while the acquisition is offline. Log lines are log entries.
#include <cstdint>
#include <string>

#include "daq/daq_structure.h"
#include "dialogs/shared/buffer_change.h"
#include "dialogs/shared/daq_setup_environment.h"

namespace kordal::dialogs {

class SetupChangeUi {
 public:
  virtual ~SetupChangeUi() = default;
  // A box captioned "KordalRT" with an OK button: a warning, or an error.
  virtual void Warn(const std::string& text) = 0;
  virtual void Error(const std::string& text) = 0;
};

// The clock as it was before the clock page's OK.
struct ClockSnapshot {
  uint32_t resolution = 0;  // encoder_resolution
  uint32_t clock_type = 0;
  uint32_t sample_rate = 0;  // time_sample_rate
  uint8_t interpolate = 0;
};
ClockSnapshot SnapshotClock(const DAQStructure& daq);

// After the clock page's OK: an interpolated crank-angle clock works at 7200 (also as its
// `interpolated_resolution`); a new resolution recomputes the segments; a minimum resolution
// that no longer suits the resolution converts the live data and every abscissa to a new one,
// then the abscissas are rebuilt on the steps; a new resolution alone rebuilds the abscissas; a
// new clock type or rate sets a time-based clock's `time_resolution`. "Some channels' abscissas
// have been adjusted to suit the encoder resolution" when any had to be. A change that needs
// a new buffer passes `gate` before the live file is touched: refused, nothing more is changed
// (the caller gives the set-up back). True when it rebuilt the configuration.
bool ApplyClockChange(DAQStructure* daq, const ClockSnapshot& before, SetupChangeUi& ui, const Translate& translate,
                      BufferGate& gate);

// The live data file and every DAQ channel's abscissa moved to the minimum resolution of
// `new_resolution` (the resolution itself while the clock interpolates, else
// round_min_resolution of it): each block's resolution becomes the largest step not above the
// scaled one (the smallest step when all are), its start the scaled start rounded up to that
// resolution, and the blocks run contiguously to the end of the cycle. A block that the next
// one overtakes keeps no samples and is dropped. Only as many channels as both the DAQ list and
// the live file hold are walked. Without steps ("Can't calculate any resolutions for the new
// encoder resolution") every abscissa stays as it was. True when a block was dropped.
bool ConvertAbscissaMinRes(DAQStructure* daq, uint32_t new_resolution, SetupChangeUi& ui, const Translate& translate);

// The engine as it was before the engine dialog's OK.
struct EngineSnapshot {
  uint32_t strokes = 0;
  uint32_t cylinders = 0;
  int32_t firing_order = -1;
};
EngineSnapshot SnapshotEngine(const DAQStructure& daq);

// After the engine dialog's OK (which wrote the live data file's engine): the set-up takes the
// live file's engine; a new cylinder count recomputes the segments; a new firing order, stroke
// count or cylinder count puts every channel on a cylinder the engine has and re-derives its
// TDC offset; a new stroke count scales every abscissa to the new cycle and rebuilds them on
// the steps. The abscissa warning comes first, then "Some channels' cylinder number or TDC
// offset have been modified to suit the new engine configuration". Only a change that moves a
// channel or the cycle needs a new buffer, and passes `gate` first: refused, nothing more is
// changed (the caller gives the set-up and the live file's engine back). True when it rebuilt
// the configuration.
bool ApplyEngineChange(DAQStructure* daq, const EngineSnapshot& before, SetupChangeUi& ui, const Translate& translate,
                       BufferGate& gate);

}  // namespace kordal::dialogs
