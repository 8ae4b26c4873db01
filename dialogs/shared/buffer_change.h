#pragma once
// The one way a change of the acquisition set-up gets a new acquisition buffer: every command
// and dialog whose change rebuilds the live data file (Configure DAQ and its editors,
// Advanced Config, Configure Real-Time Analysis, Configure Channels, Configure Analysis, a
// hardware template or an imported .daq file) asks through a BufferGate before the change is
// applied, and builds the buffer through it. While the ring holds acquired cycles the gate asks
// once, naming how many go ("A change of the set-up needs a new acquisition buffer, which clears
// the N acquired cycles. Change the set-up?", No being the default answer); No keeps the
// cycles and the caller keeps the set-up as it was. The rebuild itself refuses a ring with
// acquired cycles outside a gate's agreement (daq/live_file.h), so a change that bypasses the
// gate fails instead of clearing them unasked.
//
// GUI thread, while the acquisition is offline. Nothing here shows a window: the question goes
// to the caller's BufferQuestion.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "daq/daq_structure.h"
#include "dialogs/shared/daq_setup_environment.h"

namespace kordal::dialogs {

// What a change of the set-up costs while the ring holds `cycles` acquired cycles: "A change
// of the set-up needs a new acquisition buffer, which clears the 378 acquired cycles." Empty
// for 0 cycles: nothing is lost and nothing is asked.
std::string BufferLossNotice(uint32_t cycles, const Translate& translate);

// The gate's question: the notice, a blank line and "Change the set-up?"; empty for 0 cycles.
std::string BufferChangeQuestion(uint32_t cycles, const Translate& translate);

// Asks a Yes / No question whose default answer (Return) is No; true for Yes.
using BufferQuestion = std::function<bool(const std::string& question)>;

// After every change of the channels: the sample rate becomes the highest the hardware allows,
// then RebuildLiveFile. Nothing without a DAQStructure.
void RebuildConfiguration(DAQStructure* daq);

// The live data file and its analysis rebuilt from the configuration (with a ring of
// `cycles` + `buffer_cycles`), and the CAN output signals bound to it again. The new ring holds
// no acquired cycle, and the display's cycle counts say so (AcquiredCycles is 0 after it).
// False when the build refused (InitialiseDAQStructures) or there is no acquisition source,
// whose live structures are then left alone.
bool RebuildLiveFile(DAQStructure* daq);

// One change's passage (see above), made before the change begins: it counts the acquired
// cycles then (AcquiredCycles), since a new cycle buffer written into the set-up would
// miscount them. A gate without a question (or a record) never agrees while cycles are held.
class BufferGate {
 public:
  BufferGate(DAQStructure* daq, BufferQuestion ask, Translate translate = {});

  // What a new buffer would clear that the user has not agreed to: BufferLossNotice of the
  // acquired cycles; empty when there are none, the user agreed or a new buffer was built.
  std::string Loss() const;
  // Before the change writes anything the acquired cycles depend on: true when it may go on
  // (nothing to lose, agreed before, or Yes now), false after No (Refused() from then on).
  bool MayReplace();
  // The user agreed through a question of the caller's own that said what Loss() says.
  void Agree();
  // The new buffer: `rebuild` runs under the agreement after MayReplace; false, running
  // nothing, when the user keeps the cycles. Without `rebuild`, RebuildConfiguration.
  bool Replace(const std::function<void()>& rebuild);
  bool Replace();

  bool Refused() const { return refused_; }
  bool Replaced() const { return replaced_; }

 private:
  DAQStructure* daq_;
  BufferQuestion ask_;
  Translate translate_;
  uint32_t held_ = 0;  // the acquired cycles as the gate was made
  bool agreed_ = false;
  bool refused_ = false;
  bool replaced_ = false;
};

// The set-up as it was when taken: a deep copy of the stored half of the configuration
// (daq/config_copy.h). Restore gives it back, dropping whatever was changed since; with
// `rebuild` (a new buffer was built since, for the set-up now given up, and holds no acquired
// cycle) the live structures are built for it again, else they are left as they are, the live
// file's engine taking the set-up's back (the engine dialog writes the live file's own). The
// copy is released with the snapshot. Nothing without a DAQStructure.
class SetupSnapshot {
 public:
  explicit SetupSnapshot(DAQStructure* daq);
  ~SetupSnapshot();
  SetupSnapshot(const SetupSnapshot&) = delete;
  SetupSnapshot& operator=(const SetupSnapshot&) = delete;
  void Restore(bool rebuild);

 private:
  DAQStructure* daq_;
  std::unique_ptr<DAQStructure> copy_;
};

}  // namespace kordal::dialogs
