// The clock and trigger settings through the real dialog: the resolution lists of each clock
// type, typed resolutions, the sample clock of a CompactDAQ module on the simulated NI-DAQmx
// driver, the trigger's TDC offset texts at OK, and the red mark of both previews on screen.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "daq/nidaqmx/ni_discovery.h"
#include "dialogs/daq_channel/edit_daq_channel_dlg.h"
#include "dialogs/daq_channel/trigger_preview.h"
#include "platform/nidaqmx/nisim_presets.h"
#include "tests/daq/ni_fixture.h"
#include "tests/dialogs/gui/editor_window.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/support/fake_device_monitor.h"

namespace {

using dialogs_test::RunLoopUntil;

class ClockTriggerSettings : public daq_test::NiTest {
 protected:
  void SetUp() override {
    NiTest::SetUp();
    window_.Open();
    parent_ = window_.parent();
  }
  void TearDown() override {
    window_.Close();
    NiTest::TearDown();
  }
  // An M Series card on the simulated driver, the clock an encoder on its PFI0.
  void UseCard() {
    Add(kordal::nisim::PresetPcie6351("Dev1", 0x0101));
    NIDAQmx_GetInfo(&daq(), &daq().devices, true);
    ASSERT_NE(daq().devices, nullptr);
    daq().clock_type = 1;
    daq().clock_interpolate = 0;
    daq().clock_device_serial = daq().devices->serial_number;
    daq().clock_edge = EDGE_RISING;
    std::strcpy(daq().clock_channel, "/Dev1/PFI0");
    daq().speed_calculation = 1;
    std::snprintf(daq().rpm_counter, sizeof daq().rpm_counter, "%s", daq().devices->counters->name);
    daq().trigger_type = 2;
    daq().trigger_edge = EDGE_RISING;
    daq().trigger_device_serial = daq().devices->serial_number;
    std::strcpy(daq().trigger_channel, "/Dev1/PFI1");
    daq().trigger_tdc_offset = 90.0f;
  }

  template <class Control>
  static Control* Find(wxEditDAQChannel& dialog, int id) {
    auto* control = dynamic_cast<Control*>(dialog.FindWindow(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
  }
  static std::vector<std::string> Entries(wxComboBox* box) {
    std::vector<std::string> entries;
    for (unsigned i = 0; i < box->GetCount(); ++i) entries.push_back(box->GetString(i).utf8_string());
    return entries;
  }
  static void Choose(wxEditDAQChannel& dialog, int id, const std::string& item) {
    ASSERT_TRUE(dialogs_test::ChooseAndNotify(dialog, id, item)) << item;
  }
  static void Enter(wxEditDAQChannel& dialog, wxComboBox* box, const char* text) {
    box->SetValue(text);
    wxCommandEvent event(wxEVT_TEXT_ENTER, wxEditDAQChannel::ID_RESOLUTION);
    event.SetEventObject(box);
    dialog.GetEventHandler()->ProcessEvent(event);
  }

  dialogs_test::EditorWindow window_;
  wxFrame* parent_ = nullptr;
};

// The labels of the presets between two values, in table order.
std::vector<std::string> Presets(uint32_t from, uint32_t to) {
  static const uint32_t table[] = {20000, 16384, 14400, 10000, 8192, 7200, 6000, 5000, 4800, 4096, 4000, 3600, 3000,
                                   2880,  2540,  2500,  2400,  2048, 2000, 1800, 1600, 1500, 1440, 1270, 1250, 1220,
                                   1200,  1024,  1000,  960,   900,  840,  800,  720,  635,  600,  576,  512,  500,
                                   480,   450,   400,   360,   320,  300,  288,  256,  254,  250,  240,  225,  200,
                                   192,   180,   160,   153,   150,  144,  128,  120,  100,  96,   90,   80,   75,
                                   72,    64,    60,    50,    48,   45,   40,   36,   24,   18,   16};
  std::vector<std::string> labels;
  for (uint32_t value : table) {
    if (value > from || value < to) continue;
    char step[32];
    std::snprintf(step, sizeof step, "%0.6f", static_cast<double>(360.0f / value));
    std::string text = step;
    while (text.size() > 1 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
    labels.push_back(std::to_string(value) + " PPR (" + text + " deg)");
  }
  return labels;
}

TEST_F(ClockTriggerSettings, TheResolutionListsOfAnEncoderAndATriggerWheel) {
  UseCard();
  daq().encoder_resolution = 500;
  wxEditDAQChannel dialog(parent_, &daq(), 5, nullptr);
  wxComboBox* box = Find<wxComboBox>(dialog, wxEditDAQChannel::ID_RESOLUTION);
  EXPECT_EQ(Entries(box), Presets(20000, 360));
  EXPECT_EQ(box->GetStringSelection(), "500 PPR (0.72 deg)");
  Choose(dialog, wxEditDAQChannel::ID_CHOICE_1040, "Trigger Wheel (Interpolate External Clock)");
  std::vector<std::string> wheel = Presets(360, 16);
  wheel.insert(wheel.begin(), "500 PPR (0.72 deg)");
  EXPECT_EQ(Entries(box), wheel) << "the remembered 500 in its preset place, so first";
  EXPECT_EQ(box->GetStringSelection(), "500 PPR (0.72 deg)");
  Choose(dialog, wxEditDAQChannel::ID_CHOICE_1040, "Encoder (External Clock)");
  EXPECT_EQ(Entries(box), Presets(20000, 360));
  EXPECT_EQ(box->GetStringSelection(), "500 PPR (0.72 deg)");

  daq().encoder_resolution = 700;
  wxEditDAQChannel odd(parent_, &daq(), 5, nullptr);
  wxComboBox* odd_box = Find<wxComboBox>(odd, wxEditDAQChannel::ID_RESOLUTION);
  std::vector<std::string> with_700 = Presets(20000, 360);
  with_700.push_back("700 PPR (0.514286 deg)");
  EXPECT_EQ(Entries(odd_box), with_700);
  EXPECT_EQ(odd_box->GetStringSelection(), "700 PPR (0.514286 deg)");
}

TEST_F(ClockTriggerSettings, EnterAddsAValidTypedResolutionAndLeavesTheListOtherwise) {
  UseCard();
  daq().encoder_resolution = 3600;
  wxEditDAQChannel dialog(parent_, &daq(), 5, nullptr);
  wxComboBox* box = Find<wxComboBox>(dialog, wxEditDAQChannel::ID_RESOLUTION);
  const std::vector<std::string> before = Entries(box);
  for (const char* refused : {"0", "28801", "500 PPR", "12.5"}) {
    Enter(dialog, box, refused);
    EXPECT_EQ(Entries(box), before) << refused;
  }
  Enter(dialog, box, "28800");
  ASSERT_EQ(Entries(box).size(), before.size() + 1);
  EXPECT_EQ(Entries(box).back(), "28800 PPR (0.0125 deg)");
  EXPECT_EQ(box->GetStringSelection(), "28800 PPR (0.0125 deg)");
  EXPECT_EQ(Find<wxTriggerWheel>(dialog, 1042)->preview().teeth, 3600) << "Enter leaves the previews";

  // A typed text that is no whole number is refused at OK too.
  box->SetValue("500 PPR");
  int result = 0;
  EXPECT_EQ(dialogs_test::PressInModalRun(dialog, wxEditDAQChannel::ID_OK, &result),
            std::vector<std::string>{"Resolution: \"500 PPR\" is not a number."});
  EXPECT_EQ(result, wxID_CANCEL);
  EXPECT_EQ(daq().encoder_resolution, 3600u);
}

TEST_F(ClockTriggerSettings, ACompactDAQModuleClocksThroughItsChassis) {
  Add(kordal::nisim::PresetCdaq9178("cDAQ1", 0x2000));
  Add(kordal::nisim::PresetNi9401("cDAQ1Mod1", "cDAQ1", 0x2001));
  NIDAQmx_GetInfo(&daq(), &daq().devices, true);
  const DAQDeviceInfo* module = nullptr;
  for (const DAQDeviceInfo* device = daq().devices; device != nullptr; device = device->next)
    if (std::strcmp(device->name, "cDAQ1Mod1") == 0) module = device;
  ASSERT_NE(module, nullptr);
  ASSERT_NE(module->trigger_sources, nullptr);
  daq().clock_type = 1;
  daq().clock_interpolate = 1;  // a trigger wheel on the module's digital line
  daq().clock_edge = EDGE_FALLING;
  daq().encoder_resolution = 60;
  daq().clock_device_serial = module->serial_number;
  std::snprintf(daq().clock_channel, sizeof daq().clock_channel, "%s", module->trigger_sources->name);
  wxEditDAQChannel dialog(parent_, &daq(), 5, nullptr);
  ASSERT_NE(dialog.current_device(), nullptr);
  ASSERT_STREQ(dialog.current_device()->name, "cDAQ1Mod1");
  int result = 0;
  EXPECT_TRUE(dialogs_test::PressInModalRun(dialog, wxEditDAQChannel::ID_OK, &result).empty());
  EXPECT_EQ(result, wxID_OK);
  EXPECT_STREQ(daq().sample_clock_pattern, "/cDAQ1/%s/SampleClock");
}

TEST_F(ClockTriggerSettings, TheTriggersTDCOffsetTextAtOK) {
  UseCard();
  daq().encoder_resolution = 3600;
  struct Case {
    const char* text;
    std::vector<std::string> boxes;
    float stored;
  };
  for (const Case& c : {
           Case{"370", {"TDC Offset: \"370\" is not between 0 and 360."}, 90.0f},
           Case{"-90", {"TDC Offset: \"-90\" is not between 0 and 360."}, 90.0f},
           Case{"1000", {"TDC Offset: \"1000\" is not between 0 and 360."}, 90.0f},
           Case{"1e308", {"TDC Offset: \"1e308\" is not between 0 and 360."}, 90.0f},
           Case{"360", {}, 360.0f},
           Case{"12.345", {}, 12.345f},
           Case{"12.345x", {"TDC Offset: \"12.345x\" is not a number."}, 90.0f},
           Case{"abc", {"TDC Offset: \"abc\" is not a number."}, 90.0f},
       }) {
    daq().trigger_tdc_offset = 90.0f;
    wxEditDAQChannel dialog(parent_, &daq(), 6, nullptr);
    Find<wxTextCtrl>(dialog, wxEditDAQChannel::ID_TEXT_1009)->SetValue(c.text);
    int result = 0;
    EXPECT_EQ(dialogs_test::PressInModalRun(dialog, wxEditDAQChannel::ID_OK, &result), c.boxes) << c.text;
    EXPECT_NEAR(daq().trigger_tdc_offset, c.stored, 1e-4) << c.text;
  }
}

// The control's pixels as it draws itself (into a bitmap, so no other window covers them).
wxImage Grab(wxTriggerPreviewBase* control) {
  const wxSize size = control->GetClientSize();
  wxBitmap bitmap(size);
  {
    wxMemoryDC memory(bitmap);
    control->Render(memory);
  }
  return bitmap.ConvertToImage();
}

bool Red(const wxImage& image, int x, int y) {
  return x >= 0 && y >= 0 && x < image.GetWidth() && y < image.GetHeight() && image.GetRed(x, y) > 200 &&
         image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60;
}

// How many of the points along a line from (x0, y0) at `degrees` (counter-clockwise, y up)
// are red, of `count` points at `from` to `to` pixels out.
int RedAlong(const wxImage& image, int x0, int y0, double degrees, int from, int to) {
  int red = 0;
  const double radians = degrees * std::numbers::pi / 180.0;
  for (int d = from; d <= to; ++d) {
    const int x = x0 + static_cast<int>(std::lround(d * std::cos(radians)));
    const int y = y0 - static_cast<int>(std::lround(d * std::sin(radians)));
    if (Red(image, x, y) || Red(image, x + 1, y) || Red(image, x - 1, y)) ++red;
  }
  return red;
}

TEST_F(ClockTriggerSettings, BothPreviewsDrawTheRedMarkAtTheOffset) {
  UseCard();
  daq().clock_interpolate = 1;
  daq().encoder_resolution = 60;
  daq().trigger_type = 4;
  daq().trigger_tdc_offset = 60.0f;
  wxEditDAQChannel dialog(parent_, &daq(), 6, nullptr);
  dialog.Show();
  RunLoopUntil([] { return false; }, 300);
  auto* wheel = Find<wxTriggerWheel>(dialog, 1042);
  auto* pattern = Find<wxTriggerPattern>(dialog, 1043);
  const wxImage wheel_image = Grab(wheel);
  const wxSize size = wheel->GetClientSize();
  const int r = size.x > size.y ? size.y / 2 : size.x / 2;
  // The mark runs out from the centre at 90 + 60 degrees; nothing red lies opposite.
  EXPECT_GT(RedAlong(wheel_image, size.x / 2, size.y / 2, 150.0, 5, static_cast<int>(0.9 * r) - 2), r / 4);
  EXPECT_EQ(RedAlong(wheel_image, size.x / 2, size.y / 2, 330.0, 5, static_cast<int>(0.9 * r) - 2), 0);
  const wxImage pattern_image = Grab(pattern);
  const int w = pattern->GetClientSize().x, h = pattern->GetClientSize().y;
  const int x = static_cast<int>(w / 2 - 60.0 * w / 360.0);  // angles grow to the left
  int red = 0, red_elsewhere = 0;
  for (int y = 0; y < h; ++y) {
    red += Red(pattern_image, x, y);
    red_elsewhere += Red(pattern_image, w - 1 - x, y);
  }
  EXPECT_GT(red, h / 4);
  EXPECT_EQ(red_elsewhere, 0);
  EXPECT_TRUE(dialogs_test::Screenshot(dialog, "trigger_previews_mark_60"));
  dialog.Hide();
}

}  // namespace
