#pragma once
// Engine geometry: piston area, swept and clearance volume, the cylinder-volume table of a
// crank-angle channel, the per-sample arrays of the pressure analysis, and the engine's
// custom volume table. Lengths mm, areas mm2, volumes mm3, angles degrees.
#include <cstdint>
#include <string>

#include "analysis/filedata.h"

// Sets piston_area, swept_volume and clearance_volume. A compression ratio at or below 1
// becomes 10; zero lengths are reported and computed anyway. False (with a warning) when
// the connecting rod is not longer than the crank radius plus a cylinder's pin offset,
// a crank no volume or piston position can be computed for.
bool Calculate_Engine_Geometry(EngineData* engine);

// Pin offset (mm) of the channel's cylinder; 0 when it cannot be determined.
float Get_Pin_Offset(const FileData* file, uint32_t channel);

// (Re)allocates *table with one volume per theta index up to the channel's lookup end and
// fills it by the engine's volume method (a plug-in may fill it instead). False when no
// table was produced, or when the geometry is refused: the table then holds zeros.
bool Calculate_Cylinder_Volume(FileData* file, uint32_t channel, float** table);

// Calculate_Cylinder_Volume for every crank-angle channel with lookups, into its abscissa's
// volume table (after the engine changed).
void Calculate_Cylinder_Volumes(FileData* file);

// Fills a caller table (lookup end entries) with the exact pin-offset formula (methods 5
// and 6); other methods get the standard slider-crank formula.
bool calculate_cylinder_volume(const FileData* file, uint32_t channel, float* table, uint32_t method);

// Piston travel from top dead centre (mm) at every sample of the channel; zeros when the
// connecting rod is not longer than the crank radius.
bool Calculate_Piston_Position(const FileData* file, uint32_t channel, float* values);

// Per-sample arrays of a crank-angle channel (samples_per_cycle entries each); any output
// may be null. torque_lever is in N m per bar of cylinder pressure.
void Calculate_Volume_Arrays(const FileData* file, uint32_t channel, float* angle_step, float* volume,
                             float* volume_step, float* heat_transfer_area, float* log_volume, float* torque_lever);

// Copies an engine record and duplicates its custom volume table.
void Copy_EngineData(const EngineData* source, EngineData* destination);
void Copy_Custom_Volume(const EngineData* source, EngineData* destination);

// Reads a custom volume file of "angle,volume" lines (degrees, cm3) into the engine (mm3).
// True, and the method switched to user defined, when the angles increase strictly and
// cover the engine cycle; the points read stay in the engine either way.
bool Load_Custom_Volume(EngineData* engine, const char* filename, uint32_t maximum_points);
// The same without a report: on failure `problem` (when given) holds the text Load_Custom_Volume
// reports; it is emptied on success.
bool Read_Custom_Volume(EngineData* engine, const char* filename, uint32_t maximum_points, std::string* problem);
