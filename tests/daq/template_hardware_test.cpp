// Hardware templates and the chassis front panel against the simulated NI drivers: the dyno
// and USB-6356 cells with their devices, the QRX family (device search, question, model
// names) and the CompactDAQ chassis LEDs and switch.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "daq/nidaqmx/chassis_io.h"
#include "daq/nidaqmx/ni_discovery.h"
#include "daq/setup_rules.h"
#include "daq/template_families.h"
#include "tests/daq/ni_fixture.h"
#include "tests/daq/template_fixture.h"
#include "tests/support/build_paths.h"

namespace daq_test {
namespace {

using kordal::nisim::DeviceSpec;

class TemplateHardware : public NiTest, protected TemplateEnvironment {
 protected:
  void SetUp() override {
    NiTest::SetUp();
    Install();
    daq().daq_source = FakeSource();
  }
  void TearDown() override {
    Remove();
    NiTest::TearDown();
  }

  void Discover() { NIDAQmx_GetInfo(&daq(), &daq().devices, true); }
  void Apply(int32_t number) { ResetDAQConfig(&daq(), number, ""); }

  void AddDynoCell() {
    Add(kordal::nisim::PresetCdaq9178("cDAQ1", 0xC0DE0001));
    Add(kordal::nisim::PresetNi9215("cDAQ1Mod1", "cDAQ1", 0x9215));
    Add(kordal::nisim::PresetNi9201("cDAQ1Mod2", "cDAQ1", 0x9201));
    Add(kordal::nisim::PresetNi9213("cDAQ1Mod3", "cDAQ1", 0x9213));
    Add(kordal::nisim::PresetNi9401("cDAQ1Mod4", "cDAQ1", 0x9401));
    Discover();
  }

  uint32_t SerialOf(const char* device) const {
    for (const DAQDeviceInfo* d = daq_->devices; d != nullptr; d = d->next)
      if (std::strcmp(d->name, device) == 0) return d->serial_number;
    return 0;
  }

  // A QRX unit: CA1/2 on an M Series device, CA8/12 on an X Series one.
  static DeviceSpec QRXDevice(const char* name, bool large, uint32_t serial) {
    DeviceSpec d = large ? kordal::nisim::PresetPcie6351(name, serial) : kordal::nisim::PresetPci6251(name, serial);
    d.product_number = large ? 30107 : 29295;
    return d;
  }
};

TEST_F(TemplateHardware, DynoCellUsesItsFourModules) {
  AddDynoCell();
  Apply(400);
  const DAQStructure& d = daq();
  EXPECT_FALSE(capture_.Contains("Did not find"));
  EXPECT_TRUE(warnings_.empty()) << (warnings_.empty() ? "" : warnings_[0]);
  EXPECT_EQ(ChannelNames(d), (std::vector<std::string>{"CYLPR1", "CPS"}));
  EXPECT_EQ(d.analogue_count, 2u);
  const DAQChannel* cylpr1 = FindDAQChannel(d, "CYLPR1");
  EXPECT_STREQ(cylpr1->physical_channel, "/cDAQ1Mod1/ai0");
  EXPECT_FLOAT_EQ(cylpr1->offset, -18.33712f);
  EXPECT_EQ(cylpr1->device_serial, SerialOf("cDAQ1Mod1"));
  EXPECT_EQ(cylpr1->samples_per_cycle, 720u);
  EXPECT_EQ(FindDAQChannel(d, "CPS")->samples_per_cycle, 7200u);
  EXPECT_STREQ(d.clock_channel, "/cDAQ1Mod1/ai1");
  EXPECT_STREQ(d.sample_clock_pattern, "/cDAQ1/%s/SampleClock");
  EXPECT_EQ(d.clock_device_serial, SerialOf("cDAQ1Mod1"));
  EXPECT_EQ(d.adaptive_crank_thresholds, 1);
  EXPECT_EQ(d.ls_input_count, 14u);
  const LSChannel* flow = d.ls_input_channels->next->next;
  EXPECT_STREQ(flow->name, "COOLANT_FLOW");
  EXPECT_STREQ(flow->physical_channel, "/cDAQ1Mod4/PFI1");
  EXPECT_STREQ(flow->physical_channel2, "cDAQ1Mod4/ctr0");
  EXPECT_EQ(flow->input_kind, static_cast<uint32_t>(LS_FREQUENCY));
  const LSChannel* maf = flow->next;
  EXPECT_EQ(maf->coefficient_count, 5u);
  EXPECT_FLOAT_EQ(maf->coefficients[4], 1.5226e-13f);
  const LSChannel* last = maf;
  while (last->next != nullptr) last = last->next;
  EXPECT_STREQ(last->name, "T_DYNO_L_2");
  EXPECT_STREQ(last->physical_channel, "/cDAQ1Mod3/ai8");
  EXPECT_EQ(last->terminal_config, 10073u);
  EXPECT_EQ(last->range, 10143u);
  EXPECT_EQ(last->type, static_cast<uint32_t>(CHANNEL_TEMPERATURE));
  EXPECT_EQ(last->device_serial, SerialOf("cDAQ1Mod3"));
  // The CAN inputs are numbered after the DAQ channels and the low-speed inputs.
  EXPECT_EQ(d.can_input_channels->signal.source_channel_index, 16u);

  Apply(401);
  EXPECT_EQ(ChannelNames(daq()), (std::vector<std::string>{"CYLPR1"}));
  EXPECT_STREQ(daq().clock_channel, "/cDAQ1Mod4/PFI0");
  EXPECT_EQ(daq().adaptive_crank_thresholds, 0);
}

TEST_F(TemplateHardware, USB6356CellOnItsDevice) {
  Add(kordal::nisim::PresetPcie6351("Dev1", 0x6351));
  Add(kordal::nisim::PresetUsb6356("Dev3", 0x6356));
  Discover();
  Apply(420);
  const DAQStructure& d = daq();
  EXPECT_FALSE(capture_.Contains("Did not find"));
  EXPECT_TRUE(warnings_.empty());
  EXPECT_EQ(ChannelNames(d), (std::vector<std::string>{"CYLP1", "CYLP2", "CYLP3", "CYLP4", "CYLP5", "CYLP6"}));
  EXPECT_EQ(d.analogue_count, 6u);
  const uint32_t serial = SerialOf("Dev3");
  uint32_t n = 1;
  for (const DAQChannel* c = d.daq_channels; c != nullptr; c = c->next, ++n) {
    EXPECT_EQ(std::string(c->physical_channel), "/Dev3/ai" + std::to_string(n - 1));
    EXPECT_EQ(c->device_serial, serial);
    EXPECT_FLOAT_EQ(c->tdc_offset, firing_order_offset(10, n, 4));
    EXPECT_EQ(c->samples_per_cycle, 360u + 300u + 300u);
  }
  EXPECT_EQ(d.engine.number_of_cylinders, 6u);
  EXPECT_FLOAT_EQ(d.engine.pin_offset[5], 11.5f);
  EXPECT_LE(std::strlen(d.engine.name), 17u);
  EXPECT_STREQ(d.clock_channel, "/Dev3/port0/line0");
  EXPECT_EQ(d.trigger_device_serial, serial);
  const AlarmDefinition* failure = d.alarms->next;
  EXPECT_STREQ(failure->digital_output.physical_channel, "/Dev3/PFI0");
  EXPECT_EQ(failure->digital_output.device_serial, serial);
}

TEST_F(TemplateHardware, QRXModelNamesAreShownForTheirDevicesOnly) {
  Add(kordal::nisim::PresetPcie6351("Dev1", 1));
  Add(QRXDevice("Dev2", false, 2));
  Add(QRXDevice("Dev3", true, 3));
  DeviceSpec other_ca12 = QRXDevice("Dev4", true, 4);
  other_ca12.product_number = 29946;
  Add(other_ca12);
  Discover();
  std::vector<std::string> types;
  for (const DAQDeviceInfo* d = daq().devices; d != nullptr; d = d->next) types.emplace_back(d->product_type);
  EXPECT_EQ(types, (std::vector<std::string>{"NI PCIe-6351", "QRX-CA1/2", "QRX-CA8/12", "QRX-CA8/12"}));
  QRX_SetModelNames(nullptr);
}

TEST_F(TemplateHardware, QRXTwoCylinderUnit) {
  Add(QRXDevice("Unit2", false, 0x1234));
  Discover();
  Apply(102);
  const DAQStructure& d = daq();
  EXPECT_EQ(ChannelNames(d), (std::vector<std::string>{"CYLPR1", "CYLPR2", "CRK"}));
  EXPECT_STREQ(FindDAQChannel(d, "CYLPR1")->physical_channel, "/Unit2/ai0");
  EXPECT_STREQ(FindDAQChannel(d, "CYLPR2")->physical_channel, "/Unit2/ai2");
  const DAQChannel* crk = FindDAQChannel(d, "CRK");
  EXPECT_STREQ(crk->physical_channel, "/Unit2/ai1");
  EXPECT_EQ(crk->type, CHANNEL_CPS);
  EXPECT_EQ(crk->digital.type, DIGITAL_THRESHOLD);
  EXPECT_FLOAT_EQ(crk->digital.filter, 0.2f);
  EXPECT_EQ(d.analogue_count, 3u);
  EXPECT_EQ(d.vendor, VENDOR_NIDAQMX);
  EXPECT_STREQ(d.clock_channel, "/Unit2/ai1");
  EXPECT_STREQ(d.rpm_counter, "/Unit2/Ctr0");
  EXPECT_STREQ(d.clock_filter, "/Unit2/Ctr2");
  EXPECT_FLOAT_EQ(d.trigger_tdc_offset, 70.0f);
  EXPECT_EQ(d.clock_device_serial, SerialOf("Unit2"));
  EXPECT_FLOAT_EQ(FindDAQChannel(d, "CYLPR2")->offset, -0.5f * 36.67424f);
  EXPECT_TRUE(questions_.empty());
}

TEST_F(TemplateHardware, QRXEightCylinderVRUnitAddsKnockSensors) {
  Add(QRXDevice("Unit8", true, 0x8888));
  Discover();
  Apply(104);
  const DAQStructure& d = daq();
  EXPECT_EQ(ChannelNames(d), (std::vector<std::string>{"CYLPR1", "CYLPR2", "CYLPR3", "CYLPR4", "CYLPR5", "CYLPR6",
                                                       "CYLPR7", "CYLPR8", "KNKB1", "KNKB2", "KNKB3", "KNKB4"}));
  const uint32_t inputs[] = {1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12};
  uint32_t k = 0;
  for (const DAQChannel* c = d.daq_channels; c != nullptr; c = c->next, ++k)
    EXPECT_EQ(std::string(c->physical_channel), "/Unit8/ai" + std::to_string(inputs[k])) << c->name;
  const DAQChannel* knock = FindDAQChannel(d, "KNKB3");
  EXPECT_EQ(knock->cylinder, 1u);
  EXPECT_EQ(knock->type, CHANNEL_BLOCKACC);
  EXPECT_EQ(knock->samples_per_cycle, 7200u);
  EXPECT_EQ(knock->offset_config.type, OFFSET_NONE);
  EXPECT_EQ(d.analogue_count, 12u);
  EXPECT_EQ(d.engine.number_of_cylinders, 8u);
  EXPECT_EQ(d.engine.firing_order, 19u);
  EXPECT_STREQ(d.clock_channel, "/Unit8/port0/line1");
}

TEST_F(TemplateHardware, QRXTwelveCylinderEngineKeepsItsCylinders) {
  Add(QRXDevice("Unit12", true, 0x1212));
  Discover();
  daq().engine.number_of_cylinders = 12;
  daq().engine.firing_order = 34;
  ApplyHardwareTemplate(&daq(), 105, "");
  EXPECT_EQ(daq().engine.number_of_cylinders, 12u);
  EXPECT_EQ(daq().engine.firing_order, 34u);
  EXPECT_EQ(ListLength(daq().daq_channels), 8u);
  EXPECT_STREQ(FindDAQChannel(daq(), "CYLPR8")->physical_channel, "/Unit12/ai8");
  EXPECT_STREQ(daq().clock_channel, "/Unit12/port0/line0");
}

TEST_F(TemplateHardware, QRXAsksAgainUntilTheUnitIsFound) {
  answers_ = {true, true};
  on_question_ = [this] {
    if (questions_.size() == 2) Add(QRXDevice("Late", false, 0x4242));
  };
  Apply(101);
  EXPECT_EQ(questions_.size(), 2u);
  EXPECT_EQ(questions_[0], "Could not find the Quorra hardware.  Do you want to search for it again?");
  EXPECT_STREQ(FindDAQChannel(daq(), "CYLPR1")->physical_channel, "/Late/ai0");
}

TEST_F(TemplateHardware, QRXBuildsForDev1WhenTheUserGivesUp) {
  Apply(103);  // no answers: No
  EXPECT_EQ(questions_.size(), 1u);
  EXPECT_STREQ(FindDAQChannel(daq(), "CYLPR8")->physical_channel, "/Dev1/ai0");
  EXPECT_EQ(daq().clock_device_serial, 0u);

  questions_.clear();
  daq().nidaqmx_loaded = 0;
  Apply(106);
  EXPECT_TRUE(questions_.empty());
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0],
            "The National Instruments DAQmx drivers are not loaded.  Please download and install and then restart "
            "KordalRT.");
  EXPECT_EQ(ListLength(daq().daq_channels), 12u);
  EXPECT_STREQ(daq().clock_channel, "/Dev1/port0/line1");
  EXPECT_EQ(daq().vendor, VENDOR_NIDAQMX);
}

class ChassisLeds : public NiTest {
 protected:
  void SetUp() override {
    NiTest::SetUp();
    kordal::daq::SetNISysCfgLibrary(NISIM_SYSCFG_PATH);
    ASSERT_TRUE(initialise_NISysCfg_DLL());
  }
};

TEST_F(ChassisLeds, NoChassisKeepsNoLedObject) {
  EXPECT_EQ(kordal::daq::StartChassisLeds(true), nullptr);
  Add(kordal::nisim::PresetCdaq9178("cDAQ1", 1));
  EXPECT_EQ(kordal::daq::StartChassisLeds(false), nullptr);
  EXPECT_EQ(sim->LedState("cDAQ1", 0), 0);
}

TEST_F(ChassisLeds, StartUpShowsLedZeroAndSwitchesLedOneOff) {
  Add(kordal::nisim::PresetCdaq9178("cDAQ1", 1));
  std::unique_ptr<CDAQChassisIO> leds = kordal::daq::StartChassisLeds(true);
  ASSERT_NE(leds, nullptr);
  EXPECT_EQ(leds->count, 2);
  EXPECT_EQ(sim->LedState("cDAQ1", 0), 2);
  EXPECT_EQ(sim->LedState("cDAQ1", 1), 0);
  EXPECT_EQ(leds->GetLed(0), 2);
  EXPECT_FALSE(leds->SetLed(2, 1));
  EXPECT_TRUE(leds->SetLed(1, 8));
  EXPECT_EQ(sim->LedState("cDAQ1", 1), 8);
  kordal::daq::StopChassisLeds(&leds);
  EXPECT_EQ(leds, nullptr);
  EXPECT_EQ(sim->LedState("cDAQ1", 0), 0);
  EXPECT_EQ(sim->LedState("cDAQ1", 1), 0);
}

TEST_F(ChassisLeds, AnObjectNotOpenedForLedsCallsNothing) {
  Add(kordal::nisim::PresetCdaq9178("cDAQ1", 1));
  CDAQChassisIO unopened;
  sim->ClearCallLog();
  EXPECT_FALSE(unopened.SetLed(0, 2));
  EXPECT_EQ(unopened.GetLed(0), 0);
  EXPECT_TRUE(sim->CallLog().empty());

  // The switch object reads its count but is not open for LEDs.
  CDAQChassisIO switches;
  switches.OpenSwitches();
  EXPECT_EQ(switches.count, 1);
  EXPECT_FALSE(switches.SetLed(0, 2));
  ASSERT_EQ(sim->SetSwitch("cDAQ1", 0, true), 0);
  EXPECT_EQ(switches.GetSwitch(0), 1);
  EXPECT_EQ(switches.GetSwitch(1), 0);
  switches.Close();
  switches.Close();  // a second close closes nothing
  EXPECT_EQ(switches.GetSwitch(0), 0);
}

}  // namespace
}  // namespace daq_test
