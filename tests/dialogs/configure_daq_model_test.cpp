// The Configure DAQ table without a window: the rows and every text they show, the device
// labels with their markers, the clock and trigger texts, the button rule, the configuration
// rebuild and what a device arrival means.
#include "dialogs/configure_daq/configure_daq_model.h"
#include "dialogs/shared/ni_device_changes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "acquisition/acquisition_events.h"
#include "analysis/analysis_collection.h"
#include "daq/channel_records.h"
#include "daq/daq_file.h"
#include "daq/live_file.h"
#include "diagram/data_source.h"
#include "tests/daq/template_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using daq_test::Append;
using kordal::dialogs::ButtonsForSelection;
using kordal::dialogs::ButtonStates;
using kordal::dialogs::ChannelRow;
using kordal::dialogs::ChannelRows;
using kordal::dialogs::RowKind;

DAQDeviceInfo* AddDevice(DAQStructure& daq, const char* product, uint32_t serial, uint8_t remote, uint8_t backup) {
  DAQDeviceInfo* device = Append(&daq.devices);
  std::snprintf(device->product_type, sizeof device->product_type, "%s", product);
  device->serial_number = serial;
  device->remote = remote;
  device->from_backup = backup;
  return device;
}

DAQChannel* AddChannel(DAQStructure& daq, const char* name, uint32_t serial, uint32_t type, const char* terminal) {
  DAQChannel* channel = Append(&daq.daq_channels);
  std::snprintf(channel->name, sizeof channel->name, "%s", name);
  std::snprintf(channel->physical_channel, sizeof channel->physical_channel, "%s", terminal);
  channel->device_serial = serial;
  channel->type = type;
  return channel;
}

LSChannel* AddLowSpeed(LSChannel** list, const char* name, uint32_t serial, uint32_t type, uint32_t kind) {
  LSChannel* channel = Append(list);
  std::snprintf(channel->name, sizeof channel->name, "%s", name);
  std::snprintf(channel->physical_channel, sizeof channel->physical_channel, "Dev2/ai%s", name);
  channel->device_serial = serial;
  channel->type = type;
  channel->input_kind = kind;
  return channel;
}

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Column(const std::vector<ChannelRow>& rows, std::string ChannelRow::*column) {
  std::vector<std::string> texts;
  for (const ChannelRow& row : rows) texts.push_back(row.*column);
  return texts;
}

class ConfigureDAQModel : public daq_test::TemplateTest {};

TEST_F(ConfigureDAQModel, AnEmptySetUpShowsTheClockAndTheTriggerOnly) {
  const std::vector<ChannelRow> rows = ChannelRows(daq(), nullptr);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].kind, RowKind::kClock);
  EXPECT_EQ(rows[0].channel, "Clock");
  EXPECT_EQ(rows[0].image, kordal::dialogs::kClockImage);
  EXPECT_EQ(rows[0].device, "Unknown");
  EXPECT_EQ(rows[1].kind, RowKind::kTrigger);
  EXPECT_EQ(rows[1].channel, "Trigger");
  EXPECT_EQ(rows[1].type, "Trigger: None");
}

TEST_F(ConfigureDAQModel, DeviceLabelsCarryTheRemoteAndBackupMarkersAndTheLastDeviceOfASerialDecides) {
  AddDevice(daq(), "PCIe-6376", 1, 0, 0);
  AddDevice(daq(), "USB-6356", 2, 1, 1);
  AddDevice(daq(), "NI 9215", 3, 1, 0);
  AddDevice(daq(), "NI 9223", 4, 0, 1);
  AddDevice(daq(), "Earlier", 5, 0, 0);
  AddDevice(daq(), "Later", 5, 1, 0);
  struct Case {
    uint32_t serial;
    const char* with_markers;
    const char* plain;
  };
  for (const Case& c :
       {Case{1, "PCIe-6376", "PCIe-6376"}, Case{2, "USB-6356 [RD]", "USB-6356"}, Case{3, "NI 9215 [R]", "NI 9215"},
        Case{4, "NI 9223 [D]", "NI 9223"}, Case{5, "Later [R]", "Later"}, Case{99, "Unknown", "Unknown"}}) {
    EXPECT_EQ(kordal::dialogs::DeviceLabel(daq().devices, c.serial, true, nullptr), c.with_markers) << c.serial;
    EXPECT_EQ(kordal::dialogs::DeviceLabel(daq().devices, c.serial, false, nullptr), c.plain) << c.serial;
  }
  // The table: DAQ channels with markers, low-speed channels without.
  AddChannel(daq(), "PCYL1", 2, CHANNEL_CYLPR, "Dev2/ai0");
  AddLowSpeed(&daq().ls_input_channels, "T1", 2, CHANNEL_TEMPERATURE, LS_THERMOCOUPLE);
  AddLowSpeed(&daq().ls_output_channels, "O1", 5, 0, 2);
  const std::vector<ChannelRow> rows = ChannelRows(daq(), nullptr);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].device, "USB-6356 [RD]");
  EXPECT_EQ(rows[3].device, "USB-6356");
  EXPECT_EQ(rows[4].device, "Later");
}

TEST_F(ConfigureDAQModel, TriggersReadFromTheClockShowTheClocksDeviceAndTerminal) {
  AddDevice(daq(), "Clock Card", 10, 0, 0);
  AddDevice(daq(), "Trigger Card", 20, 0, 0);
  daq().clock_device_serial = 10;
  daq().trigger_device_serial = 20;
  std::snprintf(daq().clock_channel, sizeof daq().clock_channel, "/Dev1/PFI0");
  std::snprintf(daq().trigger_channel, sizeof daq().trigger_channel, "/Dev2/PFI1");
  struct Case {
    uint32_t kind;
    bool on_clock;
    const char* text;
  };
  for (const Case& c : {Case{1, true, "Trigger: None"}, Case{2, false, "Trigger: 90.0 deg BTDC"},
                        Case{3, true, "Trigger: 1 Missing Tooth"}, Case{4, true, "Trigger: 2 Missing Teeth"},
                        Case{5, false, "Trigger: Camshaft 4-1"}, Case{6, false, "Trigger: Camshaft 4+2"},
                        Case{7, false, "Trigger: Camshaft 1st Rev"}, Case{8, false, "Trigger: Bosch Quick Start"},
                        Case{9, false, "Trigger: Camshaft 2nd Rev"}, Case{10, true, "Trigger: 3 Missing Teeth"},
                        Case{11, true, "Trigger: 1 Clock Tooth"}, Case{12, false, "Trigger: 90.0 deg BTDC"},
                        Case{0, false, "Trigger: None"}, Case{13, false, "Trigger: None"}}) {
    daq().trigger_type = c.kind;
    daq().trigger_tdc_offset = 90.0f;
    const ChannelRow trigger = ChannelRows(daq(), nullptr).at(1);
    EXPECT_EQ(trigger.type, c.text) << c.kind;
    EXPECT_EQ(trigger.device, c.on_clock ? "Clock Card" : "Trigger Card") << c.kind;
    EXPECT_EQ(trigger.channel_name, c.on_clock ? "/Dev1/PFI0" : "/Dev2/PFI1") << c.kind;
  }
}

TEST_F(ConfigureDAQModel, TheTriggerOffsetIsWrittenWithItsTrailingZerosDropped) {
  struct Case {
    float offset;
    const char* text;
  };
  for (const Case& c : {Case{90.0f, "Trigger: 90.0 deg BTDC"}, Case{12.5f, "Trigger: 12.5 deg BTDC"},
                        Case{0.125f, "Trigger: 0.125 deg BTDC"}, Case{359.9996f, "Trigger: 360.0 deg BTDC"},
                        Case{-0.0001f, "Trigger: 0.0 deg BTDC"}})
    EXPECT_EQ(kordal::dialogs::TriggerText(TRIGGER_DIGITAL, c.offset, nullptr), c.text) << c.offset;
}

TEST_F(ConfigureDAQModel, TheClockShowsItsPulsesOrItsRate) {
  daq().clock_type = CLOCK_CRANK_ANGLE;
  daq().encoder_resolution = 3600;
  daq().time_sample_rate = 50000;
  EXPECT_EQ(ChannelRows(daq(), nullptr).at(0).type, "External Clock: 3600 pulses/rev");
  daq().clock_type = CLOCK_TIME;
  EXPECT_EQ(ChannelRows(daq(), nullptr).at(0).type, "Internal Clock: 50000 Hz");
}

TEST_F(ConfigureDAQModel, EveryGroupInItsPlaceWithItsPictureAndTypeText) {
  AddDevice(daq(), "Card", 7, 0, 0);
  AddChannel(daq(), "PCYL1", 7, CHANNEL_CYLPR, "Dev1/ai0");
  AddChannel(daq(), "ODD", 7, 36, "Dev1/ai1");  // beyond the channel-type table
  for (uint32_t kind : {20u, 21u, 30u, 22u}) {
    VisionChannel* vision = Append(&daq().vision_channels);
    std::snprintf(vision->name, sizeof vision->name, "V%u", kind);
    std::snprintf(vision->device, sizeof vision->device, "ECU");
    std::snprintf(vision->data_item, sizeof vision->data_item, "Item%u", kind);
    vision->variable_type = kind;
  }
  AddLowSpeed(&daq().ls_input_channels, "T1", 7, CHANNEL_TEMPERATURE, LS_THERMOCOUPLE);
  for (uint32_t identifier : {0u, 0x123u, 0x18FEF100u | kCANExtendedIdentifier}) {
    CANInputChannel* can = Append(&daq().can_input_channels);
    std::snprintf(can->name, sizeof can->name, "C%u", identifier & 0xFFu);
    std::snprintf(can->signal.name, sizeof can->signal.name, "S%u", identifier & 0xFFu);
    if (identifier == 0) std::snprintf(can->message.name, sizeof can->message.name, "EngineData");
    can->message.identifier = identifier;
  }
  for (uint32_t kind : {1u, 2u, 4u, 3u}) AddLowSpeed(&daq().ls_output_channels, "O", 7, 0, kind);

  const std::vector<ChannelRow> rows = ChannelRows(daq(), nullptr);
  EXPECT_EQ(Column(rows, &ChannelRow::channel),
            (std::vector<std::string>{"PCYL1", "ODD", "Clock", "Trigger", "V20", "V21", "V30", "V22", "T1", "C0", "C35",
                                      "C0", "O", "O", "O", "O"}));
  EXPECT_EQ(Column(rows, &ChannelRow::type),
            (std::vector<std::string>{"Cylinder Pressure", "Unknown", "Internal Clock: 0 Hz", "Trigger: None",
                                      "ATI Scalar", "ATI State Variable", "ATI Virtual Variable", "ATI Unknown",
                                      "Temperature", "CAN Signal", "CAN Signal", "CAN Signal", "Analogue Output",
                                      "Digital Output", "Frequency Output", "Unknown Output"}));
  EXPECT_EQ(Column(rows, &ChannelRow::device),
            (std::vector<std::string>{"Card", "Card", "Unknown", "Unknown", "ECU", "ECU", "ECU", "ECU", "Card",
                                      "EngineData", "0x123", "0x18FEF100", "Card", "Card", "Card", "Card"}));
  EXPECT_EQ(Column(rows, &ChannelRow::channel_name)[4], "Item20");
  EXPECT_EQ(Column(rows, &ChannelRow::channel_name)[10], "S35");
  std::vector<int> images;
  for (const ChannelRow& row : rows) images.push_back(row.image);
  EXPECT_EQ(images, (std::vector<int>{2, 2, 11, 11, 13, 14, 15, 11, 3, 17, 17, 17, 3, 3, 3, 3}));
}

TEST_F(ConfigureDAQModel, FixedTextsAreTranslatedButMarkersNamesAndTerminalsAreNot) {
  AddDevice(daq(), "USB-6356", 2, 1, 0);
  AddChannel(daq(), "PCYL1", 2, CHANNEL_CYLPR, "Dev2/ai0");
  daq().clock_type = CLOCK_CRANK_ANGLE;
  daq().encoder_resolution = 720;
  daq().trigger_type = TRIGGER_DIGITAL;
  daq().trigger_tdc_offset = 12.5f;
  const kordal::dialogs::Translate bracket = [](const char* text) { return "<" + std::string(text) + ">"; };
  const std::vector<ChannelRow> rows = ChannelRows(daq(), bracket);
  EXPECT_EQ(rows[0].device, "USB-6356 [R]");
  EXPECT_EQ(rows[0].type, "Cylinder Pressure") << "the stored type names are shown as they stand";
  EXPECT_EQ(rows[1].channel, "<Clock>");
  EXPECT_EQ(rows[1].type, "<External Clock: 720 pulses/rev>");
  EXPECT_EQ(rows[2].type, "<Trigger: >12.5< deg BTDC>");
  // A translation that lost its number placeholder shows the text without the number.
  EXPECT_EQ(kordal::dialogs::ClockText(daq(), [](const char*) { return std::string("Taktgeber"); }), "Taktgeber");
}

TEST_F(ConfigureDAQModel, TheRowsAreReadUnderTheDeviceMutex) {
  bool others_kept_out = true;
  ChannelRows(daq(), [&](const char* text) {
    others_kept_out = others_kept_out && !daq_test::OtherThreadGets(daq().device_mutex);
    return std::string(text);
  });
  EXPECT_TRUE(others_kept_out);
  EXPECT_TRUE(daq_test::OtherThreadGets(daq().device_mutex));
}

TEST_F(ConfigureDAQModel, ButtonsFollowTheSelectedRows) {
  AddChannel(daq(), "PCYL1", 0, CHANNEL_CYLPR, "");
  Append(&daq().vision_channels);
  AddLowSpeed(&daq().ls_input_channels, "T1", 0, CHANNEL_TEMPERATURE, LS_THERMOCOUPLE);
  Append(&daq().can_input_channels);
  AddLowSpeed(&daq().ls_output_channels, "O1", 0, 0, 1);
  const std::vector<ChannelRow> rows = ChannelRows(daq(), nullptr);  // DAQ, clock, trigger, VISION, LS, CAN, LS out
  struct Case {
    std::vector<long> selected;
    bool remove, abscissa;
  };
  for (const Case& c :
       {Case{{}, false, false}, Case{{1}, false, false}, Case{{2}, false, false}, Case{{1, 2}, false, false},
        Case{{0}, true, true}, Case{{0, 1}, true, true}, Case{{3}, true, false}, Case{{4}, true, false},
        Case{{5}, true, false}, Case{{6}, true, false}, Case{{2, 6}, true, false}, Case{{7, -1}, false, false}}) {
    const ButtonStates states = ButtonsForSelection(rows, c.selected);
    EXPECT_TRUE(states.edit);
    EXPECT_EQ(states.remove, c.remove) << ::testing::PrintToString(c.selected);
    EXPECT_EQ(states.abscissa, c.abscissa) << ::testing::PrintToString(c.selected);
  }
}

// "Delete" asks before it deletes, naming what goes; rows that are never deleted ask nothing.
TEST_F(ConfigureDAQModel, TheDeleteQuestionNamesTheChannelsThatGo) {
  AddChannel(daq(), "PCYL1", 0, CHANNEL_CYLPR, "");
  AddChannel(daq(), "SPARK4", 0, CHANNEL_CYLPR, "");
  AddLowSpeed(&daq().ls_input_channels, "T1", 0, CHANNEL_TEMPERATURE, LS_THERMOCOUPLE);
  AddLowSpeed(&daq().ls_output_channels, "O1", 0, 0, 1);
  const std::vector<ChannelRow> rows = ChannelRows(daq(), nullptr);  // PCYL1, SPARK4, clock, trigger, T1, O1
  const struct {
    std::vector<long> selected;
    const char* question;
  } cases[] = {
      {{1}, "Delete the channel \"SPARK4\"?"},
      {{0, 2, 4}, "Delete the 2 selected channels?\n\nPCYL1, T1"},
      {{2, 3}, ""},
      {{5}, ""},
      {{}, ""},
      {{9, -1}, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kordal::dialogs::DeleteQuestion(rows, c.selected), c.question) << ::testing::PrintToString(c.selected);

  for (int i = 0; i < 12; ++i) AddChannel(daq(), ("C" + std::to_string(i)).c_str(), 0, CHANNEL_CYLPR, "");
  std::vector<long> all;
  for (long row = 0; row < 14; ++row) all.push_back(row);
  EXPECT_EQ(kordal::dialogs::DeleteQuestion(ChannelRows(daq(), nullptr), all),
            "Delete the 14 selected channels?\n\nPCYL1, SPARK4, C0, C1, C2, C3, C4, C5, C6, C7 and 4 more");
}

// Cancel gives back the set-up the dialog opened with, whatever was deleted, renamed or
// changed meanwhile (the dialog's test sees the live file built for it again).
TEST_F(ConfigureDAQModel, ASnapshotGivesBackTheSetUpItWasTakenOf) {
  Apply(5);  // the simulated four-cylinder engine
  kordal::dialogs::RebuildConfiguration(&daq());  // the sample rate as the set-up gives it
  const std::string before_path = documents_ + "/before.daq", after_path = documents_ + "/after.daq";
  ASSERT_TRUE(SaveDAQConfig(&daq(), before_path, kordal::daq::kDAQFileVersion));
  {
    kordal::dialogs::SetupSnapshot opened(&daq());
    std::snprintf(daq().daq_channels->name, sizeof daq().daq_channels->name, "%s", "RENAMED");
    DAQChannel* second = daq().daq_channels->next;
    daq().daq_channels->next = second->next;
    second->next = nullptr;
    kordal::daq::FreeDAQChannelList(&second);
    kordal::daq::CountDAQChannels(daq().daq_channels, &daq().analogue_count, &daq().digital_count);
    daq().engine.bore = 123.0f;
    opened.Restore(true);
    opened.Restore(true);  // once given back, the snapshot holds nothing more
  }
  ASSERT_TRUE(SaveDAQConfig(&daq(), after_path, kordal::daq::kDAQFileVersion));
  EXPECT_EQ(FileBytes(after_path), FileBytes(before_path));
}

TEST_F(ConfigureDAQModel, ANationalInstrumentsArrivalOrRemovalMarksTheDeviceListStale) {
  using kordal::device::DeviceChange;
  using kordal::device::DeviceEvent;
  const auto event = [](DeviceChange change, std::optional<uint16_t> vendor) {
    DeviceEvent e;
    e.change = change;
    if (vendor) e.product = kordal::device::UsbProduct{*vendor, 0x7272, 0x100};
    return e;
  };
  struct Case {
    DeviceEvent event;
    bool noted;
  };
  for (const Case& c :
       {Case{event(DeviceChange::kArrival, 0x3923), true}, Case{event(DeviceChange::kRemoval, 0x1093), true},
        Case{event(DeviceChange::kArrival, 0x046D), false}, Case{event(DeviceChange::kOther, 0x3923), false},
        Case{event(DeviceChange::kArrival, std::nullopt), false}}) {
    daq_rebuild_needed = 0;
    capture_.reports.clear();
    EXPECT_EQ(kordal::dialogs::NoteDeviceChange(&daq(), c.event), c.noted);
    EXPECT_EQ(daq_rebuild_needed.load(), c.noted ? 1 : 0);
    if (c.noted) {
      char expected[80];
      std::snprintf(expected, sizeof expected, "National Instruments device detected (Vendor ID 0x%04X)",
                    c.event.product->vendor);
      EXPECT_TRUE(capture_.Contains(expected)) << expected;
    } else {
      EXPECT_TRUE(capture_.reports.empty());
    }
  }
  daq_rebuild_needed = 0;
  EXPECT_TRUE(kordal::dialogs::NoteDeviceChange(nullptr, event(DeviceChange::kArrival, 0x3923)));
  EXPECT_EQ(daq_rebuild_needed.load(), 0) << "without a configuration nothing is marked";
}

TEST_F(ConfigureDAQModel, TheRebuildTakesTheMaximumRateAndRebuildsTheLiveFile) {
  DataSource source;
  source.file = Create_FileData();
  source.analysis = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
  daq().daq_source = &source;
  ResetDAQConfig(&daq(), 5, "");  // the simulated four-cylinder engine
  daq().max_sample_rate = 250000;
  daq().time_sample_rate = 0;
  kordal::dialogs::RebuildConfiguration(&daq());
  EXPECT_EQ(daq().time_sample_rate, 250000u) << "no NI-DAQmx: the configured maximum";
  EXPECT_GE(source.file->number_of_channels, daq_test::ListLength(daq().daq_channels));
  EXPECT_EQ(std::string(source.file->channels[0].name), std::string(daq().daq_channels->name));
  // A ring that holds acquired cycles is not rebuilt unasked: without an agreement the file
  // keeps its buffers and the display its counts.
  daq().display_cycle.store(40);
  daq().refreshed_display_cycle.store(40);
  daq().display_ring_wrapped.store(1);
  const float* held = source.file->channels[0].data;
  {
    LogCapture log;
    kordal::dialogs::RebuildConfiguration(&daq());
    EXPECT_EQ(log.LevelOf("The acquisition buffer holds 1000 acquired cycles: it is not rebuilt unasked"), LOG_WARNING);
  }
  EXPECT_EQ(source.file->channels[0].data, held) << "the ring with its cycles";
  EXPECT_EQ(AcquiredCycles(daq()), daq().cycles);
  // Agreed, the new ring holds no cycle of the last run, and the display's counts say so.
  {
    const kordal::daq::NewBufferAgreement agreed;
    kordal::dialogs::RebuildConfiguration(&daq());
  }
  EXPECT_EQ(AcquiredCycles(daq()), 0u);
  EXPECT_EQ(daq().refreshed_display_cycle.load(), 0u);
  kordal::dialogs::RebuildConfiguration(nullptr);
  daq().daq_source = nullptr;
  Release_AnalysisCollection(source.analysis);
  std::free(source.analysis);
  Release_FileData(source.file);
  std::free(source.file);
}

// What a change costs is said only while the ring holds acquired cycles.
TEST(BufferLossNotice, SaysHowManyAcquiredCyclesAChangeClears) {
  EXPECT_EQ(kordal::dialogs::BufferLossNotice(0, nullptr), "");
  EXPECT_EQ(kordal::dialogs::BufferLossNotice(378, nullptr),
            "A change of the set-up needs a new acquisition buffer, which clears the 378 acquired cycles.");
}

}  // namespace
