// The project history as written to the registry: one key per slot up to the history's
// maximum, the slots past its entries emptied so that an older, longer history leaves
// nothing behind.
#include <gtest/gtest.h>
#include <wx/filehistory.h>
#include <wx/fileconf.h>
#include <wx/mstream.h>

#include "app/startup/kordal_rt.h"

namespace {

class FileHistoryTest : public ::testing::Test {
 protected:
  FileHistoryTest() : config_(empty_) {}
  wxString Slot(int n) const {
    wxString value = "<missing>";
    config_.Read(wxString::Format("/Project History/File%d", n), &value);
    return value;
  }
  wxMemoryInputStream empty_{"", 0};
  wxFileConfig config_;
  wxFileHistory history_{30, 1126};
};

TEST_F(FileHistoryTest, ThreeEntriesFillTheFirstThreeSlotsAndEmptyTheRest) {
  // A longer history written before: its names must not come back.
  for (int n = 1; n <= 30; ++n) config_.Write(wxString::Format("/Project History/File%d", n), "/old/stale.kpr");
  for (const char* path : {"/p/a.kpr", "/p/b.kpr", "/p/c.kpr"}) history_.AddFileToHistory(path);
  SaveFileHistory(&history_, &config_, "Project History");
  EXPECT_EQ(Slot(1), "/p/c.kpr");  // the most recent first
  EXPECT_EQ(Slot(2), "/p/b.kpr");
  EXPECT_EQ(Slot(3), "/p/a.kpr");
  for (int n = 4; n <= 30; ++n) EXPECT_EQ(Slot(n), "") << n;
  EXPECT_EQ(Slot(31), "<missing>");
}

TEST_F(FileHistoryTest, AnEmptyHistoryEmptiesEverySlot) {
  for (int n = 1; n <= 30; ++n) config_.Write(wxString::Format("/Project History/File%d", n), "/old/stale.kpr");
  SaveFileHistory(&history_, &config_, "Project History");
  for (int n = 1; n <= 30; ++n) EXPECT_EQ(Slot(n), "") << n;
  // The reader then offers no recent project.
  wxFileHistory read(30, 1126);
  LoadFileHistory(&read, &config_, "Project History");
  EXPECT_EQ(read.GetCount(), 0u);
}

}  // namespace
