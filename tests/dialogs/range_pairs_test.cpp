// Every range a settings grid holds as two rows (a start and a finish, a minimum and a maximum,
// a lower and an upper end) is one its OK refuses upside down: a new range of two rows that is
// not in its grid's list of pairs would be stored upside down without a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_types.h"
#include "dialogs/advanced_settings_table.h"
#include "dialogs/analysis_settings_table.h"
#include "dialogs/channel_grid_model.h"
#include "tests/dialogs/channel_file_fixture.h"

using namespace kordal::dialogs;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The ranges of two rows among `names`: a name with a range's first word and the same name with
// its second word in its place.
Pairs TwoRowRanges(const std::vector<std::string>& names) {
  static const std::pair<const char*, const char*> kEnds[] = {
      {"Start", "Finish"}, {"Minimum", "Maximum"}, {"Lower", "Upper"}};
  Pairs ranges;
  for (const std::string& name : names)
    for (const auto& [first, second] : kEnds)
      if (const size_t at = name.find(first); at != std::string::npos) {
        const std::string partner = name.substr(0, at) + second + name.substr(at + std::string(first).size());
        if (std::find(names.begin(), names.end(), partner) != names.end()) ranges.emplace_back(name, partner);
      }
  return ranges;
}

Pairs Listed(std::span<const kordal::util::RangePair> pairs) {
  Pairs listed;
  for (const kordal::util::RangePair& pair : pairs) listed.emplace_back(pair.first, pair.second);
  return listed;
}

template <typename Row>
std::vector<std::string> Names(std::span<const Row> rows) {
  std::vector<std::string> names;
  for (const Row& row : rows) names.emplace_back(row.name);
  return names;
}

void ExpectEveryRangeListed(const Pairs& ranges, const Pairs& listed) {
  EXPECT_FALSE(ranges.empty());
  for (const auto& range : ranges)
    EXPECT_NE(std::find(listed.begin(), listed.end(), range), listed.end())
        << range.first << " and " << range.second << " are not refused upside down";
}

TEST(TwoRowRanges, EveryRangeOfConfigureAnalysisAndAdvancedConfigIsRefusedUpsideDown) {
  ExpectEveryRangeListed(TwoRowRanges(Names(AnalysisSettingRows())), Listed(AnalysisSettingPairs()));
  ExpectEveryRangeListed(TwoRowRanges(Names(AdvancedSettingRows())), Listed(AdvancedSettingPairs()));
}

class ChannelRanges : public channel_dialog_test::ChannelFileTest {};

// With every window and band shown: an offset by a reference channel's window, a start of
// combustion from an edge, a band-pass filter.
TEST_F(ChannelRanges, EveryRangeOfAChannelsPropertiesIsRefusedUpsideDown) {
  Add({{"CYLPR1", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR}});
  ChannelData& channel = file_->channels[0];
  channel.offset_config.type = 3;
  channel.soc_config.type = 2;
  channel.filter.type = 7;
  ChannelGridModel model(file_.get(), &channel, {});
  model.Populate();
  std::vector<std::string> shown;
  for (const GridRow& row : model.Rows())
    if (model.Visible(row.name)) shown.push_back(row.name);
  Pairs listed;
  for (const kordal::util::RangePair& pair : model.ShownRangePairs()) listed.emplace_back(pair.first, pair.second);
  ExpectEveryRangeListed(TwoRowRanges(shown), listed);
}

}  // namespace
