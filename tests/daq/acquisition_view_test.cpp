/*
 * Sets up a DAQ configuration with a digital channel between two analogue ones and reads it back
 * in two ways: through a snapshot taken directly, and through the records the ifile writer
 * produces once the configuration is installed as its setup provider. Both readings must leave the
 * digital channel out. The installed provider outlives a single call, so each test has to end with
 * it removed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "formats/ifile_extensions.h"
#include "daq/acquisition_view.h"
#include "daq/daq_structure.h"
#include "daq_fixture.h"

namespace {

using daq_test::DaqTest;

class AcquisitionView : public DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    AddChannel("P1", "Dev1/ai0", INPUT_ANALOGUE, GAIN_CHARGE_AMP, 0.0f);
    AddChannel("CAM", "Dev1/port0/line1", INPUT_DIGITAL, GAIN_SLOPE_OFFSET, 0.0f);
    AddChannel("P2", "Dev1/ai1", INPUT_ANALOGUE, GAIN_VOLTAGE_OFFSET, 180.0f);
    std::strcpy(daq().clock_channel, "Dev1/ctr0");
    daq().encoder_resolution = 3600;
    daq().trigger_tdc_offset = 12.5f;
    daq().standard_channels = static_cast<uint8_t*>(std::calloc(kStandardChannelCount, 1));
    daq().standard_channels[0] = 3;
    daq().standard_channels[5] = 4;
  }
  void TearDown() override {
    // Runs before the base teardown, so that the provider no longer refers to daq() whatever the
    // base class then does with it.
    kordal::daq::InstallAcquisitionSetupProvider(nullptr);
    DaqTest::TearDown();
  }
  // Gives each channel the same slope and gains whatever its gain type, so the tests can see which
  // values the view carries over. The record is appended last, which fixes the order P1, CAM, P2.
  void AddChannel(const char* name, const char* physical, int32_t input, int32_t gain, float tdc) {
    DAQChannel* channel = kordal::daq::NewRecord<DAQChannel>();
    InitialiseDAQChannel(&daq(), channel);
    std::strcpy(channel->name, name);
    std::strcpy(channel->physical_channel, physical);
    channel->input_type = input;
    channel->gain_type = gain;
    channel->tdc_offset = tdc;
    channel->slope = 20.0f;
    channel->transducer_gain = 16.3f;
    channel->charge_amp_gain = 2.0f;
    channel->range = 22;
    kordal::daq::AppendRecord(&daq().daq_channels, channel);
  }
};

TEST_F(AcquisitionView, SnapshotHoldsTheAnalogueChannelsAndTheClock) {
  kordal::daq::AcquisitionSetupSnapshot snapshot;
  kordal::daq::TakeAcquisitionSetupSnapshot(&daq(), &snapshot);
  const kordal::ifile::AcquisitionSetupView& view = snapshot.view;
  ASSERT_NE(view.analog_channels, nullptr);
  const kordal::ifile::AcquisitionChannelView& p1 = *view.analog_channels;
  ASSERT_NE(p1.next, nullptr);
  const kordal::ifile::AcquisitionChannelView& p2 = *p1.next;
  EXPECT_EQ(p2.next, nullptr);

  EXPECT_STREQ(p1.name, "P1");
  EXPECT_STREQ(p1.physical_channel, "Dev1/ai0");
  EXPECT_EQ(p1.sensitivity_kind, 2);
  EXPECT_EQ(p1.charge_sensitivity, 16.3f);
  EXPECT_EQ(p1.amplifier_gain, 2.0f);
  // P1 is a charge amplifier channel, yet its slope of 20 still arrives here: the view fills both
  // sensitivities and leaves the choice to sensitivity_kind.
  EXPECT_EQ(p1.voltage_sensitivity, 20.0f);
  EXPECT_EQ(p1.input_range, 22);
  EXPECT_STREQ(p2.name, "P2");
  EXPECT_EQ(p2.tdc_value, 180.0f);
  EXPECT_EQ(p2.sensitivity_kind, 3);

  EXPECT_STREQ(view.clock_physical_channel, "Dev1/ctr0");
  EXPECT_EQ(view.encoder_resolution, 3600u);
  EXPECT_EQ(view.tdc_correction, 12.5f);
  const uint8_t states[] = {3, 0, 0, 0, 0, 4};
  EXPECT_EQ(std::memcmp(view.standard_channel_state, states, 6), 0);

  // Reuses the filled snapshot on purpose: a null configuration must clear the two channels and
  // the 3600 left by the first call.
  kordal::daq::TakeAcquisitionSetupSnapshot(nullptr, &snapshot);
  EXPECT_EQ(snapshot.view.analog_channels, nullptr);
  EXPECT_EQ(snapshot.view.encoder_resolution, 0u);
}

// Returns what the writer puts into a temporary file, or an empty string when it writes nothing.
// Writing starts at offset 0, so the returned end offset is also the length to read back.
std::string WrittenRecords() {
  std::FILE* stream = std::tmpfile();
  uint32_t count = 0;
  const uint32_t end = kordal::ifile::write_ifile_daq_records(stream, 0, count);
  std::string bytes(end, '\0');
  std::rewind(stream);
  const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), stream);
  std::fclose(stream);
  bytes.resize(read);
  return bytes;
}

TEST_F(AcquisitionView, TheInstalledProviderFeedsTheIFileWriter) {
  EXPECT_TRUE(WrittenRecords().empty());
  kordal::daq::InstallAcquisitionSetupProvider(&daq());
  const std::string records = WrittenRecords();
  EXPECT_NE(records.find("CA'P1.TDCValue"), std::string::npos);
  EXPECT_NE(records.find("CA'P2.SensorSensitivityUnit"), std::string::npos);
  EXPECT_NE(records.find("+/- 1.25V"), std::string::npos);
  EXPECT_EQ(records.find("CA'CAM."), std::string::npos);
  EXPECT_NE(records.find("CY'SPEED.InputChannel"), std::string::npos);
  EXPECT_NE(records.find("CA'dTa.MarkResolution"), std::string::npos);
  EXPECT_EQ(records.find("CY'CDMCOUNT"), std::string::npos);

  // The writer on another thread takes its own snapshot of the same configuration.
  std::string other;
  // join() finishes before other is compared, so the captured reference stays valid and the two
  // threads never touch the string at once.
  std::thread([&other] { other = WrittenRecords(); }).join();
  EXPECT_EQ(other, records);

  kordal::daq::InstallAcquisitionSetupProvider(nullptr);
  EXPECT_TRUE(WrittenRecords().empty());
}

}  // namespace
