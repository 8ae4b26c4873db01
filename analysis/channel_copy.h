#pragma once
// Copying channels between data files, moving crank-angle data by an angle, resampling to
// another abscissa, turning a crank-angle channel into a time channel, and the
// calibration polynomial of the low-speed inputs.
//
// Every operation leaves the channel consistent: data buffer, samples_per_cycle and
// abscissa agree, and a crank-angle channel has its lookups rebuilt.
#include <cstdint>
#include <functional>
#include <string>

#include "analysis/filedata.h"

// Progress of a long operation. The analysis library has no windows: the caller passes a
// function that shows the percentage (0..100) and message, typically through the GUI's
// ProgressDialog, and returns false when the user cancelled or asked to skip.
using ProgressCallback = std::function<bool(int percent, const std::string& message)>;

// The destination channel becomes a full copy of the source channel, with buffers of its
// own sized for the destination file. The destination's old buffers are released; a copy
// of a channel onto itself keeps its data. On a refusal the destination is untouched.
bool Copy_Channel_Between(FileData* source_file, FileData* destination_file, uint32_t source_channel,
                          uint32_t destination_channel);
bool Copy_Channel(FileData* file, uint32_t source_channel, uint32_t destination_channel);

// Copies the sample data only, re-interpolating crank-angle data between different
// abscissas; the destination keeps its abscissa and buffers.
bool Copy_Channel_Data(const FileData* source_file, FileData* destination_file, uint32_t source_channel,
                       uint32_t destination_channel);

// A new file holding the channel (and, with_original 1, an untouched copy named
// "<name> Original", and the channel its offset correction refers to); null on failure.
FileData* Extract_Channel(const FileData* file, uint32_t channel, uint32_t cycle, int with_original);

// Moves crank-angle data by `degrees` in place, continuing across cycle boundaries;
// cycle_offsets (one per cycle, may be null) keeps the level continuous across them.
void Offset_ChannelData(FileData* file, uint32_t channel, float degrees, const float* cycle_offsets);
// The same move written into `out` (room for every cycle's samples), the channel left as it
// is; false, and nothing written, when the channel cannot be moved.
bool Shift_ChannelData_Into(const FileData* file, uint32_t channel, float degrees, const float* cycle_offsets,
                            float* out);

// Turns a crank-angle or cycle channel into a time channel sampled every `step`
// (milliseconds, the unit of time_resolution and cycle_duration).
bool Convert_Channel_To_Time(FileData* file, uint32_t channel, double step);

// Resamples a crank-angle or time channel to the target's blocks (same kind).
bool Resample_Channel(FileData* file, uint32_t channel, Abscissa* target, int interpolate);

// Resamples every time channel to `step` (milliseconds), refining the file's time
// resolution first when the step is not a whole multiple of it. False when the common
// time base cannot be set or the progress callback stopped the run.
bool resample_channels(FileData* file, double step, const ProgressCallback& progress = nullptr);

inline constexpr uint32_t kMaxPolynomialCoefficients = 10;
struct PolynomialCoefficients {
  uint32_t count;
  float coefficient[kMaxPolynomialCoefficients];  // c0, c1, ...
};
// Sum of c_i x^i over at most ten coefficients; 0 for a null record.
float Evaluate_Polynomial(float x, const PolynomialCoefficients* coefficients);
