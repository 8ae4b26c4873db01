#pragma once
// Source resolution: how diagrams, data lists, CAN output signals and low-speed outputs
// find the value they show. A value is addressed by source kind (PLOT_DATA ..
// PLOT_PARAMETER of diagram/plot_list.h), data source, channel index, analysis type or
// engine-parameter number, and statistic selector (-1 the value itself, else group code x
// 20 + value code 1..10). GetSourceData answers a pointer into the live or loaded records,
// which the acquisition, analysis and statistics threads keep writing, and says how the
// memory behind it is laid out. The matchers turn stored names into indices of the data
// source actually open.
//
// Nothing here allocates, locks, throws or reports to the user: missing records, indices
// out of range and unknown codes give a null pointer, a cleared StatisticsPointers or
// false. The matchers log each success at LOG_NOTICE. Any thread.
#include <cstdint>

#include "acquisition/ls_output_thread.h"
#include "analysis/analysis_collection.h"
#include "daq/daq_structure.h"
#include "daq/device_backup.h"
#include "diagram/data_source.h"

// Value forms: the layout behind a GetSourceData pointer.
enum ValueForm : uint32_t {
  kValueFormNone = 1,        // null
  kValueFormSingle = 2,      // one value for every cycle
  kValueFormPerCycle = 3,    // element c of cycle slot c
  kValueFormTrace = 4,       // element c x samples_per_cycle + i
  kValueFormCrankAngle = 5,  // the crank angle of sample i, the same for every cycle
};

// Element types behind a pointer.
enum ElementType : uint32_t {
  kElementF32 = 2,
  kElementU32 = 3,
  kElementI32 = 4,
};

// Ten pointers in CycleStatistics order: sum, mean, minimum, maximum, standard deviation,
// LNV, CoV, skewness, excess kurtosis, range.
struct StatisticsPointers {
  const float* sum;
  const float* mean;
  const float* minimum;
  const float* maximum;
  const float* std_dev;
  const float* lnv;
  const float* cov;
  const float* skewness;
  const float* kurtosis;
  const float* range;
};

// Ten null pointers; nothing for null.
void Initialise_Statistics(StatisticsPointers* pointers);

// The value addressed; each output may be null. No source, no FileData or (for kinds other
// than PLOT_PARAMETER) a channel not below the channel count return null and write no
// output.
const void* GetSourceData(uint32_t source_kind, const DataSource* source, uint32_t channel, int32_t statistic,
                          uint32_t type, const DAQStructure* daq, uint32_t* element_type_out, uint32_t* value_form_out,
                          uint32_t* samples_out);

// The ten statistics of a raw channel (PLOT_DATA) or of one analysis type of a channel
// (PLOT_ANALYSIS); cleared in every other case. Nothing for a null record.
void GetStatisticsPointers(uint32_t source_kind, const DataSource* source, uint32_t channel, uint32_t type,
                           StatisticsPointers* out);

// Engine parameter `number` (0..31) while acquiring, and in a data file (`config` the
// addressed channel's AnalysisConfig, or null). Null for a number above 31 and where the
// row has no value; the element type is written whenever the record is given (2 for a
// number above 31). Live, every row has its value (the counters are the record's atomic
// words: CYCLE the shown cycle's number, KNOCKCYC and MISCYC the run's knocking and misfiring
// cycles, TOTCYC its acquired cycles) but the whole-engine rows, which need the
// cylinder-pressure group.
const void* GetLiveEngineParameter(uint32_t number, const DAQStructure* daq, uint32_t* element_type_out);
// Which analysis writes live engine parameter `number` (GetLiveEngineParameter's rows): none
// (the set-up, an acquisition or window word), every DAQ channel's (the run's knocking and
// misfiring cycles, counted as each channel analyses a cycle), or the statistics thread's (the
// cylinder-pressure group's results and the cycles of its window).
enum class LiveParameterOrigin { kNotAnalysed, kEveryChannel, kGroupStatistics };
LiveParameterOrigin LiveEngineParameterOrigin(uint32_t number);
// Whether live engine parameter `number` is a result of the cylinder-pressure group's
// statistics (GMEP, NMEP and the indicated torques), which has no value before a cycle has been
// analysed; the statistics thread's count of its window's cycles is not.
bool LiveEngineParameterIsGroupResult(uint32_t number);
const void* GetFileEngineParameter(uint32_t number, const FileData* file, const AnalysisConfig* config,
                                   uint32_t* element_type_out);

// Finds `channel_name` (64 bytes, compared without regard to case) with the abscissa type
// (0 any), then with `any_abscissa` under any abscissa, then the signal name, which then
// replaces the channel name. False, `channel_out` untouched, when nothing matches or an
// argument is null.
bool DetermineFileChannel(const FileData* file, char* channel_name, uint32_t abscissa_type, const char* signal_name,
                          uint32_t* channel_out, bool any_abscissa);
// Finds the analysis type named `analysis_name` (64 bytes, compared with regard to case);
// with `loose` also by short name, by the results record named `signal_name` and by the
// signal name without its trailing digits, rewriting `analysis_name` to the type's name.
bool DetermineAnalysisType(char* analysis_name, const char* signal_name, const ChannelData* results, uint32_t* type_out,
                           bool loose);
// Finds the engine parameter named `parameter_name` when `channel_name` is "PAR"; with
// `loose` also the one named `signal_name`, rewriting the two names. False for a null
// argument or no match.
bool DetermineParameterType(const char* signal_name, char* channel_name, char* parameter_name, uint32_t* number_out,
                            bool loose);
// The calculated-axis code of a name on a crank-angle abscissa ("CA..", "VOL..", "DISP..");
// CALC_NONE otherwise. Always true.
bool DetermineAbscissaType(const char* name, uint32_t abscissa_type, uint32_t* code_out, bool flag);

namespace kordal::realtime {
// The lookups the configuration's check of the CAN output signals (VerifyCANChannels) uses,
// for the program to install (kordal::daq::SetCANSourceResolver): the source channel by
// name in the signal's source file, the analysis type by its name or short name, the engine
// parameter by name. Each stores what it found in the signal and answers whether it found it.
kordal::daq::CANSourceResolver CANSourceLookups();

// The low-speed output thread's resolution of an analogue output's source on live channel
// `channel`, as a CAN output signal's is resolved with the output's name as the signal name
// (analysis result, calculated axis or engine parameter by its stored name, never loosely),
// then GetSourceData on the live data source with the output's statistic selector. A failed
// match leaves `type_index` 0. For the program to install (SetOutputSourceResolver).
kordal::acquisition::OutputSource ResolveLSOutputSource(DAQStructure& daq, LSChannel& output, uint32_t channel);
}  // namespace kordal::realtime

// Binds every signal of the DAQStructure's CAN output messages to the live data source, from
// the names the signal was saved with: the channel by its exact channel name, the analysis
// type or engine parameter by its stored name (neither the signal name nor short names
// stand in). An unmatched channel or type is stored as 0xFFFFFFFF and leaves the signal
// without data, except an engine parameter, which needs no channel. A parameter signal
// takes the name, comment and units of its table row. Writes the signals without a lock:
// call it on the GUI thread while no run sends, or on the CAN output thread before it
// sends. Nothing for a null DAQStructure; without a live data source every signal is left
// without data.
void ResolveCANOutputSignals(DAQStructure* daq);
