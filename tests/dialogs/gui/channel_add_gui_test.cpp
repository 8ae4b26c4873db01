// "Add" of the Configure DAQ dialog as the user meets it: the type chooser and the name dialog
// of the widget library, the refused duplicate with its text kept, the channel editor through
// its runner, the table after the rebuild; VISION absent on this platform and present on the
// automation fake; an NI device arrival refreshing the devices before the next serial.
#include <gtest/gtest.h>
#include <wx/choicdlg.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/acquisition_events.h"
#include "analysis/analysis_collection.h"
#include "daq/nidaqmx/ni_discovery.h"
#include "diagram/data_source.h"
#include "dialogs/configure_daq/configure_daq_dlg.h"
#include "dialogs/configure_daq/configure_daq_model.h"
#include "dialogs/daq_channel/edit_daq_channel_model.h"
#include "platform/automation/fake_automation.h"
#include "platform/nidaqmx/nisim_presets.h"
#include "tests/daq/ni_fixture.h"
#include "tests/daq/template_fixture.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/support/fake_device_monitor.h"

namespace {

using dialogs_test::MessageBoxAnswerer;
using dialogs_test::RunLoopUntil;
using dialogs_test::WhenShown;
using kordal::testing::FakeDeviceMonitor;

// The live data source of a test, with its file and analysis.
class LiveSource {
 public:
  // Registers the address of its own member with the DAQ structure, so the object must stay where
  // it was built. The analysis starts as zeroed memory from calloc, which is why the destructor
  // ends with free and not delete.
  explicit LiveSource(DAQStructure& daq) : daq_(daq) {
    source_.file = Create_FileData();
    source_.analysis = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
    daq.daq_source = &source_;
  }
  ~LiveSource() {
    // The DAQ structure lets go of the source first, so it does not point at freed data. The
    // Release calls come before each free, because they need the structure itself to be still
    // there.
    daq_.daq_source = nullptr;
    Release_AnalysisCollection(source_.analysis);
    std::free(source_.analysis);
    Release_FileData(source_.file);
    std::free(source_.file);
  }
  DataSource* source() { return &source_; }

 private:
  // A reference, so the DAQ structure must outlive this object.
  DAQStructure& daq_;
  DataSource source_;
};

// The windows of type T inside `window`, depth first.
template <class T>
void Collect(wxWindow* window, std::vector<T*>* found) {
  for (wxWindow* child : window->GetChildren()) {
    // Only descendants are tested, not the starting window, and a match is searched for further
    // matches inside it.
    if (auto* t = dynamic_cast<T*>(child)) found->push_back(t);
    Collect(child, found);
  }
}

// The chooser's message and entries as it shows them.
std::string MessageOf(wxDialog* dialog) {
  std::vector<wxStaticText*> texts;
  Collect(dialog, &texts);
  std::string message;
  // Labels are joined without a separator, so a dialog with a second static text would no longer
  // match the expected message.
  for (wxStaticText* text : texts) message += text->GetLabel().utf8_string();
  return message;
}
std::vector<std::string> EntriesOf(wxDialog* dialog) {
  std::vector<wxListBox*> lists;
  Collect(dialog, &lists);
  std::vector<std::string> entries;
  // Reads the first list found; a dialog without one gives an empty vector, which fails the
  // comparison instead of crashing.
  if (!lists.empty())
    for (const wxString& s : lists.front()->GetStrings()) entries.push_back(s.utf8_string());
  return entries;
}

// How many rows of the chooser's list show whole; -1 without a list.
int WholeRowsShown(wxDialog* dialog) {
  std::vector<wxListBox*> lists;
  Collect(dialog, &lists);
  return lists.empty() ? -1 : lists.front()->GetCountPerPage();
}

// Presses OK of a modal dialog as the user does (its validators run).
void PressOK(wxDialog* dialog) {
  wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
  // Handled at once, not queued: the dialog has processed OK by the time this returns.
  dialog->ProcessWindowEvent(ok);
}

// Chooses `position` in the next type chooser, and answers the name dialog with `name`.
void ChooseKindAndName(int position, const std::string& name) {
  // The position and name are captured by value, because this function returns before the chooser
  // opens and its parameters are gone by then.
  WhenShown<wxSingleChoiceDialog>([position, name](wxSingleChoiceDialog* chooser) {
    chooser->SetSelection(position);
    // An empty name means that no name dialog is expected, as with the VISION entry. Otherwise the
    // answer is set up before OK is pressed on the chooser, since the name dialog follows from
    // that press.
    if (!name.empty())
      WhenShown<wxTextEntryDialog>([name](wxTextEntryDialog* entry) {
        entry->SetValue(wxString::FromUTF8(name));
        PressOK(entry);
      });
    PressOK(chooser);
  });
}

// Drives a real Configure DAQ dialog over a set-up with one channel, while a runner stands in for
// the channel editor. Tests arrange their answers first and then call PressAdd, which runs the
// whole sequence of modal dialogs.
class AddChannelDialog : public daq_test::TemplateTest {
 protected:
  void SetUp() override {
    TemplateTest::SetUp();
    live_ = std::make_unique<LiveSource>(daq());
    ResetDAQConfig(&daq(), 0, "");
    // The sample rate a rebuild is expected to give; the test without VISION checks for this
    // value.
    daq().max_sample_rate = 250000;
    // In lower case on purpose: the duplicate test enters "CYL1" and expects it to be refused.
    DAQChannel* existing = daq_test::Append(&daq().daq_channels);
    std::snprintf(existing->name, sizeof existing->name, "cyl1");
    kordal::dialogs::RebuildConfiguration(&daq());
    // Opens no window: it notes the mode it was asked for and answers as editor_ok_ says, true for
    // OK and false for Cancel.
    kordal::dialogs::SetChannelEditorRunner([this](wxWindow*, DAQStructure*, int mode, void*) {
      modes_.push_back(mode);
      return editor_ok_;
    });
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(800, 600));
    parent_->Show();
    dialog_ = std::make_unique<wxConfigureDAQDlg>(parent_, &daq(), live_->source(), kordal::dialogs::DAQSetupEnvironment{});
  }
  void TearDown() override {
    // The dialog was given the frame, the DAQ structure and the live source, so it goes before all
    // three.
    dialog_.reset();
    // The runner captures this fixture, so it must not stay installed after the test.
    kordal::dialogs::SetChannelEditorRunner(nullptr);
    kordal::automation::SetServerRegistry(nullptr);
    parent_->Destroy();
    // Destroy only schedules the deletion of a top-level window. The condition is never true, so
    // the loop runs for its full limit and gets to delete the frame.
    RunLoopUntil([] { return false; }, 40);
    FreeDAQConfig(&daq());
    live_.reset();
    TemplateTest::TearDown();
  }
  // Returns only when the choosers, the name dialog and the editor have all ended, so every
  // WhenShown answer has to be in place before the call.
  void PressAdd() {
    wxCommandEvent add(wxEVT_BUTTON, wxConfigureDAQDlg::ID_ADD);
    dialog_->ProcessWindowEvent(add);
  }
  std::vector<std::string> TableChannels() {
    std::vector<std::string> names;
    // GetItemText without a column reads the first one, which holds the channel name.
    for (long i = 0; i < dialog_->ChannelList()->GetItemCount(); ++i)
      names.push_back(dialog_->ChannelList()->GetItemText(i).utf8_string());
    return names;
  }

  std::unique_ptr<LiveSource> live_;
  wxFrame* parent_ = nullptr;
  std::unique_ptr<wxConfigureDAQDlg> dialog_;
  std::vector<int> modes_;
  bool editor_ok_ = true;
};

TEST_F(AddChannelDialog, TheChoosersAskKindAndNameAndADuplicateIsAskedAgainWithItsText) {
  struct Shown {
    std::string title, message;
    std::vector<std::string> entries;
    int selection = -1;
    int rows_shown = -1;
    wxSize size;
  } kind;
  std::vector<std::string> name_texts, name_titles;
  // Capturing by reference works here because PressAdd runs the handlers while the locals of this
  // test are still alive. Each handler sets up the next one before it presses OK, as that press
  // leads to the next dialog.
  WhenShown<wxSingleChoiceDialog>([&](wxSingleChoiceDialog* chooser) {
    kind.title = chooser->GetTitle().utf8_string();
    kind.message = MessageOf(chooser);
    kind.selection = chooser->GetSelection();
    kind.size = chooser->GetSize();
    kind.entries = EntriesOf(chooser);
    kind.rows_shown = WholeRowsShown(chooser);
    chooser->SetSelection(2);  // "Low Speed DAQ Channel"
    WhenShown<wxTextEntryDialog>([&](wxTextEntryDialog* entry) {
      name_titles.push_back(entry->GetTitle().utf8_string());
      name_texts.push_back(entry->GetValue().utf8_string());
      entry->SetValue("CYL1");
      // Waits for the second name dialog, which opens after the duplicate has been refused.
      WhenShown<wxTextEntryDialog>([&](wxTextEntryDialog* again) {
        name_texts.push_back(again->GetValue().utf8_string());
        again->SetValue("OILT");
        PressOK(again);
      });
      PressOK(entry);
    });
    PressOK(chooser);
  });
  MessageBoxAnswerer boxes;
  PressAdd();
  EXPECT_EQ(kind.title, "New Channel");
  EXPECT_EQ(kind.message, "Select the type of channel to add");
  EXPECT_EQ(kind.entries, (std::vector<std::string>{"Analogue DAQ Channel", "Digital DAQ Channel",
                                                    "Low Speed DAQ Channel", "CAN Channel",
                                                    "CAN Channel: Bosch Motorsport LT2/LT4", "ATI VISION Channel"}));
  EXPECT_EQ(kind.selection, 0);
  EXPECT_EQ(kind.size.x, 450);
  EXPECT_GE(kind.rows_shown, 6) << "every kind shows whole, the last one too";
  EXPECT_EQ(name_titles, std::vector<std::string>{"New Channel"});
  // The first dialog opens empty, the second with the refused text, so the user can correct it
  // instead of typing it again.
  EXPECT_EQ(name_texts, (std::vector<std::string>{"", "CYL1"}));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Channel names must be unique"});
  EXPECT_EQ(modes_, std::vector<int>{kordal::dialogs::kAddLSChannelMode});
  // Stops the test here if no channel was added, since the next line reads through the pointer.
  ASSERT_NE(daq().ls_input_channels, nullptr);
  EXPECT_STREQ(daq().ls_input_channels->name, "OILT");
  const std::vector<std::string> table = TableChannels();
  EXPECT_NE(std::find(table.begin(), table.end(), "OILT"), table.end()) << "the table shows the new channel";
}

TEST_F(AddChannelDialog, TheBoschChooserProposesItsNameAndCancelInTheEditorKeepsNothing) {
  std::string proposed;
  WhenShown<wxSingleChoiceDialog>([&](wxSingleChoiceDialog* chooser) {
    // Positions count from 0, so 4 is the fifth entry, "CAN Channel: Bosch Motorsport LT2/LT4".
    chooser->SetSelection(4);
    // The Bosch list is a second wxSingleChoiceDialog, so this handler must be set up inside the
    // first one, or both would wait for the same chooser.
    WhenShown<wxSingleChoiceDialog>([&](wxSingleChoiceDialog* bosch) {
      EXPECT_EQ(bosch->GetTitle(), "Bosch Motorsport LT2/LT4");
      EXPECT_EQ(MessageOf(bosch), "Select Channel");
      EXPECT_EQ(EntriesOf(bosch).size(), 6u);
      EXPECT_GE(WholeRowsShown(bosch), 6);
      bosch->SetSelection(4);  // "Bosch Motorsport LT4 - Channel 3"
      WhenShown<wxTextEntryDialog>([&](wxTextEntryDialog* entry) {
        proposed = entry->GetValue().utf8_string();
        PressOK(entry);
      });
      PressOK(bosch);
    });
    PressOK(chooser);
  });
  // The editor now answers Cancel, so the new CAN channel must leave neither a list entry nor a
  // table row behind.
  editor_ok_ = false;
  const std::size_t rows = TableChannels().size();
  PressAdd();
  EXPECT_EQ(proposed, "lam3");
  EXPECT_EQ(modes_, std::vector<int>{kordal::dialogs::kAddCANSignalMode});
  EXPECT_EQ(daq().can_input_channels, nullptr);
  EXPECT_EQ(TableChannels().size(), rows);
}

TEST_F(AddChannelDialog, WithoutVisionTheUserIsToldAndTheSetUpIsRebuiltAllTheSame) {
  // Cleared so that a rebuild shows: only if one takes place does the rate come back as 250000.
  daq().time_sample_rate = 0;
  ChooseKindAndName(5, "");
  MessageBoxAnswerer boxes;
  PressAdd();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"ATI VISION API is not installed"});
  EXPECT_EQ(daq().vision_channels, nullptr);
  EXPECT_EQ(daq().time_sample_rate, 250000u) << "rebuilt after the VISION choice";
  // The editor is not opened when VISION is absent.
  EXPECT_TRUE(modes_.empty());
}

TEST_F(AddChannelDialog, VisionDataItemsChosenOnTheFakeBecomeRows) {
  kordal::automation::FakeAutomation fake;
  kordal::automation::SetServerRegistry(&fake);
  // The objects form the chain the dialog follows: the project's RootDevice is the ECU, its
  // ActiveStrategy is the strategy, and that one has the file name e.vst.
  auto device = fake.NewObject("ECU");
  auto active = fake.NewObject("strategy");
  active->SetProperty("Filename", std::string("e.vst"));
  device->SetProperty("ActiveStrategy", active);
  device->SetProperty("Name", std::string("ECU"));
  fake.AddServer("Vision.ProjectInterface")->SetProperty("RootDevice", device);
  auto strategy = fake.AddServer("Vision.StrategyFileInterface");
  strategy->SetMethod("Open", int64_t{0});
  // One string carries both chosen items, separated by a space. The part before the dot is dropped
  // and each of [, ] and # becomes an underscore, so "Engine.Cyl[1]#Pressure" ends up as
  // "Cyl_1__Pressure".
  strategy->SetMethod("ShowSelectDataItemDialog", std::string("Engine.Cyl[1]#Pressure Engine.Lambda"));
  // Answers every lookup with a new item object whatever the arguments, so both chosen items are
  // found and have the same type.
  strategy->SetMethodAnswer("FindOrSearchDataItem", [&fake](const kordal::automation::Arguments&) {
    auto item = fake.NewObject("item");
    item->SetProperty("Type", int64_t{4});
    return kordal::automation::Result{kordal::automation::Variant{kordal::automation::ObjectPtr(item)}};
  });
  // No name is given, because VISION channels take their names from the chosen items.
  ChooseKindAndName(5, "");
  PressAdd();
  const std::vector<std::string> table = TableChannels();
  EXPECT_NE(std::find(table.begin(), table.end(), "Cyl_1__Pressure"), table.end());
  EXPECT_NE(std::find(table.begin(), table.end(), "Lambda"), table.end());
  EXPECT_EQ(daq().vision_count, 2u);
  EXPECT_FALSE(fake.CallsStartingWith("RaiseApplicationWindow").empty()) << "VISION's window raised";
}

// Runs over simulated NI devices with a fake monitor, so a test decides when a device is plugged
// in and whether an arrival is announced. The editor answers OK each time.
class AddChannelOnNIDAQmx : public daq_test::NiTest {
 protected:
  void SetUp() override {
    NiTest::SetUp();
    kordal::device::SetDeviceMonitor(&monitor_);
    kordal::dialogs::SetChannelEditorRunner([](wxWindow*, DAQStructure*, int, void*) { return true; });
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT");
    // The flag is global and outlives a test, so it is cleared here and again in TearDown.
    daq_rebuild_needed = 0;
  }
  void TearDown() override {
    kordal::dialogs::SetChannelEditorRunner(nullptr);
    parent_->Destroy();
    RunLoopUntil([] { return false; }, 40);
    kordal::device::SetDeviceMonitor(nullptr);
    daq_rebuild_needed = 0;
    NiTest::TearDown();
  }

  // A channel on a device plugged in after the last discovery, a device arrival of `vendor`,
  // then "Add" of an analogue channel: whether the device was discovered, and the new
  // channel's serial and index (1 when the device of that serial is known, else 0).
  struct Outcome {
    bool discovered;
    uint32_t serial, index;
    bool operator==(const Outcome&) const = default;
  };
  Outcome AddAfterArrival(uint16_t vendor) {
    Add(kordal::nisim::PresetPcie6351("Dev1", 0x0101));
    // Discovery runs while Dev1 is the only device, so serial 0x0202 is still unknown to the DAQ
    // structure.
    NIDAQmx_GetInfo(&daq(), &daq().devices, true);
    ResetDAQConfig(&daq(), 0, "");
    DAQChannel* existing = daq_test::Append(&daq().daq_channels);
    std::snprintf(existing->name, sizeof existing->name, "CYLPR1");
    // Puts the existing channel on the device not yet discovered. The new channel is expected to
    // take over this serial whether or not the devices are refreshed.
    existing->device_serial = 0x0202;
    LiveSource live(daq());
    wxConfigureDAQDlg dialog(parent_, &daq(), live.source(), {});
    // Dev2 is there from now on, but the device list does not show it until a new discovery runs.
    Add(kordal::nisim::PresetPcie6351("Dev2", 0x0202));
    monitor_.Push(FakeDeviceMonitor::UsbEvent(kordal::device::DeviceChange::kArrival, vendor));
    // An NI arrival has to raise the flag, so the wait may be long but ends as soon as it does.
    // For another vendor the flag should stay 0, so the short limit runs out in full.
    RunLoopUntil([] { return daq_rebuild_needed.load() != 0; }, vendor == 0x3923 ? 5000 : 200);
    ChooseKindAndName(0, "CYLPR2");
    wxCommandEvent add(wxEVT_BUTTON, wxConfigureDAQDlg::ID_ADD);
    dialog.ProcessWindowEvent(add);
    // Holds for both vendors: Add has used up the flag after an NI arrival, and it was not raised
    // for the other one.
    EXPECT_EQ(daq_rebuild_needed.load(), 0);
    // Index 99 matches neither expected outcome, so a run that adds no channel fails the
    // comparison.
    Outcome outcome{false, 0, 99};
    for (const DAQDeviceInfo* d = daq().devices; d != nullptr; d = d->next) outcome.discovered |= d->serial_number == 0x0202;
    // Copied out before FreeDAQConfig, because the new channel belongs to the configuration freed
    // on the next line.
    if (existing->next != nullptr) outcome = {outcome.discovered, existing->next->device_serial, existing->next->channel_number};
    FreeDAQConfig(&daq());
    return outcome;
  }

  FakeDeviceMonitor monitor_;
  wxFrame* parent_ = nullptr;
};

TEST_F(AddChannelOnNIDAQmx, AnNIArrivalRefreshesTheDevicesBeforeTheNextSerial) {
  EXPECT_EQ(AddAfterArrival(0x3923), (Outcome{true, 0x0202, 1}));
}

TEST_F(AddChannelOnNIDAQmx, AnotherVendorsArrivalRefreshesNothing) {
  // The serial is still taken over, but without a new discovery its device stays unknown, so the
  // index is 0.
  EXPECT_EQ(AddAfterArrival(0x046D), (Outcome{false, 0x0202, 0}));
}


}  // namespace
