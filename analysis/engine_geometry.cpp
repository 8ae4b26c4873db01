/*
 * Turns bore, stroke, rod length, compression ratio and pin offset into piston area, swept volume
 * and a cylinder-volume table for each crank-angle channel. A table comes from a plug-in if one
 * supplies it, else from the engine's custom points, else from one of two slider-crank formulas.
 * The table has one entry per theta index, and Calculate_Volume_Arrays later picks from it by
 * sample, so the table must be filled first and again after the engine changes. The custom points
 * are owned by the engine record: reading or copying them frees the previous arrays.
 */
#include "analysis/engine_geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <numbers>

#include "analysis/analysis_types.h"
#include "analysis/lookups.h"
#include "analysis/statistics.h"
#include "analysis/utils.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegreesToRadians = kPi / 180.0;
constexpr float kFallbackCompressionRatio = 10.0f;
constexpr size_t kCustomVolumeLine = 1024;

// The compression ratio the volumes divide by: at or below 1 it would divide by zero.
double usable_compression_ratio(float compression_ratio) {
  // A ratio of 1.0 becomes 10.0, so callers that subtract 1 divide by 9. The engine record itself
  // is not changed here.
  return compression_ratio - 1.0f < kFloatEpsilon ? kFallbackCompressionRatio : compression_ratio;
}

// A crank turns a full revolution only when the rod reaches past the crank radius plus the
// pin offset; otherwise the volume formulas take square roots of negative numbers.
bool rod_too_short(double rod, double crank_radius, double pin_offset) {
  // The rod's sideways lean is at most the crank radius plus the offset. Stroke 90 and offset 1
  // give a reach of 46, so a rod of 46 is refused and one of 46.5 passes.
  const double reach = crank_radius + std::fabs(pin_offset);
  // A reach of zero, an engine with neither stroke nor offset, is let through because its square
  // roots cannot go negative. The negated test also refuses a rod that is not a number.
  return reach > 0.0 && !(rod > reach);
}

// The slider crank of one cylinder, in double precision.
struct Crank {
  double R;          // crank radius
  double L;          // connecting rod
  double e;          // pin offset
  double area;       // piston area
  double phase;      // crank angle of top dead centre with the pin offset
  double clearance;  // clearance volume of the standard formula
  double l;          // piston-pin distance from the crank axis at top dead centre
  double o;          // ... at bottom dead centre
  double exact_clearance;

  Crank(const EngineData& engine, double pin_offset) {
    R = engine.stroke / 2.0;
    L = engine.conrod_length;
    e = pin_offset;
    area = kPi / 4.0 * engine.bore * engine.bore;
    // At top dead centre crank and rod lie in one line of length L + R, so its tilt has the sine e
    // / (L + R). The test avoids 0 / 0 for an engine without dimensions.
    phase = L + R != 0.0 ? std::asin(e / (L + R)) : 0.0;
    const double divisor = usable_compression_ratio(engine.compression_ratio) - 1.0;
    // Swept volume over ratio minus 1 makes the largest volume divided by the clearance equal the
    // ratio: with no offset and ratio 10, the clearance is 1/9 of the swept volume and the maximum
    // 10/9.
    clearance = static_cast<double>(engine.stroke) * area / divisor;
    l = std::sqrt((L + R) * (L + R) - e * e);
    o = std::sqrt((L - R) * (L - R) - e * e);
    // With an offset the real travel is a little longer than the stroke: R 45, L 145 and e 10 give
    // l = 189.74 and o = 99.50, so 90.24 instead of 90. This clearance therefore uses l - o and
    // not the stroke.
    exact_clearance = (l - o) * area / divisor;
  }
  // Formula A: the slider-crank travel with the offset entering through the phase.
  double standard(double degrees) const {
    // Adding the phase puts the top of the piston's travel at 0 degrees, whatever the offset.
    const double a = degrees * kDegreesToRadians + phase;
    const double s = R * std::sin(a) - e;
    return (R - R * std::cos(a) + L - std::sqrt(L * L - s * s)) * area + clearance;
  }
  // Formula B: the pin offset taken exactly.
  double exact(double degrees) const {
    const double a = degrees * kDegreesToRadians + phase;
    const double s = e - R * std::sin(a);
    // At 0 degrees the crank and rod terms add up to exactly l, so the travel is zero and the
    // result is the clearance alone.
    return (l - R * std::cos(a) - std::sqrt(L * L - s * s)) * area + exact_clearance;
  }
};

// Both formulas and the custom table get their angle from here, so the top dead centre correction
// applies to them alike.
double table_angle(const FileData* file, uint32_t theta_index) {
  return static_cast<double>(Theta_Angle(file->samples_per_degree, file->engine.number_of_strokes, theta_index)) +
         file->engine.tdc_error;
}

template <typename Volume>
void fill_volumes(const FileData* file, float* table, uint32_t n, Volume volume) {
  // The volume is worked out in double precision and narrowed once on storing, which keeps the
  // small steps near dead centre from drowning in rounding.
  for (uint32_t i = 0; i < n; ++i) table[i] = static_cast<float>(volume(table_angle(file, i)));
}

bool is_crank_angle_channel_with_lookups(const FileData* file, uint32_t channel) {
  // The order matters: the index is checked before the channel is read. The block arrays are
  // checked next, so callers ask for the lookup end after this test has passed.
  if (file == nullptr || file->channels == nullptr || channel >= file->number_of_channels) return false;
  const Abscissa& a = file->channels[channel].abscissa;
  return a.type == ABSCISSA_CRANKANGLE && a.sample_theta_index != nullptr && a.number_of_blocks != 0 &&
         a.number_of_blocks <= kMaxMeasurementBlocks && a.start != nullptr && a.samples != nullptr &&
         a.resolution != nullptr;
}

// Difference of each entry to the next; the last repeats the one before (0 for one entry).
void fill_steps(const float* values, uint32_t n, float* steps) {
  // Written as i + 1 < n because n - 1 would wrap around for an unsigned zero. The line after the
  // loop still needs at least one entry, which the caller ensures by returning early on zero
  // samples.
  for (uint32_t i = 0; i + 1 < n; ++i) steps[i] = values[i + 1] - values[i];
  // Values 0, 1, 3 give the steps 1, 2, 2.
  steps[n - 1] = n > 1 ? steps[n - 2] : 0.0f;
}

// Parses "angle,volume" with the C locale's number syntax, whatever the process locale.
bool parse_volume_line(const char* line, float* angle, float* volume) {
  auto number = [](const char*& p, const char* end, float* out) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    // std::from_chars does not accept a leading plus sign, so it is skipped by hand, as are
    // blanks.
    if (p < end && *p == '+') ++p;
    const auto [next, error] = std::from_chars(p, end, *out);
    // std::from_chars also reads words such as inf and nan, which must not get into the table.
    if (error != std::errc() || !std::isfinite(*out)) return false;
    p = next;
    return true;
  };
  const char* p = line;
  const char* end = line + strlen(line);
  // The comma must follow the angle directly: "10, 500" is read, "10 ,500" is refused.
  if (!number(p, end, angle) || p == end || *p != ',') return false;
  ++p;
  // Whatever follows the volume is ignored, including the end of line that fgets leaves in the
  // buffer.
  return number(p, end, volume);
}

// Reads one line into `line` (at most kCustomVolumeLine characters kept, the rest of a
// longer line skipped); false at the end of the file.
bool read_line(FILE* file, char (&line)[kCustomVolumeLine + 2]) {
  if (fgets(line, sizeof line, file) == nullptr) return false;
  // No newline before the end of the file means the line was cut. Its rest is thrown away, or the
  // next call would take it for a new point. A last line without a newline has set the end-of-file
  // flag and is kept whole.
  if (strchr(line, '\n') == nullptr && !feof(file)) {
    int c;
    while ((c = fgetc(file)) != EOF && c != '\n') {
    }
  }
  return true;
}

void free_custom_volume(CustomVolume* custom) {
  // A count of zero is what marks the table as empty for Calculate_Cylinder_Volume and
  // Copy_Custom_Volume. This also runs when one of two allocations has failed.
  custom->number_of_points = 0;
  Free_Buffer(&custom->angle);
  Free_Buffer(&custom->volume);
}

}  // namespace

bool Calculate_Engine_Geometry(EngineData* engine) {
  if (engine == nullptr) return false;
  if (engine->compression_ratio - 1.0f < kFloatEpsilon) {
    logmessage(LOG_WARNING, "Modifying compression ratio to 10.0:1 to prevent division by zero\n");
    // Binding to a local string when the caller passes none lets the code below write its reason
    // without testing the pointer each time.
    engine->compression_ratio = kFallbackCompressionRatio;
  }
  // These three checks warn and go on; a zero bore or stroke simply gives zero volumes.
  if (engine->bore < kFloatEpsilon) logmessage(LOG_WARNING, "Bore is zero\n");
  if (engine->stroke < kFloatEpsilon) logmessage(LOG_WARNING, "Stroke is zero\n");
  if (engine->conrod_length < kFloatEpsilon) logmessage(LOG_WARNING, "Conrod length is zero\n");
  // Bore 80, stroke 90 and ratio 10 give an area of 5026.5 mm2, a swept volume of 452389 mm3 and a
  // clearance of 50265 mm3.
  const double area = kPi / 4.0 * engine->bore * engine->bore;
  const double swept = area * engine->stroke;
  engine->piston_area = static_cast<float>(area);
  engine->swept_volume = static_cast<float>(swept);
  engine->clearance_volume = static_cast<float>(swept / (engine->compression_ratio - 1.0));

  // The clamp checks at least the first cylinder's offset when the count is zero, and keeps a
  // count that is too large from reading beyond kMaxCylinders offsets.
  const uint32_t cylinders = std::clamp<uint32_t>(engine->number_of_cylinders, 1, kMaxCylinders);
  float largest_offset = 0.0f;
  for (uint32_t i = 0; i < cylinders; ++i) largest_offset = std::max(largest_offset, std::fabs(engine->pin_offset[i]));
  // The reach grows with the size of the offset, so testing the largest one covers the cylinders
  // counted. The areas and volumes above are already stored when this returns false.
  if (rod_too_short(engine->conrod_length, engine->stroke / 2.0, largest_offset)) {
    logmessage(LOG_WARNING, "Conrod length is not longer than crank radius plus pin offset\n");
    return false;
  }
  return true;
}

float Get_Pin_Offset(const FileData* file, uint32_t channel) {
  if (file == nullptr || file->channels == nullptr || channel >= file->number_of_channels) {
    logmessage(LOG_ERROR, "Cannot determine pin offset for channel %u\n", channel);
    return 0.0f;
  }
  const ChannelData& c = file->channels[channel];
  // Cylinder numbers start at 1 and the offsets at index 0, so cylinder 3 reads pin_offset[2].
  // Cylinder 0 would wrap to a huge index.
  if (c.cylinder < 1 || c.cylinder > kMaxCylinders) {
    logmessage(LOG_WARNING, "Cannot determine pin offset for channel %s, cylinder number out of range\n", c.name);
    return 0.0f;
  }
  return file->engine.pin_offset[c.cylinder - 1];
}

bool calculate_cylinder_volume(const FileData* file, uint32_t channel, float* table, uint32_t method) {
  // A refusal here leaves the caller's table untouched, while a refused geometry further down
  // fills it with zeros.
  if (table == nullptr || !is_crank_angle_channel_with_lookups(file, channel)) return false;
  const EngineData& engine = file->engine;
  const float pin_offset = Get_Pin_Offset(file, channel);
  const uint32_t n = Get_Channel_Theta_End(file, channel);
  if (rod_too_short(engine.conrod_length, engine.stroke / 2.0, pin_offset)) {
    logmessage(LOG_ERROR,
               "Cannot calculate cylinder volume for channel %s: conrod length %g mm is not longer than crank "
               "radius %g mm plus pin offset %g mm\n",
               file->channels[channel].name, engine.conrod_length, engine.stroke / 2.0, std::fabs(pin_offset));
    std::fill_n(table, n, 0.0f);
    return false;
  }
  const Crank crank(engine, pin_offset);
  if (method == VOLUME_VOBIX1 || method == VOLUME_VOBIX2) {
    fill_volumes(file, table, n, [&crank](double a) { return crank.exact(a); });
  } else {
    fill_volumes(file, table, n, [&crank](double a) { return crank.standard(a); });
  }
  return true;
}

bool Calculate_Cylinder_Volume(FileData* file, uint32_t channel, float** table) {
  if (file == nullptr) {
    logmessage(LOG_ERROR, "Cannot calculate cylinder volume for channel %u\n", channel);
    return false;
  }
  if (table == nullptr) {
    logmessage(LOG_ERROR, "Nowhere to store cylinder volume for channel %u\n", channel);
    return false;
  }
  if (!is_crank_angle_channel_with_lookups(file, channel)) {
    logmessage(LOG_ERROR, "Cannot calculate cylinder volume for channel %u\n", channel);
    return false;
  }
  // The plug-in is asked while the old table is still in place. If it declines, the old buffer is
  // freed below, so *table must never be uninitialised.
  if (Calculate_Plugin_Volume(file, channel, table)) return true;

  const uint32_t n = Get_Channel_Theta_End(file, channel);
  // The new buffer has room for at least one entry, so a null from malloc means failure even when
  // the lookup end is zero.
  Free_Buffer(table);
  *table = static_cast<float*>(malloc(sizeof(float) * std::max<uint32_t>(n, 1)));
  if (*table == nullptr) {
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return false;
  }
  const EngineData& engine = file->engine;
  const CustomVolume& custom = engine.custom_volume;
  // A user-defined method without points falls through to calculate_cylinder_volume, which uses
  // the standard formula for it.
  if (engine.volume_calculation == VOLUME_USER_DEFINED && custom.number_of_points != 0 && custom.angle != nullptr &&
      custom.volume != nullptr) {
    // The rod length is not checked on this path, as the curve comes from the custom points alone.
    fill_volumes(file, *table, n, [&custom](double a) {
      return Interpolate_Table(custom.angle, custom.volume, custom.number_of_points, static_cast<float>(a));
    });
    return true;
  }
  return calculate_cylinder_volume(file, channel, *table, engine.volume_calculation);
}

void Calculate_Cylinder_Volumes(FileData* file) {
  if (file == nullptr || file->channels == nullptr) return;
  for (uint32_t c = 0; c < file->number_of_channels; ++c) {
    Abscissa& a = file->channels[c].abscissa;
    // Testing the type first avoids an error message for each channel that has no crank angle. The
    // result is ignored, so one failing channel does not stop the rest.
    if (a.type == ABSCISSA_CRANKANGLE && a.sample_theta_index != nullptr) Calculate_Cylinder_Volume(file, c, &a.volume);
  }
}

bool Calculate_Piston_Position(const FileData* file, uint32_t channel, float* values) {
  if (values == nullptr || file == nullptr || file->channels == nullptr || channel >= file->number_of_channels) {
    return false;
  }
  const ChannelData& c = file->channels[channel];
  const uint32_t n = c.samples_per_cycle;
  if (n == 0 || c.abscissa.sample_theta == nullptr) return false;
  const float R = file->engine.stroke / 2.0f;
  const float L = file->engine.conrod_length;
  // The pin offset is left out here. The second test catches a zero rod with a zero crank, which
  // rod_too_short lets through and which would make R / L undefined.
  if (rod_too_short(L, R, 0.0) || !(L > 0.0f)) {
    std::fill_n(values, n, 0.0f);
    if (R == 0.0f) return true;  // no crank: no travel
    logmessage(LOG_ERROR,
               "Cannot calculate piston position for channel %s: conrod length %g mm is not longer than crank "
               "radius %g mm\n",
               c.name, L, R);
    return false;
  }
  // The ratio is below 1 after the check above, so the root stays real.
  const float ratio = R / L;
  for (uint32_t i = 0; i < n; ++i) {
    const float t = c.abscissa.sample_theta[i] * 0.017453292f;
    const float s = std::sin(t);
    // R 45 and L 145 at 90 degrees give 190 - 137.84 = 52.16 mm, more than half the stroke because
    // the rod leans.
    values[i] = R + L - R * std::cos(t) - L * std::sqrt(1.0f - ratio * ratio * s * s);
  }
  return true;
}

void Calculate_Volume_Arrays(const FileData* file, uint32_t channel, float* angle_step, float* volume,
                             float* volume_step, float* heat_transfer_area, float* log_volume, float* torque_lever) {
  if (file == nullptr || file->channels == nullptr || channel >= file->number_of_channels) return;
  const ChannelData& c = file->channels[channel];
  const uint32_t n = c.samples_per_cycle;
  if (n == 0 || c.abscissa.type != ABSCISSA_CRANKANGLE || c.abscissa.sample_theta == nullptr) return;
  const EngineData& engine = file->engine;
  const float* theta = c.abscissa.sample_theta;

  // Steps and lever need no volume table, so they are filled before the check that may return
  // without one.
  if (angle_step != nullptr) fill_steps(theta, n, angle_step);
  if (torque_lever != nullptr) {
    // Crank radius in m times piston area in m2 times 100000 Pa per bar. Bore 80, stroke 90 and a
    // factor of 1 give 22.6 N m per bar at 90 degrees. The lean of the rod does not enter.
    const double lever = engine.stroke * 0.001 * 0.5 *
                         (static_cast<double>(engine.bore) * engine.bore * kPi / 4.0 * 1e-6 * engine.piston_factor) *
                         100000.0;
    for (uint32_t i = 0; i < n; ++i)
      torque_lever[i] = static_cast<float>(std::sin(theta[i] * kDegreesToRadians) * lever);
  }

  const bool volume_based = volume_step != nullptr || heat_transfer_area != nullptr || log_volume != nullptr;
  if (volume == nullptr && !volume_based) return;
  if (c.abscissa.volume == nullptr || c.abscissa.sample_theta_index == nullptr) {
    logmessage(LOG_ERROR, "Cannot calculate volume arrays for channel %s: no cylinder volume\n", c.name);
    return;
  }
  float* v = volume;
  // The other arrays are derived from the volumes, so a scratch array stands in when the caller
  // did not ask for them.
  if (v == nullptr) {
    v = static_cast<float*>(malloc(sizeof(float) * n));
    if (v == nullptr) {
      kordal::log::ReportAllocationFailure(LOG_FATAL);
      return;
    }
  }
  for (uint32_t i = 0; i < n; ++i) v[i] = Get_Channel_Volume(file, channel, c.abscissa.sample_theta_index[i]);
  if (volume_step != nullptr) fill_steps(v, n, volume_step);
  // With a ratio or bore that is not positive the area array is left as it was.
  if (heat_transfer_area != nullptr && engine.compression_ratio > 0.0f && engine.bore > 0.0f) {
    const double bore = engine.bore;
    // The fixed part is a wall band of height stroke / ratio plus two bore-sized discs. The
    // varying part, 4 V / bore, is the wall area around volume V: at bore 80 each 1000 mm3 adds 50
    // mm2.
    const double fixed = kPi * bore * engine.stroke / engine.compression_ratio + kPi * bore * bore / 2.0;
    for (uint32_t i = 0; i < n; ++i) heat_transfer_area[i] = static_cast<float>(fixed + 4.0 / bore * v[i]);
  }
  if (log_volume != nullptr) {
    for (uint32_t i = 0; i < n; ++i) log_volume[i] = std::log(v[i]);
  }
  // The caller's own array must not be freed, just the scratch one.
  if (v != volume) free(v);
}

void Copy_Custom_Volume(const EngineData* source, EngineData* destination) {
  // Copying a record onto itself would free the very points about to be copied.
  if (source == nullptr || destination == nullptr || source == destination) return;
  CustomVolume* to = &destination->custom_volume;
  const CustomVolume& from = source->custom_volume;
  free_custom_volume(to);
  if (from.number_of_points == 0 || from.angle == nullptr || from.volume == nullptr) return;
  const size_t bytes = sizeof(float) * from.number_of_points;
  to->angle = static_cast<float*>(malloc(bytes));
  to->volume = static_cast<float*>(malloc(bytes));
  if (to->angle == nullptr || to->volume == nullptr) {
    free_custom_volume(to);
    logmessage(LOG_FATAL, "Out of memory\n");
    return;
  }
  memcpy(to->angle, from.angle, bytes);
  memcpy(to->volume, from.volume, bytes);
  // The count is set last, so the table reads as empty until both arrays are filled.
  to->number_of_points = from.number_of_points;
}

void Copy_EngineData(const EngineData* source, EngineData* destination) {
  if (source == nullptr || destination == nullptr || source == destination) return;
  // The plain assignment below also copies the source's array pointers. Saving and restoring the
  // destination's own keeps two records from owning the same buffers and lets Copy_Custom_Volume
  // free the old ones.
  const CustomVolume own = destination->custom_volume;
  *destination = *source;
  destination->name[sizeof destination->name - 1] = '\0';
  destination->custom_volume = own;
  Copy_Custom_Volume(source, destination);
}

bool Read_Custom_Volume(EngineData* engine, const char* filename, uint32_t maximum_points, std::string* problem) {
  std::string unused;
  std::string& reason = problem ? *problem : unused;
  reason.clear();
  if (engine == nullptr || filename == nullptr) return false;
  FILE* file = fopen(filename, "r");
  if (file == nullptr) {
    reason = "Could not open custom volume file\n";
    return false;
  }
  CustomVolume* custom = &engine->custom_volume;
  // The old points go once the file is open, so a file that cannot be opened leaves them intact.
  free_custom_volume(custom);
  // Every point takes at least four bytes ("a,b" and an end of line).
  const int64_t length = File_Length(file);
  // The added one covers a last line without an end of line: "0,1", a newline and "1,2" are 7
  // bytes, and 7 / 4 + 1 = 2 points. An unknown length falls back to the caller's maximum.
  const uint64_t room = length < 0 ? maximum_points : static_cast<uint64_t>(length) / 4 + 1;
  const uint32_t capacity = static_cast<uint32_t>(std::min<uint64_t>(maximum_points, room));
  custom->angle = static_cast<float*>(malloc(sizeof(float) * std::max<uint32_t>(capacity, 1)));
  custom->volume = static_cast<float*>(malloc(sizeof(float) * std::max<uint32_t>(capacity, 1)));
  if (custom->angle == nullptr || custom->volume == nullptr) {
    free_custom_volume(custom);
    fclose(file);
    logmessage(LOG_FATAL, "Out of memory\n");
    return false;
  }

  char line[kCustomVolumeLine + 2];
  bool increasing = true;
  float minimum = 0.0f, maximum = 0.0f;
  while (custom->number_of_points < capacity && read_line(file, line)) {
    float angle = 0.0f, volume = 0.0f;
    // The first line that does not parse ends the data without an error, and the points before it
    // count. A heading on the first line therefore leaves no points at all.
    if (!parse_volume_line(line, &angle, &volume)) break;
    const uint32_t n = custom->number_of_points;
    // A repeated angle fails as well as a falling one. Reading stops, and the points before it
    // stay in the engine.
    if (n != 0 && !(angle > custom->angle[n - 1])) {
      increasing = false;
      break;
    }
    custom->angle[n] = angle;
    custom->volume[n] = volume * 1000.0f;  // cm3 -> mm3
    minimum = n == 0 ? angle : std::min(minimum, angle);
    maximum = n == 0 ? angle : std::max(maximum, angle);
    custom->number_of_points = n + 1;
  }
  fclose(file);

  const std::string failed = "An error occured whilst importing volume data from file - ";
  if (custom->number_of_points == 0) {
    reason = failed + "no data points loaded\n";
  } else if (!increasing) {
    reason = failed + "crank angle points are not monotonically increasing\n";
  } else if (maximum - minimum < kFloatEpsilon) {
    // A single point ends up here, since its minimum and maximum are the same.
    reason = failed + "crank angle values do not increase\n";
  } else {
    // Four strokes give 360, so the angles must reach from -360 or lower to 360 or higher; ending
    // at 359.5 is refused. Two strokes need -180 to 180.
    const int half_cycle = 90 * static_cast<int>(engine->number_of_strokes);
    const std::string range = std::to_string(half_cycle);
    if (maximum < static_cast<float>(half_cycle) || minimum > static_cast<float>(-half_cycle))
      reason = failed + "crank angle points do not cover cycle range (-" + range + " to " + range + " deg)";
  }
  // The volume method keeps its earlier setting on failure, although the points have been
  // replaced.
  if (!reason.empty()) return false;
  engine->volume_calculation = VOLUME_USER_DEFINED;
  return true;
}

bool Load_Custom_Volume(EngineData* engine, const char* filename, uint32_t maximum_points) {
  std::string problem;
  const bool read = Read_Custom_Volume(engine, filename, maximum_points, &problem);
  // A null argument or a failed allocation returns false with no text, so nothing is logged here
  // for them. The text goes through "%s" so that a percent sign in it cannot act as a format.
  if (!problem.empty()) logmessage(LOG_ERROR, "%s", problem.c_str());
  return read;
}
