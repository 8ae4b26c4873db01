// The Edit DAQ Channel dialog without its window: titles and smallest sizes by mode, the clock
// page's tables, the record's name, and the rule a new channel name must pass.
#include "dialogs/daq_channel/edit_daq_channel_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "analysis/filedata.h"
#include "diagram/data_source.h"
#include "tests/daq/daq_fixture.h"

namespace {

using daq_test::Append;
using kordal::dialogs::ChannelNameAvailable;
using kordal::dialogs::EditorTitle;

TEST(EditDAQChannelModel, TitlesFollowTheMode) {
  struct Case {
    int mode;
    const char* title;
  };
  for (const Case& c :
       {Case{1, "Add Channel: \"CYLPR1\""}, Case{3, "Add Channel: \"CYLPR1\""}, Case{7, "Add Channel: \"CYLPR1\""},
        Case{9, "Add Channel: \"CYLPR1\""}, Case{2, "Edit Channel: \"CYLPR1\""}, Case{4, "Edit Channel: \"CYLPR1\""},
        Case{8, "Edit Channel: \"CYLPR1\""}, Case{10, "Edit Channel: \"CYLPR1\""}, Case{5, "Edit Clock"},
        Case{6, "Edit Trigger"}, Case{11, "Edit DAQ Channel"}, Case{0, "Edit DAQ Channel"},
        Case{-3, "Edit DAQ Channel"}})
    EXPECT_EQ(EditorTitle(c.mode, "CYLPR1", nullptr), c.title) << c.mode;
  EXPECT_EQ(EditorTitle(2, "", nullptr), "Edit Channel: \"\"");
  // A translation of the format keeps the name in its place.
  const kordal::dialogs::Translate german = [](const char* text) {
    return std::strcmp(text, "Add Channel: \"%s\"") == 0 ? std::string("Kanal \"%s\" anlegen") : std::string(text);
  };
  EXPECT_EQ(EditorTitle(1, "P%s1", german), "Kanal \"P%s1\" anlegen") << "the name is no format";
}

TEST(EditDAQChannelModel, TheClockAndTheTriggerAreTallerThanTheChannelPages) {
  for (int mode = 0; mode <= 11; ++mode) {
    const kordal::dialogs::EditorMinimumSize size = kordal::dialogs::MinimumSizeOf(mode);
    EXPECT_EQ(size.width, 385) << mode;
    EXPECT_EQ(size.height, mode == 5 || mode == 6 ? 550 : 400) << mode;
  }
}

TEST(EditDAQChannelModel, TheResolutionsFallAndTheRatesRise) {
  const auto& resolutions = kordal::dialogs::kResolutionTable;
  const auto& rates = kordal::dialogs::kRateTable;
  EXPECT_EQ(resolutions.size(), 76u);
  EXPECT_EQ(rates.size(), 24u);
  EXPECT_TRUE(std::is_sorted(resolutions.rbegin(), resolutions.rend()));
  EXPECT_EQ(std::adjacent_find(resolutions.begin(), resolutions.end()), resolutions.end());
  EXPECT_TRUE(std::is_sorted(rates.begin(), rates.end()));
  EXPECT_EQ(std::adjacent_find(rates.begin(), rates.end()), rates.end());
  EXPECT_EQ(resolutions.front(), 20000u);
  EXPECT_EQ(resolutions.back(), 16u);
  EXPECT_EQ(rates.front(), 1000u);
  EXPECT_EQ(rates.back(), 2000000u);
  // 360 pulses a revolution is the boundary between the encoder's and the trigger wheel's lists.
  EXPECT_NE(std::find(resolutions.begin(), resolutions.end(), 360u), resolutions.end());
}

TEST(EditDAQChannelModel, TheNameIsReadFromTheRecordAndWrittenBackWithin63Bytes) {
  LSChannel record{};
  std::snprintf(record.name, sizeof record.name, "%s", "OILT");
  EXPECT_EQ(kordal::dialogs::RecordName(8, &record), "OILT");
  EXPECT_EQ(kordal::dialogs::RecordName(5, &record), "UNKNOWN");
  EXPECT_EQ(kordal::dialogs::RecordName(6, nullptr), "UNKNOWN");
  EXPECT_EQ(kordal::dialogs::RecordName(8, nullptr), "UNKNOWN");

  struct Case {
    std::string name;
    std::string stored;
  };
  const std::string long_name(70, 'x');
  // 62 ASCII bytes and a two-byte character would end at byte 64: the character is dropped.
  const std::string split = std::string(62, 'a') + "\xC3\xA9";
  for (const Case& c : {Case{"CYLPR1", "CYLPR1"}, Case{long_name, std::string(63, 'x')},
                        Case{split, std::string(62, 'a')}, Case{"", ""}}) {
    std::memset(record.name, '#', sizeof record.name);
    kordal::dialogs::WriteRecordName(7, &record, c.name);
    EXPECT_EQ(std::string(record.name), c.stored);
    EXPECT_EQ(record.name[63], '\0');
  }
  std::snprintf(record.name, sizeof record.name, "%s", "OILT");
  kordal::dialogs::WriteRecordName(5, &record, "CLOCK");
  EXPECT_STREQ(record.name, "OILT") << "the clock writes no record";
}

class ChannelNames : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    Name(Append(&daq().daq_channels)->name, "CYLPR1");
    Name(Append(&daq().daq_channels)->name, "CYLPR2");
    Name(Append(&daq().vision_channels)->name, "LAMBDA");
    Name(Append(&daq().ls_input_channels)->name, "OILT");
    Name(Append(&daq().ls_output_channels)->name, "FAN");
    Name(Append(&daq().can_input_channels)->name, "BOOST");
  }
  void TearDown() override {
    daq().daq_source = nullptr;
    if (source_.file != nullptr) {
      Release_FileData(source_.file);
      std::free(source_.file);
    }
    DaqTest::TearDown();
  }
  static void Name(char* field, const char* name) { std::snprintf(field, 64, "%s", name); }

  DataSource source_;
};

TEST_F(ChannelNames, ANewNameMustBeNonEmptyAndNoOtherChannelsInAnyCase) {
  // The live file also holds the channels the configuration adds itself.
  source_.file = Create_FileData();
  source_.file->number_of_channels = 1;
  source_.file->channels = static_cast<ChannelData*>(std::calloc(1, sizeof(ChannelData)));
  Initialise_Channel(&source_.file->channels[0]);
  Name(source_.file->channels[0].name, "Clock");
  daq().daq_source = &source_;
  struct Case {
    const char* own;
    const char* name;
    bool available;
  };
  for (const Case& c :
       {Case{"CYLPR1", "CYLPR3", true}, Case{"CYLPR1", "CYLPR1", true}, Case{"CYLPR1", "cylpr1", true},
        Case{"CYLPR1", "", false}, Case{"CYLPR1", "cylpr2", false}, Case{"CYLPR1", "Lambda", false},
        Case{"CYLPR1", "oilt", false}, Case{"CYLPR1", "FAN", false}, Case{"CYLPR1", "boost", false},
        Case{"CYLPR1", "CLOCK", false}, Case{"OILT", "OILT2", true}, Case{"", "NEW", true}, Case{"", "CYLPR2", false}})
    EXPECT_EQ(ChannelNameAvailable(daq(), c.own, c.name), c.available) << c.own << " -> " << c.name;
}

}  // namespace
