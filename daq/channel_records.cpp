#include "daq/channel_records.h"

#include <cstdlib>
#include <cstring>

#include "formats/ifile_extensions.h"
#include "daq/daq_structure.h"
#include "daq/records.h"

bool InitialiseDAQChannel(DAQStructure* daq, DAQChannel* channel) {
  if (daq == nullptr || channel == nullptr) return false;
  std::memset(static_cast<void*>(channel), 0, sizeof *channel);
  channel->cylinder = 1;
  channel->terminal_config = TERMINAL_RSE;
  channel->slope = 1.0f;
  channel->transducer_gain = 1.0f;
  channel->charge_amp_gain = 1.0f;
  channel->type = CHANNEL_BLOCKACC;
  channel->gain_type = GAIN_VOLTAGE_OFFSET;
  channel->range = 6;  // "0-5V"
  // The settings records start as a data file's channel has them; an acquisition channel
  // differs in its filter, digitising type and start-of-combustion value.
  Initialise_Filter_Config(&channel->filter);
  channel->filter.type = FILTER_FIR_BAND_PASS;
  channel->filter.lower_frequency = 5000.0f;
  channel->filter.upper_frequency = 25000.0f;
  Initialise_Digital_Config(&channel->digital);
  channel->digital.type = DIGITAL_NONE;
  channel->input_type = INPUT_ANALOGUE;
  Initialise_Abscissa(&channel->abscissa);
  Initialise_Offset_Config(&channel->offset_config);
  Initialise_SOC_Config(&channel->soc_config);
  channel->soc_config.fixed_value = daq->analysis_config.soc_default;
  Initialise_Cam_Config(&channel->cam_config);
  Initialise_Filter(&channel->acquisition_filter);
  return true;
}

// The range texts are the ones the data-file writers put into their acquisition records.
void InputRangeName(int32_t code, char* text) { kordal::ifile::InputRangeName(code, text); }

void ReplaceOutOfRange(uint32_t* value, uint32_t minimum, uint32_t maximum, uint32_t substitute) {
  if (value != nullptr && (*value < minimum || *value > maximum)) *value = substitute;
}

void CopyLSChannel(const LSChannel* from, LSChannel* to) {
  if (from == nullptr || to == nullptr || from == to) return;
  LSChannel kept = *to;
  *to = *from;
  to->source_kind = kept.source_kind;
  std::memcpy(to->source_channel_name, kept.source_channel_name, sizeof to->source_channel_name);
  std::memcpy(to->type_name, kept.type_name, sizeof to->type_name);
  to->statistic = kept.statistic;
}

namespace kordal::daq {

void CountDAQChannels(const DAQChannel* list, uint32_t* analogue, uint32_t* digital) {
  uint32_t a = 0, d = 0;
  for (const DAQChannel* channel = list; channel != nullptr; channel = channel->next)
    ++(IsAnalogueChannel(*channel) ? a : d);
  if (analogue != nullptr) *analogue = a;
  if (digital != nullptr) *digital = d;
}

namespace {

template <std::size_t N>
const char* Lookup(const char* const (&names)[N], uint32_t first, uint32_t code) {
  return code >= first && code - first < N ? names[code - first] : "";
}

}  // namespace

const char* InputTypeName(int32_t code) {
  static constexpr const char* kNames[] = {"Analogue", "Digital", "Thermocouple", "Frequency", "PWM"};
  return code < 0 ? "" : Lookup(kNames, INPUT_ANALOGUE, uint32_t(code));
}

const char* TerminalConfigName(int32_t code) {
  switch (code) {
    case TERMINAL_RSE: return "RSE";
    case TERMINAL_NRSE: return "NRSE";
    case TERMINAL_DIFFERENTIAL: return "Differential";
    case TERMINAL_PSEUDO_DIFFERENTIAL: return "PseudoDiff";
    default: return "";
  }
}

const char* GainTypeName(int32_t code) {
  static constexpr const char* kNames[] = {"Slope/Offset", "Charge Amp", "Voltage Offset"};
  return code < 0 ? "" : Lookup(kNames, GAIN_SLOPE_OFFSET, uint32_t(code));
}

const char* TriggerPatternName(uint32_t code) {
  static constexpr const char* kNames[] = {"None",
                                           "Digital",
                                           "1 Missing Tooth",
                                           "2 Missing Teeth",
                                           "4-1 Cam",
                                           "4+2 Cam",
                                           "1 Pulse Cam (1st Rev)",
                                           "Bosch Quick Start",
                                           "1 Pulse Cam (2nd Rev)",
                                           "3 Missing Teeth",
                                           "1 Clock Tooth",
                                           "Analogue"};
  return Lookup(kNames, TRIGGER_NONE, code);
}

const char* EdgeName(uint32_t code) { return code == EDGE_RISING ? "Rising" : code == EDGE_FALLING ? "Falling" : ""; }

const char* ClockTypeName(uint32_t code) {
  return code == CLOCK_CRANK_ANGLE ? "CRANK_ANGLE" : code == CLOCK_TIME ? "TIME" : "";
}

uint32_t VisionVariableType(uint32_t item_type) {
  switch (item_type) {
    case 4: return 21;
    case 7: return 30;
    default: return 20;
  }
}

void FreeDAQChannelList(DAQChannel** head) {
  DeleteList(head, [](DAQChannel* channel) {
    Free_Abscissa(&channel->abscissa);
    std::free(channel->reference_template);
    channel->reference_template = nullptr;
    Free_Filter(&channel->acquisition_filter);
  });
}

void FreeLSChannelList(LSChannel** head) { DeleteList(head); }

void FreeVisionChannelList(VisionChannel** head) { DeleteList(head); }

void FreeCANInputChannelList(CANInputChannel** head) {
  DeleteList(head, [](CANInputChannel* channel) { FreeCANSignalList(&channel->message.signals); });
}

void FreeLSLogChannelList(LSLogChannel** head) { DeleteList(head); }

}  // namespace kordal::daq
