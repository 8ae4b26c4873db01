// The unique id of a data source depends on its two names only.
#include "project/unique_id.h"

#include <gtest/gtest.h>

#include <string>

#include "diagram/data_source.h"
#include "tests/support/log_capture.h"

namespace {

TEST(UniqueId, AcquisitionSourceGivesTheStoredConstant) {
  LogCapture capture;
  DataSource source;
  source.file_name = "DAQ";
  source.display_name = "Data Acquisition";
  CalcUniqueID(&source);
  EXPECT_EQ(source.unique_id, 0x94665393u);
  EXPECT_EQ(source.unique_id, kAcquisitionSourceId);
  EXPECT_TRUE(capture.Contains("UniqueID: 94665393 (DAQ/Data Acquisition)"));
}

TEST(UniqueId, EachNonAsciiCharacterCountsAsOneUnderscore) {
  EXPECT_EQ(UniqueIdOf("M\xC3\xBCller.dat", "x"), UniqueIdOf("M_ller.dat", "x"));
  EXPECT_NE(UniqueIdOf("a", "b"), UniqueIdOf("b", "a"));
}

TEST(UniqueId, NamesBeyondTheBufferAreCut) {
  const std::string long_name(5000, 'a');
  EXPECT_EQ(UniqueIdOf(long_name, "x"), UniqueIdOf(long_name.substr(0, 4098), "x"));
}

TEST(UniqueId, NullSourceIsIgnored) { CalcUniqueID(nullptr); }

}  // namespace
