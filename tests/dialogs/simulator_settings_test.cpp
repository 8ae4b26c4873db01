// The engine simulator's settings without a window: the choice lists, what each crank pattern
// fills in, the wrap of the trigger offset, the device text's limits, the output headings and
// row names, and the store of every setting with its narrowing and the atomic test switch.
#include "dialogs/simulator_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "daq/configuration_defaults.h"
#include "tests/daq/daq_fixture.h"

namespace {

using kordal::dialogs::PatternFillOf;
using kordal::dialogs::SimulatorDeviceText;
using kordal::dialogs::WrapTriggerOffset;

std::vector<int> Codes(std::span<const kordal::dialogs::SimulatorChoice> list) {
  std::vector<int> codes;
  for (const auto& choice : list) codes.push_back(choice.code);
  return codes;
}

TEST(SimulatorSettings, TheChoiceListsInTheirOrder) {
  EXPECT_EQ(Codes(kordal::dialogs::SimulatorTriggerChoices()), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(Codes(kordal::dialogs::SimulatorPatternChoices()),
            (std::vector<int>{1, 2, 21, 3, 4, 5, 10, 12, 13, 14, 15, 17, 19, 20, 22, 23, 24}));
  EXPECT_EQ(Codes(kordal::dialogs::SimulatorStrokeChoices()), (std::vector<int>{2, 4}));
  EXPECT_EQ(Codes(kordal::dialogs::SimulatorEdgeChoices()), (std::vector<int>{10171, 10280}));
  EXPECT_EQ(Codes(kordal::dialogs::SimulatorAnalogueSignalChoices()),
            (std::vector<int>{2, 10, 14, 1001, 15, 12, 1000, 1007, 1003, 1004, 5, 0}));
  EXPECT_EQ(Codes(kordal::dialogs::SimulatorDigitalSignalChoices()),
            (std::vector<int>{16, 10, 14, 1006, 1001, 1005, 1002, 15, 1008, 0}));
  EXPECT_STREQ(kordal::dialogs::SimulatorPatternChoices()[5].text, "36-2-2-2");
  EXPECT_STREQ(kordal::dialogs::SimulatorTriggerChoices()[2].text, "Always Sync (1st Rev)");
}

TEST(SimulatorSettings, EachPatternFillsItsResolutionMissingTeethAndTwoTheirTriggerOffset) {
  struct Case {
    int pattern;
    long resolution, missing;
    std::optional<double> offset;
  };
  for (const Case& c : {Case{5, 36, 2, 20.0}, Case{24, 24, 2, 345.0}, Case{14, 36, 0, {}}, Case{1, 1800, 0, {}},
                        Case{22, 1800, 0, {}}, Case{23, 1800, 0, {}}, Case{2, 60, 2, {}}, Case{21, 60, 3, {}},
                        Case{19, 60, 2, {}}, Case{20, 12, 0, {}}, Case{12, 153, 1, {}}}) {
    const auto fill = PatternFillOf(c.pattern);
    ASSERT_TRUE(fill.has_value()) << c.pattern;
    EXPECT_EQ(fill->resolution, c.resolution) << c.pattern;
    EXPECT_EQ(fill->missing_teeth, c.missing) << c.pattern;
    EXPECT_EQ(fill->trigger_offset, c.offset) << c.pattern;
  }
  for (const int unoffered : {0, 6, 7, 8, 9, 11, 16, 18, 25}) EXPECT_FALSE(PatternFillOf(unoffered)) << unoffered;
}

TEST(SimulatorSettings, TheTriggerOffsetWrapsIntoZeroTo360) {
  struct Case {
    double entered, stored;
  };
  for (const Case& c : {Case{370, 10}, Case{-10, 350}, Case{360, 360}, Case{720, 360}, Case{-360, 0}, Case{0, 0},
                        Case{90, 90}, Case{1090.5, 10.5}})
    EXPECT_DOUBLE_EQ(WrapTriggerOffset(c.entered), c.stored) << c.entered;
}

TEST(SimulatorSettings, TheDeviceKeepsNineteenCharactersInWindows1252) {
  struct Case {
    std::string typed, stored;
  };
  for (const Case& c : {Case{"Dev1", "Dev1"}, Case{std::string(19, 'x'), std::string(19, 'x')},
                        Case{std::string(25, 'y'), std::string(19, 'y')},
                        Case{"Dev\xE2\x88\x9A"
                             "2",
                             "Dev_2"},                         // U+221A has no Windows-1252 form
                        Case{"Ger\xC3\xA4t", "Ger\xC3\xA4t"},  // a-umlaut has one
                        Case{std::string(18, 'z') + "\xC3\xA4", std::string(18, 'z')}})  // 20 bytes: cut whole
    EXPECT_EQ(SimulatorDeviceText(c.typed), c.stored) << c.typed;
}

TEST(SimulatorSettings, OutputHeadingsAndRowNames) {
  using kordal::dialogs::SimulatorOutputHeading;
  EXPECT_EQ(SimulatorOutputHeading(1, "Dev2", "Analogue", "Digital"), "Analogue: /Dev2/ao0");
  EXPECT_EQ(SimulatorOutputHeading(4, "Dev2", "Analogue", "Digital"), "Analogue: /Dev2/ao3");
  EXPECT_EQ(SimulatorOutputHeading(5, "Dev2", "Analogue", "Digital"), "Digital: /Dev2/port0/line0");
  EXPECT_EQ(SimulatorOutputHeading(12, "Dev2", "Analogue", "Digital"), "Digital: /Dev2/port0/line7");
  EXPECT_EQ(kordal::dialogs::SimulatorOutputRowName(7, "TDC Offset"), "Channel 7 TDC Offset");
  std::vector<std::string> names;
  for (const auto& row : kordal::dialogs::SimulatorRows()) names.emplace_back(row.name);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "Simulator Device", "Simulator Trigger", "Simulator Speed", "Simulator Encoder Type",
                       "Encoder Resolution", "Missing Teeth", "Trigger Offset", "Simulator Number Of Strokes",
                       "Force All Stats Calculations", "Force TDC Out-of-sync", "Simulator Tooth Ratio",
                       "Simulator Tooth Edge", "Simulator Tooth Noise"}));
}

class SimulatorStore : public daq_test::DaqTest {};

TEST_F(SimulatorStore, EverySettingGoesToItsFieldNarrowedAndWrapped) {
  SetAcquisitionDefaults(&daq());
  kordal::dialogs::SimulatorSettings s = kordal::dialogs::ReadSimulatorSettings(daq());
  EXPECT_EQ(s.device, "Dev1");
  EXPECT_EQ(s.outputs[1].tdc_offset, 540.0);
  EXPECT_EQ(s.outputs[11].type, 1002);
  s.device = "Dev2";
  s.trigger = 3;
  s.speed = 1234.56789;
  s.pattern = 5;
  s.resolution = 36;
  s.missing_teeth = 2;
  s.trigger_offset = 370;
  s.strokes = 2;
  s.force_all_stats = true;
  s.force_tdc_out_of_sync = true;
  s.tooth_ratio = 0.25;
  s.tooth_edge = 10280;
  s.tooth_noise = 100;
  for (int i = 0; i < 12; ++i) s.outputs[i] = {1001, 10.0 * i, 2.0 * i, -1.0 * i};
  kordal::dialogs::StoreSimulatorSettings(s, &daq());
  const DAQStructure& d = daq();
  EXPECT_STREQ(d.sim_device, "Dev2");
  EXPECT_EQ(d.sim_trigger, 3);
  EXPECT_EQ(d.sim_speed, 1234.56789f);
  EXPECT_EQ(d.sim_encoder_type, 5);
  EXPECT_EQ(d.sim_encoder_resolution, 36u);
  EXPECT_EQ(d.sim_missing_teeth, 2u);
  EXPECT_EQ(d.sim_trigger_offset, 10.0f);
  EXPECT_EQ(d.sim_strokes, 2);
  EXPECT_EQ(d.force_all_stats, 1);
  EXPECT_EQ(d.force_tdc_out_of_sync.load(), 1);
  EXPECT_EQ(d.sim_tooth_ratio, 0.25f);
  EXPECT_EQ(d.sim_tooth_edge, 10280);
  EXPECT_EQ(d.sim_tooth_noise, 100);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(d.sim_channel_type[i], 1001u) << i;
    EXPECT_EQ(d.sim_channel_tdc_offset[i], 10.0f * i) << i;
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d.sim_channel_gain[i], 2.0 * i) << i;
    EXPECT_EQ(d.sim_channel_offset[i], -1.0 * i) << i;
  }

  // A device of 19 characters whole, with its terminator; the store of a null record nothing.
  s.device = "ABCDEFGHIJKLMNOPQRS";
  kordal::dialogs::StoreSimulatorSettings(s, &daq());
  EXPECT_EQ(std::string(d.sim_device, sizeof d.sim_device), std::string("ABCDEFGHIJKLMNOPQRS") + '\0');
  kordal::dialogs::StoreSimulatorSettings(s, nullptr);
}

TEST_F(SimulatorStore, TheOutOfSyncSwitchCopiesWithTheRecord) {
  daq().force_tdc_out_of_sync = 1;
  DAQPersistent copy = static_cast<const DAQPersistent&>(daq());
  EXPECT_EQ(copy.force_tdc_out_of_sync.load(), 1);
  copy.force_tdc_out_of_sync = 0;
  static_cast<DAQPersistent&>(daq()) = copy;
  EXPECT_EQ(daq().force_tdc_out_of_sync.load(), 0);
}

}  // namespace
