// Adding a channel without windows: Cancel anywhere and an empty name change nothing, a taken
// name (any case, or a channel the live file adds) asks again with the text kept, each kind's
// defaults, the serial and index rule, the Bosch presets, the editor's OK keeps and its Cancel
// frees, and the one rebuild after a kept channel or any VISION choice.
#include "dialogs/configure_daq/channel_add.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "dialogs/configure_daq/channel_edits.h"
#include "diagram/data_source.h"
#include "dialogs/configure_daq/configure_daq_model.h"
#include "dialogs/daq_channel/edit_daq_channel_model.h"
#include "tests/daq/template_fixture.h"
#include "tests/dialogs/live_source_fixture.h"

namespace {

using daq_test::Append;
using daq_test::ListLength;
using kordal::dialogs::AddChannel;

// Answers the add path's windows from a script and records what was asked.
class ScriptedUi : public kordal::dialogs::AddChannelUi {
 public:
  std::optional<int> kind;
  std::optional<std::size_t> bosch;
  std::deque<std::optional<std::string>> names;  // the name dialog's answers in turn; Cancel when empty
  bool editor_ok = true;
  std::function<void(DAQStructure*, int, void*)> in_editor;
  std::function<VisionChannel*()> vision;

  std::vector<std::string> shown_names;  // the text each name dialog showed
  int duplicates = 0, edits = 0, refreshes = 0, vision_asked = 0, bosch_asked = 0;
  int edit_mode = 0;

  std::optional<int> ChooseKind() override { return kind; }
  std::optional<std::size_t> ChooseBoschPreset() override {
    ++bosch_asked;
    return bosch;
  }
  std::optional<std::string> AskName(const std::string& text) override {
    shown_names.push_back(text);
    if (names.empty()) return std::nullopt;
    auto answer = names.front();
    names.pop_front();
    return answer;
  }
  void ReportDuplicateName() override { ++duplicates; }
  bool EditChannel(DAQStructure* daq, int mode, void* record) override {
    ++edits;
    edit_mode = mode;
    if (in_editor) in_editor(daq, mode, record);
    return editor_ok;
  }
  VisionChannel* SelectVisionChannels(DAQStructure*) override {
    ++vision_asked;
    return vision ? vision() : nullptr;
  }
  void RefreshTable() override { ++refreshes; }
};

class ChannelAdd : public dialogs_test::LiveSourceTest {
 protected:
  void SetUp() override {
    LiveSourceTest::SetUp();
    ResetDAQConfig(&daq(), 0, "");  // the blank set-up
    daq().max_sample_rate = 250000;
    Rebuild();
  }

  // Every list's length and whether a rebuild ran.
  struct Counts {
    uint32_t daq, ls, can, vision;
    bool operator==(const Counts&) const = default;
  };
  Counts ListCounts() {
    return {ListLength(daq().daq_channels), ListLength(daq().ls_input_channels), ListLength(daq().can_input_channels),
            ListLength(daq().vision_channels)};
  }
  bool LiveFileHas(const char* name) {
    for (uint32_t c = 0; c < source_.file->number_of_channels; ++c)
      if (std::strcmp(source_.file->channels[c].name, name) == 0) return true;
    return false;
  }
};

TEST_F(ChannelAdd, CancelAnywhereOrAnEmptyNameChangesNothingAndRebuildsNothing) {
  struct Case {
    const char* what;
    std::optional<int> kind;
    std::optional<std::size_t> bosch;
    std::deque<std::optional<std::string>> names;
    bool editor_ok;
  };
  const Case cases[] = {
      {"type chooser", std::nullopt, {}, {"A"}, true},
      {"Bosch chooser", kordal::dialogs::kNewBoschCANChannel, std::nullopt, {"A"}, true},
      {"name dialog", kordal::dialogs::kNewAnalogueChannel, {}, {std::nullopt}, true},
      {"empty name", kordal::dialogs::kNewLowSpeedChannel, {}, {std::string()}, true},
      {"analogue editor", kordal::dialogs::kNewAnalogueChannel, {}, {"A"}, false},
      {"digital editor", kordal::dialogs::kNewDigitalChannel, {}, {"A"}, false},
      {"low-speed editor", kordal::dialogs::kNewLowSpeedChannel, {}, {"A"}, false},
      {"CAN editor", kordal::dialogs::kNewCANChannel, {}, {"A"}, false},
      {"Bosch editor", kordal::dialogs::kNewBoschCANChannel, 3, {"A"}, false},
      {"unknown kind", 7, {}, {"A"}, true},
  };
  const Counts before = ListCounts();
  for (const Case& c : cases) {
    ScriptedUi ui;
    ui.kind = c.kind;
    ui.bosch = c.bosch;
    ui.names = c.names;
    ui.editor_ok = c.editor_ok;
    EXPECT_FALSE(AddChannel(&daq(), ui, Gate())) << c.what;
    EXPECT_EQ(ListCounts(), before) << c.what;
    EXPECT_EQ(ui.refreshes, 0) << c.what;
    EXPECT_EQ(daq().time_sample_rate, 0u) << c.what << ": no rebuild";
  }
  EXPECT_TRUE(capture_.Contains("Unknown channel type!"));
}

TEST_F(ChannelAdd, ATakenNameInAnyCaseAsksAgainWithTheTextKept) {
  DAQChannel* existing = Append(&daq().daq_channels);
  std::snprintf(existing->name, sizeof existing->name, "cyl1");
  kordal::dialogs::RebuildConfiguration(&daq());
  ASSERT_TRUE(LiveFileHas("cyl1"));
  ASSERT_TRUE(LiveFileHas("SPEED")) << "a channel the configuration adds itself";
  ScriptedUi ui;
  ui.kind = kordal::dialogs::kNewLowSpeedChannel;
  ui.names = {"CYL1", "speed", "Oil-T_2"};
  EXPECT_TRUE(AddChannel(&daq(), ui, Gate()));
  EXPECT_EQ(ui.duplicates, 2);
  EXPECT_EQ(ui.shown_names, (std::vector<std::string>{"", "CYL1", "speed"}));
  ASSERT_EQ(ListLength(daq().ls_input_channels), 1u);
  EXPECT_STREQ(daq().ls_input_channels->name, "Oil-T_2");
}

// While the ring holds acquired cycles the kept channel passes the buffer's question before the
// live file is rebuilt: No rebuilds nothing and refreshes nothing (the dialog gives the set-up back).
TEST_F(ChannelAdd, NoToTheBuffersQuestionKeepsTheLiveFileWithItsCycles) {
  daq().display_cycle.store(40);
  std::vector<std::string> asked;
  kordal::dialogs::BufferGate& gate = RefusingGate(&asked);
  const ChannelData* held = source_.file->channels;
  ScriptedUi ui;
  ui.kind = kordal::dialogs::kNewLowSpeedChannel;
  ui.names = {"OILT"};
  EXPECT_FALSE(AddChannel(&daq(), ui, gate));
  EXPECT_TRUE(gate.Refused());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("clears the 40 acquired cycles"), std::string::npos) << asked[0];
  EXPECT_FALSE(LiveFileHas("OILT"));
  EXPECT_EQ(source_.file->channels, held);
  EXPECT_EQ(ui.refreshes, 0);
  EXPECT_EQ(AcquiredCycles(daq()), 40u);
}

// With no usable sample rate (an NI set-up without a DAQ channel has a maximum rate of 0) the
// rebuild leaves the live file alone, yet the counts still follow the lists: the rows added
// then are edited as their own records.
TEST_F(ChannelAdd, RowsAddedWithoutAUsableRateEditTheirOwnRecords) {
  daq().max_sample_rate = 0;
  ScriptedUi ui;
  ui.kind = kordal::dialogs::kNewLowSpeedChannel;
  ui.names = {"OILT"};
  ASSERT_TRUE(AddChannel(&daq(), ui, Gate()));
  ui.kind = kordal::dialogs::kNewCANChannel;
  ui.names = {"BOOST"};
  ASSERT_TRUE(AddChannel(&daq(), ui, Gate()));
  ASSERT_EQ(ListLength(daq().ls_input_channels), 1u);
  ASSERT_EQ(ListLength(daq().can_input_channels), 1u);
  // Rows: no DAQ channel, the clock, the trigger, no VISION channel, then OILT and BOOST.
  struct Case {
    long row;
    int mode;
    void* record;
  };
  const Case cases[] = {{2, kordal::dialogs::kEditLSChannelMode, daq().ls_input_channels},
                        {3, kordal::dialogs::kEditCANSignalMode, daq().can_input_channels}};
  for (const Case& c : cases) {
    const kordal::dialogs::EditTarget target = kordal::dialogs::EditTargetOf(daq(), c.row);
    EXPECT_EQ(target.mode, c.mode) << c.row;
    EXPECT_EQ(target.record, c.record) << c.row;
    EXPECT_FALSE(target.unknown) << c.row;
    EXPECT_EQ(target.refusal, nullptr) << c.row;
  }
}

TEST_F(ChannelAdd, ANewDAQChannelTakesTheDefaultsOfItsKindAndEngine) {
  struct Case {
    int kind;
    uint32_t strokes, engine_type;
    uint32_t samples;
    double first_angle;
    float polytropic;
    const char* units;
    uint32_t type;
    int32_t input, filter, offset;
  };
  const Case cases[] = {
      {kordal::dialogs::kNewAnalogueChannel, 4, 1, 720, -360.0, 1.32f, "bar", 2, 1, 5, 2},
      {kordal::dialogs::kNewAnalogueChannel, 2, 3, 360, -180.0, 1.37f, "bar", 2, 1, 5, 2},
      {kordal::dialogs::kNewAnalogueChannel, 4, 4, 720, -360.0, 1.37f, "bar", 2, 1, 5, 2},
      {kordal::dialogs::kNewAnalogueChannel, 4, 5, 720, -360.0, 1.32f, "bar", 2, 1, 5, 2},
      {kordal::dialogs::kNewDigitalChannel, 4, 3, 720, -360.0, 1.37f, "V", 8, 2, 0, 0},
  };
  for (const Case& c : cases) {
    daq().engine.number_of_strokes = c.strokes;
    daq().engine.type = c.engine_type;
    daq().analysis_config.soc_default = -7.5f;
    ScriptedUi ui;
    ui.kind = c.kind;
    ui.names = {"NEW"};
    DAQChannel seen{};
    daq_test::BlockAngles angles{};
    uint32_t blocks = 0, block_samples = 0;
    ui.in_editor = [&](DAQStructure* d, int mode, void* record) {
      EXPECT_EQ(mode, kordal::dialogs::kAddDAQChannelMode);
      EXPECT_EQ(d->daq_channels, record) << "linked before the editor opens";
      seen = *static_cast<DAQChannel*>(record);
      // The block arrays go with the record on Cancel: read them now.
      blocks = seen.abscissa.number_of_blocks;
      if (blocks == 0) return;
      angles = daq_test::AnglesOf(seen.abscissa, 0, c.strokes, d->minimum_resolution / 360.0);
      block_samples = seen.abscissa.samples[0];
    };
    ui.editor_ok = false;
    AddChannel(&daq(), ui, Gate());
    const std::string what = std::to_string(c.kind) + "/" + std::to_string(c.strokes) + "/" +
                             std::to_string(c.engine_type);
    EXPECT_STREQ(seen.name, "NEW") << what;
    EXPECT_STREQ(seen.units, c.units) << what;
    EXPECT_EQ(seen.cylinder, 1u);
    EXPECT_EQ(seen.terminal_config, TERMINAL_DIFFERENTIAL);
    EXPECT_EQ(seen.slope, 1.0f);
    EXPECT_EQ(seen.offset, 0.0f);
    EXPECT_EQ(seen.type, c.type) << what;
    EXPECT_EQ(seen.gain_type, GAIN_CHARGE_AMP);
    EXPECT_EQ(seen.range, 1);
    EXPECT_EQ(seen.input_type, c.input) << what;
    EXPECT_EQ(seen.filter.type, c.filter) << what;
    EXPECT_EQ(seen.filter.lower_frequency, 25000.0f);
    EXPECT_EQ(seen.digital.set_high, 2.0f);
    EXPECT_EQ(static_cast<int32_t>(seen.offset_config.type), c.offset) << what;
    EXPECT_FLOAT_EQ(seen.offset_config.polytropic_value, c.polytropic) << what;
    EXPECT_EQ(seen.soc_config.type, static_cast<uint32_t>(SOC_FIXED));
    EXPECT_EQ(seen.soc_config.fixed_value, -7.5f);
    EXPECT_EQ(seen.cam_config.edge, 3u);
    EXPECT_EQ(seen.samples_per_cycle, c.samples) << what;
    ASSERT_EQ(blocks, 1u) << what;
    EXPECT_DOUBLE_EQ(angles.start, c.first_angle) << what;
    EXPECT_DOUBLE_EQ(angles.resolution, 1.0) << what;
    EXPECT_EQ(block_samples, c.samples) << what;
    EXPECT_EQ(daq().daq_channels, nullptr) << what << ": Cancel took it off the list";
  }
}

TEST_F(ChannelAdd, SerialsFollowTheLastChannelAndTakeTheLowestFreeIndexOfItsDevice) {
  DAQDeviceInfo* other = Append(&daq().devices);
  other->serial_number = 0x51;
  other->ai_channel_count = 1;
  DAQDeviceInfo* device = Append(&daq().devices);
  device->serial_number = 0x51;  // the last device with the serial counts
  device->ai_channel_count = 4;
  const auto add_analogue = [&](const char* name) {
    ScriptedUi ui;
    ui.kind = kordal::dialogs::kNewAnalogueChannel;
    ui.names = {std::string(name)};
    EXPECT_TRUE(AddChannel(&daq(), ui, Gate())) << name;
    const DAQChannel* last = daq().daq_channels;
    while (last->next != nullptr) last = last->next;
    return std::pair{last->device_serial, last->channel_number};
  };
  EXPECT_EQ(add_analogue("A"), std::pair(0u, 0u)) << "the first channel";
  daq().daq_channels->device_serial = 0x51;
  daq().daq_channels->channel_number = 1;
  EXPECT_EQ(add_analogue("B"), std::pair(0x51u, 0u));
  EXPECT_TRUE(capture_.Contains("Setting serial number to match last channel (51)"));
  EXPECT_EQ(add_analogue("C"), std::pair(0x51u, 2u));
  EXPECT_EQ(add_analogue("D"), std::pair(0x51u, 3u));
  EXPECT_EQ(add_analogue("E"), std::pair(0x51u, 0u)) << "all four in use";
  device->serial_number = 0x52;
  other->serial_number = 0x52;
  EXPECT_EQ(add_analogue("F"), std::pair(0x51u, 0u)) << "no device with the serial";

  // Low-speed inputs follow their own list.
  ScriptedUi ui;
  ui.kind = kordal::dialogs::kNewLowSpeedChannel;
  ui.names = {"T1"};
  uint32_t serial = 99, index = 99;
  ui.in_editor = [&](DAQStructure*, int, void* record) {
    serial = static_cast<LSChannel*>(record)->device_serial;
    index = static_cast<LSChannel*>(record)->task_position;
  };
  EXPECT_TRUE(AddChannel(&daq(), ui, Gate()));
  EXPECT_EQ(serial, 0u);
  EXPECT_EQ(index, 0u);
}

TEST_F(ChannelAdd, ALowSpeedChannelIsAStraightLineOfType25KeptOnlyOnOK) {
  ScriptedUi ui;
  ui.kind = kordal::dialogs::kNewLowSpeedChannel;
  ui.names = {"OILT"};
  EXPECT_TRUE(AddChannel(&daq(), ui, Gate()));
  EXPECT_EQ(ui.edit_mode, kordal::dialogs::kAddLSChannelMode);
  ASSERT_NE(daq().ls_input_channels, nullptr);
  const LSChannel& c = *daq().ls_input_channels;
  EXPECT_STREQ(c.name, "OILT");
  EXPECT_EQ(c.coefficient_count, 2u);
  EXPECT_EQ(c.coefficients[0], 0.0f);
  EXPECT_EQ(c.coefficients[1], 1.0f);
  EXPECT_EQ(c.type, 25u);
  EXPECT_EQ(c.terminal_config, 4u);
  EXPECT_EQ(c.range, 1u);
  EXPECT_EQ(c.input_kind, 0u);
  EXPECT_EQ(c.filter.type, FILTER_NONE);
  EXPECT_EQ(c.filter.upper_frequency, 500.0f);
  EXPECT_EQ(c.digital.filter, 1.0f);
}

TEST_F(ChannelAdd, TheBoschPresetsProposeTheirNameAndFillTheirSignal) {
  struct Case {
    std::size_t position;
    const char* name;
    uint32_t identifier;
    const char* message;
    uint32_t start_bit;
    uint8_t byte_order;
    uint32_t factor_bits;
    int32_t multiplex;
    const char* multiplexer;
    const char* comment;
  };
  const Case cases[] = {
      {0, "Lambda1", 0x460, "Sensor1", 15, 1, std::bit_cast<uint32_t>(0.001f), 0, "Mux1", "Bosch LT2 Sensor 1 AFR"},
      {1, "Lambda2", 0x461, "Sensor2", 15, 1, std::bit_cast<uint32_t>(0.001f), 0, "Mux1", "Bosch LT2 Sensor 2 AFR"},
      {2, "lam1", 0x770, "BoschLT4", 0, 0, 0x39800080, -1, "", "Bosch LT4 Sensor 1 AFR"},
      {4, "lam3", 0x770, "BoschLT4", 32, 0, 0x39800080, -1, "", "Bosch LT4 Sensor 3 AFR"},
      {5, "lam4", 0x770, "BoschLT4", 48, 0, 0x39800080, -1, "", "Bosch LT4 Sensor 4 AFR"},
  };
  for (const Case& c : cases) {
    kordal::daq::FreeCANInputChannelList(&daq().can_input_channels);
    ScriptedUi ui;
    ui.kind = kordal::dialogs::kNewBoschCANChannel;
    ui.bosch = c.position;
    ui.names = {std::string(c.name)};
    EXPECT_TRUE(AddChannel(&daq(), ui, Gate())) << c.name;
    EXPECT_EQ(ui.shown_names, std::vector<std::string>{c.name});
    EXPECT_EQ(ui.edit_mode, kordal::dialogs::kAddCANSignalMode);
    ASSERT_NE(daq().can_input_channels, nullptr);
    const CANInputChannel& ch = *daq().can_input_channels;
    EXPECT_STREQ(ch.name, c.name);
    EXPECT_STREQ(ch.signal.name, c.name);
    EXPECT_EQ(ch.message.identifier, c.identifier) << c.name;
    EXPECT_STREQ(ch.message.name, c.message);
    EXPECT_EQ(ch.signal.start_bit, c.start_bit) << c.name;
    EXPECT_EQ(ch.signal.length, 16u);
    EXPECT_EQ(ch.signal.byte_order, c.byte_order) << c.name;
    EXPECT_EQ(std::bit_cast<uint32_t>(ch.signal.factor), c.factor_bits) << c.name;
    EXPECT_EQ(ch.signal.multiplex_value, c.multiplex) << c.name;
    EXPECT_STREQ(ch.message.multiplexer.name, c.multiplexer);
    EXPECT_STREQ(ch.description, c.comment);
    EXPECT_STREQ(ch.units, "-");
    EXPECT_EQ(ch.factor, ch.signal.factor);
    EXPECT_EQ(ch.data_type, 3u);
    EXPECT_EQ(ch.signal.data_type, 3u);
    EXPECT_EQ(ch.signal.value_form, 3u);
    if (c.position < 2) {
      EXPECT_EQ(ch.message.multiplexer.start_bit, 7u);
      EXPECT_EQ(ch.message.multiplexer.length, 8u);
      EXPECT_EQ(ch.message.multiplexer.byte_order, 1);
      EXPECT_EQ(ch.message.multiplexer.data_type, 3u);
    } else {
      EXPECT_EQ(ch.message.multiplexer.length, 0u);
    }
  }
  EXPECT_EQ(std::bit_cast<float>(0x39800080u), 0.00024414435f);

  // A plain CAN channel: an empty name proposal, an 8-bit Motorola signal at bit 7.
  kordal::daq::FreeCANInputChannelList(&daq().can_input_channels);
  ScriptedUi ui;
  ui.kind = kordal::dialogs::kNewCANChannel;
  ui.names = {"BOOST"};
  EXPECT_TRUE(AddChannel(&daq(), ui, Gate()));
  EXPECT_EQ(ui.bosch_asked, 0);
  EXPECT_EQ(ui.shown_names, std::vector<std::string>{""});
  const CANInputChannel& plain = *daq().can_input_channels;
  EXPECT_EQ(plain.message.identifier, 0u);
  EXPECT_EQ(plain.signal.start_bit, 7u);
  EXPECT_EQ(plain.signal.length, 8u);
  EXPECT_EQ(plain.signal.byte_order, 1);
  EXPECT_EQ(plain.signal.factor, 1.0f);
  EXPECT_EQ(plain.signal.multiplex_value, -1);
}

TEST_F(ChannelAdd, AKeptChannelOrAnyVisionChoiceRebuildsOnce) {
  {
    ScriptedUi ui;
    ui.kind = kordal::dialogs::kNewAnalogueChannel;
    ui.names = {"CYLPR9"};
    EXPECT_TRUE(AddChannel(&daq(), ui, Gate()));
    EXPECT_EQ(ui.refreshes, 1);
    EXPECT_EQ(daq().time_sample_rate, 250000u) << "the maximum sample rate";
    EXPECT_TRUE(LiveFileHas("CYLPR9")) << "the live file rebuilt";
  }
  for (const bool chosen : {false, true}) {
    daq().time_sample_rate = 0;
    ScriptedUi ui;
    ui.kind = kordal::dialogs::kNewVisionChannel;
    ui.vision = [chosen]() -> VisionChannel* {
      if (!chosen) return nullptr;
      VisionChannel* head = nullptr;
      for (const char* name : {"V1", "V2"}) std::snprintf(Append(&head)->name, 64, "%s", name);
      return head;
    };
    EXPECT_TRUE(AddChannel(&daq(), ui, Gate())) << chosen;
    EXPECT_EQ(ui.names.size(), 0u);
    EXPECT_EQ(ui.shown_names.size(), 0u) << "no name dialog";
    EXPECT_EQ(ui.edits, 0) << "no editor";
    EXPECT_EQ(ui.refreshes, 1) << chosen;
    EXPECT_EQ(daq().time_sample_rate, 250000u) << chosen;
  }
  EXPECT_EQ(ListLength(daq().vision_channels), 2u);
  EXPECT_EQ(daq().vision_count, 2u);
  EXPECT_TRUE(LiveFileHas("V2"));
}

}  // namespace
