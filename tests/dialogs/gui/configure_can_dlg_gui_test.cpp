// The Configure CANbus dialog on the display: OK writes the page back and swaps the message
// lists, Cancel and a close write nothing, a CAN device notice rebuilds the hardware list, the
// identifiers take standard ones only, a CAN FD speed asks for one warning, and the editor's
// rows and moves through the window. With KORDAL_SCREENSHOT_DIR set, both pages are saved there.
#include "dialogs/configure_can_dlg.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/propgrid/propgrid.h>
#include <wx/utils.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "can/can_drivers.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/dialogs/gui/modal_run.h"
#include "tests/support/fake_device_monitor.h"
#include "tests/dialogs/gui/typed_rows.h"

namespace {

using dialogs_test::Press;
using dialogs_test::RunModal;
using kordal::device::DeviceChange;
using kordal::testing::FakeDeviceMonitor;

CANChannelSelection Selection(uint32_t vendor, uint32_t channel, const char* name) {
  CANChannelSelection selection;
  selection.vendor = vendor;
  selection.channel = channel;
  selection.name = name;
  return selection;
}

class ConfigureCANDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    kordal::device::SetDeviceMonitor(&monitor_);
    daq_.can_input = Selection(kordal::can::CAN_VENDOR_SIMULATED, 0, kSimulatedCANChannel);
    daq_.can_input_bit_rate = 250000;
    daq_.can_output = Selection(kordal::can::CAN_VENDOR_SIMULATED, 0, kSimulatedCANChannel);
    daq_.can_output_bit_rate = 125000;
    daq_.xcp_can = Selection(2, 7, "Kvaser gone");
    daq_.xcp_can_bit_rate = 1000000;
    daq_.ak_protocol = 3;
    daq_.ak_can_id = 0x321;
    daq_.xcp_transport = 1;
    daq_.xcp_can_broadcast_id = 0x10;
    daq_.xcp_can_master_id = 0x20;
    daq_.xcp_can_slave_id = 0x30;
    daq_.can_default_data_type = 7;
    AddMessage(0x101, "RPM");
    AddMessage(0x100, "IMEP1");
  }
  void TearDown() override {
    kordal::device::SetDeviceMonitor(nullptr);
    kordal::daq::FreeCANHardwareList(&daq_.can_hardware);
    can_free_message_list(&daq_.can_output_messages);
  }
  void AddMessage(uint32_t identifier, const char* signal_name) {
    auto* message = kordal::daq::NewRecord<CANOutputMessage>();
    message->identifier = identifier;
    message->signals = kordal::daq::NewRecord<CANSignal>();
    std::snprintf(message->signals->name, sizeof message->signals->name, "%s", signal_name);
    message->signals->length = 16;
    message->signals->data_type = CAN_DATA_UINT32;
    message->signals->source_kind = CAN_SOURCE_RAW_CHANNEL;
    std::snprintf(message->signals->source_channel_name, 64, "%s", signal_name);
    message->next = daq_.can_output_messages;
    daq_.can_output_messages = message;
  }
  std::string Cell(const wxListCtrl* list, long row, int column) const {
    return list->GetItemText(row, column).utf8_string();
  }

  FakeDeviceMonitor monitor_;
  DAQStructure daq_;
};

TEST_F(ConfigureCANDialog, OkWithoutAChangeWritesThePageBackAndSwapsTheLists) {
  const CANOutputMessage* before = daq_.can_output_messages;
  wxConfigureCANDlg dialog(nullptr, &daq_);
  EXPECT_EQ(dialog.GetTitle(), "Configure CANbus");
  EXPECT_EQ(RunModal(&dialog, [&] { Press(dialog, wxID_OK); }), wxID_OK);
  ASSERT_NE(daq_.can_output_messages, nullptr);
  EXPECT_NE(daq_.can_output_messages, before) << "the working copy replaced the list";
  EXPECT_EQ(dialog.WorkingList(), nullptr);
  EXPECT_STREQ(daq_.can_output_messages->next->name, "Msg101") << "named after its identifier";
  EXPECT_EQ(daq_.can_input_bit_rate, 250000u);
  EXPECT_EQ(daq_.can_output_bit_rate, 125000u);
  EXPECT_EQ(daq_.can_input.name, kSimulatedCANChannel);
  EXPECT_EQ(daq_.xcp_can.name, "Kvaser gone") << "a channel no longer detected keeps its selection";
  EXPECT_EQ(daq_.xcp_can_bit_rate, 1000000u) << "and its bus speed";
  EXPECT_EQ(daq_.ak_protocol, 3);
  EXPECT_EQ(daq_.ak_can_id, 0x321u);
  EXPECT_EQ(daq_.xcp_transport, 1u);
  EXPECT_EQ(daq_.xcp_can_master_id, 0x20u);
  EXPECT_EQ(daq_.can_default_data_type, 2u) << "format 7 shows Float";
}

TEST_F(ConfigureCANDialog, CancelAndCloseWriteNothing) {
  for (const bool close : {false, true}) {
    const CANOutputMessage* before = daq_.can_output_messages;
    wxConfigureCANDlg dialog(nullptr, &daq_);
    dialog.Grid()->ChangePropertyValue("AK CAN ID", wxVariant(0x7FFL));
    dialog.Grid()->ChangePropertyValue("CAN AK Enabled", wxVariant(true));
    const int result = RunModal(&dialog, [&] {
      if (close)
        dialog.Close();
      else
        Press(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(result, close ? 0 : wxID_CANCEL);
    EXPECT_EQ(daq_.can_output_messages, before);
    EXPECT_EQ(daq_.ak_can_id, 0x321u);
    EXPECT_EQ(daq_.ak_protocol, 3);
    EXPECT_EQ(daq_.can_default_data_type, 7u);
  }
}

TEST_F(ConfigureCANDialog, TickedBoxesGiveAKOverCANAndXCPOnCAN) {
  wxConfigureCANDlg dialog(nullptr, &daq_);
  dialog.Grid()->ChangePropertyValue("CAN AK Enabled", wxVariant(true));
  dialog.Grid()->ChangePropertyValue("XCP Enabled", wxVariant(true));
  dialog.Grid()->ChangePropertyValue("XCP Slave ID", wxVariant(0x7FFL));
  EXPECT_EQ(RunModal(&dialog, [&] { Press(dialog, wxID_OK); }), wxID_OK);
  EXPECT_EQ(daq_.ak_protocol, 5);
  EXPECT_EQ(daq_.xcp_transport, 3u);
  EXPECT_EQ(daq_.xcp_can_slave_id, 0x7FFu);
}

TEST_F(ConfigureCANDialog, IdentifiersAboveTheStandardRangeAreRefused) {
  wxConfigureCANDlg dialog(nullptr, &daq_);
  for (const char* name : {"AK CAN ID", "XCP Broadcast ID", "XCP Master ID", "XCP Slave ID"}) {
    wxPGProperty* property = dialog.Grid()->GetPropertyByName(name);
    ASSERT_NE(property, nullptr) << name;
    wxPGValidationInfo info;
    wxVariant above(0x800L);
    wxVariant top(0x7FFL);
    EXPECT_FALSE(property->ValidateValue(above, info)) << name;
    EXPECT_TRUE(property->ValidateValue(top, info)) << name;
    EXPECT_EQ(property->GetValueAsString().utf8_string().rfind("0x", 0), 0u) << name;
  }
}

TEST_F(ConfigureCANDialog, ACANFDSpeedAsksForOneWarning) {
  daq_.can_input_bit_rate = 5;
  daq_.can_output_bit_rate = 7;
  wxConfigureCANDlg dialog(nullptr, &daq_);
  int result = 0;
  const std::vector<std::string> boxes = dialogs_test::PressInModalRun(dialog, wxID_OK, &result);
  EXPECT_EQ(result, wxID_OK);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("CAN FD support is experimental", 0), 0u) << boxes[0];
}

TEST_F(ConfigureCANDialog, ACANAdapterNoticeRebuildsTheHardwareListAndAnotherVendorNothing) {
  wxConfigureCANDlg dialog(nullptr, &daq_);
  dialog.Show();
  CANDeviceRescanNeeded = 1;  // what a rebuild clears
  monitor_.Push(FakeDeviceMonitor::UsbEvent(DeviceChange::kArrival, 0x046D));
  dialogs_test::RunLoopUntil([] { return false; }, 200);
  EXPECT_EQ(CANDeviceRescanNeeded.load(), 1) << "another vendor";
  monitor_.Push(FakeDeviceMonitor::UsbEvent(DeviceChange::kArrival, 0x0BFD));
  EXPECT_TRUE(dialogs_test::RunLoopUntil([] { return CANDeviceRescanNeeded.load() == 0; }));
  auto* channel = dynamic_cast<wxEnumProperty*>(dialog.Grid()->GetPropertyByName("Input CAN Channel"));
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->GetChoices().GetLabel(0), kSimulatedCANChannel);
  EXPECT_EQ(channel->GetValueAsString(), kSimulatedCANChannel);
  dialog.Hide();
  CANDeviceRescanNeeded = 0;
}

TEST_F(ConfigureCANDialog, TheListShowsOneRowPerSignalAndMinusMovesTheSelectedMessage) {
  wxConfigureCANDlg dialog(nullptr, &daq_);
  wxListCtrl* list = dialog.MessageList();
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(Cell(list, 0, 0), "0x100");
  EXPECT_EQ(Cell(list, 1, 1), "RPM");
  EXPECT_EQ(Cell(list, 1, 4), "Intel UInt32");
  EXPECT_EQ(Cell(list, 1, 5), "RPM");
  list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  dialog.LowerIds();
  EXPECT_EQ(Cell(list, 0, 0), "0x0FF") << "moved below 0x100 and sorted first";
  EXPECT_EQ(Cell(list, 0, 1), "RPM");
  EXPECT_EQ(list->GetItemState(0, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
  EXPECT_EQ(list->GetItemState(1, wxLIST_STATE_SELECTED), 0);
  dialog.DeleteSelected();
  EXPECT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(Cell(list, 0, 0), "0x100");
  list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  dialog.DeleteSelected();
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_FALSE(dialog.FindWindow(wxConfigureCANDlg::ID_DELETE)->IsEnabled());
  EXPECT_NE(daq_.can_output_messages, nullptr) << "nothing reaches the configuration before OK";
}

// A tool, not part of the suite: saves both pages into KORDAL_SCREENSHOT_DIR (the working folder
// by default); run it with --gtest_also_run_disabled_tests.
TEST_F(ConfigureCANDialog, DISABLED_Screenshots) {
  const char* folder = std::getenv("KORDAL_SCREENSHOT_DIR");
  if (folder == nullptr) folder = ".";
  wxConfigureCANDlg dialog(nullptr, &daq_);
  dialog.Show();
  for (const auto& [page, name] : {std::pair{0, "can_output"}, std::pair{1, "can_configuration"}}) {
    dialog.Notebook()->SetSelection(page);
    dialogs_test::RunLoopUntil([] { return false; }, 400);
    wxExecute(wxString::Format("import -window root %s/%s.png", folder, name), wxEXEC_SYNC);
  }
  dialog.Hide();
}

// An identifier typed in hexadecimal digits ("0x3FF") and OK pressed without Return is the row's
// value: the grid once dropped the x and the letters as they were typed.
TEST_F(ConfigureCANDialog, AHexadecimalIdentifierTypedWithoutReturnIsKeptByOK) {
  const std::vector<dialogs_test::KeptRow> rows = dialogs_test::TypeWithoutReturnIntoEveryNumberRow(
      [&] { return std::make_unique<wxConfigureCANDlg>(nullptr, &daq_); });
  dialogs_test::ExpectEveryRowKept(rows);
  for (const dialogs_test::KeptRow& row : rows) EXPECT_EQ(row.typed, "0x3FF") << row.label;
}

// No number typed into a row can close the dialog or crash it: each refused, naming the row.
TEST_F(ConfigureCANDialog, EveryNumberRowRefusesAValueOutsideItsLimitsNamingItAndStaysOpen) {
  dialogs_test::ExpectEveryRowRefused(dialogs_test::TypeOutOfRangeIntoEveryNumberRow(
      [&] { return std::make_unique<wxConfigureCANDlg>(nullptr, &daq_); }));
}

// After a refusal the grid follows the selection to another row, which takes the next number.
TEST_F(ConfigureCANDialog, AfterARefusalTheGridFollowsTheSelectionToAnotherRow) {
  dialogs_test::ExpectTheGridToFollowAfterARefusal(
      [&] { return std::make_unique<wxConfigureCANDlg>(nullptr, &daq_); });
}

}  // namespace
