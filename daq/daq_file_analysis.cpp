// Section 8 of the .daq file ("Analysis Config"): the analysis settings every acquired
// channel is analysed with, closed by a block of customer data that is no longer used (its
// size checked in old files, skipped on reading, written empty).
#include "daq/daq_file_sections.h"
#include "daq/daq_structure.h"

namespace kordal::daq {

void SetOldFileMethodDefaults(AnalysisSettings& a) {
  a.imep_method = 2;
  a.motored_pressure_method = 3;
  a.soc_threshold = 0.1f;
  a.tla_method = 1;
  a.smoothed_pressure_method = 1;
  a.pressure_rise_method = 1;
}

namespace {

constexpr const char* kLoad = "LoadDAQConfig";

constexpr uint32_t kFirstCustomerDataVersion = 46;
constexpr uint32_t kFirstInjectionVersion = 72;
constexpr uint32_t kFirstMethodsVersion = 78;
constexpr uint32_t kFirstFFTReferenceVersion = 82;
constexpr uint32_t kFirstCrankcaseVersion = 92;
constexpr uint32_t kLastMethodsSpareVersion = 91;
constexpr uint32_t kFirstMegaKnockVersion = 93;
constexpr uint32_t kLastFFTSpareVersion = 93;
constexpr uint32_t kLastIgnoredAlignVersion = 99;
constexpr uint32_t kFirstAnyCustomerSizeVersion = 118;
constexpr uint32_t kFirstKnockIntegralVersion = 129;
constexpr uint32_t kFirstMotoredBitsVersion = 131;
constexpr uint32_t kFirstInterpolateMFBVersion = 146;
constexpr uint32_t kFirstPressureRiseVersion = 181;
constexpr uint32_t kFirstDeactivationVersion = 183;
constexpr uint32_t kFirstRestrikeVersion = 199;
constexpr uint32_t kFirstD2PVersion = 239;
constexpr uint32_t kSpareWordsVersion = 244;
constexpr uint32_t kLastSpareWordVersion = 244;
constexpr uint32_t kFirstKnockOnsetVersion = 246;
constexpr uint32_t kFirstHeatReleaseWindowVersion = 247;
constexpr uint32_t kFirstMisfireCyclesVersion = 248;
constexpr uint32_t kFirstKnockBossVersion = 249;
constexpr uint32_t kFirstFFTStatsVersion = 252;
constexpr uint32_t kFirstKnockHistogramVersion = 258;
constexpr uint32_t kFirstGasTempVersion = 265;
constexpr uint32_t kFirstEEOCMethodVersion = 273;
constexpr uint32_t kFirstStatsTypeVersion = 277;
constexpr uint32_t kMFBModelByteVersion = 287;

// Customer data sizes the releases before version 118 wrote.
bool KnownCustomerSize(uint32_t size) { return size == 0 || size == 8 || size == 20; }

// The combustion, polytropic and peak-pressure windows, the pressure rise, the misfire and
// knock levels and the Wiebe fit ranges.
void ReadAngleWindows(DAQFileReader& in, AnalysisSettings& a) {
  const uint32_t v = in.version();
  for (float* f : {&a.eeoc_start_window, &a.eeoc_finish_window, &a.eeoc_index, &a.t_ivc, &a.mfb_n, &a.annand_a,
                   &a.t_wall, &a.R, &a.engine_speed, &a.poly_exp_start_angle, &a.poly_exp_finish_angle,
                   &a.poly_comp_start_angle, &a.poly_comp_finish_angle, &a.pkp_start_angle, &a.pkp_finish_angle,
                   &a.pkp_smoothing_range, &a.pkp_smoothing_resolution})
    in.F32(f);
  a.pressure_rise_start_angle = -90.0f;
  a.pressure_rise_finish_angle = 90.0f;
  a.pressure_rise_range = 2.0f;
  if (v >= kFirstPressureRiseVersion) {
    in.F32(&a.pressure_rise_start_angle);
    in.F32(&a.pressure_rise_finish_angle);
    in.F32(&a.pressure_rise_range);
  }
  for (float* f :
       {&a.temp_ref_ca, &a.cd_start_angle, &a.cd_finish_angle, &a.misfire_imep, &a.slowburn_imep, &a.knock_pkp})
    in.F32(f);
  a.mega_knock_pkp = 10.0f;
  if (v >= kFirstMegaKnockVersion) in.F32(&a.mega_knock_pkp);
  a.knock_kbf = a.mega_knock_kbf = a.knock_knkbint = a.mega_knock_knkbint = 10000.0f;
  if (v >= kFirstKnockIntegralVersion)
    for (float* f : {&a.knock_kbf, &a.mega_knock_kbf, &a.knock_knkbint, &a.mega_knock_knkbint}) in.F32(f);
  for (float* f : {&a.wiebe_a_start, &a.wiebe_a_finish, &a.wiebe_a_step, &a.wiebe_m_start, &a.wiebe_m_finish,
                   &a.wiebe_m_step, &a.tla_range})
    in.F32(f);
}

void ReadModelsAndFFTWindow(DAQFileReader& in, AnalysisSettings& a) {
  in.I32(&a.engine_speed_type);
  in.U32(&a.engine_speed_channel);
  in.I32(&a.heat_release_model);
  in.I32(&a.heat_transfer_model);
  in.I32(&a.knock_integral_type);
  in.F32(&a.fft_start_window);
  in.F32(&a.fft_finish_window);
}

void ReadInjectionWindow(DAQFileReader& in, AnalysisSettings& a) {
  const uint32_t v = in.version();
  a.injector_start_window = -360.0f;
  a.injector_finish_window = 360.0f;
  a.max_number_of_injections = 6;
  a.align_injections_to_tdc = 0;
  if (v >= kFirstInjectionVersion) {
    in.F32(&a.injector_start_window);
    in.F32(&a.injector_finish_window);
    in.U32(&a.max_number_of_injections);
    in.Bool32(&a.align_injections_to_tdc);
    if (v <= kLastIgnoredAlignVersion) a.align_injections_to_tdc = 0;
  }
}

// The calculation methods and the statistics type, with the spare words some versions keep
// after them.
void ReadMethods(DAQFileReader& in, AnalysisSettings& a) {
  const uint32_t v = in.version();
  a.gamma_method = 1;
  SetOldFileMethodDefaults(a);
  if (v >= kFirstMethodsVersion) {
    in.I32(&a.gamma_method);
    if (v <= kLastMethodsSpareVersion) in.Skip(sizeof(uint32_t));
    in.I32(&a.imep_method);
    in.U32(&a.motored_pressure_method);
    in.F32(&a.soc_threshold);
    in.U32(&a.tla_method);
    in.I32(&a.smoothed_pressure_method);
    in.I32(&a.pressure_rise_method);
  }
  a.stats_type = 1;
  if (v >= kFirstStatsTypeVersion) in.I32(&a.stats_type);
  if (v >= kFirstCrankcaseVersion && v <= kLastSpareWordVersion) in.Skip(sizeof(uint32_t));
  if (v == kSpareWordsVersion) in.Skip(4 * sizeof(uint32_t));
}

// Files without the FFT reference window take the peak-pressure window mirrored.
void ReadFFTReferenceAndCrankcase(DAQFileReader& in, AnalysisSettings& a) {
  const uint32_t v = in.version();
  if (v >= kFirstFFTReferenceVersion) {
    in.F32(&a.fft_reference_start);
    in.F32(&a.fft_reference_finish);
    if (v <= kLastFFTSpareVersion) in.Skip(2 * sizeof(uint32_t));
  } else {
    a.fft_reference_start = -a.pkp_finish_angle;
    a.fft_reference_finish = -a.pkp_start_angle;
  }
  a.crankcase_pressure = 1.0f;
  if (v >= kFirstCrankcaseVersion) in.F32(&a.crankcase_pressure);
}

// The options each added by one release, from the MFB interpolation to the heat-release window.
void ReadLaterOptions(DAQFileReader& in, AnalysisSettings& a) {
  const uint32_t v = in.version();
  a.interpolate_mfb = 0;
  if (v >= kFirstInterpolateMFBVersion) in.Byte(&a.interpolate_mfb);
  a.mfb_model = 1;
  if (v == kMFBModelByteVersion) {
    uint8_t model = 1;
    in.Byte(&model);
    a.mfb_model = model;
  } else if (v > kMFBModelByteVersion) {
    in.U32(&a.mfb_model);
  }
  a.deactivation_delta_p = 5.0f;
  if (v >= kFirstDeactivationVersion) in.F32(&a.deactivation_delta_p);
  a.restrike_analysis = 0;
  if (v >= kFirstRestrikeVersion) in.Byte(&a.restrike_analysis);
  a.d2p_window = 1.0f;
  if (v >= kFirstD2PVersion) in.F32(&a.d2p_window);
  a.knock_onset_threshold = 1.0f;
  if (v >= kFirstKnockOnsetVersion) in.F32(&a.knock_onset_threshold);
  a.heat_release_window = 2;
  if (v >= kFirstHeatReleaseWindowVersion) in.I32(&a.heat_release_window);
}

void ReadMisfireCycles(DAQFileReader& in, AnalysisSettings& a) {
  a.misfire_cycles_f = 25;
  a.misfire_cycles_m = 100;
  a.misfire_cycles_s = 1000;
  if (in.version() >= kFirstMisfireCyclesVersion) {
    in.U32(&a.misfire_cycles_f);
    in.U32(&a.misfire_cycles_m);
    in.U32(&a.misfire_cycles_s);
  }
}

// Files without the knock-boss windows take the FFT windows.
void ReadKnockBossWindows(DAQFileReader& in, AnalysisSettings& a) {
  if (in.version() >= kFirstKnockBossVersion) {
    in.F32(&a.knock_boss_start_window);
    in.F32(&a.knock_boss_finish_window);
    in.F32(&a.knock_boss_reference_start_window);
    in.F32(&a.knock_boss_reference_finish_window);
  } else {
    a.knock_boss_start_window = a.fft_start_window;
    a.knock_boss_finish_window = a.fft_finish_window;
    a.knock_boss_reference_start_window = a.fft_reference_start;
    a.knock_boss_reference_finish_window = a.fft_reference_finish;
  }
}

void ReadFFTStatsAndKnockHistogram(DAQFileReader& in, AnalysisSettings& a) {
  const uint32_t v = in.version();
  a.fft_stats_maximum = 100.0f;
  a.fft_stats_resolution = 0.25f;
  if (v >= kFirstFFTStatsVersion) {
    in.F32(&a.fft_stats_maximum);
    in.F32(&a.fft_stats_resolution);
  }
  a.knock_hist_alarm_threshold_hist_factor = 1.2f;
  a.knock_hist_alarm_threshold_pressure_factor = 1.5f;
  a.knock_hist_lower_threshold = 10.0f;
  a.knock_hist_shutdown_threshold_hist_factor = 1.4f;
  a.knock_hist_shutdown_threshold_pressure_factor = 2.0f;
  a.knock_hist_time_cycle = 1.5f;
  a.knock_hist_min_cycles = 30;
  if (v >= kFirstKnockHistogramVersion) {
    for (float* f : {&a.knock_hist_alarm_threshold_hist_factor, &a.knock_hist_alarm_threshold_pressure_factor,
                     &a.knock_hist_lower_threshold, &a.knock_hist_shutdown_threshold_hist_factor,
                     &a.knock_hist_shutdown_threshold_pressure_factor, &a.knock_hist_time_cycle})
      in.F32(f);
    in.U32(&a.knock_hist_min_cycles);
  }
}

// Files without the gas-temperature model derive it from `gas_temp_before`.
void ReadGasTempAndEEOC(DAQFileReader& in, AnalysisSettings& a, int32_t gas_temp_before) {
  const uint32_t v = in.version();
  if (v >= kFirstGasTempVersion)
    in.I32(&a.gas_temp_model);
  else
    a.gas_temp_model = gas_temp_before == GAS_TEMP_IVC ? GAS_TEMP_AVL_THERMO1 : GAS_TEMP_REF_CA;
  a.eeoc_method = 1;
  a.eeoc_default = 60.0f;
  a.soc_default = -20.0f;
  if (v >= kFirstEEOCMethodVersion) {
    in.I32(&a.eeoc_method);
    in.F32(&a.eeoc_default);
    in.F32(&a.soc_default);
  }
}

// False once the size could not be read or is one no release before 118 wrote.
bool SkipCustomerData(DAQFileReader& in) {
  const uint32_t v = in.version();
  if (v < kFirstCustomerDataVersion) return true;
  uint32_t size = 0;
  if (!in.U32(&size)) return false;
  if (v < kFirstAnyCustomerSizeVersion && !KnownCustomerSize(size))
    return in.Refuse(kLoad, "Customer configuration data size invalid");
  // A size beyond the end of the file leaves nothing for the sections after it: the load
  // ends as a short file.
  in.Skip(size);
  return true;
}

}  // namespace

bool ReadAnalysisSection(DAQFileReader& in, DAQStructure& d) {
  AnalysisSettings& a = d.analysis_config;
  // Rule of files without the gas-temperature model: the member as it stood before the load.
  const int32_t gas_temp_before = a.gas_temp_model;
  ReadAngleWindows(in, a);
  ReadModelsAndFFTWindow(in, a);
  ReadInjectionWindow(in, a);
  ReadMethods(in, a);
  ReadFFTReferenceAndCrankcase(in, a);
  ReadLaterOptions(in, a);
  ReadMisfireCycles(in, a);
  ReadKnockBossWindows(in, a);
  ReadFFTStatsAndKnockHistogram(in, a);
  ReadGasTempAndEEOC(in, a, gas_temp_before);
  if (!SkipCustomerData(in)) return false;
  return !in.failed();
}

void WriteAnalysisSection(DAQFileWriter& out, DAQStructure& d) {
  const uint32_t v = out.version();
  const AnalysisSettings& a = d.analysis_config;
  for (float f : {a.eeoc_start_window, a.eeoc_finish_window, a.eeoc_index, a.t_ivc, a.mfb_n, a.annand_a, a.t_wall, a.R,
                  a.engine_speed, a.poly_exp_start_angle, a.poly_exp_finish_angle, a.poly_comp_start_angle,
                  a.poly_comp_finish_angle, a.pkp_start_angle, a.pkp_finish_angle, a.pkp_smoothing_range,
                  a.pkp_smoothing_resolution})
    out.F32(f);
  if (v >= kFirstPressureRiseVersion) {
    out.F32(a.pressure_rise_start_angle);
    out.F32(a.pressure_rise_finish_angle);
    out.F32(a.pressure_rise_range);
  }
  for (float f : {a.temp_ref_ca, a.cd_start_angle, a.cd_finish_angle, a.misfire_imep, a.slowburn_imep, a.knock_pkp})
    out.F32(f);
  if (v >= kFirstMegaKnockVersion) out.F32(a.mega_knock_pkp);
  if (v >= kFirstKnockIntegralVersion)
    for (float f : {a.knock_kbf, a.mega_knock_kbf, a.knock_knkbint, a.mega_knock_knkbint}) out.F32(f);
  for (float f : {a.wiebe_a_start, a.wiebe_a_finish, a.wiebe_a_step, a.wiebe_m_start, a.wiebe_m_finish, a.wiebe_m_step,
                  a.tla_range})
    out.F32(f);
  out.I32(a.engine_speed_type);
  out.U32(a.engine_speed_channel);
  out.I32(a.heat_release_model);
  out.I32(a.heat_transfer_model);
  out.I32(a.knock_integral_type);
  out.F32(a.fft_start_window);
  out.F32(a.fft_finish_window);
  if (v >= kFirstInjectionVersion) {
    out.F32(a.injector_start_window);
    out.F32(a.injector_finish_window);
    out.U32(a.max_number_of_injections);
    out.Bool32(a.align_injections_to_tdc != 0);
  }
  if (v >= kFirstMethodsVersion) {
    out.I32(a.gamma_method);
    if (v <= kLastMethodsSpareVersion) out.U32(0);
    out.I32(a.imep_method);
    // Releases before 131 knew only the two lowest bits.
    const uint32_t motored = a.motored_pressure_method;
    out.U32(v < kFirstMotoredBitsVersion && (motored & MOTORED_BDC) != 0 ? motored & 3u : motored);
    out.F32(a.soc_threshold);
    out.U32(a.tla_method);
    out.I32(a.smoothed_pressure_method);
    out.I32(a.pressure_rise_method);
  }
  if (v >= kFirstStatsTypeVersion) out.I32(a.stats_type);
  if (v >= kFirstCrankcaseVersion && v <= kLastSpareWordVersion) out.U32(0);
  if (v == kSpareWordsVersion) out.Zeros(4 * sizeof(uint32_t));
  if (v >= kFirstFFTReferenceVersion) {
    out.F32(a.fft_reference_start);
    out.F32(a.fft_reference_finish);
    if (v <= kLastFFTSpareVersion) {
      out.F32(a.fft_start_window);
      out.F32(a.fft_finish_window);
    }
  }
  if (v >= kFirstCrankcaseVersion) out.F32(a.crankcase_pressure);
  if (v >= kFirstInterpolateMFBVersion) out.Byte(a.interpolate_mfb);
  if (v == kMFBModelByteVersion)
    out.Byte(static_cast<uint8_t>(a.mfb_model));
  else if (v > kMFBModelByteVersion)
    out.U32(a.mfb_model);
  if (v >= kFirstDeactivationVersion) out.F32(a.deactivation_delta_p);
  if (v >= kFirstRestrikeVersion) out.Byte(a.restrike_analysis);
  if (v >= kFirstD2PVersion) out.F32(a.d2p_window);
  if (v >= kFirstKnockOnsetVersion) out.F32(a.knock_onset_threshold);
  if (v >= kFirstHeatReleaseWindowVersion) out.I32(a.heat_release_window);
  if (v >= kFirstMisfireCyclesVersion) {
    out.U32(a.misfire_cycles_f);
    out.U32(a.misfire_cycles_m);
    out.U32(a.misfire_cycles_s);
  }
  if (v >= kFirstKnockBossVersion) {
    out.F32(a.knock_boss_start_window);
    out.F32(a.knock_boss_finish_window);
    out.F32(a.knock_boss_reference_start_window);
    out.F32(a.knock_boss_reference_finish_window);
  }
  if (v >= kFirstFFTStatsVersion) {
    out.F32(a.fft_stats_maximum);
    out.F32(a.fft_stats_resolution);
  }
  if (v >= kFirstKnockHistogramVersion) {
    for (float f : {a.knock_hist_alarm_threshold_hist_factor, a.knock_hist_alarm_threshold_pressure_factor,
                    a.knock_hist_lower_threshold, a.knock_hist_shutdown_threshold_hist_factor,
                    a.knock_hist_shutdown_threshold_pressure_factor, a.knock_hist_time_cycle})
      out.F32(f);
    out.U32(a.knock_hist_min_cycles);
  }
  if (v >= kFirstGasTempVersion) out.I32(a.gas_temp_model);
  if (v >= kFirstEEOCMethodVersion) {
    out.I32(a.eeoc_method);
    out.F32(a.eeoc_default);
    out.F32(a.soc_default);
  }
  if (v >= kFirstCustomerDataVersion) out.U32(0);
}

}  // namespace kordal::daq
