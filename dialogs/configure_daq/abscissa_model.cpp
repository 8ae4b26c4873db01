#include "dialogs/configure_daq/abscissa_model.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "analysis/lookups.h"
#include "util/shown_text.h"
#include "util/utilities.h"

namespace kordal::dialogs {
namespace {

using kordal::util::Translated;

// The rows show angles with four decimals (AngleText's "%0.4f"), and their refusals the
// numbers so: a step with more lies this close to its text.
constexpr int kShownAngleDecimals = 4;
constexpr double kShownAngleSlack = 0.00005;

std::string Shortened(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  std::string shown = text;
  FormatNumberString(shown);
  return shown;
}

AbscissaRow RowOf(const FileData& file, uint32_t start, uint32_t finish, uint32_t resolution,
                  const std::vector<uint32_t>& list) {
  return {AngleText(Get_Theta_Value(&file, start)), AngleText(Get_Theta_Value(&file, finish)),
          ResolutionToChoice(list, Get_Crank_Resolution(&file), resolution)};
}

// A range ending one step before the next one's start is shown ending there; the last range
// within one step of the table's end ends at the end.
void JoinRanges(uint32_t count, uint32_t span, const uint32_t* start, uint32_t* finish, const uint32_t* resolution) {
  for (uint32_t k = 0; k + 1 < count && k + 1 < kAbscissaRows; ++k)
    if (finish[k] + resolution[k] == start[k + 1]) finish[k] = start[k + 1];
  if (count >= 1 && count <= kAbscissaRows) {
    const uint32_t last = count - 1;
    if (finish[last] >= span - resolution[last]) finish[last] = span;
  }
}

// At the clock's finest step the blocks hold the cycle's first and last sample: a range's
// start one step after the first sample, or its finish one step before the last, would be moved
// onto that sample, so either is refused naming the angles a range may take there
// ("From: \"-719.9\" cannot start a range at this resolution: a range starts at the cycle's
// first sample, -720, or at -719.8 or later."). None for any other angle or step.
std::optional<AbscissaReading::Refusal> EdgeRefusal(const FileData& file, const AbscissaRow& row, int r,
                                                    const std::vector<uint32_t>& list, const AbscissaRange& range,
                                                    const kordal::util::TranslateText& translate) {
  if (list.empty() || range.resolution != ChoiceToResolution(list, Get_Crank_Resolution(&file), 1)) return std::nullopt;
  const kordal::util::NumberField from = AngleField(file, Translated(translate, "From"), range.resolution);
  const kordal::util::NumberField to = AngleField(file, Translated(translate, "To"), range.resolution);
  const double step = from.step, first = from.step_origin, last = *to.maximum;
  const double slack = kShownAngleSlack + step * 1e-3;
  const auto angle = [&from](double value) { return kordal::util::NumberFieldText(value, from); };
  if (std::fabs(range.from - (first + step)) <= slack)
    return AbscissaReading::Refusal{
        r, AbscissaControl::kFrom,
        kordal::util::Filled(Translated(translate,
                                        "%s: \"%s\" cannot start a range at this resolution: a range "
                                        "starts at the cycle's first sample, %s, or at %s or later."),
                             {from.label, row.from, angle(first), angle(first + 2 * step)})};
  if (std::fabs(range.to - (last - step)) <= slack)
    return AbscissaReading::Refusal{
        r, AbscissaControl::kTo,
        kordal::util::Filled(Translated(translate,
                                        "%s: \"%s\" cannot end a range at this resolution: a range "
                                        "ends at the cycle's last sample, %s, or at %s or earlier."),
                             {to.label, row.to, angle(last), angle(last - 2 * step)})};
  return std::nullopt;
}

// Row `r`'s range into `range`, or its first refusal: an angle that cannot be read, lies off
// the cycle or between two steps of the row's resolution, a From above its To, or no resolution.
std::optional<AbscissaReading::Refusal> ReadRow(const FileData& file, const AbscissaRow& row, int r,
                                                const std::vector<uint32_t>& list,
                                                const kordal::util::TranslateText& translate, AbscissaRange& range) {
  range.resolution = ChoiceToResolution(list, Get_Crank_Resolution(&file), row.choice);
  const struct {
    AbscissaControl control;
    const char* label;
    const std::string& text;
    float& angle;
  } angles[] = {{AbscissaControl::kFrom, "From", row.from, range.from}, {AbscissaControl::kTo, "To", row.to, range.to}};
  for (const auto& angle : angles) {
    const kordal::util::NumberReading reading = kordal::util::ReadNumberField(
        AngleField(file, Translated(translate, angle.label), range.resolution), angle.text, translate);
    if (!reading.value) return AbscissaReading::Refusal{r, angle.control, reading.refusal};
    angle.angle = static_cast<float>(*reading.value);
  }
  if (std::optional<std::string> inverted =
          kordal::util::InvertedRangeRefusal(Translated(translate, "From"), row.from, range.from,
                                             Translated(translate, "To"), row.to, range.to, translate))
    return AbscissaReading::Refusal{r, AbscissaControl::kTo, *inverted};
  if (range.resolution != 0) return EdgeRefusal(file, row, r, list, range, translate);
  return AbscissaReading::Refusal{
      r, AbscissaControl::kResolution,
      kordal::util::Filled(Translated(translate, "%s: no resolution is chosen for the range from \"%s\" to \"%s\"."),
                           {Translated(translate, "Resolution (deg)"), row.from, row.to})};
}

}  // namespace

std::vector<uint32_t> PulsesPerRevolutionList(uint32_t crank_resolution, uint32_t pulses_per_revolution) {
  uint32_t* table = nullptr;
  uint32_t count = 0;
  calculate_res_lookup(&table, &count, crank_resolution, pulses_per_revolution, 1);
  std::vector<uint32_t> list(table, table + count);
  std::free(table);
  return list;
}

std::vector<std::string> ResolutionItems(const std::vector<uint32_t>& list) {
  std::vector<std::string> items;
  for (const uint32_t ppr : list) {
    const float degrees = 360.0f / static_cast<float>(ppr);
    items.push_back(Shortened("%0.6f", degrees) + " deg (" + std::to_string(ppr) + " PPR)");
  }
  return items;
}

int ResolutionToChoice(const std::vector<uint32_t>& list, uint32_t crank_resolution, uint32_t resolution) {
  if (list.empty() || resolution == 0) return -1;
  int found = -1;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == crank_resolution / resolution) found = static_cast<int>(i) + 1;
  return found;
}

uint32_t ChoiceToResolution(const std::vector<uint32_t>& list, uint32_t crank_resolution, int choice) {
  if (choice < 1 || static_cast<std::size_t>(choice) > list.size()) return 0;
  return crank_resolution / list[static_cast<std::size_t>(choice) - 1];
}

std::string AngleText(float degrees) { return Shortened("%0.4f", static_cast<double>(degrees)); }

AbscissaRows RowsOfAbscissa(const FileData& file, const Abscissa& abscissa, const std::vector<uint32_t>& list) {
  AbscissaRows rows;
  const uint32_t span = Get_Theta_Table_Span(&file);
  uint32_t start[kMaxMeasurementRanges], finish[kMaxMeasurementRanges], resolution[kMaxMeasurementRanges];
  const uint32_t count = build_measurement_table(Get_Samples_Per_Cycle(&file), &abscissa, start, finish, resolution);
  JoinRanges(count, span, start, finish, resolution);
  for (uint32_t k = 0; k < count && k < kAbscissaRows; ++k) {
    if (start[k] > span || finish[k] > span) continue;  // a range off the table shows nothing
    rows[k] = RowOf(file, start[k], finish[k], resolution[k], list);
  }
  return rows;
}

kordal::util::NumberField AngleField(const FileData& file, const std::string& label, uint32_t resolution) {
  const double strokes = file.engine.number_of_strokes;
  kordal::util::NumberField field{label, kordal::util::NumberForm::kDecimal, -180.0 * strokes, 90.0 * strokes,
                                  kordal::util::StorageOf<decltype(AbscissaRange::from)>()};
  if (resolution != 0 && file.samples_per_degree > 0) {
    field.step = resolution / static_cast<double>(file.samples_per_degree);
    field.step_origin = -180.0 * strokes;
    field.step_slack = kShownAngleSlack;
    field.shown_decimals = kShownAngleDecimals;
    // The cycle's last sample at the range's step: the blocks end there, a later angle on it.
    field.maximum = 90.0 * strokes - field.step;
  }
  return field;
}

AbscissaReading ReadAbscissaRows(const FileData& file, const AbscissaRows& rows, const std::vector<uint32_t>& list,
                                 const kordal::util::TranslateText& translate) {
  AbscissaReading reading;
  for (int r = 0; r < kAbscissaRows; ++r) {
    if (rows[r].from.empty() && rows[r].to.empty()) continue;
    AbscissaRange range;
    reading.refused = ReadRow(file, rows[r], r, list, translate, range);
    if (reading.refused) return reading;
    reading.ranges[r] = range;
  }
  return reading;
}

AbscissaResult ApplyRanges(const FileData& file, const AbscissaReading& reading, uint32_t minimum_step,
                           Abscissa* abscissa) {
  uint32_t start[kAbscissaRows] = {}, finish[kAbscissaRows] = {}, resolution[kAbscissaRows] = {};
  uint8_t valid[kAbscissaRows] = {};
  bool any = false;
  for (int r = 0; r < kAbscissaRows && !reading.refused; ++r) {
    if (!reading.ranges[r]) continue;
    const AbscissaRange& range = *reading.ranges[r];
    start[r] = static_cast<uint32_t>(Theta_To_Sample(&file, range.from));
    finish[r] = static_cast<uint32_t>(Theta_To_Sample(&file, range.to));
    resolution[r] = range.resolution;
    valid[r] = 1;
    any = true;
  }
  if (!any) return AbscissaResult::kNoRange;
  Abscissa given;
  Initialise_Abscissa(&given);
  Copy_Abscissa(abscissa, &given);
  const float strokes = static_cast<float>(file.engine.number_of_strokes);
  const uint32_t theta_max = static_cast<uint32_t>(Theta_To_Sample(&file, 90.0f * strokes));
  const uint32_t total = round_abscissa_blocks(theta_max, abscissa, minimum_step, start, finish, resolution, valid);
  if (total == 0) Copy_Abscissa(&given, abscissa);
  Free_Abscissa(&given);
  return total == 0 ? AbscissaResult::kNotConverted : AbscissaResult::kConverted;
}

}  // namespace kordal::dialogs
