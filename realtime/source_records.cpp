/*
 * Follows a data source or analysis collection link by link to the record wanted, giving null or
 * false at the first gap.
 */
#include "realtime/source_records.h"

#include "analysis/analysis_types.h"

namespace kordal::realtime {

ChannelData* SourceChannel(const DataSource* source, uint32_t channel) {
  if (!source || !source->file || !source->file->channels) return nullptr;
  if (channel >= source->file->number_of_channels) return nullptr;
  return &source->file->channels[channel];
}

// The channel number is not range-checked here; whether it has a configuration is left to the
// lookup.
AnalysisConfig* SourceConfig(const DataSource* source, uint32_t channel) {
  if (!source || !source->analysis || !source->analysis->configs) return nullptr;
  return Find_AnalysisConfig(source->analysis, channel);
}

// The type must lie below both the configuration's own count and the global one.
bool HasResults(const AnalysisConfig* config, uint32_t type) {
  return config && config->results && type < config->number_of_types && type < Number_Of_Analysis_Types();
}

// With 3 groups, 0 to 2 pass; a negative answer or 3 gives null.
StatisticsGroup* ChannelGroup(const AnalysisCollection* collection, uint32_t channel) {
  if (!collection || !collection->groups) return nullptr;
  const int32_t group = Get_Channel_Group(collection, channel);
  if (group < 0 || static_cast<uint32_t>(group) >= collection->number_of_groups) return nullptr;
  return &collection->groups[group];
}

}  // namespace kordal::realtime
