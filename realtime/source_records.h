#pragma once
// Checked access to the records of a data source, shared by the source resolution and the
// plot-data building. Every index that a project, plot list or CAN configuration stored is
// checked here against the data source actually open, so a stale index gives null rather
// than a read past an array. Any thread; nothing is locked or allocated.
#include <cstdint>

#include "analysis/analysis_collection.h"
#include "diagram/data_source.h"

namespace kordal::realtime {

// Channel `channel` of the source's FileData; null without a source, FileData or channel
// array, or for an index not below the channel count.
ChannelData* SourceChannel(const DataSource* source, uint32_t channel);
// The AnalysisConfig of channel `channel`; null without an AnalysisCollection or a
// configuration of that channel.
AnalysisConfig* SourceConfig(const DataSource* source, uint32_t channel);
// True when the configuration exists and has a results record for `type`.
bool HasResults(const AnalysisConfig* config, uint32_t type);
// The channel's statistics group: the first group that lists the channel, or null.
StatisticsGroup* ChannelGroup(const AnalysisCollection* collection, uint32_t channel);

}  // namespace kordal::realtime
