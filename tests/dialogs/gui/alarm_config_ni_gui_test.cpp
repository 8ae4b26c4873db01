// The alarm settings panel's digital-output choices on the devices the simulated NI-DAQmx
// driver reports: their PFI lines are offered and a device change keeps the line's number.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>

#include <cstdio>
#include <memory>

#include "daq/nidaqmx/ni_discovery.h"
#include "dialogs/alarms/alarm_config.h"
#include "platform/nidaqmx/nisim_presets.h"
#include "tests/daq/ni_fixture.h"
#include "tests/dialogs/gui/list_dialog_input.h"
#include "tests/dialogs/gui/modal_helpers.h"

namespace {

class AlarmConfigOnNIDAQmx : public daq_test::NiTest {
 protected:
  void SetUp() override {
    NiTest::SetUp();
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT");
  }
  void TearDown() override {
    parent_->Destroy();
    dialogs_test::RunLoopUntil([] { return false; }, 40);
    kordal::daq::FreeCANSignalList(&alarm_.can_message.signals);
    NiTest::TearDown();
  }

  wxFrame* parent_ = nullptr;
  AlarmDefinition alarm_{};
};

TEST_F(AlarmConfigOnNIDAQmx, TheDevicesPFILinesAreOfferedAndADeviceChangeKeepsTheLineNumber) {
  Add(kordal::nisim::PresetPcie6351("Dev1", 0x0101));
  Add(kordal::nisim::PresetPcie6351("Dev2", 0x0202));
  NIDAQmx_GetInfo(&daq(), &daq().devices, true);
  InitialiseAlarm(&alarm_);
  alarm_.number = 1;
  alarm_.flags = ALARM_DIGITAL_OUTPUT;
  alarm_.digital_output.device_serial = 0x0101;
  std::snprintf(alarm_.digital_output.physical_channel, 256, "/Dev1/PFI3");
  auto* panel = new wxAlarmConfig(parent_, &daq(), &alarm_, &alarm_);
  auto* device = dynamic_cast<wxChoice*>(panel->FindWindow(1004));
  auto* line = dynamic_cast<wxChoice*>(panel->FindWindow(1003));
  ASSERT_EQ(device->GetCount(), 2u);
  EXPECT_EQ(device->GetStringSelection(), "NI PCIe-6351: \"Dev1\"");
  EXPECT_EQ(line->GetStringSelection(), "/Dev1/PFI3");
  select_channels_test::Choose(device, 1);
  EXPECT_EQ(line->GetStringSelection(), "/Dev2/PFI3");
  panel->UpdateAlarmStates();
  EXPECT_EQ(panel->alarm().digital_output.device_serial, 0x0202u);
  EXPECT_STREQ(panel->alarm().digital_output.physical_channel, "/Dev2/PFI3");
}

}  // namespace
