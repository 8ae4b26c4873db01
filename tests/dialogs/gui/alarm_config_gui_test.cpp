// The alarm settings panel on a real display: the digital-output device and line choices and
// their retargeting, a stored output that is absent now, the alarm-to-clear choice for one and
// for three alarms, typed numbers, the enabling rules and a screenshot.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "dialogs/alarms/alarm_config.h"
#include "tests/daq/daq_fixture.h"
#include "tests/dialogs/gui/modal_helpers.h"

namespace {

using dialogs_test::RunLoopUntil;

enum : int { kDigitalValue = 1001, kClearAlarm = 1002, kLine = 1003, kDevice = 1004, kClear = 1005 };
enum : int { kDigitalOutput = 1007, kCANSignal = 1008, kCANName = 1015, kCANNormal = 1017 };
enum : int { kWindowCycles = 1018, kRequiredCycles = 1019, kWhenSet = 1020 };

class AlarmConfigTest : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    AddPfiDevice("PCIe-6376", "Dev1", 0x11, 4);
    AddPfiDevice("PCIe-6612", "Dev2", 0x22, 6);
    AddPfiDevice("USB-6001", "Dev3", 0x33, 2);
    for (int number = 1; number <= 3; ++number) {
      AlarmDefinition* alarm = daq_test::Append(&alarms_);
      InitialiseAlarm(alarm);
      alarm->number = number;
    }
    alarm_ = alarms_->next;  // alarm 2
    alarm_->flags = ALARM_DIGITAL_OUTPUT | ALARM_CLEAR_OTHER;
    alarm_->digital_output.device_serial = 0x11;
    std::snprintf(alarm_->digital_output.physical_channel, 256, "/Dev1/PFI3");
    alarm_->clear_alarm = 3;
    frame_ = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(520, 560));
    frame_->Show();
  }
  void TearDown() override {
    panel_ = nullptr;
    frame_->Destroy();
    RunLoopUntil([] { return false; }, 40);
    FreeAlarmList(&alarms_);
    DaqTest::TearDown();
  }

  void AddPfiDevice(const char* product, const char* name, uint32_t serial, uint32_t lines) {
    DAQDeviceInfo* device = daq_test::AddDevice(&daq().devices, name, serial);
    std::snprintf(device->product_type, sizeof device->product_type, "%s", product);
    kordal::daq::FreeChannelInfoList(&device->pfi_lines);
    for (uint32_t line = 0; line < lines; ++line) {
      char text[64];
      std::snprintf(text, sizeof text, "/%s/PFI%u", name, line);
      kordal::daq::AppendChannelInfo(&device->pfi_lines, text, 0);
    }
    device->pfi_count = lines;
  }

  wxAlarmConfig& Open(const AlarmDefinition* alarms) {
    panel_ = new wxAlarmConfig(frame_, &daq(), alarm_, alarms);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->Layout();
    return *panel_;
  }
  template <class Control>
  Control* Find(int id) {
    return dynamic_cast<Control*>(panel_->FindWindow(id));
  }
  void Choose(int id, int selection) {
    auto* choice = Find<wxChoice>(id);
    choice->SetSelection(selection);
    wxCommandEvent event(wxEVT_CHOICE, id);
    event.SetEventObject(choice);
    event.SetInt(selection);
    choice->GetEventHandler()->ProcessEvent(event);
  }
  void Tick(int id, bool ticked) {
    auto* box = Find<wxCheckBox>(id);
    box->SetValue(ticked);
    wxCommandEvent event(wxEVT_CHECKBOX, id);
    event.SetEventObject(box);
    event.SetInt(ticked);
    box->GetEventHandler()->ProcessEvent(event);
  }
  void Type(int id, const char* text) {
    auto* field = Find<wxTextCtrl>(id);
    field->ChangeValue(text);
    field->MarkDirty();
  }

  AlarmDefinition* alarms_ = nullptr;
  AlarmDefinition* alarm_ = nullptr;
  wxFrame* frame_ = nullptr;
  wxAlarmConfig* panel_ = nullptr;
};

TEST_F(AlarmConfigTest, TheStoredOutputIsShownAndADeviceChangeKeepsTheLineNumberWhereItCan) {
  wxAlarmConfig& panel = Open(alarms_);
  auto* device = Find<wxChoice>(kDevice);
  auto* line = Find<wxChoice>(kLine);
  ASSERT_EQ(device->GetCount(), 3u);
  EXPECT_EQ(device->GetStringSelection(), "PCIe-6376: \"Dev1\"");
  EXPECT_EQ(line->GetCount(), 4u);
  EXPECT_EQ(line->GetStringSelection(), "/Dev1/PFI3");
  Choose(kDevice, 1);
  EXPECT_EQ(line->GetCount(), 6u);
  EXPECT_EQ(line->GetStringSelection(), "/Dev2/PFI3");
  panel.UpdateAlarmStates();
  EXPECT_EQ(panel.alarm().digital_output.device_serial, 0x22u);
  EXPECT_STREQ(panel.alarm().digital_output.physical_channel, "/Dev2/PFI3");
  EXPECT_NE(panel.alarm().flags & ALARM_DIGITAL_OUTPUT, 0u);
  Choose(kDevice, 2);  // two lines only
  EXPECT_EQ(line->GetSelection(), wxNOT_FOUND);
  panel.UpdateAlarmStates();
  EXPECT_EQ(panel.alarm().digital_output.device_serial, 0u);
  EXPECT_EQ(panel.alarm().flags & ALARM_DIGITAL_OUTPUT, 0u);
  EXPECT_EQ(alarm_->digital_output.device_serial, 0x11u) << "the creator's alarm is never changed";
}

TEST_F(AlarmConfigTest, DigitalOutputUntickedClearsDeviceAndLineAndStillWritesTheLevels) {
  wxAlarmConfig& panel = Open(alarms_);
  Tick(kDigitalOutput, false);
  EXPECT_FALSE(Find<wxChoice>(kDevice)->IsEnabled());
  Find<wxChoice>(kDigitalValue)->SetSelection(0);  // "Low"
  panel.UpdateAlarmStates();
  EXPECT_EQ(panel.alarm().digital_output.device_serial, 0u);
  EXPECT_STREQ(panel.alarm().digital_output.physical_channel, "");
  EXPECT_FLOAT_EQ(panel.alarm().digital_alarm_value, 0.0f);
  EXPECT_FLOAT_EQ(panel.alarm().digital_normal_value, 1.0f);
}

TEST_F(AlarmConfigTest, AnAbsentStoredOutputIsKeptUntilTheUserChangesDigitalOutput) {
  alarm_->digital_output.device_serial = 0x99;
  std::snprintf(alarm_->digital_output.physical_channel, 256, "/Dev9/PFI1");
  wxAlarmConfig& panel = Open(alarms_);
  EXPECT_EQ(Find<wxChoice>(kDevice)->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(Find<wxChoice>(kLine)->GetCount(), 0u);
  panel.UpdateAlarmStates();
  panel.UpdateAlarmStates();
  EXPECT_EQ(panel.alarm().digital_output.device_serial, 0x99u);
  EXPECT_STREQ(panel.alarm().digital_output.physical_channel, "/Dev9/PFI1");
  EXPECT_NE(panel.alarm().flags & ALARM_DIGITAL_OUTPUT, 0u);
  Tick(kDigitalOutput, false);
  Tick(kDigitalOutput, true);
  panel.UpdateAlarmStates();
  EXPECT_EQ(panel.alarm().digital_output.device_serial, 0u);
  EXPECT_EQ(panel.alarm().flags & ALARM_DIGITAL_OUTPUT, 0u);
}

TEST_F(AlarmConfigTest, TheAlarmToClearOffersTheOtherAlarmsOnlyWhenThereAreTwoOrMore) {
  wxAlarmConfig& panel = Open(alarms_);
  auto* choice = Find<wxChoice>(kClearAlarm);
  ASSERT_EQ(choice->GetCount(), 2u);
  EXPECT_EQ(choice->GetString(0), "Alarm 1");
  EXPECT_EQ(choice->GetString(1), "Alarm 3");
  EXPECT_EQ(choice->GetStringSelection(), "Alarm 3");
  EXPECT_TRUE(Find<wxCheckBox>(kClear)->IsEnabled());
  EXPECT_TRUE(Find<wxCheckBox>(kClear)->GetValue());
  AlarmDefinition* one = nullptr;
  CopyAlarm(alarm_, daq_test::Append(&one));
  one->next = nullptr;
  panel.SetAlarmList(one);
  panel.RefreshAlarms();
  FreeAlarmList(&one);
  EXPECT_FALSE(Find<wxCheckBox>(kClear)->IsEnabled());
  EXPECT_FALSE(Find<wxCheckBox>(kClear)->GetValue());
  EXPECT_EQ(choice->GetCount(), 0u);
  panel.UpdateAlarmStates();
  EXPECT_EQ(panel.alarm().clear_alarm, 0);
  EXPECT_EQ(panel.alarm().flags & ALARM_CLEAR_OTHER, 0u);
}

TEST_F(AlarmConfigTest, TypedCyclesAreStoredAndUneditedStoredValuesKept) {
  alarm_->window_cycles = 1500;
  alarm_->required_cycles = 1;
  alarm_->can_normal_value = -2.7f;
  wxAlarmConfig& panel = Open(alarms_);
  EXPECT_EQ(Find<wxTextCtrl>(kWindowCycles)->GetValue(), "1500");
  EXPECT_EQ(Find<wxTextCtrl>(kCANNormal)->GetValue(), "-2");
  panel.UpdateAlarmStates();
  EXPECT_EQ(panel.alarm().window_cycles, 1500u);
  EXPECT_FLOAT_EQ(panel.alarm().can_normal_value, -2.7f);
  // Every key reaches the field; a fourth digit is refused at OK, naming the field and the text.
  for (const char* shown : {"12", "123"}) {
    Type(kRequiredCycles, shown);
    wxKeyEvent key(wxEVT_CHAR);
    key.m_uniChar = key.m_keyCode = '5';
    key.SetEventObject(Find<wxTextCtrl>(kRequiredCycles));
    EXPECT_FALSE(Find<wxTextCtrl>(kRequiredCycles)->GetEventHandler()->ProcessEvent(key)) << shown;
  }
  Type(kRequiredCycles, "1235");
  EXPECT_EQ(panel.UnreadableNumber().value_or("read"), "If triggered: \"1235\" is not between 1 and 999.");
  Type(kRequiredCycles, "1,5");
  EXPECT_EQ(panel.UnreadableNumber().value_or("read"), "If triggered: \"1,5\" is not a whole number.");
  Type(kRequiredCycles, "7");
  Type(kWindowCycles, "5");
  EXPECT_EQ(panel.UnreadableNumber().value_or("read"), "If triggered: \"7\" is above in: \"5\".");
  Type(kRequiredCycles, "5");
  EXPECT_FALSE(panel.UnreadableNumber());
  panel.UpdateAlarmStates();
  EXPECT_EQ(panel.alarm().required_cycles, 5u);
  EXPECT_EQ(panel.alarm().window_cycles, 5u);
}

TEST_F(AlarmConfigTest, TheCANValuesAreEditableOnlyForAnAlarmThatDrivesACANSignal) {
  for (bool drives : {false, true}) {
    alarm_->flags = ALARM_CLEAR_OTHER | (drives ? ALARM_CAN_SIGNAL : 0u);
    if (panel_ != nullptr) panel_->Destroy();
    Open(alarms_);
    EXPECT_FALSE(Find<wxCheckBox>(kCANSignal)->IsEnabled());
    EXPECT_FALSE(Find<wxTextCtrl>(kCANName)->IsEnabled());
    EXPECT_EQ(Find<wxTextCtrl>(kCANNormal)->IsEnabled(), drives);
    EXPECT_EQ(Find<wxChoice>(kDevice)->IsEnabled(), false) << "Digital Output is unticked";
    EXPECT_TRUE(Find<wxWindow>(kWhenSet)->IsEnabled()) << "Clear is ticked";
  }
}

// With KORDAL_SCREENSHOT_DIR set, the panel of alarm 2 as the screen shows it, saved there.
// A tool, not part of the suite: saves the panel into KORDAL_SCREENSHOT_DIR; run it with
// --gtest_also_run_disabled_tests.
TEST_F(AlarmConfigTest, DISABLED_Screenshot) {
  alarm_->flags |= ALARM_SHOW_MESSAGE | ALARM_CAN_SIGNAL;
  alarm_->message = "Oil pressure low";
  std::snprintf(alarm_->can_message.signals->name, 64, "OilWarn");
  Open(alarms_);
  RunLoopUntil([] { return false; }, 300);
  if (const char* folder = std::getenv("KORDAL_SCREENSHOT_DIR"))
    wxExecute(wxString::Format("import -window root %s/alarm_config.png", folder), wxEXEC_SYNC);
}

}  // namespace
