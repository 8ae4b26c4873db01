#include "analysis/setting_ranges.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "util/log.h"

namespace {

enum class Kind {
  kFixed,  // minimum .. maximum
  kAngle,  // a crank angle within one cycle either side of TDC
  kSpan,   // minimum .. the smaller of maximum and one engine cycle
};

struct Entry {
  const char* key;
  Kind kind;
  double minimum;
  double maximum;
};

constexpr double kAny = std::numeric_limits<double>::infinity();

constexpr Entry angle(const char* key) { return {key, Kind::kAngle, 0.0, 0.0}; }
constexpr Entry span(const char* key, double minimum, double maximum = kAny) {
  return {key, Kind::kSpan, minimum, maximum};
}
constexpr Entry fixed(const char* key, double minimum, double maximum) { return {key, Kind::kFixed, minimum, maximum}; }

constexpr Entry kEntries[] = {
    // Analysis settings: windows and reference angles.
    angle("cd_start_angle"), angle("cd_finish_angle"), angle("eeoc_start_window"), angle("eeoc_finish_window"),
    angle("fft_start_window"), angle("fft_finish_window"), angle("fft_reference_start"), angle("fft_reference_finish"),
    angle("injector_start_window"), angle("injector_finish_window"), angle("knock_boss_start_window"),
    angle("knock_boss_finish_window"), angle("knock_boss_reference_start_window"),
    angle("knock_boss_reference_finish_window"), angle("pkp_start_angle"), angle("pkp_finish_angle"),
    angle("poly_comp_start_angle"), angle("poly_comp_finish_angle"), angle("poly_exp_start_angle"),
    angle("poly_exp_finish_angle"), angle("pressure_rise_start_angle"), angle("pressure_rise_finish_angle"),
    angle("soc_default"), angle("temp_ref_ca"), fixed("eeoc_default", -180.0, 180.0),
    // Spans in degrees: each becomes a count of theta steps. A smoothing range of 0 builds
    // no kernel.
    span("d2p_window", 0.001, 100.0), span("pkp_smoothing_range", 0.0, 10.0),
    span("pkp_smoothing_resolution", 0.05, 10.0), span("pressure_rise_range", 0.0, 500.0),
    span("tla_range", 0.0, 180.0),
    // Other analysis settings.
    fixed("annand_a", 0.0, 1.0), fixed("crankcase_pressure", 0.0, 10.0), fixed("deactivation_delta_p", 0.0, 500.0),
    fixed("eeoc_index", 0.0, 10.0), fixed("engine_speed", 500.0, 30000.0),
    fixed("fft_stats_maximum", 1.0, 10000.0),   // kHz
    fixed("fft_stats_resolution", 0.01, 10.0),  // kHz
    fixed("knock_hist_alarm_threshold_hist_factor", 1.0, 10.0),
    fixed("knock_hist_alarm_threshold_pressure_factor", 1.0, 10.0), fixed("knock_hist_lower_threshold", 0.0, 100.0),
    fixed("knock_hist_shutdown_threshold_hist_factor", 1.0, 10.0),
    fixed("knock_hist_shutdown_threshold_pressure_factor", 1.0, 10.0), fixed("knock_hist_time_cycle", 0.0, 100.0),
    fixed("knock_kbf", 0.0, 100000.0), fixed("knock_knkbint", 0.0, 100000.0),
    fixed("knock_onset_threshold", 0.0, 1000.0), fixed("knock_pkp", 0.0, 1000.0),
    fixed("mega_knock_kbf", 0.0, 100000.0), fixed("mega_knock_knkbint", 0.0, 100000.0),
    fixed("mega_knock_pkp", 0.0, 1000.0), fixed("mfb_n", 0.0, 10.0), fixed("misfire_imep", 0.0, 1000.0),
    fixed("R", 100.0, 500.0), fixed("slowburn_imep", 0.0, 1000.0), fixed("soc_threshold", -10.0, 10.0),
    fixed("t_ivc", 0.0, 500.0), fixed("t_wall", 0.0, 1000.0), fixed("wiebe_a_start", 0.0, 40.0),
    fixed("wiebe_a_finish", 0.0, 40.0), fixed("wiebe_a_step", 0.0, 20.0), fixed("wiebe_m_start", 0.0, 40.0),
    fixed("wiebe_m_finish", 0.0, 40.0), fixed("wiebe_m_step", 0.0, 20.0), fixed("max_number_of_injections", 0.0, 10.0),
    fixed("knock_hist_min_cycles", 1.0, 10000.0), fixed("misfire_cycles_f", 1.0, 1000000.0),
    fixed("misfire_cycles_m", 1.0, 1000000.0), fixed("misfire_cycles_s", 1.0, 1000000.0),
    // Engine.
    fixed("engine.bore", 1.0, 1000.0), fixed("engine.stroke", 1.0, 3000.0), fixed("engine.conrod_length", 1.0, 10000.0),
    fixed("engine.compression_ratio", 1.0, 100.0), fixed("engine.piston_factor", 1.0, 2.0),
    fixed("engine.pin_offset", -100.0, 100.0), angle("engine.ivo_ca"), angle("engine.ivc_ca"), angle("engine.evo_ca"),
    angle("engine.evc_ca"),
    // Channels.
    span("channel.tdc_offset", 0.0), angle("channel.offset_config.start_window"),
    angle("channel.offset_config.finish_window"), fixed("channel.offset_config.polytropic_value", 0.0, 3.0),
    fixed("channel.offset_config.window_size", 0.0, 100.0), angle("channel.soc_config.start_window"),
    angle("channel.soc_config.finish_window"), angle("channel.soc_config.fixed_value"),
    fixed("channel.filter.lower_frequency", 0.0, 100000.0), fixed("channel.filter.upper_frequency", 0.0, 100000.0),
    fixed("channel.digital.filter", 0.0, 100.0), fixed("channel.cylinder", 0.0, 16.0),  // 0: no cylinder
    // Input.
    fixed("recording_length", 0.0, kAny),  // seconds; 0: from the file's length
};

using Settings = AnalysisSettings;
#define KORDAL_FLOAT(name) \
  { #name, &Settings::name }
constexpr AnalysisFloatSetting kFloatSettings[] = {
    KORDAL_FLOAT(eeoc_start_window),
    KORDAL_FLOAT(eeoc_finish_window),
    KORDAL_FLOAT(fft_start_window),
    KORDAL_FLOAT(fft_finish_window),
    KORDAL_FLOAT(fft_reference_start),
    KORDAL_FLOAT(fft_reference_finish),
    KORDAL_FLOAT(pkp_start_angle),
    KORDAL_FLOAT(pkp_finish_angle),
    KORDAL_FLOAT(poly_exp_start_angle),
    KORDAL_FLOAT(poly_exp_finish_angle),
    KORDAL_FLOAT(poly_comp_start_angle),
    KORDAL_FLOAT(poly_comp_finish_angle),
    KORDAL_FLOAT(pressure_rise_start_angle),
    KORDAL_FLOAT(pressure_rise_finish_angle),
    KORDAL_FLOAT(cd_start_angle),
    KORDAL_FLOAT(cd_finish_angle),
    KORDAL_FLOAT(injector_start_window),
    KORDAL_FLOAT(injector_finish_window),
    KORDAL_FLOAT(knock_boss_start_window),
    KORDAL_FLOAT(knock_boss_finish_window),
    KORDAL_FLOAT(knock_boss_reference_start_window),
    KORDAL_FLOAT(knock_boss_reference_finish_window),
    KORDAL_FLOAT(temp_ref_ca),
    KORDAL_FLOAT(eeoc_index),
    KORDAL_FLOAT(eeoc_default),
    KORDAL_FLOAT(soc_default),
    KORDAL_FLOAT(soc_threshold),
    KORDAL_FLOAT(t_ivc),
    KORDAL_FLOAT(t_wall),
    KORDAL_FLOAT(mfb_n),
    KORDAL_FLOAT(annand_a),
    KORDAL_FLOAT(R),
    KORDAL_FLOAT(crankcase_pressure),
    KORDAL_FLOAT(deactivation_delta_p),
    KORDAL_FLOAT(d2p_window),
    KORDAL_FLOAT(tla_range),
    KORDAL_FLOAT(pkp_smoothing_range),
    KORDAL_FLOAT(pkp_smoothing_resolution),
    KORDAL_FLOAT(pressure_rise_range),
    KORDAL_FLOAT(engine_speed),
    KORDAL_FLOAT(fft_stats_maximum),
    KORDAL_FLOAT(fft_stats_resolution),
    KORDAL_FLOAT(misfire_imep),
    KORDAL_FLOAT(slowburn_imep),
    KORDAL_FLOAT(knock_pkp),
    KORDAL_FLOAT(mega_knock_pkp),
    KORDAL_FLOAT(knock_kbf),
    KORDAL_FLOAT(mega_knock_kbf),
    KORDAL_FLOAT(knock_knkbint),
    KORDAL_FLOAT(mega_knock_knkbint),
    KORDAL_FLOAT(knock_onset_threshold),
    KORDAL_FLOAT(knock_hist_alarm_threshold_hist_factor),
    KORDAL_FLOAT(knock_hist_alarm_threshold_pressure_factor),
    KORDAL_FLOAT(knock_hist_lower_threshold),
    KORDAL_FLOAT(knock_hist_shutdown_threshold_hist_factor),
    KORDAL_FLOAT(knock_hist_shutdown_threshold_pressure_factor),
    KORDAL_FLOAT(knock_hist_time_cycle),
    KORDAL_FLOAT(wiebe_a_start),
    KORDAL_FLOAT(wiebe_a_finish),
    KORDAL_FLOAT(wiebe_a_step),
    KORDAL_FLOAT(wiebe_m_start),
    KORDAL_FLOAT(wiebe_m_finish),
    KORDAL_FLOAT(wiebe_m_step),
};
#undef KORDAL_FLOAT

constexpr AnalysisCountSetting kCountSettings[] = {
    {"max_number_of_injections", &Settings::max_number_of_injections},
    {"knock_hist_min_cycles", &Settings::knock_hist_min_cycles},
    {"misfire_cycles_f", &Settings::misfire_cycles_f},
    {"misfire_cycles_m", &Settings::misfire_cycles_m},
    {"misfire_cycles_s", &Settings::misfire_cycles_s},
};

struct EngineSetting {
  const char* key;
  float EngineData::*field;
};
constexpr EngineSetting kEngineSettings[] = {
    {"engine.bore", &EngineData::bore},
    {"engine.stroke", &EngineData::stroke},
    {"engine.conrod_length", &EngineData::conrod_length},
    {"engine.compression_ratio", &EngineData::compression_ratio},
    {"engine.piston_factor", &EngineData::piston_factor},
    {"engine.ivo_ca", &EngineData::ivo_ca},
    {"engine.ivc_ca", &EngineData::ivc_ca},
    {"engine.evo_ca", &EngineData::evo_ca},
    {"engine.evc_ca", &EngineData::evc_ca},
};

void report_refused(const char* origin, const char* key, double value, double fallback) {
  logmessage(LOG_WARNING, "%s: setting %s of %g is not finite or out of range: %g used\n", origin ? origin : "", key,
             value, fallback);
}

}  // namespace

std::span<const AnalysisFloatSetting> Analysis_Float_Settings() { return kFloatSettings; }
std::span<const AnalysisCountSetting> Analysis_Count_Settings() { return kCountSettings; }

bool Correct_Setting(const char* origin, const char* key, float* value, float fallback, uint32_t strokes) {
  if (value == nullptr) return false;
  if (Setting_Value_Valid(key, *value, strokes)) return true;
  report_refused(origin, key, *value, fallback);
  *value = fallback;
  return false;
}

bool Correct_Setting(const char* origin, const char* key, uint32_t* value, uint32_t fallback, uint32_t strokes) {
  if (value == nullptr) return false;
  if (Setting_Value_Valid(key, *value, strokes)) return true;
  report_refused(origin, key, *value, fallback);
  *value = fallback;
  return false;
}

uint32_t Correct_Analysis_Settings(const char* origin, AnalysisSettings* settings, const AnalysisSettings& fallback,
                                   uint32_t strokes) {
  if (settings == nullptr) return 0;
  uint32_t replaced = 0;
  for (const AnalysisFloatSetting& s : kFloatSettings)
    replaced += !Correct_Setting(origin, s.keyword, &(settings->*s.field), fallback.*s.field, strokes);
  for (const AnalysisCountSetting& s : kCountSettings)
    replaced += !Correct_Setting(origin, s.keyword, &(settings->*s.field), fallback.*s.field, strokes);
  return replaced;
}

bool Correct_Strokes(const char* origin, uint32_t* strokes, uint32_t fallback) {
  if (strokes == nullptr) return false;
  const auto usable = [](uint32_t count) { return count == 2 || count == 4; };
  if (usable(*strokes)) return true;
  const uint32_t replacement = usable(fallback) ? fallback : 4;
  report_refused(origin, "engine.number_of_strokes", *strokes, replacement);
  *strokes = replacement;
  return false;
}

uint32_t Correct_Engine_Settings(const char* origin, EngineData* engine, const EngineData& fallback) {
  if (engine == nullptr) return 0;
  uint32_t replaced = !Correct_Strokes(origin, &engine->number_of_strokes, fallback.number_of_strokes);
  const uint32_t strokes = engine->number_of_strokes;
  for (const EngineSetting& s : kEngineSettings)
    replaced += !Correct_Setting(origin, s.key, &(engine->*s.field), fallback.*s.field, strokes);
  for (std::size_t i = 0; i < std::size(engine->pin_offset); ++i)
    replaced += !Correct_Setting(origin, "engine.pin_offset", &engine->pin_offset[i], fallback.pin_offset[i], strokes);
  return replaced;
}

uint32_t Correct_Channel_Settings(const char* origin, float* tdc_offset, OffsetConfig* offset, SOCConfig* soc,
                                  FilterConfig* filter, DigitalConfig* digital, uint32_t strokes) {
  uint32_t replaced = 0;
  if (tdc_offset != nullptr) replaced += !Correct_Setting(origin, "channel.tdc_offset", tdc_offset, 0.0f, strokes);
  if (offset != nullptr) {
    OffsetConfig fresh;
    Initialise_Offset_Config(&fresh);
    replaced += !Correct_Setting(origin, "channel.offset_config.start_window", &offset->start_window,
                                 fresh.start_window, strokes);
    replaced += !Correct_Setting(origin, "channel.offset_config.finish_window", &offset->finish_window,
                                 fresh.finish_window, strokes);
    replaced += !Correct_Setting(origin, "channel.offset_config.polytropic_value", &offset->polytropic_value,
                                 fresh.polytropic_value, strokes);
    replaced +=
        !Correct_Setting(origin, "channel.offset_config.fixed_value", &offset->fixed_value, fresh.fixed_value, strokes);
    replaced +=
        !Correct_Setting(origin, "channel.offset_config.window_size", &offset->window_size, fresh.window_size, strokes);
  }
  if (soc != nullptr) {
    SOCConfig fresh;
    Initialise_SOC_Config(&fresh);
    replaced +=
        !Correct_Setting(origin, "channel.soc_config.start_window", &soc->start_window, fresh.start_window, strokes);
    replaced +=
        !Correct_Setting(origin, "channel.soc_config.finish_window", &soc->finish_window, fresh.finish_window, strokes);
    replaced +=
        !Correct_Setting(origin, "channel.soc_config.fixed_value", &soc->fixed_value, fresh.fixed_value, strokes);
  }
  if (filter != nullptr) {
    FilterConfig fresh;
    Initialise_Filter_Config(&fresh);
    replaced += !Correct_Setting(origin, "channel.filter.lower_frequency", &filter->lower_frequency,
                                 fresh.lower_frequency, strokes);
    replaced += !Correct_Setting(origin, "channel.filter.upper_frequency", &filter->upper_frequency,
                                 fresh.upper_frequency, strokes);
  }
  if (digital != nullptr) {
    DigitalConfig fresh;
    Initialise_Digital_Config(&fresh);
    replaced += !Correct_Setting(origin, "channel.digital.filter", &digital->filter, fresh.filter, strokes);
    replaced += !Correct_Setting(origin, "channel.digital.set_high", &digital->set_high, fresh.set_high, strokes);
    replaced += !Correct_Setting(origin, "channel.digital.clear_low", &digital->clear_low, fresh.clear_low, strokes);
  }
  return replaced;
}

bool Setting_Range(const char* key, uint32_t strokes, SettingRange* range) {
  if (key == nullptr || range == nullptr) return false;
  const double cycle = 180.0 * (strokes == 2 ? 2 : 4);
  for (const Entry& entry : kEntries) {
    if (std::strcmp(entry.key, key) != 0) continue;
    switch (entry.kind) {
      case Kind::kFixed: *range = {entry.minimum, entry.maximum}; break;
      case Kind::kAngle: *range = {-cycle / 2.0, cycle / 2.0}; break;
      case Kind::kSpan: *range = {entry.minimum, entry.maximum < cycle ? entry.maximum : cycle}; break;
    }
    return true;
  }
  return false;
}

bool Setting_Value_Valid(const char* key, double value, uint32_t strokes) {
  if (!std::isfinite(value)) return false;
  SettingRange range{};
  return !Setting_Range(key, strokes, &range) || (value >= range.minimum && value <= range.maximum);
}
