// The ATI VISION channel page without its window: the DAQ rates, the OK checks and the
// write-back, and the pick of a data item through the scriptable automation fake.
#include "dialogs/daq_channel/vision_channel_page_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/fake_automation.h"

namespace {

using kordal::automation::FakeAutomation;
using kordal::automation::Variant;

std::string Same(const char* text) { return text; }

TEST(VisionChannelPage, RatesShowTheirStoredCodes) {
  const std::vector<std::string> items = kordal::dialogs::VisionRateItems();
  ASSERT_EQ(items.size(), 22u);
  const struct {
    uint32_t code;
    const char* entry;
  } cases[] = {{2, "1 ms"}, {5, "10 ms"}, {15, "Event 1"}, {17, "Event 3"}, {23, "Event 9"}};
  for (const auto& c : cases) {
    const int selection = kordal::dialogs::VisionRateSelection(c.code);
    ASSERT_GE(selection, 0) << c.code;
    EXPECT_EQ(items[static_cast<std::size_t>(selection)], c.entry) << c.code;
  }
  EXPECT_EQ(kordal::dialogs::VisionRateSelection(1), -1);
  EXPECT_EQ(kordal::dialogs::VisionRateSelection(24), -1);
}

kordal::dialogs::VisionChannelPageValues Passing() {
  kordal::dialogs::VisionChannelPageValues values;
  values.rate_selection = 13;  // "Event 1"
  values.variable_type = 21;
  values.devices = {{"ECU [Base]", "ECU", "c:/ecu.vst"}, {"TCU [Gear]", "TCU", "c:/tcu.vst"}};
  values.device_selection = 1;
  values.segment_selection = 2;
  values.channel_name = "Lambda";
  values.parameter = "Engine.Lambda";
  values.description = "Lambda \xC2\xB0";  // a degree sign becomes "_"
  values.units = "-";
  return values;
}

TEST(VisionChannelPage, ChecksGiveTheirBoxesInOrder) {
  const char* const rate = "You must select a valid DAQ rate";
  const char* const type = "VISION did not return a valid variable type";
  const char* const device = "You must select a valid device";
  const char* const segment = "You must specify a valid segment";
  auto with = [](auto change) {
    kordal::dialogs::VisionChannelPageValues values = Passing();
    change(values);
    return values;
  };
  using V = kordal::dialogs::VisionChannelPageValues;
  const struct {
    V values;
    std::vector<std::string> boxes;
  } cases[] = {
      {Passing(), {}},
      {with([](V& v) { v.variable_type = 30; }), {}},
      {with([](V& v) { v.variable_type = 22; }), {type}},
      {with([](V& v) { v.segment_selection = 6; }), {segment}},
      {with([](V& v) { v.devices[1].name.clear(); }), {device}},
      {with([](V& v) {
         v.rate_selection = -1;
         v.device_selection = -1;
         v.segment_selection = -1;
       }),
       {rate, device, segment}},
  };
  for (const auto& c : cases) EXPECT_EQ(kordal::dialogs::CheckVisionChannel(c.values, 6, Same), c.boxes);
}

TEST(VisionChannelPage, WriteBackStoresCodeDeviceAndAsciiTexts) {
  VisionChannel record{};
  kordal::dialogs::WriteVisionChannel(Passing(), &record);
  EXPECT_EQ(record.rate_code, 15u);
  EXPECT_EQ(record.variable_type, 21u);
  EXPECT_STREQ(record.device, "TCU");
  EXPECT_STREQ(record.data_item, "Engine.Lambda");
  EXPECT_STREQ(record.name, "Lambda");
  EXPECT_STREQ(record.description, "Lambda _");
  EXPECT_EQ(record.segment, 2u);
}

class VisionPickTest : public ::testing::Test {
 protected:
  void SetUp() override { kordal::automation::SetServerRegistry(&fake_); }
  void TearDown() override { kordal::automation::SetServerRegistry(nullptr); }

  void Strategy(Variant open_result, Variant answer, std::optional<int64_t> item_type) {
    auto strategy = fake_.AddServer("Vision.StrategyFileInterface");
    strategy->SetMethod("Open", open_result);
    strategy->SetMethod("ShowSelectDataItemDialog", answer);
    if (item_type) {
      auto item = fake_.NewObject("item");
      item->SetProperty("Type", *item_type);
      item->SetProperty("Comments", std::string("Engine speed"));
      item->SetProperty("EngineeringUnits", std::string("rpm"));
      strategy->SetMethod("FindOrSearchDataItem", item);
    } else {
      strategy->SetMethod("FindOrSearchDataItem", Variant{});
    }
  }
  std::optional<kordal::dialogs::VisionItemPick> Pick() {
    return kordal::dialogs::PickVisionDataItem("c:/ecu.vst", [this](const std::string& t) { warnings_.push_back(t); },
                                               Same);
  }

  FakeAutomation fake_;
  std::vector<std::string> warnings_;
};

TEST_F(VisionPickTest, ItemTypesGiveVariableTypes) {
  const int64_t types[][2] = {{3, 20}, {4, 21}, {7, 30}, {5, 20}};
  for (const auto& t : types) {
    Strategy(int64_t{0}, std::string("Engine.Speed"), t[0]);
    const auto pick = Pick();
    ASSERT_TRUE(pick) << t[0];
    EXPECT_TRUE(pick->item_found);
    EXPECT_EQ(pick->variable_type, static_cast<uint32_t>(t[1])) << t[0];
    EXPECT_EQ(pick->parameter, "Engine.Speed");
    EXPECT_EQ(pick->description, "Engine speed");
    EXPECT_EQ(pick->units, "rpm");
  }
  EXPECT_EQ(fake_.CallsStartingWith("Vision.StrategyFileInterface.Open").front(),
            "Vision.StrategyFileInterface.Open(\"c:/ecu.vst\")");
}

TEST_F(VisionPickTest, FailuresPickNothing) {
  Strategy(int64_t{0}, std::string(""), 3);  // the user cancelled
  EXPECT_FALSE(Pick());
  Strategy(int64_t{4}, std::string("Engine.Speed"), 3);  // VISION's error code
  EXPECT_FALSE(Pick());
  EXPECT_TRUE(warnings_.empty());
  fake_.FailMember("Vision.StrategyFileInterface.Open");
  EXPECT_FALSE(Pick());
  EXPECT_EQ(warnings_, std::vector<std::string>{"Could not load .vst file"});
}

TEST_F(VisionPickTest, ItemNotFoundKeepsOnlyTheName) {
  Strategy(int64_t{0}, std::string("Engine.Speed"), std::nullopt);
  const auto pick = Pick();
  ASSERT_TRUE(pick);
  EXPECT_FALSE(pick->item_found);
  EXPECT_EQ(pick->parameter, "Engine.Speed");
}

}  // namespace
