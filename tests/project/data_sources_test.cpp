// The data-source list: the numbering the user's commands use skips the acquisition's own
// source, the list's own numbering does not; deletion unlinks, frees and renumbers.
#include "project/data_sources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "diagram/data_source.h"
#include "tests/support/channel_fixtures.h"

namespace {

// A source owning a one-channel file with data and an analysis set with one configuration:
// everything DeleteDataSource must free (AddressSanitizer reports what it leaves).
DataSource* NewSource(const std::string& name, bool acquisition = false) {
  auto* source = new DataSource;
  source->display_name = name;
  source->acquisition = acquisition ? 1 : 0;
  source->file = CrankFile(2).release();
  source->analysis = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
  source->analysis->configs = static_cast<AnalysisConfig*>(std::calloc(1, sizeof(AnalysisConfig)));
  source->analysis->number_of_configs = 1;
  AnalysisConfig& config = source->analysis->configs[0];
  config.cycles = 2;
  config.number_of_types = Number_Of_Analysis_Types();
  config.requested = static_cast<uint8_t*>(std::calloc(config.number_of_types, 1));
  return source;
}

class DataSourceListTest : public ::testing::Test {
 protected:
  void SetUp() override { Initialise_Analysis_Types(); }
  void TearDown() override {
    while (head_) {
      DataSource* next = head_->next;
      kordal::project::FreeDataSource(head_);
      head_ = next;
    }
    Free_Analysis_Types();
  }
  // Builds the list from names; "DAQ" is the acquisition's own source.
  void Build(const std::vector<std::string>& names) {
    DataSource** tail = &head_;
    for (const std::string& name : names) {
      *tail = NewSource(name, name == "DAQ");
      if (name == "DAQ") acquisition_ = *tail;
      tail = &(*tail)->next;
    }
  }
  std::string Found(int32_t n) const {
    const DataSource* s = kordal::project::FindDataSource(head_, acquisition_, n);
    return s ? s->display_name : "null";
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const DataSource* s = head_; s; s = s->next) names.push_back(s->display_name + "@" + std::to_string(s->index));
    return names;
  }

  DataSource* head_ = nullptr;
  DataSource* acquisition_ = nullptr;
};

TEST_F(DataSourceListTest, FindCountsOnlyTheSourcesOtherThanTheAcquisitions) {
  const struct {
    std::vector<std::string> list;
    int32_t n;
    const char* found;
  } cases[] = {
      {{"DAQ"}, 0, "null"},
      {{"DAQ", "A", "B"}, 0, "A"},
      {{"DAQ", "A", "B"}, 1, "B"},
      {{"DAQ", "A", "B"}, 2, "null"},
      {{"DAQ", "A", "B"}, -1, "null"},
      {{"A", "DAQ", "B"}, 1, "B"},
      {{"A", "B"}, 1, "B"},
      {{}, 0, "null"},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    acquisition_ = nullptr;
    Build(c.list);
    EXPECT_EQ(Found(c.n), c.found) << "n = " << c.n << " in a list of " << c.list.size();
  }
}

TEST_F(DataSourceListTest, RenumberingCountsTheAcquisitionsSourceToo) {
  Build({"DAQ", "A", "B"});
  RenumberDataSources(head_);
  EXPECT_EQ(Names(), (std::vector<std::string>{"DAQ@0", "A@1", "B@2"}));
  // The commands' number of A is 0, its place in the list 1.
  EXPECT_EQ(kordal::project::FindDataSource(head_, acquisition_, 0)->index, 1);
  RenumberDataSources(nullptr);
}

TEST_F(DataSourceListTest, DeleteUnlinksFreesAndRenumbers) {
  Build({"DAQ", "A", "B", "C"});
  RenumberDataSources(head_);
  EXPECT_TRUE(kordal::project::DeleteDataSource(&head_, head_->next->next));  // B
  EXPECT_EQ(Names(), (std::vector<std::string>{"DAQ@0", "A@1", "C@2"}));
  EXPECT_TRUE(kordal::project::DeleteDataSource(&head_, head_));  // the head itself
  EXPECT_EQ(Names(), (std::vector<std::string>{"A@0", "C@1"}));

  DataSource* stranger = NewSource("X");
  EXPECT_FALSE(kordal::project::DeleteDataSource(&head_, stranger));
  EXPECT_FALSE(kordal::project::DeleteDataSource(&head_, nullptr));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A@0", "C@1"}));
  kordal::project::FreeDataSource(stranger);

  // A closed source keeps its node without a data file.
  DataSource* closed = head_->next;
  FileDataDeleter()(closed->file);
  closed->file = nullptr;
  EXPECT_TRUE(kordal::project::DeleteDataSource(&head_, closed));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A@0"}));
  kordal::project::FreeDataSource(nullptr);
}

}  // namespace
