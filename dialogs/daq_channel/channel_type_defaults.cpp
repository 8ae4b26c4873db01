#include "dialogs/daq_channel/channel_type_defaults.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/analysis_settings.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"

namespace kordal::dialogs {
namespace {

constexpr float kEqualLatchLevels = 1.1920929e-7f;
constexpr float kSignalWindowStart = -60.0f;
constexpr float kSignalWindowFinish = 60.0f;

bool IsDiesel(const DAQStructure& daq) {
  return daq.engine.type == ENGINE_DIRECT_INJECTION_DIESEL || daq.engine.type == ENGINE_INDIRECT_INJECTION_DIESEL;
}

bool StartsOnFallingEdge(uint32_t type) {
  switch (type) {
    case CHANNEL_INJPR:
    case CHANNEL_LOWT:
    case CHANNEL_HIGHT:
    case CHANNEL_SPKPRICURR:
    case CHANNEL_SPKSECCURR:
    case CHANNEL_INJECTOR:
    case CHANNEL_INJECTOR_CURR: return true;
    default: return false;
  }
}

bool IsDigitised(uint32_t type) {
  return type < kNumberOfChannelTypes && Get_Analysis_Type_Requirement(AnalysisType::DIGITAL_SIGNAL, type) != 0;
}

void SetCylinderPressure(const DAQStructure& daq, DAQChannel* record) {
  record->filter.type = FILTER_FIR_LOW_PASS;
  record->filter.lower_frequency = 25000.0f;
  record->offset_config.type = OFFSET_POLYTROPIC_2PT;
  record->offset_config.polytropic_value = IsDiesel(daq) ? 1.37f : 1.32f;
  record->offset_config.start_window = -100.0f;
  record->offset_config.finish_window = -65.0f;
  record->offset_config.window_size = 5;
  record->digital.type = DIGITAL_NONE;
  record->soc_config.type = SOC_FIXED;
  record->soc_config.fixed_value = daq.analysis_config.soc_default;
}

void SetPositionSensor(DAQChannel* record) {
  const float high = record->digital.set_high;
  const float low = record->digital.clear_low;
  const bool equal = std::fabs(high - low) < kEqualLatchLevels;
  record->digital.type = DIGITAL_THRESHOLD;
  record->digital.filter = 0.2f;
  record->digital.set_high = equal ? 2.0f : high;
  record->digital.clear_low = equal ? 1.0f : low;
}

// The start of combustion from the channel's own signal, from -60 to 60 degrees.
void SetOwnSignalStart(uint32_t soc_type, DAQChannel* record) {
  record->digital.type = DIGITAL_AUTO;
  record->digital.filter = 1.0f;
  record->soc_config.type = soc_type;
  record->soc_config.start_window = kSignalWindowStart;
  record->soc_config.finish_window = kSignalWindowFinish;
  record->soc_config.aligned = 1;
  Copy_Bounded_Text(record->soc_config.channel, sizeof record->soc_config.channel, record->name);
}

std::string WithCylinder(const Translate& translate, const char* description, uint32_t cylinder) {
  char text[512];
  std::snprintf(text, sizeof text, Translated(translate, "%s for Cylinder %u").c_str(), description, cylinder);
  return text;
}

}  // namespace

uint32_t DefaultsCylinder(int cylinder_selection, uint32_t cylinders) {
  const int64_t cylinder = static_cast<int64_t>(cylinder_selection) + 1;
  return static_cast<uint32_t>(std::max<int64_t>(1, std::min<int64_t>(cylinder, cylinders)));
}

void ApplyChannelTypeDefaults(uint32_t type, const DAQStructure& daq, DAQChannel* record) {
  if (record == nullptr) return;
  // What most types have; the types below name what differs.
  record->filter.type = FILTER_NONE;
  record->offset_config.type = OFFSET_NONE;
  record->soc_config.type = SOC_INVALID;
  if (type == CHANNEL_CYLPR) {
    SetCylinderPressure(daq, record);
  } else if (type == CHANNEL_BLOCKACC) {
    record->filter.type = FILTER_FIR_BAND_PASS;
    record->filter.lower_frequency = 5000.0f;
    record->filter.upper_frequency = 25000.0f;
    record->digital.type = DIGITAL_NONE;
  } else if (type == CHANNEL_CPS || type == CHANNEL_CID) {
    SetPositionSensor(record);
  } else if (type == CHANNEL_NEEDLELIFT) {
    SetOwnSignalStart(SOC_CA_CHANNEL_RISE, record);
  } else if (StartsOnFallingEdge(type)) {
    SetOwnSignalStart(SOC_DIGITAL_FALLING_EDGE, record);
  } else if (IsDigitised(type)) {
    record->digital.type = DIGITAL_AUTO;
    record->digital.filter = 1.0f;
  } else {
    record->digital.type = DIGITAL_NONE;
  }
}

std::string ChannelTypeDescription(uint32_t type, uint32_t cylinder, const Translate& translate) {
  const ChannelTypeDefinition* definition = Get_Channel_Type_Definition(type);
  if (definition == nullptr) return Translated(translate, "Unknown");
  if (type == CHANNEL_CPS || type == CHANNEL_CID) return definition->description;
  return WithCylinder(translate, definition->description, cylinder);
}

std::string CylinderDescription(uint32_t type, uint32_t cylinder, const Translate& translate) {
  const ChannelTypeDefinition* definition = Get_Channel_Type_Definition(type);
  return WithCylinder(translate, definition != nullptr ? definition->description : "", cylinder);
}

}  // namespace kordal::dialogs
