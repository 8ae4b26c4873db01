#pragma once
// What every per-cycle calculation of a crank-angle channel shares: the channel check and
// the work records that an analysis run sets up once per channel and keeps across cycles
// (end-of-combustion state, Checkel-Dale and loss-angle buffers, polytropic windows,
// pressure smoothing kernel, per-sample geometry arrays).
//
// Index spaces: a "sample" counts the channel's samples within one cycle; a "theta index"
// counts the file's theta table (lookups.h). The calculations never allocate: every array
// they need lives here, allocated with malloc and freed with free, and results go through
// pointers the caller supplies. Allocation failures report "Memory could not be allocated"
// at level LOG_FATAL.
#include <cstdint>

#include "analysis/analysis_type_ids.h"
#include "analysis/filedata.h"

// True for a crank-angle channel with built lookups and data in a file with a theta table:
// what every calculation of this family needs.
bool Is_Calculation_Channel(const FileData* file, uint32_t channel);
// ... and cycle is one of its stored cycles (the live ring's included).
bool Is_Calculation_Cycle(const FileData* file, uint32_t channel, uint32_t cycle);

// --- End of combustion -------------------------------------------------------------------

// End-of-combustion search state of one analysed channel; theta indices and steps.
struct EEOCConfig {
  uint32_t method;    // EEOCMethod: FIXED gives every cycle default_angle, any other value searches
  uint32_t step;      // half-width of the summing window (5 deg)
  uint32_t start;     // window start
  uint32_t finish;    // window finish
  uint32_t sub_step;  // spacing of the summed points (0.2 deg, at least one theta step)
  float index;        // exponent n of p V^n
  float default_angle;
  float* work;  // p V^n per theta index, as many as the channel's lookup end
};

// Fills the state; a summing window that would leave the channel at either end makes it
// fixed. A null state does nothing.
void Initialise_EEOC_Config(const FileData* file, uint32_t channel, float start_window, float finish_window,
                            float index, float default_angle, int32_t method, EEOCConfig* state);
void Free_EEOC_Config(EEOCConfig* state);

// --- Scratch buffers -----------------------------------------------------------------------

// Frees what each pointer holds and allocates samples_per_cycle floats for each.
void Allocate_Knock_CD_Buffers(const FileData* file, uint32_t channel, float** first_derivative,
                               float** second_derivative, float** smoothed_second_derivative);
void Free_Knock_CD_Buffers(float** first_derivative, float** second_derivative, float** smoothed_second_derivative);

// Points of the loss-angle fit over +/- range degrees at 0.2 degree spacing.
uint32_t TLA_Buffer_Length(const FileData* file, float range);
// Frees and clears both; for the polynomial methods (1, 2) allocates TLA_Buffer_Length
// floats for each.
void Allocate_TLA_Buffers(const FileData* file, float range, uint32_t method, float** angles, float** pressures);
void Free_TLA_Buffers(float** angles, float** pressures);

// The channel samples from the start to the finish angle: first sample, count and a
// scratch array of count floats (the previous one freed). A window whose finish lies
// before its start is refused: false, count 0 and no array.
bool Allocate_Polytropic_Window(const FileData* file, uint32_t channel, float start_angle, float finish_angle,
                                uint32_t* count, uint32_t* first, float** buffer);

// Builds the pressure smoothing kernel for a method (2 Savitzky-Golay, else moving
// average), a range and a resolution in degrees: half-width and step in theta indices and
// the divisor of the weighted sum. A range of 0 gives no kernel and zeros: smoothing off.
// A null kernel pointer does nothing.
void Initialise_Pressure_Smoothing(const FileData* file, int32_t method, float range, float resolution,
                                   uint32_t* half_width, uint32_t* step, float* divisor, float** kernel);
// Kernel points of a half-width and step (0 for no kernel).
uint32_t Pressure_Smoothing_Count(uint32_t half_width, uint32_t step);

void Free_Pointer(void* pointer);  // free() that accepts null
void Free_Array(float** array);    // frees and nulls; a null argument does nothing

// --- The work records of one channel -------------------------------------------------------

// Everything an analysis run keeps for one crank-angle channel except the spectrum states.
struct CalculationWork {
  uint32_t samples;  // the channel's samples_per_cycle
  // Per-sample geometry (Calculate_Volume_Arrays).
  float* angle_step;
  float* volume;
  float* volume_step;
  float* heat_transfer_area;
  float* log_volume;
  float* torque_lever;
  // Checkel-Dale knock buffers.
  float* knock_first_derivative;
  float* knock_second_derivative;
  float* knock_smoothed_second_derivative;
  // Thermodynamic loss angle.
  float* tla_angles;
  float* tla_pressures;
  EEOCConfig eeoc;
  // Polytropic windows of compression and expansion.
  uint32_t poly_comp_first;
  uint32_t poly_comp_count;
  float* poly_comp_scratch;
  uint32_t poly_exp_first;
  uint32_t poly_exp_count;
  float* poly_exp_scratch;
  // Pressure smoothing kernel (half-width 0: off).
  uint32_t smoothing_half_width;
  uint32_t smoothing_step;
  float smoothing_divisor;
  float* smoothing_kernel;
};

// Sets up the geometry arrays and, in the order both analysis callers use, the work
// records of the types switched on in the configuration. False (with nothing to release
// but what was built) for a channel the calculations cannot run on or a failed allocation.
bool Prepare_Calculation_Work(const FileData* file, const AnalysisConfig* config, CalculationWork* work);
// Releases in the callers' order and zeroes the record; safe on a zeroed record.
void Release_Calculation_Work(CalculationWork* work);
