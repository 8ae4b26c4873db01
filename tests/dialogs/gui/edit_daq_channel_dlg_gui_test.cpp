// The Edit DAQ Channel dialog's frame on a real display: title, size and buttons of every
// mode, the dispatch of every control event to the page, OK, Cancel and the close request,
// Rename, the device choice, and the refresh of the NI device list after a device arrival.
#include "dialogs/daq_channel/edit_daq_channel_dlg.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "daq/device_backup.h"
#include "dialogs/shared/device_choice_controls.h"
#include "tests/daq/daq_fixture.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/dialogs/gui/modal_run.h"
#include "tests/support/fake_device_monitor.h"
#include "tests/support/user_input.h"
#include "util/gui/messages.h"

namespace {

using dialogs_test::RunLoopUntil;
using dialogs_test::WhenShown;
using kordal::device::DeviceChange;
using kordal::dialogs::EditorOperation;
using kordal::testing::FakeDeviceMonitor;

// A page that records the operations the frame asks of it; its validator fails unless told.
struct Recorder {
  std::vector<std::string> calls;
  bool valid = false;
};

class RecordingPage : public EditDAQChannelPage {
 public:
  explicit RecordingPage(Recorder* recorder) : recorder_(recorder) {}
  void Perform(EditorOperation operation, wxEditDAQChannel&) override {
    recorder_->calls.push_back(kordal::dialogs::OperationName(operation));
  }
  bool Validate(EditorOperation validator, wxEditDAQChannel& dialog) override {
    recorder_->calls.push_back(kordal::dialogs::OperationName(validator));
    return recorder_->valid && EditDAQChannelPage::Validate(validator, dialog);
  }

 private:
  Recorder* recorder_;
};

class EditDAQChannelDialog : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    kordal::device::SetDeviceMonitor(&monitor_);
    for (char* name : {daq_record_.name, vision_record_.name, ls_record_.name, can_record_.name})
      std::snprintf(name, 64, "%s", "CYLPR1");
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(800, 600));
    parent_->Show();
  }
  void TearDown() override {
    kordal::dialogs::SetDeviceRefreshSeam({});
    kordal::gui::SetHeadless(false);
    parent_->Destroy();
    RunLoopUntil([] { return false; }, 40);
    kordal::device::SetDeviceMonitor(nullptr);
    DaqTest::TearDown();
  }

  void* RecordFor(int mode) {
    switch (mode) {
      case 1:
      case 2: return &daq_record_;
      case 3:
      case 4: return &vision_record_;
      case 7:
      case 8: return &ls_record_;
      case 9:
      case 10: return &can_record_;
      default: return nullptr;
    }
  }
  std::unique_ptr<wxEditDAQChannel> Dialog(int mode, Recorder* recorder = nullptr) {
    std::unique_ptr<EditDAQChannelPage> page;
    if (recorder != nullptr) page = std::make_unique<RecordingPage>(recorder);
    return std::make_unique<wxEditDAQChannel>(parent_, &daq(), mode, RecordFor(mode), std::move(page));
  }
  DAQDeviceInfo* AddDevice(const char* name, uint32_t serial) {
    DAQDeviceInfo* device = daq_test::AddDevice(&daq().devices, name, serial);
    std::snprintf(device->product_type, sizeof device->product_type, "%s", "PCIe-6376");
    device->ai_channel_count = 2;
    device->pfi_count = 1;
    device->trigger_source_count = 2;
    return device;
  }
  static void Send(wxEditDAQChannel* dialog, wxEventType type, int id) {
    wxCommandEvent event(type, id);
    event.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(event);
  }
  static std::vector<std::string> Items(wxChoice* choice) {
    std::vector<std::string> items;
    for (unsigned i = 0; i < choice->GetCount(); ++i) items.push_back(choice->GetString(i).utf8_string());
    return items;
  }

  FakeDeviceMonitor monitor_;
  wxFrame* parent_ = nullptr;
  DAQChannel daq_record_{};
  VisionChannel vision_record_{};
  LSChannel ls_record_{};
  CANInputChannel can_record_{};
};

TEST_F(EditDAQChannelDialog, TitleSizeAndButtonsOfEveryMode) {
  struct Case {
    int mode;
    const char* title;
    int min_height;
    bool rename, properties_enabled, buttons;
  };
  for (const Case& c : {
           Case{1, "Add Channel: \"CYLPR1\"", 400, true, true, true},
           Case{2, "Edit Channel: \"CYLPR1\"", 400, true, true, true},
           Case{3, "Add Channel: \"CYLPR1\"", 400, true, false, true},
           Case{4, "Edit Channel: \"CYLPR1\"", 400, true, false, true},
           Case{5, "Edit Clock", 550, false, false, true},
           Case{6, "Edit Trigger", 550, false, false, true},
           Case{7, "Add Channel: \"CYLPR1\"", 400, true, false, true},
           Case{8, "Edit Channel: \"CYLPR1\"", 400, true, false, true},
           Case{9, "Add Channel: \"CYLPR1\"", 400, true, false, true},
           Case{10, "Edit Channel: \"CYLPR1\"", 400, true, false, true},
           Case{11, "Edit DAQ Channel", 400, false, false, false},
       }) {
    auto dialog = Dialog(c.mode);
    EXPECT_EQ(dialog->GetTitle(), c.title) << c.mode;
    EXPECT_EQ(dialog->GetMinSize(), wxSize(385, c.min_height)) << c.mode;
    EXPECT_GE(dialog->GetSize().y, c.min_height) << c.mode;
    EXPECT_EQ(dialog->GetWindowStyleFlag() & (wxCLOSE_BOX | wxSYSTEM_MENU), 0) << c.mode;
    EXPECT_TRUE(dialog->controls_built()) << c.mode;
    auto* ok = dynamic_cast<wxButton*>(dialog->FindWindow(wxEditDAQChannel::ID_OK));
    EXPECT_EQ(ok != nullptr, c.buttons) << c.mode;
    EXPECT_EQ(dialog->FindWindow(wxID_CANCEL) != nullptr, c.buttons) << c.mode;
    if (ok != nullptr) {
      EXPECT_EQ(dialog->GetDefaultItem(), ok) << c.mode;
    }
    EXPECT_EQ(dialog->FindWindow(wxEditDAQChannel::ID_RENAME) != nullptr, c.rename) << c.mode;
    wxWindow* properties = dialog->FindWindow(wxEditDAQChannel::ID_PROPERTIES);
    EXPECT_EQ(properties != nullptr, c.rename) << c.mode;
    if (properties != nullptr) {
      EXPECT_EQ(properties->IsEnabled(), c.properties_enabled) << c.mode;
    }
    EXPECT_EQ(dialog->device_choice() != nullptr, c.buttons) << c.mode;
  }
}

TEST_F(EditDAQChannelDialog, EveryControlEventRunsTheOperationOfTheMode) {
  struct Event {
    const char* what;
    wxEventType type;
    int id;
  };
  const Event events[] = {
      {"OK", wxEVT_BUTTON, 1032},        {"1029", wxEVT_BUTTON, 1029}, {"1028", wxEVT_BUTTON, 1028},
      {"1027", wxEVT_BUTTON, 1027},      {"1041", wxEVT_CHOICE, 1041}, {"1040", wxEVT_CHOICE, 1040},
      {"1039", wxEVT_CHOICE, 1039},      {"1038", wxEVT_CHOICE, 1038}, {"1037", wxEVT_CHOICE, 1037},
      {"1036", wxEVT_CHOICE, 1036},      {"1035", wxEVT_CHOICE, 1035}, {"1034", wxEVT_CHOICE, 1034},
      {"1033", wxEVT_CHOICE, 1033},      {"t1009", wxEVT_TEXT, 1009},  {"t1008", wxEVT_TEXT, 1008},
      {"t1007", wxEVT_TEXT, 1007},       {"t1006", wxEVT_TEXT, 1006},  {"t1005", wxEVT_TEXT, 1005},
      {"t1004", wxEVT_TEXT, 1004},       {"t1003", wxEVT_TEXT, 1003},  {"combo", wxEVT_COMBOBOX, 1000},
      {"enter", wxEVT_TEXT_ENTER, 1000},
  };
  // Mode by mode, what each event runs ("" nothing); the size event is checked below.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"OK",
       {"ValidateDAQChannel", "ValidateDAQChannel", "ValidateVisionChannel", "ValidateVisionChannel", "ValidateClock",
        "ValidateTrigger", "ValidateLSChannel", "ValidateLSChannel", "ValidateCANSignal", "ValidateCANSignal"}},
      {"1029",
       {"", "", "SelectVisionChannel", "SelectVisionChannel", "", "", "", "", "SelectCANdbFile", "SelectCANdbFile"}},
      {"1028", {"EditChannelProperties", "EditChannelProperties", "", "", "", "", "", "", "", ""}},
      {"1027", {"", "", "", "", "", "", "", "", "", ""}},
      {"1041",
       {"OnChangeDevice", "OnChangeDevice", "OnChangeVisionDevice", "OnChangeVisionDevice",
        "OnChangeClockTriggerDevice", "OnChangeClockTriggerDevice", "OnChangeLSDevice", "OnChangeLSDevice",
        "OnChangeCANMessage", "OnChangeCANMessage"}},
      {"1040",
       {"", "", "", "", "OnClockTypeChanged", "OnTriggerTypeChanged", "", "", "OnChangeCANSignal",
        "OnChangeCANSignal"}},
      {"1039",
       {"OnChannelTypeChanged", "OnChannelTypeChanged", "", "", "OnActiveEdgeChanged", "OnActiveEdgeChanged",
        "OnChangeLSType", "OnChangeLSType", "OnChangeCANIdType", "OnChangeCANIdType"}},
      {"1038",
       {"OnPressureUnitsChanged", "OnPressureUnitsChanged", "", "", "", "OnAdditionalMissingTeethChanged", "", "", "",
        ""}},
      {"1037",
       {"OnChangeDevice", "OnChangeDevice", "", "", "", "", "", "", "OnCANScalingChanged", "OnCANScalingChanged"}},
      {"1036", {"OnCylinderChanged", "OnCylinderChanged", "", "", "", "", "", "", "", ""}},
      {"1035", {"", "", "", "", "", "", "", "", "", ""}},
      {"1034", {"", "", "", "", "", "", "", "", "", ""}},
      {"1033", {"", "", "", "", "", "", "", "", "", ""}},
      {"t1009", {"", "", "", "", "", "OnTDCOffsetChanged", "", "", "OnCANScalingChanged", "OnCANScalingChanged"}},
      {"t1008", {"", "", "", "", "", "", "", "", "OnCANScalingChanged", "OnCANScalingChanged"}},
      {"t1007", {"", "", "", "", "", "", "", "", "", ""}},
      {"t1006", {"", "", "", "", "", "", "", "", "", ""}},
      {"t1005", {"", "", "", "", "", "", "", "", "", ""}},
      {"t1004",
       {"OnUnitsTextChanged", "OnUnitsTextChanged", "", "", "", "", "OnUnitsTextChanged", "OnUnitsTextChanged",
        "OnUnitsTextChanged", "OnUnitsTextChanged"}},
      {"t1003", {"", "", "", "", "", "", "", "", "OnCANScalingChanged", "OnCANScalingChanged"}},
      {"combo", {"", "", "", "", "OnResolutionSelected", "", "", "", "", ""}},
      {"enter", {"", "", "", "", "OnResolutionEnter", "", "", "", "", ""}},
  };
  for (int mode = 1; mode <= 10; ++mode) {
    Recorder recorder;
    auto dialog = Dialog(mode, &recorder);
    for (const Event& event : events) {
      recorder.calls.clear();
      Send(dialog.get(), event.type, event.id);
      const std::string& want = expected.at(event.what)[mode - 1];
      EXPECT_EQ(recorder.calls, want.empty() ? std::vector<std::string>{} : std::vector<std::string>{want})
          << "mode " << mode << ", " << event.what;
    }
    recorder.calls.clear();
    wxSizeEvent size(wxSize(500, 500), dialog->GetId());
    dialog->GetEventHandler()->ProcessEvent(size);
    const bool aligns = mode == 1 || mode == 2 || mode == 7 || mode == 8;
    EXPECT_EQ(recorder.calls, aligns ? std::vector<std::string>{"AlignUnitsText"} : std::vector<std::string>{})
        << "mode " << mode << ", size";
  }
}

TEST_F(EditDAQChannelDialog, OKEndsOnlyWhenTheValidatorPassesAndCancelOrCloseLeaveTheRecord) {
  Recorder recorder;
  auto dialog = Dialog(8, &recorder);
  bool stayed_open = false;
  WhenShown<wxEditDAQChannel>([&](wxEditDAQChannel* shown) {
    recorder.calls.clear();                              // showing the dialog sized it, which aligns the units text
    Send(shown, wxEVT_BUTTON, wxEditDAQChannel::ID_OK);  // fails
    stayed_open = shown->IsModal() && shown->IsShown();
    recorder.valid = true;
    Send(shown, wxEVT_BUTTON, wxEditDAQChannel::ID_OK);  // a second OK runs the validator again
  });
  EXPECT_EQ(dialog->ShowModal(), wxID_OK);
  EXPECT_TRUE(stayed_open);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"ValidateLSChannel", "ValidateLSChannel"}));

  const LSChannel before = ls_record_;
  WhenShown<wxEditDAQChannel>([](wxEditDAQChannel* shown) { Send(shown, wxEVT_BUTTON, wxID_CANCEL); });
  EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
  WhenShown<wxEditDAQChannel>([](wxEditDAQChannel* shown) { shown->Close(); });
  EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL) << "a close request ends the run like Cancel";
  EXPECT_EQ(std::memcmp(&before, &ls_record_, sizeof before), 0);
  EXPECT_FALSE(dialog->IsBeingDeleted()) << "the opener still owns the dialog";

  // A mode without a page ends OK without a validator.
  auto empty = Dialog(11, &recorder);
  recorder.calls.clear();
  WhenShown<wxEditDAQChannel>([](wxEditDAQChannel* shown) { Send(shown, wxEVT_BUTTON, wxEditDAQChannel::ID_OK); });
  EXPECT_EQ(empty->ShowModal(), wxID_OK);
  EXPECT_TRUE(recorder.calls.empty());
}

// The text field of a text-entry dialog.
wxTextCtrl* EntryText(wxTextEntryDialog* entry) {
  for (wxWindow* child : entry->GetChildren())
    if (auto* text = dynamic_cast<wxTextCtrl*>(child)) return text;
  return nullptr;
}

TEST_F(EditDAQChannelDialog, RenameChangesTheTitleAtOnceAndTheRecordOnlyAtOK) {
  std::snprintf(daq_test::Append(&daq().daq_channels)->name, 64, "%s", "CYLPR2");
  auto dialog = Dialog(2);
  std::string caption, preset, typed_long;
  WhenShown<wxTextEntryDialog>([&](wxTextEntryDialog* entry) {
    caption = entry->GetTitle().utf8_string();
    preset = entry->GetValue().utf8_string();
    // Typing stops at the limit: a 64th character is not taken.
    EntryText(entry)->SetValue(wxString(63, 'N'));
    EntryText(entry)->AppendText("X");
    typed_long = EntryText(entry)->GetValue().utf8_string();
    entry->SetValue("CYLPR9");
    entry->EndModal(wxID_OK);
  });
  Send(dialog.get(), wxEVT_BUTTON, wxEditDAQChannel::ID_RENAME);
  EXPECT_EQ(caption, "Rename Channel: \"CYLPR1\"");
  EXPECT_EQ(preset, "CYLPR1");
  EXPECT_EQ(typed_long, std::string(63, 'N')) << "at most 63 characters";
  EXPECT_EQ(dialog->GetTitle(), "Edit Channel: \"CYLPR9\"");
  EXPECT_EQ(dialog->channel_name(), "CYLPR9");
  EXPECT_STREQ(daq_record_.name, "CYLPR1") << "nothing is written before OK";

  WhenShown<wxEditDAQChannel>([](wxEditDAQChannel* shown) { Send(shown, wxEVT_BUTTON, wxEditDAQChannel::ID_OK); });
  EXPECT_EQ(dialog->ShowModal(), wxID_OK);
  EXPECT_STREQ(daq_record_.name, "CYLPR9");
}

TEST_F(EditDAQChannelDialog, RenameRefusesAnEmptyNameAndOneAnotherChannelHasInAnyCase) {
  std::snprintf(daq_test::Append(&daq().daq_channels)->name, 64, "%s", "CYLPR2");
  auto dialog = Dialog(9);
  {
    // OK on an empty name: the box says so and the entry stays open on it.
    std::string message;
    bool still_open = false;
    WhenShown<wxTextEntryDialog>([&](wxTextEntryDialog* entry) {
      WhenShown<wxGenericMessageDialog>([&](wxGenericMessageDialog* box) {
        message = box->GetMessage().utf8_string();
        box->EndModal(wxID_OK);
      });
      entry->SetValue("");
      dialogs_test::Press(*entry, wxID_OK);
      dialogs_test::RunLoopFor(100);
      still_open = entry->IsModal();
      entry->EndModal(wxID_CANCEL);
    });
    Send(dialog.get(), wxEVT_BUTTON, wxEditDAQChannel::ID_RENAME);
    EXPECT_EQ(message, "The name is empty: type a name.");
    EXPECT_TRUE(still_open);
    EXPECT_EQ(dialog->channel_name(), "CYLPR1");
  }
  for (const char* refused : {"cylpr2"}) {
    std::string message, preset_again;
    WhenShown<wxTextEntryDialog>([&](wxTextEntryDialog* entry) {
      WhenShown<wxGenericMessageDialog>([&](wxGenericMessageDialog* box) {
        message = box->GetMessage().utf8_string();
        WhenShown<wxTextEntryDialog>([&](wxTextEntryDialog* again) {
          preset_again = again->GetValue().utf8_string();
          again->EndModal(wxID_CANCEL);
        });
        box->EndModal(wxID_OK);
      });
      entry->SetValue(refused);
      entry->EndModal(wxID_OK);
    });
    Send(dialog.get(), wxEVT_BUTTON, wxEditDAQChannel::ID_RENAME);
    EXPECT_EQ(message, "Channel names must be unique") << '"' << refused << '"';
    EXPECT_EQ(preset_again, refused) << "the name dialog comes back with the text as it was left";
    EXPECT_EQ(dialog->channel_name(), "CYLPR1");
    EXPECT_EQ(dialog->GetTitle(), "Add Channel: \"CYLPR1\"");
  }
  EXPECT_STREQ(can_record_.name, "CYLPR1");
}

// The name is typed from the keyboard, where only identifier characters are taken, and checked
// as OK stores it: a pasted "CYL\u00e92" would be stored as "CYL_2", which another channel has.
TEST_F(EditDAQChannelDialog, RenameTakesIdentifierCharactersAndChecksTheNameAsStored) {
  std::snprintf(daq_test::Append(&daq().daq_channels)->name, 64, "%s", "CYL_2");
  auto dialog = Dialog(2);
  ASSERT_TRUE(kordal::user_input::Focus(dialog.get()));  // on the screen before Rename is pressed
  std::string typed, message;
  bool asked_again = false;
  WhenShown<wxTextEntryDialog>([&](wxTextEntryDialog* entry) {
    EntryText(entry)->Clear();
    if (kordal::user_input::TypeText(EntryText(entry), "CYL 9!")) typed = EntryText(entry)->GetValue().utf8_string();
    WhenShown<wxGenericMessageDialog>([&](wxGenericMessageDialog* box) {
      message = box->GetMessage().utf8_string();
      WhenShown<wxTextEntryDialog>([&](wxTextEntryDialog* again) {
        asked_again = true;
        again->EndModal(wxID_CANCEL);
      });
      box->EndModal(wxID_OK);
    });
    entry->SetValue(wxString::FromUTF8("CYL\u00e92"));
    entry->EndModal(wxID_OK);
  });
  Send(dialog.get(), wxEVT_BUTTON, wxEditDAQChannel::ID_RENAME);
  EXPECT_EQ(typed, "CYL9");
  EXPECT_EQ(message, "Channel names must be unique");
  EXPECT_TRUE(asked_again);
  EXPECT_EQ(dialog->channel_name(), "CYLPR1");
  dialog->Hide();
}

// A device-list refresh that waits until the test lets it go, then installs `next` as the
// configuration's device list.
class HeldRefresh {
 public:
  explicit HeldRefresh(std::function<void(DAQDeviceInfo**)> next) : next_(std::move(next)) {
    kordal::dialogs::SetDeviceRefreshSeam({[this](DAQStructure* daq) { Run(daq); }, false});
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    wake_.notify_all();
  }
  int runs() const { return runs_.load(); }
  bool finished() const { return finished_.load(); }

 private:
  void Run(DAQStructure* daq) {
    ++runs_;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return released_; });
    }
    {
      std::lock_guard devices(daq->device_mutex);
      FreeDeviceList(&daq->devices);
      next_(&daq->devices);
    }
    finished_ = true;
  }

  std::function<void(DAQDeviceInfo**)> next_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool released_ = false;
  std::atomic<int> runs_{0};
  std::atomic<bool> finished_{false};
};

TEST_F(EditDAQChannelDialog, AnNIArrivalRefreshesTheDeviceListOnceAndKeepsTheShownDevice) {
  AddDevice("Dev1", 0x11);
  AddDevice("Dev2", 0x22);
  daq_record_.input_type = INPUT_ANALOGUE;
  daq_record_.device_serial = 0x22;
  auto dialog = Dialog(2);
  ASSERT_EQ(Items(dialog->device_choice()), (std::vector<std::string>{"PCIe-6376: \"Dev1\"", "PCIe-6376: \"Dev2\""}));
  EXPECT_EQ(dialog->device_choice()->GetSelection(), 1);
  ASSERT_NE(dialog->current_device(), nullptr);
  EXPECT_EQ(dialog->current_device()->serial_number, 0x22u);

  HeldRefresh refresh([this](DAQDeviceInfo**) {
    AddDevice("Dev0", 0x05);
    AddDevice("Dev2", 0x22);
    AddDevice("Dev3", 0x33);
  });
  monitor_.Push(FakeDeviceMonitor::UsbEvent(DeviceChange::kArrival, 0x3923));
  ASSERT_TRUE(RunLoopUntil([&] { return dialog->refreshing(); }));
  EXPECT_FALSE(dialog->IsEnabled());
  EXPECT_EQ(dialog->current_device(), nullptr);
  EXPECT_TRUE(capture_.Contains("National Instruments device detected (Vendor ID 0x3923)"));
  monitor_.Push(FakeDeviceMonitor::UsbEvent(DeviceChange::kArrival, 0x1093));  // meanwhile: no second thread
  RunLoopUntil([] { return false; }, 100);
  refresh.Release();
  ASSERT_TRUE(RunLoopUntil([&] { return !dialog->refreshing(); }));
  EXPECT_TRUE(dialog->IsEnabled());
  EXPECT_EQ(refresh.runs(), 1);
  EXPECT_EQ(Items(dialog->device_choice()),
            (std::vector<std::string>{"PCIe-6376: \"Dev0\"", "PCIe-6376: \"Dev2\"", "PCIe-6376: \"Dev3\""}));
  EXPECT_EQ(dialog->device_choice()->GetSelection(), 1);
  ASSERT_NE(dialog->current_device(), nullptr);
  EXPECT_EQ(dialog->current_device(), daq().devices->next) << "the record of the new list";
}

TEST_F(EditDAQChannelDialog, ARemovedDeviceIsNoLongerOfferedOrSelected) {
  AddDevice("Dev1", 0x11);
  AddDevice("Dev2", 0x22);
  daq_record_.input_type = INPUT_DIGITAL;
  daq_record_.device_serial = 0x22;
  auto dialog = Dialog(1);
  EXPECT_EQ(dialog->device_choice()->GetSelection(), 1);
  HeldRefresh refresh([this](DAQDeviceInfo**) { AddDevice("Dev1", 0x11); });
  refresh.Release();
  monitor_.Push(FakeDeviceMonitor::UsbEvent(DeviceChange::kRemoval, 0x3923));
  ASSERT_TRUE(RunLoopUntil([&] { return refresh.finished() && !dialog->refreshing(); }));
  EXPECT_EQ(Items(dialog->device_choice()), (std::vector<std::string>{"PCIe-6376: \"Dev1\""}));
  EXPECT_EQ(dialog->device_choice()->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(dialog->current_device(), nullptr);
  EXPECT_TRUE(dialog->IsEnabled());
}

TEST_F(EditDAQChannelDialog, OtherVendorsAndNonUSBDevicesChangeNothing) {
  AddDevice("Dev1", 0x11);
  daq().clock_device_serial = 0x11;
  auto dialog = Dialog(5);
  HeldRefresh refresh([](DAQDeviceInfo**) {});
  refresh.Release();
  kordal::device::DeviceEvent input;
  input.change = DeviceChange::kArrival;
  input.subsystem = "input";
  monitor_.Push(FakeDeviceMonitor::UsbEvent(DeviceChange::kArrival, 0x046D));
  monitor_.Push(input);
  kordal::device::DeviceEvent other = FakeDeviceMonitor::UsbEvent(DeviceChange::kOther, 0x3923);
  monitor_.Push(other);
  RunLoopUntil([] { return false; }, 150);
  EXPECT_EQ(refresh.runs(), 0);
  EXPECT_FALSE(dialog->refreshing());
  EXPECT_TRUE(dialog->IsEnabled());
  EXPECT_EQ(dialog->current_device(), daq().devices);
}

TEST_F(EditDAQChannelDialog, AThreadThatCannotStartIsLoggedAndTheDialogStaysUsable) {
  AddDevice("Dev1", 0x11);
  daq().trigger_device_serial = 0x11;
  auto dialog = Dialog(6);
  kordal::dialogs::SetDeviceRefreshSeam({nullptr, true});
  monitor_.Push(FakeDeviceMonitor::UsbEvent(DeviceChange::kArrival, 0x3923));
  ASSERT_TRUE(RunLoopUntil([&] { return capture_.Contains("Unable to start NI-DAQmx device refresh"); }));
  EXPECT_FALSE(dialog->refreshing());
  EXPECT_TRUE(dialog->IsEnabled());
  EXPECT_EQ(dialog->current_device(), daq().devices);
}

TEST_F(EditDAQChannelDialog, ClosingDuringARefreshJoinsTheThread) {
  AddDevice("Dev1", 0x11);
  ls_record_.device_serial = 0x11;
  HeldRefresh refresh([this](DAQDeviceInfo**) { AddDevice("Dev1", 0x11); });
  {
    auto dialog = Dialog(8);
    monitor_.Push(FakeDeviceMonitor::UsbEvent(DeviceChange::kArrival, 0x3923));
    ASSERT_TRUE(RunLoopUntil([&] { return dialog->refreshing(); }));
    refresh.Release();  // the thread ends while, or before, the dialog goes
  }
  EXPECT_TRUE(refresh.finished()) << "the destructor waited for the thread";
  RunLoopUntil([] { return false; }, 100);  // no completion event reaches the destroyed dialog
  EXPECT_EQ(monitor_.LiveSubscriptions(), 0u);
}

TEST_F(EditDAQChannelDialog, TheVisionAndCANModesKeepTheirChoiceThroughARefresh) {
  AddDevice("Dev1", 0x11);
  for (int mode : {4, 10}) {
    auto dialog = Dialog(mode);
    dialog->device_choice()->Append("VISION Device 1");
    dialog->device_choice()->SetSelection(0);
    HeldRefresh refresh([this](DAQDeviceInfo**) { AddDevice("Dev1", 0x11); });
    refresh.Release();
    monitor_.Push(FakeDeviceMonitor::UsbEvent(DeviceChange::kArrival, 0x3923));
    ASSERT_TRUE(RunLoopUntil([&] { return refresh.finished() && !dialog->refreshing(); })) << mode;
    EXPECT_EQ(Items(dialog->device_choice()), (std::vector<std::string>{"VISION Device 1"})) << mode;
    EXPECT_EQ(dialog->device_choice()->GetSelection(), 0) << mode;
    EXPECT_TRUE(dialog->IsEnabled()) << mode;
  }
}

TEST_F(EditDAQChannelDialog, TheChoiceFillsLeaveAChoiceAloneWithoutAWantedCapability) {
  AddDevice("Dev1", 0x11);
  wxChoice choice(parent_, wxID_ANY);
  choice.Append("kept");
  choice.SetSelection(0);
  EXPECT_EQ(FillDeviceChoiceFiltered(&daq(), false, false, false, 0x11, &choice), nullptr);
  EXPECT_EQ(Items(&choice), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(FillDeviceChoice(&daq(), &choice), nullptr) << "no device has that label";

  EXPECT_EQ(FillDeviceChoiceFiltered(&daq(), false, true, false, 0x11, &choice), daq().devices);
  EXPECT_EQ(FillDeviceChoice(&daq(), &choice), daq().devices);
  choice.SetSelection(wxNOT_FOUND);
  EXPECT_EQ(FillDeviceChoice(&daq(), &choice), nullptr) << "nothing selected";

  FillDeviceChannelChoice(daq().devices->timebases, "/Dev1/80MHzTimebase", &choice);
  EXPECT_TRUE(Items(&choice).empty()) << "entries with an attribute are never offered";
  FillDeviceChannelChoice(daq().devices->trigger_sources, "/Dev1/ai0", &choice);
  EXPECT_EQ(Items(&choice), (std::vector<std::string>{"/Dev1/port0/line0", "/Dev1/ai0"}));
  EXPECT_EQ(choice.GetSelection(), 1);
}

}  // namespace
