#pragma once
// The live values the XCP slave publishes: one table, derived from the acquisition's live data
// file and analysis, from which the A2L description (comms/xcp_a2l.h) writes its MEASUREMENTs
// and by which WRITE_DAQ (comms/xcp_daq_commands.cpp) takes an address, so that a master can
// put into a list exactly the values the A2L names, each read as the value it names.
//
// Published, in this order (addresses of comms/xcp_daq_lists.h): for each channel of crank-angle
// or cycle abscissa, the channel itself, on crank angle its crank angles, and each analysis
// result kept per cycle whose abscissa is crank angle or cycle, a per-cycle result with its nine
// statistics; then for each statistics group with members the 33 group statistics of each such
// per-cycle result of its first member; then the 32 engine parameters. A value is published only
// where its address resolves to a live value and names it alone (a channel past the address's
// 10 bits, or an item past its 9, is not published), so the published addresses are distinct.
//
// Reads the DAQStructure's live data source (names, abscissa types, state bytes and where the
// values are, never values) on the caller's thread, as the source lookup does; the command
// processor calls it with the XCP record's mutex held. Nothing here logs or allocates.
#include <cstdint>
#include <functional>

#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "realtime/engine_parameters.h"

namespace kordal::comms {

// Where a statistic's units come from: its result's, the CoV and LNV units, or none ("-").
enum class XCPStatisticUnits { kResult, kRatio, kNone };

// Positions of the statistic abbreviations in the DAQStructure's `stats_names`.
enum XCPStatisticAbbreviation : int { kSum, kMean, kMinimum, kMaximum, kStdDev, kCov, kLnv, kKurtosis, kSkewness, kRange };

// One of the nine statistics of a per-cycle result: its label, abbreviation and selector.
struct XCPResultStatistic {
  const char* label;
  int abbreviation;  // XCPStatisticAbbreviation
  int32_t selector;
  XCPStatisticUnits units;
};

// One of the 33 statistics of a group: the identifier is the type's short name, `infix`, then
// one or two abbreviations.
struct XCPGroupStatistic {
  const char* label;
  const char* infix;
  int first;   // XCPStatisticAbbreviation
  int second;  // XCPStatisticAbbreviation, or -1
  int32_t selector;
  XCPStatisticUnits units;
};

enum class XCPPublishedKind {
  kChannel,          // a channel's own values
  kChannelAngles,    // a crank-angle channel's crank angles
  kResult,           // an analysis result
  kResultStatistic,  // a statistic of a per-cycle result
  kGroupStatistic,   // a group statistic of its first member's per-cycle result
  kEngineParameter,
};

struct XCPPublishedValue {
  XCPPublishedKind kind = XCPPublishedKind::kChannel;
  uint32_t address = 0;
  uint32_t channel = 0;                                  // the group's first member for a group statistic
  uint32_t item = 0;                                     // the analysis type, or the engine parameter's number
  const ChannelData* channel_record = nullptr;           // the channel's record; null for an engine parameter
  const ChannelData* result = nullptr;                   // for a result and its statistics
  const XCPResultStatistic* statistic = nullptr;         // kResultStatistic
  const XCPGroupStatistic* group_statistic = nullptr;    // kGroupStatistic
  const EngineParameterDefinition* parameter = nullptr;  // kEngineParameter
};

// Calls `visit` for every value `daq` publishes, in the order above; nothing for a null
// DAQStructure or one without a live data file with its channels.
void xcp_for_each_published(const DAQStructure* daq, const std::function<void(const XCPPublishedValue&)>& visit);

// Whether `address` (its two low bits ignored) is one xcp_for_each_published gives: at the
// cost of the values of its own channel and item, not of the whole table.
bool xcp_address_published(const DAQStructure* daq, uint32_t address);

}  // namespace kordal::comms
