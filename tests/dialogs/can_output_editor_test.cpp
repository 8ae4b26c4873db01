// The CAN output message editor's operations over a working list: where added signals go and
// how they are scaled, the rows the list shows, deleting, and moving identifiers.
#include "dialogs/shared/can_output_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis_types.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "realtime/engine_parameters.h"
#include "tests/support/log_capture.h"

namespace {

using namespace kordal::dialogs;

uint32_t ParameterNumber(const char* name) {
  for (uint32_t i = 0; i < kEngineParameterCount; ++i)
    if (std::strcmp(Get_Engine_Parameter(i)->name, name) == 0) return i;
  ADD_FAILURE() << name;
  return 0;
}

CANSignalSource Parameter(const char* name) {
  CANSignalSource source;
  source.kind = CAN_SOURCE_ENGINE_PARAMETER;
  source.type = ParameterNumber(name);
  source.name = name;
  return source;
}

class CANOutputEditor : public ::testing::Test {
 protected:
  void SetUp() override { Initialise_Analysis_Types(); }
  void TearDown() override {
    can_free_message_list(&list_);
    Free_Analysis_Types();
  }
  CANOutputMessage* AddMessage(uint32_t identifier, int signals = 1) {
    CANOutputMessage** tail = &list_;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = kordal::daq::NewRecord<CANOutputMessage>();
    (*tail)->identifier = identifier;
    for (int i = 0; i < signals; ++i) {
      CANSignal* signal = kordal::daq::NewRecord<CANSignal>();
      signal->start_bit = static_cast<uint32_t>(16 * i);
      signal->next = (*tail)->signals;
      (*tail)->signals = signal;
    }
    return *tail;
  }
  // identifier:start bits, per message.
  std::vector<std::string> Layout() const {
    std::vector<std::string> layout;
    for (const CANOutputMessage* m = list_; m != nullptr; m = m->next) {
      std::string text = CANIdentifierText(m->identifier) + " " + m->name + ":";
      for (const CANSignal* s = m->signals; s != nullptr; s = s->next) text += " " + std::to_string(s->start_bit);
      layout.push_back(text);
    }
    return layout;
  }
  void Add(int count, CANSignalForm form) {
    AddCANSignals(&list_, std::vector<CANSignalSource>(count, Parameter("CYCLE")), form, daq_);
  }

  DAQStructure daq_;
  CANOutputMessage* list_ = nullptr;
  LogCapture log_{LOG_SILENT};
};

TEST_F(CANOutputEditor, AddedSignalsFillMessagesFromTheNextFreeIdentifier) {
  Add(5, CANSignalForm::kSixteenBit);
  EXPECT_EQ(Layout(), (std::vector<std::string>{"0x100 Msg100: 0 16 32 48", "0x101 Msg101: 0"}));
  can_free_message_list(&list_);
  AddMessage(0x2A0);
  NameCANMessages(list_);
  Add(3, CANSignalForm::kFloat);
  EXPECT_EQ(Layout(), (std::vector<std::string>{"0x2A0 Msg2A0: 0", "0x2A1 Msg2A1: 0 32", "0x2A2 Msg2A2: 0"}));
  can_free_message_list(&list_);
  AddMessage(0x7FF);
  AddMessage(0x7FE);
  Add(1, CANSignalForm::kFloat);
  EXPECT_EQ(list_->identifier, 0x7FDu) << "the largest free identifier below 2048, sorted first";
}

TEST_F(CANOutputEditor, EngineParametersAndStatisticsAreScaledByTheirKind) {
  struct Case {
    CANSignalSource source;
    int32_t units_setting;
    float factor;
    float offset;
    const char* unit;  // null: not checked
  };
  CANSignalSource cov;
  cov.kind = CAN_SOURCE_ANALYSIS_RESULT;
  cov.statistic = 6;
  cov.name = "CoV IMEP";
  const EngineParameterDefinition* gmep = Get_Engine_Parameter(ParameterNumber("GMEP"));
  const Case cases[] = {
      {Parameter("CYCLE"), 0, 1.0f, 0.0f, nullptr},
      {Parameter("FILE"), 0, 1.0f, -1.0f, nullptr},
      // A float parameter spreads its table range (GMEP's plot range) over the raw range.
      {Parameter("GMEP"), 0, (gmep->plot_max - gmep->plot_min) / 65535.0f, gmep->plot_min, nullptr},
      {cov, 0, 0.0015259022f, 0.0f, "%"},
      {cov, 2, 0.0015259022f, 0.0f, "%"},
      {cov, 1, 1.5259022e-05f, 0.0f, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.name + " " + std::to_string(c.units_setting));
    daq_.analysis_config.stats_type = c.units_setting;
    AddCANSignals(&list_, {c.source}, CANSignalForm::kSixteenBit, daq_);
    const CANSignal* signal = list_->signals;
    EXPECT_FLOAT_EQ(signal->factor, c.factor);
    EXPECT_FLOAT_EQ(signal->offset, c.offset);
    EXPECT_EQ(signal->length, 16u);
    EXPECT_EQ(signal->data_type, static_cast<uint32_t>(CAN_DATA_UINT32));
    if (c.unit != nullptr) {
      EXPECT_STREQ(signal->unit, c.unit);
    }
    can_free_message_list(&list_);
  }
  AddCANSignals(&list_, {Parameter("GMEP")}, CANSignalForm::kFloat, daq_);
  EXPECT_EQ(list_->signals->factor, 1.0f);
  EXPECT_EQ(list_->signals->offset, 0.0f);
  EXPECT_STREQ(list_->signals->source_channel_name, "PAR");
  EXPECT_STREQ(list_->signals->type_name, "GMEP");
}

TEST_F(CANOutputEditor, RowsShowIdentifierFormatAndSource) {
  AddCANSignals(&list_, {Parameter("GMEP")}, CANSignalForm::kFloat, daq_);
  CANOutputMessage* extended = AddMessage(kCANExtendedIdentifier | 0x123);
  extended->signals->source_kind = 9;
  extended->signals->byte_order = 1;
  extended->signals->data_type = 7;
  NameCANMessages(list_);
  const std::vector<CANMessageRow> rows = CANMessageRows(list_);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].columns[0], "0x100");
  EXPECT_EQ(rows[0].columns[2], "0");
  EXPECT_EQ(rows[0].columns[3], "32");
  EXPECT_EQ(rows[0].columns[4], "Intel Float");
  EXPECT_EQ(rows[0].columns[5], "PAR'GMEP");
  EXPECT_EQ(rows[1].columns[0], "0x00000123");
  EXPECT_STREQ(extended->name, "Msg00000123");
  EXPECT_EQ(rows[1].columns[4], "Motorola Unknown");
  EXPECT_EQ(rows[1].columns[5], "Unknown");
  EXPECT_TRUE(rows[1].unknown_source);
}

TEST_F(CANOutputEditor, DeletingAMessagesOnlySignalDeletesTheMessage) {
  AddMessage(0x100, 2);
  AddMessage(0x101, 1);
  AddMessage(0x102, 1);
  DeleteCANRows(&list_, {true, false, true, false});
  EXPECT_EQ(Layout().size(), 2u);
  EXPECT_EQ(list_->identifier, 0x100u);
  EXPECT_EQ(list_->next->identifier, 0x102u);
}

TEST_F(CANOutputEditor, MovingIdentifiersTakesTheNearestFreeOneAndKeepsTheSelection) {
  AddMessage(0x100);
  AddMessage(0x101);
  AddMessage(0x7FF);
  MoveCANIdentifiers(&list_, {false, true, false}, -1);
  EXPECT_EQ(Layout()[0], "0x0FF Msg0FF: 0") << "sorted first";
  const std::vector<CANMessageRow> rows = CANMessageRows(list_);
  EXPECT_TRUE(rows[0].selected);
  EXPECT_FALSE(rows[1].selected);
  MoveCANIdentifiers(&list_, {false, false, true}, +1);
  EXPECT_EQ(Layout().back(), "0x7FF Msg7FF: 0") << "nothing above 2047";
}

}  // namespace
