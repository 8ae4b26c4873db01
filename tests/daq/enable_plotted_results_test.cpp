#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "analysis/analysis_collection.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"

namespace {

// Four analysed channels in two cylinder groups, {0, 1} and {2, 3}; group 1 is the
// selected pressure group. Channel c holds state c for every type, so channel 3 is the only
// one whose results may be raised.
class EnablePlottedResultsTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kTypes = 140;
  void SetUp() override {
    for (uint32_t c = 0; c < 4; ++c) {
      states_[c].assign(kTypes, static_cast<uint8_t>(c));
      configs_[c].channel = c;
      configs_[c].requested = states_[c].data();
      configs_[c].number_of_types = kTypes;
    }
    groups_[0].members = members_[0];
    groups_[0].number_of_members = 2;
    groups_[1].members = members_[1];
    groups_[1].number_of_members = 2;
    collection_.configs = configs_;
    collection_.number_of_configs = 4;
    collection_.groups = groups_;
    collection_.number_of_groups = 2;
    source_.analysis = &collection_;
    daq_->daq_source = &source_;
    daq_->pressure_group = 1;
    daq_->pressure_group_found = 1;
  }
  // Every (channel, type) whose state is 4.
  std::vector<std::pair<uint32_t, uint32_t>> Raised() const {
    std::vector<std::pair<uint32_t, uint32_t>> raised;
    for (uint32_t c = 0; c < 4; ++c)
      for (uint32_t t = 0; t < kTypes; ++t)
        if (states_[c][t] == 4) raised.emplace_back(c, t);
    return raised;
  }
  void RaiseAll(uint32_t c) { states_[c].assign(kTypes, 3); }

  std::unique_ptr<DAQStructure> daq_ = std::make_unique<DAQStructure>();
  DataSource source_;
  AnalysisCollection collection_{};
  AnalysisConfig configs_[4]{};
  StatisticsGroup groups_[2]{};
  uint32_t members_[2][2] = {{0, 1}, {2, 3}};
  std::vector<uint8_t> states_[4];
};

TEST_F(EnablePlottedResultsTest, OneResultOnlyAboveStateTwo) {
  daq_->EnablePlottedResults(2, 0, 5, 3);
  daq_->EnablePlottedResults(2, 3, 7, 2);       // state 2 stays
  daq_->EnablePlottedResults(2, 0, kTypes, 3);  // beyond the channel's types
  daq_->EnablePlottedResults(2, -1, 9, 3);      // the plain values need no statistics
  EXPECT_EQ(Raised(), (std::vector<std::pair<uint32_t, uint32_t>>{{3, 5}}));
  EXPECT_EQ(states_[2][7], 2);
}

TEST_F(EnablePlottedResultsTest, GroupSelectorMarksTheWholeCylinderGroup) {
  RaiseAll(0);
  RaiseAll(1);
  daq_->EnablePlottedResults(2, 21, 5, 1);
  EXPECT_EQ(Raised(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 5}, {1, 5}}));
}

TEST_F(EnablePlottedResultsTest, EngineParametersMarkTheirResultsInTheSelectedGroup) {
  RaiseAll(0);
  RaiseAll(2);
  for (uint32_t parameter : {10u, 11u, 12u, 20u, 13u}) daq_->EnablePlottedResults(4, -1, parameter, 0);
  EXPECT_EQ(Raised(), (std::vector<std::pair<uint32_t, uint32_t>>{
                          {2, 56}, {2, 59}, {2, 60}, {2, 130}, {3, 56}, {3, 59}, {3, 60}, {3, 130}}));
}

TEST_F(EnablePlottedResultsTest, NothingWithoutSelectedGroupOrLiveAnalysis) {
  daq_->pressure_group_found = 0;
  daq_->EnablePlottedResults(4, -1, 10, 0);
  daq_->pressure_group_found = 1;
  daq_->EnablePlottedResults(1, 0, 5, 3);  // a raw channel
  source_.analysis = nullptr;
  daq_->EnablePlottedResults(2, 0, 5, 3);
  daq_->daq_source = nullptr;
  daq_->EnablePlottedResults(2, 0, 5, 3);
  EXPECT_TRUE(Raised().empty());
}

}  // namespace
