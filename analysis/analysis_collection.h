#pragma once
// The analysis of one FileData: the results records of each AnalysisConfig (one per
// registered analysis type, laid out as a ChannelData so that everything that reads
// channels reads them) and the statistics groups that combine the channels of one channel
// type. Built, reset and released on the GUI thread while no analysis runs on them.
#include <cstdint>

#include "analysis/analysis_settings.h"
#include "analysis/cycle_statistics.h"
#include "analysis/filedata.h"

// The loaded crank-angle channels of one channel type. Every per-type array holds
// number_of_types entries; what the statistics hold is the statistics code's.
struct StatisticsGroup {
  char name[kChannelNameSize];
  uint32_t number_of_members;
  uint32_t* members;  // channel indices, ascending
  uint32_t number_of_types;
  CycleStatistics* member_statistics;
  CycleStatistics* mean_statistics;
  CycleStatistics* within_statistics;
  CycleStatistics* pooled_statistics;
  StatisticsArray* trace_statistics;  // crank-angle and spectrum types: per sample across members
  StatisticsArray* cycle_series;      // cycle-value types: per cycle
  uint32_t* trace_lengths;            // entries allocated in each trace_statistics record
  uint32_t series_length;             // entries allocated in each cycle_series record
  RunningMoments* moments;
};

// 1 when every results record of the configuration was configured, 0 otherwise (the
// caller then switches the channel's analysis off).
int Configure_Analysis_Channels(FileData* file, AnalysisConfig* config);
// Names, units and abscissa of one results record and, when the type is computed on a
// loaded channel, its buffers. True also for a type that is not computed.
bool configure_results_channel(FileData* file, AnalysisConfig* config, uint32_t type);

// Bins of a built-in spectrum type's results on the configuration's channel (0 for other types).
uint32_t Get_Spectrum_Bins(const FileData* file, const AnalysisConfig* config, uint32_t type);
// Entries of the per-bin spectrum statistics the settings ask for.
uint32_t Get_Spectrum_Statistics_Bins(const AnalysisSettings* settings);

// The results channel name ("%s%u": short name and cylinder, 64 bytes) and units (10
// bytes) of a cycle-value analysis type permitted on the named channel; either output may
// be null. False when the channel or type does not exist or does not fit.
bool Get_Result_Channel_Name(const FileData* file, const char* channel_name, const char* analysis_identifier,
                             char* name, char* units);

// Rebuilds the statistics groups from the loaded crank-angle channels.
void Build_Channel_Groups(FileData* file, AnalysisCollection* collection);
// Index of the first group holding the channel, or -1.
int32_t Get_Channel_Group(const AnalysisCollection* collection, uint32_t channel);
// Zeroes every statistic and every kept result, keeping the allocations.
void Reset_Statistics(FileData* file, AnalysisCollection* collection);
void Release_AnalysisCollection(AnalysisCollection* collection);
void Release_Group_Statistics(AnalysisCollection* collection);

// Statistics records; each does nothing for a null pointer.
void Allocate_StatisticsArray(StatisticsArray* array, uint32_t n);
void Initialise_StatisticsArray(StatisticsArray* array);
void Clear_StatisticsArray(StatisticsArray* array, uint32_t n);
void Clear_CycleStatistics(CycleStatistics* statistics);
