#pragma once
// The simulated back-end: a recorded virtual engine (an AVL I-File) played as if an NI device
// had sampled it, or, without one, the built-in pressure waveform at 3000 rpm.
//
// Load_Virtual_Engine_From_IFile loads the recording into a FileData owned by the
// DAQStructure (`virtual_engine`) and registers the virtual engine's device "Simulated"
// (vendor 8) in the device list, so that the channel editor and the task grouping see a
// device with channels and terminals. It holds `device_mutex` for the whole call.
//
// Generate_Virtual_Engine_Samples is the simulated read of the acquisition thread: raw
// samples of every analogue DAQ channel, interleaved sample by sample (the value of sample i
// of a channel at i x `analogue_count` + its `daq_position`), such that raw x slope + offset
// is the engine value. It reads the virtual engine and the channel list without a lock, keeps
// no state of its own (the caller's position and cycle carry on across reads), allocates
// nothing and reports nothing.
#include <cstdint>
#include <string>

#include "daq/daq_structure.h"

// Loads the I-File `path` into `engine` as the virtual engine: geometry completed (a bore
// below the f32 epsilon becomes 80 mm, a missing stroke the bore, a missing or too short
// conrod 1.6 strokes) with the configuration's volume calculation, its crank-angle channels
// loaded with their speed per cycle and pressure offset correction, the engine named
// "Simulated". Then replaces the device list's vendor-8 device by the virtual engine's.
// False for a null argument, or when the header cannot be read (logged "Error loading AVL
// IFile header") or the recording cannot be played: the file then holds no channels and the
// device list keeps its earlier virtual engine device.
bool Load_Virtual_Engine_From_IFile(const char* path, FileData* engine, DAQStructure* daq);

// Fills `count` samples of every analogue DAQ channel into `buffer` (count x
// `analogue_count` values), writes the engine speed in rpm into *speed and advances *position
// by count, stepping *cycle (wrapped into the recording's cycles) each time the position
// passes `cycle_samples`, the samples per engine cycle.
//
// Sample s = *position + i is at s / `samples_per_cycle` x strokes x 180 degrees. With a
// virtual engine that has channels and cycles, a DAQ channel plays the recording's channel
// that matches it (the simulated device's channel number, or by type: cylinder pressure of
// cylinder n channel (n + 3) mod 4, ignition 4 + (n + 3) mod 4, block acceleration 8; a
// channel the recording lacks plays channel 0), shifted by its TDC offset, in recorded cycle
// *cycle + its cylinder, so each cylinder plays another cycle; *speed is that recorded cycle's
// speed. Without one it plays the built-in waveform at its TDC offset, *speed is 3000 and the
// cycle does not move. A channel whose slope is 0 gets raw value 0; a channel whose
// `daq_position` lies outside the scan is skipped. Nothing for a count of 0 or a null
// argument.
void Generate_Virtual_Engine_Samples(DAQStructure* daq, uint32_t* position, int32_t* cycle, uint32_t count,
                                     int32_t cycle_samples, float* speed, double* buffer);

namespace kordal::daq {

// The recording's channel that a DAQ channel plays (see above), and whether the virtual
// engine can be played at all (channels, cycles and a crank-angle resolution).
uint32_t VirtualEngineSource(const DAQStructure& daq, const DAQChannel& channel, const FileData& engine);
bool VirtualEnginePlayable(const FileData* engine);

// Replaces the configuration's virtual engine by a new data file holding the I-File `path`,
// releasing one loaded before ("Virtual engine not empty.  Releasing file structure...").
// A file that does not load leaves the new, empty engine with the configuration's strokes and
// the live data file's crank resolution ("Failed to load virtual engine"), so the back-end
// plays its built-in waveform and nobody tries to load it again. Its log entries begin with
// `reporter` (the caller's name and ": "). Nothing without the record or its acquisition
// source; a data file that cannot be allocated leaves no engine.
void LoadVirtualEngine(DAQStructure* daq, const std::string& path, const std::string& reporter);

}  // namespace kordal::daq
