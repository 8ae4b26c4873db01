// The Edit Trigger dialog without its window: test codes and texts, the displayed channel and
// units, the reference results a channel offers, the channel a selection gives and OK's
// checks and write-back.
#include "dialogs/alarms/edit_trigger_model.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <initializer_list>
#include <string>

#include "tests/daq/daq_fixture.h"
#include "tests/dialogs/source_fixture.h"

namespace {

using kordal::dialogs::AcceptTrigger;
using kordal::dialogs::TriggerReadBack;
using kordal::dialogs::TriggerRefusal;

class EditTriggerModel : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    source_ = sources_.Add(
        "live", 0, {{"Cyl3", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, 1, 3}, {"Speed", ABSCISSA_CYCLE, CHANNEL_UNKNOWN}});
    std::snprintf(source_->file->channels[1].units, sizeof source_->file->channels[1].units, "rpm");
    std::snprintf(trigger_.channel_name, 64, "Cyl3");
    trigger_.test = ALARM_TEST_GREATER;
  }
  const FileData* file() const { return source_->file; }

  select_channels_test::SourceList sources_;
  DataSource* source_ = nullptr;
  AlarmTrigger trigger_{};
};

TEST(TriggerTests, CodesThreeAndFourReadAsOutsideAndInsideTheBand) {
  struct Case {
    uint32_t code;
    const char* text;
    uint32_t stored;
  };
  for (const Case& c :
       {Case{1, "<", 1}, Case{2, ">", 2}, Case{3, "!=", 3}, Case{4, "==", 4}, Case{7, "-", 2}, Case{0, "-", 2}}) {
    EXPECT_EQ(kordal::dialogs::TriggerTestText(c.code), c.text) << c.code;
    EXPECT_EQ(kordal::dialogs::TriggerTestCode(c.text), c.stored) << c.code;
  }
  EXPECT_EQ(kordal::dialogs::TriggerTestCode(""), 2u);
}

struct DecimalCase {
  const char* text;
  bool reads;
  float value;
};

void ExpectDecimals(std::initializer_list<DecimalCase> cases, const char* locale) {
  for (const DecimalCase& c : cases) {
    const auto value = kordal::dialogs::ReadDecimal(c.text);
    EXPECT_EQ(value.has_value(), c.reads) << c.text << " in " << locale;
    if (value) {
      EXPECT_FLOAT_EQ(*value, c.value) << c.text << " in " << locale;
    }
  }
}

TEST(TriggerNumbers, AWholeTextReadsAsADecimalNumber) {
  ExpectDecimals({{"120.0", true, 120.0f},
                  {"-0.5", true, -0.5f},
                  {"+2", true, 2.0f},
                  {"2e-3", true, 0.002f},
                  {"", false, 0},
                  {"1.5x", false, 0},
                  {"abc", false, 0},
                  {"1,5", false, 0},
                  {" 1", true, 1.0f},
                  {"0x10", false, 0},
                  {"inf", false, 0},
                  {"nan", false, 0},
                  {"1e99", false, 0}},
                 "C");
}

// The dialog shows its numbers as the user's locale writes them, and reads them so.
TEST(TriggerNumbers, ADecimalCommaReadsUnderAGermanLocale) {
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "no de_DE.UTF-8 locale: scripts/setup builds it";
  ExpectDecimals({{"1,5", true, 1.5f}, {"-0,25", true, -0.25f}, {"120", true, 120.0f}, {"1.5", false, 0}}, "de_DE");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(EditTriggerModel, AResultTriggerShowsTheResultNameAndUnitsAPlainOneTheChannels) {
  trigger_.source = PLOT_ANALYSIS;
  std::snprintf(trigger_.result_name, 64, "BURN_ANGLE_50");
  kordal::dialogs::TriggerShown shown = kordal::dialogs::ShowTrigger(file(), trigger_);
  EXPECT_EQ(shown.channel, "MFB50_3");
  EXPECT_EQ(shown.units, "deg");
  std::snprintf(trigger_.channel_name, 64, "Speed");
  trigger_.source = PLOT_DATA;
  shown = kordal::dialogs::ShowTrigger(file(), trigger_);
  EXPECT_EQ(shown.channel, "Speed");
  EXPECT_EQ(shown.units, "rpm");
  std::snprintf(trigger_.channel_name, 64, "Gone");
  shown = kordal::dialogs::ShowTrigger(file(), trigger_);
  EXPECT_EQ(shown.channel, "Gone");
  EXPECT_EQ(shown.units, "");
}

TEST_F(EditTriggerModel, TheReferenceListHoldsTheChannelsPerCycleResultsInRegistryOrder) {
  const auto entries = kordal::dialogs::ReferenceEntries(file(), "Cyl3");
  ASSERT_FALSE(entries.empty());
  for (size_t n = 1; n < entries.size(); ++n) EXPECT_LT(entries[n - 1].type, entries[n].type);
  const uint32_t mfb50 = Find_Analysis_Type("BURN_ANGLE_50");
  bool listed = false;
  for (const auto& entry : entries) listed |= entry.type == mfb50 && entry.name == "MFB50_3";
  EXPECT_TRUE(listed);
  EXPECT_TRUE(kordal::dialogs::ReferenceEntries(file(), "Gone").empty()) << "no such channel";
  EXPECT_TRUE(kordal::dialogs::ReferenceEntries(nullptr, "Cyl3").empty()) << "no live file";
}

TEST_F(EditTriggerModel, AStoredReferenceLoadsOnlyWhenItIsStillRegistered) {
  trigger_.use_reference = 1;
  std::snprintf(trigger_.reference_name, 64, "BURN_ANGLE_50");
  EXPECT_EQ(kordal::dialogs::ShowTrigger(file(), trigger_).reference, Find_Analysis_Type("BURN_ANGLE_50"));
  std::snprintf(trigger_.reference_name, 64, "NO_LONGER_THERE");
  EXPECT_FALSE(kordal::dialogs::ShowTrigger(file(), trigger_).reference.has_value());
  trigger_.use_reference = 0;
  std::snprintf(trigger_.reference_name, 64, "BURN_ANGLE_50");
  EXPECT_FALSE(kordal::dialogs::ShowTrigger(file(), trigger_).reference.has_value());
}

TEST_F(EditTriggerModel, OkRefusesAMissingChannelOrReferenceAndOtherwiseWritesAndEnables) {
  const uint32_t mfb50 = Find_Analysis_Type("BURN_ANGLE_50");
  struct Case {
    const char* channel;
    bool multiplied;
    std::optional<uint32_t> reference;
    TriggerRefusal refusal;
  };
  for (const Case& c :
       {Case{"", false, std::nullopt, TriggerRefusal::kNoChannel},
        Case{"Cyl3", true, std::nullopt, TriggerRefusal::kNoReference},
        Case{"Cyl3", true, mfb50, TriggerRefusal::kNone}, Case{"Cyl3", false, mfb50, TriggerRefusal::kNone}}) {
    AlarmTrigger trigger{};
    trigger.value = 9.0f;
    TriggerReadBack read_back{c.channel, true, "==", c.multiplied, "120.0", "0.002", c.reference, "Alarm 3", "0.5"};
    EXPECT_EQ(AcceptTrigger(read_back, trigger), c.refusal) << c.channel << c.multiplied;
    if (c.refusal != TriggerRefusal::kNone) {
      EXPECT_EQ(trigger.enabled, 0) << "a refusal enables nothing";
      continue;
    }
    EXPECT_EQ(trigger.enabled, 1);
    EXPECT_EQ(trigger.absolute, 1);
    EXPECT_EQ(trigger.test, uint32_t{ALARM_TEST_NOT_EQUAL});
    EXPECT_FLOAT_EQ(trigger.value, c.multiplied ? 0.002f : 120.0f);
    EXPECT_EQ(trigger.use_reference, c.multiplied ? 1 : 0);
    EXPECT_STREQ(trigger.reference_name, c.multiplied ? "BURN_ANGLE_50" : "");
    EXPECT_EQ(trigger.reference_index, c.multiplied ? mfb50 : 0u);
    EXPECT_EQ(trigger.alarm_number, 3u);
    EXPECT_FLOAT_EQ(trigger.band, 0.5f);
  }
}

// A threshold or hysteresis OK cannot read is refused naming the field and the text (the trigger
// "PMAX1 > 0.0" once fired on every cycle after "abc"), in the user's locale; the trigger keeps
// its numbers.
TEST_F(EditTriggerModel, ANumberThatDoesNotReadIsRefusedNamingItsFieldAndTheTriggerKeepsItsNumbers) {
  struct Case {
    const char* locale;
    bool multiplied;
    const char* value;
    const char* band;
    const char* refusal;  // null: read
    float value_after;    // the trigger's numbers after OK's write-back
    float band_after;
  };
  const Case cases[] = {
      {"C", false, "abc", "0.5", "Value: \"abc\" is not a number.", 9.0f, 0.5f},
      {"C", false, "1,5", "0.5", "Value: \"1,5\" is not a number here: write it as 1.5.", 9.0f, 0.5f},
      {"C", true, "abc", "0.5", "Multiplier: \"abc\" is not a number.", 9.0f, 0.5f},
      {"C", false, "120", "x", "Hysteresis: \"x\" is not a number.", 120.0f, 4.0f},
      {"C", false, "120", "", "Hysteresis: \"\" is not a number.", 120.0f, 4.0f},
      {"C", false, "1e99", "0.5", "Value: \"1e99\" is not between -3.4028235e+38 and 3.4028235e+38.",
       9.0f, 0.5f},
      {"C", false, "120", "0.5", nullptr, 120.0f, 0.5f},
      {"de_DE.UTF-8", false, "1.5", "0,5", "Value: \"1.5\" is not a number here: write it as 1,5.", 9.0f, 0.5f},
      {"de_DE.UTF-8", false, "1,5", "0,5", nullptr, 1.5f, 0.5f},
  };
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.value + " " + c.band);
    ASSERT_NE(std::setlocale(LC_NUMERIC, c.locale), nullptr) << "no " << c.locale << ": scripts/setup builds it";
    AlarmTrigger trigger{};
    trigger.value = 9.0f;
    trigger.band = 4.0f;
    TriggerReadBack read_back{"Cyl3", false, "", c.multiplied, c.value, c.value, 1u, "", c.band};
    const std::optional<std::string> refusal = kordal::dialogs::UnreadableTriggerNumber(read_back, nullptr);
    const TriggerRefusal written = AcceptTrigger(read_back, trigger);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(written, TriggerRefusal::kNone);
    if (c.refusal == nullptr)
      EXPECT_FALSE(refusal) << refusal.value_or("");
    else
      EXPECT_EQ(refusal.value_or("read"), c.refusal);
    EXPECT_FLOAT_EQ(trigger.value, c.value_after);
    EXPECT_FLOAT_EQ(trigger.band, c.band_after);
  }
}

TEST_F(EditTriggerModel, OnlyASinglePlotOverCyclesIsTaken) {
  struct Case {
    int plots;
    uint32_t abscissa;
    bool taken;
  };
  for (const Case& c :
       {Case{1, ABSCISSA_CYCLE, true}, Case{1, ABSCISSA_CRANKANGLE, false}, Case{1, ABSCISSA_TIME, false},
        Case{2, ABSCISSA_CYCLE, false}, Case{0, ABSCISSA_CYCLE, false}}) {
    PlotData* plots = nullptr;
    for (int n = 0; n < c.plots; ++n) {
      PlotData* plot = select_channels_test::AppendBuiltPlot(&plots, source_, PLOT_DATA, 1, c.abscissa);
      if (plot->y_axis) plot->y_axis->abscissa_kind = c.abscissa;
    }
    AlarmTrigger trigger = trigger_;
    kordal::dialogs::TriggerShown shown{"Cyl3", "bar", std::nullopt};
    EXPECT_EQ(kordal::dialogs::TakeChannelChoice(plots, trigger, shown), c.taken) << c.plots << " " << c.abscissa;
    if (c.taken) {
      EXPECT_STREQ(trigger.channel_name, "Speed");
      EXPECT_EQ(trigger.source, uint32_t{PLOT_DATA});
      EXPECT_EQ(trigger.channel_index, 1u);
      EXPECT_EQ(shown.channel, plots->y_axis->name);
    } else {
      EXPECT_STREQ(trigger.channel_name, "Cyl3");
      EXPECT_EQ(shown.channel, "Cyl3");
    }
    FreePlotList(&plots);
  }
}

}  // namespace
