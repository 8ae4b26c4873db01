#include "analysis/setting_ranges.h"

#include <cmath>
#include <cstring>
#include <limits>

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

}  // namespace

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
