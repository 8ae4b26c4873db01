#pragma once
// The live data file: the FileData and AnalysisCollection of the acquisition's data source,
// built from the configuration. The acquisition thread writes each cycle into this file's
// cycle ring, the analysis threads analyse it and the acquisition's diagrams draw from it.
//
// InitialiseDAQStructures runs on the GUI thread while no run is active (no thread may be
// using the live file); it takes no lock. A ring that holds acquired cycles is rebuilt only
// while a kordal::daq::NewBufferAgreement is held (below), so that no change of the set-up
// clears them without the user's word. It allocates every buffer of the file once, at
// full ring size, and touches it, so that the worker threads never allocate or fault in
// memory per cycle. The channels come in blocks: the DAQ channels, the VISION channels, the
// low-speed inputs, the CAN inputs, the cold-start time block (each DAQ channel again and
// the "Clock" channel) and the enabled standard channels ("SPEED", "CDMCOUNT", "CYCTIME",
// "CYCDUR", "CYCERR", "dTa").
#include <cstdint>

struct AnalysisCollection;
struct DAQStructure;
struct FileData;

// Rebuilds the live file and its analysis from `daq`: recounts the configuration's lists,
// releases the file's channels and the collection's contents and builds both again for
// `total_cycles` (cycles + buffer cycles) in the ring, of which `cycles` are shown.
//
// False, changing nothing, unless the file, the collection and the record are given,
// also false, changing nothing, with a LOG_WARNING entry, when `file` is the live file of
// `daq->daq_source`, its ring holds acquired cycles (AcquiredCycles) and no
// NewBufferAgreement is held;
// `clock_type` is 1 (crank angle) or 3 (time) and both cycle numbers are not 0; also false,
// with a box, when the record's time sample rate or encoder resolution is 0: then only the
// lists' counts (DAQ, VISION, low-speed and CAN) are recounted and the file is left as it
// was. Otherwise true: abscissa problems of DAQ channels are told in boxes and the build goes
// on, a channel whose results cannot be configured is left without analyses, and a failed
// allocation or a count that disagrees with its list is fatal.
bool InitialiseDAQStructures(FileData* file, AnalysisCollection* collection, DAQStructure* daq, uint32_t clock_type,
                             uint32_t total_cycles, uint32_t cycles);

// The analyses a channel of `channel_type` computes live: for every registered analysis
// type i, states[i] = 3 when requested[i] (0 beyond `requested_count`) is not 0 and the type
// applies to the channel type, else 0; then PRESSURE_OFFSET becomes 2 on pressure channels
// (types 2, 6, 7) and DIGITAL_SIGNAL 2 on the digital kinds (3, 4, 8 to 11, 13, 15, 16, 32)
// where they are 0. `states` holds one byte per registered type. Nothing for a null states.
void SelectDefaultAnalyses(uint32_t channel_type, const uint8_t* requested, uint32_t requested_count, uint8_t* states);

namespace kordal::daq {

// Held (on the GUI thread, for a scope) while a new acquisition buffer may clear the acquired
// cycles: the user agreed (dialogs/shared/buffer_change.h asks), or a new run starts, which
// begins the ring anew. Agreements nest.
class NewBufferAgreement {
 public:
  NewBufferAgreement();
  ~NewBufferAgreement();
  NewBufferAgreement(const NewBufferAgreement&) = delete;
  NewBufferAgreement& operator=(const NewBufferAgreement&) = delete;
  static bool Held();
};

// Whether InitialiseDAQStructures may rebuild `file` (see there): true for any file but the
// live one, for a live ring that holds no acquired cycle and while an agreement is held.
bool MayRebuildRing(const DAQStructure& daq, const FileData* file);

// Picks the statistics group used for GMEP, NMEP and indicated torque: the first group
// whose first member is a cylinder-pressure channel (`pressure_group`, with
// `pressure_group_found` 1); a further such group is logged and ignored; without one the
// group is 0 and found 0. Nothing for a null record.
void SelectPressureGroup(DAQStructure* daq, const FileData* file, const AnalysisCollection* collection);

// Shows `cycles` (at most `ring`) of the live file's ring of `ring` cycles: the file's cycle
// count, the count of every one-value-per-cycle channel and kept result, and each
// configuration's cycles; the rest of the ring stays allocated as its reserve
// (`buffer_cycles`). The buffers are not touched. Nothing for a null file; a null collection
// changes the file only.
void ShowRingCycles(FileData* file, AnalysisCollection* collection, uint32_t ring, uint32_t cycles);

// Empties every slot of a ring of `ring` cycles, its reserve too (buffers and statistics),
// and then shows `cycles` of it as ShowRingCycles does. Nothing for a null file.
void ClearRing(FileData* file, AnalysisCollection* collection, uint32_t ring, uint32_t cycles);

// Builds the acquisition's live file (`daq_source`'s) again from the record, as
// InitialiseDAQStructures does for a ring of `cycles` + `buffer_cycles`, and leaves the ring
// empty: it holds no cycle until a run shows it whole or a file is loaded into it. False, as
// InitialiseDAQStructures is, or for a null record or a record without a data source.
bool BuildEmptyLiveFile(DAQStructure* daq);

// The torque sums (ANGULAR_TORQUE_SUM, FFT_TORQUE_SUM and its frequencies) add every
// cylinder's torque, and one channel computes them for the engine: the first configuration that
// requests one of them (the channel of the reference cylinder, on which the prerequisites leave
// them), else the first configuration. Every other configuration's states of the three become
// 0. The one rule of the live file's build and of a run's start, so that the live file computes
// and publishes the same values before a run and during it. Returns the keeper's index; 0 for a
// null or empty collection, which is left as it is.
uint32_t KeepTorqueSumsOnOneChannel(AnalysisCollection* collection);

// The name of standard channel k (0 "SPEED" to 5 "dTa"); "" for k beyond them.
const char* StandardChannelName(uint32_t k);

}  // namespace kordal::daq
