// The alarm settings panel without its window: what the controls show of an alarm, how the
// read-back stores edited texts, flags, the digital output and the alarm to clear, the alarm
// choice's entries and the line a digital output keeps on another device.
#include "dialogs/shared/alarm_settings_model.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using kordal::dialogs::AlarmNumberField;

using kordal::dialogs::AlarmSettingsReadBack;
using kordal::dialogs::ShowAlarmSettings;
using kordal::dialogs::StoreAlarmSettings;

// Holds one alarm and one device. The tests fill the controls from alarm_ with ShowAlarmSettings,
// change the read-back as a user would, and check what StoreAlarmSettings then left in alarm_.
class AlarmSettingsModel : public ::testing::Test {
 protected:
  void SetUp() override {
    InitialiseAlarm(&alarm_);
    alarm_.number = 2;
    std::snprintf(device_.name, sizeof device_.name, "Dev2");
    // Differs from the 0x1111 and 0x9999 that tests put into the alarm, so a stored serial shows
    // which device it came from.
    device_.serial_number = 0x2222;
  }
  // The alarm holds its CAN signals through a pointer, so the list is released here. A test that
  // copies alarm_ has to free the copy's list itself.
  void TearDown() override { kordal::daq::FreeCANSignalList(&alarm_.can_message.signals); }

  // The read-back of the controls as they were filled, nothing edited.
  AlarmSettingsReadBack Unedited() const {
    AlarmSettingsReadBack read_back;
    // Shows alarm_ as it is at the time of the call, so a test must set its stored values before
    // calling this, and call it again after changing them.
    read_back.shown = ShowAlarmSettings(alarm_);
    return read_back;
  }

  AlarmDefinition alarm_{};
  DAQDeviceInfo device_{};
};

TEST_F(AlarmSettingsModel, TheRequiredCyclesNeverExceedTheWindow) {
  struct Case {
    const char *required, *window;
    uint32_t stored_required, stored_window;
  };
  // "7" in "5" is cut to the window. "0" is raised to a window of 1, which then cuts the "3" to 1
  // as well. "x" does not read, so the stored 1 stays.
  for (const Case& c : {Case{"7", "5", 5, 5}, Case{"3", "0", 1, 1}, Case{"2", "9", 2, 9}, Case{"x", "4", 1, 4}}) {
    // Each case starts again from 1 in 1, because the case before has overwritten both counts and
    // the "x" case expects the old 1 to survive.
    alarm_.required_cycles = 1;
    alarm_.window_cycles = 1;
    AlarmSettingsReadBack read_back = Unedited();
    read_back.shown.required_cycles = c.required;
    read_back.shown.window_cycles = c.window;
    // A text is stored only if its field is flagged as edited; without the flags the stored counts
    // would stay.
    read_back.edited.required_cycles = read_back.edited.window_cycles = true;
    StoreAlarmSettings(read_back, alarm_);
    EXPECT_EQ(alarm_.required_cycles, c.stored_required) << c.required << " in " << c.window;
    EXPECT_EQ(alarm_.window_cycles, c.stored_window) << c.required << " in " << c.window;
  }
}

TEST_F(AlarmSettingsModel, StoredValuesBeyondTheKeyboardAreShownWholeAndKeptWhileUnedited) {
  alarm_.window_cycles = 1500;
  alarm_.required_cycles = 1200;
  // The shown text drops the fraction towards zero: 2.7 gives "2" and -2.7 gives "-2", not "-3".
  alarm_.can_normal_value = 2.7f;
  alarm_.can_alarm_value = -2.7f;
  alarm_.can_hold_time = 2500.9f;
  alarm_.digital_hold_time = 1500.0f;
  const AlarmSettingsReadBack read_back = Unedited();
  EXPECT_EQ(read_back.shown.window_cycles, "1500");
  EXPECT_EQ(read_back.shown.can_normal, "2");
  EXPECT_EQ(read_back.shown.can_alarm, "-2");
  EXPECT_EQ(read_back.shown.can_time, "2500");
  // Nothing is flagged as edited, so the stored floats must not be replaced by their shorter
  // texts. Reading "2" back would turn 2.7 into 2 just by pressing OK.
  StoreAlarmSettings(read_back, alarm_);
  EXPECT_EQ(alarm_.window_cycles, 1500u);
  EXPECT_EQ(alarm_.required_cycles, 1200u);
  EXPECT_FLOAT_EQ(alarm_.can_normal_value, 2.7f);
  EXPECT_FLOAT_EQ(alarm_.can_alarm_value, -2.7f);
  EXPECT_FLOAT_EQ(alarm_.can_hold_time, 2500.9f);
  EXPECT_FLOAT_EQ(alarm_.digital_hold_time, 1500.0f);
}

TEST_F(AlarmSettingsModel, EditedNumbersAreStoredWhenTheWholeTextReads) {
  struct Case {
    const char* text;
    float can_value;  // CAN alarm value (signed)
    float time;       // digital minimum time (unsigned)
  };
  // The same text goes to a signed and an unsigned field: "-7" is stored as the CAN value, while
  // the time keeps its 100. An empty text and "4a" change neither field, since a leading number is
  // not enough.
  for (const Case& c :
       {Case{"12", 12, 12}, Case{"-7", -7, 100}, Case{"", 1, 100}, Case{"4a", 1, 100}, Case{"+3", 3, 3}}) {
    // The two starting values occur in no case's text, so a kept value cannot be mistaken for one
    // that was read.
    alarm_.can_alarm_value = 1;
    alarm_.digital_hold_time = 100;
    AlarmSettingsReadBack read_back = Unedited();
    read_back.shown.can_alarm = read_back.shown.digital_time = c.text;
    read_back.edited.can_alarm = read_back.edited.digital_time = true;
    StoreAlarmSettings(read_back, alarm_);
    EXPECT_FLOAT_EQ(alarm_.can_alarm_value, c.can_value) << '"' << c.text << '"';
    EXPECT_FLOAT_EQ(alarm_.digital_hold_time, c.time) << '"' << c.text << '"';
  }
}

// A typed count OK cannot read is refused by its field and text, in the locale's form ("abc" and
// "1,5" were once kept as the old count without a word, and keys past three were dropped).
TEST_F(AlarmSettingsModel, AnEditedNumberThatDoesNotReadIsRefusedNamingTheField) {
  struct Case {
    const char* locale;
    const char* required;
    const char* window;
    const char* refusal;  // null: read
  };
  // A decimal gets "not a whole number" and other text "not a number". Both counts must lie in 1
  // to 999, and a count too large for 32 bits is refused by the same range message. Two counts
  // that are each in range are still compared: 5 in 1 is refused, 3 in 3 is accepted.
  const Case cases[] = {
      {"C", "abc", "10", "If triggered: \"abc\" is not a number."},
      {"C", "1,5", "10", "If triggered: \"1,5\" is not a whole number."},
      {"C", "3", "1.5", "in: \"1.5\" is not a whole number."},
      {"C", "3", "1000", "in: \"1000\" is not between 1 and 999."},
      {"C", "99999999999", "10", "If triggered: \"99999999999\" is not between 1 and 999."},
      {"C", "0", "10", "If triggered: \"0\" is not between 1 and 999."},
      {"C", "3", "0", "in: \"0\" is not between 1 and 999."},
      // "If triggered 5 in 1 cycle(s)" was once kept as 1 in 1 without a word.
      {"C", "5", "1", "If triggered: \"5\" is above in: \"1\"."},
      {"C", "3", "3", nullptr},
      {"C", "3", "10", nullptr},
      {"de_DE.UTF-8", "1.5", "10", "If triggered: \"1.5\" is not a whole number."},
      {"de_DE.UTF-8", "3", "10", nullptr},
  };
  // Copied into a string because setlocale returns a pointer to storage that a later setlocale
  // call may overwrite.
  const std::string had = std::setlocale(LC_NUMERIC, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.required + " " + c.window);
    // setlocale returns null for a locale that is not installed. Going on would run the German
    // cases in the previous locale.
    ASSERT_NE(std::setlocale(LC_NUMERIC, c.locale), nullptr) << "no " << c.locale << ": scripts/setup builds it";
    AlarmSettingsReadBack read_back = Unedited();
    read_back.shown.required_cycles = c.required;
    read_back.shown.window_cycles = c.window;
    read_back.edited.required_cycles = read_back.edited.window_cycles = true;
    const auto refused = kordal::dialogs::UnreadableAlarmNumber(read_back, alarm_, nullptr);
    // Restored before the checks, because a failing ASSERT leaves the test at once and the changed
    // locale would carry over into the tests after it.
    std::setlocale(LC_NUMERIC, had.c_str());
    if (c.refusal == nullptr) {
      // The streamed text is evaluated only if the check fails, which is when refused holds a
      // value.
      EXPECT_FALSE(refused) << refused->refusal;
    } else {
      ASSERT_TRUE(refused);
      EXPECT_EQ(refused->refusal, c.refusal);
      // Only a match at position 0 counts. The refusal of 5 in 1 also contains "in:", but further
      // on, and it belongs to the required count.
      const bool window = std::string(c.refusal).rfind("in:", 0) == 0;
      EXPECT_EQ(refused->field, window ? AlarmNumberField::kWindowCycles : AlarmNumberField::kRequiredCycles);
    }
  }
  AlarmSettingsReadBack unedited = Unedited();
  unedited.shown.window_cycles = "abc";
  EXPECT_FALSE(kordal::dialogs::UnreadableAlarmNumber(unedited, alarm_, nullptr)) << "only an edited field is read";
  // An edited count above the stored window it is counted in.
  alarm_.window_cycles = 2;
  AlarmSettingsReadBack required = Unedited();
  required.shown.required_cycles = "4";
  required.shown.window_cycles = "2";
  required.edited.required_cycles = true;
  const auto refused = kordal::dialogs::UnreadableAlarmNumber(required, alarm_, nullptr);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->refusal, "If triggered: \"4\" is above in: \"2\".");
}

TEST_F(AlarmSettingsModel, TheTicksReplaceTheFlagsWhole) {
  // Every bit starts set, so a bit carried over from the old flags would show in the result.
  alarm_.flags = 0xFFFFFFFFu;
  AlarmSettingsReadBack read_back = Unedited();
  read_back.shown = {};
  read_back.shown.show_message = read_back.shown.latch = true;
  StoreAlarmSettings(read_back, alarm_);
  EXPECT_EQ(alarm_.flags, uint32_t{ALARM_SHOW_MESSAGE | ALARM_LATCH});
}

TEST_F(AlarmSettingsModel, TheDigitalOutputNeedsATickADeviceAndALineAndTheLevelsAreAlwaysWritten) {
  struct Case {
    bool ticked, device;
    const char* line;
    bool high;
    uint32_t serial;
    const char* stored_line;
  };
  // Only the first case has the tick, the device and the line. Each of the others lacks one of
  // them and expects serial 0 and an empty line, so a nonzero serial also stands for the expected
  // flag.
  for (const Case& c :
       {Case{true, true, "/Dev2/PFI3", true, 0x2222, "/Dev2/PFI3"}, Case{false, true, "/Dev2/PFI3", false, 0, ""},
        Case{true, false, "/Dev2/PFI3", true, 0, ""}, Case{true, true, "", false, 0, ""}}) {
    // Starts with another device's output stored, so an incomplete choice has to clear it and not
    // merely leave it unwritten.
    alarm_.flags = ALARM_DIGITAL_OUTPUT;
    alarm_.digital_output.device_serial = 0x1111;
    std::snprintf(alarm_.digital_output.physical_channel, 256, "/Dev1/PFI1");
    AlarmSettingsReadBack read_back = Unedited();
    read_back.shown.digital_output = c.ticked;
    read_back.shown.digital_high = c.high;
    read_back.output.device = c.device ? &device_ : nullptr;
    read_back.output.line = c.line;
    StoreAlarmSettings(read_back, alarm_);
    EXPECT_EQ((alarm_.flags & ALARM_DIGITAL_OUTPUT) != 0, c.serial != 0) << c.ticked << c.device << c.line;
    EXPECT_EQ(alarm_.digital_output.device_serial, c.serial);
    EXPECT_STREQ(alarm_.digital_output.physical_channel, c.stored_line);
    // High means 1 on alarm and 0 otherwise, low the reverse. This is checked for the cases that
    // store no output as well.
    EXPECT_FLOAT_EQ(alarm_.digital_alarm_value, c.high ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ(alarm_.digital_normal_value, c.high ? 0.0f : 1.0f);
  }
}

TEST_F(AlarmSettingsModel, AnAbsentStoredOutputThatTheUserLeftAloneIsKept) {
  alarm_.flags = ALARM_DIGITAL_OUTPUT | ALARM_LATCH;
  alarm_.digital_output.device_serial = 0x9999;
  std::snprintf(alarm_.digital_output.physical_channel, 256, "/Gone/PFI2");
  AlarmSettingsReadBack read_back = Unedited();
  // The read-back names no device, which would otherwise clear the output as in the test above.
  // This flag is what keeps the flag bit, serial and line.
  read_back.output.keep_stored = true;
  StoreAlarmSettings(read_back, alarm_);
  EXPECT_EQ(alarm_.flags, uint32_t{ALARM_DIGITAL_OUTPUT | ALARM_LATCH});
  EXPECT_EQ(alarm_.digital_output.device_serial, 0x9999u);
  EXPECT_STREQ(alarm_.digital_output.physical_channel, "/Gone/PFI2");
}

TEST_F(AlarmSettingsModel, MessagesStayAsTypedAndCANNamesBecomeASCII) {
  AlarmSettingsReadBack read_back = Unedited();
  read_back.shown.message = "Öldruck < 2 bar — Stopp";
  // Each character outside ASCII becomes one underscore, however many bytes it has: two for "ö"
  // and three for "€" give "Temp__l_".
  read_back.shown.can_signal_name = "Temp_\xC3\xB6l\xE2\x82\xAC";  // "Temp_öl€"
  StoreAlarmSettings(read_back, alarm_);
  EXPECT_EQ(alarm_.message, "Öldruck < 2 bar — Stopp");
  EXPECT_STREQ(alarm_.can_message.signals->name, "Temp__l_");
  // The size counts the terminating null, so 64 leaves room for 63 characters.
  EXPECT_EQ(kordal::dialogs::AsciiName(std::string(100, 'a'), 64), std::string(63, 'a'));
}

TEST_F(AlarmSettingsModel, TheAlarmToClearIsTheNumberAfterTheEntrysLastBlank) {
  struct Case {
    const char* entry;
    int32_t stored;
  };
  // The second entry leaves 12 in alarm_, so the 0 expected for the empty entry must have been
  // written.
  for (const Case& c : {Case{"Alarm 3", 3}, Case{"Alarme n° 12", 12}, Case{"", 0}, Case{"Alarm x", 0}}) {
    AlarmSettingsReadBack read_back = Unedited();
    read_back.clear_entry = c.entry;
    StoreAlarmSettings(read_back, alarm_);
    EXPECT_EQ(alarm_.clear_alarm, c.stored) << c.entry;
  }
}

TEST_F(AlarmSettingsModel, ASecondReadBackChangesNothing) {
  alarm_.flags = ALARM_SHOW_MESSAGE | ALARM_CLEAR_OTHER;
  alarm_.window_cycles = 20;
  // Above the window of 20 on purpose: the cap also applies to unedited counts, so 30 ends as 20,
  // and a second pass must find nothing more to change.
  alarm_.required_cycles = 30;
  alarm_.message = "Knock";
  alarm_.clear_alarm = 1;
  AlarmSettingsReadBack read_back = Unedited();
  read_back.clear_entry = "Alarm 1";
  StoreAlarmSettings(read_back, alarm_);
  // Kept for comparison with the second pass. It starts zeroed, and its signal list is freed
  // separately at the end of the test.
  AlarmDefinition first{};
  CopyAlarm(&alarm_, &first);
  read_back.shown = ShowAlarmSettings(alarm_);
  StoreAlarmSettings(read_back, alarm_);
  EXPECT_EQ(alarm_.flags, first.flags);
  EXPECT_EQ(alarm_.required_cycles, 20u);
  EXPECT_EQ(alarm_.window_cycles, first.window_cycles);
  EXPECT_EQ(alarm_.message, first.message);
  EXPECT_EQ(alarm_.clear_alarm, first.clear_alarm);
  EXPECT_EQ(alarm_.digital_alarm_value, first.digital_alarm_value);
  EXPECT_EQ(alarm_.can_hold_time, first.can_hold_time);
  kordal::daq::FreeCANSignalList(&first.can_message.signals);
}

TEST(AlarmChoice, ListsTheAlarmsButTheExcludedOneAndSelectsTheAskedNumber) {
  AlarmDefinition alarms[3]{};
  for (int i = 0; i < 3; ++i) {
    alarms[i].number = i + 1;
    alarms[i].next = i < 2 ? &alarms[i + 1] : nullptr;
  }
  struct Case {
    uint32_t selected, excluded;
    std::vector<uint32_t> numbers;
    int selection;
  };
  // The selection is an index into the listed numbers, not an alarm number: asking for 3 with 2
  // left out lists 1 and 3 and gives index 1. An alarm that is excluded or does not exist gives
  // -1.
  for (const Case& c : {Case{3, 2, {1, 3}, 1}, Case{2, 2, {1, 3}, -1},
                        Case{1, kordal::dialogs::kExcludeNoAlarm, {1, 2, 3}, 0}, Case{7, 7, {1, 2, 3}, -1}}) {
    const auto list = kordal::dialogs::ListAlarms(alarms, c.selected, c.excluded);
    EXPECT_EQ(list.numbers, c.numbers) << c.selected << " " << c.excluded;
    EXPECT_EQ(list.selection, c.selection) << c.selected << " " << c.excluded;
  }
  EXPECT_TRUE(kordal::dialogs::ListAlarms(nullptr, 1, 0).numbers.empty());
  EXPECT_EQ(kordal::dialogs::CountAlarms(alarms), 3);
}

TEST(AlarmLineRetarget, TheLineKeepsItsTerminalAndTakesTheNewDevicesName) {
  struct Case {
    const char *line, *retargeted;
  };
  // The terminal is what follows the device name and its slash. "PFI3" has no device part and
  // "/Dev1" no terminal, so both give just "/Dev2/". A missing leading slash is added.
  for (const Case& c : {Case{"/Dev1/PFI3", "/Dev2/PFI3"}, Case{"Dev1/PFI3", "/Dev2/PFI3"}, Case{"PFI3", "/Dev2/"},
                        Case{"", "/Dev2/"}, Case{"/Dev1", "/Dev2/"}}) {
    EXPECT_EQ(kordal::dialogs::RetargetLineName(c.line, "Dev2"), c.retargeted) << c.line;
  }
}

}  // namespace
