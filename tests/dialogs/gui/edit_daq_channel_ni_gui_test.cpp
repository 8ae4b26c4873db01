// The channel editor's device refresh on the simulated NI-DAQmx driver: a device plugged in
// while the editor is open is discovered by the refresh thread and offered at once, and the
// device the editor showed stays selected.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>

#include <memory>

#include "daq/nidaqmx/ni_discovery.h"
#include "dialogs/daq_channel/edit_daq_channel_dlg.h"
#include "platform/nidaqmx/nisim_presets.h"
#include "tests/daq/ni_fixture.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/support/fake_device_monitor.h"

namespace {

using kordal::testing::FakeDeviceMonitor;

class EditDAQChannelOnNIDAQmx : public daq_test::NiTest {
 protected:
  void SetUp() override {
    NiTest::SetUp();
    kordal::device::SetDeviceMonitor(&monitor_);
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT");
  }
  void TearDown() override {
    parent_->Destroy();
    dialogs_test::RunLoopUntil([] { return false; }, 40);
    kordal::device::SetDeviceMonitor(nullptr);
    NiTest::TearDown();
  }

  FakeDeviceMonitor monitor_;
  wxFrame* parent_ = nullptr;
};

TEST_F(EditDAQChannelOnNIDAQmx, ADevicePluggedInWhileTheEditorIsOpenIsOfferedAtOnce) {
  Add(kordal::nisim::PresetPcie6351("Dev1", 0x0101));
  NIDAQmx_GetInfo(&daq(), &daq().devices, true);
  DAQChannel record{};
  record.input_type = INPUT_ANALOGUE;
  record.device_serial = 0x0101;
  auto dialog = std::make_unique<wxEditDAQChannel>(parent_, &daq(), 2, &record);
  ASSERT_EQ(dialog->device_choice()->GetCount(), 1u);
  EXPECT_EQ(dialog->device_choice()->GetStringSelection().utf8_string(), "NI PCIe-6351: \"Dev1\"");

  Add(kordal::nisim::PresetPcie6351("Dev2", 0x0202));
  monitor_.Push(FakeDeviceMonitor::UsbEvent(kordal::device::DeviceChange::kArrival, 0x3923));
  ASSERT_TRUE(
      dialogs_test::RunLoopUntil([&] { return !dialog->refreshing() && dialog->device_choice()->GetCount() == 2; }));
  EXPECT_EQ(dialog->device_choice()->GetString(1).utf8_string(), "NI PCIe-6351: \"Dev2\"");
  EXPECT_EQ(dialog->device_choice()->GetStringSelection().utf8_string(), "NI PCIe-6351: \"Dev1\"");
  ASSERT_NE(dialog->current_device(), nullptr);
  EXPECT_EQ(dialog->current_device()->serial_number, 0x0101u);
  EXPECT_TRUE(dialog->IsEnabled());
}

}  // namespace
