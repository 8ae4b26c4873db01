/*
 * Checks a channel's analysis requests and the settings behind them before anything is computed,
 * and corrects them in place, reporting each problem through the log. Four entry points share this
 * work: one settles the per-type request states, one tests angle windows and ranges, one tests the
 * channels named by offset and start-of-combustion settings, and one wraps valve angles into a
 * single engine cycle. A setting that does not hold is downgraded, a request to off or a source to
 * none or fixed, so a caller has to look at the changed data as well as the return value. The
 * reference check reads the request states that the type and window checks write, so its outcome
 * depends on what has run before it.
 */
#include "analysis/config_checks.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/lookups.h"
#include "analysis/prerequisites.h"
#include "util/log.h"

using namespace AnalysisType;

namespace {

using Types = std::initializer_list<uint32_t>;

bool has_channel(const FileData* file, uint32_t channel) {
  return file->channels != nullptr && channel < file->number_of_channels;
}

// ---- Analysis types --------------------------------------------------------------------

// The cylinder (from 1) that computes the whole-engine results: the first one with the
// largest positive TDC offset, else 1.
uint32_t reference_cylinder(const EngineData& engine) {
  // Limits the loop to kMaxCylinders whatever count the engine data holds.
  const uint32_t cylinders = engine.number_of_cylinders < kMaxCylinders ? engine.number_of_cylinders : kMaxCylinders;
  uint32_t reference = 1;
  float largest = 0.0f;
  for (uint32_t i = 0; i < cylinders; ++i) {
    // The strict comparison keeps the earliest cylinder on a tie: offsets 0, 540, 180, 540 give
    // cylinder 2. With no offset above 0 the result stays 1.
    if (engine.cylinder_tdc_offset[i] > largest) {
      largest = engine.cylinder_tdc_offset[i];
      reference = i + 1;
    }
  }
  return reference;
}

void remove_unpermitted_types(uint8_t* requested, uint32_t types, uint32_t channel_type, uint32_t abscissa_type) {
  for (uint32_t k = 0; k < types; ++k) {
    if (requested[k] == ANALYSIS_OFF) continue;
    // A kind of 0 means the type is not tied to one abscissa; any other value has to equal the
    // channel's abscissa type.
    const int32_t required_abscissa = Get_Analysis_Type_Kind(k);
    if (Get_Analysis_Type_Requirement(k, channel_type) == 0) {
      requested[k] = ANALYSIS_OFF;
      logmessage(LOG_DEBUG, "Analysis type %u is not permitted on channel type %u\n", k, channel_type);
    } else if (required_abscissa != 0 && static_cast<uint32_t>(required_abscissa) != abscissa_type) {
      requested[k] = ANALYSIS_OFF;
      logmessage(LOG_DEBUG, "Channel with abscissa type %u is not permitted on analysis type %u\n", abscissa_type, k);
    }
  }
}

// One report line listing the short names of the types whose state went to 0 (removed)
// or from 0 to on (added).
void report_changes(const uint8_t* before, const uint8_t* after, uint32_t types, bool removed) {
  std::string line =
      removed ? "The following analysis types were removed: " : "The following analysis types were added: ";
  for (uint32_t k = 0; k < types; ++k) {
    // The added list takes any change that ends in a non-zero state, so a move from one non-zero
    // state to another is listed there too.
    const bool changed = removed ? before[k] != 0 && after[k] == 0 : before[k] != after[k] && after[k] != 0;
    if (changed) {
      line += Get_Analysis_Type_Short_Name(k);
      line += ' ';
    }
  }
  // The line is written even when no type changed, and then holds just its heading.
  logtext(LOG_DEBUG, line + "\n");
}

// ---- Crank-angle windows ---------------------------------------------------------------

struct WindowMessages {
  // These texts are printf formats. The two invalid texts take the channel name and one angle,
  // while order takes the name, the start and the finish; a new text must keep its placeholders in
  // that sequence.
  std::string start_invalid;
  std::string finish_invalid;
  std::string order;
};

// The messages of most windows differ only in the window's label.
WindowMessages labelled(const std::string& label) {
  // The label becomes part of a format string, so it must not contain a percent sign. The label
  // "Knock" gives "%s: Knock Start Window (%f) invalid".
  return {"%s: " + label + " Start Window (%f) invalid\n", "%s: " + label + " Finish Window (%f) invalid\n",
          "%s: " + label + " Start Window (%f) must be less than " + label + " Finish Window (%f)\n"};
}

// Spelled out because the angle comes after the word "invalid" here, which labelled() cannot
// produce.
const WindowMessages kFFTWindows = {"%s: FFT Start Window invalid (%f)\n", "%s: FFT Finish Window invalid (%f)\n",
                                    "%s: FFT Start Window (%f) must be less than FFT Finish Window (%f)\n"};
const WindowMessages kFFTKnockWindows = {
    "%s: FFT Knock Pressure Start Window (%f) invalid\n", "%s: FFT Knock Pressure Finish Window (%f) invalid\n",
    "%s: FFT Knock Pressure Start Start Window (%f) must be less than FFT Knock Pressure Finish Window (%f)\n"};
const WindowMessages kEEOCWindows = {"%s: EEOC Start Window invalid (%f)\n", "%s: EEOC Finish Window invalid (%f)\n",
                                     "%s: EEOC Start Window (%f) must be less than EEOC Finish Window (%f)\n"};
const WindowMessages kFFTReferenceWindows = labelled("FFT Reference");
const WindowMessages kPolyExpWindows = labelled("Polytropic Expansion");
const WindowMessages kPolyCompWindows = labelled("Polytropic Compression");
const WindowMessages kPressureRiseWindows = labelled("Pressure Rise Rate");
const WindowMessages kKnockWindows = labelled("Knock");
const WindowMessages kCAndDWindows = labelled("C&D Knock");

// The channel's crank-angle lookups, without which no angle maps to a sample.
bool has_theta_lookups(const FileData* file, uint32_t channel) {
  const Abscissa& a = file->channels[channel].abscissa;
  // The block count and the pointers are tested first, and && stops at the first failure, so
  // Abscissa_Theta_End is reached only with all four arrays present.
  return a.number_of_blocks != 0 && a.number_of_blocks <= kMaxMeasurementBlocks && a.start != nullptr &&
         a.samples != nullptr && a.resolution != nullptr && a.theta_sample != nullptr && Abscissa_Theta_End(&a) != 0;
}

// Gathers the outcome of a series of window tests on one channel. A caller asks requested(),
// combines windows_fit() and in_range() into one result, and hands that to settle(), which alone
// changes the configuration. The pointers are borrowed, so the file and the configuration must
// outlive the object.
class WindowCheck {
 public:
  // Indexes the channel array at once, so the channel number must have been checked with
  // has_channel() beforehand.
  WindowCheck(const FileData* file, AnalysisConfig* config)
      : file_(file), config_(config), name_(file->channels[config->channel].name) {}

  bool requested(uint32_t type) const { return config_->requested[type] != ANALYSIS_OFF; }

  // Both angles inside the measured samples and the start sample before the finish one;
  // every test runs and reports.
  bool windows_fit(float start, float finish, const WindowMessages& m) const {
    bool fit = true;
    if (!Is_Theta_In_Abscissa(file_, config_->channel, start)) {
      logmessage(LOG_NOTICE, m.start_invalid.c_str(), name_, start);
      fit = false;
    }
    if (!Is_Theta_In_Abscissa(file_, config_->channel, finish)) {
      logmessage(LOG_NOTICE, m.finish_invalid.c_str(), name_, finish);
      fit = false;
    }
    if (!start_before_finish(start, finish)) {
      logmessage(LOG_NOTICE, m.order.c_str(), name_, start, finish);
      fit = false;
    }
    return fit;
  }

  // Reports at level LOG_NOTICE (the channel name first) and counts as a failed test.
  bool in_range(float value, float low, float high, const char* message) const {
    // Both bounds are inclusive. A NaN fails both comparisons and is therefore reported as out of
    // range.
    if (value >= low && value <= high) return true;
    logmessage(LOG_NOTICE, message, name_, value);
    return false;
  }

  // Switches the types off when a row failed; the row's result joins the overall one.
  void settle(bool fit, Types types) {
    // A passing row leaves all_fit_ alone, so an earlier failure is not forgotten.
    if (fit) return;
    for (uint32_t t : types) config_->requested[t] = ANALYSIS_OFF;
    all_fit_ = false;
  }

  bool all_fit() const { return all_fit_; }
  const char* name() const { return name_; }

 private:
  bool start_before_finish(float start, float finish) const {
    // Without lookups the order cannot be established, so the window counts as wrongly ordered.
    if (!has_theta_lookups(file_, config_->channel)) return false;
    // Compares samples, not angles: two different angles that map to the same sample are refused,
    // because the window would have no width.
    return Theta_To_Channel_Sample(file_, start, config_->channel) <
           Theta_To_Channel_Sample(file_, finish, config_->channel);
  }

  const FileData* file_;
  AnalysisConfig* config_;
  const char* name_;
  // Starts true, so a channel with none of the tested types requested passes.
  bool all_fit_ = true;
};

// ---- Channel references ----------------------------------------------------------------

void check_offset_reference(const FileData* file, ChannelData& channel) {
  OffsetConfig& offset = channel.offset_config;
  // Other offset types are left untouched, whatever channel name they carry.
  if (offset.type != OFFSET_WINDOW && offset.type != OFFSET_WINDOW_ABSOLUTE) return;
  uint32_t reference = 0;
  // Only a return of exactly 1 is taken as a usable match; reference is not read otherwise.
  if (Find_Channel_By_Name(file, offset.channel, 0, &reference) != 1) {
    logmessage(LOG_NOTICE, "Channel %s invalid offset channel %s\n", channel.name, offset.channel);
    offset.type = OFFSET_NONE;
  } else if (file->channels[reference].abscissa.type != ABSCISSA_CRANKANGLE) {
    logmessage(LOG_NOTICE, "Channel %s offset channel %s not crank angle based\n", channel.name, offset.channel);
    offset.type = OFFSET_NONE;
  }
}

bool is_crank_angle_soc_source(uint32_t type) {
  // The digital edge types are included, so their soc_config.channel has to name a crank-angle
  // channel as well.
  return type == SOC_CA_CHANNEL_RISE || type == SOC_CA_CHANNEL_FALL || type == SOC_CA_CHANNEL_AVG ||
         type == SOC_DIGITAL_RISING_EDGE || type == SOC_DIGITAL_FALLING_EDGE;
}

constexpr const char* kInvalidSOCChannel = "Channel %s changing soc_config.type to SOC_FIXED due to invalid channel\n";

bool accept_crank_angle_soc_source(const FileData* file, const ChannelData& channel) {
  uint32_t source = 0;
  // This function only judges and logs; the switch to SOC_FIXED that the messages announce is made
  // in check_soc_source().
  if (Find_Channel_By_Name(file, channel.soc_config.channel, 0, &source) != 1) {
    logmessage(LOG_NOTICE, "Channel %s changing soc_config.type to SOC_FIXED due to unknown SOC channel %s\n",
               channel.name, channel.soc_config.channel);
    return false;
  }
  if (file->channels[source].abscissa.type == ABSCISSA_CRANKANGLE) return true;
  logmessage(LOG_WARNING, kInvalidSOCChannel, channel.name);
  return false;
}

bool computes_start_of_combustion(AnalysisCollection* collection, uint32_t channel) {
  const AnalysisConfig* config = Find_AnalysisConfig(collection, channel);
  // The length is tested before the flag is indexed. Any state other than off counts, so a start
  // of combustion added as a prerequisite is enough.
  return config != nullptr && config->requested != nullptr && config->number_of_types > START_OF_COMBUSTION &&
         config->requested[START_OF_COMBUSTION] != ANALYSIS_OFF;
}

// A cycle channel gives the start of combustion directly; a crank-angle channel gives
// the start of combustion that its own analysis computes.
bool accept_cycle_soc_source(const FileData* file, AnalysisCollection* collection, uint32_t index) {
  const ChannelData& channel = file->channels[index];
  uint32_t source = 0;
  if (Find_Channel_By_Name(file, channel.soc_config.channel, 0, &source) != 1) {
    logmessage(LOG_NOTICE, "Channel %s invalid SOC channel %s\n", channel.name, channel.soc_config.channel);
    return false;
  }
  const uint32_t kind = file->channels[source].abscissa.type;
  if (kind == ABSCISSA_CYCLE) {
    logmessage(LOG_NOTICE, "Channel %s SOC_CYC_CHANNEL valid\n", channel.name);
    return true;
  }
  if (kind != ABSCISSA_CRANKANGLE) {
    logmessage(LOG_WARNING, kInvalidSOCChannel, channel.name);
    return false;
  }
  // Refused even if START_OF_COMBUSTION is requested, since the channel would be waiting for its
  // own result.
  if (channel.type == CHANNEL_CYLPR && source == index) {
    logmessage(LOG_WARNING, "Channel %s cannot perform SOC analysis on cylinder pressure channel\n", channel.name);
    return false;
  }
  // Without a collection there are no request flags to consult, so a crank-angle source is
  // accepted on its abscissa type alone.
  if (collection == nullptr) {
    logmessage(LOG_NOTICE, "Channel %s SOC_CYC_CHANNEL valid (no analysis structure)\n", channel.name);
    return true;
  }
  if (computes_start_of_combustion(collection, source)) {
    logmessage(LOG_NOTICE, "Channel %s SOC_CYC_CHANNEL valid\n", channel.name);
    return true;
  }
  logmessage(LOG_WARNING, "Channel %s changing soc_config.type to SOC_FIXED due to SOC not requested for calculation\n",
             channel.name);
  return false;
}

void check_soc_source(const FileData* file, AnalysisCollection* collection, uint32_t index) {
  SOCConfig& soc = file->channels[index].soc_config;
  // Types that use no source channel, SOC_FIXED among them, keep this value and pass unchanged.
  bool accepted = true;
  if (is_crank_angle_soc_source(soc.type))
    accepted = accept_crank_angle_soc_source(file, file->channels[index]);
  else if (soc.type == SOC_CYC_CHANNEL)
    accepted = accept_cycle_soc_source(file, collection, index);
  if (!accepted) {
    soc.type = SOC_FIXED;
    // The stored angle is cleared together with the type; otherwise a leftover fixed_value of,
    // say, -12 would come into force as the start of combustion.
    soc.fixed_value = 0.0f;
  }
}

// ---- Valve events ----------------------------------------------------------------------

// The angle moved by whole engine cycles (2h) into -h..h; an angle above h ends at most
// h, one below -h at least -h, as repeated steps of 2h would leave it.
float wrap_into_cycle(float angle, double h) {
  const double a = angle;
  if (a > h) {
    // With h = 360 an angle of 700 gives fmod(340, 720) = 340 and returns -20. An angle of 1080
    // leaves a remainder of 0 and returns 360, not -360.
    const double r = std::fmod(a - h, 2.0 * h);
    return static_cast<float>(r == 0.0 ? h : r - h);
  }
  if (a < -h) {
    // Mirror image of the case above: with h = 360, -400 gives a remainder of 40 and returns 320,
    // while -1080 returns -360.
    const double r = std::fmod(-h - a, 2.0 * h);
    return static_cast<float>(r == 0.0 ? -h : h - r);
  }
  // An angle already inside the range comes back bit for bit, which lets the caller detect a
  // change by plain comparison.
  return angle;
}

}  // namespace

// Returns true once the requests have been settled, even if types were removed. Every false return
// happens before the first write to requested, so a refused configuration keeps its requests.
bool Validate_Analysis_Types(FileData* file, AnalysisConfig* config) {
  if (file == nullptr || config == nullptr || config->requested == nullptr) return false;
  if (!has_channel(file, config->channel)) {
    logmessage(LOG_WARNING, "Channel number of analysis structure (%u) is invalid\n", config->channel);
    return false;
  }
  const uint32_t types = config->number_of_types;
  // The built-in type ids index requested directly from here on, so the table has to be long
  // enough for them; it may be longer.
  if (types < kNumberOfBuiltinAnalysisTypes) return false;
  // Snapshot for the two reports at the end, taken before the first change.
  uint8_t* before = static_cast<uint8_t*>(malloc(types));
  if (before == nullptr) {
    logmessage(LOG_FATAL, "Out of memory\n");
    return false;
  }
  memcpy(before, config->requested, types);

  const ChannelData& channel = file->channels[config->channel];
  uint32_t channel_type = channel.type;
  if (channel_type >= kNumberOfChannelTypes) {
    logmessage(LOG_NOTICE, "Channel type %u on channel %u is not recognised.  Assuming channel type is unknown.\n",
               channel_type, config->channel);
    // Only the local copy is replaced; the channel keeps its stored type. The same holds for the
    // abscissa type below.
    channel_type = CHANNEL_UNKNOWN;
  }
  uint32_t abscissa_type = channel.abscissa.type;
  if (abscissa_type > ABSCISSA_HISTOGRAM) {
    logmessage(LOG_NOTICE, "Abscissa type %u on channel %u is not recognised.  Assuming abscissa type is unknown.\n",
               abscissa_type, config->channel);
    abscissa_type = ABSCISSA_UNKNOWN;
  }
  const uint32_t reference = reference_cylinder(file->engine);

  // Cleared whatever was requested, so it can be on afterwards only if a later step switches it
  // on.
  config->requested[SQUARE_CPS] = ANALYSIS_OFF;
  // Done before the removal pass, so a channel that does not permit ENGINE_SPEED loses it again.
  // An explicit request keeps its own state.
  if (config->requested[ENGINE_SPEED] == ANALYSIS_OFF) config->requested[ENGINE_SPEED] = ANALYSIS_PREREQUISITE;
  // Has to precede the completion of prerequisites; otherwise types about to be dropped would
  // still pull in the types they depend on.
  remove_unpermitted_types(config->requested, types, channel_type, abscissa_type);
  Validate_Plugin_Analysis_Requests(file, config);
  Complete_Analysis_Prerequisites(config->requested, abscissa_type, channel_type, channel.cylinder, reference,
                                  config->settings.restrike_analysis);
  // The estimated start of combustion walks back from the cycle's peak pressure along its
  // polytropes; without them it would use exponents of 0. The rules do not see the SOC type.
  if (channel.soc_config.type == kSocEstimatedFromPressure && config->requested[START_OF_COMBUSTION] != ANALYSIS_OFF) {
    // Only types that are off are raised, so one the user requested is not demoted to a
    // prerequisite.
    for (uint32_t type : {MAX_PRESSURE, POLY_COMP, POLY_EXP})
      if (config->requested[type] == ANALYSIS_OFF) config->requested[type] = ANALYSIS_PREREQUISITE;
    // Run a second time because the types just added can have prerequisites of their own.
    Complete_Analysis_Prerequisites(config->requested, abscissa_type, channel_type, channel.cylinder, reference,
                                    config->settings.restrike_analysis);
  }

  // Only the first and last states are compared, so a type switched off and later returned to the
  // same state appears in neither list.
  report_changes(before, config->requested, types, true);
  report_changes(before, config->requested, types, false);
  free(before);
  return true;
}

// Covers the EEOC, polytropic, pressure rise and knock settings as well as the FFT windows. False
// means either unusable arguments or at least one failed row; in the second case the types of that
// row are already off and the others remain requested.
bool Validate_FFT_Windows(FileData* file, AnalysisConfig* config) {
  if (file == nullptr || config == nullptr || config->requested == nullptr || !has_channel(file, config->channel) ||
      config->number_of_types < kNumberOfBuiltinAnalysisTypes) {
    return false;
  }
  // The windows are crank angles, so on any other abscissa there is nothing to test and the
  // requests stay as they are.
  if (file->channels[config->channel].abscissa.type != ABSCISSA_CRANKANGLE) return true;

  const AnalysisSettings& s = config->settings;
  WindowCheck check(file, config);
  // The frequency type is switched off along with its FFT type, but a request for the frequency
  // type alone does not trigger the test.
  if (check.requested(FFT))
    check.settle(check.windows_fit(s.fft_start_window, s.fft_finish_window, kFFTWindows), {FFT, FFT_FREQUENCY});
  if (check.requested(FFT_REFERENCE)) {
    check.settle(check.windows_fit(s.fft_reference_start, s.fft_reference_finish, kFFTReferenceWindows),
                 {FFT_REFERENCE, FFT_REFERENCE_FREQUENCY});
  }
  if (check.requested(FFT_KNOCK_PRESSURE)) {
    check.settle(check.windows_fit(s.pkp_start_angle, s.pkp_finish_angle, kFFTKnockWindows),
                 {FFT_KNOCK_PRESSURE, FFT_KNOCK_PRESSURE_FREQUENCY});
  }
  if (check.requested(EEOC) && s.eeoc_method == EEOC_BRUNT) {
    bool fit = check.windows_fit(s.eeoc_start_window, s.eeoc_finish_window, kEEOCWindows);
    // &= evaluates the right-hand side even after a failed window, so both problems are logged in
    // one run. An index of 1.0 or 2.0 still passes.
    fit &= check.in_range(s.eeoc_index, 1.0f, 2.0f, "%s: EEOC Polytropic Index (%f) out-of-range\n");
    check.settle(fit, {EEOC});
  }
  // The fixed method uses no window, so only its default angle is tested, from 0 to 180 degrees
  // inclusive.
  if (check.requested(EEOC) && s.eeoc_method == EEOC_FIXED)
    check.settle(check.in_range(s.eeoc_default, 0.0f, 180.0f, "%s: EEOC Default Angle (%f) out-of-range\n"), {EEOC});
  if (check.requested(POLY_EXP))
    check.settle(check.windows_fit(s.poly_exp_start_angle, s.poly_exp_finish_angle, kPolyExpWindows), {POLY_EXP});
  if (check.requested(POLY_COMP)) {
    check.settle(check.windows_fit(s.poly_comp_start_angle, s.poly_comp_finish_angle, kPolyCompWindows), {POLY_COMP});
  }
  if (check.requested(PRESSURE_RISE_RATE)) {
    check.settle(check.windows_fit(s.pressure_rise_start_angle, s.pressure_rise_finish_angle, kPressureRiseWindows),
                 {PRESSURE_RISE_RATE});
  }
  if (check.requested(MOVING_PRESSURE_AVERAGE)) {
    // Uses the same two angles as FFT_KNOCK_PRESSURE, but each type is tested and switched off on
    // its own.
    bool fit = check.windows_fit(s.pkp_start_angle, s.pkp_finish_angle, kKnockWindows);
    // in_range() includes its bounds, so kFloatEpsilon as the lower one is what keeps 0 out;
    // INFINITY leaves the top open.
    fit &= check.in_range(s.pkp_smoothing_resolution, kFloatEpsilon, INFINITY,
                          "%s: Knock smoothing range (%f) must be greater than zero\n");
    check.settle(fit, {MOVING_PRESSURE_AVERAGE});
  }
  if (check.requested(KNOCK_C_AND_D))
    check.settle(check.windows_fit(s.cd_start_angle, s.cd_finish_angle, kCAndDWindows), {KNOCK_C_AND_D});
  // Written as a negated comparison so that a NaN is reported too. This is a notice only: it
  // switches nothing off and does not affect the return value.
  if (!(s.engine_speed >= 10.0f))
    logmessage(LOG_NOTICE, "%s: Default engine speed (%f) must be greater than 10 RPM\n", check.name(), s.engine_speed);
  return check.all_fit();
}

// Returns true even when references were downgraded; the outcome is in each channel's
// offset_config and soc_config. The collection may be null.
bool Validate_Channel_References(FileData* file, AnalysisCollection* collection) {
  if (file == nullptr || file->channels == nullptr) return false;
  for (uint32_t n = 0; n < file->number_of_channels; ++n) {
    check_offset_reference(file, file->channels[n]);
    check_soc_source(file, collection, n);
  }
  return true;
}

// Returns whether any angle was changed, so false covers both angles already in range and an
// engine that is null or has no strokes.
bool Normalise_Valve_Events(EngineData* engine) {
  if (engine == nullptr || engine->number_of_strokes == 0) return false;
  // Half an engine cycle in degrees: 360 for four strokes, 180 for two.
  const double h = 90.0 * engine->number_of_strokes;
  bool changed = false;
  for (float* angle : {&engine->ivo_ca, &engine->ivc_ca, &engine->evo_ca, &engine->evc_ca}) {
    // An infinite angle would turn into NaN in fmod, so non-finite values are left as they are.
    if (!std::isfinite(*angle)) continue;
    const float wrapped = wrap_into_cycle(*angle, h);
    changed |= wrapped != *angle;
    *angle = wrapped;
  }
  return changed;
}
