#pragma once
// The abscissas of the acquisition's DAQ channels, without windows: the Configure DAQ
// dialog's abscissa command (the selected DAQ channels take the abscissa edited on a copy of
// the first one's, then the configuration is rebuilt and each channel's analysis windows are
// checked against its abscissa), and the rebuild of every DAQ channel's abscissa on the crank
// grid after the clock's resolution, the minimum resolution or the stroke count changed.
//
// Positions are samples of the live data file's grid (`minimum_resolution` per revolution,
// sample 0 at -180 x strokes degrees). The live data file's channel j belongs to the j-th DAQ
// channel. The Edit Abscissa dialog and the warning come through AbscissaEditUi.
//
// GUI thread, while the acquisition is offline. Log lines are log entries.
#include <cstdint>
#include <string>
#include <vector>

#include "daq/daq_structure.h"
#include "dialogs/configure_daq/configure_daq_model.h"
#include "dialogs/shared/daq_setup_environment.h"

namespace kordal::dialogs {

class AbscissaEditUi {
 public:
  virtual ~AbscissaEditUi() = default;
  // The Edit Abscissa dialog, editable, on `work` with the clock's pulses per revolution and
  // the live data file; true after OK (`work` then holds the edited abscissa).
  virtual bool EditAbscissa(Abscissa* work, uint32_t pulses_per_revolution, const std::string& title,
                            FileData* file) = 0;
  // A warning box captioned "KordalRT"; `text` is already translated.
  virtual void Warn(const std::string& text) = 0;
};

// The positions, among the DAQ channels, of the selected table rows that are DAQ channel rows.
std::vector<uint32_t> SelectedDAQChannels(const std::vector<ChannelRow>& rows, const std::vector<long>& selected);

// The resolution the Edit Abscissa dialog works with: `interpolated_resolution` while the
// clock interpolates (whatever the clock type), else `encoder_resolution`.
uint32_t AbscissaDialogResolution(const DAQStructure& daq);

// The abscissa command for the DAQ channels at `channels` (positions in the DAQ list). Nothing
// without one, without a live data file holding the first of them, or when the dialog is not
// confirmed; nothing either when one channel is edited and its abscissa did not change.
// Otherwise the change passes `gate` (refused: nothing is written), every selected channel
// takes the edited abscissa (in the configuration and the live file), the configuration is
// rebuilt, every channel's analysis windows are checked (analyses outside the abscissa are
// switched off) and "Some channels do not cover the necessary analysis range" is shown when
// any was. True when it rebuilt.
bool EditAbscissas(DAQStructure* daq, const std::vector<uint32_t>& channels, AbscissaEditUi& ui,
                   const Translate& translate, BufferGate& gate);

// The steps (in grid samples, ascending) a clock of `base` pulses per revolution delivers on a
// grid of `minimum_resolution`: minimum_resolution / r for every divisor r of the base not
// below min(base, 24).
std::vector<uint32_t> AbscissaSteps(uint32_t minimum_resolution, uint32_t base);

// The base resolution of the steps: `interpolated_resolution` for an interpolated crank-angle
// clock, else `encoder_resolution`.
uint32_t AbscissaBaseResolution(const DAQStructure& daq);

// Every DAQ channel's abscissa split into at most three ranges, each range's resolution
// snapped to a step (the smallest not below it, else the largest), ranges starting at or past
// the two-cycle limit dropped and finishes past it trimmed, then made blocks again on the
// cycle; `samples_per_cycle` follows. A channel whose abscissa splits into more than three
// ranges keeps the first three. A channel whose ranges give no blocks keeps its abscissa.
// True when any channel had a resolution replaced, a range dropped or trimmed, or ranges cut
// to three; the live data file is left alone (the caller rebuilds it).
bool RebuildAbscissas(DAQStructure* daq);

}  // namespace kordal::dialogs
