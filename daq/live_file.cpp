#include "daq/live_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/config_checks.h"
#include "analysis/engine_geometry.h"
#include "analysis/lookups.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "daq/setup_rules.h"
#include "diagram/data_source.h"
#include "formats/matlab_names.h"
#include "util/log.h"

namespace {

// The six standard channels: name, description, units.
struct StandardChannel {
  const char* name;
  const char* description;
  const char* units;
};
constexpr StandardChannel kStandardChannels[kStandardChannelCount] = {
    {"SPEED", "Engine Speed", "RPM"},   {"CDMCOUNT", "CDM Count", "-"},  {"CYCTIME", "Cumulative Cycle Time", "ms"},
    {"CYCDUR", "Cycle Duration", "ms"}, {"CYCERR", "Cycle Errors", "-"}, {"dTa", "Encoder Tooth Periods", "us"},
};
constexpr uint32_t kToothPeriods = 5;

// Fatal: the report ends the process. Should the exit hook return (tests), the build stops.
bool Fatal(const char* text) {
  logmessage(LOG_FATAL, "%s", text);
  return false;
}

// A zeroed array of `count` values. Written through rather than calloc'ed, so that its pages
// are resident before the acquisition writes into them; null (after the fatal report) when
// it cannot be allocated.
template <class T>
T* NewZeroed(std::size_t count) {
  auto* values = static_cast<T*>(std::malloc(count == 0 ? 1 : count * sizeof(T)));
  if (values == nullptr) {
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return nullptr;
  }
  std::memset(values, 0, count * sizeof(T));
  return values;
}

// One measurement block of `samples` from `start`, `resolution` apart.
bool SetSingleBlock(Abscissa& abscissa, uint32_t type, const char* units, uint32_t samples, uint32_t start,
                    uint32_t resolution) {
  abscissa.type = type;
  Copy_Bounded_Text(abscissa.units, sizeof abscissa.units, units);
  abscissa.samples = NewZeroed<uint32_t>(1);
  abscissa.start = NewZeroed<uint32_t>(1);
  abscissa.resolution = NewZeroed<uint32_t>(1);
  if (abscissa.samples == nullptr || abscissa.start == nullptr || abscissa.resolution == nullptr) return false;
  abscissa.number_of_blocks = 1;
  abscissa.samples[0] = samples;
  abscissa.start[0] = start;
  abscissa.resolution[0] = resolution;
  return true;
}

// The settings of the channels that do not come from a DAQ channel.
void SetDefaultSettings(ChannelData& c) {
  c.filter = FilterConfig{FILTER_NONE, 500.0f, 500.0f, 0};
  c.digital = DigitalConfig{DIGITAL_NONE, 2.0f, 1.0f, 0, 1.0f};
  c.camshaft = CamConfig{CAM_NONE, 0.0f, 0.0f, CAM_EDGE_BOTH, 0};
  c.offset_config.type = OFFSET_NONE;
  c.offset_config.channel[0] = '\0';
  c.soc_config.type = SOC_INVALID;
  c.soc_config.channel[0] = '\0';
}

void SetTexts(ChannelData& c, const char* name, const char* description, const char* units) {
  Copy_Bounded_Text(c.name, sizeof c.name, name);
  Copy_Bounded_Text(c.description, sizeof c.description, description);
  Copy_Bounded_Text(c.units, sizeof c.units, units);
  // The short and MATLAB names are made again from the name (Make_Matlab_Names).
  c.short_name[0] = '\0';
  c.matlab_name[0] = '\0';
}

// A DAQ channel's scaling, texts and settings, as the DAQ block and the time block take them.
void CopyDAQChannel(const DAQChannel& n, ChannelData& c, uint32_t type) {
  c.slope = n.slope;
  c.offset = n.offset;
  c.tdc_offset = n.tdc_offset;
  SetTexts(c, n.name, n.description, n.units);
  c.type = type;
  c.min = 0.0f;
  c.max = 10.0f * n.slope;
  c.cylinder = n.cylinder;
  c.samples_per_cycle = 0;
  Copy_Offset_Config(&n.offset_config, &c.offset_config);
  c.offset_config.truncate = 0;
  Copy_SOC_Config(&n.soc_config, &c.soc_config);
  Copy_Filter_Config(&n.filter, &c.filter);
  c.filter.filtered = 0;
  Copy_Digital_Config(&n.digital, &c.digital);
  Copy_Cam_Config(&n.cam_config, &c.camshaft);
}

// A channel of one value per cycle (the VISION, low-speed input and CAN blocks).
bool SetCycleChannel(ChannelData& c, uint32_t total_cycles) {
  c.samples_per_cycle = total_cycles;
  c.min = 0.0f;
  c.max = 10.0f;
  c.data = NewZeroed<float>(total_cycles);
  c.cycle_duration = NewZeroed<float>(total_cycles);
  c.loaded = 1;
  c.selected = 1;
  return c.data != nullptr && c.cycle_duration != nullptr &&
         SetSingleBlock(c.abscissa, ABSCISSA_CYCLE, "Cycles", total_cycles, 0, 1);
}

// Time-base steps of the live file per sample of the time-based acquisition. The quotient of
// the sample period by the resolution is meant whole (0.02 ms in steps of 0.00001 ms is 2000)
// but comes out a hair below it in binary floating point, which floor alone would turn into
// one step fewer.
uint32_t TimeSteps(const DAQStructure& d) {
  return static_cast<uint32_t>(std::floor(1000.0 / d.time_sample_rate / d.time_resolution + 1e-6));
}

bool IsPolytropic(uint32_t offset_type) {
  return offset_type == OFFSET_POLYTROPIC_2PT || offset_type == OFFSET_POLYTROPIC_3PT;
}

bool IsPressureChannel(uint32_t type) {
  return type == CHANNEL_CYLPR || type == CHANNEL_INLETPR || type == CHANNEL_EXHPR;
}

// Errors of the DAQ block's abscissas, told once each after the block.
struct AbscissaErrors {
  bool theta = false;
  bool reverse_theta = false;
  bool reverse_crank_angle = false;
  bool samples = false;
};

// The lookups of a crank-angle DAQ channel, checked both ways.
void CheckCrankAngleLookups(FileData* file, uint32_t index, AbscissaErrors& errors) {
  if (!Calculate_Abscissa_Lookups(file, index)) {
    errors.theta = true;
    return;
  }
  const ChannelData& c = file->channels[index];
  const Abscissa& a = c.abscissa;
  for (uint32_t s = 0; s < c.samples_per_cycle; ++s)
    if (a.theta_sample[a.sample_theta_index[s]] != s) errors.reverse_theta = true;
  const uint32_t end = Abscissa_Theta_End(&a);
  for (uint32_t theta = a.start[0]; theta < end; ++theta)
    if (a.theta_sample[theta] >= c.samples_per_cycle) errors.reverse_crank_angle = true;
}

// The DAQ block from channel index 0; false after a fatal report.
bool BuildDAQBlock(FileData* file, DAQStructure& d, uint32_t clock_type, uint32_t total_cycles, const char* units,
                   uint32_t& index) {
  const uint32_t block_end = d.analogue_count + d.digital_count;
  AbscissaErrors errors;
  for (DAQChannel* n = d.daq_channels; n != nullptr; n = n->next) {
    if (index >= block_end) return Fatal("DAQ list mismatched to File structure");
    // A polytropic offset needs a pressure trace: other channels cannot have one.
    if (!IsPressureChannel(n->type) && IsPolytropic(n->offset_config.type)) n->offset_config.type = OFFSET_NONE;
    ChannelData& c = file->channels[index];
    CopyDAQChannel(*n, c, n->type);
    c.cycle_duration = NewZeroed<float>(total_cycles);
    if (c.cycle_duration == nullptr) return false;
    if (Get_Abscissa_Sample_Count(&n->abscissa) != n->samples_per_cycle)
      kordal::log::ShowErrorBox("Failed to generate abscissa correctly!");

    Abscissa& a = c.abscissa;
    Initialise_Abscissa(&a);
    a.type = clock_type;
    Copy_Bounded_Text(a.units, sizeof a.units, units);
    const Abscissa& source = n->abscissa;
    const bool source_blocks = source.number_of_blocks != 0 && source.number_of_blocks <= kMaxMeasurementBlocks &&
                               source.samples != nullptr && source.start != nullptr && source.resolution != nullptr;
    const uint32_t blocks = clock_type == CLOCK_CRANK_ANGLE ? (source_blocks ? source.number_of_blocks : 0) : 1;
    if (blocks != 0) {
      a.samples = NewZeroed<uint32_t>(blocks);
      a.start = NewZeroed<uint32_t>(blocks);
      a.resolution = NewZeroed<uint32_t>(blocks);
      if (a.samples == nullptr || a.start == nullptr || a.resolution == nullptr) return false;
      a.number_of_blocks = blocks;
      std::size_t length;
      if (clock_type == CLOCK_TIME) {
        a.samples[0] = d.time_sample_rate * d.cold_start_time_buffer;
        a.resolution[0] = TimeSteps(d);
        c.samples_per_cycle = a.samples[0];
        length = a.samples[0];
      } else {
        std::memcpy(a.samples, source.samples, blocks * sizeof(uint32_t));
        std::memcpy(a.start, source.start, blocks * sizeof(uint32_t));
        std::memcpy(a.resolution, source.resolution, blocks * sizeof(uint32_t));
        c.samples_per_cycle = Get_Abscissa_Sample_Count(&a);
        length = std::size_t{total_cycles} * c.samples_per_cycle;
      }
      c.data = NewZeroed<float>(length);
      if (c.data == nullptr) return false;
    }

    if (clock_type == CLOCK_TIME) {
      c.loaded = c.selected = 1;
    } else {
      if (n->samples_per_cycle != c.samples_per_cycle) errors.samples = true;
      if (blocks != 0) {
        CheckCrankAngleLookups(file, index, errors);
        c.loaded = c.selected = 1;
      }
    }
    ++index;
  }
  if (errors.theta)
    kordal::log::ShowErrorBox("Could not calculate theta lookup tables for DAQ in one or more channels");
  if (errors.reverse_theta)
    kordal::log::ShowErrorBox("Error in reverse theta to crank_angle lookup for DAQ in one or more channels");
  if (errors.reverse_crank_angle)
    kordal::log::ShowErrorBox("Error in reverse crank_angle lookup for DAQ in one or more channels");
  if (errors.samples) kordal::log::ShowErrorBox("Mismatch in samples per cycle between file and DAQ");
  if (index != block_end) return Fatal("Channels mismatched after DAQ Channel structures");
  return true;
}

bool BuildVisionBlock(FileData* file, const DAQStructure& d, uint32_t total_cycles, uint32_t& index) {
  const uint32_t block_end = index + d.vision_count;
  for (const VisionChannel* n = d.vision_channels; n != nullptr; n = n->next) {
    if (index >= block_end) return Fatal("VISION list mismatched to File structure");
    ChannelData& c = file->channels[index++];
    SetTexts(c, n->name, n->description, n->units);
    c.type = n->variable_type;
    c.cylinder = 0;
    SetDefaultSettings(c);
    if (!SetCycleChannel(c, total_cycles)) return false;
  }
  if (index != block_end) return Fatal("Channels mismatched after VISION structures");
  return true;
}

bool BuildLowSpeedBlock(FileData* file, const DAQStructure& d, uint32_t total_cycles, uint32_t& index) {
  const uint32_t block_end = index + d.ls_input_count;
  uint32_t count = 0;
  for (const LSChannel* n = d.ls_input_channels; n != nullptr; n = n->next, ++count) {
    if (index >= block_end) return Fatal("LS input list mismatched to File structure");
    ChannelData& c = file->channels[index++];
    SetTexts(c, n->name, n->description, n->units);
    c.type = CHANNEL_LS_DAQ;
    c.cylinder = 0;
    SetDefaultSettings(c);
    Copy_Filter_Config(&n->filter, &c.filter);
    Copy_Digital_Config(&n->digital, &c.digital);
    c.camshaft = CamConfig{};
    Initialise_Cam_Config(&c.camshaft);
    if (!SetCycleChannel(c, total_cycles)) return false;
  }
  if (count != d.ls_input_count) return Fatal("Number of LS input channels mismatched");
  if (index != block_end) return Fatal("Channels mismatched after LS input structures");
  return true;
}

bool BuildCANBlock(FileData* file, const DAQStructure& d, uint32_t total_cycles, uint32_t& index) {
  const uint32_t block_end = index + d.can_input_count;
  uint32_t count = 0;
  for (const CANInputChannel* n = d.can_input_channels; n != nullptr; n = n->next, ++count) {
    if (index >= block_end) return Fatal("Number of CAN channels mismatched");
    ChannelData& c = file->channels[index++];
    SetTexts(c, n->name, n->description, n->units);
    c.type = CHANNEL_CAN;
    c.offset = n->offset;
    c.slope = n->factor;
    c.cylinder = 0;
    SetDefaultSettings(c);
    if (!SetCycleChannel(c, total_cycles)) return false;
  }
  if (count != d.can_input_count) return Fatal("Number of CAN channels mismatched");
  if (index != block_end) return Fatal("Channels mismatched after CAN channels structure");
  return true;
}

// The time abscissa of the cold-start block.
bool SetTimeBlock(ChannelData& c, const DAQStructure& d, uint32_t length) {
  if (!SetSingleBlock(c.abscissa, ABSCISSA_TIME, "ms", length, 0, TimeSteps(d))) return false;
  c.samples_per_cycle = length;
  c.data = NewZeroed<float>(length);
  c.loaded = c.selected = 1;
  return c.data != nullptr;
}

bool BuildTimeBlock(FileData* file, const DAQStructure& d, uint32_t& index) {
  const uint32_t block_end = index + d.time_channel_count;
  const uint32_t length = d.time_sample_rate * d.cold_start_time_buffer;
  for (const DAQChannel* n = d.daq_channels; n != nullptr; n = n->next) {
    if (index >= block_end) return Fatal("DAQ list mismatched to File structure");
    ChannelData& c = file->channels[index++];
    CopyDAQChannel(*n, c, CHANNEL_RESULTS);
    if (!SetTimeBlock(c, d, length)) return false;
  }
  if (d.time_block_present == 1) {
    if (index >= block_end) return Fatal("DAQ list mismatched to File structure");
    ChannelData& c = file->channels[index++];
    SetTexts(c, "Clock", "External Clock", "-");
    c.type = CHANNEL_CPS;
    c.min = 0.0f;
    c.max = 10.0f;
    c.cylinder = 0;
    SetDefaultSettings(c);
    if (!SetTimeBlock(c, d, length)) return false;
  }
  if (index != block_end) return Fatal("Channels mismatched after time channels structure");
  return true;
}

bool BuildStandardBlock(FileData* file, DAQStructure& d, uint32_t total_cycles, uint32_t& index) {
  const uint32_t block_end = index + d.standard_channel_count;
  const uint32_t strokes = file->engine.number_of_strokes;
  for (uint32_t k = 0; k < kStandardChannelCount; ++k) {
    d.standard_channel_index[k] = 0;
    if (d.standard_channels == nullptr || d.standard_channels[k] == 0) continue;
    if (index >= block_end) return Fatal("Channels mismatched after standard channels structure (Test 1)");
    const uint32_t channel = index++;
    ChannelData& c = file->channels[channel];
    SetTexts(c, kStandardChannels[k].name, kStandardChannels[k].description, kStandardChannels[k].units);
    c.cylinder = 1;
    c.min = 0.0f;
    c.max = 10.0f;
    SetDefaultSettings(c);
    std::size_t length;
    if (k == kToothPeriods) {
      c.samples_per_cycle = d.encoder_resolution * strokes / 2;
      c.type = CHANNEL_TOOTH_PERIODS;
      const auto start = static_cast<uint32_t>(Theta_To_Sample(file, -90.0f * static_cast<float>(strokes)));
      const uint32_t step = Degrees_To_Samples(file, 360.0f / static_cast<float>(d.encoder_resolution));
      if (!SetSingleBlock(c.abscissa, ABSCISSA_CRANKANGLE, "deg", c.samples_per_cycle, start, step)) return false;
      if (!Calculate_Abscissa_Lookups(file, channel)) return Fatal("Could not calculate theta lookups\n");
      length = std::size_t{total_cycles} * c.samples_per_cycle;
    } else {
      c.samples_per_cycle = total_cycles;
      c.type = CHANNEL_STD_RESULTS;
      if (!SetSingleBlock(c.abscissa, ABSCISSA_CYCLE, "Cycles", total_cycles, 0, 1)) return false;
      // One value per cycle of the ring.
      length = total_cycles;
    }
    c.data = NewZeroed<float>(length);
    c.cycle_duration = NewZeroed<float>(total_cycles);
    if (c.data == nullptr || c.cycle_duration == nullptr) return false;
    c.loaded = c.selected = 1;
    d.standard_channel_index[k] = channel;
  }
  if (index != block_end) return Fatal("Channels mismatched after standard channels structure (Test 1)");
  if (index != d.file_channel_count) return Fatal("Channels mismatched after standard channels structure (Test 2)");
  return true;
}

// One analysis configuration per channel; false after a fatal report.
bool BuildAnalysis(FileData* file, AnalysisCollection* collection, const DAQStructure& d, uint32_t total_cycles) {
  Release_AnalysisCollection(collection);
  const uint32_t count = file->number_of_channels;
  if (count == 0) return true;
  collection->configs = static_cast<AnalysisConfig*>(std::calloc(count, sizeof(AnalysisConfig)));
  if (collection->configs == nullptr) {
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return false;
  }
  collection->number_of_configs = count;
  const uint32_t types = Number_Of_Analysis_Types();
  for (uint32_t i = 0; i < count; ++i) {
    const ChannelData& c = file->channels[i];
    logmessage(LOG_NOTICE, "Configuring DAQ analysis structure %u (%s)\n", i, c.name);
    AnalysisConfig& config = collection->configs[i];
    config.requested = NewZeroed<uint8_t>(types);
    if (config.requested == nullptr) return false;
    config.number_of_types = types;
    config.channel = i;
    config.cycles = total_cycles;
    Clear_CycleStatistics(&config.channel_statistics);
    Initialise_StatisticsArray(&config.channel_sample_statistics);
    if (c.abscissa.type == ABSCISSA_CRANKANGLE && c.samples_per_cycle != 0)
      Allocate_StatisticsArray(&config.channel_sample_statistics, c.samples_per_cycle);
    Copy_AnalysisConfig(&d.analysis_config, &config.settings);
    SelectDefaultAnalyses(c.type, d.analysis_selection, d.analysis_selection_count, config.requested);
    Validate_Analysis_Types(file, &config);
    if (Configure_Analysis_Channels(file, &config) == 0) std::memset(config.requested, ANALYSIS_OFF, types);
  }
  Build_Channel_Groups(file, collection);
  kordal::daq::KeepTorqueSumsOnOneChannel(collection);
  return true;
}

void ReleaseFileChannels(FileData* file) {
  if (file->channels != nullptr) {
    for (uint32_t i = 0; i < file->number_of_channels; ++i) Release_Channel(file, i);
    std::free(file->channels);
    file->channels = nullptr;
  }
  file->number_of_channels = 0;
}

int agreements = 0;  // NewBufferAgreements held; GUI thread

// What the build divides by; false, after a box, when it is 0.
bool UsableRates(const DAQStructure& d) {
  const char* problem = d.time_sample_rate == 0     ? "The time sample rate is 0 Hz"
                        : d.encoder_resolution == 0 ? "The encoder resolution is 0 pulses per revolution"
                                                    : nullptr;
  if (problem == nullptr) return true;
  kordal::log::ShowErrorBox(std::string(problem) + ": the acquisition configuration cannot be used");
  return false;
}

}  // namespace

void SelectDefaultAnalyses(uint32_t channel_type, const uint8_t* requested, uint32_t requested_count, uint8_t* states) {
  if (states == nullptr) return;
  const uint32_t types = Number_Of_Analysis_Types();
  for (uint32_t i = 0; i < types; ++i) {
    const bool wanted = requested != nullptr && i < requested_count && requested[i] != 0;
    states[i] = wanted && Get_Analysis_Type_Requirement(i, channel_type) == 1 ? ANALYSIS_REQUESTED : ANALYSIS_OFF;
  }
  uint32_t extra = types;  // none
  switch (channel_type) {
    case CHANNEL_CYLPR:
    case CHANNEL_INLETPR:
    case CHANNEL_EXHPR: extra = AnalysisType::PRESSURE_OFFSET; break;
    case CHANNEL_INJPR:
    case CHANNEL_NEEDLELIFT:
    case CHANNEL_LOWT:
    case CHANNEL_HIGHT:
    case CHANNEL_SPKPRICURR:
    case CHANNEL_SPKSECCURR:
    case CHANNEL_IGNANG:
    case CHANNEL_CID:
    case CHANNEL_INJECTOR:
    case CHANNEL_INJECTOR_CURR: extra = AnalysisType::DIGITAL_SIGNAL; break;
    default: break;
  }
  if (extra < types && states[extra] == ANALYSIS_OFF) states[extra] = ANALYSIS_DEFAULT;
}

bool InitialiseDAQStructures(FileData* file, AnalysisCollection* collection, DAQStructure* daq, uint32_t clock_type,
                             uint32_t total_cycles, uint32_t cycles) {
  if (file == nullptr || collection == nullptr || daq == nullptr ||
      (clock_type != CLOCK_CRANK_ANGLE && clock_type != CLOCK_TIME) || total_cycles == 0 || cycles == 0)
    return false;
  DAQStructure& d = *daq;
  if (!kordal::daq::MayRebuildRing(d, file)) return false;

  // The counts the .daq file stores follow the lists, even when the rates below leave the file
  // unbuilt: the channel table is built from the lists and its edits find a row's record by
  // these counts. The counts of the file's own layout follow only with the file.
  kordal::daq::CountDAQChannels(d.daq_channels, &d.analogue_count, &d.digital_count);
  d.vision_count = kordal::daq::ListLength(d.vision_channels);
  d.ls_input_count = kordal::daq::ListLength(d.ls_input_channels);
  d.can_input_count = kordal::daq::ListLength(d.can_input_channels);
  d.ls_output_count = kordal::daq::ListLength(d.ls_output_channels);
  if (!UsableRates(d)) return false;

  const uint32_t daq_total = d.analogue_count + d.digital_count;
  const bool time_block = d.cold_start_recording == 1 && d.clock_interpolate == 1;
  d.time_channel_count = time_block ? daq_total + 1 : 0;
  d.time_block_present = time_block ? 1 : 0;
  d.second_time_block = 0;
  d.standard_channel_count = 0;
  for (uint32_t k = 0; k < kStandardChannelCount; ++k)
    if (d.standard_channels != nullptr && d.standard_channels[k] != 0) ++d.standard_channel_count;
  d.file_channel_count = daq_total + d.vision_count + d.ls_input_count + d.can_input_count + d.time_channel_count +
                         d.standard_channel_count;

  ReleaseFileChannels(file);
  file->number_of_cycles = total_cycles;
  file->number_of_channels = d.file_channel_count;
  file->header_loaded = 1;

  EngineData& engine = d.engine;
  for (float& offset : engine.cylinder_tdc_offset) offset = 0.0f;
  if (static_cast<int32_t>(engine.firing_order) < 0) {
    for (const DAQChannel* n = d.daq_channels; n != nullptr; n = n->next)
      if (n->cylinder >= 1 && n->cylinder <= kMaxCylinders) engine.cylinder_tdc_offset[n->cylinder - 1] = n->tdc_offset;
  } else {
    for (uint32_t j = 1; j <= engine.number_of_cylinders && j <= kMaxCylinders; ++j)
      engine.cylinder_tdc_offset[j - 1] =
          firing_order_offset(static_cast<int32_t>(engine.firing_order), j, engine.number_of_strokes);
  }
  Copy_EngineData(&engine, &file->engine);

  const double sample_period = 1000.0 / d.time_sample_rate;
  if (sample_period < d.time_resolution || !(d.time_resolution > 0.0)) {
    logmessage(LOG_NOTICE, "Minimum time resolution adjusted from %f to %f\n", d.time_resolution, sample_period);
    d.time_resolution = sample_period;
  }
  Set_Crank_Resolution(file, d.minimum_resolution);
  file->time_resolution = d.time_resolution;

  if (file->number_of_channels != 0) {
    file->channels = static_cast<ChannelData*>(std::calloc(file->number_of_channels, sizeof(ChannelData)));
    if (file->channels == nullptr) {
      file->number_of_channels = 0;
      kordal::log::ReportAllocationFailure(LOG_FATAL);
      return false;
    }
    for (uint32_t i = 0; i < file->number_of_channels; ++i) Initialise_Channel(&file->channels[i]);
  }
  if (d.daq_source != nullptr) {
    d.daq_source->file_name = "DAQ";
    d.daq_source->display_name = "Data Acquisition";
  }
  Copy_Bounded_Text(file->comment, sizeof file->comment, "Data Acquisition");
  const char* units = clock_type == CLOCK_CRANK_ANGLE ? "Degrees" : "ms";
  file->date = static_cast<int64_t>(std::time(nullptr));

  uint32_t index = 0;
  if (!BuildDAQBlock(file, d, clock_type, total_cycles, units, index) ||
      !BuildVisionBlock(file, d, total_cycles, index) || !BuildLowSpeedBlock(file, d, total_cycles, index) ||
      !BuildCANBlock(file, d, total_cycles, index) || (d.time_channel_count != 0 && !BuildTimeBlock(file, d, index)) ||
      !BuildStandardBlock(file, d, total_cycles, index))
    return false;

  Calculate_Engine_Geometry(&file->engine);
  if (!BuildAnalysis(file, collection, d, total_cycles)) return false;
  kordal::daq::ShowRingCycles(file, collection, total_cycles, cycles);
  Make_Matlab_Names(file, collection);
  Validate_Channel_References(file, collection);
  kordal::daq::SelectPressureGroup(daq, file, collection);
  return true;
}

namespace kordal::daq {

NewBufferAgreement::NewBufferAgreement() { ++agreements; }
NewBufferAgreement::~NewBufferAgreement() { --agreements; }
bool NewBufferAgreement::Held() { return agreements > 0; }

bool MayRebuildRing(const DAQStructure& daq, const FileData* file) {
  if (daq.daq_source == nullptr || file != daq.daq_source->file || NewBufferAgreement::Held()) return true;
  const uint32_t held = AcquiredCycles(daq);
  if (held == 0) return true;
  logmessage(LOG_WARNING, "The acquisition buffer holds %u acquired cycles: it is not rebuilt unasked\n", held);
  return false;
}

void ShowRingCycles(FileData* file, AnalysisCollection* collection, uint32_t ring, uint32_t cycles) {
  if (file == nullptr) return;
  cycles = std::min(cycles, ring);
  // The rest of the ring stays allocated and is analysed like the cycles shown.
  file->buffer_cycles = ring - cycles;
  file->number_of_cycles = cycles;
  for (uint32_t i = 0; i < file->number_of_channels && file->channels != nullptr; ++i)
    if (file->channels[i].abscissa.type == ABSCISSA_CYCLE) file->channels[i].samples_per_cycle = cycles;
  if (collection == nullptr || collection->configs == nullptr) return;
  for (uint32_t i = 0; i < collection->number_of_configs; ++i) {
    AnalysisConfig& config = collection->configs[i];
    config.cycles = cycles;
    if (config.results == nullptr || config.requested == nullptr) continue;
    for (uint32_t k = 0; k < config.number_of_types; ++k)
      if (config.requested[k] != ANALYSIS_OFF && config.results[k].abscissa.type == ABSCISSA_CYCLE)
        config.results[k].samples_per_cycle = cycles;
  }
}

// Shown whole for a moment, the ring is cleared over every cycle, its channels' and its
// results' alike, not only over the cycles it showed (none, once it has been emptied).
void ClearRing(FileData* file, AnalysisCollection* collection, uint32_t ring, uint32_t cycles) {
  if (file == nullptr) return;
  ShowRingCycles(file, collection, ring, ring);
  Reset_Channel_Buffers(file);
  Reset_Statistics(file, collection);
  ShowRingCycles(file, collection, ring, cycles);
}

bool BuildEmptyLiveFile(DAQStructure* daq) {
  if (daq == nullptr || daq->daq_source == nullptr) return false;
  DataSource& source = *daq->daq_source;
  const uint32_t ring = daq->cycles + daq->buffer_cycles;
  if (!InitialiseDAQStructures(source.file, source.analysis, daq, daq->clock_type, ring, daq->cycles)) return false;
  ShowRingCycles(source.file, source.analysis, ring, 0);
  return true;
}

uint32_t KeepTorqueSumsOnOneChannel(AnalysisCollection* collection) {
  static constexpr uint32_t kSums[] = {AnalysisType::ANGULAR_TORQUE_SUM, AnalysisType::FFT_TORQUE_SUM,
                                       AnalysisType::FFT_TORQUE_SUM_FREQUENCY};
  if (collection == nullptr || collection->configs == nullptr) return 0;
  const auto requests = [](const AnalysisConfig& config) {
    return config.requested != nullptr &&
           std::any_of(std::begin(kSums), std::end(kSums), [&](uint32_t t) {
             return t < config.number_of_types && config.requested[t] != ANALYSIS_OFF;
           });
  };
  uint32_t keeper = 0;
  while (keeper < collection->number_of_configs && !requests(collection->configs[keeper])) ++keeper;
  if (keeper == collection->number_of_configs) keeper = 0;
  for (uint32_t c = 0; c < collection->number_of_configs; ++c) {
    AnalysisConfig& config = collection->configs[c];
    if (c == keeper || config.requested == nullptr) continue;
    for (uint32_t t : kSums)
      if (t < config.number_of_types) config.requested[t] = ANALYSIS_OFF;
  }
  return keeper;
}

const char* StandardChannelName(uint32_t k) { return k < kStandardChannelCount ? kStandardChannels[k].name : ""; }

void SelectPressureGroup(DAQStructure* daq, const FileData* file, const AnalysisCollection* collection) {
  if (daq == nullptr) return;
  daq->pressure_group_found = 0;
  const uint32_t groups = collection == nullptr || collection->groups == nullptr ? 0 : collection->number_of_groups;
  for (uint32_t g = 0; g < groups && file != nullptr; ++g) {
    const StatisticsGroup& group = collection->groups[g];
    if (group.number_of_members == 0 || group.members == nullptr || group.members[0] >= file->number_of_channels ||
        file->channels[group.members[0]].type != CHANNEL_CYLPR)
      continue;
    if (daq->pressure_group_found) {
      logmessage(LOG_WARNING, "CANOutputThread: Found more than one cylinder pressure group\n");
      continue;
    }
    daq->pressure_group = g;
    daq->pressure_group_found = 1;
  }
  if (daq->pressure_group_found) {
    logmessage(LOG_NOTICE, "Using group %s for GMEP, NMEP and Indicated Torque calculations\n",
               collection->groups[daq->pressure_group].name);
  } else {
    daq->pressure_group = 0;
    logmessage(LOG_WARNING, "CANOutputThread: Failed to find a cylinder pressure group\n");
  }
}

}  // namespace kordal::daq
