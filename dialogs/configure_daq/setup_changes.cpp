#include "dialogs/configure_daq/setup_changes.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/engine_geometry.h"
#include "analysis/lookups.h"
#include "daq/setup_rules.h"
#include "diagram/data_source.h"
#include "dialogs/configure_daq/abscissa_editing.h"
#include "util/log.h"

namespace kordal::dialogs {
namespace {

constexpr uint32_t kInterpolatedResolution = 7200;
constexpr float kOffsetTolerance = 1.1920929e-7f;
constexpr const char* kAbscissasAdjusted = "Some channels' abscissas have been adjusted to suit the encoder resolution";

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  kordal::log::Entry(text);
}

FileData* LiveFile(const DAQStructure& daq) { return daq.daq_source != nullptr ? daq.daq_source->file : nullptr; }

struct Block {
  uint32_t start, samples, resolution;
};

// The abscissa's blocks replaced by `blocks`; its kind and units stay.
void ReplaceBlocks(Abscissa* abscissa, const std::vector<Block>& blocks) {
  Free_Abscissa_Arrays(abscissa);
  abscissa->number_of_blocks = 0;
  if (blocks.empty()) return;
  const std::size_t n = blocks.size();
  abscissa->start = static_cast<uint32_t*>(std::calloc(n, sizeof(uint32_t)));
  abscissa->samples = static_cast<uint32_t*>(std::calloc(n, sizeof(uint32_t)));
  abscissa->resolution = static_cast<uint32_t*>(std::calloc(n, sizeof(uint32_t)));
  if (abscissa->start == nullptr || abscissa->samples == nullptr || abscissa->resolution == nullptr) {
    Free_Abscissa_Arrays(abscissa);
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    abscissa->start[i] = blocks[i].start;
    abscissa->samples[i] = blocks[i].samples;
    abscissa->resolution[i] = blocks[i].resolution;
  }
  abscissa->number_of_blocks = static_cast<uint32_t>(n);
}

uint32_t StepNotAbove(const std::vector<uint32_t>& steps, uint64_t raw) {
  uint32_t chosen = steps.front();
  for (const uint32_t step : steps)
    if (step <= raw) chosen = step;
  return chosen;
}

// The blocks of one channel on the new grid, in exact integer arithmetic (old -> new samples
// per revolution); a block that the next one overtakes keeps no samples and is dropped.
std::vector<Block> ConvertedBlocks(const Abscissa& a, uint32_t old_res, uint32_t new_res, uint32_t end_of_cycle,
                                   const std::vector<uint32_t>& steps, bool* dropped) {
  std::vector<Block> blocks;
  for (uint32_t b = 0; b < a.number_of_blocks; ++b) {
    const uint64_t raw = static_cast<uint64_t>(a.resolution[b]) * new_res / old_res;
    const uint32_t resolution = StepNotAbove(steps, raw);
    const uint64_t scaled = static_cast<uint64_t>(a.start[b]) * new_res;  // start x ratio, times old_res
    const uint64_t units = (scaled + static_cast<uint64_t>(old_res) * resolution - 1) / (static_cast<uint64_t>(old_res) * resolution);
    Log("new_res: %u start: %u conversion_ratio: %f ui: %u", resolution, a.start[b],
        static_cast<double>(new_res) / old_res, static_cast<unsigned>(units));
    blocks.push_back({static_cast<uint32_t>(units * resolution), 0, resolution});
  }
  std::vector<Block> kept;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const uint32_t next = i + 1 < blocks.size() ? blocks[i + 1].start : end_of_cycle;
    // Never a wrapped count: a block at or past the next start keeps nothing.
    blocks[i].samples = next > blocks[i].start ? (next - blocks[i].start) / blocks[i].resolution : 0;
    if (blocks[i].samples == 0) {
      *dropped = true;
      continue;
    }
    kept.push_back(blocks[i]);
  }
  return kept;
}

uint32_t MinimumResolutionFor(const DAQStructure& daq, uint32_t resolution) {
  return daq.clock_interpolate != 0 ? resolution : round_min_resolution(resolution);
}

bool NeedsNewMinimum(const DAQStructure& daq, uint32_t resolution, const ClockSnapshot& before) {
  const uint32_t m = daq.minimum_resolution;
  if (resolution == 0) return false;
  return m < resolution || m % resolution != 0 || (m > 7200 && 7200 % resolution == 0) ||
         (daq.clock_interpolate != before.interpolate && m != 7200);
}

// Cylinders on the engine and TDC offsets from the firing order (halved while beyond the
// cycle); true when a channel has to change. Without `apply` nothing is written.
bool FitCylindersAndOffsets(DAQStructure& daq, bool apply) {
  const uint32_t strokes = daq.engine.number_of_strokes;
  const uint32_t cylinders = daq.engine.number_of_cylinders;
  const int32_t row = static_cast<int32_t>(daq.engine.firing_order);
  bool modified = false;
  for (DAQChannel* c = daq.daq_channels; c != nullptr; c = c->next) {
    uint32_t cylinder = c->cylinder;
    if (cylinder == 0 || cylinder > cylinders || cylinder > 16) {
      cylinder = 1;
      modified = true;
    }
    float offset = c->tdc_offset;
    if (row >= 0) {
      offset = firing_order_offset(row, cylinder, strokes);
      if (std::fabs(offset - c->tdc_offset) > kOffsetTolerance) modified = true;
    }
    while (offset > 180.0f * static_cast<float>(strokes)) {
      offset /= 2.0f;
      modified = true;
    }
    if (!apply) continue;
    c->cylinder = cylinder;
    if (!modified) continue;
    c->tdc_offset = offset;
    Log("Set channel %s TDC offset to %f for cylinder %u", c->name, static_cast<double>(offset), c->cylinder);
  }
  return modified;
}

uint32_t Scaled(uint32_t value, uint32_t strokes) { return strokes == 2 ? value / 2 + value % 2 : value * 2; }

// Every abscissa onto the new cycle length: halved (rounding up) for two strokes, else doubled.
void ScaleAbscissas(DAQStructure& daq) {
  const uint32_t strokes = daq.engine.number_of_strokes;
  uint32_t k = 0;
  for (DAQChannel* c = daq.daq_channels; c != nullptr; c = c->next, ++k) {
    Log("Channel %u", k);
    Abscissa& a = c->abscissa;
    for (uint32_t b = 0; b < a.number_of_blocks && a.start != nullptr; ++b) {
      Log("MT: %u start: %u nos: %u", b, a.start[b], a.samples[b]);
      a.start[b] = Scaled(a.start[b], strokes);
      a.samples[b] = Scaled(a.samples[b], strokes);
      Log("Adjusted to: start: %u nos: %u", a.start[b], a.samples[b]);
    }
  }
}

void RebuildAbscissasAndWarn(DAQStructure* daq, SetupChangeUi& ui, const Translate& translate, bool adjusted) {
  if (RebuildAbscissas(daq) || adjusted) ui.Warn(Translated(translate, kAbscissasAdjusted));
}

}  // namespace

ClockSnapshot SnapshotClock(const DAQStructure& daq) {
  return {daq.encoder_resolution, daq.clock_type, daq.time_sample_rate, daq.clock_interpolate};
}

EngineSnapshot SnapshotEngine(const DAQStructure& daq) {
  return {daq.engine.number_of_strokes, daq.engine.number_of_cylinders, static_cast<int32_t>(daq.engine.firing_order)};
}

bool ConvertAbscissaMinRes(DAQStructure* daq, uint32_t new_resolution, SetupChangeUi& ui, const Translate& translate) {
  if (daq == nullptr) return false;
  const uint32_t old_res = daq->minimum_resolution;
  daq->minimum_resolution = MinimumResolutionFor(*daq, new_resolution);
  const uint32_t new_res = daq->minimum_resolution;
  Log("Changing file structure min_res_ppr from %u to %u", old_res, new_res);
  FileData* live = LiveFile(*daq);
  if (live != nullptr) Set_Crank_Resolution(live, new_res);
  const std::vector<uint32_t> steps = AbscissaSteps(new_res, new_resolution);
  if (steps.empty() || old_res == 0) {
    ui.Error(Translated(translate, "Can't calculate any resolutions for the new encoder resolution"));
    return false;
  }
  const uint32_t strokes = daq->engine.number_of_strokes;
  const uint32_t end_of_cycle = strokes == 4 ? 3 * new_res : (3 * new_res) / 2;
  bool dropped = false;
  uint32_t j = 0;
  for (DAQChannel* c = daq->daq_channels; c != nullptr && live != nullptr && j < live->number_of_channels;
       c = c->next, ++j) {
    ChannelData& data = live->channels[j];
    Log("Channel %s - %s", c->name, data.name);
    for (uint32_t b = 0; b < data.abscissa.number_of_blocks; ++b)
      Log("%u Before: %u %u %u", b, data.abscissa.start[b], data.abscissa.samples[b], data.abscissa.resolution[b]);
    const std::vector<Block> blocks = ConvertedBlocks(data.abscissa, old_res, new_res, end_of_cycle, steps, &dropped);
    ReplaceBlocks(&c->abscissa, blocks);
    data.samples_per_cycle = Get_Abscissa_Sample_Count(&c->abscissa);
    for (std::size_t b = 0; b < blocks.size(); ++b)
      Log("%u After: %u %u %u", static_cast<unsigned>(b), blocks[b].start, blocks[b].samples, blocks[b].resolution);
  }
  return dropped;
}

namespace {

// What a clock change asks of the set-up, in the order ApplyClockChange tests it.
enum class ClockFollowUp { kNone, kNewMinimum, kNewResolution, kNewRate };

ClockFollowUp ClockFollowUpOf(const DAQStructure& daq, uint32_t resolution, const ClockSnapshot& before) {
  if (NeedsNewMinimum(daq, resolution, before)) return ClockFollowUp::kNewMinimum;
  if (resolution != before.resolution && before.interpolate == 0) return ClockFollowUp::kNewResolution;
  if (daq.clock_type != before.clock_type || daq.time_sample_rate != before.sample_rate) return ClockFollowUp::kNewRate;
  return ClockFollowUp::kNone;
}

}  // namespace

bool ApplyClockChange(DAQStructure* daq, const ClockSnapshot& before, SetupChangeUi& ui, const Translate& translate,
                      BufferGate& gate) {
  if (daq == nullptr) return false;
  const FileData* live = LiveFile(*daq);
  Log("PulsesPerRev: %u", live != nullptr ? Get_Crank_Resolution(live) : 0u);
  Log("daq->resolution: %u", daq->encoder_resolution);
  Log("daq->min_res_ppr: %u", daq->minimum_resolution);
  const bool interpolated = daq->clock_type == CLOCK_CRANK_ANGLE && daq->clock_interpolate != 0;
  const uint32_t resolution = interpolated ? kInterpolatedResolution : daq->encoder_resolution;
  const ClockFollowUp follow_up = ClockFollowUpOf(*daq, resolution, before);
  // Asked before the live file's resolution moves: the held cycles are read by it.
  if (follow_up != ClockFollowUp::kNone && !gate.MayReplace()) return false;
  if (interpolated) daq->interpolated_resolution = kInterpolatedResolution;
  if (resolution != before.resolution) update_daq_segments(daq);
  switch (follow_up) {
    case ClockFollowUp::kNewMinimum: {
      const bool dropped = ConvertAbscissaMinRes(daq, resolution, ui, translate);
      RebuildAbscissasAndWarn(daq, ui, translate, dropped);
      break;
    }
    case ClockFollowUp::kNewResolution: RebuildAbscissasAndWarn(daq, ui, translate, false); break;
    case ClockFollowUp::kNewRate:
      if (daq->clock_type == CLOCK_TIME && daq->time_sample_rate != 0)
        daq->time_resolution = 1000.0 / daq->time_sample_rate;
      break;
    case ClockFollowUp::kNone: return false;
  }
  return gate.Replace();
}

bool ApplyEngineChange(DAQStructure* daq, const EngineSnapshot& before, SetupChangeUi& ui, const Translate& translate,
                       BufferGate& gate) {
  FileData* live = daq != nullptr ? LiveFile(*daq) : nullptr;
  if (live == nullptr) return false;
  Copy_EngineData(&live->engine, &daq->engine);
  const EngineSnapshot now = SnapshotEngine(*daq);
  const bool new_cycle = now.strokes != before.strokes;
  const bool refit = (now.firing_order != before.firing_order || new_cycle || now.cylinders != before.cylinders) &&
                     FitCylindersAndOffsets(*daq, false);
  // A bore or a rod length needs no new buffer: the held cycles stay, and nothing is asked.
  if ((new_cycle || refit) && !gate.MayReplace()) return false;
  if (now.cylinders != before.cylinders) update_daq_segments(daq);
  if (refit) FitCylindersAndOffsets(*daq, true);
  if (new_cycle) {
    Set_Crank_Resolution(live, daq->minimum_resolution);
    ScaleAbscissas(*daq);
    RebuildAbscissasAndWarn(daq, ui, translate, false);
  }
  const bool rebuilt = (new_cycle || refit) && gate.Replace();
  if (refit)
    ui.Warn(Translated(translate,
                       "Some channels' cylinder number or TDC offset have been modified to suit the new engine "
                       "configuration"));
  return rebuilt;
}

}  // namespace kordal::dialogs
