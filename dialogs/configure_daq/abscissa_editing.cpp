/*
 * Puts edited or re-gridded abscissas into the DAQ channels. EditAbscissas lets the user edit a
 * copy of the first chosen channel's abscissa, writes it to the chosen channels and their live
 * counterparts once the gate agrees, and then checks the analysis windows. RebuildAbscissas
 * computes one Grid from the clock, minimum resolution and stroke count, then passes each channel
 * through RebuildChannel, which turns blocks into ranges, fits them with FitRanges and turns them
 * back into blocks. Both work directly on the caller's DAQStructure, and the live file is looked
 * up through its data source and may be absent.
 */
#include "dialogs/configure_daq/abscissa_editing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "analysis/abscissa.h"
#include "analysis/analysis_types.h"
#include "analysis/config_checks.h"
#include "analysis/lookups.h"
#include "diagram/data_source.h"
#include "util/log.h"
#include "util/shown_text.h"
#include "util/utilities.h"

namespace kordal::dialogs {
namespace {

constexpr uint32_t kCoarsestDivisor = 24;
// Sizes the `enabled` array too, so a range index must stay below it even though the other
// RangeList arrays are longer.
constexpr uint32_t kEditedRanges = 3;

void LogLine(const char* function, const std::string& text) {
  kordal::log::Entry(std::string("wxConfigureDAQDlg::") + function + ": " + text);
}

// The arguments are passed as uint32_t whatever the format, so it may hold nothing but %u;
// arguments the format does not name are ignored, and text past 127 characters is cut.
std::string Printed(const char* format, uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

// Null when the list has `position` records or fewer, so callers must test the result.
DAQChannel* ChannelAt(DAQStructure& daq, uint32_t position) {
  DAQChannel* channel = daq.daq_channels;
  for (uint32_t i = 0; channel != nullptr && i < position; ++i) channel = channel->next;
  return channel;
}

FileData* LiveFile(const DAQStructure& daq) { return daq.daq_source != nullptr ? daq.daq_source->file : nullptr; }

// The edited abscissa into each chosen channel and its live channel.
void WriteAbscissa(DAQStructure& daq, const Abscissa& work, const std::vector<uint32_t>& channels) {
  FileData* live = LiveFile(daq);
  for (const uint32_t j : channels) {
    DAQChannel* channel = ChannelAt(daq, j);
    // A position past the end of the list is logged and skipped, and the remaining channels still
    // take the abscissa.
    if (channel == nullptr) {
      LogLine("OnEditAbscissa", "AbscissaDlg: daq_channel out-of-sync with number of items");
      continue;
    }
    // Copy_Abscissa's result becomes the channel's sample count, which keeps the two in step; the
    // live copy's result is not needed.
    channel->samples_per_cycle = Copy_Abscissa(&work, &channel->abscissa);
    if (live != nullptr && live->channels != nullptr && j < live->number_of_channels)
      Copy_Abscissa(&work, &live->channels[j].abscissa);
  }
}

// False when an analysis of any channel had to be switched off.
bool AnalysisWindowsFit(DAQStructure& daq) {
  FileData* live = LiveFile(daq);
  AnalysisCollection* collection = daq.daq_source != nullptr ? daq.daq_source->analysis : nullptr;
  if (live == nullptr || collection == nullptr) return true;
  bool fit = true;
  // The loop goes on after a failure, because the validation also changes the configs and the
  // later ones need it as well.
  for (uint32_t j = 0; j < collection->number_of_configs; ++j) {
    Validate_Plugin_Analysis_Requests(live, &collection->configs[j]);
    if (!Validate_FFT_Windows(live, &collection->configs[j])) fit = false;
  }
  return fit;
}

struct RangeList {
  uint32_t start[kMaxMeasurementRanges];
  uint32_t finish[kMaxMeasurementRanges];
  uint32_t resolution[kMaxMeasurementRanges];
  uint8_t enabled[kEditedRanges];
};

// `steps` must be ascending and not empty, as back() has no meaning on an empty vector;
// RebuildAbscissas returns early in that case. With steps 1, 2 and 5, a resolution of 3 becomes 5,
// and so does 7.
uint32_t SnappedStep(const std::vector<uint32_t>& steps, uint32_t resolution) {
  for (const uint32_t step : steps)
    if (step >= resolution) return step;
  return steps.back();
}

// The ranges onto the steps and the two-cycle limit; true when any had to change.
bool FitRanges(uint32_t count, uint32_t limit, const std::vector<uint32_t>& steps, RangeList* ranges) {
  bool adjusted = false;
  // Slots without a range are switched off here: a count of 2 gives 1, 1, 0.
  for (uint32_t i = 0; i < kEditedRanges; ++i) ranges->enabled[i] = i < count ? 1 : 0;
  for (uint32_t i = 0; i < count && i < kEditedRanges; ++i) {
    uint32_t& resolution = ranges->resolution[i];
    if (std::find(steps.begin(), steps.end(), resolution) == steps.end()) {
      kordal::log::Entry(Printed("resolution_ok == false, original res %u", resolution));
      resolution = SnappedStep(steps, resolution);
      kordal::log::Entry(Printed("resolution modified to %u", resolution));
      adjusted = true;
    }
    // A dropped range is only disabled and keeps its slot, so the arrays stay aligned by index.
    // With a limit of 14400, a start of 14400 is dropped, while a finish of 14400 is left as it
    // is.
    if (ranges->start[i] >= limit) {
      ranges->enabled[i] = 0;
      adjusted = true;
    } else if (ranges->finish[i] > limit) {
      ranges->finish[i] = limit;
      adjusted = true;
    }
  }
  return adjusted;
}

struct Grid {
  uint32_t samples_per_cycle, limit, end_of_cycle, minimum_step;
  std::vector<uint32_t> steps;
};

// For four strokes and 3600 samples per revolution without a live file, a cycle has 7200 samples,
// the limit is 14400 and the cycle ends at sample 10800, which is 1080 degrees after -720. That
// product is formed in 64 bits so that it cannot wrap before the division.
Grid GridOf(const DAQStructure& daq) {
  Grid grid;
  const uint32_t strokes = daq.engine.number_of_strokes;
  const uint32_t resolution = daq.minimum_resolution;
  const FileData* live = LiveFile(daq);
  grid.samples_per_cycle = live != nullptr ? Get_Samples_Per_Cycle(live) : resolution * strokes / 2;
  grid.limit = resolution * strokes;
  // The sample of +90 x strokes degrees, rounded to the nearest: 270 x strokes x resolution / 360.
  grid.end_of_cycle = static_cast<uint32_t>((3ull * strokes * resolution + 2) / 4);
  const uint32_t base = AbscissaBaseResolution(daq);
  // The samples between two pulses of the clock: 3600 over a base of 720 gives 5. A base of 0
  // gives 0 instead of a division by zero.
  grid.minimum_step = base != 0 ? resolution / base : 0;
  grid.steps = AbscissaSteps(resolution, base);
  return grid;
}

// One channel's abscissa on the grid; true when it had to be adjusted.
bool RebuildChannel(uint32_t k, const Grid& grid, DAQChannel* channel) {
  Abscissa& abscissa = channel->abscissa;
  kordal::log::Entry(Printed("Channel: %u", k));
  for (uint32_t b = 0; b < abscissa.number_of_blocks && abscissa.start != nullptr; ++b)
    kordal::log::Entry(Printed("%u: start: %u samples: %u res: %u", b, abscissa.start[b], abscissa.samples[b],
                               abscissa.resolution[b]));
  kordal::log::Entry("convert_abscissa_to_blocks");
  RangeList ranges{};
  uint32_t count =
      build_measurement_table(grid.samples_per_cycle, &abscissa, ranges.start, ranges.finish, ranges.resolution);
  kordal::log::Entry(Printed("There are now %u blocks, max_theta = %u", count, grid.limit));
  // Noted before the count is clamped, since afterwards the loss of the extra ranges could no
  // longer be seen.
  bool adjusted = count > kEditedRanges;  // only three ranges can be kept
  count = std::min(count, kEditedRanges);
  // An abscissa without ranges is left as it stands and does not count as adjusted.
  if (count == 0) return adjusted;
  // FitRanges stands to the left of || so that it runs even when `adjusted` is already true.
  adjusted = FitRanges(count, grid.limit, grid.steps, &ranges) || adjusted;
  kordal::log::Entry("convert_blocks_to_abscissa");
  // round_abscissa_blocks writes into the channel's own abscissa, so the copy has to be taken
  // before that call to allow a way back.
  Abscissa kept;
  Initialise_Abscissa(&kept);
  Copy_Abscissa(&abscissa, &kept);
  const uint32_t total = round_abscissa_blocks(grid.end_of_cycle, &abscissa, grid.minimum_step, ranges.start,
                                               ranges.finish, ranges.resolution, ranges.enabled);
  if (total != 0) {
    channel->samples_per_cycle = total;
  } else {
    // Ranges that give no blocks would leave the channel without samples: it keeps its abscissa.
    Copy_Abscissa(&kept, &abscissa);
    adjusted = true;
  }
  Free_Abscissa(&kept);
  kordal::log::Entry("Done");
  return adjusted;
}

}  // namespace

std::vector<uint32_t> SelectedDAQChannels(const std::vector<ChannelRow>& rows, const std::vector<long>& selected) {
  std::vector<uint32_t> channels;
  for (const long row : selected) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) continue;
    if (rows[static_cast<std::size_t>(row)].kind != RowKind::kDAQ) continue;
    // The DAQ channels are the table's first rows, in list order.
    channels.push_back(static_cast<uint32_t>(row));
  }
  // EditAbscissas takes the front element as the channel whose abscissa is edited, so the order of
  // selection must not decide it.
  std::sort(channels.begin(), channels.end());
  return channels;
}

uint32_t AbscissaDialogResolution(const DAQStructure& daq) {
  return daq.clock_interpolate != 0 ? daq.interpolated_resolution : daq.encoder_resolution;
}

uint32_t AbscissaBaseResolution(const DAQStructure& daq) {
  return daq.clock_type == CLOCK_CRANK_ANGLE && daq.clock_interpolate != 0 ? daq.interpolated_resolution
                                                                           : daq.encoder_resolution;
}

std::vector<uint32_t> AbscissaSteps(uint32_t minimum_resolution, uint32_t base) {
  uint32_t* table = nullptr;
  uint32_t count = 0;
  calculate_res_lookup(&table, &count, minimum_resolution, base, kCoarsestDivisor);
  std::vector<uint32_t> steps;
  // The table runs from the largest divisor down, so the steps come out ascending: 3600 over 3600,
  // 1800 and 1200 gives 1, 2 and 3.
  for (uint32_t i = 0; i < count; ++i) steps.push_back(minimum_resolution / table[i]);
  // The lookup hands over a C allocation that this function owns; freeing is harmless if the table
  // stayed null.
  std::free(table);
  return steps;
}

bool EditAbscissas(DAQStructure* daq, const std::vector<uint32_t>& channels, AbscissaEditUi& ui,
                   const Translate& translate, BufferGate& gate) {
  FileData* live = daq != nullptr ? LiveFile(*daq) : nullptr;
  // The empty test must come first, as front() is undefined on an empty vector. A non-null `live`
  // also proves that `daq` is not null.
  if (channels.empty() || live == nullptr || live->channels == nullptr || channels.front() >= live->number_of_channels)
    return false;
  // A reference into the live file, which WriteAbscissa overwrites; the dialog therefore works on
  // `work`, and `first` is not read after the write.
  const ChannelData& first = live->channels[channels.front()];
  std::string title = Translated(translate, "Edit Abscissas");
  if (channels.size() == 1) title = kordal::util::Filled(Translated(translate, "Edit Abscissa (%s)"), {first.name});
  Abscissa work;
  Initialise_Abscissa(&work);
  work.type = ABSCISSA_CRANKANGLE;
  Copy_Abscissa(&first.abscissa, &work);
  bool rebuilt = false;
  // With several channels the result is written even if it equals the first one's abscissa,
  // because the others may differ from it.
  if (ui.EditAbscissa(&work, AbscissaDialogResolution(*daq), title, live) &&
      (channels.size() > 1 || !abscissa_equal(&work, &first.abscissa))) {
    // Asked before the live file takes the abscissa: the held cycles are laid out by it.
    if (gate.MayReplace()) {
      WriteAbscissa(*daq, work, channels);
      rebuilt = gate.Replace();
      // Runs whatever Replace returned and fetches the live file again through the data source,
      // rather than relying on the pointer taken before the replacement.
      if (!AnalysisWindowsFit(*daq))
        ui.Warn(Translated(translate, "Some channels do not cover the necessary analysis range"));
    }
  }
  Free_Abscissa(&work);
  return rebuilt;
}

bool RebuildAbscissas(DAQStructure* daq) {
  if (daq == nullptr) return false;
  const Grid grid = GridOf(*daq);
  // Without steps no resolution can be snapped, so no channel is touched.
  if (grid.steps.empty()) return false;
  bool adjusted = false;
  uint32_t k = 0;
  // RebuildChannel is the left operand of ||, so channels after the first adjusted one are still
  // rebuilt. `k` only labels the log lines.
  for (DAQChannel* channel = daq->daq_channels; channel != nullptr; channel = channel->next, ++k)
    adjusted = RebuildChannel(k, grid, channel) || adjusted;
  return adjusted;
}

}  // namespace kordal::dialogs
