// The live values the XCP slave publishes (see comms/xcp_published.h).
#include "comms/xcp_published.h"

#include <algorithm>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "comms/xcp_daq_lists.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"

namespace kordal::comms {

namespace {

// What the address's fields can name: 10 bits of channel, 9 of item.
constexpr uint32_t kAddressableChannels = 1024;
constexpr uint32_t kAddressableItems = 512;

// The selector goes into the address and does not follow the order of XCPStatisticAbbreviation:
// the maximum is 3 and the minimum 4, though kMinimum comes before kMaximum. It therefore has to
// be spelled out per row. Published values point at these rows, which live as long as the program.
const XCPResultStatistic kResultStatistics[] = {
    {"(Mean)", kMean, 2, XCPStatisticUnits::kResult},        {"(Minimum)", kMinimum, 4, XCPStatisticUnits::kResult},
    {"(Maximum)", kMaximum, 3, XCPStatisticUnits::kResult},  {"(Std Dev)", kStdDev, 5, XCPStatisticUnits::kResult},
    {"(CoV)", kCov, 6, XCPStatisticUnits::kRatio},           {"(LNV)", kLnv, 7, XCPStatisticUnits::kRatio},
    {"(Kurtosis)", kKurtosis, 9, XCPStatisticUnits::kNone},  {"(Skewness)", kSkewness, 8, XCPStatisticUnits::kNone},
    {"(Range)", kRange, 10, XCPStatisticUnits::kResult}};

// A group statistic shares kind, channel and item with its first member's result, so only the
// selector tells them apart: no selector here may repeat another one here or in kResultStatistics.
// The last digit follows that table, with 1 for a sum: CoV is 6 there and 26, 46, 66 and 106 here.
const XCPGroupStatistic kGroupStatistics[] = {
    {"(Cycle Sum)", "C", kSum, -1, 21, XCPStatisticUnits::kResult},
    {"(Cycle Mean)", "C", kMean, -1, 22, XCPStatisticUnits::kResult},
    {"(Cycle Minimum)", "C", kMinimum, -1, 24, XCPStatisticUnits::kResult},
    {"(Cycle Maximum)", "C", kMaximum, -1, 23, XCPStatisticUnits::kResult},
    {"(Cycle Std Dev)", "C", kStdDev, -1, 25, XCPStatisticUnits::kResult},
    {"(Cycle CoV)", "C", kCov, -1, 26, XCPStatisticUnits::kRatio},
    {"(Cycle LNV)", "C", kLnv, -1, 27, XCPStatisticUnits::kRatio},
    {"(Cycle Kurtosis)", "C", kKurtosis, -1, 29, XCPStatisticUnits::kNone},
    {"(Cycle Skewness)", "C", kSkewness, -1, 28, XCPStatisticUnits::kNone},
    {"(Cycle Range)", "C", kRange, -1, 30, XCPStatisticUnits::kResult},
    {"(Cycle Sum Mean)", "C", kSum, kMean, 102, XCPStatisticUnits::kResult},
    {"(Cycle Sum Minimum)", "C", kSum, kMinimum, 104, XCPStatisticUnits::kResult},
    {"(Cycle Sum Maximum)", "C", kSum, kMaximum, 103, XCPStatisticUnits::kResult},
    {"(Cycle Sum Std Dev)", "C", kSum, kStdDev, 105, XCPStatisticUnits::kResult},
    {"(Cycle Sum CoV)", "C", kSum, kCov, 106, XCPStatisticUnits::kRatio},
    {"(Cycle Sum LNV)", "C", kSum, kLnv, 107, XCPStatisticUnits::kRatio},
    {"(Cycle Sum Kurtosis)", "C", kSum, kKurtosis, 109, XCPStatisticUnits::kNone},
    {"(Cycle Sum Skewness)", "C", kSum, kSkewness, 108, XCPStatisticUnits::kNone},
    {"(Cycle Sum Range)", "C", kSum, kRange, 110, XCPStatisticUnits::kResult},
    {"(Engine Mean)", "", kMean, -1, 42, XCPStatisticUnits::kResult},
    {"(Engine Minimum)", "", kMinimum, -1, 44, XCPStatisticUnits::kResult},
    {"(Engine Maximum)", "", kMaximum, -1, 43, XCPStatisticUnits::kResult},
    {"(Engine Std Dev, Engine Mean)", "EM", kStdDev, -1, 45, XCPStatisticUnits::kResult},
    {"(Engine CoV, Engine Mean)", "EM", kCov, -1, 46, XCPStatisticUnits::kRatio},
    {"(Engine LNV, Engine Mean)", "EM", kLnv, -1, 47, XCPStatisticUnits::kRatio},
    {"(Engine Kurtosis, Engine Mean)", "EM", kKurtosis, -1, 49, XCPStatisticUnits::kNone},
    {"(Engine Skewness, Engine Mean)", "EM", kSkewness, -1, 48, XCPStatisticUnits::kNone},
    {"(Engine Range)", "", kRange, -1, 50, XCPStatisticUnits::kResult},
    {"(Engine Std Dev, Cylinder Mean)", "CM", kStdDev, -1, 65, XCPStatisticUnits::kResult},
    {"(Engine CoV, Cylinder Mean)", "CM", kCov, -1, 66, XCPStatisticUnits::kRatio},
    {"(Engine LNV, Cylinder Mean)", "CM", kLnv, -1, 67, XCPStatisticUnits::kRatio},
    {"(Engine Kurtosis, Cylinder Mean)", "CM", kKurtosis, -1, 69, XCPStatisticUnits::kNone},
    {"(Engine Skewness, Cylinder Mean)", "CM", kSkewness, -1, 68, XCPStatisticUnits::kNone}};

bool IsPublishedAbscissa(uint32_t type) { return type == ABSCISSA_CRANKANGLE || type == ABSCISSA_CYCLE; }

using Visit = std::function<void(const XCPPublishedValue&)>;

// One walk through the table: the whole of it, or only where one address can be (its kind's
// part, its channel, its item), that address alone offered to the visit.
class PublishedWalk {
 public:
  PublishedWalk(const DAQStructure* daq, const Visit& visit) : daq_(daq), visit_(visit) {}
  // Call before Walk. Offer compares the address in full, so the caller clears its two low bits
  // first.
  void Narrow(uint32_t address) {
    whole_ = false;
    address_ = address;
    field_ = xcp_decode_address(address);
  }

  void Walk() {
    const DataSource* source = daq_ ? daq_->daq_source : nullptr;
    // Without a live file and its channels nothing is offered, not even the engine parameters,
    // which do not come from the file.
    file_ = source && source->file && source->file->channels ? source->file : nullptr;
    if (!file_) return;
    analysis_ = source->analysis;
    // Channels offers values of all three kinds, and an analysis address may be a result's or a
    // group statistic's, so a narrowed walk can enter both Channels and Groups.
    if (Looks(PLOT_DATA) || Looks(PLOT_ANALYSIS) || Looks(PLOT_ABSCISSA)) Channels();
    if (Looks(PLOT_ANALYSIS)) Groups();
    if (Looks(PLOT_PARAMETER)) Parameters();
  }

 private:
  // These three tests only save work; the full comparison in Offer decides. One that lets too much
  // through costs time, one that lets too little through loses a published address.
  bool Looks(uint32_t kind) const { return whole_ || field_.kind == kind; }
  bool LooksAtChannel(uint32_t c) const { return whole_ || field_.channel == c; }
  bool LooksAtItem(uint32_t t) const { return whole_ || field_.item == t; }

  const AnalysisConfig* ConfigOf(uint32_t c) const { return analysis_ ? Find_AnalysisConfig(analysis_, c) : nullptr; }
  // A null or incomplete config counts as no types, so callers need no null check of their own.
  // The smallest of the three limits wins: with 600 types in both the config and the program, the
  // walk would end at item 511.
  static uint32_t TypeCount(const AnalysisConfig* config) {
    if (!config || !config->requested || !config->results) return 0;
    return std::min({config->number_of_types, Number_Of_Analysis_Types(), kAddressableItems});
  }
  // The result record of type `t` when the type is kept per cycle (state 3 or more).
  static const ChannelData* KeptResult(const AnalysisConfig* config, uint32_t t) {
    // The bound comes first: it also proves that `requested` and `results` are not null before
    // either is indexed.
    return t < TypeCount(config) && config->requested[t] >= ANALYSIS_REQUESTED ? &config->results[t] : nullptr;
  }

  // Every value passes through here. The cheap comparison precedes the resolving, so a narrowed
  // walk resolves no address but the one asked for.
  void Offer(const XCPPublishedValue& value) {
    if (!whole_ && value.address != address_) return;
    if (xcp_address_resolves(daq_, value.address)) visit_(value);
  }

  void Channels() {
    const uint32_t channels = std::min(file_->number_of_channels, kAddressableChannels);
    for (uint32_t c = 0; c < channels; ++c) {
      const ChannelData& channel = file_->channels[c];
      // Skipping a channel here skips its angles and its results as well.
      if (!LooksAtChannel(c) || !IsPublishedAbscissa(channel.abscissa.type)) continue;
      Offer({XCPPublishedKind::kChannel, xcp_encode_address(PLOT_DATA, c, 0, -1), c, 0, &channel});
      if (channel.abscissa.type == ABSCISSA_CRANKANGLE)
        Offer({XCPPublishedKind::kChannelAngles, xcp_encode_address(PLOT_ABSCISSA, c, CALC_CRANKANGLE, -1), c,
               CALC_CRANKANGLE, &channel});
      const AnalysisConfig* config = ConfigOf(c);
      for (uint32_t t = 0; t < TypeCount(config); ++t) {
        // The item is the type's own number, not a running count: a type that is not kept leaves a
        // gap and the later ones keep their addresses.
        if (LooksAtItem(t) && KeptResult(config, t)) Results(c, t, channel, *KeptResult(config, t));
      }
    }
  }

  void Results(uint32_t c, uint32_t t, const ChannelData& channel, const ChannelData& result) {
    if (!IsPublishedAbscissa(result.abscissa.type)) return;
    Offer({XCPPublishedKind::kResult, xcp_encode_address(PLOT_ANALYSIS, c, t, -1), c, t, &channel, &result});
    // A crank-angle result ends here with one value; a per-cycle result goes on to give ten,
    // itself and its nine statistics.
    if (result.abscissa.type != ABSCISSA_CYCLE) return;
    for (const XCPResultStatistic& s : kResultStatistics)
      Offer({XCPPublishedKind::kResultStatistic, xcp_encode_address(PLOT_ANALYSIS, c, t, s.selector), c, t, &channel,
             &result, &s});
  }

  void Groups() {
    if (!analysis_ || !analysis_->groups) return;
    for (uint32_t g = 0; g < analysis_->number_of_groups; ++g) {
      const StatisticsGroup& group = analysis_->groups[g];
      // The first member is read next, so an empty group must be passed over here.
      if (group.number_of_members == 0 || !group.members) continue;
      const uint32_t c0 = group.members[0];
      // The member number comes from the group, not from a loop over the file, so it is checked
      // before GroupStatistics indexes the channels with it.
      if (c0 >= std::min(file_->number_of_channels, kAddressableChannels) || !LooksAtChannel(c0)) continue;
      const AnalysisConfig* config = ConfigOf(c0);
      for (uint32_t t = 0; t < TypeCount(config); ++t) {
        const ChannelData* result = LooksAtItem(t) ? KeptResult(config, t) : nullptr;
        if (result && result->abscissa.type == ABSCISSA_CYCLE) GroupStatistics(c0, t, *result);
      }
    }
  }

  void GroupStatistics(uint32_t c0, uint32_t t, const ChannelData& result) {
    for (const XCPGroupStatistic& s : kGroupStatistics)
      Offer({XCPPublishedKind::kGroupStatistic, xcp_encode_address(PLOT_ANALYSIS, c0, t, s.selector), c0, t,
             &file_->channels[c0], &result, nullptr, &s});
  }

  // Parameters belong to no channel: their addresses carry channel 0 and the parameter's number as
  // the item.
  void Parameters() {
    for (uint32_t p = 0; p < kEngineParameterCount; ++p) {
      if (!LooksAtItem(p)) continue;
      Offer({XCPPublishedKind::kEngineParameter, xcp_encode_address(PLOT_PARAMETER, 0, p, -1), 0, p, nullptr, nullptr,
             nullptr, nullptr, Get_Engine_Parameter(p)});
    }
  }

  const DAQStructure* daq_;
  // Held by reference: the function must outlive the walk.
  const Visit& visit_;
  bool whole_ = true;
  uint32_t address_ = 0;
  // Meaningful only after Narrow; until then `whole_` short-circuits each test that would read it.
  XCPAddress field_;
  const FileData* file_ = nullptr;
  AnalysisCollection* analysis_ = nullptr;
};

}  // namespace

void xcp_for_each_published(const DAQStructure* daq, const std::function<void(const XCPPublishedValue&)>& visit) {
  PublishedWalk(daq, visit).Walk();
}

bool xcp_address_published(const DAQStructure* daq, uint32_t address) {
  bool published = false;
  // A named Visit, not the bare lambda: passed directly, the lambda would become a temporary
  // std::function, gone before Walk calls it through the reference.
  const Visit found = [&published](const XCPPublishedValue&) { published = true; };
  PublishedWalk walk(daq, found);
  // Addresses ending in 4, 5, 6 or 7 are all looked up as the one ending in 4.
  walk.Narrow(address & ~3u);
  walk.Walk();
  return published;
}

}  // namespace kordal::comms
