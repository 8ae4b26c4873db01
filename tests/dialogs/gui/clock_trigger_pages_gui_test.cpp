// The Edit DAQ Channel dialog's trigger and clock pages on a real display, over a 60-2 trigger
// wheel: loading, the previews following the TDC offset, the gap and the edge, Cancel, and
// stored kinds and clocks that a plain OK keeps.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/daq_channel/edit_daq_channel_dlg.h"
#include "dialogs/daq_channel/trigger_preview.h"
#include "tests/daq/daq_fixture.h"
#include "tests/dialogs/gui/editor_window.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/support/fake_device_monitor.h"
#include "tests/support/user_input.h"

namespace {

using dialogs_test::RunLoopUntil;
using kordal::testing::FakeDeviceMonitor;

class ClockTriggerPagesTest : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    DAQDeviceInfo* device = daq_test::AddDevice(&daq().devices, "Dev1", 0x11);
    std::snprintf(device->product_type, sizeof device->product_type, "%s", "PCIe-6376");
    device->pfi_lines = daq_test::Entries({"/Dev1/PFI0", "/Dev1/PFI1"});
    device->counters = daq_test::Entries({"/Dev1/ctr0", "/Dev1/ctr1"});
    device->counter_count = 2;
    device->pfi_count = 2;
    device->max_ai_rate = 250000;
    // A 60-2 trigger wheel on a digital line, TDC 90 degrees after the gap.
    daq().clock_type = 1;
    daq().clock_interpolate = 1;
    daq().encoder_resolution = 60;
    daq().clock_device_serial = 0x11;
    daq().clock_edge = EDGE_FALLING;
    std::strcpy(daq().clock_channel, "/Dev1/port0/line0");
    daq().trigger_type = 4;
    daq().trigger_device_serial = 0x11;
    daq().trigger_edge = EDGE_FALLING;
    std::strcpy(daq().trigger_channel, "/Dev1/port0/line0");
    daq().trigger_tdc_offset = 90.0f;
    window_.Open();
    parent_ = window_.parent();
  }
  void TearDown() override {
    window_.Close();
    DaqTest::TearDown();
  }

  template <class Control>
  static Control* Find(wxEditDAQChannel& dialog, int id) {
    auto* control = dynamic_cast<Control*>(dialog.FindWindow(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
  }
  static void Choose(wxEditDAQChannel& dialog, int id, const std::string& item) {
    ASSERT_TRUE(dialogs_test::ChooseAndNotify(dialog, id, item)) << item;
  }
  static const kordal::dialogs::TriggerPreview& Wheel(wxEditDAQChannel& dialog) {
    return Find<wxTriggerWheel>(dialog, 1042)->preview();
  }
  static const kordal::dialogs::TriggerPreview& Pattern(wxEditDAQChannel& dialog) {
    return Find<wxTriggerPattern>(dialog, 1043)->preview();
  }
  static std::vector<std::string> Press(wxEditDAQChannel& dialog, int button, int* result) {
    return dialogs_test::PressInModalRun(dialog, button, result);
  }
  static void Screenshot(wxEditDAQChannel& dialog, const char* name) {
    EXPECT_TRUE(dialogs_test::Screenshot(dialog, name));
  }

  dialogs_test::EditorWindow window_;
  wxFrame* parent_ = nullptr;
};

TEST_F(ClockTriggerPagesTest, TheTriggerPageOpensOnTheWheelAndItsPreviewsFollowTheControls) {
  wxEditDAQChannel dialog(parent_, &daq(), 6, nullptr);
  wxChoice* type = Find<wxChoice>(dialog, wxEditDAQChannel::ID_CHOICE_1040);
  EXPECT_EQ(type->GetCount(), 10u);
  EXPECT_EQ(type->GetStringSelection(), "Clock Signal with 2 Missing Teeth");
  EXPECT_FALSE(dialog.device_choice()->IsEnabled());
  EXPECT_TRUE(Find<wxChoice>(dialog, wxEditDAQChannel::ID_CHOICE_1038)->IsEnabled());
  EXPECT_EQ(Wheel(dialog).teeth, 60);
  EXPECT_EQ(Wheel(dialog).word, 4u);
  Screenshot(dialog, "trigger_page_60_2");
  wxTextCtrl* tdc = Find<wxTextCtrl>(dialog, wxEditDAQChannel::ID_TEXT_1009);
  EXPECT_EQ(tdc->GetValue(), "90");
  struct Case {
    const char* text;
    double angle;
  };
  // A text the field refuses keeps the last angle.
  for (const Case& c : std::vector<Case>{{"10", 10.0}, {"330", 330.0}, {"370", 330.0}, {"abc", 330.0}}) {
    tdc->SetValue(c.text);
    EXPECT_DOUBLE_EQ(Wheel(dialog).angle, c.angle) << c.text;
    EXPECT_DOUBLE_EQ(Pattern(dialog).angle, c.angle) << c.text;
  }
  Choose(dialog, wxEditDAQChannel::ID_CHOICE_1038, "Extra Double Missing Tooth (Subaru 36-2-2-2)");
  EXPECT_EQ(Wheel(dialog).word, 4u | 0x20000u);
  EXPECT_EQ(Pattern(dialog).word, 4u | 0x20000u);
  Choose(dialog, wxEditDAQChannel::ID_CHOICE_1038, "Extra Single Missing Tooth (Orbital 24-2-1)");
  EXPECT_EQ(Wheel(dialog).word, 4u | 0x10000u);
  Choose(dialog, wxEditDAQChannel::ID_CHOICE_1040, "Camshaft 1st Rev");
  EXPECT_TRUE(dialog.device_choice()->IsEnabled());
  wxChoice* channel = Find<wxChoice>(dialog, wxEditDAQChannel::ID_CHOICE_1037);
  EXPECT_NE(channel->FindString("/Dev1/port0/line0"), wxNOT_FOUND) << "a cam on a wheel: the digital lines";
  Choose(dialog, wxEditDAQChannel::ID_CHOICE_1040, "Digital Edge");
  EXPECT_EQ(channel->FindString("/Dev1/port0/line0"), wxNOT_FOUND);
  EXPECT_NE(channel->FindString("/Dev1/PFI1"), wxNOT_FOUND);
  Choose(dialog, wxEditDAQChannel::ID_CHOICE_1040, "Camshaft 1st Rev");
  Choose(dialog, wxEditDAQChannel::ID_CHOICE_1039, "Rising");
  EXPECT_FALSE(Wheel(dialog).falling);
  Choose(dialog, wxEditDAQChannel::ID_CHOICE_1039, "Falling");
  EXPECT_TRUE(Wheel(dialog).falling);
  EXPECT_TRUE(Pattern(dialog).falling);
  int result = 0;
  Press(dialog, 5101, &result);
  EXPECT_EQ(daq().trigger_type, 4u);
  EXPECT_EQ(daq().trigger_tdc_offset, 90.0f);
  EXPECT_EQ(daq().triple_gap_sync, 0);
}

// Typed from the keyboard, every key stays in the TDC offset; OK refuses a text the field does
// not take, naming the field and the text, back on the field with the stored offset kept.
TEST_F(ClockTriggerPagesTest, TheTDCOffsetKeepsEveryTypedKeyAndOKNamesWhatItCannotTake) {
  const struct {
    const char* locale;
    const char* typed;
    const char* refusal;
  } cases[] = {
      {"C", "99999999999", "TDC Offset: \"99999999999\" is not between 0 and 360."},
      {"C", "1,5", "TDC Offset: \"1,5\" is not a number here: write it as 1.5."},
      {"C", "1,5x", "TDC Offset: \"1,5x\" is not a number."},
      {"de_DE.UTF-8", "1.5", "TDC Offset: \"1.5\" is not a number here: write it as 1,5."},
  };
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in " + c.locale);
    ASSERT_NE(std::setlocale(LC_NUMERIC, c.locale), nullptr) << "no " << c.locale << ": scripts/setup builds it";
    wxEditDAQChannel dialog(parent_, &daq(), 6, nullptr);
    wxTextCtrl* tdc = Find<wxTextCtrl>(dialog, wxEditDAQChannel::ID_TEXT_1009);
    dialogs_test::MessageBoxAnswerer answers;
    wxString text_after;
    bool focused = false;
    dialogs_test::WhenShown<wxEditDAQChannel>([&](wxEditDAQChannel* shown) {
      tdc->Clear();
      EXPECT_TRUE(kordal::user_input::TypeText(tdc, c.typed));
      text_after = tdc->GetValue();
      wxCommandEvent ok(wxEVT_BUTTON, wxEditDAQChannel::ID_OK);
      shown->ProcessWindowEvent(ok);
      if (!shown->IsModal()) return;
      focused = RunLoopUntil([&] { return wxWindow::FindFocus() == tdc; }, 2000);
      shown->EndModal(wxID_CANCEL);
    });
    const int result = dialog.ShowModal();
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text_after.utf8_string(), c.typed) << "every key reached the field";
    EXPECT_EQ(answers.texts(), std::vector<std::string>{c.refusal});
    EXPECT_EQ(result, wxID_CANCEL) << "it stayed open until cancelled";
    EXPECT_TRUE(focused) << "back on the refused field";
    EXPECT_EQ(daq().trigger_tdc_offset, 90.0f);
  }
}

TEST_F(ClockTriggerPagesTest, ARefusedOKStoresNothing) {
  daq().trigger_type = 7;
  daq().trigger_channel[0] = '\0';
  wxEditDAQChannel dialog(parent_, &daq(), 6, nullptr);
  Find<wxTextCtrl>(dialog, wxEditDAQChannel::ID_TEXT_1009)->SetValue("20");
  const std::vector<std::string> before = dialogs_test::ControlStates(dialog);
  int result = 0;
  EXPECT_EQ(Press(dialog, wxEditDAQChannel::ID_OK, &result),
            std::vector<std::string>{"You must select a valid trigger channel"});
  EXPECT_NE(result, wxID_OK);
  EXPECT_EQ(daq().trigger_tdc_offset, 90.0f);
  EXPECT_EQ(dialogs_test::ControlStates(dialog), before) << "the controls stay as the user left them";
}

TEST_F(ClockTriggerPagesTest, StoredKindsUnderAnEncoderOpenOnTheirOwnEntryAndAPlainOKKeepsThem) {
  for (uint32_t kind : {11u, 12u, 3u, 4u, 5u, 6u, 8u, 10u}) {
    daq().clock_interpolate = 0;
    daq().clock_edge = EDGE_RISING;
    daq().trigger_edge = EDGE_RISING;
    daq().trigger_type = kind;
    const char* terminal = kind == 3 || kind == 4 || kind == 10 || kind == 11 ? "/Dev1/port0/line0" : "/Dev1/PFI1";
    std::strcpy(daq().trigger_channel, terminal);
    wxEditDAQChannel dialog(parent_, &daq(), 6, nullptr);
    wxChoice* type = Find<wxChoice>(dialog, wxEditDAQChannel::ID_CHOICE_1040);
    EXPECT_EQ(type->GetCount(), 5u) << kind;
    EXPECT_EQ(type->GetSelection(), 4) << kind;
    int result = 0;
    EXPECT_TRUE(Press(dialog, wxEditDAQChannel::ID_OK, &result).empty()) << kind;
    EXPECT_EQ(result, wxID_OK) << kind;
    EXPECT_EQ(daq().trigger_type, kind);
    EXPECT_STREQ(daq().trigger_channel, terminal);
  }
}

TEST_F(ClockTriggerPagesTest, TheClockPageOpensOnTheWheelWithItsCountersDisabled) {
  wxEditDAQChannel dialog(parent_, &daq(), 5, nullptr);
  EXPECT_EQ(Find<wxChoice>(dialog, wxEditDAQChannel::ID_CHOICE_1040)->GetStringSelection(),
            "Trigger Wheel (Interpolate External Clock)");
  wxComboBox* resolution = Find<wxComboBox>(dialog, wxEditDAQChannel::ID_RESOLUTION);
  EXPECT_EQ(resolution->GetStringSelection(), "60 PPR (6.0 deg)");
  EXPECT_EQ(resolution->GetCount(), 34u);
  for (int id : {wxEditDAQChannel::ID_CHOICE_1035, wxEditDAQChannel::ID_CHOICE_1034, wxEditDAQChannel::ID_CHOICE_1036})
    EXPECT_FALSE(Find<wxChoice>(dialog, id)->IsEnabled()) << id;
  EXPECT_EQ(Find<wxChoice>(dialog, wxEditDAQChannel::ID_CHOICE_1037)->GetStringSelection(), "/Dev1/port0/line0");
  EXPECT_TRUE(Wheel(dialog).falling);
  Screenshot(dialog, "clock_page_60_2");
  Choose(dialog, wxEditDAQChannel::ID_CHOICE_1040, "Encoder (External Clock)");
  EXPECT_EQ(Find<wxChoice>(dialog, wxEditDAQChannel::ID_CHOICE_1037)->GetStrings(),
            (wxArrayString{2, std::array<const char*, 2>{"/Dev1/PFI0", "/Dev1/PFI1"}.data()}));
  EXPECT_TRUE(Find<wxChoice>(dialog, wxEditDAQChannel::ID_CHOICE_1035)->IsEnabled());
  EXPECT_EQ(resolution->GetStringSelection(), "60 PPR (6.0 deg)");
  EXPECT_EQ(resolution->GetCount(), 44u);
  int result = 0;
  Press(dialog, 5101, &result);
  EXPECT_EQ(daq().clock_interpolate, 1);
}

TEST_F(ClockTriggerPagesTest, EnterAddsATypedResolutionAndADeviceChangePicksTheCounters) {
  wxEditDAQChannel dialog(parent_, &daq(), 5, nullptr);
  wxComboBox* resolution = Find<wxComboBox>(dialog, wxEditDAQChannel::ID_RESOLUTION);
  const auto enter = [&](const char* text) {
    resolution->SetValue(text);
    wxCommandEvent event(wxEVT_TEXT_ENTER, wxEditDAQChannel::ID_RESOLUTION);
    event.SetEventObject(resolution);
    dialog.GetEventHandler()->ProcessEvent(event);
  };
  enter("720");
  EXPECT_EQ(resolution->GetCount(), 35u);
  EXPECT_EQ(resolution->GetStringSelection(), "720 PPR (0.5 deg)");
  EXPECT_EQ(Wheel(dialog).teeth, 60) << "Enter leaves the previews";
  enter("30000");
  EXPECT_EQ(resolution->GetCount(), 35u);
  Choose(dialog, wxEditDAQChannel::ID_DEVICE, "PCIe-6376: \"Dev1\"");
  EXPECT_EQ(Find<wxChoice>(dialog, wxEditDAQChannel::ID_CHOICE_1035)->GetStringSelection(), "/Dev1/ctr0");
  EXPECT_EQ(Find<wxChoice>(dialog, wxEditDAQChannel::ID_CHOICE_1034)->GetStringSelection(), "/Dev1/ctr1");
  EXPECT_EQ(Find<wxChoice>(dialog, wxEditDAQChannel::ID_CHOICE_1037)->GetStringSelection(), "/Dev1/port0/line0");
  wxCommandEvent chosen(wxEVT_COMBOBOX, wxEditDAQChannel::ID_RESOLUTION);
  chosen.SetEventObject(resolution);
  resolution->SetStringSelection("36 PPR (10.0 deg)");
  dialog.GetEventHandler()->ProcessEvent(chosen);
  EXPECT_EQ(Wheel(dialog).teeth, 36);
  EXPECT_EQ(Pattern(dialog).teeth, 36);
}

TEST_F(ClockTriggerPagesTest, AStoredTimeBasedClockOpensOnInternalClockAndAPlainOKKeepsIt) {
  daq().clock_type = 3;
  daq().clock_interpolate = 0;
  daq().time_sample_rate = 50000;
  wxEditDAQChannel dialog(parent_, &daq(), 5, nullptr);
  EXPECT_EQ(Find<wxChoice>(dialog, wxEditDAQChannel::ID_CHOICE_1040)->GetStringSelection(), "Internal Clock");
  EXPECT_EQ(Find<wxComboBox>(dialog, wxEditDAQChannel::ID_RESOLUTION)->GetStringSelection(), "50000 Hz");
  int result = 0;
  EXPECT_TRUE(Press(dialog, wxEditDAQChannel::ID_OK, &result).empty());
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(daq().clock_type, 3u);
  EXPECT_EQ(daq().time_sample_rate, 50000u);
  EXPECT_STREQ(daq().clock_channel, "/Dev1");
}

}  // namespace
