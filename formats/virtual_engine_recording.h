#pragma once
// Loading a recorded AVL I-File as the simulator's virtual engine: the recording is read
// with the I-File reader, completed into a playable engine, and checked by the analysis
// library's Check_Virtual_Engine before it is played through VirtualEngineValueAt.
#include <cstdint>

#include "analysis/virtual_engine.h"

// Loads the recording `filename` (an AVL I-File) into `engine` as a virtual engine: its
// crank-angle groups and channels, the engine geometry with defaults for dimensions the
// file leaves out and the given volume calculation, every channel's cycle durations and
// its pressure offset correction.
// The engine is named "Simulated" whether or not the file could be read. False, with the
// file emptied of channels, when the header cannot be read or Check_Virtual_Engine
// refuses what was loaded.
bool Load_Virtual_Engine(FileData* engine, const char* filename, uint32_t volume_calculation);
