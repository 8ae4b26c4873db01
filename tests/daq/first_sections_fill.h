#pragma once
// One of everything the .daq file's first four sections store (CAN output messages and their
// signals, VISION, CAN input, low-speed channels, AK over CAN, statistic names), for the
// save-and-load tests.
#include <cstdio>
#include <cstring>

#include "analysis/analysis_type_ids.h"
#include "daq/daq_structure.h"
#include "daq/records.h"

namespace daq_test {

using kordal::daq::AppendRecord;
using kordal::daq::NewRecord;

inline CANSignal* AddSignal(CANOutputMessage& message, const char* name, uint32_t kind) {
  CANSignal* s = NewRecord<CANSignal>();
  std::snprintf(s->name, sizeof s->name, "%s", name);
  std::snprintf(s->unit, sizeof s->unit, "bar");
  std::snprintf(s->comment, sizeof s->comment, "comment of %s", name);
  s->source_kind = kind;
  s->source_channel_index = 2;
  std::snprintf(s->source_channel_name, sizeof s->source_channel_name, "CYLPR2");
  s->value_form = 2;
  s->start_bit = 16;
  s->length = 16;
  s->data_type = CAN_DATA_INT32;
  s->source_data_type = CAN_DATA_FLOAT;
  s->multiplex_value = -1;
  s->byte_order = 1;
  s->factor = 0.1f;
  s->offset = -3.0f;
  s->statistic = 45;
  AppendRecord(&message.signals, s);
  return s;
}

// One of everything the first four sections store.
inline void Fill(DAQStructure& d) {
  CANOutputMessage* message = NewRecord<CANOutputMessage>();
  message->identifier = 0x18FF0000u | kCANExtendedIdentifier;
  std::snprintf(message->name, sizeof message->name, "COMBUSTION");
  message->max_interval = 20.0;
  CANSignal* pmax = AddSignal(*message, "PMAX2", CAN_SOURCE_ANALYSIS_RESULT);
  pmax->type_index = AnalysisType::MAX_PRESSURE;
  std::snprintf(pmax->type_name, sizeof pmax->type_name, "MAX_PRESSURE");
  AddSignal(*message, "SPEED", CAN_SOURCE_RAW_CHANNEL)->statistic = -1;
  AppendRecord(&d.can_output_messages, message);
  CANOutputMessage* empty = NewRecord<CANOutputMessage>();
  empty->identifier = 0x7FF;
  AppendRecord(&d.can_output_messages, empty);

  VisionChannel* vision = NewRecord<VisionChannel>();
  std::snprintf(vision->name, sizeof vision->name, "SPK1");
  std::snprintf(vision->units, sizeof vision->units, "deg. BTDC");
  std::snprintf(vision->device, sizeof vision->device, "PCM");
  std::snprintf(vision->data_item, sizeof vision->data_item, "Measurements.timing_demand");
  vision->variable_type = 20;
  vision->rate_code = 15;
  vision->segment = 1;
  AppendRecord(&d.vision_channels, vision);
  d.vision_count = 1;

  CANInputChannel* input = NewRecord<CANInputChannel>();
  std::snprintf(input->name, sizeof input->name, "LAMBDA");
  std::snprintf(input->units, sizeof input->units, "-");
  input->factor = 0.001f;
  input->offset = 0.5f;
  input->data_type = CAN_DATA_UINT32;
  input->segment = 3;
  input->signal.start_bit = 8;
  input->signal.length = 16;
  input->signal.data_type = CAN_DATA_UINT32;
  input->signal.source_data_type = 1;
  input->signal.value_form = 2;
  input->signal.statistic = -1;
  input->signal.multiplex_value = 2;
  input->signal.factor = 0.001f;
  std::snprintf(input->signal.name, sizeof input->signal.name, "LAMBDA");
  input->message.identifier = 0x0CF00400u | kCANExtendedIdentifier;
  std::snprintf(input->message.name, sizeof input->message.name, "EEC1");
  CANSignal& mux = input->message.multiplexer;
  mux.length = 4;
  mux.start_bit = 0;
  mux.data_type = CAN_DATA_UINT32;
  mux.source_data_type = CAN_DATA_UINT32;
  mux.value_form = 1;
  mux.statistic = -1;
  mux.multiplex_value = -1;
  mux.factor = 1.0f;
  std::snprintf(mux.name, sizeof mux.name, "MUX");
  AppendRecord(&d.can_input_channels, input);
  d.can_input_count = 1;

  for (LSChannel** list : {&d.ls_input_channels, &d.ls_output_channels}) {
    LSChannel* c = NewRecord<LSChannel>();
    const bool output = list == &d.ls_output_channels;
    std::snprintf(c->name, sizeof c->name, output ? "LAMP" : "TOIL");
    std::snprintf(c->physical_channel, sizeof c->physical_channel, "Dev2/ai0");
    std::snprintf(c->physical_channel2, sizeof c->physical_channel2, "Dev2/ai1");
    c->device_serial = 0x1234;
    c->coefficient_count = 3;
    c->coefficients[0] = 0.1f;
    c->coefficients[1] = 2.5f;
    c->coefficients[2] = 0.01f;
    c->type = 26;
    c->filter = FilterConfig{5, 10.0f, 20.0f, 0};
    c->digital = DigitalConfig{1, 3.0f, 0.5f, 1, 2.0f};
    c->input_kind = output ? LS_DIGITAL : LS_THERMOCOUPLE;
    c->range = 10143;
    c->segment = 2;
    if (output) {
      c->source_kind = 2;
      std::snprintf(c->source_channel_name, sizeof c->source_channel_name, "CYLPR1");
      std::snprintf(c->type_name, sizeof c->type_name, "MAX_PRESSURE");
      c->statistic = 21;
    }
    AppendRecord(list, c);
  }
  d.ls_input_count = d.ls_output_count = 1;
  d.ak_protocol = 1;
  d.ak_can_id = 0x6F0;
  std::strcpy(d.stats_names[10], "DELTA");
}

}  // namespace daq_test
