/*
 * Decides whether a crank-angle channel can be calculated on, and builds and frees the heap arrays
 * and window limits its calculations work with. Prepare_Calculation_Work zeroes one
 * CalculationWork, fills the geometry arrays first, then calls the set-up function of each
 * analysis type switched on. Angles in degrees become theta indices or channel samples on the way.
 * Buffers are replaced through reallocate, which frees the old array before it asks for a new one,
 * so each pointer passed in must be null or come from malloc. Release_Calculation_Work undoes the
 * whole record.
 */
#include "analysis/calc_context.h"

#include <algorithm>
#include <cstdlib>

#include "analysis/engine_geometry.h"
#include "analysis/filters.h"
#include "analysis/lookups.h"
#include "util/log.h"

namespace {

constexpr float kEEOCHalfWindow = 5.0f;  // degrees summed either side of a candidate
constexpr float kSubStep = 0.2f;         // degrees between summed points
// Equals kEEOCHalfWindow / kSubStep, 5.0 / 0.2, so a change to either constant must be carried
// over here.
constexpr uint32_t kSubStepsPerHalfWindow = 25;

// Frees what *buffer holds and allocates n floats; reports and leaves null on failure.
bool reallocate(float** buffer, uint32_t n) {
  // Freeing first lets a set-up function run again on the same pointer without leaking. The size
  // is raised to at least one float because malloc(0) may return null, which would read as a
  // failed allocation.
  Free_Buffer(buffer);
  *buffer = static_cast<float*>(malloc(sizeof(float) * std::max<uint32_t>(n, 1)));
  if (*buffer == nullptr) {
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return false;
  }
  return true;
}

// Theta indices between summed points. Below 2.5 samples per degree 0.2 deg rounds to no
// step at all, and every user divides by it: one theta index is the finest step there is.
uint32_t sub_step_of(const FileData* file) { return std::max<uint32_t>(1, Degrees_To_Samples(file, kSubStep)); }

}  // namespace

bool Is_Calculation_Channel(const FileData* file, uint32_t channel) {
  // The end-of-combustion and loss-angle searches read the file's theta table too.
  if (file == nullptr || file->channels == nullptr || file->theta == nullptr || channel >= file->number_of_channels)
    return false;
  // Indexing is valid only after the checks above, so this must stay below them.
  const ChannelData& c = file->channels[channel];
  const Abscissa& a = c.abscissa;
  // The last condition ties the lookups to the data: a sample index below samples_per_cycle must
  // also be a valid index into the abscissa's arrays.
  return c.data != nullptr && c.samples_per_cycle != 0 && a.type == ABSCISSA_CRANKANGLE && a.number_of_blocks != 0 &&
         a.number_of_blocks <= kMaxMeasurementBlocks && a.start != nullptr && a.samples != nullptr &&
         a.resolution != nullptr && a.sample_theta_index != nullptr && a.theta_sample != nullptr &&
         a.weight_this != nullptr && a.weight_next != nullptr && a.sample_theta != nullptr &&
         Get_Abscissa_Sample_Count(&a) == c.samples_per_cycle;
}

bool Is_Calculation_Cycle(const FileData* file, uint32_t channel, uint32_t cycle) {
  // The channel check comes first so that Held_Cycles is reached only with a non-null file.
  return Is_Calculation_Channel(file, channel) && cycle < Held_Cycles(file);
}

// --- End of combustion ---------------------------------------------------------------------

void Initialise_EEOC_Config(const FileData* file, uint32_t channel, float start_window, float finish_window,
                            float index, float default_angle, int32_t method, EEOCConfig* state) {
  if (state == nullptr) return;
  // Stored before the channel check, so that a state forced to EEOC_FIXED below still carries the
  // default angle that every cycle then gets.
  state->method = static_cast<uint32_t>(method);
  state->index = index;
  state->default_angle = default_angle;
  if (!Is_Calculation_Channel(file, channel)) {
    state->method = EEOC_FIXED;
    Free_Buffer(&state->work);
    return;
  }
  const uint32_t end = Get_Channel_Theta_End(file, channel);
  // The cap comes before the cast because an index beyond 32 bits would otherwise wrap to a small
  // one and could pass the window check below.
  state->start = static_cast<uint32_t>(std::min<int64_t>(Theta_To_Sample(file, start_window), UINT32_MAX));
  state->finish = static_cast<uint32_t>(std::min<int64_t>(Theta_To_Sample(file, finish_window), UINT32_MAX));
  state->sub_step = sub_step_of(file);
  state->step = Degrees_To_Samples(file, kEEOCHalfWindow);
  // The half-window must be a whole number of sub-steps for the summed points to land on both of
  // its edges. At 13 theta samples per degree, 0.2 deg rounds to 3 and 5 deg gives 65, which 3
  // does not divide, so the half-window becomes 25 * 3 = 75.
  if (state->step % state->sub_step != 0) state->step = kSubStepsPerHalfWindow * state->sub_step;

  // The search sums from start - step to finish + step: a window leaving the channel at
  // either end cannot be evaluated (and start - step would wrap below theta index 0).
  const uint64_t first = Get_Channel_First_Index(file, channel);
  // Added in 64 bits so that a finish near UINT32_MAX cannot wrap and look valid. With first 0 and
  // step 50, a start of 40 is refused and a start of 50 is accepted.
  if (uint64_t{state->step} + state->finish >= end || uint64_t{state->start} < first + state->step) {
    state->method = EEOC_FIXED;
  }
  // Allocated for a fixed method as well, so on a usable channel a null work array means that the
  // allocation failed.
  reallocate(&state->work, end);
}

void Free_EEOC_Config(EEOCConfig* state) {
  if (state != nullptr) Free_Buffer(&state->work);
}

// --- Scratch buffers -----------------------------------------------------------------------

void Allocate_Knock_CD_Buffers(const FileData* file, uint32_t channel, float** first_derivative,
                               float** second_derivative, float** smoothed_second_derivative) {
  // Returns without touching the three pointers, so they keep whatever they held.
  if (file == nullptr || file->channels == nullptr || channel >= file->number_of_channels) return;
  const uint32_t n = file->channels[channel].samples_per_cycle;
  for (float** buffer : {first_derivative, second_derivative, smoothed_second_derivative}) {
    if (buffer != nullptr) reallocate(buffer, n);
  }
}

void Free_Knock_CD_Buffers(float** first_derivative, float** second_derivative, float** smoothed_second_derivative) {
  for (float** buffer : {first_derivative, second_derivative, smoothed_second_derivative}) Free_Buffer(buffer);
}

uint32_t TLA_Buffer_Length(const FileData* file, float range) {
  if (file == nullptr) return 0;
  // Counts both ends of the range, with the fraction cut off. At 10 theta samples per degree a
  // range of 10 deg gives 2 * 100 / 2 + 1 = 101 points; at 13 per degree a range of 5 deg gives
  // 130 / 3 + 1 = 44.
  const float points = static_cast<float>(2 * Degrees_To_Samples(file, range)) / static_cast<float>(sub_step_of(file));
  return static_cast<uint32_t>(points + 1.0f);
}

void Allocate_TLA_Buffers(const FileData* file, float range, uint32_t method, float** angles, float** pressures) {
  // Both are freed before any check, so a method that needs no buffers leaves null pointers
  // instead of arrays from an earlier set-up.
  Free_Buffer(angles);
  Free_Buffer(pressures);
  if (file == nullptr || angles == nullptr || pressures == nullptr) return;
  if (method != TLA_POLYNOMIAL && method != TLA_SMOOTHED_POLYNOMIAL) return;
  const uint32_t n = TLA_Buffer_Length(file, range);
  if (reallocate(angles, n)) reallocate(pressures, n);
}

void Free_TLA_Buffers(float** angles, float** pressures) {
  Free_Buffer(angles);
  Free_Buffer(pressures);
}

bool Allocate_Polytropic_Window(const FileData* file, uint32_t channel, float start_angle, float finish_angle,
                                uint32_t* count, uint32_t* first, float** buffer) {
  Free_Buffer(buffer);
  // Cleared first and set only at the very end, so a non-zero count means the window was accepted
  // and any requested scratch array exists.
  if (count != nullptr) *count = 0;
  if (!Is_Calculation_Channel(file, channel)) return false;
  const uint32_t from = Theta_To_Channel_Sample(file, start_angle, channel);
  const uint32_t to = Theta_To_Channel_Sample(file, finish_angle, channel);
  if (first != nullptr) *first = from;
  // Has to precede the unsigned subtraction below, which would wrap to a huge count.
  if (to < from) {
    logmessage(LOG_WARNING, "Polytropic window %g to %g deg of channel %s ends before it starts\n", start_angle,
               finish_angle, file->channels[channel].name);
    return false;
  }
  // Both ends belong to the window: samples 100 to 150 make 51. Equal ends make a window of one
  // sample.
  const uint32_t n = to - from + 1;
  if (buffer != nullptr && !reallocate(buffer, n)) return false;
  if (count != nullptr) *count = n;
  return true;
}

uint32_t Pressure_Smoothing_Count(uint32_t half_width, uint32_t step) {
  // One point at the centre plus those on either side: half-width 6 and step 2 give 12 / 2 + 1 =
  // 7. The zero test also guards the division.
  return half_width == 0 || step == 0 ? 0 : 2 * half_width / step + 1;
}

void Initialise_Pressure_Smoothing(const FileData* file, int32_t method, float range, float resolution,
                                   uint32_t* half_width, uint32_t* step, float* divisor, float** kernel) {
  if (kernel == nullptr || half_width == nullptr || step == nullptr || divisor == nullptr) return;
  Free_Buffer(kernel);
  *half_width = *step = 0;
  *divisor = 0.0f;
  if (file == nullptr) return;
  const uint32_t r = Degrees_To_Samples(file, resolution);
  const uint32_t e = Degrees_To_Samples(file, range);
  if (e == 0) return;
  // A resolution that rounds to zero uses every theta index, and one coarser than the range is cut
  // down to the range, so the step is never zero.
  const uint32_t s = r == 0 ? 1 : std::min(r, e);
  // An odd half-width is raised to the next even one, so the kernel can reach one theta index
  // beyond the requested range: 5 becomes 6.
  const uint32_t h = e % 2 == 0 ? e : e + 1;
  const uint32_t count = Pressure_Smoothing_Count(h, s);
  // Half-width and step are still zero here, so a failed allocation reads as smoothing off and not
  // as a kernel that does not exist.
  if (!reallocate(kernel, count)) return;
  if (method == SMOOTH_SAVITZKY_GOLAY) {
    Savitzky_Golay_Weights(count, *kernel);
    *divisor = 1.0f;
  } else {
    // With unit weights, dividing the weighted sum by the point count yields the plain mean.
    std::fill_n(*kernel, count, 1.0f);
    *divisor = static_cast<float>(count);
  }
  *half_width = h;
  *step = s;
}

void Free_Pointer(void* pointer) { free(pointer); }

void Free_Array(float** array) { Free_Buffer(array); }

// --- The work records of one channel -------------------------------------------------------

bool Prepare_Calculation_Work(const FileData* file, const AnalysisConfig* config, CalculationWork* work) {
  // The record is overwritten without being freed, so one that already holds arrays must go
  // through Release_Calculation_Work before it is prepared again.
  if (work == nullptr) return false;
  *work = CalculationWork{};
  if (config == nullptr || config->requested == nullptr || !Is_Calculation_Channel(file, config->channel)) {
    return false;
  }
  const uint32_t channel = config->channel;
  const AnalysisSettings& s = config->settings;
  // The bound is tested first because the requested array may be shorter than the list of type
  // ids.
  const auto on = [config](uint32_t type) { return type < config->number_of_types && config->requested[type] != 0; };

  work->samples = file->channels[channel].samples_per_cycle;
  for (float** array : {&work->angle_step, &work->volume, &work->volume_step, &work->heat_transfer_area,
                        &work->log_volume, &work->torque_lever}) {
    // Arrays built so far stay in the record on this early return, and the caller still has to
    // release them.
    if (!reallocate(array, work->samples)) return false;
  }
  Calculate_Volume_Arrays(file, channel, work->angle_step, work->volume, work->volume_step, work->heat_transfer_area,
                          work->log_volume, work->torque_lever);

  // From here on a failure no longer returns early: the remaining types are still set up, and the
  // flag carries the result to the end.
  bool complete = true;
  if (on(AnalysisType::KNOCK_C_AND_D)) {
    Allocate_Knock_CD_Buffers(file, channel, &work->knock_first_derivative, &work->knock_second_derivative,
                              &work->knock_smoothed_second_derivative);
    complete = complete && work->knock_smoothed_second_derivative != nullptr;
  }
  if (on(AnalysisType::TLA))
    Allocate_TLA_Buffers(file, s.tla_range, s.tla_method, &work->tla_angles, &work->tla_pressures);
  if (on(AnalysisType::EEOC)) {
    Initialise_EEOC_Config(file, channel, s.eeoc_start_window, s.eeoc_finish_window, s.eeoc_index, s.eeoc_default,
                           s.eeoc_method, &work->eeoc);
    complete = complete && work->eeoc.work != nullptr;
  }
  // A refused window leaves its count 0, which the calculation turns into its fallback.
  if (on(AnalysisType::POLY_COMP)) {
    Allocate_Polytropic_Window(file, channel, s.poly_comp_start_angle, s.poly_comp_finish_angle, &work->poly_comp_count,
                               &work->poly_comp_first, &work->poly_comp_scratch);
  }
  if (on(AnalysisType::POLY_EXP)) {
    Allocate_Polytropic_Window(file, channel, s.poly_exp_start_angle, s.poly_exp_finish_angle, &work->poly_exp_count,
                               &work->poly_exp_first, &work->poly_exp_scratch);
  }
  if (on(AnalysisType::MOVING_PRESSURE_AVERAGE)) {
    Initialise_Pressure_Smoothing(file, s.smoothed_pressure_method, s.pkp_smoothing_range, s.pkp_smoothing_resolution,
                                  &work->smoothing_half_width, &work->smoothing_step, &work->smoothing_divisor,
                                  &work->smoothing_kernel);
    complete = complete && (work->smoothing_half_width == 0 || work->smoothing_kernel != nullptr);
  }
  return complete;
}

void Release_Calculation_Work(CalculationWork* work) {
  // A partly built record can be released too, since whatever was not reached is still null. The
  // final reset also clears counts and steps, so none of them outlives its array and a second
  // release finds nothing to free.
  if (work == nullptr) return;
  Free_TLA_Buffers(&work->tla_angles, &work->tla_pressures);
  Free_EEOC_Config(&work->eeoc);
  Free_Knock_CD_Buffers(&work->knock_first_derivative, &work->knock_second_derivative,
                        &work->knock_smoothed_second_derivative);
  Free_Array(&work->poly_comp_scratch);
  Free_Array(&work->poly_exp_scratch);
  Free_Array(&work->smoothing_kernel);
  for (float** array : {&work->angle_step, &work->volume, &work->volume_step, &work->heat_transfer_area,
                        &work->log_volume, &work->torque_lever}) {
    Free_Array(array);
  }
  *work = CalculationWork{};
}
