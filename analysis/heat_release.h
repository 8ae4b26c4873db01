#pragma once
// Thermodynamics of one cycle of a cylinder-pressure channel: the mean gas temperature from
// the ideal-gas law, the ratio of specific heats along the cycle, and the net and gross
// heat release rates with wall heat transfer, their maximum and the total heat released.
// The order is: gas temperature, gamma (some models read the temperature), heat release.
//
// Conventions as in pressure_results.h: pressures bar, volumes mm3, areas mm2, temperatures
// K, engine speed rpm, R in J/(kg K); traces hold samples_per_cycle floats and are filled
// from the sample of IVC to that of EVO (ivc_ca and evo_ca of the engine). Nothing is
// allocated or reported; a bad file, channel or cycle writes nothing.
#include <cstdint>

#include "analysis/filedata.h"

// MEAN_GAS_TEMP trace, T = p V E, with E fixed by gas_temp_model (GasTempModel): the
// polytrope from t_ivc to temp_ref_ca (exponent `gamma` when at least 1, else 1.32 for spark
// ignition and 1.35 otherwise), t_ivc at IVC, or 293.15 K at 0.9 of the swept volume and the
// raw pressure near -180 deg. Before IVC the trace holds the IVC value, after EVO the EVO
// value. MAX_MEAN_GAS_TEMP and its angle; a reference pressure or volume that is not
// positive gives a zero trace.
void Calculate_Gas_Temperature(const FileData* file, uint32_t channel, uint32_t cycle, const float* volume,
                               float temp_ref_ca, float t_ivc, float gamma, int32_t gas_temp_model,
                               const float* pressure, float* maximum, float* maximum_ca, float* trace);

// GAMMA trace by gamma_method (GammaMethod; 0 and unknown values as BRUNT) from IVC to EVO,
// 0 elsewhere. poly_comp and poly_exp are the cycle's polytropic exponents, mfb_n the
// specified gamma, `indices` the POLYTROPIC_INDICES trace and `temperature` the
// MEAN_GAS_TEMP trace; either trace may be null when the method does not read it.
void Calculate_Gamma(const FileData* file, uint32_t channel, int32_t gamma_method, float poly_comp, float poly_exp,
                     float mfb_n, float R, const float* indices, const float* temperature, float* trace);

// Per-sample inputs of Calculate_Heat_Release (Calculate_Volume_Arrays and the traces above).
struct HeatReleaseInputs {
  const float* angle_step;   // deg
  const float* volume;       // mm3
  const float* volume_step;  // mm3 to the next sample
  const float* area;         // heat-transfer area, mm2
  const float* temperature;  // MEAN_GAS_TEMP
  const float* gamma;        // GAMMA
  const float* pressure;     // smoothed pressure, bar
};

// Settings and results of the cycle that Calculate_Heat_Release reads.
struct HeatReleaseSettings {
  float t_ivc;
  float t_wall;
  float R;
  float start_of_combustion;  // START_OF_COMBUSTION, deg
  float eeoc;                 // EEOC, deg
  float engine_speed;         // ENGINE_SPEED, rpm
  float poly_comp;
  float poly_exp;
  int32_t heat_release_model;   // HeatReleaseModel
  int32_t heat_transfer_model;  // HeatTransferModel
  int32_t heat_release_window;  // HeatReleaseWindow: IVC to EVO, else SOC to EEOC
  float annand_a;
};

// Outputs of Calculate_Heat_Release; any may be null.
struct HeatReleaseResults {
  float* max_rate;     // MAX_HEAT_RELEASE_RATE, J/deg
  float* max_rate_ca;  // MAX_HEAT_RELEASE_RATE_CA
  float* total;        // TOTAL_HEAT_RELEASE, J
  float* net;          // NET_HEAT_RELEASE_RATE trace, J/deg
  float* gross;        // GROSS_HEAT_RELEASE_RATE trace, J/deg
  float* h_coeff;      // H_COEFF trace, W/(m2 K)
};

// Net rate by the first law (model 0 and unknown values), from the pressure ratio against
// the polytrope of Brunt's gamma (1), or per unit swept volume over +/- 1 deg (2); the gross
// rate adds the wall heat over each degree (model 0) or replaces Brunt's gamma by the
// measured polytropic exponents (1). The maximum and total cover the summing window.
void Calculate_Heat_Release(const FileData* file, uint32_t channel, uint32_t cycle, const HeatReleaseInputs& in,
                            const HeatReleaseSettings& settings, const HeatReleaseResults& results);

// Wall heat-transfer coefficient h (W/(m2 K)) of one sample by heat_transfer_model, for
// callers and tests that need it alone.
struct HeatTransferState {
  int32_t model;
  uint32_t engine_type;
  float bore;          // mm
  float swept_volume;  // mm3
  float piston_speed;  // mean, m/s
  float t_wall;        // K
  float R;             // J/(kg K)
  float annand_a;
  float ivc_pressure;     // p0, bar
  float ivc_volume;       // V0, mm3
  float ivc_temperature;  // t_ivc, K
  bool combustion;        // the sample lies at or after the start of combustion
};
float Heat_Transfer_Coefficient(const HeatTransferState& s, float temperature, float pressure, float volume,
                                float gamma);
