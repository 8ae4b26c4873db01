// Editing and deleting the Configure DAQ table's channels without a window: rows placed by
// the counts, the refusals of counts that promise more rows than their lists, the edit of a
// DAQ channel on a copy (Cancel leaves the record byte for byte, a rename reaches the
// references), what each group's OK asks of the table, and deletions across groups with the
// counts they leave and the mismatches they report.
#include "dialogs/configure_daq/channel_edits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "daq/channel_records.h"
#include "dialogs/daq_channel/edit_daq_channel_model.h"
#include "tests/daq/template_fixture.h"

namespace {

using daq_test::Append;
using daq_test::ListLength;
using kordal::dialogs::EditOutcome;

class ScriptedEditUi : public kordal::dialogs::ChannelEditUi {
 public:
  bool answer = true;
  std::function<void(int mode, void* record)> edit;  // what the editor does before it answers
  std::vector<int> modes;
  std::vector<void*> records;
  std::vector<std::string> errors;
  int clock_edits = 0;

  bool RunEditor(DAQStructure*, int mode, void* record) override {
    modes.push_back(mode);
    records.push_back(record);
    if (edit) edit(mode, record);
    return answer;
  }
  void EditClock() override { ++clock_edits; }
  void Error(const std::string& text) override { errors.push_back(text); }
};

class ChannelEdits : public daq_test::TemplateTest {
 protected:
  DAQChannel* AddDAQ(const char* name, int32_t input_type) {
    DAQChannel* channel = Append(&daq().daq_channels);
    std::snprintf(channel->name, sizeof channel->name, "%s", name);
    channel->input_type = input_type;
    return channel;
  }
  template <class Record>
  Record* AddNamed(Record** list, const char* name) {
    Record* record = Append(list);
    std::snprintf(record->name, sizeof record->name, "%s", name);
    return record;
  }
  // Two analogue and one digital DAQ channel, one VISION channel, two low-speed inputs, one
  // CAN channel and one low-speed output, with counts that agree: rows 0-2 DAQ, 3 clock, 4
  // trigger, 5 VISION, 6-7 low-speed, 8 CAN, 9 output.
  void FillEveryGroup() {
    AddDAQ("CYLPR1", INPUT_ANALOGUE);
    AddDAQ("CYLPR2", INPUT_ANALOGUE);
    AddDAQ("CAM", INPUT_DIGITAL);
    AddNamed(&daq().vision_channels, "VIS");
    AddNamed(&daq().ls_input_channels, "OILT");
    AddNamed(&daq().ls_input_channels, "WATT");
    AddNamed(&daq().can_input_channels, "BOOST");
    AddNamed(&daq().ls_output_channels, "FAN");
    Recount();
  }
  void Fresh() {
    FreeDAQConfig(&daq());
    daq_ = std::make_unique<DAQStructure>();
    daq().daq_source = daq_test::FakeSource();
  }
  void Recount() {
    kordal::daq::CountDAQChannels(daq().daq_channels, &daq().analogue_count, &daq().digital_count);
    daq().vision_count = ListLength(daq().vision_channels);
    daq().ls_input_count = ListLength(daq().ls_input_channels);
    daq().can_input_count = ListLength(daq().can_input_channels);
    daq().ls_output_count = ListLength(daq().ls_output_channels);
  }
  template <class Record>
  static std::vector<std::string> Names(const Record* list) {
    std::vector<std::string> names;
    for (; list != nullptr; list = list->next) names.emplace_back(list->name);
    return names;
  }

  ScriptedEditUi ui_;
};

TEST_F(ChannelEdits, EveryRowIsPlacedByTheCounts) {
  FillEveryGroup();
  DAQChannel* second = daq().daq_channels->next;
  LSChannel* water = daq().ls_input_channels->next;
  struct Case {
    long row;
    int mode;
    void* record;
    bool unknown;
  };
  for (const Case& c : {Case{0, 2, daq().daq_channels, false}, Case{1, 2, second, false}, Case{3, 5, nullptr, false},
                        Case{4, 6, nullptr, false}, Case{5, 4, daq().vision_channels, false},
                        Case{6, 8, daq().ls_input_channels, false}, Case{7, 8, water, false},
                        Case{8, 10, daq().can_input_channels, false}, Case{9, 0, nullptr, false},
                        Case{10, 0, nullptr, true}, Case{-1, 0, nullptr, false}}) {
    const kordal::dialogs::EditTarget target = kordal::dialogs::EditTargetOf(daq(), c.row);
    EXPECT_EQ(target.mode, c.mode) << c.row;
    EXPECT_EQ(target.record, c.record) << c.row;
    EXPECT_EQ(target.unknown, c.unknown) << c.row;
    EXPECT_EQ(target.refusal, nullptr) << c.row;
  }
}

TEST_F(ChannelEdits, ACountThatPromisesMoreRowsThanItsListIsRefusedAndEditsNothing) {
  struct Case {
    uint32_t DAQStructure::*count;
    long row;  // the group's first row past its list
    const char* box;
  };
  for (const Case& c : {Case{&DAQStructure::analogue_count, 3, "DAQ channels mismatched to channel numbering"},
                        Case{&DAQStructure::vision_count, 6, "VISION channels mismatched to channel numbering"},
                        Case{&DAQStructure::ls_input_count, 8, "LS DAQ channels mismatched to channel numbering"},
                        Case{&DAQStructure::can_input_count, 9, "CAN DAQ channels mismatched to channel numbering"}}) {
    Fresh();
    FillEveryGroup();
    ++(daq().*c.count);
    ScriptedEditUi ui;
    EXPECT_EQ(kordal::dialogs::EditChannelRow(&daq(), c.row, ui), EditOutcome::kNothing) << c.box;
    EXPECT_EQ(ui.errors, std::vector<std::string>{c.box});
    EXPECT_TRUE(ui.modes.empty()) << c.box;
    EXPECT_EQ(ui.clock_edits, 0) << c.box;
  }
}

TEST_F(ChannelEdits, EachGroupsOKAsksForWhatTheTableNeedsAndCancelForNothing) {
  FillEveryGroup();
  struct Case {
    long row;
    int mode;
    EditOutcome ok;
  };
  for (const Case& c :
       {Case{0, 2, EditOutcome::kRebuild}, Case{4, 6, EditOutcome::kRefill}, Case{5, 4, EditOutcome::kRebuild},
        Case{6, 8, EditOutcome::kRefill}, Case{8, 10, EditOutcome::kRefill}}) {
    for (const bool ok : {true, false}) {
      ScriptedEditUi ui;
      ui.answer = ok;
      EXPECT_EQ(kordal::dialogs::EditChannelRow(&daq(), c.row, ui), ok ? c.ok : EditOutcome::kNothing) << c.row;
      EXPECT_EQ(ui.modes, std::vector<int>{c.mode}) << c.row;
    }
  }
  // The clock goes to its own edit; an output row and a row past every group edit nothing,
  // the latter logged.
  EXPECT_EQ(kordal::dialogs::EditChannelRow(&daq(), 3, ui_), EditOutcome::kNothing);
  EXPECT_EQ(ui_.clock_edits, 1);
  EXPECT_EQ(kordal::dialogs::EditChannelRow(&daq(), 9, ui_), EditOutcome::kNothing);
  EXPECT_FALSE(capture_.Contains("Unknown channel type"));
  EXPECT_EQ(kordal::dialogs::EditChannelRow(&daq(), 10, ui_), EditOutcome::kNothing);
  EXPECT_TRUE(capture_.Contains("Unknown channel type"));
  EXPECT_TRUE(ui_.modes.empty());
  EXPECT_EQ(kordal::dialogs::EditChannelRow(nullptr, 0, ui_), EditOutcome::kNothing);
}

TEST_F(ChannelEdits, CancelLeavesTheDAQRecordByteForByteAbscissaIncluded) {
  Apply(5);  // the simulated four-cylinder engine: channels with abscissa blocks
  Recount();
  DAQChannel* record = daq().daq_channels;
  ASSERT_GT(record->abscissa.number_of_blocks, 0u);
  const DAQChannel before = *record;
  const uint32_t blocks = record->abscissa.number_of_blocks;
  const std::vector<uint32_t> samples(record->abscissa.samples, record->abscissa.samples + blocks);
  const std::vector<uint32_t> starts(record->abscissa.start, record->abscissa.start + blocks);
  ui_.answer = false;
  ui_.edit = [](int, void* copy) {
    auto* channel = static_cast<DAQChannel*>(copy);
    std::snprintf(channel->name, sizeof channel->name, "%s", "CHANGED");
    channel->slope = 99.0f;
    channel->abscissa.samples[0] = 1;  // the copy's own arrays
    channel->abscissa.start[0] = 2;
  };
  EXPECT_EQ(kordal::dialogs::EditChannelRow(&daq(), 0, ui_), EditOutcome::kNothing);
  ASSERT_EQ(ui_.records.size(), 1u);
  EXPECT_NE(ui_.records[0], record) << "the editor worked on a copy";
  EXPECT_EQ(std::memcmp(&before, record, sizeof before), 0);
  EXPECT_EQ(std::vector<uint32_t>(record->abscissa.samples, record->abscissa.samples + blocks), samples);
  EXPECT_EQ(std::vector<uint32_t>(record->abscissa.start, record->abscissa.start + blocks), starts);
}

TEST_F(ChannelEdits, ARenameOnOKReachesEveryOffsetAndCombustionReference) {
  DAQChannel* pressure = AddDAQ("Cyl1", INPUT_ANALOGUE);
  DAQChannel* second = AddDAQ("Cyl2", INPUT_ANALOGUE);
  DAQChannel* third = AddDAQ("Cyl3", INPUT_ANALOGUE);
  std::strcpy(second->offset_config.channel, "Cyl1");
  std::strcpy(third->soc_config.channel, "Cyl1");
  std::strcpy(third->offset_config.channel, "Cyl2");
  Recount();
  uint32_t* reference = static_cast<uint32_t*>(std::calloc(4, sizeof(uint32_t)));
  pressure->reference_template = reference;
  pressure->task_index = 3;
  ui_.edit = [](int, void* copy) {
    auto* channel = static_cast<DAQChannel*>(copy);
    std::strcpy(channel->name, "Cyl1P");
    channel->slope = 2.5f;
    channel->task_index = 9;  // a run-time field never goes back
  };
  EXPECT_EQ(kordal::dialogs::EditChannelRow(&daq(), 0, ui_), EditOutcome::kRebuild);
  EXPECT_STREQ(pressure->name, "Cyl1P");
  EXPECT_EQ(pressure->slope, 2.5f);
  EXPECT_EQ(pressure->reference_template, reference);
  EXPECT_EQ(pressure->task_index, 3u);
  EXPECT_EQ(pressure->next, second);
  EXPECT_STREQ(second->offset_config.channel, "Cyl1P");
  EXPECT_STREQ(third->soc_config.channel, "Cyl1P");
  EXPECT_STREQ(third->offset_config.channel, "Cyl2");
}

TEST_F(ChannelEdits, AConfirmedCopyBringsItsAbscissaBackAsTheRecordsOwn) {
  DAQChannel source{};
  Initialise_Abscissa(&source.abscissa);
  ASSERT_TRUE(Set_Single_Abscissa_Block(&source.abscissa, 0, 2, 720, "deg"));
  DAQChannel record{};
  Initialise_Abscissa(&record.abscissa);
  kordal::dialogs::CopyDAQChannel(source, &record);
  ASSERT_NE(record.abscissa.samples, nullptr);
  EXPECT_NE(record.abscissa.samples, source.abscissa.samples) << "arrays of its own";
  EXPECT_EQ(record.abscissa.samples[0], source.abscissa.samples[0]);
  EXPECT_EQ(record.abscissa.resolution[0], 2u);
  kordal::dialogs::CopyDAQChannel(record, &record);  // one record: nothing
  EXPECT_EQ(record.abscissa.resolution[0], 2u);
  Free_Abscissa(&source.abscissa);
  Free_Abscissa(&record.abscissa);
}

TEST_F(ChannelEdits, RowsOfEveryGroupGoInOnePassWithTheCountsOfWhatIsKept) {
  FillEveryGroup();
  // CYLPR2 and CAM, the clock, the trigger, WATT, BOOST and the output.
  EXPECT_EQ(kordal::dialogs::DeleteChannelRows(&daq(), {1, 2, 3, 4, 7, 8, 9}, ui_), 4u);
  EXPECT_EQ(Names(daq().daq_channels), std::vector<std::string>{"CYLPR1"});
  EXPECT_EQ(daq().analogue_count, 1u);
  EXPECT_EQ(daq().digital_count, 0u);
  EXPECT_EQ(Names(daq().vision_channels), std::vector<std::string>{"VIS"});
  EXPECT_EQ(daq().vision_count, 1u);
  EXPECT_EQ(Names(daq().ls_input_channels), std::vector<std::string>{"OILT"});
  EXPECT_EQ(daq().ls_input_count, 1u);
  EXPECT_EQ(daq().can_input_channels, nullptr);
  EXPECT_EQ(daq().can_input_count, 0u);
  EXPECT_EQ(Names(daq().ls_output_channels), std::vector<std::string>{"FAN"}) << "outputs are never deleted";
  EXPECT_TRUE(ui_.errors.empty());
  EXPECT_FALSE(capture_.Contains("Mismatch"));
}

TEST_F(ChannelEdits, TheOnlyDAQChannelLeavesAnEmptyListAndBothCountsZero) {
  Apply(5);
  Recount();
  while (daq().daq_channels->next != nullptr) {
    DAQChannel* last = daq().daq_channels;
    while (last->next->next != nullptr) last = last->next;
    kordal::daq::FreeDAQChannelList(&last->next);
  }
  Recount();
  ASSERT_NE(daq().daq_channels->reference_template = static_cast<uint32_t*>(std::calloc(4, sizeof(uint32_t))), nullptr);
  EXPECT_EQ(kordal::dialogs::DeleteChannelRows(&daq(), {0}, ui_), 1u);
  EXPECT_EQ(daq().daq_channels, nullptr);
  EXPECT_EQ(daq().analogue_count, 0u);
  EXPECT_EQ(daq().digital_count, 0u);
}

TEST_F(ChannelEdits, TheClockTriggerAndOutputRowsAloneDeleteNothing) {
  FillEveryGroup();
  EXPECT_EQ(kordal::dialogs::DeleteChannelRows(&daq(), {3, 4, 9}, ui_), 0u);
  EXPECT_EQ(kordal::dialogs::DeleteChannelRows(&daq(), {}, ui_), 0u);
  EXPECT_EQ(ListLength(daq().daq_channels) + ListLength(daq().vision_channels) + ListLength(daq().ls_input_channels) +
                ListLength(daq().can_input_channels) + ListLength(daq().ls_output_channels),
            8u);
  EXPECT_EQ(kordal::dialogs::DeleteChannelRows(nullptr, {0}, ui_), 0u);
}

TEST_F(ChannelEdits, ACountLargerThanItsListIsReportedEvenWithNoneOfItsRowsSelected) {
  struct Case {
    uint32_t DAQStructure::*count;
    const char* report;
    bool box;
  };
  for (const Case& c : {Case{&DAQStructure::digital_count, "Mismatch in number of DAQ channels", false},
                        Case{&DAQStructure::vision_count, "Mismatch in number of VISION signals", true},
                        Case{&DAQStructure::ls_input_count, "Mismatch in number of LS DAQ channels", true},
                        Case{&DAQStructure::can_input_count, "Mismatch in number of CAN channels", true}}) {
    Fresh();
    FillEveryGroup();
    ++(daq().*c.count);
    capture_.reports.clear();
    ScriptedEditUi ui;
    EXPECT_EQ(kordal::dialogs::DeleteChannelRows(&daq(), {3}, ui), 0u) << c.report;
    EXPECT_EQ(ui.errors, c.box ? std::vector<std::string>{c.report} : std::vector<std::string>{}) << c.report;
    EXPECT_EQ(capture_.Contains(c.report), !c.box) << c.report;
  }
  // A deletion in a mismatched group corrects its count to what it kept.
  Fresh();
  FillEveryGroup();
  daq().ls_input_count = 5;
  ScriptedEditUi ui;
  EXPECT_EQ(kordal::dialogs::DeleteChannelRows(&daq(), {6}, ui), 1u);
  EXPECT_EQ(ui.errors, std::vector<std::string>{"Mismatch in number of LS DAQ channels"});
  EXPECT_EQ(daq().ls_input_count, 1u);
}

}  // namespace
