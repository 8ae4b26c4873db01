// The Edit Channel preview's copy without a window: what it copies, its cycle count, and that
// every refresh starts again from the stored data.
#include "dialogs/channel_preview.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "analysis/filedata.h"
#include "analysis/filters.h"
#include "tests/support/channel_fixtures.h"

using namespace kordal::dialogs;

namespace {

TEST(ChannelPreview, CopiesTheChannelWithItsUntouchedTwin) {
  struct Case {
    uint32_t cycles;
    int32_t cycleCount;
  };
  for (const Case& c : {Case{100, 100}, Case{1, 1}}) {
    FilePtr file = CrankFile(c.cycles, 2);
    ChannelPreview preview;
    ASSERT_TRUE(preview.Build(file.get(), &file->channels[1]));
    EXPECT_EQ(preview.CycleCount(), c.cycleCount);
    const FileData* copy = preview.Source()->file;
    ASSERT_EQ(copy->number_of_channels, 2u);
    EXPECT_STREQ(copy->channels[0].name, "P2");
    EXPECT_STREQ(copy->channels[1].name, "P2 Original");
    EXPECT_EQ(preview.Source()->display_name, "Edit Channel");
    EXPECT_EQ(preview.Source()->file_name, "Edit Channel");
    EXPECT_EQ(preview.Working(), &copy->channels[0]);
  }
}

TEST(ChannelPreview, NoCopyWithoutDataOrOutsideTheFile) {
  FilePtr file = CrankFile(3, 1);
  ChannelData outside = file->channels[0];  // the same data, but not one of the file's channels
  ChannelPreview preview;
  EXPECT_FALSE(preview.Build(file.get(), &outside));
  EXPECT_FALSE(preview.HasCopy());
  EXPECT_EQ(preview.CycleCount(), -1);
  EXPECT_NE(preview.Source(), nullptr);
  float* data = file->channels[0].data;
  file->channels[0].data = nullptr;
  EXPECT_FALSE(preview.Build(file.get(), &file->channels[0]));
  file->channels[0].data = data;
  preview.Process(1000);  // nothing to do, and no fault
}

TEST(ChannelPreview, EveryRefreshStartsFromTheStoredData) {
  FilePtr file = CrankFile(5, 1);
  ChannelPreview preview;
  ASSERT_TRUE(preview.Build(file.get(), &file->channels[0]));
  ChannelData& working = *preview.Working();
  working.offset_config.type = 1;  // a fixed offset: every sample + 2.5
  working.offset_config.fixed_value = 2.5f;
  preview.Process(1000);
  preview.Process(1000);
  const uint32_t samples = working.samples_per_cycle;
  for (uint32_t cycle = 0; cycle < 5; ++cycle)
    for (uint32_t j = 0; j < samples; j += 97)
      EXPECT_FLOAT_EQ(working.data[cycle * samples + j], 1000.0f * cycle + j + 2.5f) << cycle << " " << j;

  // A filter applied at two refreshes equals the filter applied once to the stored data.
  working.offset_config.type = 0;
  working.filter = FilterConfig{5, 2000, 0, 0};
  preview.Process(1000);
  preview.Process(1000);
  FilePtr once = CrankFile(5, 1);
  once->channels[0].filter = working.filter;
  once->channels[0].filter.filtered = 0;
  ASSERT_TRUE(Filter_Channel(once.get(), 0, 1000));
  EXPECT_EQ(std::memcmp(working.data, once->channels[0].data, sizeof(float) * samples * 5), 0);
  // The twin is never processed.
  const ChannelData& twin = preview.Source()->file->channels[1];
  EXPECT_FLOAT_EQ(twin.data[samples + 3], 1003.0f);
}

}  // namespace
