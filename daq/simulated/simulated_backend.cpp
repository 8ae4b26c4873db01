#include "daq/simulated/simulated_backend.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "analysis/lookups.h"
#include "analysis/virtual_engine.h"
#include "daq/device_backup.h"
#include "daq/records.h"
#include "diagram/data_source.h"
#include "formats/virtual_engine_recording.h"
#include "util/log.h"

namespace {

constexpr float kBuiltInSpeed = 3000.0f;
constexpr uint32_t kPressureChannels = 4;  // cylinders 1 to 4: channels 0 to 3
constexpr uint32_t kIgnitionChannels = 4;  // then their ignition signals
constexpr uint32_t kBlockAccelerationChannel = 8;

void RegisterDevice(DAQStructure* daq, const FileData& engine) {
  RemoveVendorDevices(&daq->devices, DEVICE_SIMULATED);
  DAQDeviceInfo* device = kordal::daq::NewRecord<DAQDeviceInfo>();
  if (device == nullptr) return;
  device->vendor = DEVICE_SIMULATED;
  std::snprintf(device->name, sizeof device->name, "%s", engine.engine.name);
  std::snprintf(device->product_type, sizeof device->product_type, "%s", "IFile");
  device->serial_number = kSimulatedSerialNumber;
  device->simulated = 1;
  device->simultaneous_sampling = 1;
  device->max_ai_rate = 2000000.0;
  device->max_counter_timebase = 32.0;
  device->counter_size = 24;
  device->ai_range_mask = 2;  // +/- 10 V only
  for (uint32_t n = 0; n < engine.number_of_channels; ++n) {
    char name[kDeviceNameSize * 2];
    std::snprintf(name, sizeof name, "%s/%s", device->name, engine.channels[n].name);
    kordal::daq::AppendChannelInfo(&device->ai_channels, name, TERMINAL_DIFFERENTIAL);
  }
  device->ai_channel_count = engine.number_of_channels;
  kordal::daq::AppendChannelInfo(&device->counters, "Counter1", 0);
  kordal::daq::AppendChannelInfo(&device->counters, "Counter2", 0);
  device->counter_count = 2;
  // PFI terminals carry no attribute: the clock page offers only terminals without one, and
  // the simulated clock must be one a user can choose.
  kordal::daq::AppendChannelInfo(&device->pfi_lines, "ExtClock", 0);
  kordal::daq::AppendChannelInfo(&device->pfi_lines, "ExtTrigger", 0);
  device->pfi_count = 2;
  kordal::daq::AppendChannelInfo(&device->timebases, "80MHzTimebase", 80000);
  device->timebase_count = 1;
  kordal::daq::AppendRecord(&daq->devices, device);
}

// The angle of sample s in the acquisition's cycle, in f32 as the acquisition forms it.
inline float SampleAngle(uint64_t s, float samples_per_cycle, float cycle_degrees) {
  return samples_per_cycle > 0.0f ? static_cast<float>(s) / samples_per_cycle * cycle_degrees : 0.0f;
}

// std::lround of a product of two floats, without the library call: the product has at most
// 48 significant bits, so adding or subtracting one half is exact wherever it can matter.
inline int64_t RoundHalfAway(double x) { return static_cast<int64_t>(x >= 0.0 ? x + 0.5 : x - 0.5); }

// A cycle number wrapped into 0 .. cycles - 1 (cycles > 0); a played cycle is rarely more
// than one step out, so the division is avoided then.
inline int64_t WrapCycle(int64_t cycle, int64_t cycles) {
  if (cycle >= 0 && cycle < cycles) return cycle;
  if (cycle >= cycles && cycle < 2 * cycles) return cycle - cycles;
  if (cycle < 0 && cycle >= -cycles) return cycle + cycles;
  const int64_t r = cycle % cycles;
  return r < 0 ? r + cycles : r;
}

inline double RawValue(float value, const DAQChannel& channel) {
  // The inverse of the acquisition's scaling; a slope of 0 has none.
  if (channel.slope == 0.0f) return 0.0;
  return (static_cast<double>(value) - channel.offset) / channel.slope;
}

}  // namespace

namespace kordal::daq {

void LoadVirtualEngine(DAQStructure* daq, const std::string& path, const std::string& reporter) {
  if (daq == nullptr || daq->daq_source == nullptr) return;
  const auto log = [&reporter](const char* text) { kordal::log::Entry(reporter + text); };
  if (FileData*& engine = daq->virtual_engine.file; engine != nullptr) {
    log("Virtual engine not empty.  Releasing file structure...");
    Release_FileData(engine);
    std::free(engine);
    engine = nullptr;
  }
  log("Loading virtual engine");
  daq->virtual_engine.file = Create_FileData();
  FileData* engine = daq->virtual_engine.file;
  if (engine == nullptr) return;
  if (Load_Virtual_Engine_From_IFile(path.c_str(), engine, daq)) {
    log("Virtual engine loaded OK");
  } else {
    engine->engine.number_of_strokes = daq->engine.number_of_strokes;
    if (const FileData* live = daq->daq_source->file; live != nullptr && live->samples_per_degree > 0.0f)
      Set_Crank_Resolution(engine, static_cast<uint32_t>(live->samples_per_degree * 360.0f + 0.5f));
    log("Failed to load virtual engine");
  }
  engine->number_of_threads = 0;
}

bool VirtualEnginePlayable(const FileData* engine) {
  // A recording without cycles or without a crank-angle resolution has nothing to play.
  return engine != nullptr && engine->number_of_channels > 0 && engine->channels != nullptr &&
         engine->number_of_cycles > 0 && engine->samples_per_degree > 0.0f;
}

uint32_t VirtualEngineSource(const DAQStructure& daq, const DAQChannel& channel, const FileData& engine) {
  uint32_t source = 0;
  if (channel.device_serial == kSimulatedSerialNumber && daq.vendor == VENDOR_SIMULATED) {
    source = channel.channel_number;
  } else {
    const uint32_t cylinder_slot = (channel.cylinder + 3) % kPressureChannels;
    switch (channel.type) {
      case CHANNEL_CYLPR: source = cylinder_slot; break;
      case CHANNEL_LOWT:
      case CHANNEL_HIGHT:
      case CHANNEL_SPKPRICURR:
      case CHANNEL_SPKSECCURR: source = kPressureChannels + cylinder_slot % kIgnitionChannels; break;
      case CHANNEL_BLOCKACC: source = kBlockAccelerationChannel; break;
      default: source = 0; break;
    }
  }
  return source < engine.number_of_channels ? source : 0;
}

}  // namespace kordal::daq

bool Load_Virtual_Engine_From_IFile(const char* path, FileData* engine, DAQStructure* daq) {
  if (engine == nullptr || daq == nullptr) return false;
  std::lock_guard lock(daq->device_mutex);
  if (!Load_Virtual_Engine(engine, path != nullptr ? path : "", daq->engine.volume_calculation)) return false;
  RegisterDevice(daq, *engine);
  return true;
}

void Generate_Virtual_Engine_Samples(DAQStructure* daq, uint32_t* position, int32_t* cycle, uint32_t count,
                                     int32_t cycle_samples, float* speed, double* buffer) {
  if (daq == nullptr || position == nullptr || cycle == nullptr || speed == nullptr || buffer == nullptr || count == 0)
    return;
  const FileData* engine = daq->virtual_engine.file;
  const bool recorded = kordal::daq::VirtualEnginePlayable(engine);
  const uint32_t width = daq->analogue_count;
  const auto strokes = static_cast<int32_t>(daq->engine.number_of_strokes);
  const float samples_per_cycle = static_cast<float>(daq->samples_per_cycle);
  const float cycle_degrees = static_cast<float>(strokes) * 180.0f;
  const uint64_t first = *position;

  // Channel by channel: each channel's source, shift and playability are fixed for the read.
  const DAQChannel* last = nullptr;
  for (const DAQChannel* channel = daq->daq_channels; channel != nullptr; channel = channel->next) {
    if (channel->input_type != INPUT_ANALOGUE || channel->daq_position >= width) continue;
    last = channel;
    double* out = buffer + channel->daq_position;
    if (!recorded) {
      for (uint32_t i = 0; i < count; ++i, out += width)
        *out = RawValue(
            SimulatedWaveformAt(engine, SampleAngle(first + i, samples_per_cycle, cycle_degrees), channel->tdc_offset),
            *channel);
      continue;
    }
    const uint32_t source = kordal::daq::VirtualEngineSource(*daq, *channel, *engine);
    const float shift = channel->type == CHANNEL_BLOCKACC ? engine->channels[source].tdc_offset : channel->tdc_offset;
    const PlaybackWindow window = Virtual_Engine_Window(engine->engine.number_of_strokes, strokes);
    if (!Virtual_Engine_Channel_Playable(engine, source, window)) {
      for (uint32_t i = 0; i < count; ++i, out += width) *out = RawValue(0.0f, *channel);
      continue;
    }
    // What VirtualEngineValueAt does for each value, with the per-channel checks and lookups
    // done once per read.
    const ChannelData& played = engine->channels[source];
    const double samples_per_degree = engine->samples_per_degree;
    const int64_t cycles = engine->number_of_cycles;
    const int64_t phase = Virtual_Engine_Phase(engine, strokes);
    const int64_t base_cycle = WrapCycle(int64_t{*cycle} + channel->cylinder, cycles);
    const double inverse_slope = channel->slope != 0.0f ? 1.0 / channel->slope : 0.0;
    const double offset = channel->offset;
    for (uint32_t i = 0; i < count; ++i, out += width) {
      const float degrees = SampleAngle(first + i, samples_per_cycle, cycle_degrees) - shift;
      const int64_t theta = RoundHalfAway(static_cast<double>(degrees) * samples_per_degree) + phase;
      // Into the window by whole engine cycles, the played cycle moving along.
      int64_t shifted = theta - window.first;
      int64_t periods = 0;
      if (shifted < 0 || shifted >= window.period) {
        periods = shifted / window.period;
        shifted -= periods * window.period;
        if (shifted < 0) {
          shifted += window.period;
          --periods;
        }
      }
      const int64_t cycle_index = WrapCycle(base_cycle + periods, cycles);
      const float value = Interpolate_Cycle(played.abscissa, played.samples_per_cycle,
                                            played.data + static_cast<size_t>(cycle_index) * played.samples_per_cycle,
                                            static_cast<uint32_t>(window.first + shifted));
      *out = (static_cast<double>(value) - offset) * inverse_slope;
    }
  }

  if (!recorded) {
    *speed = kBuiltInSpeed;
  } else if (last != nullptr) {
    // The speed of the recorded cycle played last: the last channel's last sample.
    const uint32_t source = kordal::daq::VirtualEngineSource(*daq, *last, *engine);
    const float shift = last->type == CHANNEL_BLOCKACC ? engine->channels[source].tdc_offset : last->tdc_offset;
    const float degrees = SampleAngle(first + count - 1, samples_per_cycle, cycle_degrees) - shift;
    VirtualEngineValueAt(engine, source, degrees, static_cast<int32_t>(*cycle + static_cast<int32_t>(last->cylinder)),
                         speed, strokes);
  }

  // The caller's place in the engine cycle runs on; a whole cycle moves the recording on.
  uint64_t next = first + count;
  if (cycle_samples > 0) {
    const auto period = static_cast<uint64_t>(cycle_samples);
    while (next >= period) {
      next -= period;
      if (recorded) *cycle = *cycle + 1 >= static_cast<int32_t>(engine->number_of_cycles) ? 0 : *cycle + 1;
    }
  }
  *position = static_cast<uint32_t>(next);
}
