#include "daq/hardware_templates.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <utility>

#include "analysis/analysis_types.h"
#include "daq/daq_file.h"
#include "daq/daq_structure.h"
#include "daq/live_file.h"
#include "daq/nidaqmx/ni_tasks.h"
#include "daq/records.h"
#include "daq/template_families.h"
#include "diagram/data_source.h"
#include "util/file_helpers.h"
#include "util/log.h"

namespace kordal::daq {

namespace {

struct PromptSetting {
  std::mutex mutex;
  TemplatePrompts prompts;
};
PromptSetting& prompt_setting() {
  static PromptSetting setting;
  return setting;
}

TemplatePrompts CurrentPrompts() {
  std::lock_guard lock(prompt_setting().mutex);
  return prompt_setting().prompts;
}

// Whether a file can be made in the folder: the test that counts is making one, whatever
// the permission bits say (read-only mounts, access lists).
bool FolderWritable(const std::filesystem::path& folder) {
  std::random_device random;
  char name[40];
  std::snprintf(name, sizeof name, ".kordal_probe_%08x%08x", random(), random());
  const std::filesystem::path probe = folder / name;
  std::FILE* file = std::fopen(probe.c_str(), "wbx");
  if (file == nullptr) return false;
  std::fclose(file);
  std::error_code error;
  std::filesystem::remove(probe, error);
  return true;
}

// The recording folder must exist and take files before a run can record into it.
void CheckRecordingFolder(DAQStructure& daq) {
  const std::filesystem::path folder = std::filesystem::path(daq.recording_file).parent_path();
  if (!daq.recording_file.empty() && CreatePathOfFile(daq.recording_file) &&
      FolderWritable(folder.empty() ? std::filesystem::path(".") : folder))
    return;
  daq.recording_file = RecordingsPath("data.001");
  CreatePathOfFile(daq.recording_file);
}

void ReportAbsentChannels(const DAQStructure& daq) {
  const std::vector<std::string> absent = AbsentTemplateChannels(daq);
  if (absent.empty()) return;
  std::string names;
  for (const std::string& name : absent) {
    logmessage(LOG_WARNING, "Hardware template: alarm or log item names channel \"%s\", which is not configured\n",
               name.c_str());
    names += names.empty() ? "" : ", ";
    names += name;
  }
  ShowTemplateWarning(
      "The configuration has no channel named " + names +
      ".  Alarms and low-speed log items on these channels will not work until such channels are configured.");
}

bool ChannelConfigured(const DAQStructure& daq, const char* name) {
  for (const DAQChannel* c = daq.daq_channels; c != nullptr; c = c->next)
    if (std::strcmp(c->name, name) == 0) return true;
  for (const VisionChannel* c = daq.vision_channels; c != nullptr; c = c->next)
    if (std::strcmp(c->name, name) == 0) return true;
  for (const LSChannel* c = daq.ls_input_channels; c != nullptr; c = c->next)
    if (std::strcmp(c->name, name) == 0) return true;
  for (const CANInputChannel* c = daq.can_input_channels; c != nullptr; c = c->next)
    if (std::strcmp(c->name, name) == 0) return true;
  for (uint32_t k = 0; k < kStandardChannelCount; ++k)
    if (std::strcmp(StandardChannelName(k), name) == 0) return true;
  return false;
}

void AddAbsent(const DAQStructure& daq, const char* name, std::vector<std::string>* absent) {
  if (name[0] == '\0' || ChannelConfigured(daq, name)) return;
  for (const std::string& known : *absent)
    if (known == name) return;
  absent->emplace_back(name);
}

// The multiplexer signal of a CAN input frame without multiplexing.
void SetNoMultiplexer(CANSignal& signal) {
  signal = CANSignal{};
  signal.data_type = CAN_DATA_UINT32;
  signal.source_data_type = CAN_DATA_UINT32;
  signal.value_form = 1;
  signal.statistic = -1;
  signal.multiplex_value = -1;
  signal.byte_order = 1;
  signal.factor = 1.0f;
}

LSLogChannel* NewLogItem(DAQStructure* daq, const char* name, uint32_t icon) {
  if (daq == nullptr || name == nullptr) return nullptr;
  uint32_t index = 0;
  if (daq->daq_source != nullptr) {
    if (daq->daq_source->file == nullptr || Find_Channel_By_Name(daq->daq_source->file, name, 0, &index) != 1)
      return nullptr;
  }
  auto* item = NewRecord<LSLogChannel>();
  if (item == nullptr) return nullptr;
  item->source_kind = CAN_SOURCE_RAW_CHANNEL;
  item->source_channel_index = index;
  Copy_Bounded_Text(item->source_channel_name, sizeof item->source_channel_name, name);
  item->name = item->source_channel_name;
  item->statistic = -1;
  item->value_form = 3;
  item->data_type = CAN_DATA_FLOAT;
  item->icon = icon;
  return item;
}

}  // namespace

std::string TemplateText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

DAQChannel* AppendTemplateChannel(DAQStructure* daq) {
  if (daq == nullptr) return nullptr;
  DAQChannel* channel = NewRecord<DAQChannel>();
  if (channel == nullptr) return nullptr;
  InitialiseDAQChannel(daq, channel);
  AppendRecord(&daq->daq_channels, channel);
  return channel;
}

bool SetCrankAngleBlocks(const DAQStructure& daq, DAQChannel* channel, std::initializer_list<AngleBlock> blocks) {
  if (channel == nullptr) return false;
  Abscissa& a = channel->abscissa;
  Free_Abscissa(&a);
  Initialise_Abscissa(&a);
  a.type = ABSCISSA_CRANKANGLE;
  std::snprintf(a.units, sizeof a.units, "deg");
  const std::size_t count = blocks.size();
  a.samples = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
  a.start = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
  a.resolution = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
  if (a.samples == nullptr || a.start == nullptr || a.resolution == nullptr) {
    Free_Abscissa_Arrays(&a);
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return false;
  }
  a.number_of_blocks = static_cast<uint32_t>(count);
  uint32_t block = 0;
  for (const AngleBlock& b : blocks)
    Set_Abscissa_Segment(&a, daq.engine.number_of_strokes, daq.minimum_resolution, block++, b.start, b.finish,
                         b.resolution);
  channel->samples_per_cycle = Get_Abscissa_Sample_Count(&a);
  return true;
}

void SetTemplateFilter(DAQChannel* channel, int32_t type, float lower, float upper) {
  if (channel == nullptr) return;
  channel->filter.type = type;
  channel->filter.lower_frequency = lower;
  channel->filter.upper_frequency = upper;
  channel->filter.filtered = 0;
}

void SetTemplateDigital(DAQChannel* channel, int32_t type, float filter) {
  if (channel == nullptr) return;
  channel->digital.type = type;
  channel->digital.set_high = 2.0f;
  channel->digital.clear_low = 1.0f;
  channel->digital.invert = 0;
  channel->digital.filter = filter;
}

void SetTemplateOffset(DAQChannel* channel, uint32_t type, float polytropic, const char* reference) {
  if (channel == nullptr) return;
  OffsetConfig& o = channel->offset_config;
  o.type = type;
  o.polytropic_value = polytropic;
  o.fixed_value = 0.0f;
  Copy_Bounded_Text(o.channel, sizeof o.channel, reference);
  o.start_window = -100.0f;
  o.finish_window = -65.0f;
  o.window_size = 5;
  o.truncate = 0;
}

void SetTemplateSOC(const DAQStructure& daq, DAQChannel* channel, uint32_t type, const char* source, uint8_t invert) {
  if (channel == nullptr) return;
  SOCConfig& c = channel->soc_config;
  c.type = type;
  Copy_Bounded_Text(c.channel, sizeof c.channel, source);
  c.start_window = -60.0f;
  c.finish_window = 60.0f;
  c.fixed_value = daq.analysis_config.soc_default;
  c.aligned = 1;
  c.invert = invert;
}

void SetTemplateIdentity(DAQChannel* channel, const char* name, const char* units, const char* description,
                         const char* physical_channel, uint32_t channel_number, uint32_t cylinder, uint32_t type,
                         float tdc_offset, uint32_t serial) {
  if (channel == nullptr) return;
  Copy_Bounded_Text(channel->name, sizeof channel->name, name);
  Copy_Bounded_Text(channel->units, sizeof channel->units, units);
  Copy_Bounded_Text(channel->description, sizeof channel->description, description);
  Copy_Bounded_Text(channel->physical_channel, sizeof channel->physical_channel, physical_channel);
  channel->channel_number = channel_number;
  channel->cylinder = cylinder;
  channel->type = type;
  channel->tdc_offset = tdc_offset;
  channel->device_serial = serial;
}

void SetTemplateInput(DAQChannel* channel, int32_t gain_type, int32_t range, int32_t terminal_config, float slope,
                      float offset, float transducer_gain, float charge_amp_gain) {
  if (channel == nullptr) return;
  channel->input_type = INPUT_ANALOGUE;
  channel->gain_type = gain_type;
  channel->range = range;
  channel->terminal_config = terminal_config;
  channel->slope = slope;
  channel->offset = offset;
  channel->transducer_gain = transducer_gain;
  channel->charge_amp_gain = charge_amp_gain;
}

void SetTemplateClock(DAQStructure* daq, const CrankClock& clock) {
  if (daq == nullptr) return;
  DAQStructure& d = *daq;
  Copy_Bounded_Text(d.clock_channel, sizeof d.clock_channel, clock.clock_channel);
  Copy_Bounded_Text(d.trigger_channel, sizeof d.trigger_channel, clock.trigger_channel);
  d.encoder_resolution = clock.encoder_resolution;
  d.clock_type = CLOCK_CRANK_ANGLE;
  d.clock_interpolate = clock.interpolate;
  d.clock_device_serial = d.trigger_device_serial = clock.serial;
  d.clock_edge = d.trigger_edge = EDGE_FALLING;
  d.trigger_type = clock.trigger_type;
  d.trigger_tdc_offset = clock.trigger_tdc_offset;
  d.cdm_tolerance = 0.0f;
  d.rpm_counter_number = 0;
  Copy_Bounded_Text(d.rpm_counter, sizeof d.rpm_counter, clock.rpm_counter);
  d.speed_calculation = 1;
  Copy_Bounded_Text(d.cdm_counter, sizeof d.cdm_counter, clock.cdm_counter);
  d.cdm_counter_enabled = 1;
  Copy_Bounded_Text(d.clock_filter, sizeof d.clock_filter, clock.clock_filter);
  d.clock_filter_enabled = clock.clock_filter_enabled;
  d.counter_size = 32;
  Copy_Bounded_Text(d.sample_clock_pattern, sizeof d.sample_clock_pattern, clock.sample_clock_pattern);
}

void SetTestCellCANChannels(DAQStructure* daq) {
  if (daq == nullptr) return;
  for (CANChannelSelection* selection : {&daq->can_output, &daq->can_input}) {
    selection->vendor = 5;  // PEAK
    selection->channel = 81;
    selection->name = "PEAK PCAN-USB";
  }
  daq->can_output_bit_rate = daq->can_input_bit_rate = 1000000;
  daq->can_output_timing = daq->can_input_timing = 75.0f;
  daq->can_output_sjw = daq->can_input_sjw = 2;
  daq->can_output_flag = daq->can_input_flag = 0;
  daq->can_output_param_a = daq->can_output_param_b = 1;
  daq->can_input_param_a = daq->can_input_param_b = 1;
}

void SetTemplatePrompts(TemplatePrompts prompts) {
  std::lock_guard lock(prompt_setting().mutex);
  prompt_setting().prompts = std::move(prompts);
}

void ShowTemplateError(const std::string& text) { kordal::log::ShowErrorBox(text, kordal::log::kProgramCaption); }

void ShowTemplateWarning(const std::string& text) {
  const TemplatePrompts prompts = CurrentPrompts();
  if (prompts.warning)
    prompts.warning(text);
  else
    kordal::log::ShowErrorBox(text, kordal::log::kProgramCaption);
}

bool AskTemplateQuestion(const std::string& text) {
  const TemplatePrompts prompts = CurrentPrompts();
  if (prompts.question) return prompts.question(text);
  logtext(LOG_NOTICE, "No one to ask, answered No: " + text + "\n");
  return false;
}

std::vector<std::string> AbsentTemplateChannels(const DAQStructure& daq) {
  std::vector<std::string> absent;
  for (const AlarmTrigger* t = daq.triggers; t != nullptr; t = t->next)
    if (t->source == CAN_SOURCE_RAW_CHANNEL || t->source == CAN_SOURCE_ANALYSIS_RESULT)
      AddAbsent(daq, t->channel_name, &absent);
  for (const LSLogChannel* item = daq.ls_log_channels; item != nullptr; item = item->next)
    if (item->source_kind == CAN_SOURCE_RAW_CHANNEL || item->source_kind == CAN_SOURCE_ANALYSIS_RESULT)
      AddAbsent(daq, item->source_channel_name, &absent);
  return absent;
}

}  // namespace kordal::daq

void ApplyHardwareTemplate(DAQStructure* daq, int32_t number, std::string path) {
  if (daq == nullptr) return;
  ClearDAQLists(daq);
  if (number == kImportTemplate) {
    LoadDAQConfig(daq, path, 295);
    FindChannels(*daq);
  } else if (number >= 2 && number <= 11) {
    CreateSimulatedConfig(daq, static_cast<uint32_t>(number));
  } else if ((number >= 12 && number <= 17) || number == 500) {
    CreateDevelopmentConfig(daq, static_cast<uint32_t>(number));
  } else if (number >= 101 && number <= 106) {
    if (!QRX_CreateDAQConfig(daq, number)) ResetChannelSetup(daq);
  } else if (number >= 400 && number <= 402) {
    CreateDynoConfig(daq, number);
  } else if (number == 420) {
    CreateUSB6356Config(daq, number);
  } else {
    ResetChannelSetup(daq);
  }
  kordal::daq::CheckRecordingFolder(*daq);
  kordal::daq::ReportAbsentChannels(*daq);
}

bool AddCANInputSignal(DAQStructure* daq, const char* message_name, uint32_t identifier, const char* name,
                       const char* description, const char* units, uint32_t start_bit, uint32_t length,
                       uint8_t byte_order, uint32_t value_type, float factor, float offset) {
  if (daq == nullptr) return false;
  if (daq->can_input_channels == nullptr) daq->can_input_count = 0;
  auto* channel = kordal::daq::NewRecord<CANInputChannel>();
  if (channel == nullptr) return false;
  Copy_Bounded_Text(channel->name, sizeof channel->name, name);
  Copy_Bounded_Text(channel->description, sizeof channel->description, description);
  Copy_Bounded_Text(channel->units, sizeof channel->units, units);
  channel->factor = factor;
  channel->offset = offset;
  channel->data_type = value_type;
  channel->segment = 0;

  CANSignal& signal = channel->signal;
  Copy_Bounded_Text(signal.name, sizeof signal.name, name);
  Copy_Bounded_Text(signal.comment, sizeof signal.comment, description);
  Copy_Bounded_Text(signal.unit, sizeof signal.unit, units);
  signal.start_bit = start_bit;
  signal.length = length;
  signal.byte_order = byte_order;
  signal.factor = factor;
  signal.offset = offset;
  signal.data_type = value_type;
  signal.source_data_type = 1;
  signal.source_kind = CAN_SOURCE_RAW_CHANNEL;
  signal.source_channel_index =
      daq->analogue_count + daq->digital_count + daq->vision_count + daq->ls_input_count + daq->can_input_count;
  Copy_Bounded_Text(signal.source_channel_name, sizeof signal.source_channel_name, name);
  signal.value_form = 3;
  signal.statistic = -1;
  signal.multiplex_value = -1;

  CANOutputMessage& message = channel->message;
  message.identifier = identifier & ~kCANExtendedIdentifier;
  Copy_Bounded_Text(message.name, sizeof message.name, message_name);
  message.max_interval = 10.0;
  kordal::daq::SetNoMultiplexer(message.multiplexer);

  kordal::daq::AppendRecord(&daq->can_input_channels, channel);
  ++daq->can_input_count;
  return true;
}

bool AddLSLogChannel(DAQStructure* daq, const char* name, uint32_t icon) {
  LSLogChannel* item = kordal::daq::NewLogItem(daq, name, icon);
  if (item == nullptr) return false;
  kordal::daq::AppendRecord(&daq->ls_log_channels, item);
  return true;
}

bool AddLSLogResult(DAQStructure* daq, const char* name, uint32_t analysis_type, uint32_t number, uint32_t icon) {
  if (analysis_type >= Number_Of_Analysis_Types()) return false;
  LSLogChannel* item = kordal::daq::NewLogItem(daq, name, icon);
  if (item == nullptr) return false;
  item->source_kind = CAN_SOURCE_ANALYSIS_RESULT;
  item->type_index = analysis_type;
  const char* short_name = Get_Analysis_Type_Short_Name(analysis_type);
  Copy_Bounded_Text(item->type_name, sizeof item->type_name, short_name);
  item->name = std::string(short_name != nullptr ? short_name : "") + std::to_string(number);
  const char* units = Get_Analysis_Type_Units(analysis_type);
  const char* description = Get_Analysis_Type_Description(analysis_type);
  item->units = units != nullptr ? units : "";
  item->description = description != nullptr ? description : "";
  kordal::daq::AppendRecord(&daq->ls_log_channels, item);
  return true;
}

AlarmTrigger* AddAlarmTrigger(DAQStructure* daq, uint32_t alarm_number, uint32_t source, const char* channel_name,
                              const char* type_name) {
  if (daq == nullptr) return nullptr;
  constexpr uint32_t kAnalysisResult = 2;
  if (source == kAnalysisResult && Find_Analysis_Type(type_name) >= Number_Of_Analysis_Types()) return nullptr;
  AlarmTrigger* trigger = kordal::daq::NewRecord<AlarmTrigger>();
  if (trigger == nullptr) return nullptr;
  trigger->enabled = 1;
  Copy_Bounded_Text(trigger->channel_name, sizeof trigger->channel_name, channel_name != nullptr ? channel_name : "");
  Copy_Bounded_Text(trigger->result_name, sizeof trigger->result_name, type_name != nullptr ? type_name : "");
  trigger->source = source;
  trigger->test = ALARM_TEST_GREATER;
  trigger->alarm_number = alarm_number;
  trigger->reserved = 1;
  trigger->band_mode = 1;
  kordal::daq::AppendRecord(&daq->triggers, trigger);
  return trigger;
}

void CopyNthChannelName(const DAQChannel* head, uint32_t index, char* destination) {
  if (destination == nullptr) return;
  const DAQChannel* channel = head;
  for (uint32_t i = 0; channel != nullptr && i < index; ++i) channel = channel->next;
  if (channel != nullptr) Copy_Bounded_Text(destination, 64, channel->name);
}
