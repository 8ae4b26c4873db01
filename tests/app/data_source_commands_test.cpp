// The filter list of the data-source file dialogs, the format codes its filters stand for and
// the filter a format code preselects, and the formats whose own file is never written over.
#include "app/projects/data_source_commands.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kordal::app;

TEST(DataFileFilters, FourFiltersInOrder) {
  EXPECT_EQ(std::string(kDataFileWildcard),
            "All Supported (*.*)|*.*|AVL I-File (*.*)|*.*|Tamsen Data file (*.open)|*.open|NI TDMS (*.tdms)|*.tdms");
}

TEST(DataFileFilters, FormatOfEachFilter) {
  const struct {
    int filter;
    int32_t format;
  } cases[] = {{0, 0}, {1, 1}, {2, 16}, {3, 5}, {4, 0}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(FormatForDataFileFilter(c.filter), c.format) << c.filter;
}

TEST(DataFileFilters, FilterPreselectedByFormat) {
  const struct {
    int32_t format;
    int filter;
  } cases[] = {{1, 1}, {5, 3}, {16, 2}, {0, 0}, {2, 0}, {4, 0}, {17, 0}, {11, 0}};
  for (const auto& c : cases) EXPECT_EQ(DataFileFilterForFormat(c.format), c.filter) << c.format;
}

TEST(DataFileFilters, ArchivesAndTdmsAreNeverWrittenOver) {
  for (int32_t format : {2, 4, 5, 16, 17}) EXPECT_FALSE(SavesOverOwnFile(format)) << format;
  for (int32_t format : {0, 1, 11, 12, 13}) EXPECT_TRUE(SavesOverOwnFile(format)) << format;
}

}  // namespace
