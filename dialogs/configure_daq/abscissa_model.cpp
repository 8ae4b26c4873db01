#include "dialogs/configure_daq/abscissa_model.h"

#include <cstdio>
#include <cstdlib>

#include "analysis/lookups.h"
#include "util/utilities.h"

namespace kordal::dialogs {
namespace {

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

std::optional<uint32_t> ThetaOf(const FileData& file, const std::string& text, ParseAngle parse) {
  if (text.empty()) return std::nullopt;
  const std::optional<double> angle = parse(text);
  if (!angle) return std::nullopt;
  return static_cast<uint32_t>(Theta_To_Sample(&file, static_cast<float>(*angle)));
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

std::optional<UnreadableAngle> FirstUnreadableAngle(const AbscissaRows& rows,
                                                    const kordal::util::TranslateText& translate) {
  for (int r = 0; r < kAbscissaRows; ++r)
    for (const bool to : {false, true}) {
      const std::string& text = to ? rows[r].to : rows[r].from;
      if (text.empty()) continue;
      if (std::optional<std::string> refusal = kordal::util::NumberFieldRefusal(to ? "To" : "From", text, translate))
        return UnreadableAngle{r, to, *refusal};
    }
  return std::nullopt;
}

AbscissaResult ApplyRows(const FileData& file, const AbscissaRows& rows, const std::vector<uint32_t>& list,
                         uint32_t minimum_step, ParseAngle parse, Abscissa* abscissa) {
  uint32_t start[kAbscissaRows] = {}, finish[kAbscissaRows] = {}, resolution[kAbscissaRows] = {};
  uint8_t valid[kAbscissaRows] = {};
  bool any = false;
  for (int r = 0; r < kAbscissaRows; ++r) {
    const std::optional<uint32_t> from = ThetaOf(file, rows[r].from, parse);
    const std::optional<uint32_t> to = ThetaOf(file, rows[r].to, parse);
    resolution[r] = ChoiceToResolution(list, Get_Crank_Resolution(&file), rows[r].choice);
    if (!from || !to || resolution[r] == 0) continue;
    start[r] = *from;
    finish[r] = *to;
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
